// User-space stand-ins for the kernel calls of the driver logic.
#include "drv_shim.h"
#include "drv_shim_ctl.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

unsigned int tsc_khz = 1000000;

namespace {

struct Window {
  uint64_t base;
  size_t size;
  uint8_t* mem;
};

struct IrqLine {
  irq_handler_t handler = nullptr;
  void* dev = nullptr;
  int disableDepth = 0;
  std::mutex running;  // held while the handler runs; disable_irq waits on it
};

struct Fault {
  int error;
  int skip;
};

struct State {
  std::mutex m;
  std::vector<drvshim::LogLine> log;
  drvshim::PortIn portIn;
  drvshim::PortOut portOut;
  std::vector<Window> windows;
  std::map<std::string, Fault> faults;
  bool signalNextWait = false;
  std::map<unsigned, IrqLine> irqs;
  drvshim::Remap remap;
  drvshim::Live live;
  std::vector<drvshim::WindowWrite> windowWrites;
  std::map<const void*, size_t> allocations;
  std::map<dev_t, struct device*> devices;
  unsigned nextMajor = 240;
};

State& S() {
  static State* s = new State;  // never destroyed: interrupt threads may outlive a test
  return *s;
}

// True when an injected fault for `fn` fires now; `error` receives it.
bool Failing(const char* fn, int* error = nullptr) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.faults.find(fn);
  if (it == s.faults.end()) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  if (error) *error = it->second.error;
  s.faults.erase(it);
  return true;
}

void* Allocate(size_t size, const char* fn) {
  if (Failing(fn)) return nullptr;
  void* p = calloc(1, size ? size : 1);
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.allocations[p] = size;
  ++s.live.allocations;
  return p;
}

void Release(const void* p) {
  if (!p) return;
  auto& s = S();
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (s.allocations.erase(p)) --s.live.allocations;
  }
  free(const_cast<void*>(p));
}

bool BadUser(const void* p) { return p && reinterpret_cast<uintptr_t>(p) < 4096; }

}  // namespace

namespace drvshim {

void Reset() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.log.clear();
  s.portIn = nullptr;
  s.portOut = nullptr;
  s.windows.clear();
  s.faults.clear();
  s.signalNextWait = false;
  s.irqs.clear();
  s.remap = Remap{};
  s.live = Live{};
  s.windowWrites.clear();
  s.allocations.clear();
  for (auto& d : s.devices) delete d.second;
  s.devices.clear();
}

std::vector<LogLine> Log() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  return s.log;
}

bool LogContains(const std::string& part) { return LogCount(part) > 0; }

size_t LogCount(const std::string& part) {
  size_t n = 0;
  for (const auto& l : Log())
    if (l.text.find(part) != std::string::npos) ++n;
  return n;
}

void ClearLog() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.log.clear();
}

void SetPorts(PortIn in, PortOut out) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.portIn = std::move(in);
  s.portOut = std::move(out);
}

void MapPhysical(uint64_t base, size_t size, uint8_t* mem) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.windows.push_back({base, size, mem});
}

void FailNext(const std::string& function, int error, int skip) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.faults[function] = Fault{error, skip};
}

void SignalNextWait() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.signalNextWait = true;
}

bool RaiseIrq(unsigned irq) {
  auto& s = S();
  std::unique_lock<std::mutex> lock(s.m);
  auto it = s.irqs.find(irq);
  if (it == s.irqs.end() || !it->second.handler || it->second.disableDepth > 0) return false;
  IrqLine& line = it->second;
  std::lock_guard<std::mutex> running(line.running);
  irq_handler_t h = line.handler;
  void* dev = line.dev;
  lock.unlock();
  h(static_cast<int>(irq), dev);
  return true;
}

bool IrqRequested(unsigned irq) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.irqs.find(irq);
  return it != s.irqs.end() && it->second.handler;
}

int IrqDisableDepth(unsigned irq) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.irqs.find(irq);
  return it == s.irqs.end() ? 0 : it->second.disableDepth;
}

std::vector<WindowWrite> WindowWrites() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  return s.windowWrites;
}

void ClearWindowWrites() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.windowWrites.clear();
}

Remap LastRemap() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  return s.remap;
}

Live LiveObjects() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  return s.live;
}

}  // namespace drvshim

