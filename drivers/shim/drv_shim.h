/*
 * User-space stand-ins for the kernel calls the driver logic uses, so that
 * the same logic files build and run in unit tests: physical windows are
 * byte arrays, I/O ports go to a handler the test installs, wait queues are
 * condition variables, the kernel log is a list of lines, and character
 * devices, classes, interrupts, timers and tasklets are recorded.
 * Test control lives in drv_shim_ctl.h.
 */
#ifndef DRV_SHIM_H
#define DRV_SHIM_H

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef uint64_t phys_addr_t;

#define __iomem
#define __user
#define likely(x) (x)
#define unlikely(x) (x)

#define ERESTARTSYS 512

#ifndef container_of
#define container_of(ptr, type, member) ((type *)((char *)(ptr)-offsetof(type, member)))
#endif
#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

/* ---- kernel log ---- */
#define KERN_SOH "\001"
#define KERN_ERR KERN_SOH "3"
#define KERN_WARNING KERN_SOH "4"
#define KERN_INFO KERN_SOH "6"
#define KERN_DEBUG KERN_SOH "7"
int printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* ---- memory ---- */
#define GFP_KERNEL 0u
#define __GFP_NOWARN 0x2000u
void *kzalloc(size_t size, unsigned flags);
void *kmalloc(size_t size, unsigned flags);
void kfree(const void *p);
void *vzalloc(unsigned long size);
void vfree(const void *p);

/* ---- errors carried in pointers ---- */
#define MAX_ERRNO 4095
static inline void *ERR_PTR(long error) { return (void *)error; }
static inline long PTR_ERR(const void *ptr) { return (long)ptr; }
static inline bool IS_ERR(const void *ptr) { return (unsigned long)ptr >= (unsigned long)-MAX_ERRNO; }
static inline bool IS_ERR_OR_NULL(const void *ptr) { return !ptr || IS_ERR(ptr); }

/* ---- locks and atomics ---- */
struct mutex {
  pthread_mutex_t m;
};
void mutex_init(struct mutex *m);
void mutex_destroy(struct mutex *m);
void mutex_lock(struct mutex *m);
int mutex_trylock(struct mutex *m); /* 1 when taken */
int mutex_lock_interruptible(struct mutex *m); /* 0, or -EINTR for an injected signal */
void mutex_unlock(struct mutex *m);

typedef struct {
  pthread_mutex_t m;
} spinlock_t;
void spin_lock_init(spinlock_t *l);
void shim_spin_lock(spinlock_t *l);
void shim_spin_unlock(spinlock_t *l);
#define spin_lock_irqsave(l, flags) \
  do {                              \
    (flags) = 0;                    \
    shim_spin_lock(l);              \
  } while (0)
#define spin_unlock_irqrestore(l, flags) \
  do {                                   \
    (void)(flags);                       \
    shim_spin_unlock(l);                 \
  } while (0)
#define local_irq_save(flags) \
  do {                        \
    (flags) = 0;              \
  } while (0)
#define local_irq_restore(flags) ((void)(flags))

