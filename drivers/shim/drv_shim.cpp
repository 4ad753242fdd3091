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
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// Runs driver code in an ordinary process by backing kernel calls with heap memory, pthread locks
// and test-supplied hooks. The drvshim functions are the test's side: they install port and
// register hooks, inject faults, raise interrupts and read back what the driver did. The extern
// "C" functions are the driver's side, and both meet in the one State returned by S(). Its lock is
// held only for bookkeeping and released before a hook, handler, probe or tasklet runs, because
// those call back into the shim and the lock is not recursive.
unsigned int tsc_khz = 1000000;

namespace {

// A range of physical addresses backed by the caller's memory. The shim does not own mem and never
// frees it.
struct Window {
  uint64_t base;
  size_t size;
  uint8_t* mem;
};

// State of one interrupt number; a null handler means it is not requested. The map keeps entries
// at fixed addresses, so RaiseIrq can go on using a pointer to one after it drops the shim's lock.
struct IrqLine {
  irq_handler_t handler = nullptr;
  void* dev = nullptr;
  int disableDepth = 0;
  std::mutex running;  // held while the handler runs; disable_irq waits on it
};

// An injected failure: skip calls still succeed, the next one fails with error, and then the entry
// is gone.
struct Fault {
  int error;
  int skip;
};

// Everything the shim remembers. The mutex m guards all of it except IrqLine::running, which is a
// lock of its own.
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
  // Addresses handed out and not yet released; Release uses it to decide whether the live count
  // goes down.
  std::map<const void*, size_t> allocations;
  // Owns its device objects: they are deleted in device_destroy, in Reset, or when device_create
  // reuses the number.
  std::map<dev_t, struct device*> devices;
  // Reset leaves this alone, so major numbers keep rising for the life of the process.
  unsigned nextMajor = 240;
  drvshim::ReadHook readHook;
  drvshim::WriteHook writeHook;
  unsigned sleepDivisor = 1;
  std::vector<tasklet_struct*> scheduled;
  std::vector<pci_driver*> pciDrivers;
  std::map<pci_dev*, pci_driver*> pciBound;
  unsigned dmaBits = 64;
  kmsg_dumper* dumper = nullptr;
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
  // With skip 2 the first two calls pass, the third fails and removes the entry, and the fourth
  // passes again.
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  if (error) *error = it->second.error;
  s.faults.erase(it);
  return true;
}

// Memory is zeroed for kmalloc too, so a driver that wrongly expects zeros from kmalloc will not
// show it here. A size of 0 still allocates one byte, which gives the caller a distinct pointer.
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
    // Removed from the table before the memory is freed. The other way round, another thread could
    // be given the same address and have its new entry erased here. A pointer from before a Reset
    // is not in the table and is freed without changing the count.
    if (s.allocations.erase(p)) --s.live.allocations;
  }
  free(const_cast<void*>(p));
}

// Treats addresses 1 to 4095 as bad user pointers, so a test can pass something like 0x10 to
// provoke a fault. Null is not reported here; the copy functions check for it themselves.
bool BadUser(const void* p) { return p && reinterpret_cast<uintptr_t>(p) < 4096; }

}  // namespace

namespace drvshim {

// Returns the shim to its starting state between tests. No handler may be running or about to run,
// since clearing irqs destroys the lock and the entry that RaiseIrq works on. Driver memory still
// allocated is forgotten, not freed.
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
  s.readHook = nullptr;
  s.writeHook = nullptr;
  s.sleepDivisor = 1;
  s.scheduled.clear();
  s.pciDrivers.clear();
  s.pciBound.clear();
  s.dmaBits = 64;
  s.dumper = nullptr;
}

// A hook returns true when it has dealt with the access; on false the access goes to the mapped
// memory. Empty functions switch the hooks off.
void SetMmioHooks(ReadHook read, WriteHook write) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.readHook = std::move(read);
  s.writeHook = std::move(write);
}

