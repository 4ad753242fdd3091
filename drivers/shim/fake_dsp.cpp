// Stand-in for the DSPs of the older board's serial ports (see fake_dsp.h).
#include "fake_dsp.h"

#include "drv_shim.h"
#include "drv_shim_ctl.h"

#include <chrono>

namespace drvshim {

namespace {
// The offsets from here to kAck count from the start of a port's 0x800-byte block. The three in
// the group that starts with kStatusHigh count from the start of the window and lie outside all
// six blocks, which fill 0x4800 to 0x7FFF less the last 0x800 bytes.
constexpr size_t kBootCmd = 0x000, kBootSts = 0x001, kBootWords = 0x002, kBootSum = 0x004, kBootData = 0x010;
constexpr size_t kRxRing = 0x200, kRxWrite = 0x300, kMsgType = 0x3D0, kMsgChar = 0x3D1;
constexpr size_t kTxWrite = 0x3D2, kTxRead = 0x3D6, kAppCmd = 0x3E0, kAppSts = 0x3E1, kAppParam = 0x3E2;
constexpr size_t kAppReply = 0x3F0, kAck = 0x402;
constexpr size_t kStatusHigh = 0x4000, kControl = 0x7C00, kTimer = 0x7C07;
// Indexed by port. The low four bits go into statusLow_ and the high four, shifted down by 4, into
// statusHigh_: port 0 (0x04) sets low bit 2, port 3 (0x40) sets high bit 2. Bit 0x08 is left for
// the timer.
constexpr uint8_t kPortBit[6] = {0x04, 0x02, 0x01, 0x40, 0x20, 0x10};
}  // namespace

FakeDspBoard::FakeDspBoard() {
  MapPhysical(kBase, kSize, window_.data());
  SetPorts([](uint16_t) -> uint8_t { return 0xFF; },
           [this](uint16_t port, uint8_t v) {
             if (port == 0x2A2) OnReset(v);
           });
  SetMmioHooks([this](const volatile void* a, int size, uint32_t* v) { return OnRead(a, size, v); },
               [this](volatile void* a, int size, uint32_t v) { return OnWrite(a, size, v); });
}

// Joins the delayed answers first, because their threads still lock m_ and write into window_ and
// dsps_. The installed handlers hold this object's pointer, so they must go before it does.
FakeDspBoard::~FakeDspBoard() {
  for (auto& t : answers_) t.join();
  SetMmioHooks(nullptr, nullptr);
  SetPorts(nullptr, nullptr);
}

std::vector<uint8_t> FakeDspBoard::ControlWrites() {
  std::lock_guard<std::recursive_mutex> lock(m_);
  return controlWrites_;
}

std::vector<uint8_t> FakeDspBoard::ResetWrites() {
  std::lock_guard<std::recursive_mutex> lock(m_);
  return resetWrites_;
}

// The window's plain bytes are read and written here, under the board's
// lock, like the bytes of its answers (a delayed answer is written by a
// thread of its own): the driver's side never meets the board's unordered.
uint32_t FakeDspBoard::Load(const volatile void* a, int size) {
  // Puts the value together byte by byte, lowest address first, so the result does not depend on
  // the host's byte order: 0x34, 0x12 gives 0x1234.
  const volatile uint8_t* p = static_cast<const volatile uint8_t*>(a);
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  return value;
}

void FakeDspBoard::Store(volatile void* a, int size, uint32_t v) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(a);
  for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Returns the port with an offset inside its block, -1 with an offset from the window start for an
// address between or beside the blocks, or -2 for an address outside the window, where *offset is
// left alone. Window offset 0x6BD0 gives port 1 (block at 0x6800) and offset 0x3D0.
int FakeDspBoard::BlockOf(const volatile void* a, size_t* offset) const {
  auto p = reinterpret_cast<uintptr_t>(const_cast<const void*>(a));
  auto base = reinterpret_cast<uintptr_t>(window_.data());
  if (p < base || p >= base + kSize) return -2;
  size_t off = p - base;
  for (int k = 0; k < 6; ++k) {
    size_t start = 0x7000 - k * 0x800;
    if (off >= start && off < start + 0x800) {
      *offset = off - start;
      return k;
    }
  }
  *offset = off;
  return -1;
}

// Acts on changes of a bit, not on its level. Port 0 is bit 0x20 and port 5 is bit 0x01. The
// register starts at 0x3F while the DSPs start in Reset mode, so a bit must be written 0 and then
// 1 to release its DSP: 0x1F, then 0x3F starts port 0.
void FakeDspBoard::OnReset(uint8_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  resetWrites_.push_back(value);
  for (int k = 0; k < 6; ++k) {
    uint8_t bit = static_cast<uint8_t>(1u << (5 - k));
    bool was = reset_ & bit, now = value & bit;
    if (!was && now) {  // released: the bootstrap loader starts from the block
      dsps_[k].mode = Mode::Bootstrap;
      // The copy has to come before kBootSts is cleared below, since that byte is at offset 1 of
      // the 504 bytes copied.
      dsps_[k].bootstrap.assign(Block(k), Block(k) + 504);
      dsps_[k].application.clear();
      dsps_[k].transfers.clear();
      Block(k)[kBootSts] = 0;
    } else if (was && !now) {
      dsps_[k].mode = Mode::Reset;
    }
  }
  reset_ = value;
}

bool FakeDspBoard::OnRead(const volatile void* a, int size, uint32_t* v) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  size_t off = 0;
  int k = BlockOf(a, &off);
  if (k == -2) return false;
  if (k == -1) {
    if (off == kControl && size == 1) {
      *v = statusLow_;
      return true;
    }
    if (off == kStatusHigh && size == 1) {
      *v = statusHigh_;
      return true;
    }
    *v = Load(a, size);
    return true;
  }
  Dsp& d = dsps_[k];
  // One counter serves both mailboxes. With busyPolls at 2, two status reads after the answer
  // still give 0xAA and the third gives the stored status.
  if ((off == kBootSts || off == kAppSts) && d.pendingBusy > 0) {
    --d.pendingBusy;
    *v = 0xAA;
    return true;
  }
  // Only a 16-bit read of the second copy of the index is altered. The XOR changes the low byte,
  // so it must differ from the first copy: low byte 0x10 reads as 0x45.
  if (off == kTxRead + 2 && size == 2 && d.tornTxReads > 0) {
    --d.tornTxReads;
    *v = static_cast<uint16_t>(Block(k)[kTxRead] ^ 0x55);
    return true;
  }
  *v = Load(a, size);
  return true;
}

