// Shared-RAM (comram0) and main-board (brz0) drivers: load, open policy,
// every ioctl with good and bad records, positioning, read, write, mapping.
#include <array>
#include <ostream>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "DriverTestSupport.h"
#include "brz_logic.h"
#include "comram_logic.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ComramBrzTestsCases {

using drvtest::Arg;
using drvtest::BadArg;
using drvtest::Node;

namespace {

// Exercises the comram and brz entry points as plain function calls, with drvshim standing in for
// the kernel. Each fixture resets the shim, loads its driver, takes the driver's context and opens
// one node, whose file the cases pass to the ioctl, seek, read, write and mmap functions. Comram's
// shared RAM is a vector in the test, so transfers can be compared with the bytes themselves. The
// teardowns unload and then expect the shim's object counts to be zero, so a leak shows in
// whichever case caused it. The plain TEST cases do their own load because they need a failing or
// differently configured one.
struct ComramFixture : ::testing::Test {
  void SetUp() override {
    drvshim::Reset();
    // The cast keeps the low byte, so index 37 holds 259 - 256 = 3. As 7 is odd, the values repeat
    // only after 256 bytes, and data taken from a slightly wrong offset does not match.
    for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 7);
    // This has to come before the load, which maps the window. The shim works on the vector's own
    // storage, so ram must not be resized while the driver is loaded.
    drvshim::MapPhysical(COMRAM_WINDOW_BASE, COMRAM_WINDOW_SIZE, ram.data());
    ASSERT_EQ(Comram_Load(&fops, 0), 0);
    ctx = Comram_Context();
    ASSERT_NE(ctx, nullptr);
    // Node stores the address of the state's first Cdev_X, so it can be built only once the load
    // has produced a context.
    node = std::make_unique<Node>("comram0", ctx->Head_X.DriverState_X);
    ASSERT_EQ(Comram_Open(node->inode(), node->file()), 0);
  }
  // GoogleTest runs this even when a fatal assertion ends SetUp early, so the unload can follow a
  // load that failed. The fixture's node is not closed here; the unload has to free everything
  // with that open still counted.
  void TearDown() override {
    Comram_Unload();
    // Read after the unload, because until then the driver's own objects are included.
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations, 0);
    // The counts are summed, so a failure gives the total and not the kind of object that was
    // left.
    EXPECT_EQ(live.devices + live.classes + live.cdevs + live.chrdevRegions + live.ioremaps, 0);
    drvshim::Reset();
  }
  // Always uses the fixture's own node; cases about other nodes or bad arguments call
  // Comram_IoControl directly.
  long Ioctl(unsigned cmd, void* p) { return Comram_IoControl(node->file(), cmd, Arg(p)); }

  // The type is repeated because a default member initialiser cannot use parentheses, and braces
  // around the size would mean a list of one element.
  std::vector<uint8_t> ram = std::vector<uint8_t>(COMRAM_WINDOW_SIZE);
  struct file_operations fops {};
  // Borrowed from the driver, so the fixture never frees it and must not use it after the unload.
  ComramDeviceContext* ctx = nullptr;
  std::unique_ptr<Node> node;
};

TEST_F(ComramFixture, LoadBuildsTheNodeAndMapsTheSharedRam) {
  auto live = drvshim::LiveObjects();
  EXPECT_EQ(live.deviceNames, (std::vector<std::string>{"comram0"}));
  EXPECT_EQ(live.classNames, (std::vector<std::string>{"wzd_comram"}));
  EXPECT_EQ(live.ioremaps, 1);
  EXPECT_EQ(live.timers, 1);
  EXPECT_EQ(live.tasklets, 1);
  // The configuration reports interrupt -1, so the lookup uses that value cast to unsigned, and no
  // handler may be found under it.
  EXPECT_FALSE(drvshim::IrqRequested(static_cast<unsigned>(-1)));
  EXPECT_TRUE(drvshim::LogContains("Comram> Config values of kmd_comram:"));
  EXPECT_TRUE(drvshim::LogContains("Comram> Create virtual FS components"));
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.AtomicIsrDisableAccess), 1);
  // The one open is SetUp's; the load itself adds none.
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.OpenCount), 1);
}