// A divisor of 0 becomes 1, because msleep divides by it.
void SetSleepDivisor(unsigned divisor) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.sleepDivisor = divisor ? divisor : 1;
}

// Runs the pending tasklets on the calling thread and returns how many were taken from the queue.
int RunTasklets() {
  std::vector<tasklet_struct*> run;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // The queue is emptied and the flags cleared before anything runs, so a tasklet that schedules
    // itself again waits for the next call instead of looping in this one.
    run.swap(s.scheduled);
    for (auto* t : run) t->scheduled = 0;
  }
  // func is tested again because an earlier tasklet of this batch may have killed this one.
  for (auto* t : run)
    if (t->func) t->func(t->data);
  return static_cast<int>(run.size());
}

// Compares vendor and device only; other fields of the table entry play no part.
static bool Matches(const pci_device_id* id, const pci_dev* dev) {
  return (id->vendor == PCI_ANY_ID || id->vendor == dev->vendor) &&
         (id->device == PCI_ANY_ID || id->device == dev->device);
}

// Offers the device to the first registered driver with a matching table entry and returns what
// its probe returned, or -ENODEV without a match. Only a probe that returns 0 binds the device, so
// a failed one gets no remove call later.
int PciPlug(pci_dev* dev) {
  pci_driver* drv = nullptr;
  const pci_device_id* match = nullptr;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    for (auto* d : s.pciDrivers) {
      // An entry with vendor 0 ends the table, and a driver without a table matches nothing.
      for (const pci_device_id* id = d->id_table; id && id->vendor; ++id)
        if (Matches(id, dev)) {
          drv = d;
          match = id;
          break;
        }
      if (drv) break;
    }
  }
  if (!drv) return -ENODEV;
  int rc = drv->probe(dev, match);
  if (rc == 0) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.pciBound[dev] = drv;
  }
  return rc;
}

void PciUnplug(pci_dev* dev) {
  pci_driver* drv = nullptr;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    auto it = s.pciBound.find(dev);
    if (it == s.pciBound.end()) return;
    drv = it->second;
    // Unbound before remove is called, so a second unplug of the same device finds nothing and
    // does nothing.
    s.pciBound.erase(it);
  }
  if (drv->remove) drv->remove(dev);
}

void SetDmaBits(unsigned bits) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.dmaBits = bits;
}

// Calls the registered dumper as a panic would, and returns false if there is none. The lock is
// released first because the dumper reads the log through kmsg_dump_get_line, which takes it.
bool KmsgDump() {
  kmsg_dumper* d;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    d = s.dumper;
  }
  if (!d || !d->dump) return false;
  d->dump(d, KMSG_DUMP_PANIC);
  return true;
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<LogLine> Log() {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  return s.log;
}

bool LogContains(const std::string& part) { return LogCount(part) > 0; }

// Counts lines, not occurrences: a line that contains the text twice adds one.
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

// The memory must outlive every use of the mapping. Where windows overlap, ioremap takes the one
// added first.
void MapPhysical(uint64_t base, size_t size, uint8_t* mem) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.windows.push_back({base, size, mem});
}

// The name must be the string the shim function passes to Failing. A new fault replaces one still
// waiting under the same name. Functions that report failure as a null pointer, such as kzalloc
// and ioremap, ignore the error value.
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

// Runs the handler on the calling thread. Returns false when the line has no handler or is
// disabled; such an interrupt is lost, not kept for enable_irq.
bool RaiseIrq(unsigned irq) {
  auto& s = S();
  IrqLine* line = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.m);
    auto it = s.irqs.find(irq);
    if (it == s.irqs.end() || !it->second.handler || it->second.disableDepth > 0) return false;
    line = &it->second;
  }
  // The line's running lock is taken before the shim's lock, never under it:
  // the handler takes the shim's lock (register access, printk) while it runs.
  std::lock_guard<std::mutex> running(line->running);
  irq_handler_t h = nullptr;
  void* dev = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.m);
    // Disabled or freed while this call waited for a handler still running.
    if (!line->handler || line->disableDepth > 0) return false;
    h = line->handler;
    dev = line->dev;
  }
  // Called with the line's running lock held, so two raises of one line run one after the other. A
  // handler must not call disable_irq on its own line, as it would wait for itself.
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