extern "C" {

int printk(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  const char* text = buf;
  int level = 4;
  if (text[0] == '\001' && text[1] >= '0' && text[1] <= '7') {
    level = text[1] - '0';
    text += 2;
  }
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.log.push_back({level, text});
  return n;
}

void* kzalloc(size_t size, unsigned) { return Allocate(size, "kzalloc"); }
void* kmalloc(size_t size, unsigned) { return Allocate(size, "kmalloc"); }
void kfree(const void* p) { Release(p); }
void* vzalloc(unsigned long size) { return Allocate(size, "vzalloc"); }
void vfree(const void* p) { Release(p); }

void mutex_init(struct mutex* m) { pthread_mutex_init(&m->m, nullptr); }
void mutex_destroy(struct mutex* m) { pthread_mutex_destroy(&m->m); }
void mutex_lock(struct mutex* m) { pthread_mutex_lock(&m->m); }
int mutex_trylock(struct mutex* m) { return pthread_mutex_trylock(&m->m) == 0 ? 1 : 0; }
void mutex_unlock(struct mutex* m) { pthread_mutex_unlock(&m->m); }

void spin_lock_init(spinlock_t* l) { pthread_mutex_init(&l->m, nullptr); }
void shim_spin_lock(spinlock_t* l) { pthread_mutex_lock(&l->m); }
void shim_spin_unlock(spinlock_t* l) { pthread_mutex_unlock(&l->m); }

cycles_t get_cycles(void) {
  return static_cast<cycles_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void msleep(unsigned int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void init_waitqueue_head(wait_queue_head_t* wq) {
  pthread_mutex_init(&wq->m, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&wq->c, &attr);
  pthread_condattr_destroy(&attr);
  wq->initialised = 1;
}

void wake_up_interruptible(wait_queue_head_t* wq) {
  pthread_mutex_lock(&wq->m);
  pthread_cond_broadcast(&wq->c);
  pthread_mutex_unlock(&wq->m);
}

void shim_wq_lock(wait_queue_head_t* wq) { pthread_mutex_lock(&wq->m); }
void shim_wq_unlock(wait_queue_head_t* wq) { pthread_mutex_unlock(&wq->m); }

long shim_wq_wait(wait_queue_head_t* wq, long jiffies) {
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (s.signalNextWait) {
      s.signalNextWait = false;
      return -ERESTARTSYS;
    }
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long long deadlineNs = start.tv_sec * 1000000000LL + start.tv_nsec + jiffies * 1000000LL;
  timespec deadline{static_cast<time_t>(deadlineNs / 1000000000LL), static_cast<long>(deadlineNs % 1000000000LL)};
  pthread_cond_timedwait(&wq->c, &wq->m, &deadline);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long leftNs = deadlineNs - (now.tv_sec * 1000000000LL + now.tv_nsec);
  if (leftNs <= 0) return 0;
  return static_cast<long>((leftNs + 999999) / 1000000);
}

u8 inb(u16 port) {
  drvshim::PortIn in;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    in = s.portIn;
  }
  return in ? in(port) : 0xFF;
}

void outb(u8 value, u16 port) {
  drvshim::PortOut out;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    out = s.portOut;
  }
  if (out) out(port, value);
}

void __iomem* ioremap(phys_addr_t phys, size_t size) {
  if (Failing("ioremap")) return nullptr;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  for (const auto& w : s.windows) {
    if (phys >= w.base && phys + size <= w.base + w.size) {
      ++s.live.ioremaps;
      return w.mem + (phys - w.base);
    }
  }
  return nullptr;
}

void iounmap(volatile void __iomem* addr) {
  if (!addr) return;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.ioremaps;
}

u8 readb(const volatile void __iomem* addr) { return *static_cast<const volatile u8*>(addr); }
void writeb(u8 value, volatile void __iomem* addr) {
  *static_cast<volatile u8*>(addr) = value;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.windowWrites.push_back({addr, value});
}
void memcpy_fromio(void* to, const volatile void __iomem* from, size_t n) {
  memcpy(to, const_cast<const void*>(from), n);
}
void memcpy_toio(volatile void __iomem* to, const void* from, size_t n) { memcpy(const_cast<void*>(to), from, n); }

bool access_ok(const void __user* addr, unsigned long) { return !BadUser(addr); }
unsigned long copy_to_user(void __user* to, const void* from, unsigned long n) {
  if (!to || BadUser(to)) return n;
  memcpy(to, from, n);
  return 0;
}
unsigned long copy_from_user(void* to, const void __user* from, unsigned long n) {
  if (!from || BadUser(from)) return n;
  memcpy(to, from, n);
  return 0;
}

int alloc_chrdev_region(dev_t* dev, unsigned baseminor, unsigned, const char*) {
  int err = 0;
  if (Failing("alloc_chrdev_region", &err)) return err;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  *dev = MKDEV(s.nextMajor++, baseminor);
  ++s.live.chrdevRegions;
  return 0;
}

void unregister_chrdev_region(dev_t, unsigned) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.chrdevRegions;
}

void cdev_init(struct cdev* cdev, const struct file_operations* fops) {
  memset(cdev, 0, sizeof *cdev);
  cdev->ops = fops;
}

