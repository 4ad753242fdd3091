// Stand-in for the PCIe I/O board (see fake_wm4.h).
#include "fake_wm4.h"

#include "drv_shim_ctl.h"

namespace drvshim {

namespace {
// Offsets from the start of the BAR. kIntPending has two roles: a read gives the pending enabled
// interrupts, and a write enables more.
constexpr uint32_t kIntAck = 0x1F400, kIntPending = 0x1F402, kIntDisable = 0x1F404;
constexpr uint32_t kUart = 0x1A000, kGlkData = 0x1B300, kGlkIndex = 0x1B301, kIoReset = 0x1B2A4;
constexpr uint32_t kTcReady = 0x1F20B;
}  // namespace

// Fills in the PCI device's identity and its single memory BAR, then presets the identification
// bytes. Those bytes have no case in OnRead, so they are read straight from bar_.
FakeWm4Board::FakeWm4Board() : bar_(kBarSize, 0) {
  dev_.vendor = 0x1172;
  dev_.device = 0x5680;
  dev_.revision = 3;
  dev_.irq = kIrq;
  dev_.shim_bar_start[0] = kBarPhys;
  dev_.shim_bar_len[0] = kBarSize;
  dev_.shim_bar_flags[0] = IORESOURCE_MEM;
  bar_[0x1F000] = 0x21;  // RevId
  bar_[0x1F001] = 0x03;  // RevId extended
  bar_[0x1F002] = 0x47;  // FPGA
  bar_[0x1F003] = 0x02;  // PCB
  bar_[0x1B303] = 0xD2;  // newer genlock
  MapPhysical(kBarPhys, kBarSize, bar_.data());
  SetMmioHooks([this](const volatile void* a, int size, uint32_t* v) { return OnRead(a, size, v); },
               [this](volatile void* a, int size, uint32_t v) { return OnWrite(a, size, v); });
}

FakeWm4Board::~FakeWm4Board() { SetMmioHooks(nullptr, nullptr); }

uint16_t FakeWm4Board::Enabled() {
  std::lock_guard<std::recursive_mutex> lock(m_);
  return enabled_;
}

uint16_t FakeWm4Board::Pending() {
  std::lock_guard<std::recursive_mutex> lock(m_);
  return pending_;
}

std::vector<uint8_t> FakeWm4Board::ResetWrites() {
  std::lock_guard<std::recursive_mutex> lock(m_);
  return resetWrites_;
}

// Sets the register directly, without the acknowledge rule that a driver's write to 0x14 follows.
// The index wraps at 32, so 0x34 means 0x14.
void FakeWm4Board::SetGenlockRegister(uint8_t reg, uint8_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  glk_[reg & 31] = value;
}

uint8_t FakeWm4Board::GenlockRegister(uint8_t reg) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  return glk_[reg & 31];
}

// The bits become pending at once, and each acknowledge puts them back. Passing 0 ends that, but
// bits already pending stay until they are acknowledged.
void FakeWm4Board::SetStuckPending(uint16_t bits) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  stuck_ = bits;
  pending_ |= bits;
}

void FakeWm4Board::SetTimecodeRewrites(int n) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  tcRewrites_ = n;
}

// Bits are kept as pending even when disabled, and enabling them later does not raise the
// interrupt by itself. The test covers older bits too, so an enabled one still pending fires
// again. The handler is called after the lock is released.
bool FakeWm4Board::Raise(uint16_t bits) {
  bool fire;
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    pending_ |= bits;
    fire = (pending_ & enabled_) != 0;
  }
  return fire && RaiseIrq(kIrq);
}

bool FakeWm4Board::Receive(int port, const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    // The bytes are queued before the interrupt is raised, so the handler finds them. Port 3
    // raises bit 0x0008.
    uarts_[port].rx.insert(uarts_[port].rx.end(), bytes.begin(), bytes.end());
  }
  return Raise(static_cast<uint16_t>(1u << port));
}

bool FakeWm4Board::GenlockInterrupt() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    glk_[0x14] |= 1;
  }
  return Raise(0x100);
}

