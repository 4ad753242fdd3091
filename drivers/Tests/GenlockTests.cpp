// Genlock driver: load on both genlock kinds, line interrupts from a running
// line counter, waits, video standard set-up, status and window registers,
// and every ioctl with good and bad records.
#include <sys/stat.h>

#include <array>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <fstream>
#include <mutex>
#include <thread>

#include "DriverTestSupport.h"
#include "genlock_logic.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GenlockTestsCases {

using drvtest::Arg;
using drvtest::BadArg;
using drvtest::FakeFpgas;
using drvtest::Node;

namespace {

// The genlock behind its index/data ports: a line counter, the interrupt status
// bit in register 0, the programmed interrupt line in registers 4 and 5, and the
// FPGA configuration port.
class FakeGenlock {
 public:
  explicit FakeGenlock(uint8_t revision) : revision_(revision) {
    fpga.ctrl = fpga.status = GENLOCK_PORT_FPGA;
    fpga.cfg = 4;
    fpga.nstatus = 2;
    fpga.clock = 2;
    fpga.confDone = 1;
    fpga.data[0] = 1;
  }
  // Joins the counter thread first, because that thread uses this object and destroying a
  // std::thread that is still joinable ends the process.
  ~FakeGenlock() { Stop(); }

  void Install() {
    drvshim::SetPorts([this](uint16_t p) { return In(p); }, [this](uint16_t p, uint8_t v) { Out(p, v); });
  }

  uint8_t In(uint16_t port) {
    if (port == GENLOCK_PORT_FPGA) return fpga.In(port);
    std::lock_guard<std::mutex> lock(m_);
    if (port == GENLOCK_PORT_REVISION) return revision_;
    if (port != GENLOCK_PORT_DATA) return 0xFF;
    if (index_ == 0) {
      uint8_t v = static_cast<uint8_t>(line_ & 3);
      if (pending_) {
        // The countdown runs only while an interrupt is pending. After Interrupt(2) two reads come
        // back without bit 7, and the third shows it and clears the pending state.
        if (hiddenStatusReads_ > 0) {
          --hiddenStatusReads_;
        } else {
          v |= 0x80;
          pending_ = false;  // reading the status acknowledges it
        }
      }
      return v;
    }
    if (index_ == 1) {
      uint8_t v = static_cast<uint8_t>((line_ >> 2) & 0x7F);
      // Flipping bit 0 of this register moves the line by four. The first unstable read is
      // flipped, the next is not, and so on, so two reads in a row disagree until the count runs
      // out.
      if (unstableReads_ > 0) {
        --unstableReads_;
        odd_ = !odd_;
        if (odd_) v ^= 1;
      }
      return v;
    }
    return regs_[index_ & 31];
  }

  void Out(uint16_t port, uint8_t v) {
    if (port == GENLOCK_PORT_FPGA) return fpga.Out(port, v);
    std::lock_guard<std::mutex> lock(m_);
    if (port == GENLOCK_PORT_INDEX) index_ = v;
    if (port == GENLOCK_PORT_DATA) {
      regs_[index_ & 31] = v;
      writes_.push_back({index_, v});
    }
  }

  int ProgrammedLine() {
    std::lock_guard<std::mutex> lock(m_);
    return (regs_[5] << 1) | (regs_[4] & 1);
  }
  void SetLine(int line) {
    std::lock_guard<std::mutex> lock(m_);
    line_ = line;
  }
  void SetRegister(int reg, uint8_t v) {
    std::lock_guard<std::mutex> lock(m_);
    regs_[reg] = v;
  }
  void Unstable(int reads) {
    std::lock_guard<std::mutex> lock(m_);
    unstableReads_ = reads;
    odd_ = false;
  }
  // The next interrupt's status bit shows only after `hidden` reads.
  void Interrupt(int hidden = 0) {
    {
      std::lock_guard<std::mutex> lock(m_);
      pending_ = true;
      hiddenStatusReads_ = hidden;
    }
    // Raised after the lock is released: the handler runs within this call and reads the status
    // through In(), which takes the same non-recursive mutex.
    drvshim::RaiseIrq(GENLOCK_IRQ);
  }
  std::vector<std::pair<uint8_t, uint8_t>> Writes() {
    std::lock_guard<std::mutex> lock(m_);
    return writes_;
  }
  void ClearWrites() {
    std::lock_guard<std::mutex> lock(m_);
    writes_.clear();
  }