// The fault is set to skip four allocations and hit the fifth. Adding or reordering a kzalloc in
// the load moves the fault to another allocation, and the expected log line then no longer
// matches.
TEST(ComramLoad, TestBufferFailureFailsTheLoadAndLeavesNothing) {
  drvshim::Reset();
  std::vector<uint8_t> ram(COMRAM_WINDOW_SIZE);
  drvshim::MapPhysical(COMRAM_WINDOW_BASE, COMRAM_WINDOW_SIZE, ram.data());
  struct file_operations fops {};
  // context, node array, zone addresses, zone copies, then the test buffer
  drvshim::FailNext("kzalloc", 0, 4);
  EXPECT_EQ(DRIVER_LoadResult(Comram_Load(&fops, 0)), -ENOMEM);
  EXPECT_TRUE(drvshim::LogContains("Comram> kzalloc failed->Cannot allocate device testdebug buffer"));
  EXPECT_EQ(Comram_Context(), nullptr);
  auto live = drvshim::LiveObjects();
  // No unload is called in this case, so the failed load itself must have released the four
  // allocations that succeeded.
  EXPECT_EQ(live.allocations + live.devices + live.classes + live.cdevs + live.chrdevRegions + live.ioremaps, 0);
  drvshim::Reset();
}

// With no memory behind the window the mapping fails, and the load reports the same code as for a
// failed allocation.
TEST(ComramLoad, UnmappableWindowFailsTheLoad) {
  drvshim::Reset();  // no physical window at 0xD8000
  struct file_operations fops {};
  EXPECT_EQ(DRIVER_LoadResult(Comram_Load(&fops, 1)), -ENOMEM);
  EXPECT_EQ(drvshim::LiveObjects().allocations, 0);
  drvshim::Reset();
}

// OpenCount and the warning follow different rules: the count moves with each successful open and
// close, while the warning depends on a mark held by the first opener. The count runs 1, 2, 1, 2,
// 1, 0, and the final open brings it back to 1.
TEST_F(ComramFixture, SecondOpenIsWarnedAndCounted) {
  Node second("comram0", ctx->Head_X.DriverState_X);
  EXPECT_EQ(Comram_Open(second.inode(), second.file()), 0);
  EXPECT_TRUE(drvshim::LogContains("Comram> Another process is accessing the device (pDev 0x"));
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.OpenCount), 2);
  EXPECT_EQ(Comram_Close(node->inode(), node->file()), 0);  // the first opener leaves
  // The second open's warning is still in the log and would spoil the check that the third open
  // gives none.
  drvshim::ClearLog();
  Node third("comram0", ctx->Head_X.DriverState_X);
  EXPECT_EQ(Comram_Open(third.inode(), third.file()), 0);  // the mark went with the first opener
  EXPECT_FALSE(drvshim::LogContains("Another process is accessing the device"));
  EXPECT_EQ(Comram_Close(second.inode(), second.file()), 0);
  EXPECT_EQ(Comram_Close(third.inode(), third.file()), 0);
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.OpenCount), 0);
  ASSERT_EQ(Comram_Open(node->inode(), node->file()), 0);
}

// Four threads make 200 pairs each, 800 opens and 800 closes. One lost update would leave the
// count off 1, the value that SetUp's open accounts for.
TEST_F(ComramFixture, OpenCountStaysExactUnderConcurrentOpensAndCloses) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 200; ++i) {
        // A fresh Node on each pass means the threads share the driver's context but no file or
        // inode.
        Node n("comram0", ctx->Head_X.DriverState_X);
        // A fatal failure returns from the lambda only: this thread stops, the others run on, and
        // all are still joined.
        ASSERT_EQ(Comram_Open(n.inode(), n.file()), 0);
        ASSERT_EQ(Comram_Close(n.inode(), n.file()), 0);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.OpenCount), 1);
}