// Holds single-byte writes only: writew and memcpy_toio are not recorded.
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

// Stores the line in the log instead of printing it. The kernel's level prefix, byte 1 and a
// digit, is cut off and kept as the level, so a KERN_INFO line is stored as level 6 without its
// first two characters; without a prefix the level is 4. Text beyond 1023 characters is lost, but
// the return value is the full length, prefix included.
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
int mutex_lock_interruptible(struct mutex* m) {
  int err = 0;
  // An injected error stands for a signal: the mutex is not taken, so the caller must not unlock
  // it.
  if (Failing("mutex_lock_interruptible", &err)) return err;
  pthread_mutex_lock(&m->m);
  return 0;
}
void mutex_unlock(struct mutex* m) { pthread_mutex_unlock(&m->m); }

// Spinlocks are ordinary mutexes and mask no interrupts. A handler raised from another thread
// simply blocks, but RaiseIrq called by the thread that holds the lock would deadlock if the
// handler takes it.
void spin_lock_init(spinlock_t* l) { pthread_mutex_init(&l->m, nullptr); }
void shim_spin_lock(spinlock_t* l) { pthread_mutex_lock(&l->m); }
void shim_spin_unlock(spinlock_t* l) { pthread_mutex_unlock(&l->m); }

// Counts nanoseconds, which agrees with tsc_khz: 1000000 kHz is one cycle per nanosecond. Change
// one only together with the other.
cycles_t get_cycles(void) {
  return static_cast<cycles_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void msleep(unsigned int ms) {
  unsigned divisor;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    divisor = s.sleepDivisor;
  }
  // With a divisor of 100 a 50 ms sleep lasts 500 microseconds. The lower limit is 5 microseconds,
  // and 1000LL keeps the product from overflowing 32 bits. udelay is not scaled.
  std::this_thread::sleep_for(std::chrono::microseconds(std::max<long long>(5, ms * 1000LL / divisor)));
}

void udelay(unsigned long us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

void init_waitqueue_head(wait_queue_head_t* wq) {
  pthread_mutex_init(&wq->m, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // shim_wq_wait computes its deadline on the monotonic clock. With the default real-time clock
  // the condition variable would measure that deadline against a different time base.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&wq->c, &attr);
  pthread_condattr_destroy(&attr);
  wq->initialised = 1;
}

// Takes the queue's lock so that a waiter which has tested its condition under that lock and is
// about to sleep cannot miss the broadcast.
void wake_up_interruptible(wait_queue_head_t* wq) {
  pthread_mutex_lock(&wq->m);
  pthread_cond_broadcast(&wq->c);
  pthread_mutex_unlock(&wq->m);
}

void shim_wq_lock(wait_queue_head_t* wq) { pthread_mutex_lock(&wq->m); }
void shim_wq_unlock(wait_queue_head_t* wq) { pthread_mutex_unlock(&wq->m); }

// Needs the queue's lock held, since the condition wait releases and retakes it. Returns
// -ERESTARTSYS for an injected signal, 0 once the time is up, and otherwise the jiffies left, one
// jiffy being 1 ms. It can also return early without a wake-up, so the caller has to test its
// condition again.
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
  // Rounded up so that a wake-up just before the deadline is not mistaken for a timeout: 40.2 ms
  // left gives 41, and 0.1 ms gives 1.
  return static_cast<long>((leftNs + 999999) / 1000000);
}

u8 inb(u16 port) {
  drvshim::PortIn in;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    in = s.portIn;
  }
  // The hook runs on a copy outside the lock and may therefore log or touch registers. Without a
  // hook every port reads 0xFF.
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
    // The whole range must lie inside one window. A request for 0xD4300 with size 0x4000 fits a
    // window at 0xD0000 of size 0x10000 and yields mem + 0x4300.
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

// Returns true only if a hook is set and it took the access; value then holds the result.
static bool HookRead(const volatile void* addr, int size, uint32_t* value) {
  drvshim::ReadHook hook;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    hook = s.readHook;
  }
  return hook && hook(addr, size, value);
}