typedef struct {
  int counter;
} atomic_t;
static inline int atomic_read(const atomic_t *v) { return __atomic_load_n(&v->counter, __ATOMIC_SEQ_CST); }
static inline void atomic_set(atomic_t *v, int i) { __atomic_store_n(&v->counter, i, __ATOMIC_SEQ_CST); }
static inline int atomic_cmpxchg(atomic_t *v, int old, int nw) {
  __atomic_compare_exchange_n(&v->counter, &old, nw, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return old;
}
static inline int atomic_xchg(atomic_t *v, int nw) { return __atomic_exchange_n(&v->counter, nw, __ATOMIC_SEQ_CST); }
static inline int atomic_inc_return(atomic_t *v) { return __atomic_add_fetch(&v->counter, 1, __ATOMIC_SEQ_CST); }
static inline int atomic_dec_return(atomic_t *v) { return __atomic_sub_fetch(&v->counter, 1, __ATOMIC_SEQ_CST); }
static inline void atomic_or(int i, atomic_t *v) { __atomic_fetch_or(&v->counter, i, __ATOMIC_SEQ_CST); }
static inline void atomic_inc(atomic_t *v) { __atomic_add_fetch(&v->counter, 1, __ATOMIC_SEQ_CST); }
#define cmpxchg(ptr, old, nw) __sync_val_compare_and_swap(ptr, old, nw)

#define DEFINE_MUTEX(name) struct mutex name = {PTHREAD_MUTEX_INITIALIZER}

/* ---- reference counts and reader/writer semaphores ---- */
struct kref {
  atomic_t refcount;
};
static inline void kref_init(struct kref *k) { atomic_set(&k->refcount, 1); }
static inline void kref_get(struct kref *k) { atomic_inc(&k->refcount); }
static inline unsigned int kref_read(const struct kref *k) { return (unsigned int)atomic_read(&k->refcount); }
static inline int kref_put(struct kref *k, void (*release)(struct kref *k)) {
  if (atomic_dec_return(&k->refcount) != 0) return 0;
  release(k);
  return 1;
}
struct rw_semaphore {
  pthread_rwlock_t l;
};
void init_rwsem(struct rw_semaphore *s);
void down_read(struct rw_semaphore *s);
void up_read(struct rw_semaphore *s);
void down_write(struct rw_semaphore *s);
void up_write(struct rw_semaphore *s);

/* ---- time ---- */
#define HZ 1000
static inline unsigned long msecs_to_jiffies(unsigned int ms) { return ms; }
typedef u64 cycles_t;
cycles_t get_cycles(void); /* nanoseconds of the monotonic clock */
extern unsigned int tsc_khz; /* 1,000,000: one cycle per nanosecond */
void msleep(unsigned int ms);
void udelay(unsigned long us); /* busy wait: a short sleep here */
static inline u64 div_u64(u64 dividend, u32 divisor) { return dividend / divisor; }
static inline s64 div_s64_rem(s64 dividend, s32 divisor, s32 *remainder) {
  *remainder = (s32)(dividend % divisor);
  return dividend / divisor;
}

/* ---- wait queues ---- */
typedef struct {
  pthread_mutex_t m;
  pthread_cond_t c;
  int initialised;
} wait_queue_head_t;
void init_waitqueue_head(wait_queue_head_t *wq);
void wake_up_interruptible(wait_queue_head_t *wq);
void shim_wq_lock(wait_queue_head_t *wq);
void shim_wq_unlock(wait_queue_head_t *wq);
/* Sleeps at most `jiffies`; returns what is left, or -ERESTARTSYS for an injected signal. */
long shim_wq_wait(wait_queue_head_t *wq, long jiffies);

/* Same results as the kernel's: 0 on time-out, the time left (at least 1) when the
 * condition came true, -ERESTARTSYS on a signal. The condition is evaluated with
 * the queue's lock held, so a wake-up cannot be lost. */
#define wait_event_interruptible_timeout(wq, condition, timeout) \
  ({                                                             \
    long shim_left_ = (long)(timeout);                           \
    int shim_ok_ = 0;                                            \
    shim_wq_lock(&(wq));                                         \
    for (;;) {                                                   \
      shim_ok_ = !!(condition);                                  \
      if (shim_ok_ || shim_left_ <= 0) break;                    \
      shim_left_ = shim_wq_wait(&(wq), shim_left_);              \
      if (shim_left_ < 0) break;                                 \
    }                                                            \
    shim_wq_unlock(&(wq));                                       \
    if (shim_left_ >= 0) shim_left_ = shim_ok_ ? (shim_left_ > 0 ? shim_left_ : 1) : 0; \
    shim_left_;                                                  \
  })

/* ---- port and memory-mapped I/O ---- */
u8 inb(u16 port);
void outb(u8 value, u16 port);
void __iomem *ioremap(phys_addr_t phys, size_t size);
void iounmap(volatile void __iomem *addr);
u8 readb(const volatile void __iomem *addr);
void writeb(u8 value, volatile void __iomem *addr);
u16 readw(const volatile void __iomem *addr); /* little-endian, as on x86 */
void writew(u16 value, volatile void __iomem *addr);
void memcpy_fromio(void *to, const volatile void __iomem *from, size_t n);
void memcpy_toio(volatile void __iomem *to, const void *from, size_t n);

/* ---- user memory: addresses below 4096 (other than 0) fault ---- */
bool access_ok(const void __user *addr, unsigned long size);
unsigned long copy_to_user(void __user *to, const void *from, unsigned long n);
unsigned long copy_from_user(void *to, const void __user *from, unsigned long n);

/* ---- modules, files, character devices ---- */
struct module {
  int unused;
};
#define THIS_MODULE ((struct module *)0)
struct file_operations {
  struct module *owner;
};
struct qstr {
  const unsigned char *name;
};
struct dentry {
  struct qstr d_name;
};
struct path {
  struct dentry *dentry;
};
struct cdev {
  struct module *owner;
  const struct file_operations *ops;
  dev_t dev;
  unsigned count;
  int shim_dynamic; /* made by cdev_alloc: freed by cdev_del (files hold no reference here) */
};
struct inode {
  struct cdev *i_cdev;
  dev_t i_rdev;
};
#define iminor(inode) MINOR((inode)->i_rdev)
struct file {
  void *private_data;
  loff_t f_pos;
  struct path f_path;
  int shim_fd; /* files opened with filp_open */
};

#define MINORBITS 20
#define MINORMASK ((1u << MINORBITS) - 1)
#define MAJOR(dev) ((unsigned int)((dev) >> MINORBITS))
#define MINOR(dev) ((unsigned int)((dev)&MINORMASK))
#define MKDEV(ma, mi) ((dev_t)(((dev_t)(ma) << MINORBITS) | (mi)))

int alloc_chrdev_region(dev_t *dev, unsigned baseminor, unsigned count, const char *name);
void unregister_chrdev_region(dev_t from, unsigned count);
void cdev_init(struct cdev *cdev, const struct file_operations *fops);
struct cdev *cdev_alloc(void);
int cdev_add(struct cdev *cdev, dev_t dev, unsigned count);
void cdev_del(struct cdev *cdev);

/* `class` is a keyword of C++: the shim's class is struct shim_class, and C code spells it `struct class`. */
struct shim_class {
  char name[64];
};
#ifndef __cplusplus
#define class shim_class
#endif
typedef struct shim_class wzd_class_t;
struct device {
  dev_t devt;
  void *drvdata;
  char name[128];
};
wzd_class_t *class_create(const char *name);
void class_destroy(wzd_class_t *cls);
struct device *device_create(wzd_class_t *cls, struct device *parent, dev_t devt, void *drvdata, const char *fmt,
                             ...) __attribute__((format(printf, 5, 6)));
void device_destroy(wzd_class_t *cls, dev_t devt);

struct file *filp_open(const char *path, int flags, unsigned short mode);
int filp_close(struct file *f, void *id);
ssize_t kernel_read(struct file *f, void *buf, size_t count, loff_t *pos);

/* ---- interrupts, timers, tasklets ---- */
typedef enum irqreturn { IRQ_NONE = 0, IRQ_HANDLED = 1 } irqreturn_t;
typedef irqreturn_t (*irq_handler_t)(int, void *);
int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char *name, void *dev);
const void *free_irq(unsigned int irq, void *dev);
void disable_irq(unsigned int irq);
void enable_irq(unsigned int irq);

