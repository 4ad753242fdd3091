// Driver framework of the older board: set-up and release, node names,
// process mappings, FPGA download and hex dump.
#include <cstdio>
#include <ostream>
#include <fstream>
#include <thread>
#include <vector>

#include "DriverTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FrameworkTestsCases {

using drvtest::Node;

namespace {

// The framework tests check what gets registered and released, so these handlers have no work to
// do.
irqreturn_t NoIsr(int, void*) { return IRQ_HANDLED; }
void NoTimer(struct timer_list*) {}
void NoTasklet(unsigned long) {}

// The descriptor built here holds pointers into the fixture (fops, zones, the fixture itself), so
// it must not outlive the test that asked for it.
struct InitFixture : ::testing::Test {
  void SetUp() override {
    drvshim::Reset();
    // Registered before any DRIVER_Init call, so that mapping zone 0 yields the address of ram;
    // the first test compares the two pointers.
    drvshim::MapPhysical(0xD0000, 0x8000, ram.data());
  }
  // Resets a second time because the mapping registered in SetUp points into ram, which dies with
  // the fixture.
  void TearDown() override { drvshim::Reset(); }

  // Returns a complete descriptor that DRIVER_Init accepts. It comes back by value, so a test can
  // spoil one field and then call again for an intact copy.
  DriverDescriptor Descriptor() {
    DriverDescriptor d{};
    d.pOwnerContext = this;
    d.pClassName = "wzd_test";
    d.pDeviceBaseName = "test";
    d.NbDevice = 2;
    d.pFileOps = &fops;
    d.NbZone = 3;
    d.pZone = zones;
    d.Irq = 5;
    d.pIsr = NoIsr;
    d.TimerPeriodMs = 1000;
    d.pTimerHandler = NoTimer;
    d.pReadTasklet = NoTasklet;
    d.pWriteTasklet = NoTasklet;
    return d;
  }

  // Takes one snapshot and compares each kind of resource separately. EXPECT does not stop at the
  // first mismatch, so a single run shows every kind that leaked.
  static void ExpectNothingLeft() {
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations, 0);
    EXPECT_EQ(live.chrdevRegions, 0);
    EXPECT_EQ(live.classes, 0);
    EXPECT_EQ(live.devices, 0);
    EXPECT_EQ(live.cdevs, 0);
    EXPECT_EQ(live.ioremaps, 0);
    EXPECT_EQ(live.irqs, 0);
    EXPECT_EQ(live.timers, 0);
    EXPECT_EQ(live.tasklets, 0);
  }

  // 0x8000 bytes, the same size as zone 0, so the whole zone is backed by real memory.
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x8000);
  struct file_operations fops {};
  // A memory zone, an I/O zone (third field 1) and an unused entry of size 0. The I/O size 924 is
  // 0x39C, the number the first test looks for in the log line of Map[1].
  DriverZone zones[3] = {{0xD0000, 0x8000, 0, {}}, {100, 924, 1, {}}, {0, 0, 0, {}}};
  DriverState state{};
};

TEST_F(InitFixture, BuildsNodesWindowsAndInterruptThenReleasesAll) {
  auto d = Descriptor();
  // ASSERT rather than EXPECT: the checks below dereference arrays in state that exist only after
  // a successful init.
  ASSERT_EQ(DRIVER_Init(&d, &state), 0);
  auto live = drvshim::LiveObjects();
  EXPECT_EQ(live.deviceNames, (std::vector<std::string>{"test0", "test1"}));
  EXPECT_EQ(live.classNames, (std::vector<std::string>{"wzd_test"}));
  EXPECT_EQ(live.ioremaps, 1);  // the I/O zone and the unused entry are not mapped
  EXPECT_TRUE(drvshim::IrqRequested(5));
  EXPECT_EQ(state.ppZoneVirtualAddress[0], ram.data());
  EXPECT_EQ(state.ppZoneVirtualAddress[1], nullptr);
  EXPECT_EQ(state.pDriverDeviceState[1].Minor, state.pDriverDeviceState[0].Minor + 1);
  // 0 is the resting value of this counter. The handler test further down uses 2 for a running
  // handler and 1 for one that has left.
  EXPECT_EQ(atomic_read(&state.AtomicIsrDisableAccess), 0);
  EXPECT_TRUE(drvshim::LogContains("Cm> Map[1] 0x0000039C I/O B from"));
  EXPECT_TRUE(drvshim::LogContains("in I/O space->MUST be made in api lib"));

  EXPECT_EQ(DRIVER_ReleaseResource(&state), 0);
  ExpectNothingLeft();
  EXPECT_EQ(DRIVER_ReleaseResource(&state), 0);  // idempotent
  ExpectNothingLeft();
  // The framework's own argument checks return a positive EINVAL, whereas the errors injected as
  // negative codes below come back negative. Callers must test for non-zero, not for less than
  // zero.
  EXPECT_EQ(DRIVER_ReleaseResource(nullptr), EINVAL);
}