// The test holds the node's mutex itself, so an ioctl and a read through a second file of the same
// node must both wait. Each thread raises done only after its call returns, which makes done 0
// before the unlock and 2 after the joins.
TEST_F(ComramFixture, CommandsAndTransfersOfOneNodeAreSerialised) {
  struct mutex* lock = &ctx->Head_X.DriverState_X.pDriverDeviceState[0].Mutex_X;
  mutex_lock(lock);
  std::atomic<int> done{0};
  std::thread ioctlCaller([&] {
    uint8_t mode = 1;
    EXPECT_EQ(Ioctl(IOCTL_COMRAM_SETTESTDEBUGPARAM, &mode), 0);
    ++done;
  });
  std::thread reader([&] {
    Node n("comram0", ctx->Head_X.DriverState_X);
    // This file never goes through Comram_Open, so the context is attached by hand.
    n.file()->private_data = ctx;
    char buf[8];
    loff_t pos = 0;
    EXPECT_EQ(Comram_Read(n.file(), buf, sizeof buf, &pos), 8);
    ++done;
  });
  // Gives both threads time to reach the mutex. A thread that starts late leaves done at 0 too, so
  // a slow machine cannot fail the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done, 0);
  mutex_unlock(lock);
  // The joins must follow the unlock, or both callers would wait for the mutex for good.
  ioctlCaller.join();
  reader.join();
  EXPECT_EQ(done, 2);
}

TEST_F(ComramFixture, NodesOfOtherNamesAreRefused) {
  // Near misses are included: "comram" lacks the digit and "comram00" has one too many, so
  // comparing only a prefix would not be enough. All these nodes point at the same Cdev_X, which
  // leaves the name as the only difference.
  for (const char* name : {"comram1", "uart0", "comram", "comram00"}) {
    Node other(name, ctx->Head_X.DriverState_X);
    EXPECT_EQ(Comram_Open(other.inode(), other.file()), -EACCES) << name;
    other.file()->private_data = ctx;  // even with a valid context
    COMRAM_GETVERSION_IOCTL v{};
    EXPECT_EQ(Comram_IoControl(other.file(), IOCTL_COMRAM_GETVERSION, Arg(&v)), -EACCES) << name;
    char buf[4];
    loff_t pos = 0;
    EXPECT_EQ(Comram_Read(other.file(), buf, sizeof buf, &pos), -EACCES) << name;
  }
  // Refused opens must not be counted.
  EXPECT_EQ(atomic_read(&ctx->Head_X.DriverState_X.OpenCount), 1);
}

TEST_F(ComramFixture, WrongContextIsRefused) {
  struct {
    // The magic word is the whole object, so the driver has to reject it before reading any later
    // field of a context.
    uint32_t magic = 0xDEADBEEF;
  } bogus;
  Node other("comram0", ctx->Head_X.DriverState_X);
  other.file()->private_data = &bogus;
  uint32_t word = 0;
  EXPECT_EQ(Comram_IoControl(other.file(), IOCTL_COMRAM_INITIALIZE, Arg(&word)), -EINVAL);
  other.file()->private_data = nullptr;
  EXPECT_EQ(Comram_IoControl(other.file(), IOCTL_COMRAM_INITIALIZE, Arg(&word)), -EINVAL);
  // The same null context gives -ENXIO from close and mmap but -EINVAL from ioctl.
  EXPECT_EQ(Comram_Close(other.inode(), other.file()), -ENXIO);
  struct vm_area_struct vma {};
  EXPECT_EQ(Comram_MMap(other.file(), &vma), -ENXIO);
  // A node whose context is not attached cannot be opened.
  ctx->Head_X.MagicNumber_U32 = 0;
  EXPECT_EQ(Comram_Open(other.inode(), other.file()), -ENXIO);
  // Put back because TearDown unloads this same context.
  ctx->Head_X.MagicNumber_U32 = COMRAM_MAGIC;
}