struct timer_list {
  void (*function)(struct timer_list *);
  unsigned int flags;
};
void timer_setup(struct timer_list *t, void (*fn)(struct timer_list *), unsigned int flags);
int del_timer_sync(struct timer_list *t);
#define from_timer(var, t, field) container_of(t, __typeof__(*var), field)

struct tasklet_struct {
  void (*func)(unsigned long);
  unsigned long data;
  int scheduled; /* run by hand in tests: drvshim::RunTasklets */
};
void tasklet_init(struct tasklet_struct *t, void (*func)(unsigned long), unsigned long data);
void tasklet_kill(struct tasklet_struct *t);
void tasklet_schedule(struct tasklet_struct *t);
#define IRQF_SHARED 0x80ul

/* ---- process mappings ---- */
#define PAGE_SHIFT 12
#define PAGE_SIZE (1ul << PAGE_SHIFT)
typedef struct {
  unsigned long pgprot;
} pgprot_t;
#define SHIM_PROT_NONCACHED 0x10ul
static inline pgprot_t pgprot_noncached(pgprot_t p) {
  p.pgprot |= SHIM_PROT_NONCACHED;
  return p;
}
#define VM_IO 0x00004000ul
#define VM_LOCKED 0x00002000ul
#define VM_DONTEXPAND 0x00040000ul
#define VM_DONTDUMP 0x04000000ul
struct vm_area_struct {
  unsigned long vm_start;
  unsigned long vm_end;
  unsigned long vm_pgoff;
  unsigned long vm_flags;
  pgprot_t vm_page_prot;
};
int remap_pfn_range(struct vm_area_struct *vma, unsigned long addr, unsigned long pfn, unsigned long size,
                    pgprot_t prot);