TEST_F(InitFixture, RefusesIncompleteDescriptors) {
  auto d = Descriptor();
  EXPECT_EQ(DRIVER_Init(nullptr, &state), EINVAL);
  EXPECT_EQ(DRIVER_Init(&d, nullptr), EINVAL);
  d.NbDevice = 0;
  EXPECT_EQ(DRIVER_Init(&d, &state), EINVAL);
  // Starts again from a full descriptor, so that each refusal has exactly one cause.
  d = Descriptor();
  d.pClassName = nullptr;
  EXPECT_EQ(DRIVER_Init(&d, &state), EINVAL);
  d = Descriptor();
  d.pFileOps = nullptr;
  EXPECT_EQ(DRIVER_Init(&d, &state), EINVAL);
  ExpectNothingLeft();
}

// One failing step of DRIVER_Init. skip is the number of calls to the function that still succeed
// first: kzalloc with skip 2 fails on the third allocation.
struct InitFailure {
  const char* function;
  int skip;
  int error;     // injected
  int expected;  // returned by DRIVER_Init
};
// GoogleTest finds this by argument type and prints, for example, kzalloc#2 instead of the raw
// bytes of the struct.
void PrintTo(const InitFailure& c, std::ostream* os) { *os << c.function << "#" << c.skip; }

class InitFailureTest : public InitFixture, public ::testing::WithParamInterface<InitFailure> {};

// DRIVER_ReleaseResource is deliberately not called, so an empty resource count proves that
// DRIVER_Init undid its own finished steps.
TEST_P(InitFailureTest, LeavesNothingBehind) {
  const auto& p = GetParam();
  drvshim::FailNext(p.function, p.error, p.skip);
  auto d = Descriptor();
  EXPECT_EQ(DRIVER_Init(&d, &state), p.expected);
  EXPECT_TRUE(drvshim::LogContains("Cm> Error "));
  EXPECT_TRUE(drvshim::LogContains("in init process->Cleanup"));
  ExpectNothingLeft();
}

// cdev_add and device_create fail on their second call, when the first of the two devices is
// already set up and has to be undone as well. kzalloc and ioremap report failure through a null
// pointer, so their injected error is 0 and the driver supplies ENOMEM itself.
INSTANTIATE_TEST_SUITE_P(EveryStep, InitFailureTest,
                         ::testing::Values(InitFailure{"kzalloc", 0, 0, ENOMEM},
                                           InitFailure{"alloc_chrdev_region", 0, -EBUSY, -EBUSY},
                                           InitFailure{"class_create", 0, -ENOMEM, -ENOMEM},
                                           InitFailure{"cdev_add", 1, -EBUSY, -EBUSY},
                                           InitFailure{"device_create", 1, -ENODEV, -ENODEV},
                                           InitFailure{"kzalloc", 1, 0, ENOMEM},
                                           InitFailure{"kzalloc", 2, 0, ENOMEM},
                                           InitFailure{"ioremap", 0, 0, ENOMEM},
                                           InitFailure{"request_irq", 0, -EBUSY, -EBUSY}));

TEST_F(InitFixture, ReleaseWaitsForARunningHandler) {
  auto d = Descriptor();
  ASSERT_EQ(DRIVER_Init(&d, &state), 0);
  // Set before the thread starts, so release cannot find the counter at rest.
  atomic_set(&state.AtomicIsrDisableAccess, 2);  // a handler is running
  std::thread handler([&] {
    // Holds the value at 2 long enough for the release call on the main thread to find the handler
    // busy, which the log line with try 1 then confirms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    atomic_set(&state.AtomicIsrDisableAccess, 1);  // it leaves
  });
  EXPECT_EQ(DRIVER_ReleaseResource(&state), 0);
  // The thread writes to state through a reference, so it must be finished before the fixture goes
  // away.
  handler.join();
  EXPECT_TRUE(drvshim::LogContains("Cm> Exit isr try 1"));
  EXPECT_EQ(atomic_read(&state.AtomicIsrDisableAccess), 0);
  ExpectNothingLeft();
}

// ---- node names ----