int cdev_add(struct cdev* cdev, dev_t dev, unsigned count) {
  int err = 0;
  if (Failing("cdev_add", &err)) return err;
  cdev->dev = dev;
  cdev->count = count;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.cdevs;
  return 0;
}

void cdev_del(struct cdev* cdev) {
  if (!cdev->count) return;
  cdev->count = 0;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.cdevs;
}

wzd_class_t* class_create(const char* name) {
  int err = 0;
  if (Failing("class_create", &err)) return static_cast<wzd_class_t*>(ERR_PTR(err));
  auto* c = new wzd_class_t;
  snprintf(c->name, sizeof c->name, "%s", name);
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.classes;
  s.live.classNames.push_back(name);
  return c;
}

void class_destroy(wzd_class_t* cls) {
  if (IS_ERR_OR_NULL(cls)) return;
  auto& s = S();
  {
    std::lock_guard<std::mutex> lock(s.m);
    --s.live.classes;
    std::erase(s.live.classNames, std::string(cls->name));
  }
  delete cls;
}

struct device* device_create(wzd_class_t*, struct device*, dev_t devt, void* drvdata, const char* fmt, ...) {
  int err = 0;
  if (Failing("device_create", &err)) return static_cast<struct device*>(ERR_PTR(err));
  auto* d = new struct device;
  d->devt = devt;
  d->drvdata = drvdata;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(d->name, sizeof d->name, fmt, ap);
  va_end(ap);
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.devices;
  s.live.deviceNames.push_back(d->name);
  delete s.devices[devt];
  s.devices[devt] = d;
  return d;
}

void device_destroy(wzd_class_t*, dev_t devt) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.devices.find(devt);
  if (it == s.devices.end()) return;
  std::erase(s.live.deviceNames, std::string(it->second->name));
  --s.live.devices;
  delete it->second;
  s.devices.erase(it);
}

struct file* filp_open(const char* path, int flags, unsigned short mode) {
  int fd = open(path, flags, mode);
  if (fd < 0) return static_cast<struct file*>(ERR_PTR(-errno));
  auto* f = new ::file();
  f->shim_fd = fd;
  return f;
}

int filp_close(struct file* f, void*) {
  close(f->shim_fd);
  delete f;
  return 0;
}

ssize_t kernel_read(struct file* f, void* buf, size_t count, loff_t* pos) {
  ssize_t n = pread(f->shim_fd, buf, count, *pos);
  if (n < 0) return -errno;
  *pos += n;
  return n;
}

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long, const char*, void* dev) {
  int err = 0;
  if (Failing("request_irq", &err)) return err;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  IrqLine& line = s.irqs[irq];
  if (line.handler) return -EBUSY;
  line.handler = handler;
  line.dev = dev;
  ++s.live.irqs;
  return 0;
}

const void* free_irq(unsigned int irq, void*) {
  auto& s = S();
  std::unique_lock<std::mutex> lock(s.m);
  auto it = s.irqs.find(irq);
  if (it == s.irqs.end() || !it->second.handler) return nullptr;
  it->second.handler = nullptr;
  --s.live.irqs;
  return nullptr;
}

void disable_irq(unsigned int irq) {
  auto& s = S();
  std::unique_lock<std::mutex> lock(s.m);
  IrqLine& line = s.irqs[irq];
  ++line.disableDepth;
  lock.unlock();
  // Like the kernel, wait for a running handler to finish.
  std::lock_guard<std::mutex> running(line.running);
}

void enable_irq(unsigned int irq) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  IrqLine& line = s.irqs[irq];
  if (line.disableDepth > 0) --line.disableDepth;
}

void timer_setup(struct timer_list* t, void (*fn)(struct timer_list*), unsigned int flags) {
  t->function = fn;
  t->flags = flags;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.timers;
}

int del_timer_sync(struct timer_list* t) {
  if (!t->function) return 0;
  t->function = nullptr;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.timers;
  return 0;
}

void tasklet_init(struct tasklet_struct* t, void (*func)(unsigned long), unsigned long data) {
  t->func = func;
  t->data = data;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.tasklets;
}

void tasklet_kill(struct tasklet_struct* t) {
  if (!t->func) return;
  t->func = nullptr;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.tasklets;
}

int remap_pfn_range(struct vm_area_struct*, unsigned long addr, unsigned long pfn, unsigned long size,
                    pgprot_t prot) {
  int err = 0;
  if (Failing("remap_pfn_range", &err)) return err;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.remap.addr = addr;
  s.remap.pfn = pfn;
  s.remap.size = size;
  s.remap.prot = prot.pgprot;
  ++s.remap.calls;
  return 0;
}

}  // extern "C"