  // Runs the line counter (312 lines per field, one line per `lineTime`) and
  // raises the interrupt when it reaches the programmed line. Bounded in steps.
  void Start(std::chrono::microseconds lineTime) {
    // Set before the thread exists, or the loop could see false and end at once. A second Start()
    // needs a Stop() in between, because assigning over a joinable std::thread ends the process.
    running_ = true;
    thread_ = std::thread([this, lineTime] {
      for (int step = 0; running_ && step < 2000000; ++step) {
        bool fire;
        {
          std::lock_guard<std::mutex> lock(m_);
          line_ = (line_ + 1) % 312;
          fire = line_ == ((regs_[5] << 1) | (regs_[4] & 1));
          // Set under the same lock as the match, so the status bit is there before the handler
          // can look for it.
          if (fire) pending_ = true;
        }
        if (fire) drvshim::RaiseIrq(GENLOCK_IRQ);
        std::this_thread::sleep_for(lineTime);
      }
    });
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

  FakeFpgas fpga;

 private:
  // Guards the registers, the line and the interrupt state, which the counter thread, the driver
  // and the test share. running_ is atomic instead, because the loop condition reads it without
  // the lock.
  std::mutex m_;
  uint8_t revision_;
  uint8_t index_ = 0;
  uint8_t regs_[32] = {};
  int line_ = 0;
  bool pending_ = false;
  int hiddenStatusReads_ = 0;
  int unstableReads_ = 0;
  bool odd_ = false;
  std::vector<std::pair<uint8_t, uint8_t>> writes_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// Owns what the driver borrows: the window memory, the fake ports, the bitstream file and the file
// operations. TearDown unloads the driver after failed loads too, and checks that nothing stays
// allocated or registered.
struct GenlockFixture : ::testing::Test {
  void TearDown() override {
    // Interrupts have to stop before the driver goes away, or the counter thread could raise one
    // during the unload. The node goes next because it was made from the driver state.
    if (fake) fake->Stop();
    node.reset();
    GENLOCK_Unload();
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations, 0);
    EXPECT_EQ(live.devices + live.classes + live.cdevs + live.chrdevRegions + live.ioremaps + live.irqs, 0);
    drvshim::Reset();
    std::remove(bitstream.c_str());
    ::rmdir(dir.c_str());
  }

  // Prepares the board; returns the load's status.
  int Prepare(uint8_t revision, bool debug = false, bool withBitstream = true,
              const std::function<void(FakeFpgas&)>& fpga = nullptr) {
    drvshim::Reset();
    window.fill(0);
    drvshim::MapPhysical(GENLOCK_WINDOW_BASE, GENLOCK_WINDOW_SIZE, window.data());
    fake = std::make_unique<FakeGenlock>(revision);
    fake->Install();
    dir = ::testing::TempDir() + "qrv_glk_" + std::to_string(::getpid()) + "/";
    ::mkdir(dir.c_str(), 0700);
    bitstream = dir + GENLOCK_FPGA_FILE;
    if (withBitstream) {
      content.resize(64);
      for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + 5);
      std::ofstream(bitstream, std::ios::binary)
          .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
      fake->fpga.confDoneAfter = content.size() - 2;
    }
    // Runs last so that a case can override the settings above: ConfDoneNever replaces the 62 of a
    // 64-byte file with 1000, more than the file holds.
    if (fpga) fpga(fake->fpga);
    int sts = GENLOCK_Load(&fops, dir.c_str(), debug ? 1 : 0);
    // Null after a failed load. The context belongs to the driver and must not be used after the
    // unload in TearDown.
    ctx = GENLOCK_Context();
    return sts;
  }

  // Loads the driver and opens its node for tests that need a working one. It returns void because
  // the ASSERT macros leave a function with a plain return; tests of failing loads call Prepare()
  // and judge the status themselves.
  void Load(uint8_t revision, bool debug = false) {
    ASSERT_EQ(Prepare(revision, debug), 0);
    ASSERT_NE(ctx, nullptr);
    node = std::make_unique<Node>("genlock0", ctx->Head_X.DriverState_X);
    ASSERT_EQ(GENLOCK_Open(node->inode(), node->file()), 0);
  }

  long Ioctl(unsigned cmd, void* p) { return GENLOCK_IoControl(node->file(), cmd, Arg(p)); }

  // The record takes the time-out first and the line second, the reverse of these parameters.
  // Results are passed on as they come: a time-out is a positive ETIMEDOUT, a signal a negative
  // -ERESTARTSYS.
  long Wait(uint32_t line, uint32_t timeoutMs) {
    GENLOCK_WAITFORINTERRUPT_IOCTL w{timeoutMs, line};
    return Ioctl(IOCTL_GENLOCK_WAITFORINTERRUPT, &w);
  }

  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL Info(uint8_t reset = 0) {
    GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
    info.Reset_U8 = reset;
    EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &info), 0);
    return info;
  }

  std::array<uint8_t, GENLOCK_WINDOW_SIZE> window{};
  std::unique_ptr<FakeGenlock> fake;
  std::string dir, bitstream;
  std::vector<uint8_t> content;
  struct file_operations fops {};
  GenlockDeviceContext* ctx = nullptr;
  std::unique_ptr<Node> node;
};

// ---- load ----

TEST_F(GenlockFixture, OlderGenlockLoadsItsFpgaAndSetsTheStandardUp) {
  Load(0xC3);
  EXPECT_EQ(fake->fpga.received[0], content);
  EXPECT_TRUE(drvshim::LogContains("Glk> Hw Rev 0xC3 -> GV4Glk false"));
  EXPECT_TRUE(drvshim::LogContains("Glk> Download " + bitstream + " (0)"));
  EXPECT_TRUE(drvshim::LogContains("Glk> Setup video standard Rts 0"));
  EXPECT_TRUE(drvshim::IrqRequested(GENLOCK_IRQ));
  EXPECT_EQ(drvshim::IrqDisableDepth(GENLOCK_IRQ), 0);
  // 1 is the state in which the handler accepts interrupts; ClosedHandlerStateTouchesNothing shows
  // what it does at 0.
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.AtomicIsrDisableAccess), 1);
  EXPECT_EQ(drvshim::LiveObjects().deviceNames, (std::vector<std::string>{"genlock0"}));
  // Window bytes 1, 5 and 6 of the 59.94 Hz family.
  EXPECT_EQ(window[1], 0);
  EXPECT_EQ(window[5], 3);
  EXPECT_EQ(window[6], 5);
}

