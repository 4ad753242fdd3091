// Timecode driver: board identification and FPGA download at load, the
// ready-flag handshake of the read, the generated record, set-up and the ioctls.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "DriverTestSupport.h"
#include "timecode_logic.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TimecodeTestsCases {

using drvtest::Arg;
using drvtest::BadArg;
using drvtest::FakeFpgas;
using drvtest::Node;

namespace {

// The timecode board: revision ports, the I/O board's revision register (0xFF
// while it comes out of reset), the two FPGAs and a window whose ready flag the
// board can set again while the driver copies a record.
struct FakeTimecodeBoard {
  // The two revision ports each give one digit of the board revision: 2 and 5 read as 0x25.
  uint8_t revLow = 0x05, revHigh = 0x02, ioRevision = 0xC4;
  // Three reads of 0xFF make the driver succeed on its fourth, the Cpt=4 in the load's log line.
  int ioUnreadyReads = 3;
  std::vector<uint8_t> resetWrites;
  FakeFpgas fpga;
  std::array<uint8_t, TIMECODE_WINDOW_SIZE> window{};
  int rewrites = 0;  // times the board sets the ready flag again right after the driver clears it
  std::mutex m;

  // Control and status are separate ports here, and each of the two FPGAs has its own data value,
  // so the fake can keep their bytes apart in received[0] and received[1].
  FakeTimecodeBoard() {
    fpga.ctrl = TIMECODE_PORT_FPGA_CONTROL;
    fpga.status = TIMECODE_PORT_FPGA_STATUS;
    fpga.cfg = 0x10;
    fpga.nstatus = 4;
    fpga.clock = 0x0A;
    fpga.confDone = 3;
    fpga.data[0] = 1;
    fpga.data[1] = 4;
    fpga.nfpga = 2;
  }

  void Install() {
    drvshim::SetPorts(
        [this](uint16_t p) -> uint8_t {
          if (p == TIMECODE_PORT_FPGA_STATUS) return fpga.In(p);
          if (p == TIMECODE_PORT_REV_LOW) return revLow;
          if (p == TIMECODE_PORT_REV_HIGH) return revHigh;
          if (p == TIMECODE_PORT_IO_REVISION) {
            if (ioUnreadyReads > 0) {
              --ioUnreadyReads;
              return 0xFF;
            }
            return ioRevision;
          }
          return 0xFF;
        },
        [this](uint16_t p, uint8_t v) {
          if (p == TIMECODE_PORT_FPGA_CONTROL) fpga.Out(p, v);
          // Reading this port gives a revision digit, while writing it drives the reset, so the
          // written values are kept in order for the test to compare.
          if (p == TIMECODE_PORT_REV_LOW) resetWrites.push_back(v);
        });
    // Returning true holds back the driver's write, so the ready flag stays 1 as if the board had
    // just delivered another record. This happens just for a write of 0 to that byte, and once for
    // each count in rewrites.
    drvshim::SetMmioHooks(nullptr, [this](volatile void* a, int, uint32_t v) {
      if (a != &window[TIMECODE_OFF_READY] || v != 0) return false;
      std::lock_guard<std::mutex> lock(m);
      if (rewrites == 0) return false;
      --rewrites;  // the board wrote a new record: the flag stays set
      return true;
    });
  }

  // Fills in the record, the status and the spurious count before raising the ready flag, because
  // the flag tells the reader that the rest is complete. The status is stored low byte first:
  // 0x1234 becomes 0x34, 0x12.
  void NewRecord(const std::array<uint8_t, 9>& rec, uint16_t status = 0x1234, uint8_t spurious = 2) {
    for (size_t i = 0; i < rec.size(); ++i) window[TIMECODE_OFF_DECODED + i] = rec[i];
    window[TIMECODE_OFF_STATUS] = static_cast<uint8_t>(status);
    window[TIMECODE_OFF_STATUS + 1] = static_cast<uint8_t>(status >> 8);
    window[TIMECODE_OFF_SPURIOUS] = spurious;
    window[TIMECODE_OFF_READY] = 1;
  }
};

struct TimecodeFixture : ::testing::Test {
  void TearDown() override {
    // The node is made from the driver state, so it goes before the unload. Live objects are
    // counted before Reset() so that the figures are those the unload left.
    node.reset();
    Timecode_Unload();
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations, 0);
    EXPECT_EQ(live.devices + live.classes + live.cdevs + live.chrdevRegions + live.ioremaps + live.irqs, 0);
    drvshim::Reset();
    for (const auto& f : files) std::remove(f.c_str());
    ::rmdir(dir.c_str());
  }