static bool HookWrite(volatile void* addr, int size, uint32_t value) {
  drvshim::WriteHook hook;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    hook = s.writeHook;
  }
  return hook && hook(addr, size, value);
}

u8 readb(const volatile void __iomem* addr) {
  uint32_t v = 0;
  if (HookRead(addr, 1, &v)) return static_cast<u8>(v);
  return *static_cast<const volatile u8*>(addr);
}
void writeb(u8 value, volatile void __iomem* addr) {
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // Recorded before the hook is asked, so writes that a hook swallows appear in WindowWrites
    // too.
    s.windowWrites.push_back({addr, value});
  }
  if (!HookWrite(addr, 1, value)) *static_cast<volatile u8*>(addr) = value;
}
u16 readw(const volatile void __iomem* addr) {
  uint32_t v = 0;
  if (HookRead(addr, 2, &v)) return static_cast<u16>(v);
  const volatile u8* p = static_cast<const volatile u8*>(addr);
  // Built from two bytes, low one first, so the result depends neither on the host's byte order
  // nor on alignment: bytes 0x34, 0x12 give 0x1234.
  return static_cast<u16>(p[0] | (p[1] << 8));
}
void writew(u16 value, volatile void __iomem* addr) {
  if (HookWrite(addr, 2, value)) return;
  volatile u8* p = static_cast<volatile u8*>(addr);
  p[0] = static_cast<u8>(value);
  p[1] = static_cast<u8>(value >> 8);
}
// The block copies go straight to memory and bypass the register hooks.
void memcpy_fromio(void* to, const volatile void __iomem* from, size_t n) {
  memcpy(to, const_cast<const void*>(from), n);
}
void memcpy_toio(volatile void __iomem* to, const void* from, size_t n) { memcpy(const_cast<void*>(to), from, n); }

bool access_ok(const void __user* addr, unsigned long) { return !BadUser(addr); }
// Like the kernel call, returns the number of bytes not copied. Here that is either 0 or all of n;
// there is no partial copy.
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
  // Clears shim_dynamic as well, so cdev_del will not try to free a cdev embedded in a driver's
  // own structure.
  memset(cdev, 0, sizeof *cdev);
  cdev->ops = fops;
}

int cdev_add(struct cdev* cdev, dev_t dev, unsigned count) {
  int err = 0;
  if (Failing("cdev_add", &err)) return err;
  cdev->dev = dev;
  // A count other than zero also tells cdev_del that the cdev was added and has to be taken off
  // the live count.
  cdev->count = count;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.cdevs;
  return 0;
}

struct cdev* cdev_alloc(void) {
  auto* cdev = static_cast<struct cdev*>(Allocate(sizeof(struct cdev), "cdev_alloc"));
  if (cdev) cdev->shim_dynamic = 1;
  return cdev;
}

void cdev_del(struct cdev* cdev) {
  if (cdev->count) {
    cdev->count = 0;
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    --s.live.cdevs;
  }
  // Only a cdev from cdev_alloc is freed here. The caller must not touch it afterwards.
  if (cdev->shim_dynamic) Release(cdev);
}

void init_rwsem(struct rw_semaphore* s) { pthread_rwlock_init(&s->l, nullptr); }
void down_read(struct rw_semaphore* s) { pthread_rwlock_rdlock(&s->l); }
void up_read(struct rw_semaphore* s) { pthread_rwlock_unlock(&s->l); }
void down_write(struct rw_semaphore* s) { pthread_rwlock_wrlock(&s->l); }
void up_write(struct rw_semaphore* s) { pthread_rwlock_unlock(&s->l); }