TEST_F(GenlockFixture, NewerGenlockLoadsNoFpga) {
  Load(0xD1);
  // The bitstream lies ready on disk, so an empty receive buffer shows that the driver chose not
  // to send it rather than failing to find it.
  EXPECT_TRUE(fake->fpga.received[0].empty());
  EXPECT_TRUE(drvshim::LogContains("Glk> GV4Genlock->DO NOT Download " + bitstream + " (0)"));
  EXPECT_EQ(GENLOCK_IsGv4Genlock(ctx), 1);
  // Codec video mode 4 at load: offset -31 brought into the 59.94 Hz period.
  EXPECT_TRUE(drvshim::LogContains("Glk> dbg11-> Ph 4504469/"));
}

// A failed load gives the kernel a conventional error number and keeps the
// module's own status in its log line; its clean-up frees the interrupt and
// never enables the line again (a kernel warning and a taint).
struct FailedLoad {
  const char* name;
  uint8_t revision;
  bool withBitstream;
  std::function<void(FakeFpgas&)> fpga;
  int status;   // the module's own, in its log line
  int loadErr;  // what the kernel is given
  const char* message;
  friend void PrintTo(const FailedLoad& c, std::ostream* os) { *os << c.name; }
};
class GenlockFailedLoad : public GenlockFixture, public ::testing::WithParamInterface<FailedLoad> {};
TEST_P(GenlockFailedLoad, GivesAConventionalErrorAndCleansUp) {
  const FailedLoad& c = GetParam();
  int status = Prepare(c.revision, false, c.withBitstream, c.fpga);
  // The module's status may be positive, so DRIVER_LoadResult() turns it into a negative error
  // number: 97 becomes -ENODEV, EMLINK and ESPIPE become -EIO, and -ENOENT stays as it is.
  EXPECT_EQ(DRIVER_LoadResult(status), c.loadErr);
  EXPECT_EQ(status, c.status);
  EXPECT_TRUE(drvshim::LogContains(c.message));
  EXPECT_TRUE(drvshim::LogContains("Glk> Error " + std::to_string(c.status) + "/"));
  EXPECT_EQ(ctx, nullptr);
  EXPECT_FALSE(drvshim::IrqRequested(GENLOCK_IRQ));
  EXPECT_FALSE(drvshim::LogContains("WARNING"));
  EXPECT_EQ(drvshim::LiveObjects().deviceNames, std::vector<std::string>{});
}
// The first case has a bitstream and an unchanged FPGA fake, so the revision alone stops it. The
// last three each break one step of the download: the status after the pulse, completion seen too
// early, and completion at 1000, which 64 bytes cannot reach. The names become part of the test
// names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenlockFailedLoad,
    ::testing::Values(
        FailedLoad{"UnsupportedRevision", 0xB5, true, nullptr, 97, -ENODEV,
                   "Glk> This hardware revision is not supported !!!"},
        FailedLoad{"MissingBitstream", 0xC0, false, nullptr, -ENOENT, -ENOENT, "Glk> Download "},
        FailedLoad{"FpgaSilentAtPulse", 0xC0, true, [](FakeFpgas& f) { f.nstatusLowAfterPulse = true; }, ENODEV,
                   -ENODEV, "Status signal not high or conf_done not low after the config pulse"},
        FailedLoad{"ConfDoneEarly", 0xC0, true, [](FakeFpgas& f) { f.confDoneEarly = true; }, EMLINK, -EIO,
                   "Conf_done signal not low before the trigger"},
        FailedLoad{"ConfDoneNever", 0xC0, true, [](FakeFpgas& f) { f.confDoneAfter = 1000; }, ESPIPE, -EIO,
                   "Conf_done signal not high after the trigger"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the parameter on, port and window accesses of the set-up are logged with the calling
// method's name. The wrtb line is matched only up to its address, which is that of the mapped
// window and can differ between runs.
TEST_F(GenlockFixture, DebugParameterTracesTheSetUpAccesses) {
  Load(0xC3, true);
  EXPECT_TRUE(drvshim::LogContains("DbgIo> GENLOCK_Init inb(0x0303)=0xC3"));
  EXPECT_TRUE(drvshim::LogContains("DbgIo> GENLOCK_SetupVideoStandard outb(0x03,0x0301)"));
  EXPECT_TRUE(drvshim::LogContains("DbgIo> GENLOCK_SetupVideoStandard wrtb(0x03,0x"));
}

// ---- ioctls: good records ----

TEST_F(GenlockFixture, VersionAndConfiguration) {
  Load(0xC7);
  std::array<uint8_t, 8> version;
  // Filled with a pattern so that a byte the driver leaves alone cannot pass for a zero it wrote.
  version.fill(0xAA);
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETVERSION, version.data()), 0);
  EXPECT_EQ((std::array<uint8_t, 5>{version[0], version[1], version[2], version[3], version[4]}),
            (std::array<uint8_t, 5>{1, 0, 0, 0, 0xC7}));
  EXPECT_TRUE(drvshim::LogContains("Glk> IOCTL_GENLOCK_GETVERSION: 1.0.0"));

  GENLOCK_GETDEVICECONFIG_IOCTL cfg;
  memset(&cfg, 0xAA, sizeof cfg);
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETDEVICECONFIG, &cfg), 0);
  EXPECT_EQ(cfg.SysIntr_S32, 11);
  EXPECT_EQ(cfg.Zone_X.Base_U32, 0xD7C00u);
  EXPECT_EQ(cfg.Zone_X.Length_U32, 0x10u);
  EXPECT_EQ(cfg.Zone_X.IoSpace_U8, 0);
  EXPECT_EQ(cfg.DebugIo_U8, 0);
  EXPECT_TRUE(drvshim::LogContains("Glk> IOCTL_GENLOCK_GETDEVICECONFIG: SysIntr 11"));

  uint32_t word = 0;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_INITIALIZE, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Glk> IOCTL_GENLOCK_INITIALIZE"));
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_SHUTDOWN, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Glk> IOCTL_GENLOCK_SHUTDOWN"));
  EXPECT_TRUE(drvshim::LogContains("Glk> Interrupt disabled !"));
  EXPECT_EQ(drvshim::IrqDisableDepth(GENLOCK_IRQ), 0);  // enabled again
}