struct NameCase {
  const char* name;
  // Device index, or -1 when the name is refused.
  int expected;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NodeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NodeNameTest, IndexOnlyForBaseNameAndOneDigitBelowTheCount) {
  drvshim::Reset();
  DriverState s{};
  DriverDeviceState dev{};
  s.pDriverDeviceState = &dev;
  Node node(GetParam().name, s);
  // With a count of 6 the valid indexes are 0 to 5.
  EXPECT_EQ(DRIVER_GetDeviceNumberFromFile(node.file(), "dspuart", 6), GetParam().expected);
  if (GetParam().expected < 0) {
    EXPECT_TRUE(drvshim::LogContains("Cm> DRIVER_GetDeviceNumberFromFile: '"));
  }
}

// dspuart6 is the first index past the count, and dspuart10 has a valid first digit but one digit
// too many. The two names with a capital letter change the first and the last letter of the base
// name, so the comparison must be case-sensitive over its whole length.
INSTANTIATE_TEST_SUITE_P(Names, NodeNameTest,
                         ::testing::Values(NameCase{"dspuart0", 0}, NameCase{"dspuart5", 5}, NameCase{"dspuart6", -1},
                                           NameCase{"dspuart7", -1}, NameCase{"uart0", -1},
                                           NameCase{"dspuart10", -1}, NameCase{"dspuart", -1},
                                           NameCase{"dspuartx", -1}, NameCase{"Dspuart1", -1},
                                           NameCase{"dspuarT1", -1}));

// ---- process mappings ----

struct MapCase {
  // Counted in pages, while size is in bytes: page 0xD0 is physical address 0xD0000.
  unsigned long pgoff;
  unsigned long size;
  int expected;
  // Looked up in the log only when the request is refused.
  const char* message;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << std::hex << "pgoff 0x" << c.pgoff << " size 0x" << c.size; }

class MapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapTest, OnlyInsideAMemoryZone) {
  drvshim::Reset();
  const DriverZone zones[2] = {{0xD0000, 0x8000, 0, {}}, {100, 924, 1, {}}};
  const auto& p = GetParam();
  struct vm_area_struct vma {};
  vma.vm_start = 0x40000000;
  vma.vm_end = vma.vm_start + p.size;
  vma.vm_pgoff = p.pgoff;
  EXPECT_EQ(DRIVER_MMap(2, zones, &vma), p.expected);
  auto remap = drvshim::LastRemap();
  if (p.expected == 0) {
    EXPECT_EQ(remap.calls, 1);
    // The page offset is passed on unchanged as the physical frame number, so a process asks for a
    // zone by its physical address.
    EXPECT_EQ(remap.pfn, p.pgoff);
    EXPECT_EQ(remap.size, p.size);
    EXPECT_EQ(remap.addr, vma.vm_start);
    // Device memory must bypass the cache, or a process could read stale values.
    EXPECT_TRUE(remap.prot & SHIM_PROT_NONCACHED);
    EXPECT_EQ(vma.vm_flags & (VM_IO | VM_LOCKED | VM_DONTEXPAND | VM_DONTDUMP),
              VM_IO | VM_LOCKED | VM_DONTEXPAND | VM_DONTDUMP);
  } else {
    // A refusal has to come before any page is mapped.
    EXPECT_EQ(remap.calls, 0);
    EXPECT_TRUE(drvshim::LogContains(p.message));
  }
}

// The memory zone runs from 0xD0000 up to 0xD8000. Page 0xD4 with 0x4000 bytes ends exactly there
// and passes; 0x5000 runs 0x1000 past it and is too much. Page 0xCF is refused although its second
// page lies inside, because the start must be in the zone. Page 0x00 covers the I/O zone at 100,
// which cannot be mapped this way.
INSTANTIATE_TEST_SUITE_P(Requests, MapTest,
                         ::testing::Values(MapCase{0xD0, 0x8000, 0, ""}, MapCase{0xD4, 0x4000, 0, ""},
                                           MapCase{0xD7, 0x1000, 0, ""},
                                           MapCase{0xD4, 0x5000, EINVAL, "Cm> Cannot map so much (0x00005000/0x00008000) !!!"},
                                           MapCase{0xD8, 0x1000, EINVAL, "Cm> MEM region is not mapped"},
                                           MapCase{0x00, 0x1000, EINVAL, "Cm> MEM region is not mapped"},
                                           MapCase{0xCF, 0x2000, EINVAL, "Cm> MEM region is not mapped"}));

// ---- hex dump ----