TEST_F(ComramFixture, VersionConfigurationAndLiveInformation) {
  std::array<uint8_t, 8> version;
  // A byte the driver leaves unwritten stays 0xAA and cannot pass for a zero.
  version.fill(0xAA);
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_GETVERSION, version.data()), 0);
  EXPECT_EQ(version, (std::array<uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(drvshim::LogContains("Comram> IOCTL_COMRAM_GETVERSION: 1.0.0"));

  COMRAM_GETDEVICECONFIG_IOCTL cfg;
  memset(&cfg, 0xAA, sizeof cfg);
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_GETDEVICECONFIG, &cfg), 0);
  // Comparing raw bytes checks the record's layout and padding as well as its values: a field that
  // moved or a byte that was not filled fails.
  const uint8_t expected[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x0D, 0x00, 0x00, 0x80, 0x00,
                                0x00, 0x00, 0,    0,    0,    100,  0,    0,    0,    0x9C, 0x03,
                                0,    0,    1,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(memcmp(&cfg, expected, sizeof expected), 0);
  EXPECT_TRUE(drvshim::LogContains("Comram> IOCTL_COMRAM_GETDEVICECONFIG: SysIntr -1"));

  uint8_t live = 5;
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, &live), 0);
  EXPECT_EQ(live, 5);
  EXPECT_EQ(ctx->LiveInfo_U8, 0);  // a non-zero reset flag is cleared again
  live = 0;
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, &live), 0);
  EXPECT_EQ(live, 0);

  uint32_t word = 0x12345678;
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_INITIALIZE, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Comram> IOCTL_COMRAM_INITIALIZE"));
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_SHUTDOWN, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Comram> IOCTL_COMRAM_SHUTDOWN"));
}

// The second argument of Comram_Load sets DebugIo_U8. The fixture passes 0, so seeing a 1 takes a
// separate load.
TEST(ComramLoad, DebugParameterShowsInTheConfiguration) {
  drvshim::Reset();
  std::vector<uint8_t> ram(COMRAM_WINDOW_SIZE);
  drvshim::MapPhysical(COMRAM_WINDOW_BASE, COMRAM_WINDOW_SIZE, ram.data());
  struct file_operations fops {};
  ASSERT_EQ(Comram_Load(&fops, 1), 0);
  EXPECT_EQ(Comram_Context()->Config_X.DebugIo_U8, 1);
  EXPECT_TRUE(drvshim::LogContains("Comram> DebugIo    True"));
  Comram_Unload();
  drvshim::Reset();
}

// Every command refuses a missing record and answers -EFAULT for a record it cannot copy.
struct BadIoctl {
  unsigned cmd;
};
// GoogleTest finds this by the argument's type and uses it to describe the parameter in a failure;
// without it the struct is shown as raw bytes.
void PrintTo(const BadIoctl& c, std::ostream* os) { *os << std::hex << "cmd 0x" << c.cmd; }

// Adds GetParam to the fixture, so each parameter gets its own load, open and teardown.
class ComramBadRecord : public ComramFixture, public ::testing::WithParamInterface<BadIoctl> {};

TEST_P(ComramBadRecord, MissingOrFaultingArgument) {
  // Address 0 counts as a missing record, while BadArg is a non-null address that fails only when
  // it is copied, hence the two codes.
  EXPECT_EQ(Comram_IoControl(node->file(), GetParam().cmd, 0), -EINVAL);
  EXPECT_EQ(Comram_IoControl(node->file(), GetParam().cmd, BadArg()), -EFAULT);
}

// The list is kept by hand, so a new command is covered only once it is added here.
INSTANTIATE_TEST_SUITE_P(EveryCommand, ComramBadRecord,
                         ::testing::Values(BadIoctl{IOCTL_COMRAM_GETVERSION}, BadIoctl{IOCTL_COMRAM_GETDEVICECONFIG},
                                           BadIoctl{IOCTL_COMRAM_GETDRIVERLIVEINFORMATION},
                                           BadIoctl{IOCTL_COMRAM_INITIALIZE}, BadIoctl{IOCTL_COMRAM_SHUTDOWN},
                                           BadIoctl{IOCTL_COMRAM_SETTESTDEBUGPARAM}));

TEST_F(ComramFixture, UnknownCommandsAreRefused) {
  uint8_t buf[64] = {};
  // The buffer is valid, so -EINVAL can only come from the command number.
  for (unsigned cmd : {IOCTL_BRZ_GETDEVICECONFIG, IOCTL_GENLOCK_GETVERSION, 0u, 0x80086E03u}) {
    // Each pass has to produce its own message, not find the previous one.
    drvshim::ClearLog();
    EXPECT_EQ(Ioctl(cmd, buf), -EINVAL);
    EXPECT_TRUE(drvshim::LogContains("Comram> Comram_IoControl : Unknown IOCTL Cmd 0x08"));
  }
}