// The window is 16 bytes at 0xD7C00, while a mapping covers whole pages. Page 0xD7 starts at
// 0xD7000, which is 0xC00 bytes before the window, so granting it would expose memory that is not
// the driver's.
TEST_F(GenlockFixture, NoWindowMappingCanSucceed) {
  Load(0xC3);
  struct vm_area_struct vma {};
  vma.vm_start = 0x40000000;
  vma.vm_end = vma.vm_start + 0x1000;
  vma.vm_pgoff = 0xD7;  // the page begins outside the 16-byte window
  EXPECT_EQ(GENLOCK_MMap(node->file(), &vma), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Cm> MEM region is not mapped"));
}

// ---- line interrupts ----

TEST_F(GenlockFixture, WaitReturnsAtTheProgrammedLineOfARunningCounter) {
  Load(0xC3);
  // Has to come before Start(), so that the reset it causes cannot wipe counts gathered during the
  // waits.
  fake->Interrupt();  // the first interrupt starts the statistics afresh
  ASSERT_TRUE(drvshim::LogContains("Glk> ResetDriverInfo at NbTotalInterrupt 1"));
  fake->Start(std::chrono::microseconds(20));
  // Going back and forth makes the driver program a new line for each wait, and repeating the pair
  // shows that a known line is not listed twice: four waits, two lines.
  for (uint32_t line : {6u, 85u, 6u, 85u}) {
    GENLOCK_WAITFORINTERRUPT_IOCTL w{2000, line};
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Ioctl(IOCTL_GENLOCK_WAITFORINTERRUPT, &w), 0) << line;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(fake->ProgrammedLine(), static_cast<int>(line));
    EXPECT_EQ(w.Line_U32, line);
  }
  fake->Stop();
  auto info = Info();
  EXPECT_GE(info.NbTotalInterrupt_U32, 4u);
  EXPECT_EQ(info.NbWait_U32, 4u);
  EXPECT_EQ(info.NbLine_U32, 2u);
  EXPECT_EQ(info.pLine_U32[0], 6u);
  EXPECT_EQ(info.pLine_U32[1], 85u);
  EXPECT_EQ(info.LastLine_U32, 85u);
  EXPECT_NE(info.LastIntTimeStamp_U64, 0u);
  EXPECT_LE(info.MinWait_U32, info.MaxWait_U32);
}

TEST_F(GenlockFixture, WaitTimesOutWithoutInterrupt) {
  Load(0xC3);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Wait(100, 30), ETIMEDOUT);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(25));
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_WaitForInterrupt wait_event_interruptible_timeout"));
  EXPECT_EQ(fake->ProgrammedLine(), 100);  // left programmed
  auto info = Info();
  // Waits are kept in microseconds: 25000 is the 25 ms lower bound used above, 5 ms short of the
  // time asked for.
  EXPECT_GE(info.LastWait_U32, 25000u);
}

TEST_F(GenlockFixture, ZeroTimeOutDiscardsAnEarlierInterrupt) {
  Load(0xC3);
  for (int i = 0; i < 9; ++i) fake->Interrupt();  // more than 8 counted
  // A time-out of 0 leaves no time for a new interrupt, so success here would mean that the stale
  // flag was taken for one.
  EXPECT_EQ(Wait(40, 0), ETIMEDOUT);                // the one that came before is discarded
  EXPECT_TRUE(drvshim::LogContains("Glk> ZOLT_ActivateInterrupt IntHasOccured already set->CLR IT (1) !"));
  EXPECT_TRUE(drvshim::LogContains("I'm now on line 0 and I want an int at 40 !"));
  EXPECT_EQ(Wait(40, 0), ETIMEDOUT);
}

TEST_F(GenlockFixture, SignalEndsTheWaitWithTheRestartValue) {
  Load(0xC3);
  // Armed before the call, so the wait ends through the signal and not after its full second. The
  // negative -ERESTARTSYS lets the kernel restart the system call or end it with EINTR.
  drvshim::SignalNextWait();
  EXPECT_EQ(Wait(10, 1000), -ERESTARTSYS);
}

TEST_F(GenlockFixture, LineOutOfRangeIsRefusedBeforeAnythingIsProgrammed) {
  Load(0xC3);
  fake->ClearWrites();
  // 512 is the first line that does not fit into the nine bits of registers 4 and 5. A refused
  // wait is not counted either.
  EXPECT_EQ(Wait(512, 10), EINVAL);
  EXPECT_TRUE(fake->Writes().empty());
  EXPECT_EQ(Info().NbWait_U32, 0u);
}