/* ---- byte FIFOs: the kernel's kfifo for bytes, with the same rounding ----
 * One producer and one consumer, as in the kernel. The producer alone moves
 * `in`, the consumer alone `out`; each publishes its index with a release
 * store after its bytes, and reads the other's index with an acquire load
 * (the kernel's smp_wmb/smp_rmb). The level macros read both indices
 * atomically, relaxed: a level is a snapshot, as in the kernel. */
struct __kfifo {
  unsigned int in;
  unsigned int out;
  unsigned int mask;
  unsigned char *data;
};
struct kfifo {
  struct __kfifo kfifo;
};
/* A FIFO with its storage inline; size must be a power of two. */
#define DECLARE_KFIFO(name, type, size) \
  struct {                              \
    struct __kfifo kfifo;               \
    type buf[size];                     \
  } name
#define INIT_KFIFO(fifo) shim_kfifo_init(&(fifo).kfifo, (fifo).buf, sizeof((fifo).buf))
void shim_kfifo_init(struct __kfifo *f, void *buf, unsigned int size);
/* Rounds size down to a power of two; above the largest allocation the kernel
 * makes it fails, with a kernel warning unless gfp has __GFP_NOWARN. */
int shim_kfifo_alloc(struct __kfifo *f, unsigned int size, unsigned int gfp);
void shim_kfifo_free(struct __kfifo *f);
unsigned int shim_kfifo_in(struct __kfifo *f, const void *buf, unsigned int n);
unsigned int shim_kfifo_out(struct __kfifo *f, void *buf, unsigned int n);
int shim_kfifo_to_user(struct __kfifo *f, void __user *to, unsigned int n, unsigned int *copied);
#define kfifo_alloc(fifo, size, gfp) shim_kfifo_alloc(&(fifo)->kfifo, (size), (gfp))
#define kfifo_free(fifo) shim_kfifo_free(&(fifo)->kfifo)
#define kfifo_initialized(fifo) ((fifo)->kfifo.mask != 0)
#define kfifo_size(fifo) ((fifo)->kfifo.mask + 1)
#define kfifo_len(fifo) \
  (__atomic_load_n(&(fifo)->kfifo.in, __ATOMIC_RELAXED) - __atomic_load_n(&(fifo)->kfifo.out, __ATOMIC_RELAXED))
#define kfifo_avail(fifo) (kfifo_size(fifo) - kfifo_len(fifo))
#define kfifo_is_empty(fifo) (kfifo_len(fifo) == 0)
#define kfifo_is_full(fifo) (kfifo_len(fifo) > (fifo)->kfifo.mask)
#define kfifo_reset(fifo) \
  (__atomic_store_n(&(fifo)->kfifo.in, 0u, __ATOMIC_RELEASE), __atomic_store_n(&(fifo)->kfifo.out, 0u, __ATOMIC_RELEASE))