TEST(DumpBuffer, WholeLinesOnly) {
  // 40 bytes make two lines of 16 with 8 left over. The leftover is not printed, and the returned
  // address, 0x1000 + 32 = 0x1020, tells the caller where to go on.
  std::vector<uint8_t> data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x30 + i);
  // An unprintable byte, which the text column must show as a question mark while the hex column
  // keeps 07.
  data[1] = 0x07;
  char out[512] = "";
  EXPECT_EQ(DRIVER_DumpBuffer(40, data.data(), 0x1000, out, sizeof out), 0x1020u);
  EXPECT_STREQ(out,
               "00001000 30 07 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 0?23456789:;<=>?\r\n"
               "00001010 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F @ABCDEFGHIJKLMNO\r\n");

  char small[512] = "";
  // Less than one line: nothing is written and the start address comes back unchanged.
  EXPECT_EQ(DRIVER_DumpBuffer(15, data.data(), 0x1000, small, sizeof small), 0x1000u);
  EXPECT_STREQ(small, "");
}

TEST(DumpBuffer, StopsAtTheEndOfTheOutput) {
  std::vector<uint8_t> data(64, 'A');
  // A line is 8 address digits and a space, 16 times 3 for the hex bytes, 16 text characters and
  // CR LF: 9 + 48 + 16 + 2 = 75. Two lines would need 150 plus the terminator.
  char out[100] = "";  // room for one line of 75 characters, not two
  EXPECT_EQ(DRIVER_DumpBuffer(64, data.data(), 0, out, sizeof out), 16u);
  EXPECT_EQ(std::string(out).size(), 75u);
  // A null output returns the start address, even with a non-zero size.
  EXPECT_EQ(DRIVER_DumpBuffer(64, data.data(), 0, nullptr, 10), 0u);
}

// ---- FPGA download ----

using drvtest::FakeFpgas;

struct DownloadFixture : ::testing::Test {
  void SetUp() override { drvshim::Reset(); }
  void TearDown() override {
    drvshim::Reset();
    for (auto& f : files) std::remove(f.c_str());
  }

  // The process id keeps parallel runs from overwriting each other's files. The stream is a
  // temporary, so the file is flushed and closed before the path is returned, and TearDown removes
  // it.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = ::testing::TempDir() + "qrv_fpga_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    files.push_back(path);
    return path;
  }

  // Bytes wrap at 256: seed 1 gives 1, 38, 75 and, at index 7, 260 - 256 = 4. As 37 is odd, no
  // value repeats within 256 bytes, so a lost or displaced byte shows up in the comparison.
  static std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 37);
    return v;
  }

  // Takes ports and bit masks from the fake, so driver and fake agree on the wiring. paths may
  // hold no more entries than ppPath has room for.
  FpgaDownloadRequest Request(const std::vector<std::string>& paths) {
    FpgaDownloadRequest r{};
    r.NbFpga_U8 = static_cast<u8>(paths.size());
    for (size_t k = 0; k < paths.size(); ++k) snprintf(r.ppPath[k], sizeof r.ppPath[k], "%s", paths[k].c_str());
    r.ControlPort_U16 = fpga.ctrl;
    r.StatusPort_U16 = fpga.status;
    r.ConfigValue_U8 = fpga.cfg;
    r.NStatusMask_U8 = fpga.nstatus;
    r.pDataBit_U8[0] = fpga.data[0];
    r.pDataBit_U8[1] = fpga.data[1];
    r.ClockBits_U8 = fpga.clock;
    r.ConfDoneMask_U8 = fpga.confDone;
    return r;
  }

  // Tests set its fields first and call Install afterwards, just before the download.
  FakeFpgas fpga;
  std::vector<std::string> files;
};

TEST_F(DownloadFixture, ShiftsTwoBitstreamsInTogetherLeastSignificantBitFirst) {
  // Equal lengths, as the driver demands, but different seeds, so that swapped data lines would be
  // noticed.
  auto a = Pattern(100, 1), b = Pattern(100, 99);
  auto req = Request({WriteFile("a.rbf", a), WriteFile("b.rbf", b)});
  fpga.nfpga = 2;
  fpga.confDoneAfter = 98;  // high for the last three bytes
  fpga.Install();
  EXPECT_EQ(DRIVER_DownloadFpga(&req), 0);
  EXPECT_EQ(fpga.received[0], a);
  EXPECT_EQ(fpga.received[1], b);
  EXPECT_EQ(fpga.pulseZeros, 10);
  EXPECT_EQ(fpga.pulseCfg, 50);
  EXPECT_FALSE(fpga.cfgDroppedDuringData);
  EXPECT_EQ(fpga.lastWrite & fpga.cfg, fpga.cfg);  // nCONFIG stays held on the port
  EXPECT_EQ(drvshim::LiveObjects().allocations, 0);
}