wzd_class_t* class_create(const char* name) {
  int err = 0;
  // Failure is an error pointer, not null, so callers have to test with IS_ERR.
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
  // Accepts null and error pointers, so a clean-up path can pass on whatever class_create
  // returned.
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
  // For a new number the lookup inserts a null pointer, which delete ignores; for a number in use
  // it frees the earlier device.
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

// Opens a real file of the host, so firmware paths given to a driver must exist there. Failure
// comes back as an error pointer carrying the negative errno.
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
  // Reads at *pos and leaves the descriptor's own offset alone. Only a successful read moves *pos
  // on, and 0 means end of file.
  ssize_t n = pread(f->shim_fd, buf, count, *pos);
  if (n < 0) return -errno;
  *pos += n;
  return n;
}

// A line takes one handler only; a second request gets -EBUSY whatever its flags, so shared
// interrupts are not modelled.
int request_irq(unsigned int irq, irq_handler_t handler, unsigned long, const char*, void* dev) {
  int err = 0;
  if (Failing("request_irq", &err)) return err;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  IrqLine& line = s.irqs[irq];
  if (line.handler) return -EBUSY;
  line.handler = handler;
  line.dev = dev;
  line.disableDepth = 0;  // the first handler starts the line up enabled
  ++s.live.irqs;
  return 0;
}

const void* free_irq(unsigned int irq, void*) {
  auto& s = S();
  std::unique_lock<std::mutex> lock(s.m);
  auto it = s.irqs.find(irq);
  if (it == s.irqs.end() || !it->second.handler) return nullptr;
  // The entry stays in the map with a null handler, because RaiseIrq may still hold a pointer to
  // it and tests the handler again.
  it->second.handler = nullptr;
  --s.live.irqs;
  return nullptr;
}

// Nests: each call needs its own enable_irq. It also works on a line nobody has requested, but
// request_irq then sets the depth back to 0.
void disable_irq(unsigned int irq) {
  auto& s = S();
  std::unique_lock<std::mutex> lock(s.m);
  IrqLine& line = s.irqs[irq];
  ++line.disableDepth;
  // The handler being waited for may need the shim's lock to log or to access registers, so
  // waiting with it held would deadlock.
  lock.unlock();
  // Like the kernel, wait for a running handler to finish.
  std::lock_guard<std::mutex> running(line.running);
}

void enable_irq(unsigned int irq) {
  auto& s = S();
  std::unique_lock<std::mutex> lock(s.m);
  IrqLine& line = s.irqs[irq];
  // Both are kernel warnings (and a taint) in a real kernel.
  const char* warning = !line.handler           ? "WARNING: enable_irq of irq %u that has no handler\n"
                        : line.disableDepth == 0 ? "WARNING: Unbalanced enable for IRQ %u\n"
                                                 : nullptr;
  if (line.disableDepth > 0) --line.disableDepth;
  lock.unlock();
  // Logged after the unlock because printk takes the same lock.
  if (warning) printk(warning, irq);
}

void timer_setup(struct timer_list* t, void (*fn)(struct timer_list*), unsigned int flags) {
  t->function = fn;
  t->flags = flags;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.timers;
}

// A null function marks the timer as already deleted, so a repeated call does not lower the live
// count twice.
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
  // Takes a pending tasklet out of the queue. Its owner may free it after this call, and
  // RunTasklets would otherwise follow a dangling pointer.
  std::erase(s.scheduled, t);
  t->scheduled = 0;
  --s.live.tasklets;
}

void tasklet_schedule(struct tasklet_struct* t) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  if (t->scheduled || !t->func) return;  // once while pending
  t->scheduled = 1;
  s.scheduled.push_back(t);
}

// The size must be a power of two, because size - 1 serves as the mask that turns an index into a
// buffer position. The in and out indexes run on freely and are masked only on access.
void shim_kfifo_init(struct __kfifo* f, void* buf, unsigned int size) {
  f->in = f->out = 0;
  f->mask = size - 1;
  f->data = static_cast<unsigned char*>(buf);
}