  int Prepare(bool withBitstreams = true) {
    drvshim::Reset();
    drvshim::SetSleepDivisor(100);
    drvshim::MapPhysical(TIMECODE_WINDOW_BASE, TIMECODE_WINDOW_SIZE, board.window.data());
    // The two version bytes have to be in the window before the load, which already prints them in
    // its log line.
    board.window[TIMECODE_OFF_FPGA_A_VERSION] = 0x21;
    board.window[TIMECODE_OFF_FPGA_B_VERSION] = 0x32;
    board.Install();
    dir = ::testing::TempDir() + "qrv_tc_" + std::to_string(::getpid()) + "/";
    ::mkdir(dir.c_str(), 0700);
    if (withBitstreams) {
      for (int k = 0; k < 2; ++k) {
        content[k].resize(48);
        // The two files get different patterns, starting 0, 7, 14 and 1, 9, 17, so a swapped or
        // mixed download shows up in the comparison.
        for (size_t i = 0; i < content[k].size(); ++i) content[k][i] = static_cast<uint8_t>(i * (7 + k) + k);
        files.push_back(dir + (k ? TIMECODE_FPGA_B_FILE : TIMECODE_FPGA_A_FILE));
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(content[k].data()), static_cast<std::streamsize>(content[k].size()));
      }
      // This is 46 for files of 48 bytes; one setting serves both FPGAs because their files are
      // equally long.
      board.fpga.confDoneAfter = content[0].size() - 2;
    }
    int sts = Timecode_Load(&fops, dir.c_str(), 0);
    ctx = Timecode_Context();
    return sts;
  }

  void Load() {
    ASSERT_EQ(Prepare(), 0);
    ASSERT_NE(ctx, nullptr);
    node = std::make_unique<Node>("timecode0", ctx->Head_X.DriverState_X);
    ASSERT_EQ(Timecode_Open(node->inode(), node->file()), 0);
  }

  long Ioctl(unsigned cmd, void* p) { return Timecode_IoControl(node->file(), cmd, Arg(p)); }
  ssize_t Read(void* buf, size_t n) { return Timecode_Read(node->file(), static_cast<char*>(buf), n, &node->file()->f_pos); }

  FakeTimecodeBoard board;
  std::vector<uint8_t> content[2];
  std::vector<std::string> files;
  std::string dir;
  struct file_operations fops {};
  TimecodeDeviceContext* ctx = nullptr;
  std::unique_ptr<Node> node;
};