TEST_F(GenlockFixture, FiveDistinctLinesKeepTheFirstThreeAndTheFifth) {
  Load(0xC3);
  // Four places are checked for the lines: after 10, 20 and 30 the last one ends up with 50 rather
  // than 40, while NbLine goes on counting to 5. The second wait for 50 adds to NbWait and
  // NbSameLine but not to NbLine.
  for (uint32_t line : {10u, 20u, 30u, 40u, 50u, 50u}) EXPECT_EQ(Wait(line, 0), ETIMEDOUT);
  EXPECT_TRUE(drvshim::LogContains("Glk> ZOLT_ActivateInterrupt New line value 50 total 5: 10 20 30 50"));
  auto info = Info();
  EXPECT_EQ(info.NbLine_U32, 5u);
  EXPECT_EQ((std::array<uint32_t, 4>{info.pLine_U32[0], info.pLine_U32[1], info.pLine_U32[2], info.pLine_U32[3]}),
            (std::array<uint32_t, 4>{10, 20, 30, 50}));
  EXPECT_EQ(info.NbWait_U32, 6u);
  EXPECT_EQ(info.NbSameLine_U32, 1u);
  EXPECT_EQ(fake->ProgrammedLine(), 50);
}

TEST_F(GenlockFixture, InterruptStatistics) {
  Load(0xC3);
  // Twelve interrupts pass the threshold of more than 8 from which the shortest period is kept,
  // and the 2 ms pause puts the last period above the 1500 microseconds checked below, with some
  // slack.
  for (int i = 0; i < 12; ++i) {
    fake->Interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(drvshim::LogContains("Glk> ResetDriverInfo at NbTotalInterrupt 1"));
  auto info = Info();
  EXPECT_EQ(info.NbTotalInterrupt_U32, 12u);
  EXPECT_EQ(info.NbSpuriousInterrupt_U32, 0u);
  EXPECT_GE(info.LastPeriod_U32, 1500u);
  EXPECT_NE(info.MinPeriod_U32, 0xFFFFFFFFu);  // set once more than 8 were counted
  EXPECT_GE(info.MaxPeriod_U32, info.MinPeriod_U32);

  auto before = Info(1);  // returned, then reset
  EXPECT_EQ(before.Reset_U8, 1);
  EXPECT_EQ(before.NbTotalInterrupt_U32, 12u);
  auto after = Info();
  EXPECT_EQ(after.NbTotalInterrupt_U32, 0u);
  EXPECT_EQ(after.MinPeriod_U32, 0xFFFFFFFFu);
  EXPECT_EQ(after.MinWait_U32, 0xFFFFFFFFu);
}

TEST_F(GenlockFixture, StatusBitLateOrNeverShowing) {
  Load(0xC3);
  fake->Interrupt(2);  // shows on the third read
  EXPECT_EQ(drvshim::LogCount("GENLOCK_Isr spurious re-read"), 1u);
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_Isr spurious final read 2 is 80"));
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.IntHasOccured), 1);
  // Nobody waited for this interrupt, so the flag is cleared by hand; otherwise the check for 0
  // after the next one would tell nothing.
  atomic_set(&ctx->Head_X.DriverState_X.IntHasOccured, 0);

  // 100 outlasts the handler's re-reads. Such an interrupt is counted in the total as well as
  // among the spurious ones, which gives the 1/2 in the log, but it leaves the waiting flag alone.
  fake->Interrupt(100);  // never shows
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_Isr spurious interrupt 1/2 IntSts 0x"));
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_Isr spurious interrupt ->re-read IntSts 0x"));
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.IntHasOccured), 0);  // nobody is woken
  auto info = Info();
  EXPECT_EQ(info.NbSpuriousInterrupt_U32, 1u);
  EXPECT_EQ(info.NbTotalInterrupt_U32, 2u);
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.AtomicIsrDisableAccess), 1);
}

TEST_F(GenlockFixture, ClosedHandlerStateTouchesNothing) {
  Load(0xC3);
  // At 0 the handler turns the interrupt away before counting it, hence NbInt 0 in the log.
  atomic_set(&ctx->Head_X.DriverState_X.AtomicIsrDisableAccess, 0);
  fake->Interrupt();
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_Isr invalid state of AtomicIsrDisableAccess NbInt 0"));
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.IntHasOccured), 0);
  atomic_set(&ctx->Head_X.DriverState_X.AtomicIsrDisableAccess, 1);
  EXPECT_EQ(GENLOCK_Isr(GENLOCK_IRQ, nullptr), IRQ_HANDLED);
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_Isr no pDeviceContext_X->MagicNumber_U32"));
}

// ---- line counter and status ----

TEST_F(GenlockFixture, StatusReadsALineThatIsStable) {
  Load(0xC3);
  fake->SetLine(301);
  fake->SetRegister(2, 0x12);
  fake->SetRegister(3, 0x34);
  fake->SetRegister(6, 0x56);
  fake->Unstable(4);  // two tries disagree, the third agrees
  GENLOCK_GETSTATUS_IOCTL st;
  memset(&st, 0xAA, sizeof st);
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETSTATUS, &st), 0);
  EXPECT_EQ(st.Line_U16, 301);
  EXPECT_EQ(st.Field_U8, 0);
  EXPECT_EQ(st.Reg2_U8, 0x12);
  EXPECT_EQ(st.Reg3_U8, 0x34);
  EXPECT_EQ(st.Reg6_U8, 0x56);
}

TEST_F(GenlockFixture, UnstableLineGivesFourteenAndNoRecord) {
  Load(0xC3);
  fake->SetLine(100);
  fake->Unstable(1000);
  GENLOCK_GETSTATUS_IOCTL st;
  memset(&st, 0xAA, sizeof st);
  // 1000 unstable reads outlast the driver's tries. This EFAULT is positive, unlike the -EFAULT of
  // a failed copy, and the caller's record stays untouched. The direct call below shows the 0xFFFF
  // that the method itself puts into its record.
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETSTATUS, &st), EFAULT);
  EXPECT_EQ(st.Line_U16, 0xAAAA);  // not returned
  GENLOCK_GETSTATUS_IOCTL direct{};
  EXPECT_EQ(GENLOCK_GetStatus(ctx, &direct), EFAULT);
  EXPECT_EQ(direct.Line_U16, 0xFFFF);
}