struct SeekCase {
  loff_t start;
  loff_t offset;
  int whence;
  // The new position, or a negative error code.
  loff_t expected;
};
void PrintTo(const SeekCase& c, std::ostream* os) {
  *os << "from " << c.start << " offset " << c.offset << " whence " << c.whence;
}

class ComramSeek : public ComramFixture, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(ComramSeek, PositionInsideTheWindow) {
  const auto& p = GetParam();
  node->file()->f_pos = p.start;
  EXPECT_EQ(Comram_Seek(node->file(), p.offset, p.whence), p.expected);
  // A failed seek must leave f_pos alone. A result of 0 is a success, as in the row that goes back
  // 0x8000 from the end.
  EXPECT_EQ(node->file()->f_pos, p.expected >= 0 ? p.expected : p.start);
}

// Whence 2 counts back from the end: offset 16 gives 0x8000 - 16 = 0x7FF0, and 0x8001 would land
// below zero. Whence 1 adds to the position: 0x7FF0 + 10 = 0x7FFA, while 0x7FF0 + 0x10 = 0x8000 is
// already outside. A target below the window gives -EINVAL, one at or past its end -EFAULT, and an
// unknown whence -EINVAL.
INSTANTIATE_TEST_SUITE_P(Cases, ComramSeek,
                         ::testing::Values(SeekCase{0, 0x100, 0, 0x100}, SeekCase{0, 16, 2, 0x7FF0},
                                           SeekCase{0, 0, 2, -EFAULT}, SeekCase{0, 0x8000, 2, 0},
                                           SeekCase{0, 0x8001, 2, -EINVAL}, SeekCase{0, 0x8000, 0, -EFAULT},
                                           SeekCase{0, -1, 0, -EINVAL}, SeekCase{0x7FF0, 10, 1, 0x7FFA},
                                           SeekCase{0x7FF0, 0x10, 1, -EFAULT}, SeekCase{0x10, -0x11, 1, -EINVAL},
                                           SeekCase{0x10, 5, 3, -EINVAL},
                                           // Offsets at the ends of the range never overflow.
                                           SeekCase{0x10, INT64_MIN, 2, -EFAULT}, SeekCase{0x10, INT64_MAX, 2, -EINVAL},
                                           SeekCase{0x10, INT64_MAX, 1, -EFAULT}, SeekCase{0x10, INT64_MIN, 1, -EINVAL},
                                           SeekCase{0x10, INT64_MIN, 0, -EINVAL}));

TEST_F(ComramFixture, ReadsAndWritesAreCutAtTheEndOfTheWindow) {
  std::vector<uint8_t> buf(100, 0);
  // From here 0x8000 - 0x7FF0 = 16 bytes remain, so the request for 100 returns 16.
  loff_t pos = 0x7FF0;
  EXPECT_EQ(Comram_Read(node->file(), reinterpret_cast<char*>(buf.data()), 100, &pos), 16);
  EXPECT_EQ(pos, 0x8000);
  EXPECT_EQ(memcmp(buf.data(), ram.data() + 0x7FF0, 16), 0);
  // The first read left pos at the window's end, where a further read is an error and not the 0
  // that would mean end of file.
  EXPECT_EQ(Comram_Read(node->file(), reinterpret_cast<char*>(buf.data()), 100, &pos), -EFAULT);

  const char text[] = "mailbox";
  // The text is 8 bytes with its terminator, but only 4 fit between 0x7FFC and 0x8000.
  pos = 0x7FFC;
  EXPECT_EQ(Comram_Write(node->file(), text, sizeof text, &pos), 4);
  EXPECT_EQ(memcmp(ram.data() + 0x7FFC, "mail", 4), 0);
  pos = 0x8000;
  EXPECT_EQ(Comram_Write(node->file(), text, sizeof text, &pos), -EFAULT);
  pos = -1;
  EXPECT_EQ(Comram_Write(node->file(), text, sizeof text, &pos), -EFAULT);
}