// Rounds the size down to a power of two by clearing the lowest set bit until one is left, so 1000
// becomes 512. Sizes below 2 give -EINVAL, and after rounding more than 4 MiB gives -ENOMEM, with
// a warning unless __GFP_NOWARN is set. On failure data stays null, so shim_kfifo_free may still
// be called.
int shim_kfifo_alloc(struct __kfifo* f, unsigned int size, unsigned int gfp) {
  constexpr unsigned int kLargestAllocation = 4u << 20;
  f->in = f->out = 0;
  f->mask = 0;
  f->data = nullptr;
  while (size & (size - 1)) size &= size - 1;  // round down to a power of two
  if (size < 2) return -EINVAL;
  if (size > kLargestAllocation) {
    if (!(gfp & __GFP_NOWARN)) printk("WARNING: allocation of %u bytes above the largest the kernel makes\n", size);
    return -ENOMEM;
  }
  f->data = static_cast<unsigned char*>(kmalloc(size, GFP_KERNEL));
  if (!f->data) return -ENOMEM;
  f->mask = size - 1;
  return 0;
}

void shim_kfifo_free(struct __kfifo* f) {
  kfree(f->data);
  f->data = nullptr;
  f->in = f->out = f->mask = 0;
}

// Works without a lock for one producer and one consumer, as each side stores only its own index.
// Takes as many bytes as fit and returns that number. With mask 7, in 10 and out 5 there are 5
// bytes stored and room for 3, which land in slots 2, 3 and 4. Unsigned subtraction keeps this
// right when the indexes wrap.
unsigned int shim_kfifo_in(struct __kfifo* f, const void* buf, unsigned int n) {
  std::atomic_ref<unsigned int> in(f->in);
  std::atomic_ref<unsigned int> out(f->out);
  const unsigned int start = in.load(std::memory_order_relaxed);  // ours alone
  // Acquire: the consumer is done with the bytes it gave back.
  unsigned int room = f->mask + 1 - (start - out.load(std::memory_order_acquire));
  if (n > room) n = room;
  for (unsigned int i = 0; i < n; ++i) f->data[(start + i) & f->mask] = static_cast<const unsigned char*>(buf)[i];
  in.store(start + n, std::memory_order_release);  // the bytes before the index
  return n;
}

// The consumer's side: returns at most what is stored, and 0 when the FIFO is empty. Two threads
// reading at once need a lock of their own.
unsigned int shim_kfifo_out(struct __kfifo* f, void* buf, unsigned int n) {
  std::atomic_ref<unsigned int> in(f->in);
  std::atomic_ref<unsigned int> out(f->out);
  const unsigned int start = out.load(std::memory_order_relaxed);  // ours alone
  // Acquire: the producer's bytes up to its index are there.
  unsigned int len = in.load(std::memory_order_acquire) - start;
  if (n > len) n = len;
  for (unsigned int i = 0; i < n; ++i) static_cast<unsigned char*>(buf)[i] = f->data[(start + i) & f->mask];
  out.store(start + n, std::memory_order_release);  // read before the room is given back
  return n;
}

int shim_kfifo_to_user(struct __kfifo* f, void __user* to, unsigned int n, unsigned int* copied) {
  unsigned int len = std::atomic_ref<unsigned int>(f->in).load(std::memory_order_acquire) -
                     std::atomic_ref<unsigned int>(f->out).load(std::memory_order_relaxed);
  if (n > len) n = len;
  // Checked before anything is taken out, so a bad pointer leaves the data in the FIFO for the
  // next read.
  if (BadUser(to) || !to) {
    *copied = 0;
    return -EFAULT;
  }
  *copied = shim_kfifo_out(f, to, n);
  return 0;
}

int pci_enable_device(struct pci_dev* dev) {
  int err = 0;
  if (Failing("pci_enable_device", &err)) return err;
  dev->shim_enabled = 1;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.pciEnabled;
  return 0;
}