// ---- window registers ----

TEST_F(GenlockFixture, HotSwapPowerSupplyStatus) {
  Load(0xC3);
  drvshim::ClearWindowWrites();
  GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL psu{0xAA, 0xAA};
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS, &psu), 0);
  auto writes = drvshim::WindowWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, &window[4]);
  EXPECT_EQ(writes[0].value, 5);
  EXPECT_EQ(psu.Status0_U8, 1);  // the window reads back the 5 written
  EXPECT_EQ(psu.Status1_U8, 0);
}

struct QuadCase {
  uint32_t operation;
  uint32_t registerValue;
  uint32_t direct;
  uint8_t value;
  uint8_t readTwice;
  std::vector<std::pair<int, uint8_t>> writes;  // window offset, value
  uint8_t valueOut;
};
void PrintTo(const QuadCase& c, std::ostream* os) {
  *os << "op " << c.operation << " value 0x" << std::hex << c.registerValue << " direct " << c.direct;
}

class GenlockQuad : public GenlockFixture, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(GenlockQuad, Operations) {
  Load(0xC3);
  // Operations 1 and 3 read these two bytes, and operations 2 and 4 write the same two.
  window[2] = 0x33;
  window[15] = 0x5F;
  drvshim::ClearWindowWrites();
  const auto& p = GetParam();
  GENLOCK_ACCESSQUADIOREGISTER_IOCTL q{};
  q.Operation_U32 = p.operation;
  q.RegisterValue_U32 = p.registerValue;
  q.Direct_U32 = p.direct;
  q.Value_U8 = p.value;
  q.ReadTwice_U8 = p.readTwice;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_ACCESSQUADIOREGISTER, &q), 0);
  std::vector<std::pair<int, uint8_t>> writes;
  for (const auto& w : drvshim::WindowWrites())
    writes.emplace_back(static_cast<int>(static_cast<const volatile uint8_t*>(w.address) - window.data()), w.value);
  EXPECT_EQ(writes, p.writes);
  EXPECT_EQ(q.Value_U8, p.valueOut);
  EXPECT_EQ(q.ReadTwice_U8, 0);
}

// Operation 0 sends the value through offset 3, first its low seven bits, then 0x80 plus the bits
// above them, with 0x40 added when Direct is 0. 0x2AB gives 0x2B, then 0x2AB >> 7 = 5 and so 0x85
// or 0xC5. For 0x45 the upper part is 0: the second write drops out when Direct is 1 and is 0xC0
// otherwise.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, GenlockQuad,
    ::testing::Values(QuadCase{0, 0x45, 1, 0, 0, {{3, 0x45}}, 0},
                      QuadCase{0, 0x45, 0, 0, 0, {{3, 0x45}, {3, 0xC0}}, 0},
                      QuadCase{0, 0x2AB, 1, 0, 0, {{3, 0x2B}, {3, 0x85}}, 0},
                      QuadCase{0, 0x2AB, 0, 0, 0, {{3, 0x2B}, {3, 0xC5}}, 0},
                      QuadCase{1, 0, 0, 0, 1, {}, 0x33}, QuadCase{1, 0, 0, 0, 0, {}, 0x33},
                      QuadCase{2, 0, 0, 0x77, 0, {{2, 0x77}}, 0x77}, QuadCase{3, 0, 0, 0, 0, {}, 0x5F},
                      QuadCase{4, 0, 0, 0x66, 0, {{15, 0x66}}, 0x66}));

TEST_F(GenlockFixture, UnknownQuadOperationIsRefused) {
  Load(0xC3);
  GENLOCK_ACCESSQUADIOREGISTER_IOCTL q{};
  q.Operation_U32 = 5;
  q.Value_U8 = 0x99;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_ACCESSQUADIOREGISTER, &q), EINVAL);
  EXPECT_EQ(q.Value_U8, 0x99);
}

// ---- video standard ----

struct StdCase {
  const char* name;
  uint8_t revision;
  GENLOCK_SETVIDEOSTANDARD_IOCTL in;
  // Filled in by the driver: entries 0 and 2 go to window bytes 1 and 6, entry 1 is the 3 of
  // window byte 5, entries 3 to 8 are the register values in write order, and entry 9 is 0.
  std::array<uint32_t, 10> values;
  // The order depends on the genlock: 1, 0, 2, 7, 6, 3 on the older kind and 3, 18, 6, 2, 1, 0 on
  // the newer.
  std::vector<std::pair<uint8_t, uint8_t>> registers;  // register, value in write order
  // The phases as the driver returns them. The older genlock's are clamped to limits, while the
  // newer one's HD phase comes back as it was given and is reduced just for the registers.
  int16_t phaseSdOut;
  int32_t phaseHdOut;
  int16_t phaseHdFineOut;
};
void PrintTo(const StdCase& c, std::ostream* os) { *os << c.name; }