TEST_F(TimecodeFixture, LoadIdentifiesTheBoardAndDownloadsBothFpgas) {
  Load();
  EXPECT_EQ(board.fpga.received[0], content[0]);
  EXPECT_EQ(board.fpga.received[1], content[1]);
  // The reset is a 1 followed by a 0; exactly these two writes must be seen.
  EXPECT_EQ(board.resetWrites, (std::vector<uint8_t>{1, 0}));
  EXPECT_TRUE(drvshim::LogContains("Tc> Zolt board revision 0x25 detected Cpt=4"));
  EXPECT_TRUE(drvshim::LogContains("Tc> Io board revision 0xC4 detected"));
  EXPECT_TRUE(drvshim::LogContains("Tc> Create virtual FS components (Fpga Ltc A: 0x0221 B:0x0232"));
  EXPECT_TRUE(drvshim::LogContains("Tc> Download " + files[1] + " (0)"));
  EXPECT_EQ(drvshim::LiveObjects().deviceNames, (std::vector<std::string>{"timecode0"}));
  EXPECT_FALSE(drvshim::IrqRequested(7));

  TIMECODE_GETVERSION_IOCTL v{};
  ASSERT_EQ(Ioctl(IOCTL_TIMECODE_GETVERSION, &v), 0);
  EXPECT_EQ(v.Version_X.Major_U8, 1);
  EXPECT_EQ(v.SecondVersion_X.Major_U8, 3);
  EXPECT_EQ(v.BoardRevision_U8, 0x25);
  EXPECT_EQ(v.FpgaAVersion_U8, 0x21);
  EXPECT_EQ(v.FpgaBVersion_U8, 0x32);
  EXPECT_EQ(v.IoBoardRevision_U8, 0xC4);
  EXPECT_EQ(ctx->Gv4Genlock_U8, 0);

  TIMECODE_GETDEVICECONFIG_IOCTL c{};
  ASSERT_EQ(Ioctl(IOCTL_TIMECODE_GETDEVICECONFIG, &c), 0);
  // The driver works without an interrupt line, which it reports as -1.
  EXPECT_EQ(c.SysIntr_S32, -1);
  EXPECT_EQ(c.Zone_X.Base_U32, TIMECODE_WINDOW_BASE);
  EXPECT_EQ(c.Zone_X.Length_U32, TIMECODE_WINDOW_SIZE);
}

struct Unsupported {
  uint8_t revLow, ioRevision;
};
class TimecodeUnsupported : public TimecodeFixture, public ::testing::WithParamInterface<Unsupported> {};

TEST_P(TimecodeUnsupported, RefusedBeforeAnyNodeIsMade) {
  // Set before Prepare(), because the load reads the revisions and decides on them.
  board.revLow = GetParam().revLow;
  board.ioRevision = GetParam().ioRevision;
  EXPECT_EQ(DRIVER_LoadResult(Prepare()), -ENODEV);
  EXPECT_TRUE(drvshim::LogContains("Tc> Unsupported hardware"));
  EXPECT_TRUE(drvshim::LogContains("Tc> Error 93/"));
  EXPECT_EQ(drvshim::LiveObjects().devices, 0);
  EXPECT_TRUE(board.fpga.received[0].empty());
  EXPECT_EQ(ctx, nullptr);
}
// The first case differs from a board that loads just in its revision, 0x23 instead of 0x25. The
// second has board revision 0x20. The last two keep the accepted 0x25 and fail on the I/O board
// revision, 0xB9 and 0xFF - 0x40 = 0xBF.
INSTANTIATE_TEST_SUITE_P(Boards, TimecodeUnsupported,
                         ::testing::Values(Unsupported{3, 0xC4}, Unsupported{0, 0xD0}, Unsupported{5, 0xB9},
                                           Unsupported{5, 0xFF - 0x40}));

TEST_F(TimecodeFixture, IoBoardRevisionIsPolledTwentyTimesAtMost) {
  // The driver stops asking after twenty reads and takes the 0xFF as the revision, and the load
  // still succeeds.
  board.ioUnreadyReads = 1000;
  Load();
  EXPECT_TRUE(drvshim::LogContains("Cpt=20"));
  EXPECT_TRUE(drvshim::LogContains("Tc> Io board revision 0xFF detected"));
}

TEST_F(TimecodeFixture, MissingBitstreamFailsTheLoad) {
  EXPECT_EQ(DRIVER_LoadResult(Prepare(false)), -ENOENT);
  EXPECT_EQ(ctx, nullptr);
}