// Returning true means the value came from the board's state; false leaves the access to the plain
// bytes of bar_.
bool FakeWm4Board::OnRead(const volatile void* a, int size, uint32_t* v) {
  auto p = reinterpret_cast<uintptr_t>(const_cast<const void*>(a));
  auto base = reinterpret_cast<uintptr_t>(bar_.data());
  if (p < base || p >= base + kBarSize) return false;
  uint32_t off = static_cast<uint32_t>(p - base);
  std::lock_guard<std::recursive_mutex> lock(m_);
  if (off == kIntPending && size == 2) {
    *v = pending_ & enabled_;
    return true;
  }
  if (off == kGlkData && size == 1) {
    *v = glk_[glkIndex_ & 31];
    return true;
  }
  // Seven UARTs, 32 bytes apart: offset 0x1A048 is register 8 of UART 2.
  if (off >= kUart && off < kUart + 7 * 32 && size == 1) {
    Uart& u = uarts_[(off - kUart) / 32];
    switch ((off - kUart) % 32) {
      // Reading takes the byte out of the queue. An empty queue gives 0, which only the count in
      // register 8 tells apart from a real zero byte.
      case 0:
        if (u.rx.empty()) {
          *v = 0;
        } else {
          *v = u.rx.front();
          u.rx.pop_front();
        }
        return true;
      // The count stops at 127 because bit 7 carries the error flag: 200 waiting bytes read as
      // 0x7F, or 0xFF with an error.
      case 8:
        *v = static_cast<uint32_t>(std::min<size_t>(u.rx.size(), 127) | (u.errorLevel ? 0x80 : 0));
        return true;
      case 9: *v = u.status; return true;
      case 12: *v = u.txFreeUnits; return true;
      default: return false;
    }
  }
  return false;
}

bool FakeWm4Board::OnWrite(volatile void* a, int size, uint32_t v) {
  auto p = reinterpret_cast<uintptr_t>(const_cast<void*>(a));
  auto base = reinterpret_cast<uintptr_t>(bar_.data());
  if (p < base || p >= base + kBarSize) return false;
  uint32_t off = static_cast<uint32_t>(p - base);
  std::lock_guard<std::recursive_mutex> lock(m_);
  // Ones clear pending bits: 0x0108 acknowledged with 0x0008 leaves 0x0100, unless 0x0008 is
  // stuck.
  if (size == 2 && off == kIntAck) {
    pending_ = static_cast<uint16_t>((pending_ & ~v) | stuck_);
    return true;
  }
  // Ones enable here and ones disable at kIntDisable; zeros change nothing, so a driver can switch
  // one source without reading the mask first.
  if (size == 2 && off == kIntPending) {
    enabled_ |= static_cast<uint16_t>(v);
    return true;
  }
  if (size == 2 && off == kIntDisable) {
    enabled_ &= static_cast<uint16_t>(~v);
    return true;
  }
  // The index selects the register for the next kGlkData access. Returning false also lets the
  // byte reach bar_, so it can be read back.
  if (off == kGlkIndex && size == 1) {
    glkIndex_ = static_cast<uint8_t>(v);
    return false;
  }
  if (off == kGlkData && size == 1) {
    if ((glkIndex_ & 31) == 0x14)
      glk_[0x14] &= static_cast<uint8_t>(~v);  // writing the status back acknowledges it
    else
      glk_[glkIndex_ & 31] = static_cast<uint8_t>(v);
    return true;
  }
  if (off == kIoReset && size == 1) resetWrites_.push_back(static_cast<uint8_t>(v));
  // Writing a one to bit 0 clears the flag. With tcRewrites_ at 2, the first two such writes leave
  // it set and the third clears it.
  if (off == kTcReady && size == 1 && (v & 1)) {
    if (tcRewrites_ > 0) {
      --tcRewrites_;  // a new record arrived meanwhile: the flag stays set
    } else {
      bar_[kTcReady] &= static_cast<uint8_t>(~1u);
    }
    return true;
  }
  if (off >= kUart && off < kUart + 7 * 32 && size == 1) {
    Uart& u = uarts_[(off - kUart) / 32];
    switch ((off - kUart) % 32) {
      case 0: u.tx.push_back(static_cast<uint8_t>(v)); return true;
      // The written value is recorded but never becomes the status. Bit 0x40 clears status bit
      // 0x80 and the error flag that register 8 reports.
      case 9:
        u.statusWrites.push_back(static_cast<uint8_t>(v));
        if (v & 0x40) {
          u.status &= static_cast<uint8_t>(~0x80);
          u.errorLevel = false;
        }
        return true;
      default: return false;
    }
  }
  return false;
}

}  // namespace drvshim
