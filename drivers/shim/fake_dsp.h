// Stand-in for the six DSPs of the older board's serial ports, as the driver
// sees them through the 32 KiB window at 0xD0000, the reset port 0x2A2 and IRQ 7:
// a DSP held in reset ignores its block; released, its bootstrap loader answers
// the bootstrap mailbox (0xAA pending, transfers checked by their sum, versions);
// an empty transfer starts the application, which answers the application
// mailbox (version, link configuration, enhanced mode). The test plays the
// serial line: received bytes go into the DSP's receive ring as messages and
// raise the interrupt; transmitted bytes are taken from the transmit ring.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace drvshim {

class FakeDspBoard {
 public:
  static constexpr uint32_t kBase = 0xD0000;
  static constexpr size_t kSize = 0x8000;

  struct Version {
    uint8_t major, minor;
    uint16_t build;
  };
  struct Link {
    uint16_t ringSize = 0;
    uint32_t baud = 0;
    char parity = 0;
    uint8_t dataBits = 0, stopBits = 0, intMask = 0, lineOption = 0;
  };
  enum class Mode { Reset, Bootstrap, Application };

  struct Dsp {
    Mode mode = Mode::Reset;
    std::vector<uint8_t> bootstrap;    // the 504 bytes found in the block at release
    std::vector<uint8_t> application;  // every byte transferred to the bootstrap loader
    std::vector<size_t> transfers;     // length of each transfer
    Version bootVersion{1, 4, 0x0102};
    Version appVersion{2, 3, 0x0456};
    Link link;
    uint8_t enhancedMode = 0, enhancedValue = 0;
    std::vector<uint8_t> commands;  // application mailbox commands, in order
    bool silent = false;            // never answers its mailboxes
    int busyPolls = 0;              // status reads that still show 0xAA after a command
    int answerDelayUs = 0;          // answers from the responder's own thread after this delay
    int pendingBusy = 0;
    uint8_t failCommand = 0;  // this command answers failCommand's status 5
    int tornTxReads = 0;      // reads of the transmit read index whose halves disagree
    bool corruptBootstrap = false;  // a stuck bit in the block while in reset
  };

  // Maps the window, installs the port and register handlers. One board at a time.
  FakeDspBoard();
  ~FakeDspBoard();
  FakeDspBoard(const FakeDspBoard&) = delete;
  FakeDspBoard& operator=(const FakeDspBoard&) = delete;

  uint8_t* Window() { return window_.data(); }
  uint8_t* Block(int k) { return window_.data() + (0x7000 - k * 0x800); }
  Dsp& At(int k) { return dsps_[k]; }
  uint8_t ResetRegister() const { return reset_; }
  std::vector<uint8_t> ControlWrites();
  std::vector<uint8_t> ResetWrites();

  // Serial line into the port: a data block (message 0x84) or one character (0x04);
  // sets the port's interrupt bit and raises IRQ 7. Returns whether the handler ran.
  bool Receive(int k, const std::vector<uint8_t>& bytes);
  bool ReceiveChar(int k, uint8_t ch, uint8_t type = 0x04);
  // Any message type, with no data.
  bool Message(int k, uint8_t type);
  // The DSP timer (status bit 3).
  bool Timer();
  // Interrupt with no status bit set.
  bool Spurious();
  // Bytes the DSP sends on the line: the transmit ring from its read index to the
  // PC's write index; the read index then moves on.
  std::vector<uint8_t> TakeTx(int k);
  void SetTxReadIndex(int k, uint16_t index);

 private:
  bool OnRead(const volatile void* a, int size, uint32_t* v);
  bool OnWrite(volatile void* a, int size, uint32_t v);
  void OnReset(uint8_t value);
  void Command(int k, bool boot);
  bool Raise(uint8_t statusBit, int k);
  int BlockOf(const volatile void* a, size_t* offset) const;

  std::array<uint8_t, kSize> window_{};
  std::array<Dsp, 6> dsps_;
  uint8_t reset_ = 0x3F;
  uint8_t statusLow_ = 0, statusHigh_ = 0;
  std::vector<uint8_t> controlWrites_, resetWrites_;
  std::vector<std::thread> answers_;  // delayed answers, joined by the destructor
  std::recursive_mutex m_;
  static uint32_t Load(const volatile void* a, int size);
  static void Store(volatile void* a, int size, uint32_t v);
};

}  // namespace drvshim