struct ReadCase {
  const char* name;
  size_t size;
  bool ready;
  int rewrites;
  long result;
  // The copies made for one successful read; not compared when the read fails.
  uint32_t copies;
  size_t retryLines;
};
class TimecodeRead : public TimecodeFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TimecodeRead, HandshakeWithTheBoard) {
  const auto& c = GetParam();
  Load();
  const std::array<uint8_t, 9> rec{0x10, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  board.NewRecord(rec);
  // NewRecord() raised the flag, so the case without a record has to lower it again.
  if (!c.ready) board.window[TIMECODE_OFF_READY] = 0;
  board.rewrites = c.rewrites;
  std::array<uint8_t, 16> out;
  out.fill(0xEE);
  drvshim::ClearLog();
  EXPECT_EQ(Read(out.data(), c.size), c.result);
  EXPECT_EQ(drvshim::LogCount("Tc> Can't get Tc try"), c.retryLines);
  if (c.result > 0) {
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), out.begin()));
    EXPECT_EQ(out[9], 0xEE);  // only the record is written, whatever the length
    EXPECT_EQ(node->file()->f_pos, c.result);
    EXPECT_EQ(ctx->LiveInfo_X.NbCopy_U32, c.copies);
    EXPECT_EQ(ctx->LiveInfo_X.LastStatus_U32, 0x1234u);
    // The counter of the last copy: the first copy cleared it.
    EXPECT_EQ(ctx->LiveInfo_X.NbSpurious_U32, c.copies == 1 ? 2u : 0u);
    EXPECT_EQ(board.window[TIMECODE_OFF_SPURIOUS], 0);
  } else {
    EXPECT_EQ(node->file()->f_pos, 0);
  }
}
// A try copies the record and clears the ready flag; a flag still set afterwards means that the
// board wrote again during the copy. One rewrite therefore gives two copies and one retry line.
// Five rewrites outlast the tries, so the read gives up with -EDOM after two retry lines. A buffer
// under the 9 bytes of a record is refused, and a longer one gets 9 bytes but its full length as
// the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimecodeRead,
    ::testing::Values(ReadCase{"ShortBuffer", 8, true, 0, -EFAULT, 0, 0}, ReadCase{"NotReady", 9, false, 0, -EINVAL, 0, 0},
                      ReadCase{"Stable", 9, true, 0, 9, 1, 0}, ReadCase{"LongBufferGivesItsLength", 16, true, 0, 16, 1, 0},
                      ReadCase{"RewrittenOnce", 9, true, 1, 9, 2, 1},
                      ReadCase{"KeepsChanging", 9, true, 5, -EDOM, 0, 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(TimecodeFixture, WriteSetsTheRecordToGenerate) {
  Load();
  std::array<uint8_t, 12> rec{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Eight bytes are less than a record and are refused; the next call has enough length but an
  // address the copy fails on. Neither moves the file position, which ends at 12 from the last
  // call alone.
  EXPECT_EQ(Timecode_Write(node->file(), reinterpret_cast<char*>(rec.data()), 8, &node->file()->f_pos), -EFAULT);
  EXPECT_EQ(Timecode_Write(node->file(), reinterpret_cast<char*>(BadArg()), 9, &node->file()->f_pos), -EFAULT);
  // Twelve bytes are accepted and reported as written, though the window takes just the first
  // nine.
  EXPECT_EQ(Timecode_Write(node->file(), reinterpret_cast<char*>(rec.data()), 12, &node->file()->f_pos), 12);
  EXPECT_TRUE(std::equal(rec.begin(), rec.begin() + 9, board.window.begin() + TIMECODE_OFF_GENERATE));
  EXPECT_EQ(board.window[TIMECODE_OFF_GENERATE + 9], 0);
  EXPECT_EQ(node->file()->f_pos, 12);
}

// The high byte takes the value shifted right by three and the low byte the three bits left over:
// 0x0123 gives 0x123 >> 3 = 0x24 and 0x123 & 7 = 3, while 0x07FF, eleven ones, gives 0xFF and 7.
TEST_F(TimecodeFixture, SetUpSplitsTheValueIntoTwoBytes) {
  Load();
  TIMECODE_SETUPDEVICE_IOCTL s{0x07FF};
  EXPECT_EQ(Ioctl(IOCTL_TIMECODE_SETUPDEVICE, &s), 0);
  EXPECT_EQ(board.window[TIMECODE_OFF_SETUP_HIGH], 0xFF);
  EXPECT_EQ(board.window[TIMECODE_OFF_SETUP_LOW], 0x07);
  EXPECT_EQ(s.Setup_U16, 0x07FF);
  s.Setup_U16 = 0x0123;
  EXPECT_EQ(Ioctl(IOCTL_TIMECODE_SETUPDEVICE, &s), 0);
  EXPECT_EQ(board.window[TIMECODE_OFF_SETUP_HIGH], 0x24);
  EXPECT_EQ(board.window[TIMECODE_OFF_SETUP_LOW], 0x03);
}

TEST_F(TimecodeFixture, LiveInformationIsClearedAfterItIsReturned) {
  Load();
  board.NewRecord({1, 2, 3, 4, 5, 6, 7, 8, 9}, 0xABCD, 7);
  std::array<uint8_t, 9> out{};
  ASSERT_EQ(Read(out.data(), out.size()), 9);
  TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL info{};
  info.Reset_U8 = 1;
  ASSERT_EQ(Ioctl(IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.Reset_U8, 1);
  EXPECT_EQ(info.NbSpurious_U32, 7u);
  EXPECT_EQ(info.LastStatus_U32, 0xABCDu);
  EXPECT_EQ(info.NbCopy_U32, 1u);
  info = {};
  ASSERT_EQ(Ioctl(IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.NbSpurious_U32 + info.LastStatus_U32 + info.NbCopy_U32, 0u);
}

// Each request is for one page of 0x1000 bytes. Page 0xD5 lies inside the window and is passed on
// under its own frame number; page 0xD4 is refused because it is not wholly inside.
TEST_F(TimecodeFixture, MappingOnlyFromTheFirstWholePage) {
  Load();
  struct vm_area_struct vma {};
  vma.vm_start = 0x10000;
  vma.vm_end = 0x11000;
  vma.vm_pgoff = 0xD4;
  EXPECT_EQ(Timecode_MMap(node->file(), &vma), -EINVAL);
  vma.vm_pgoff = 0xD5;
  EXPECT_EQ(Timecode_MMap(node->file(), &vma), 0);
  EXPECT_EQ(drvshim::LastRemap().pfn, 0xD5u);
  vma.vm_pgoff = 0xD8;  // the window ends at 0xD8300: a whole page does not fit
  EXPECT_EQ(Timecode_MMap(node->file(), &vma), -EINVAL);
}

TEST_F(TimecodeFixture, CommandResults) {
  Load();
  uint32_t word = 0;
  EXPECT_EQ(Ioctl(IOCTL_TIMECODE_INITIALIZE, &word), 0);
  EXPECT_EQ(Ioctl(IOCTL_TIMECODE_SHUTDOWN, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Tc> IOCTL_TIMECODE_SHUTDOWN"));
  EXPECT_EQ(Ioctl(0x40046B7Fu, &word), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Tc> TIMECODE_IoControl : Unknown IOCTL Cmd"));
  EXPECT_EQ(Timecode_IoControl(node->file(), IOCTL_TIMECODE_GETVERSION, 0), -EINVAL);
  // A failed copy is -EFAULT, never the count of bytes left.
  EXPECT_EQ(Timecode_IoControl(node->file(), IOCTL_TIMECODE_GETVERSION, BadArg()), -EFAULT);
  // The foreign node shares the driver state and is even given the context, so it is the node
  // itself that is refused.
  Node other("genlock0", ctx->Head_X.DriverState_X);
  other.file()->private_data = ctx;
  EXPECT_EQ(Timecode_IoControl(other.file(), IOCTL_TIMECODE_INITIALIZE, Arg(&word)), -EACCES);
}

}  // namespace

}  // namespace TimecodeTestsCases
}  // namespace