#define kfifo_reset_out(fifo) \
  __atomic_store_n(&(fifo)->kfifo.out, __atomic_load_n(&(fifo)->kfifo.in, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE)
#define kfifo_in(fifo, buf, n) shim_kfifo_in(&(fifo)->kfifo, (buf), (n))
#define kfifo_out(fifo, buf, n) shim_kfifo_out(&(fifo)->kfifo, (buf), (n))
#define kfifo_put(fifo, val)                      \
  ({                                              \
    unsigned char shim_v_ = (unsigned char)(val); \
    shim_kfifo_in(&(fifo)->kfifo, &shim_v_, 1);   \
  })
#define kfifo_to_user(fifo, to, n, copied) shim_kfifo_to_user(&(fifo)->kfifo, (to), (n), (copied))

/* ---- PCI ---- */
#define PCI_ANY_ID (~0u)
struct pci_device_id {
  unsigned int vendor, device, subvendor, subdevice, class_, class_mask;
  unsigned long driver_data;
};
#define PCI_DEVICE(vend, dev) .vendor = (vend), .device = (dev), .subvendor = PCI_ANY_ID, .subdevice = PCI_ANY_ID
#define MODULE_DEVICE_TABLE(type, name)
#define IORESOURCE_IO 0x00000100ul
#define IORESOURCE_MEM 0x00000200ul
#define PCI_NB_BAR 6
struct pci_dev {
  struct device dev;
  unsigned short vendor;
  unsigned short device;
  u8 revision;
  unsigned int irq;
  u64 shim_bar_start[PCI_NB_BAR];
  u64 shim_bar_len[PCI_NB_BAR];
  unsigned long shim_bar_flags[PCI_NB_BAR];
  int shim_enabled;
  int shim_master;
  int shim_regions;
  u64 shim_dma_mask;
};
struct device_driver {
  bool suppress_bind_attrs; /* no bind/unbind files in sysfs */
};
struct pci_driver {
  const char *name;
  const struct pci_device_id *id_table;
  int (*probe)(struct pci_dev *dev, const struct pci_device_id *id);
  void (*remove)(struct pci_dev *dev);
  struct device_driver driver;
};
#define pci_resource_start(dev, bar) ((dev)->shim_bar_start[(bar)])
#define pci_resource_len(dev, bar) ((dev)->shim_bar_len[(bar)])
#define pci_resource_flags(dev, bar) ((dev)->shim_bar_flags[(bar)])
static inline void pci_set_drvdata(struct pci_dev *dev, void *data) { dev->dev.drvdata = data; }
static inline void *pci_get_drvdata(struct pci_dev *dev) { return dev->dev.drvdata; }
int pci_enable_device(struct pci_dev *dev);
void pci_disable_device(struct pci_dev *dev);
void pci_set_master(struct pci_dev *dev);
int pci_request_regions(struct pci_dev *dev, const char *name);
void pci_release_regions(struct pci_dev *dev);
#define DMA_BIT_MASK(n) (((n) == 64) ? ~0ULL : ((1ULL << (n)) - 1))
int dma_set_mask(struct device *dev, u64 mask); /* -EIO for masks the test refuses */
int pci_register_driver(struct pci_driver *drv);
void pci_unregister_driver(struct pci_driver *drv);

/* ---- kernel message dumper ---- */
enum kmsg_dump_reason { KMSG_DUMP_UNDEF, KMSG_DUMP_PANIC, KMSG_DUMP_OOPS };
struct kmsg_dumper {
  void (*dump)(struct kmsg_dumper *dumper, enum kmsg_dump_reason reason);
  int registered;
};
struct kmsg_dump_iter {
  unsigned int next;
};
int kmsg_dump_register(struct kmsg_dumper *dumper);
int kmsg_dump_unregister(struct kmsg_dumper *dumper);
void kmsg_dump_rewind(struct kmsg_dump_iter *iter);
/* Lines of the captured kernel log, oldest first, each ending with a new line. */
bool kmsg_dump_get_line(struct kmsg_dump_iter *iter, bool syslog, char *line, size_t size, size_t *len);

#ifdef __cplusplus
}
#endif

#endif /* DRV_SHIM_H */