bool FakeDspBoard::OnWrite(volatile void* a, int size, uint32_t v) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  size_t off = 0;
  int k = BlockOf(a, &off);
  if (k == -2) return false;
  if (k == -1) {
    if (off == kControl && size == 1) {  // the control register: reading gives the status
      controlWrites_.push_back(static_cast<uint8_t>(v));
      return true;
    }
    // Any value written drops the timer bit, and the byte is then stored as usual.
    if (off == kTimer && size == 1) statusLow_ &= static_cast<uint8_t>(~0x08);  // timer seen
    Store(a, size, v);
    return true;
  }
  Dsp& d = dsps_[k];
  uint8_t* b = Block(k);
  // Flips bit 4 of offset 7 on its way in, so the driver reads back 0x10 after writing 0x00, and
  // the bootstrap copy taken at release holds the altered byte.
  if (d.mode == Mode::Reset && d.corruptBootstrap && off == 7 && size == 1) {
    b[off] = static_cast<uint8_t>(v ^ 0x10);
    return true;
  }
  if (size == 1 && off == kMsgType && v == 1) {  // message handled: drop the port's interrupt bit
    uint8_t bit = kPortBit[k];
    statusLow_ &= static_cast<uint8_t>(~(bit & 0x0F));
    statusHigh_ &= static_cast<uint8_t>(~(bit >> 4));
    b[off] = 1;
    return true;
  }
  if (size == 1 && (off == kBootCmd || off == kAppCmd)) {
    b[off] = static_cast<uint8_t>(v);
    bool boot = off == kBootCmd;
    if (d.silent) return true;
    // A command counts only if the status byte was set to 0xAA before the command byte was
    // written. The mode test also matters because offset 0 is the first byte of the transmit ring
    // once the application runs, and storing data there must not start a bootstrap command.
    if (boot ? d.mode == Mode::Bootstrap && b[kBootSts] == 0xAA
             : d.mode == Mode::Application && b[kAppSts] == 0xAA) {
      if (d.answerDelayUs > 0) {
        int delay = d.answerDelayUs;
        // The thread sleeps before it takes the lock, so the driver can go on polling meanwhile.
        // Command reads the mailbox only when the delay is over, so it sees the bytes as they are
        // then.
        answers_.emplace_back([this, k, boot, delay] {
          std::this_thread::sleep_for(std::chrono::microseconds(delay));
          std::lock_guard<std::recursive_mutex> answer(m_);
          Command(k, boot);
        });
      } else {
        Command(k, boot);
      }
    }
    return true;
  }
  (void)kAck;
  Store(a, size, v);
  return true;
}