GENLOCK_SETVIDEOSTANDARD_IOCTL Std(uint8_t is50, int32_t mode, int32_t codec, uint8_t tri, int16_t sd, int32_t hd,
                                   int16_t fine, uint32_t flag, uint8_t ptp) {
  GENLOCK_SETVIDEOSTANDARD_IOCTL s{};
  s.Is50Hz_U8 = is50;
  s.GenlockMode_S32 = mode;
  s.CodecVideoMode_S32 = codec;
  s.TriLevelSync_U8 = tri;
  s.PhaseSd_S16 = sd;
  s.PhaseHd_S32 = hd;
  s.PhaseHdFine_S16 = fine;
  s.ModeFlag_U32 = flag;
  s.PtpMaster_U8 = ptp;
  return s;
}

class GenlockStandard : public GenlockFixture, public ::testing::WithParamInterface<StdCase> {};

TEST_P(GenlockStandard, ValuesRegistersAndClampedPhases) {
  const auto& p = GetParam();
  Load(p.revision);
  // Loading sets up a standard of its own, so its register writes and log lines are cleared away
  // first.
  fake->ClearWrites();
  drvshim::ClearLog();
  GENLOCK_SETVIDEOSTANDARD_IOCTL s = p.in;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_SETVIDEOSTANDARD, &s), 0);
  std::array<uint32_t, 10> values;
  memcpy(values.data(), s.pValue_U32, sizeof s.pValue_U32);
  EXPECT_EQ(values, p.values);
  EXPECT_EQ(fake->Writes(), p.registers);
  EXPECT_EQ(s.PhaseSd_S16, p.phaseSdOut);
  EXPECT_EQ(s.PhaseHd_S32, p.phaseHdOut);
  EXPECT_EQ(s.PhaseHdFine_S16, p.phaseHdFineOut);
  EXPECT_EQ(window[1], values[0]);
  EXPECT_EQ(window[5], 3);
  EXPECT_EQ(window[6], values[2]);
  EXPECT_TRUE(drvshim::LogContains("Glk> IOCTL_GENLOCK_SETVIDEOSTANDARD"));
  EXPECT_TRUE(drvshim::LogContains("Glk> SetVideoStd Dt "));
  auto info = Info();
  EXPECT_EQ(info.PhaseSd_S16, p.phaseSdOut);
  EXPECT_EQ(info.PhaseHd_S32, p.phaseHdOut);
  EXPECT_EQ(info.PhaseHdFine_S16, p.phaseHdFineOut);
}

// In the first case -12000 + 7 * 1728 = 96, the 0x60 in register 0. On the newer genlock registers
// 2, 1 and 0 hold the HD phase, with 0x80 added to the top byte, reduced to a period of 5400000 at
// 50 Hz or 4504500 at 59.94 Hz. NewerOffset is -1 + 77 = 76, NewerMode5Wraps is 5400000 - 1 =
// 0x5265BF, and NewerFarPhase is -2147483648 + 477 * 4504500 = 1162852.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenlockStandard,
    ::testing::Values(
        // Older genlock, no tri-level sync: phase SD -20000 clamped to -12000, seven lines back.
        StdCase{"OlderSdClamped", 0xC3, Std(1, 0, 0, 0, -20000, 0, 0, 0, 0),
                {1, 3, 1, 0x00, 0x60, 0x01, 0x78, 0xB0, 0x01, 0},
                {{1, 0x00}, {0, 0x60}, {2, 0x01}, {7, 0x78}, {6, 0xB0}, {3, 0x01}}, -12000, 0, 0},
        // Older genlock, tri-level sync at 59.94 Hz, mode 2, mode flag: HD clamped to 32000.
        StdCase{"OlderTriLevel", 0xC3, Std(0, 2, 0, 1, 0, 40000, 0, 1, 0),
                {0, 3, 5, 0x06, 0x7B, 0x08, 0xF5, 0x43, 0x22, 0},
                {{1, 0x06}, {0, 0x7B}, {2, 0x08}, {7, 0xF5}, {6, 0x43}, {3, 0x22}}, 0, 32000, 0},
        // Older genlock, mode 3 at 50 Hz, HD fine clamped to 1000, SD past a line length.
        StdCase{"OlderFineClamped", 0xC3, Std(1, 3, 0, 0, 2000, 0, 5000, 0, 0),
                {1, 3, 1, 0x01, 0x0E, 0x09, 0x7C, 0x98, 0x05, 0},
                {{1, 0x01}, {0, 0x0E}, {2, 0x09}, {7, 0x7C}, {6, 0x98}, {3, 0x05}}, 2000, 0, 1000},
        // Newer genlock: HD -1 at 50 Hz with codec mode 3 gives 76.
        StdCase{"NewerOffset", 0xD0, Std(1, 3, 3, 0, 0, -1, 0, 0, 0x0D),
                {1, 3, 1, 0x25, 0x23, 0x05, 0x80, 0x00, 76, 0},
                {{3, 0x25}, {18, 0x23}, {6, 0x05}, {2, 0x80}, {1, 0x00}, {0, 76}}, 0, -1, 0},
        // Newer genlock, mode 5: no offset, -1 wraps to the end of the 50 Hz period.
        StdCase{"NewerMode5Wraps", 0xD0, Std(1, 5, 3, 0, 0, -1, 0, 1, 0),
                {1, 3, 1, 0x03, 0xE3, 0x08, 0xD2, 0x65, 0xBF, 0},
                {{3, 0x03}, {18, 0xE3}, {6, 0x08}, {2, 0xD2}, {1, 0x65}, {0, 0xBF}}, 0, -1, 0},
        // Newer genlock, an unknown mode at 59.94 Hz takes the default row; a phase far
        // below zero still lands inside the period.
        StdCase{"NewerFarPhase", 0xD2, Std(0, 9, 0, 0, 0, -2147483647 - 1, 0, 0, 0),
                {0, 3, 5, 0x40, 0x32, 0x00, 0x80 | ((1162852 >> 16) & 0x7F), (1162852 >> 8) & 0xFF,
                 1162852 & 0xFF, 0},
                {{3, 0x40},
                 {18, 0x32},
                 {6, 0x00},
                 {2, 0x80 | ((1162852 >> 16) & 0x7F)},
                 {1, (1162852 >> 8) & 0xFF},
                 {0, 1162852 & 0xFF}},
                0, -2147483647 - 1, 0}),
    [](const ::testing::TestParamInfo<StdCase>& i) { return std::string(i.param.name); });

