// Stand-in for the PCIe I/O board as its driver sees it: a PCI device with one
// memory BAR whose registers behave as the board's do (interrupt controller,
// seven UARTs, genlock index/data pair, timecode ready flag), raising its
// interrupt line when an enabled source is pending.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "drv_shim.h"

namespace drvshim {

class FakeWm4Board {
 public:
  static constexpr uint64_t kBarPhys = 0xF7000000ull;
  static constexpr size_t kBarSize = 0x20000;
  static constexpr unsigned kIrq = 42;

  struct Uart {
    std::deque<uint8_t> rx;  // bytes on the line, not yet read
    bool errorLevel = false; // bit 7 of the receive level
    uint8_t status = 0;
    uint8_t txFreeUnits = 255;
    std::vector<uint8_t> tx;
    std::vector<uint8_t> statusWrites;
  };

  FakeWm4Board();
  ~FakeWm4Board();
  FakeWm4Board(const FakeWm4Board&) = delete;
  FakeWm4Board& operator=(const FakeWm4Board&) = delete;

  struct pci_dev* Dev() { return &dev_; }
  uint8_t* Bar() { return bar_.data(); }
  uint8_t& At(uint32_t offset) { return bar_[offset]; }
  Uart& Port(int i) { return uarts_[i]; }
  uint16_t Enabled();
  uint16_t Pending();
  std::vector<uint8_t> ResetWrites();
  void SetGenlockRegister(uint8_t reg, uint8_t value);
  uint8_t GenlockRegister(uint8_t reg);
  void SetStuckPending(uint16_t bits);  // sources that stay pending whatever is acknowledged
  void SetTimecodeRewrites(int n);      // the board rewrites the record during this many copies

  // Line traffic and events: each sets its source pending and raises the line when enabled.
  bool Receive(int port, const std::vector<uint8_t>& bytes);
  bool GenlockInterrupt();
  bool Raise(uint16_t bits);

 private:
  bool OnRead(const volatile void* a, int size, uint32_t* v);
  bool OnWrite(volatile void* a, int size, uint32_t v);

  std::vector<uint8_t> bar_;
  struct pci_dev dev_ {};
  Uart uarts_[7];
  uint16_t pending_ = 0, enabled_ = 0, stuck_ = 0;
  uint8_t glkIndex_ = 0;
  uint8_t glk_[32] = {};
  int tcRewrites_ = 0;
  std::vector<uint8_t> resetWrites_;
  std::recursive_mutex m_;
};

}  // namespace drvshim
