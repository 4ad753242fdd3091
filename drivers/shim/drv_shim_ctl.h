// Test control of the user-space kernel stand-ins (C++ only).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pci_dev;

namespace drvshim {

struct LogLine {
  int level;         // 3 error ... 7 debug; 4 when none was given
  std::string text;  // without the level marker
};

// Clears every recorded thing and every installed handler.
void Reset();

std::vector<LogLine> Log();
bool LogContains(const std::string& part);
size_t LogCount(const std::string& part);
void ClearLog();

// I/O ports: every inb/outb goes to these (unset: reads give 0xFF, writes are dropped).
using PortIn = std::function<uint8_t(uint16_t port)>;
using PortOut = std::function<void(uint16_t port, uint8_t value)>;
void SetPorts(PortIn in, PortOut out);

// Physical memory: ioremap of an address inside [base, base+size) returns a pointer into `mem`.
void MapPhysical(uint64_t base, size_t size, uint8_t* mem);

// Fault injection: the next call of `function` (after `skip` successful ones) fails with `error`
// (a negative errno; allocation functions return NULL).
void FailNext(const std::string& function, int error, int skip = 0);

// The next interruptible wait returns -ERESTARTSYS as if a signal had come.
void SignalNextWait();

// Interrupts: calls the handler requested for `irq` when the line is enabled; false when not called.
bool RaiseIrq(unsigned irq);
bool IrqRequested(unsigned irq);
int IrqDisableDepth(unsigned irq);

// Every writeb, in order (address, value).
struct WindowWrite {
  const volatile void* address;
  uint8_t value;
};
std::vector<WindowWrite> WindowWrites();
void ClearWindowWrites();

struct Remap {
  unsigned long addr = 0, pfn = 0, size = 0, prot = 0;
  int calls = 0;
};
Remap LastRemap();

// Registers with side effects: a hook sees every readb/readw (and writeb/writew)
// before the window does; it returns true when it answered (or absorbed) the access.
using ReadHook = std::function<bool(const volatile void* address, int size, uint32_t* value)>;
using WriteHook = std::function<bool(volatile void* address, int size, uint32_t value)>;
void SetMmioHooks(ReadHook read, WriteHook write);

// msleep sleeps ms/divisor (at least a few microseconds); time-outs measured with
// the time-stamp counter stay real. 1 (the default) sleeps as asked.
void SetSleepDivisor(unsigned divisor);

// Tasklets run only here, in the calling thread: every scheduled one runs once.
// Returns how many ran.
int RunTasklets();

// PCI: a device appears (matched against the registered drivers' tables and probed)
// or goes (removed). Plug returns the probe's result, or -ENODEV when no driver matches.
int PciPlug(struct ::pci_dev* dev);
void PciUnplug(struct ::pci_dev* dev);
// dma_set_mask refuses masks wider than this many bits (64: accepts all).
void SetDmaBits(unsigned bits);

// The crash dumper registered with kmsg_dump_register, called as the kernel would when dying.
bool KmsgDump();

struct Live {
  int allocations = 0;  // kzalloc/kmalloc/vzalloc not freed
  int chrdevRegions = 0;
  int classes = 0;
  int devices = 0;
  int cdevs = 0;
  int ioremaps = 0;
  int irqs = 0;
  int timers = 0;
  int tasklets = 0;
  int pciDrivers = 0;
  int pciEnabled = 0;
  int pciRegions = 0;
  int kmsgDumpers = 0;
  std::vector<std::string> deviceNames;
  std::vector<std::string> classNames;
};
Live LiveObjects();

}  // namespace drvshim