// ---- bad records ----

// Every command refuses a missing record and answers -EFAULT for a record it cannot copy.
struct GenlockBad {
  unsigned cmd;
};
void PrintTo(const GenlockBad& c, std::ostream* os) { *os << std::hex << "cmd 0x" << c.cmd; }

class GenlockBadRecord : public GenlockFixture, public ::testing::WithParamInterface<GenlockBad> {};

TEST_P(GenlockBadRecord, MissingOrFaultingArgument) {
  Load(0xC3);
  EXPECT_EQ(GENLOCK_IoControl(node->file(), GetParam().cmd, 0), -EINVAL);
  EXPECT_EQ(GENLOCK_IoControl(node->file(), GetParam().cmd, BadArg()), -EFAULT);
}

// The list is kept by hand, so a new command is covered only once it is added here.
INSTANTIATE_TEST_SUITE_P(EveryCommand, GenlockBadRecord,
                         ::testing::Values(GenlockBad{IOCTL_GENLOCK_GETVERSION},
                                           GenlockBad{IOCTL_GENLOCK_GETDEVICECONFIG},
                                           GenlockBad{IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION},
                                           GenlockBad{IOCTL_GENLOCK_INITIALIZE},
                                           GenlockBad{IOCTL_GENLOCK_WAITFORINTERRUPT},
                                           GenlockBad{IOCTL_GENLOCK_SETVIDEOSTANDARD},
                                           GenlockBad{IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS},
                                           GenlockBad{IOCTL_GENLOCK_ACCESSQUADIOREGISTER},
                                           GenlockBad{IOCTL_GENLOCK_GETSTATUS},
                                           GenlockBad{IOCTL_GENLOCK_SHUTDOWN}));

TEST_F(GenlockFixture, UnknownCommandsAndForeignNodesAreRefused) {
  Load(0xC3);
  uint8_t buf[128] = {};
  for (unsigned cmd : {IOCTL_COMRAM_GETVERSION, IOCTL_DSPUART_GETVERSION, 0x80086C03u}) {
    drvshim::ClearLog();
    EXPECT_EQ(Ioctl(cmd, buf), -EINVAL);
    EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_IoControl : Unknown IOCTL Cmd 0x08"));
  }
  // Built on the same driver state, so the name is what tells it apart from the driver's own node.
  Node other("genlock1", ctx->Head_X.DriverState_X);
  EXPECT_EQ(GENLOCK_Open(other.inode(), other.file()), -EACCES);
  // Set by hand so that the ioctl has a valid context and must still refuse the node.
  other.file()->private_data = ctx;
  EXPECT_EQ(GENLOCK_IoControl(other.file(), IOCTL_GENLOCK_GETVERSION, Arg(buf)), -EACCES);
}

TEST_F(GenlockFixture, CommandsToTheNodeAreSerialisedButAWaitIsNot) {
  Load(0xC3);
  struct mutex* lock = &ctx->Head_X.DriverState_X.pDriverDeviceState[0].Mutex_X;
  mutex_lock(lock);  // another caller's command is in progress
  std::atomic<bool> done{false};
  std::thread other([&] {
    GENLOCK_GETSTATUS_IOCTL st{};
    EXPECT_EQ(Ioctl(IOCTL_GENLOCK_GETSTATUS, &st), 0);
    done = true;
  });
  // Gives the other thread time to reach the mutex; without it the check below could pass just
  // because the thread had not started.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  // Made by the thread that holds the mutex, so if the wait took it too, the test would hang here.
  EXPECT_EQ(Wait(10, 0), ETIMEDOUT);  // the real-time wait does not queue behind commands
  mutex_unlock(lock);
  other.join();
  EXPECT_TRUE(done);
}

TEST_F(GenlockFixture, SkeletonPlaceholders) {
  Load(0xC3);
  DriverState& st = ctx->Head_X.DriverState_X;
  st.Timer_X.function(&st.Timer_X);
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_DeviceTimerTimeOutHandler TEST->DO NOT RE-ARM IT"));
  st.ReadTasklet_X.func(st.ReadTasklet_X.data);
  EXPECT_TRUE(drvshim::LogContains("Glk> GENLOCK_ReadDeviceTasklet"));
  int target = 0;
  // The answers depend on which pointers are null: no context gives -ENXIO, a context with both
  // pointers -ENOSPC, and a missing last pointer -EINVAL. GENLOCK_ResetFifo() hands back its
  // argument.
  EXPECT_EQ(GENLOCK_AddToFifo(nullptr, nullptr, nullptr), -ENXIO);
  EXPECT_EQ(GENLOCK_AddToFifo(ctx, &target, &target), -ENOSPC);
  EXPECT_EQ(GENLOCK_AddToFifo(ctx, &target, nullptr), -EINVAL);
  EXPECT_EQ(GENLOCK_ResetFifo(42), 42);
}

}  // namespace

}  // namespace GenlockTestsCases
}  // namespace