TEST_F(ComramFixture, LongTransfersCrossTheBounceBuffer) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
  loff_t pos = 0x123;
  EXPECT_EQ(Comram_Write(node->file(), reinterpret_cast<const char*>(data.data()), data.size(), &pos), 1000);
  // Checked against ram before reading back, because an offset error common to write and read
  // would cancel out in the round trip.
  EXPECT_EQ(memcmp(ram.data() + 0x123, data.data(), data.size()), 0);
  std::vector<uint8_t> back(1000);
  pos = 0x123;
  EXPECT_EQ(Comram_Read(node->file(), reinterpret_cast<char*>(back.data()), back.size(), &pos), 1000);
  EXPECT_EQ(back, data);
  pos = 0;
  EXPECT_EQ(Comram_Read(node->file(), reinterpret_cast<char*>(BadArg()), 10, &pos), -EFAULT);
  // A failed copy must not advance the position.
  EXPECT_EQ(pos, 0);
}

TEST_F(ComramFixture, TestModeRedirectsToTheTestBuffer) {
  const std::vector<uint8_t> before = ram;
  uint8_t mode = 1;
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_SETTESTDEBUGPARAM, &mode), 0);
  EXPECT_TRUE(drvshim::LogContains("Comram> SETTESTDEBUGPARAM InternalTestMode -> 1"));
  const char text[] = "test data";
  loff_t pos = 0x40;
  EXPECT_EQ(Comram_Write(node->file(), text, sizeof text, &pos), static_cast<ssize_t>(sizeof text));
  EXPECT_EQ(ram, before);  // the shared RAM is untouched
  char back[sizeof text] = {};
  pos = 0x40;
  EXPECT_EQ(Comram_Read(node->file(), back, sizeof back, &pos), static_cast<ssize_t>(sizeof back));
  EXPECT_STREQ(back, text);

  mode = 0;
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_SETTESTDEBUGPARAM, &mode), 0);
  // With test mode off, the same offset shows the fixture's pattern again: its first byte is 0x40
  // * 7 = 448, stored as 448 - 256 = 192.
  pos = 0x40;
  EXPECT_EQ(Comram_Read(node->file(), back, sizeof back, &pos), static_cast<ssize_t>(sizeof back));
  EXPECT_EQ(memcmp(back, ram.data() + 0x40, sizeof back), 0);
}