void pci_disable_device(struct pci_dev* dev) {
  // The flag keeps the live count right when a clean-up path disables a device that was never
  // enabled; pci_release_regions does the same for regions.
  if (!dev->shim_enabled) return;
  dev->shim_enabled = 0;
  dev->shim_master = 0;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.pciEnabled;
}

void pci_set_master(struct pci_dev* dev) { dev->shim_master = 1; }

int pci_request_regions(struct pci_dev* dev, const char*) {
  int err = 0;
  if (Failing("pci_request_regions", &err)) return err;
  dev->shim_regions = 1;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  ++s.live.pciRegions;
  return 0;
}

void pci_release_regions(struct pci_dev* dev) {
  if (!dev->shim_regions) return;
  dev->shim_regions = 0;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  --s.live.pciRegions;
}

int dma_set_mask(struct device* dev, u64 mask) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  // With dmaBits 32 the limit is 0xFFFFFFFF and a 64-bit mask gets -EIO, so a driver's fallback to
  // 32 bits can be exercised. 64 is handled apart because shifting a 64-bit value by 64 is
  // undefined.
  u64 allowed = s.dmaBits >= 64 ? ~0ULL : ((1ULL << s.dmaBits) - 1);
  if (mask & ~allowed) return -EIO;
  // Steps back from the embedded member to its pci_dev, so dev must be the dev field of one; any
  // other device would have unrelated memory overwritten.
  container_of(dev, struct pci_dev, dev)->shim_dma_mask = mask;
  return 0;
}

// Only adds the driver to the list; probe is first called when PciPlug offers a device.
int pci_register_driver(struct pci_driver* drv) {
  int err = 0;
  if (Failing("pci_register_driver", &err)) return err;
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  s.pciDrivers.push_back(drv);
  ++s.live.pciDrivers;
  return 0;
}

void pci_unregister_driver(struct pci_driver* drv) {
  std::vector<pci_dev*> bound;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // Collected first and unplugged after the lock is released, since PciUnplug takes that lock
    // and erases from the map being walked here.
    for (auto& b : s.pciBound)
      if (b.second == drv) bound.push_back(b.first);
  }
  for (auto* dev : bound) drvshim::PciUnplug(dev);
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  std::erase(s.pciDrivers, drv);
  --s.live.pciDrivers;
}

int kmsg_dump_register(struct kmsg_dumper* dumper) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  // There is room for one dumper only; another gets -EBUSY until the first is unregistered.
  if (s.dumper) return -EBUSY;
  s.dumper = dumper;
  dumper->registered = 1;
  ++s.live.kmsgDumpers;
  return 0;
}

int kmsg_dump_unregister(struct kmsg_dumper* dumper) {
  auto& s = S();
  std::lock_guard<std::mutex> lock(s.m);
  if (s.dumper != dumper) return -EINVAL;
  s.dumper = nullptr;
  dumper->registered = 0;
  --s.live.kmsgDumpers;
  return 0;
}

void kmsg_dump_rewind(struct kmsg_dump_iter* iter) { iter->next = 0; }

// Hands out the log one line per call, oldest first, and returns false at the end. A missing
// newline is added, so "ab" comes back as 3 bytes. The text has no terminating zero, so the caller
// must go by len.
bool kmsg_dump_get_line(struct kmsg_dump_iter* iter, bool, char* line, size_t size, size_t* len) {
  std::string text;
  {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (iter->next >= s.log.size()) return false;
    text = s.log[iter->next++].text;
  }
  if (text.empty() || text.back() != '\n') text += '\n';
  // A line longer than the buffer is cut and its rest is dropped, since the iterator has already
  // moved on.
  size_t n = std::min(text.size(), size);
  memcpy(line, text.data(), n);
  *len = n;
  return true;
}

// Maps nothing: it only records the arguments, so a test can check through LastRemap what the
// driver asked for.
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