// Runs with m_ held by the caller. The reply and the state changes come first and the status byte
// last, replacing the 0xAA that marks the command as pending.
void FakeDspBoard::Command(int k, bool boot) {
  Dsp& d = dsps_[k];
  uint8_t* b = Block(k);
  uint8_t cmd = b[boot ? kBootCmd : kAppCmd];
  uint8_t status = 0;
  uint8_t* reply = b + (boot ? kBootData : kAppReply);
  auto putVersion = [reply](const Version& v) {
    reply[0] = v.major;
    reply[1] = v.minor;
    reply[2] = reply[3] = 0;
    reply[4] = static_cast<uint8_t>(v.build);
    reply[5] = static_cast<uint8_t>(v.build >> 8);
  };
  // Tested before either mailbox's own commands, so a failing application command is not added to
  // commands. With failCommand at its default of 0, command byte 0 gets status 5.
  if (cmd == d.failCommand) {
    status = 5;
  } else if (boot) {
    if (cmd == 1) {
      size_t words = b[kBootWords] | (b[kBootWords + 1] << 8);
      uint16_t sum = static_cast<uint16_t>(b[kBootSum] | (b[kBootSum + 1] << 8));
      // A word is three bytes, so the limit of 510 bytes is 170 words. The sum adds single bytes
      // modulo 65536: two words holding 1 to 6 need the sum 21.
      size_t n = words * 3;
      uint16_t got = 0;
      for (size_t i = 0; i < n; ++i) got = static_cast<uint16_t>(got + b[kBootData + i]);
      if (n > 510 || got != sum) {
        status = 2;
      } else if (n == 0) {
        // An empty transfer gets here only with a sum of 0. Clearing kAppSts leaves the
        // application mailbox idle, so its first command needs a new 0xAA.
        d.mode = Mode::Application;
        b[kAppSts] = 0;
      } else {
        d.application.insert(d.application.end(), b + kBootData, b + kBootData + n);
        d.transfers.push_back(n);
      }
    } else if (cmd == 2) {
      putVersion(d.bootVersion);
    } else {
      status = 1;
    }
  } else {
    d.commands.push_back(cmd);
    const uint8_t* p = b + kAppParam;
    if (cmd == 2) {
      putVersion(d.appVersion);
    } else if (cmd == 3) {
      // Multi-byte fields are little-endian: p[2] to p[5] holding 0x00, 0x96, 0x00, 0x00 give
      // 0x9600, or 38400 baud.
      d.link.ringSize = static_cast<uint16_t>(p[0] | (p[1] << 8));
      d.link.baud = static_cast<uint32_t>(p[2] | (p[3] << 8) | (p[4] << 16) | (p[5] << 24));
      d.link.parity = static_cast<char>(p[6]);
      d.link.dataBits = p[7];
      d.link.stopBits = p[8];
      d.link.intMask = p[9];
      d.link.lineOption = p[10];
    } else if (cmd == 4) {
      d.enhancedMode = p[0];
      d.enhancedValue = p[1];
    } else {
      status = 1;
    }
  }
  d.pendingBusy = d.busyPolls;
  b[boot ? kBootSts : kAppSts] = status;
}

// Sets the status bits under the lock but lets go of it before calling the handler, so other
// threads can reach the board while the handler runs. If the handler is not called, the bits stay
// set.
bool FakeDspBoard::Raise(uint8_t statusBit, int k) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    statusLow_ |= statusBit & 0x0F;
    statusHigh_ |= statusBit >> 4;
    (void)k;
  }
  return RaiseIrq(7);
}

bool FakeDspBoard::Receive(int k, const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    uint8_t* b = Block(k);
    uint8_t w = b[kRxWrite];
    // The 8-bit index wraps by itself at the ring's 256 bytes: from 0xFE, four bytes land at 0xFE,
    // 0xFF, 0x00 and 0x01 and the index ends at 2. Nothing checks for unread data.
    for (uint8_t c : bytes) b[kRxRing + w++] = c;
    b[kRxWrite] = w;
    b[kMsgType] = 0x84;
  }
  return Raise(kPortBit[k], k);
}

bool FakeDspBoard::ReceiveChar(int k, uint8_t ch, uint8_t type) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    Block(k)[kMsgChar] = ch;
    Block(k)[kMsgType] = type;
  }
  return Raise(kPortBit[k], k);
}

bool FakeDspBoard::Message(int k, uint8_t type) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_);
    Block(k)[kMsgType] = type;
  }
  return Raise(kPortBit[k], k);
}

bool FakeDspBoard::Timer() { return Raise(0x08, -1); }

// Leaves the status registers as they are, so bits from an earlier unhandled message would still
// show.
bool FakeDspBoard::Spurious() { return RaiseIrq(7); }

std::vector<uint8_t> FakeDspBoard::TakeTx(int k) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  uint8_t* b = Block(k);
  uint16_t w = static_cast<uint16_t>((b[kTxWrite] | (b[kTxWrite + 1] << 8)) & 511);
  uint16_t r = static_cast<uint16_t>((b[kTxRead] | (b[kTxRead + 1] << 8)) & 511);
  std::vector<uint8_t> out;
  // Equal indexes mean an empty ring, so at most 511 bytes can wait. With read index 510 and write
  // index 2, it takes bytes 510, 511, 0 and 1.
  while (r != w) {
    out.push_back(b[r]);
    r = (r + 1) & 511;
  }
  // Locks m_ a second time in the same thread, which works only because the mutex is recursive.
  SetTxReadIndex(k, r);
  return out;
}

void FakeDspBoard::SetTxReadIndex(int k, uint16_t index) {
  std::lock_guard<std::recursive_mutex> lock(m_);
  uint8_t* b = Block(k);
  // Writes the index to both copies, at 0x3D6 and 0x3D8, so that a reader comparing them finds
  // them equal.
  for (int h = 0; h < 2; ++h) {
    b[kTxRead + 2 * h] = static_cast<uint8_t>(index);
    b[kTxRead + 2 * h + 1] = static_cast<uint8_t>(index >> 8);
  }
}

}  // namespace drvshim