TEST_F(ComramFixture, OnlyTheSharedRamCanBeMapped) {
  struct vm_area_struct vma {};
  vma.vm_start = 0x50000000;
  vma.vm_end = vma.vm_start + 0x8000;
  // The offset counts 4096-byte pages, so 0xD8 is address 0xD8000, where the window starts; 0x8000
  // bytes cover it exactly.
  vma.vm_pgoff = 0xD8;
  EXPECT_EQ(Comram_MMap(node->file(), &vma), 0);
  EXPECT_EQ(drvshim::LastRemap().pfn, 0xD8u);
  vma.vm_pgoff = 0xD0;  // the DSP memory is not this module's
  EXPECT_EQ(Comram_MMap(node->file(), &vma), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Cm> MEM region is not mapped"));
  // One page further on, the same length would end at 0xE1000, past the window's end at 0xE0000.
  vma.vm_pgoff = 0xD9;
  EXPECT_EQ(Comram_MMap(node->file(), &vma), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Cm> Cannot map so much"));
  // Only the accepted request may reach the remap; both refusals have to come before it.
  EXPECT_EQ(drvshim::LastRemap().calls, 1);
}

// ---- brz0 ----

struct BrzFixture : ::testing::Test {
  void SetUp() override {
    drvshim::Reset();
    ASSERT_EQ(Brz_Load(&fops, 0), 0);
    ctx = Brz_Context();
    ASSERT_NE(ctx, nullptr);
    node = std::make_unique<Node>("brz0", ctx->Head_X.DriverState_X);
    ASSERT_EQ(Brz_Open(node->inode(), node->file()), 0);
  }
  void TearDown() override {
    // The node is closed before the unload, so the result of Brz_Close is checked after each case.
    EXPECT_EQ(Brz_Close(node->inode(), node->file()), 0);
    Brz_Unload();
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations + live.devices + live.classes + live.cdevs + live.chrdevRegions, 0);
    drvshim::Reset();
  }
  long Ioctl(unsigned cmd, void* p) { return Brz_IoControl(node->file(), cmd, Arg(p)); }

  struct file_operations fops {};
  BrzDeviceContext* ctx = nullptr;
  std::unique_ptr<Node> node;
};

TEST_F(BrzFixture, AnswersItsCommands) {
  EXPECT_EQ(drvshim::LiveObjects().deviceNames, (std::vector<std::string>{"brz0"}));
  EXPECT_TRUE(drvshim::LogContains("Brz> Config values of kmd_brz:"));
  std::array<uint8_t, 8> version;
  version.fill(0xAA);
  EXPECT_EQ(Ioctl(IOCTL_BRZ_GETVERSION, version.data()), 0);
  EXPECT_EQ(version, (std::array<uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(drvshim::LogContains("Brz> IOCTL_BRZ_GETVERSION: 1.0.0"));

  std::array<uint8_t, 8> cfg;
  cfg.fill(0xAA);
  EXPECT_EQ(Ioctl(IOCTL_BRZ_GETDEVICECONFIG, cfg.data()), 0);
  EXPECT_EQ(cfg, (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

  uint8_t live = 3;
  EXPECT_EQ(Ioctl(IOCTL_BRZ_GETDRIVERLIVEINFORMATION, &live), 0);
  EXPECT_EQ(live, 3);
  EXPECT_EQ(ctx->LiveInfo_U8, 0);

  // The mode is stored as given; 7 is not reduced to an on/off value.
  uint8_t mode = 7;
  EXPECT_EQ(Ioctl(IOCTL_BRZ_SETTESTDEBUGPARAM, &mode), 0);
  EXPECT_EQ(ctx->InternalTestMode, 7);
  EXPECT_TRUE(drvshim::LogContains("Brz> SETTESTDEBUGPARAM InternalTestMode -> 7"));

  uint32_t word = 0;
  EXPECT_EQ(Ioctl(IOCTL_BRZ_INITIALIZE, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Brz> IOCTL_BRZ_INITIALIZE"));
  EXPECT_EQ(Ioctl(IOCTL_BRZ_SHUTDOWN, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Brz> IOCTL_BRZ_SHUTDOWN"));
}

TEST_F(BrzFixture, RefusesBadRecordsUnknownCommandsAndMapping) {
  // All commands run on one load, so a refused record must also leave the node able to take the
  // next command.
  for (unsigned cmd : {IOCTL_BRZ_GETVERSION, IOCTL_BRZ_GETDEVICECONFIG, IOCTL_BRZ_GETDRIVERLIVEINFORMATION,
                       IOCTL_BRZ_INITIALIZE, IOCTL_BRZ_SHUTDOWN, IOCTL_BRZ_SETTESTDEBUGPARAM}) {
    EXPECT_EQ(Brz_IoControl(node->file(), cmd, 0), -EINVAL);
    EXPECT_EQ(Brz_IoControl(node->file(), cmd, BadArg()), -EFAULT);
  }
  uint8_t buf[32] = {};
  // The buffer is valid and the number belongs to comram, so the refusal is about the command.
  EXPECT_EQ(Ioctl(IOCTL_COMRAM_GETDEVICECONFIG, buf), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Brz> Brz_IoControl : Unknown IOCTL Cmd 0x08"));

  struct vm_area_struct vma {};
  vma.vm_end = 0x1000;
  // Even a single page is refused, and with -EACCES, where comram answers -EINVAL for a bad range.
  EXPECT_EQ(Brz_MMap(node->file(), &vma), -EACCES);

  Node other("brz1", ctx->Head_X.DriverState_X);
  EXPECT_EQ(Brz_Open(other.inode(), other.file()), -EACCES);
}

}  // namespace

}  // namespace ComramBrzTestsCases
}  // namespace