TEST_F(DownloadFixture, RefusesBitstreamsOfDifferentLengths) {
  auto req = Request({WriteFile("a.rbf", Pattern(100, 1)), WriteFile("b.rbf", Pattern(60, 2))});
  fpga.nfpga = 2;
  fpga.confDoneAfter = 98;
  fpga.Install();
  // Both lengths are compared before the first clock, so a mismatch leaves the devices without any
  // data.
  EXPECT_EQ(DRIVER_DownloadFpga(&req), EINVAL);
  EXPECT_TRUE(fpga.received[0].empty());  // nothing was clocked in
  EXPECT_EQ(fpga.lastWrite, 0);
  EXPECT_TRUE(drvshim::LogContains("bitstreams of different lengths (100/60)"));
  EXPECT_EQ(drvshim::LiveObjects().allocations, 0);
}

struct DownloadFailure {
  // Names the fault; the test body compares it to decide what to spoil.
  const char* what;
  int expected;
  const char* message;
};
void PrintTo(const DownloadFailure& c, std::ostream* os) { *os << c.what; }

class DownloadFailureTest : public DownloadFixture, public ::testing::WithParamInterface<DownloadFailure> {};

TEST_P(DownloadFailureTest, StopsWithZeroOnTheControlPort) {
  // Copied into a std::string so that the comparisons below look at the text and not at pointers.
  const std::string what = GetParam().what;
  auto req = Request({WriteFile("a.rbf", Pattern(50, 3))});
  fpga.confDoneAfter = 48;
  if (what == "nstatus-after-pulse") fpga.nstatusLowAfterPulse = true;
  // Byte 10 lies well inside the 50-byte file, so the drop happens in mid-transfer.
  if (what == "nstatus-during") fpga.nstatusDropAt = 10;
  if (what == "confdone-early") fpga.confDoneEarly = true;
  // Far beyond the 50 bytes of the file, so the signal never rises.
  if (what == "confdone-never") fpga.confDoneAfter = 1000;
  if (what == "missing-file") snprintf(req.ppPath[0], sizeof req.ppPath[0], "/nonexistent/qrv/none.rbf");
  // The path is replaced after Request has built everything else, which leaves the file as the
  // only fault.
  if (what == "empty-file") snprintf(req.ppPath[0], sizeof req.ppPath[0], "%s", WriteFile("e.rbf", {}).c_str());
  if (what == "bad-count") req.NbFpga_U8 = 3;
  fpga.Install();
  EXPECT_EQ(DRIVER_DownloadFpga(&req), GetParam().expected);
  // The port is checked for every fault except a bad count, where only the return code and the
  // freed memory matter.
  if (what != "bad-count") {
    EXPECT_EQ(fpga.lastWrite, 0);
  }
  if (*GetParam().message) {
    EXPECT_TRUE(drvshim::LogContains(GetParam().message));
  }
  EXPECT_EQ(drvshim::LiveObjects().allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Status, DownloadFailureTest,
    ::testing::Values(
        DownloadFailure{"nstatus-after-pulse", ENODEV, "Cm> ZOLT_DownloadFpga: Status signal not high"},
        DownloadFailure{"nstatus-during", ENOSPC, "Cm> ZOLT_DownloadFpga: Nstatus signal not high during the download"},
        DownloadFailure{"confdone-early", 31,
                        "Cm> ZOLT_DownloadFpga: Conf_done signal not low before the trigger for FPGA B"},
        DownloadFailure{"confdone-never", 29,
                        "Cm> ZOLT_DownloadFpga: Conf_done signal not high after the trigger for FPGA A"},
        DownloadFailure{"missing-file", -ENOENT, ""}, DownloadFailure{"empty-file", EIO, ""},
        DownloadFailure{"bad-count", EINVAL, ""}));

TEST_F(DownloadFixture, AllocationFailureIsReported) {
  auto req = Request({WriteFile("a.rbf", Pattern(10, 3))});
  fpga.Install();
  drvshim::FailNext("vzalloc", 0);
  // Negative here, unlike the positive ENOMEM that DRIVER_Init returns when its allocation fails.
  EXPECT_EQ(DRIVER_DownloadFpga(&req), -ENOMEM);
  EXPECT_EQ(drvshim::LiveObjects().allocations, 0);
}

}  // namespace

}  // namespace FrameworkTestsCases
}  // namespace
