// PCIe I/O board driver against the board stand-in: probe and remove, interrupt
// dispatch, register windows of the base node, genlock, timecode and shared-RAM
// nodes, and the serial ports with their tasklet (run by hand) and crash log.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "DriverTestSupport.h"
#include "fake_wm4.h"
#include "wm4_logic.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace Wm4TestsCases {

using drvshim::FakeWm4Board;
using drvtest::Arg;
using drvtest::BadArg;

namespace {

// A node of the board's major, opened through its character device; the
// fixture releases what a test left open (each open node holds the board).
struct Wm4Node {
  // Builds the inode and file that the driver's open and release handlers expect: the cdev pointer
  // and a device number whose minor is counted from the board's first one. With a base minor of 0,
  // minor 3 would give MINOR 3. The cdev may be null, as in the removal test, where an open is
  // tried by device number after the device has gone.
  Wm4Node(struct cdev* cdev, dev_t base, unsigned minor) {
    inode.i_cdev = cdev;
    inode.i_rdev = MKDEV(MAJOR(base), MINOR(base) + minor);
  }
  struct inode inode {};
  struct file file {};
  // Set by Open to the handler that matches the open one, so TearDown can release a node without
  // knowing its kind. It stays null in a node built directly by a test.
  int (*release)(struct inode*, struct file*) = nullptr;
};

struct Wm4Fixture : ::testing::Test {
  void SetUp() override {
    drvshim::Reset();
    drvshim::SetSleepDivisor(100);
    fake = std::make_unique<FakeWm4Board>();
    ASSERT_EQ(WM4_Load(&fops), 0);
  }
  void TearDown() override {
    // Files still open hold the board, so they are released before the module is unloaded and the
    // live objects are counted. The test on private_data passes over files that hold no context,
    // such as one whose open was refused or one the test has already released.
    for (auto& n : opened)
      if (n->file.private_data && n->release) n->release(&n->inode, &n->file);
    opened.clear();
    WM4_Unload();
    // Counted after the unload and before the shim is reset: whatever is still here was left
    // behind by the driver, and a reset first would hide it.
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations, 0);
    EXPECT_EQ(live.devices + live.classes + live.cdevs + live.chrdevRegions + live.ioremaps + live.irqs, 0);
    EXPECT_EQ(live.pciDrivers + live.pciEnabled + live.pciRegions + live.kmsgDumpers + live.tasklets, 0);
    fake.reset();
    drvshim::Reset();
  }

  // Plugging the board in runs the driver's probe, whose result PciPlug returns. The ASSERTs end
  // this helper but not the calling test, so a failure here is recorded while the test goes on. A
  // result of 0 does not mean that all nodes exist: a failing serial or genlock node leaves the
  // probe successful.
  void Probe() {
    ASSERT_EQ(drvshim::PciPlug(fake->Dev()), 0);
    board = static_cast<Wm4Board*>(pci_get_drvdata(fake->Dev()));
    ASSERT_NE(board, nullptr);
  }

  // Opens a node by minor, calling the driver's handler directly with the cdev that belongs to
  // that minor. It reads the cdev from the board, so it needs an earlier Probe. Pass the expected
  // error to test a refusal; the node is kept in the list then too, and TearDown decides from
  // private_data whether to release it.
  std::shared_ptr<Wm4Node> Open(unsigned minor, int expect = 0) {
    struct cdev* cdev = board->pBaseCdev;
    int (*open)(struct inode*, struct file*) = WM4Base_Open;
    int (*release)(struct inode*, struct file*) = WM4Base_Release;
    // The serial range runs up to the genlock's minor, so it includes the seventh port, whose node
    // exists but whose open the driver refuses. Minors matched by none of the branches keep the
    // base node's handlers.
    if (minor >= WM4_MINOR_UART && minor < WM4_MINOR_GENLOCK) {
      cdev = board->Uart_X.pCdev;
      open = WM4DspUart_Open;
      release = WM4DspUart_Release;
    } else if (minor == WM4_MINOR_GENLOCK) {
      cdev = board->Glk_X.pCdev;
      open = WM4Glk_Open;
      release = WM4Glk_Release;
    } else if (minor == WM4_MINOR_TIMECODE) {
      cdev = board->Ltc_X.pCdev;
      open = WM4Ltc_Open;
      release = WM4Ltc_Release;
    } else if (minor == WM4_MINOR_COMRAM) {
      cdev = board->Comram_X.pCdev;
      open = WM4Comram_Open;
      release = WM4Comram_Release;
    }
    auto n = std::make_shared<Wm4Node>(cdev, board->BaseDevice, minor);
    n->release = release;
    EXPECT_EQ(open(&n->inode, &n->file), expect) << minor;
    opened.push_back(n);
    return n;
  }

  struct file_operations fileOps {};
  // One empty table serves all five kinds of node, because the tests call the handlers directly
  // and not through file_operations.
  Wm4FileOps fops{&fileOps, &fileOps, &fileOps, &fileOps, &fileOps};
  std::unique_ptr<FakeWm4Board> fake;
  Wm4Board* board = nullptr;
  std::vector<std::shared_ptr<Wm4Node>> opened;
};

// ---- probe and remove ----

TEST_F(Wm4Fixture, ProbeSetsTheBoardUpAndMakesEveryNode) {
  Probe();
  // The order matters to the fault tests below, which choose the failing node by counting
  // device_create calls: one for the base node, seven for the serial ports, then genlock, timecode
  // and shared RAM.
  EXPECT_EQ(drvshim::LiveObjects().deviceNames,
            (std::vector<std::string>{"wm4_0", "dspuart0", "dspuart1", "dspuart2", "dspuart3", "dspuart4", "dspuart5",
                                      "dspuart6", "genlock0", "timecode0", "comram0"}));
  EXPECT_EQ(drvshim::LiveObjects().classNames, std::vector<std::string>{"qrv_wm4"});
  EXPECT_TRUE(drvshim::LogContains("wm4: Version v1.2.7.29.3.21"));
  EXPECT_TRUE(drvshim::LogContains("wm4: Found Bar0, Phys : 0xF7000000, Len : 131072"));
  EXPECT_TRUE(drvshim::LogContains("wm4: ZOLT RevId: 21, RevId Extended: 03, Fpga Rev: 47, Pcb Rev: 02"));
  EXPECT_EQ(drvshim::LogCount("wm4: Glk> IOCTL "), 10u);
  const uint8_t setup[16] = {0x04, 0x1D, 0x29, 0, 0x04, 0x1B, 0x1D, 0x29, 0x04, 0x40, 0xD2, 0, 0x04, 0x3E, 0x40, 0xD2};
  EXPECT_TRUE(std::equal(setup, setup + 16, fake->Bar() + WM4_REG_SETUP));
  // The order is part of the check: reset is written as 1 and then as 0, so the board is not left
  // held in reset.
  EXPECT_EQ(fake->ResetWrites(), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(fake->Enabled(), 0);  // nothing enabled until a node asks
  EXPECT_TRUE(drvshim::IrqRequested(FakeWm4Board::kIrq));
  EXPECT_EQ(fake->Dev()->shim_dma_mask, ~0ull);
  EXPECT_EQ(fake->Dev()->shim_master, 1);
  EXPECT_EQ(atomic_read(&board->IsrState), 1);
  // The crash port: 115,200 baud, no parity, line option 0.
  EXPECT_EQ(readw(fake->Bar() + WM4_REG_UART(6) + WM4_UART_DIVISOR), (57600 + 125000000) / 115200);
  // The same value as the line case for parity N and option 0 further down, here programmed by the
  // probe itself without a set-up command.
  EXPECT_EQ(fake->At(WM4_REG_UART(6) + WM4_UART_LINE), 1);
  EXPECT_EQ(drvshim::LiveObjects().kmsgDumpers, 1);
}

// The probe settles for a 32-bit mask when the wide one is refused. With 16 bits neither fits and
// the board is turned down, as NoUsableDmaMaskRefusesTheBoard checks.
TEST_F(Wm4Fixture, DmaMaskFallsBackTo32Bits) {
  drvshim::SetDmaBits(32);
  Probe();
  EXPECT_EQ(fake->Dev()->shim_dma_mask, 0xFFFFFFFFull);
}

TEST_F(Wm4Fixture, RemoveUndoesEverything) {
  Probe();
  // Opening the genlock node turns its interrupt source on, so the check after the unplug shows
  // that removal switches off a source still in use.
  auto glk = Open(WM4_MINOR_GENLOCK);
  EXPECT_TRUE(fake->Enabled() & WM4_INT_GENLOCK);
  drvshim::PciUnplug(fake->Dev());
  EXPECT_EQ(fake->Enabled(), 0);
  auto live = drvshim::LiveObjects();
  // Allocations are left out of this sum because the genlock node is still open and keeps the
  // board's memory until TearDown releases it.
  EXPECT_EQ(live.devices + live.cdevs + live.ioremaps + live.irqs + live.pciEnabled + live.pciRegions +
                live.kmsgDumpers + live.tasklets,
            0);
  EXPECT_EQ(live.classes, 1);  // the module's, until unload
  EXPECT_EQ(pci_get_drvdata(fake->Dev()), nullptr);
}

// Removal of the device (sysfs remove, hot unplug) with every kind of node
// open: a wait in progress ends, every later operation answers -ENODEV
// without touching the board, no new open finds it, and the last release
// frees the board.
TEST_F(Wm4Fixture, RemovalWithOpenNodesLeavesThemAnsweringNoDevice) {
  Probe();
  const dev_t first = board->BaseDevice;
  auto base = Open(WM4_MINOR_BASE);
  auto uart = Open(WM4_MINOR_UART);
  auto glk = Open(WM4_MINOR_GENLOCK);
  auto ltc = Open(WM4_MINOR_TIMECODE);
  auto ram = Open(WM4_MINOR_COMRAM);
  // Starts at 1, which is neither success nor a negative error code, so the value checked after
  // the join must have come from the ioctl.
  std::atomic<long> waited{1};
  std::thread waiter([&] {
    // The first value is the timeout in milliseconds, the second the line. At 60 seconds the wait
    // will not run out during the test, so its end must come from the removal; a timeout would
    // give -ETIMEDOUT instead.
    GENLOCK_WAITFORINTERRUPT_IOCTL w{60000, 20};
    waited = WM4Glk_IoControl(&glk->file, IOCTL_GENLOCK_WAITFORINTERRUPT, Arg(&w));
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (fake->GenlockRegister(5) != 10 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(fake->GenlockRegister(5), 10);  // the wait for line 20 is programmed
  drvshim::PciUnplug(fake->Dev());
  waiter.join();
  EXPECT_EQ(waited.load(), -ENODEV);
  EXPECT_EQ(pci_get_drvdata(fake->Dev()), nullptr);
  EXPECT_EQ(drvshim::LiveObjects().cdevs + drvshim::LiveObjects().devices + drvshim::LiveObjects().ioremaps, 0);

  uint8_t buf[512] = {};
  uint32_t word = 0;
  struct vm_area_struct vma {};
  // One page at offset 0, a request that a present board could map, so the -ENODEV answers below
  // come from the removal and not from the range checks.
  vma.vm_start = 0x10000;
  vma.vm_end = 0x11000;
  EXPECT_EQ(WM4Glk_IoControl(&glk->file, IOCTL_GENLOCK_GETSTATUS, Arg(buf)), -ENODEV);
  // The null argument shows the order of the checks: on a present board a null parameter to a
  // status request gives -EINVAL, but here the missing device is noticed first.
  EXPECT_EQ(WM4Glk_IoControl(&glk->file, IOCTL_GENLOCK_GETVERSION, 0), -ENODEV);
  EXPECT_EQ(WM4DspUart_IoControl(&uart->file, IOCTL_DSPUART_GETVERSION, Arg(buf)), -ENODEV);
  EXPECT_EQ(WM4DspUart_Write(&uart->file, reinterpret_cast<const char*>(buf), 1, nullptr), -ENODEV);
  EXPECT_EQ(WM4DspUart_Read(&uart->file, reinterpret_cast<char*>(buf), 1, nullptr), -ENODEV);
  EXPECT_EQ(WM4Ltc_Read(&ltc->file, reinterpret_cast<char*>(buf), 10, nullptr), -ENODEV);
  EXPECT_EQ(WM4Ltc_Write(&ltc->file, reinterpret_cast<const char*>(buf), 9, nullptr), -ENODEV);
  EXPECT_EQ(WM4Ltc_IoControl(&ltc->file, IOCTL_TIMECODE_GETVERSION, Arg(buf)), -ENODEV);
  EXPECT_EQ(WM4Comram_IoControl(&ram->file, IOCTL_COMRAM_GETVERSION, Arg(buf)), -ENODEV);
  EXPECT_EQ(WM4Comram_mmap(&ram->file, &vma), -ENODEV);
  EXPECT_EQ(WM4Base_IoControl(&base->file, 0, Arg(&word)), -ENODEV);
  EXPECT_EQ(WM4BasePCIE_mmap(&base->file, &vma), -ENODEV);

  Wm4Node late(nullptr, first, WM4_MINOR_GENLOCK);
  EXPECT_EQ(WM4Glk_Open(&late.inode, &late.file), -ENODEV);

  EXPECT_GT(drvshim::LiveObjects().allocations, 0);  // the open nodes hold the board
  // Released here and not in TearDown, so that the allocation count can be checked right after the
  // last of the five. Release must return 0 even though the device has gone, since it is the step
  // that lets go of the board.
  for (auto* n : {&base, &uart, &glk, &ltc, &ram}) EXPECT_EQ((*n)->release(&(*n)->inode, &(*n)->file), 0);
  EXPECT_EQ(drvshim::LiveObjects().allocations, 0);
}

// One failing step of the probe. The skip field is the number of calls to the named function that
// still succeed before the failing one; error is the code injected, and message is a piece of log
// text that the probe must have written by then.
struct ProbeFault {
  const char* name;
  const char* function;
  int skip;
  int error;
  const char* message;
};
class Wm4ProbeFault : public Wm4Fixture, public ::testing::WithParamInterface<ProbeFault> {};

TEST_P(Wm4ProbeFault, FailingStepUndoesTheEarlierOnes) {
  const auto& f = GetParam();
  // Armed after SetUp has loaded the module, so that calls made during the load cannot use the
  // fault up before the probe begins.
  drvshim::FailNext(f.function, f.error, f.skip);
  // ioremap reports failure with a null pointer and carries no error code, so the probe has to
  // supply -ENOMEM itself. The other functions hand their own code through.
  int expect = std::string(f.function) == "ioremap" ? -ENOMEM : f.error;
  EXPECT_EQ(drvshim::PciPlug(fake->Dev()), expect);
  EXPECT_TRUE(drvshim::LogContains(f.message)) << f.message;
  // No node was opened, so allocations must be zero here as well, unlike after a removal with open
  // files. The class is not in the sum because it belongs to the loaded module.
  auto live = drvshim::LiveObjects();
  EXPECT_EQ(live.devices + live.cdevs + live.ioremaps + live.irqs + live.pciEnabled + live.pciRegions +
                live.kmsgDumpers + live.tasklets + live.allocations,
            0);
}
// With skip 0 the cdev_add and device_create faults hit the base node, and that refuses the whole
// board. The same fault in a later node does not, as the two sub-device tests below show.
INSTANTIATE_TEST_SUITE_P(
    Steps, Wm4ProbeFault,
    ::testing::Values(ProbeFault{"Enable", "pci_enable_device", 0, -EIO, "pci_enable_device failed with :-5"},
                      ProbeFault{"Regions", "pci_request_regions", 0, -EBUSY, "pci_request_regions failed with :-16"},
                      ProbeFault{"Context", "kzalloc", 0, -ENOMEM, "kzalloc failed->cannot allocate device context"},
                      ProbeFault{"Map", "ioremap", 0, -ENOMEM, "Found Bar0"},
                      ProbeFault{"Irq", "request_irq", 0, -EBUSY, "Request_irq failed : -16"},
                      ProbeFault{"BaseCdev", "cdev_add", 0, -ENOMEM, "cdev_add failed with :-12"},
                      ProbeFault{"BaseNode", "device_create", 0, -ENOMEM, "device_create failed"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Wm4Fixture, NoUsableDmaMaskRefusesTheBoard) {
  drvshim::SetDmaBits(16);
  EXPECT_EQ(drvshim::PciPlug(fake->Dev()), -EIO);
  EXPECT_TRUE(drvshim::LogContains("wm4: no usable DMA configuration"));
  EXPECT_EQ(drvshim::LiveObjects().pciRegions + drvshim::LiveObjects().pciEnabled, 0);
}

TEST_F(Wm4Fixture, BoardWithTwoMemoryBarsIsRefused) {
  // Static, so the memory behind the mapped physical range outlives the test body; TearDown runs
  // after the body has ended.
  static uint8_t second[0x1000];
  drvshim::MapPhysical(0xF8000000ull, sizeof second, second);
  fake->Dev()->shim_bar_start[2] = 0xF8000000ull;
  fake->Dev()->shim_bar_len[2] = sizeof second;
  fake->Dev()->shim_bar_flags[2] = IORESOURCE_MEM;
  fake->Dev()->shim_bar_start[1] = 0xE000;  // an I/O BAR does not count
  fake->Dev()->shim_bar_len[1] = 0x100;
  fake->Dev()->shim_bar_flags[1] = IORESOURCE_IO;
  EXPECT_EQ(drvshim::PciPlug(fake->Dev()), -ENODEV);
  EXPECT_TRUE(drvshim::LogContains("wm4: Only one bar was expected"));
}

TEST_F(Wm4Fixture, FailingSubDeviceLeavesTheOthersBeforeIt) {
  // Base node, seven serial nodes, then the genlock's node fails.
  drvshim::FailNext("device_create", -ENOMEM, 8);
  Probe();
  EXPECT_TRUE(drvshim::LogContains("wm4: WM4GlkModuleProbe failed with :-1"));
  auto names = drvshim::LiveObjects().deviceNames;
  // The base node and seven serial nodes make eight. The timecode node is missing although its own
  // creation was not made to fail: setting up the sub-devices stops at the first failure and keeps
  // those already made.
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "timecode0"), 0);
  EXPECT_EQ(board->Glk_X.CdevAdded_U8, 0);
}

TEST_F(Wm4Fixture, FailingSerialPortsLeaveOnlyTheBaseNode) {
  drvshim::FailNext("device_create", -ENOMEM, 3);  // base node, dspuart0, dspuart1, then dspuart2 fails
  Probe();
  EXPECT_TRUE(drvshim::LogContains("wm4: WM4UartModuleProbe failed with :-1"));
  // The serial ports come as a set: dspuart0 and dspuart1 had been created and are taken away
  // again when dspuart2 fails. The genlock is not tried after that, which the missing log line
  // confirms.
  EXPECT_EQ(drvshim::LiveObjects().deviceNames, std::vector<std::string>{"wm4_0"});
  EXPECT_EQ(drvshim::LiveObjects().cdevs, 1);
  EXPECT_EQ(drvshim::LiveObjects().kmsgDumpers + drvshim::LiveObjects().tasklets, 0);
  EXPECT_FALSE(drvshim::LogContains("WM4GlkModuleProbe"));
  // Data of a port whose node is gone reaches no tasklet.
  wm4_enable_ints(board, 1);
  // The source was enabled by hand, so the interrupt is not simply masked. RunTasklets returning 0
  // shows that the handler scheduled nothing for a port that was taken down.
  fake->Receive(0, {1});
  EXPECT_EQ(drvshim::RunTasklets(), 0);
}

// ---- interrupt dispatch ----

TEST_F(Wm4Fixture, InterruptDispatchToTheSerialTaskletAndTheGenlock) {
  Probe();
  auto glk = Open(WM4_MINOR_GENLOCK);
  // No set-up command has been sent to port 2, so its source is switched on by hand. The genlock's
  // source is already on from the open and has to stay on, because its interrupt is raised further
  // down.
  wm4_enable_ints(board, 1u << 2);
  EXPECT_TRUE(fake->Receive(2, {1, 2, 3}));
  EXPECT_EQ(fake->Pending() & 0x4, 0);  // acknowledged
  EXPECT_EQ(kfifo_len(&board->Uart_X.Port_X[2].RxFifo_X), 0u);  // only the tasklet moves data
  EXPECT_EQ(drvshim::RunTasklets(), 1);
  EXPECT_EQ(kfifo_len(&board->Uart_X.Port_X[2].RxFifo_X), 3u);
  EXPECT_EQ(board->Uart_X.Port_X[2].NbInterrupt_U32, 1u);
  EXPECT_TRUE(fake->GenlockInterrupt());
  EXPECT_EQ(atomic_read(&board->Glk_X.Event), 1);
  EXPECT_EQ(board->Glk_X.LiveInfo_X.NbTotalInterrupt_U32, 1u);
  EXPECT_EQ(fake->GenlockRegister(0x14), 0);  // status written back
  // The event word gathers the bits of both interrupts: 1 << 2 = 0x4 for serial port 2, plus 0x100
  // from the genlock, makes 0x104.
  EXPECT_EQ(atomic_read(&board->EventWord), 0x104);
  // A disabled source raises nothing; a shared line with nothing pending is not ours.
  EXPECT_FALSE(fake->Receive(3, {9}));
  EXPECT_EQ(WM4Irq(FakeWm4Board::kIrq, board), IRQ_NONE);
  EXPECT_EQ(WM4Irq(FakeWm4Board::kIrq, nullptr), IRQ_NONE);
}

// A handler that looped until nothing was pending would not return here. It has to give up after a
// bounded number of rounds and still report the interrupt as handled.
TEST_F(Wm4Fixture, SourceThatStaysPendingDoesNotHoldTheHandler) {
  Probe();
  wm4_enable_ints(board, 1u << 5);
  fake->SetStuckPending(1u << 5);
  EXPECT_EQ(WM4Irq(FakeWm4Board::kIrq, board), IRQ_HANDLED);
  EXPECT_EQ(atomic_read(&board->IsrState), 1);
}

// ---- base node ----

struct MapCase {
  const char* name;
  // In bytes; the test shifts it into vm_pgoff. Offsets from 0x80000000 upwards choose a special
  // window, smaller ones are plain offsets into the BAR.
  uint64_t offset;
  uint64_t size;
  int result;
  uint64_t physical;
  const char* message;
};
class Wm4BaseMap : public Wm4Fixture, public ::testing::WithParamInterface<MapCase> {};

TEST_P(Wm4BaseMap, WindowsAndBounds) {
  const auto& c = GetParam();
  Probe();
  auto base = Open(WM4_MINOR_BASE);
  struct vm_area_struct vma {};
  vma.vm_start = 0x40000000;
  vma.vm_end = vma.vm_start + c.size;
  vma.vm_pgoff = c.offset >> PAGE_SHIFT;
  EXPECT_EQ(WM4BasePCIE_mmap(&base->file, &vma), c.result);
  if (c.result == 0) {
    // The page frame is the physical address shifted right: with the BAR at 0xF7000000 and 4 KiB
    // pages, offset 0x1B000 gives 0xF701B000 and so frame 0xF701B.
    EXPECT_EQ(drvshim::LastRemap().pfn, c.physical >> PAGE_SHIFT);
    EXPECT_EQ(drvshim::LastRemap().size, c.size);
    // Registers have to be mapped uncached, or a program could read an old value from the CPU
    // cache instead of the board's present one.
    EXPECT_TRUE(drvshim::LastRemap().prot & SHIM_PROT_NONCACHED);
    EXPECT_TRUE(vma.vm_flags & VM_IO);
  } else {
    EXPECT_TRUE(drvshim::LogContains(c.message));
  }
}
// The BAR is 131072 bytes, 0x20000. From 0x1F000 a length of 0x1000 ends exactly there and is
// allowed, while 0x2000 would end at 0x21000 and is too much. An offset equal to the BAR size is
// refused as a bad offset, before its length matters. The special windows have limits of their
// own: one page at 0x1B000 and 64 KiB at 0.
INSTANTIATE_TEST_SUITE_P(
    Offsets, Wm4BaseMap,
    ::testing::Values(
        MapCase{"IoImagePage", 0x80000000ull + 0x1B000, 4096, 0, FakeWm4Board::kBarPhys + 0x1B000, ""},
        MapCase{"IoImageTooMuch", 0x80000000ull + 0x1B000, 8192, -EINVAL, 0, "wm4: Cannot map so much !!!"},
        MapCase{"NoSuchSpecialWindow", 0x80000000ull + 0x18000, 4096, -EINVAL, 0, "wm4: Bad Offset supplied"},
        MapCase{"First64KiB", 0x80000000ull, 0x10000, 0, FakeWm4Board::kBarPhys, ""},
        MapCase{"First64KiBTooMuch", 0x80000000ull, 0x11000, -EINVAL, 0, "Cannot map so much"},
        MapCase{"WholeBar", 0, FakeWm4Board::kBarSize, 0, FakeWm4Board::kBarPhys, ""},
        MapCase{"FromAnOffset", 0x1F000, 0x1000, 0, FakeWm4Board::kBarPhys + 0x1F000, ""},
        MapCase{"PastTheEnd", 0x1F000, 0x2000, -EINVAL, 0, "Cannot map so much"},
        MapCase{"OffsetBeyondTheBar", FakeWm4Board::kBarSize, 0x1000, -EINVAL, 0, "Bad Offset supplied"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Wm4Fixture, BaseNodeHasNoCommandsAndSharedRamNoSpecialWindows) {
  Probe();
  auto base = Open(WM4_MINOR_BASE);
  uint32_t word = 0;
  // The command number is valid on a serial node and the pointer is good, so the refusal is due to
  // the node alone.
  EXPECT_EQ(WM4Base_IoControl(&base->file, IOCTL_DSPUART_INITIALIZE, Arg(&word)), -ENOTTY);
  auto ram = Open(WM4_MINOR_COMRAM);
  struct vm_area_struct vma {};
  vma.vm_start = 0x40000000;
  vma.vm_end = vma.vm_start + 0x8000;
  vma.vm_pgoff = 0;
  EXPECT_EQ(WM4Comram_mmap(&ram->file, &vma), 0);
  // The offset that the base node accepts as its one-page window is refused here, with the same
  // page-sized length.
  vma.vm_pgoff = (0x80000000ull + 0x1B000) >> PAGE_SHIFT;
  vma.vm_end = vma.vm_start + 0x1000;
  EXPECT_EQ(WM4Comram_mmap(&ram->file, &vma), -EINVAL);
}

// ---- genlock node ----

TEST_F(Wm4Fixture, GenlockSourceFollowsTheFirstOpenAndTheLastRelease) {
  Probe();
  auto a = Open(WM4_MINOR_GENLOCK);
  auto b = Open(WM4_MINOR_GENLOCK);
  EXPECT_TRUE(fake->Enabled() & WM4_INT_GENLOCK);
  EXPECT_EQ(WM4Glk_Release(&a->inode, &a->file), 0);
  EXPECT_TRUE(fake->Enabled() & WM4_INT_GENLOCK);  // the other user still waits on it
  EXPECT_EQ(WM4Glk_Release(&b->inode, &b->file), 0);
  EXPECT_FALSE(fake->Enabled() & WM4_INT_GENLOCK);
  // The first release took the context away from the file, so a second one is refused instead of
  // being counted as another user leaving.
  EXPECT_EQ(WM4Glk_Release(&b->inode, &b->file), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Cannot retrieve uart context"));
  // A genlock node reached through another minor is refused.
  Wm4Node wrong(board->Glk_X.pCdev, board->BaseDevice, WM4_MINOR_TIMECODE);
  // The number in the message is counted from the genlock's own minor, and the timecode minor is
  // the next one, hence 1. The refused open must not switch the interrupt source on either.
  EXPECT_EQ(WM4Glk_Open(&wrong.inode, &wrong.file), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Invalid Device Nb : 1"));
  EXPECT_FALSE(fake->Enabled() & WM4_INT_GENLOCK);
}

struct GlkFixture : Wm4Fixture {
  void SetUp() override {
    Wm4Fixture::SetUp();
    Probe();
    node = Open(WM4_MINOR_GENLOCK);
  }
  long Ioctl(unsigned cmd, void* p) { return WM4Glk_IoControl(&node->file, cmd, Arg(p)); }
  // The record holds the timeout first and the line second, the reverse of this helper's
  // parameters.
  long Wait(uint32_t line, uint32_t timeoutMs) {
    GENLOCK_WAITFORINTERRUPT_IOCTL w{timeoutMs, line};
    return Ioctl(IOCTL_GENLOCK_WAITFORINTERRUPT, &w);
  }
  std::shared_ptr<Wm4Node> node;
};

TEST_F(GlkFixture, WaitProgramsTheLineAndEndsOnTheInterrupt) {
  EXPECT_EQ(Wait(512, 10), -EINVAL);
  EXPECT_EQ(Wait(301, 0), -ETIMEDOUT);
  EXPECT_EQ(fake->GenlockRegister(4), 1);
  EXPECT_EQ(fake->GenlockRegister(5), 150);
  // The interrupt is delayed so that the main thread is already waiting. One raised too early
  // would be discarded, and the wait would then run to its timeout.
  std::thread line([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fake->GenlockInterrupt();
  });
  EXPECT_EQ(Wait(100, 5000), 0);
  line.join();
  // An interrupt that came before the call is discarded: the wait needs the next one.
  fake->GenlockInterrupt();
  EXPECT_EQ(Wait(100, 10), -ETIMEDOUT);
  drvshim::SignalNextWait();
  EXPECT_EQ(Wait(100, 5000), -ERESTARTSYS);

  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.NbWait_U32, 4u);  // the refused line is not counted
  EXPECT_EQ(info.NbSameLine_U32, 2u);
  EXPECT_EQ(info.NbLine_U32, 2u);
  EXPECT_EQ(info.pLine_U32[0], 301u);
  EXPECT_EQ(info.pLine_U32[1], 100u);
  EXPECT_EQ(info.pLine_U32[2], 0xFFFFFFFFu);
  EXPECT_EQ(info.NbTotalInterrupt_U32, 2u);
  EXPECT_EQ(info.LastPeriod_U32, 0u);  // the PCIe handler only counts
}

TEST_F(GlkFixture, FourDistinctLinesAreKept) {
  // Five distinct lines for four places: 10, 20, 30 and 40 are kept in the order they came, the
  // repeated 10 takes no new place, and 50 shows up only as the last line. All six calls count as
  // waits.
  for (uint32_t l : {10u, 20u, 10u, 30u, 40u, 50u}) EXPECT_EQ(Wait(l, 0), -ETIMEDOUT);
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
  // The reset takes effect after the record is filled: this call still returns the old counts and
  // the next one the cleared ones. The minimum wait is cleared to the largest value, so that the
  // next measured wait can replace it.
  info.Reset_U8 = 1;
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.NbLine_U32, 4u);
  EXPECT_EQ(info.pLine_U32[3], 40u);
  EXPECT_EQ(info.LastLine_U32, 50u);
  EXPECT_EQ(info.NbWait_U32, 6u);
  info = {};
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.NbWait_U32, 0u);
  EXPECT_EQ(info.MinWait_U32, 0xFFFFFFFFu);
  EXPECT_EQ(info.pLine_U32[0], 0xFFFFFFFFu);
}

TEST_F(GlkFixture, VideoStandardOnTheNewerGenlockOnly) {
  GENLOCK_SETVIDEOSTANDARD_IOCTL s{};
  s.Is50Hz_U8 = 1;
  s.GenlockMode_S32 = 2;
  s.CodecVideoMode_S32 = 3;
  s.PhaseHd_S32 = 1000;
  s.PhaseSd_S16 = -5;
  s.ModeFlag_U32 = 1;
  s.PtpMaster_U8 = 5;
  s.pValue_U32[0] = 0x11;
  s.pValue_U32[1] = 0x22;
  s.pValue_U32[2] = 0x33;
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_SETVIDEOSTANDARD, &s), 0);
  // The record is also the answer: the first two values come back as sent, the third as 0, and the
  // fourth carries the mode byte that was written to the board.
  EXPECT_EQ(s.pValue_U32[0], 0x11u);
  EXPECT_EQ(s.pValue_U32[1], 0x22u);
  EXPECT_EQ(s.pValue_U32[2], 0u);
  EXPECT_EQ(s.pValue_U32[3], 0x23u);  // mode 2, 50 Hz, mode flag
  EXPECT_EQ(fake->GenlockRegister(3), 0x23);
  EXPECT_EQ(fake->GenlockRegister(18), 0x23);
  EXPECT_EQ(fake->GenlockRegister(6), 0x05);
  // The driver adds 77 to the requested phase before writing it. 1000 + 77 = 1077 = 0x435, so
  // register 0 gets 0x35, register 1 gets 0x04 and register 2 gets 0x80, its top bit being set on
  // top of the phase bits. The live information still reports the requested 1000.
  const uint32_t phase = 1000 + 77;
  EXPECT_EQ(fake->GenlockRegister(2), ((phase >> 16) & 0x7F) | 0x80);
  EXPECT_EQ(fake->GenlockRegister(1), (phase >> 8) & 0xFF);
  EXPECT_EQ(fake->GenlockRegister(0), phase & 0xFF);
  EXPECT_TRUE(drvshim::LogContains("wm4: Glk> dbg11-> Ph 1077"));
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.PhaseHd_S32, 1000);
  EXPECT_EQ(info.PhaseSd_S16, -5);

  // With this revision value the command is refused. The log shows the inner result, -22, but the
  // caller of the ioctl sees -EFAULT.
  fake->At(WM4_REG_GLK_REVISION) = 0xC5;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_SETVIDEOSTANDARD, &s), -EFAULT);
  EXPECT_TRUE(drvshim::LogContains("IOCTL_GENLOCK_SETVIDEOSTANDARD, SetupVideoStandard failed, Res:-22"));
}

TEST_F(GlkFixture, StatusRegistersAndSmallCommands) {
  fake->SetGenlockRegister(1, 0x85);
  fake->SetGenlockRegister(0, 0x02);
  fake->SetGenlockRegister(2, 0x12);
  fake->SetGenlockRegister(3, 0x13);
  fake->SetGenlockRegister(6, 0x16);
  GENLOCK_GETSTATUS_IOCTL st{};
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETSTATUS, &st), 0);
  EXPECT_EQ(st.Line_U16, (5 << 2) | 2);
  EXPECT_EQ(st.Field_U8, 1);
  EXPECT_EQ(st.Reg2_U8, 0x12);
  EXPECT_EQ(st.Reg3_U8, 0x13);
  EXPECT_EQ(st.Reg6_U8, 0x16);

  fake->At(WM4_REG_HOTSWAP) = 0x02;
  GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL psu{};
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS, &psu), 0);
  // Bit 0 of the register goes to the first status and bit 1 to the second, so 0x02 reads as 0 and
  // 1.
  EXPECT_EQ(psu.Status0_U8, 0);
  EXPECT_EQ(psu.Status1_U8, 1);

  GENLOCK_ACCESSQUADIOREGISTER_IOCTL q{};
  q.Operation_U32 = 4;
  q.Value_U8 = 0x5A;
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_ACCESSQUADIOREGISTER, &q), 0);
  EXPECT_EQ(fake->At(WM4_REG_GENLOCK + 15), 0x5A);
  q.Operation_U32 = 5;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_ACCESSQUADIOREGISTER, &q), -EFAULT);
  EXPECT_TRUE(drvshim::LogContains("AccessQuadIoRegister failed, Res:-22"));

  GENLOCK_GETVERSION_IOCTL v{};
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETVERSION, &v), 0);
  EXPECT_EQ(v.Version_X.Major_U8, 1);
  EXPECT_EQ(v.Version_X.Minor_U8, 2);
  EXPECT_EQ(v.Version_X.Build_U16, 7);
  GENLOCK_GETDEVICECONFIG_IOCTL c{};
  // Preset to a nonzero value, so the 0 checked below must have been written by the driver.
  c.DebugIo_U8 = 9;
  ASSERT_EQ(Ioctl(IOCTL_GENLOCK_GETDEVICECONFIG, &c), 0);
  EXPECT_EQ(c.SysIntr_S32, static_cast<int32_t>(FakeWm4Board::kIrq));
  EXPECT_EQ(c.DebugIo_U8, 0);

  uint32_t word = 0;
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_INITIALIZE, &word), 0);
  EXPECT_EQ(Ioctl(IOCTL_GENLOCK_SHUTDOWN, &word), 0);
  EXPECT_EQ(Ioctl(0x40046C7Fu, &word), -ENOTTY);
  EXPECT_TRUE(drvshim::LogContains("wm4: WM4Glk_IoControl : Unknown IOCTL(40046C7F)"));
  EXPECT_EQ(WM4Glk_IoControl(&node->file, IOCTL_GENLOCK_GETSTATUS, 0), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("invalid param supplied"));
  EXPECT_EQ(WM4Glk_IoControl(&node->file, IOCTL_GENLOCK_GETSTATUS, BadArg()), -EFAULT);
  EXPECT_TRUE(drvshim::LogContains("IOCTL_GENLOCK_GETSTATUS, failed, Res:12"));
}

// ---- timecode node ----

struct LtcFixture : Wm4Fixture {
  void SetUp() override {
    Wm4Fixture::SetUp();
    Probe();
    node = Open(WM4_MINOR_TIMECODE);
  }
  // Puts one record into the timecode registers: nine bytes counting up from first, a status word
  // of 0x1234 stored low byte first, a spurious count of 3 and the ready flag. A read takes the
  // flag away, so a further read that should find data needs another call.
  void Ready(uint8_t first) {
    for (int i = 0; i < 9; ++i) fake->At(WM4_REG_TC_DECODED + i) = static_cast<uint8_t>(first + i);
    fake->At(WM4_REG_TC_STATUS) = 0x34;
    fake->At(WM4_REG_TC_STATUS + 1) = 0x12;
    fake->At(WM4_REG_TC_SPURIOUS) = 3;
    fake->At(WM4_REG_TC_READY) = 1;
  }
  ssize_t Read(uint8_t* buf, size_t n) { return WM4Ltc_Read(&node->file, reinterpret_cast<char*>(buf), n, nullptr); }
  std::shared_ptr<Wm4Node> node;
};

TEST_F(LtcFixture, ReadGivesTenBytesWhenARecordIsReady) {
  uint8_t buf[16];
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  // A read needs room for the full ten bytes, nine of data and a closing zero. Too small a buffer
  // is an error, whereas having no record ready is a normal result of 0. A larger buffer is filled
  // up to ten bytes and left alone after that.
  EXPECT_EQ(Read(buf, 9), -EINVAL);
  EXPECT_EQ(Read(buf, 10), 0);  // nothing ready
  Ready(0x40);
  EXPECT_EQ(Read(buf, 16), 10);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(buf[i], 0x40 + i);
  EXPECT_EQ(buf[9], 0);
  EXPECT_EQ(buf[10], 0xEE);
  EXPECT_EQ(fake->At(WM4_REG_TC_READY) & 1, 0);
  EXPECT_EQ(fake->At(WM4_REG_TC_SPURIOUS), 0);

  Ready(0x50);
  // A record that changes while it is copied is copied again, so the caller does not get a mix of
  // two records. One change costs one more copy and the read still succeeds.
  fake->SetTimecodeRewrites(1);
  EXPECT_EQ(Read(buf, 10), 10);
  Ready(0x60);
  fake->SetTimecodeRewrites(3);  // keeps changing: nothing after three copies, the flag acknowledged
  EXPECT_EQ(Read(buf, 10), 0);
  EXPECT_EQ(fake->At(WM4_REG_TC_READY) & 1, 0);

  TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL info{};
  info.Reset_U8 = 1;
  ASSERT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, Arg(&info)), 0);
  // The read that returned nothing still added its 3 to the total, because the board's counter is
  // picked up even when no stable copy was obtained.
  EXPECT_EQ(info.NbSpurious_U32, 3u + 3u + 3u);  // accumulated: one count per record set up
  EXPECT_EQ(info.LastStatus_U32, 0x1234u);
  EXPECT_EQ(info.NbCopy_U32, 0u);
  info = {};
  ASSERT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, Arg(&info)), 0);
  EXPECT_EQ(info.NbSpurious_U32, 0u);
}

TEST_F(LtcFixture, WriteAndLockResults) {
  uint8_t rec[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(WM4Ltc_Write(&node->file, reinterpret_cast<char*>(rec), 8, nullptr), -EINVAL);
  // A record is nine bytes: fewer are refused, more are accepted but the return value says that
  // nine were used. A bad pointer gives -EIO on this node, while the serial write answers -EFAULT.
  EXPECT_EQ(WM4Ltc_Write(&node->file, reinterpret_cast<char*>(rec), 12, nullptr), 9);
  EXPECT_TRUE(std::equal(rec, rec + 9, fake->Bar() + WM4_REG_TC_GENERATE));
  EXPECT_EQ(WM4Ltc_Write(&node->file, reinterpret_cast<char*>(BadArg()), 9, nullptr), -EIO);
  drvshim::FailNext("mutex_lock_interruptible", -EINTR);
  EXPECT_EQ(WM4Ltc_Write(&node->file, reinterpret_cast<char*>(rec), 9, nullptr), -EINTR);
  drvshim::FailNext("mutex_lock_interruptible", -EINTR);
  uint8_t buf[10];
  EXPECT_EQ(Read(buf, 10), -EINTR);
  EXPECT_TRUE(drvshim::LogContains("mutex_lock_interruptible has been interrupted"));
}

TEST_F(LtcFixture, Commands) {
  TIMECODE_GETVERSION_IOCTL v{};
  ASSERT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_GETVERSION, Arg(&v)), 0);
  EXPECT_EQ(v.Version_X.Build_U16, 7);
  EXPECT_EQ(v.SecondVersion_X.Major_U8, 4);
  EXPECT_EQ(v.BoardRevision_U8, 0x31);
  EXPECT_EQ(v.FpgaAVersion_U8, 0x47);
  EXPECT_EQ(v.FpgaBVersion_U8, 0x02);
  EXPECT_EQ(v.IoBoardRevision_U8, 0xD2);
  TIMECODE_SETUPDEVICE_IOCTL s{0x07FF};
  ASSERT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_SETUPDEVICE, Arg(&s)), 0);
  EXPECT_EQ(s.Setup_U16, 0x07FF);
  TIMECODE_GETDEVICECONFIG_IOCTL c{};
  ASSERT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_GETDEVICECONFIG, Arg(&c)), 0);
  EXPECT_EQ(c.SysIntr_S32, static_cast<int32_t>(FakeWm4Board::kIrq));
  uint32_t word = 0;
  EXPECT_EQ(WM4Ltc_IoControl(&node->file, 0x40046B7Fu, Arg(&word)), -ENOTTY);
  EXPECT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_GETVERSION, BadArg()), -EFAULT);
  // copy_to_user returns the number of bytes it could not copy, so Res:24 is a byte count and not
  // an error code.
  EXPECT_TRUE(drvshim::LogContains("IOCTL_TIMECODE_GETVERSION, copy_to_user failed, Res:24"));
  EXPECT_EQ(WM4Ltc_Release(&node->inode, &node->file), 0);
  // A file without a context answers -EINVAL. That differs from a file still open after the
  // board's removal, which keeps its context and answers -ENODEV.
  EXPECT_EQ(WM4Ltc_IoControl(&node->file, IOCTL_TIMECODE_GETVERSION, Arg(&v)), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Cannot retrieve device context"));
}

TEST_F(Wm4Fixture, SharedRamNodeCommands) {
  Probe();
  auto ram = Open(WM4_MINOR_COMRAM);
  COMRAM_GETVERSION_IOCTL v;
  // Filled with ones first, so the zeros checked below prove that the driver wrote the fields and
  // did not just leave them alone.
  memset(&v, 0xFF, sizeof v);
  ASSERT_EQ(WM4Comram_IoControl(&ram->file, IOCTL_COMRAM_GETVERSION, Arg(&v)), 0);
  EXPECT_EQ(v.Version_X.Major_U8 + v.Version_X.Minor_U8 + v.Version_X.Build_U16 + v.Reserved_U8[0], 0);
  COMRAM_GETDEVICECONFIG_IOCTL c{};
  ASSERT_EQ(WM4Comram_IoControl(&ram->file, IOCTL_COMRAM_GETDEVICECONFIG, Arg(&c)), 0);
  EXPECT_EQ(c.SysIntr_S32, -1);
  EXPECT_EQ(c.pZone_X[0].Base_U32, 0u);
  EXPECT_EQ(c.pZone_X[0].Length_U32, 0x8000u);
  // The second zone is the same page that the base node maps through its special offset 0x80000000
  // + 0x1B000.
  EXPECT_EQ(c.pZone_X[1].Base_U32, 0x1B000u);
  EXPECT_EQ(c.pZone_X[1].Length_U32, 0x1000u);
  EXPECT_EQ(c.pZone_X[1].IoSpace_U8, 0);
  uint8_t live = 1;
  ASSERT_EQ(WM4Comram_IoControl(&ram->file, IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, Arg(&live)), 0);
  // The command succeeds without touching the caller's byte.
  EXPECT_EQ(live, 1);
  uint32_t word = 0;
  for (unsigned cmd : {IOCTL_COMRAM_INITIALIZE, IOCTL_COMRAM_SHUTDOWN, IOCTL_COMRAM_SETTESTDEBUGPARAM})
    EXPECT_EQ(WM4Comram_IoControl(&ram->file, cmd, Arg(&word)), 0);
  EXPECT_EQ(WM4Comram_IoControl(&ram->file, 0x40046E7Fu, Arg(&word)), -ENOTTY);
}

// ---- serial ports ----

struct UartFixture : Wm4Fixture {
  void SetUp() override {
    Wm4Fixture::SetUp();
    Probe();
    // Six nodes only: the seventh serial port carries the crash log and refuses to be opened.
    for (unsigned k = 0; k < 6; ++k) nodes[k] = Open(WM4_MINOR_UART + k);
  }
  long Ioctl(int k, unsigned cmd, void* p) { return WM4DspUart_IoControl(&nodes[k]->file, cmd, Arg(p)); }
  // Fills a set-up record with defaults the driver accepts. An interrupt mask of 0 is refused, so
  // 1 is the default. Mode 0 leaves the receive threshold at 1 and the timeout at 0; mode 2 puts
  // the value into the threshold, mode 1 into the timeout.
  long Setup(int k, uint32_t baud, char parity, uint8_t lineOption, uint32_t mode = 0, uint32_t value = 0,
             uint8_t intMask = 1) {
    DSPUART_SETUPDEVICE_IOCTL s{};
    s.BaudRate_U32 = baud;
    s.Parity_c = parity;
    s.IntMask_U8 = intMask;
    s.LineOption_U8 = lineOption;
    s.EnhancedMode_U32 = mode;
    s.EnhancedValue_U32 = value;
    return Ioctl(k, IOCTL_DSPUART_SETUPDEVICE, &s);
  }
  uint8_t Reg(int k, int reg) { return fake->At(WM4_REG_UART(k) + reg); }
  ssize_t Read(int k, uint8_t* buf, size_t n) {
    return WM4DspUart_Read(&nodes[k]->file, reinterpret_cast<char*>(buf), n, nullptr);
  }
  ssize_t Write(int k, const std::vector<uint8_t>& data) {
    return WM4DspUart_Write(&nodes[k]->file, reinterpret_cast<const char*>(data.data()), data.size(), nullptr);
  }
  long Wait(int k, uint32_t timeoutMs) {
    DSPUART_WAITFORINTERRUPT_IOCTL w{timeoutMs, 0, {}};
    return Ioctl(k, IOCTL_DSPUART_WAITFORINTERRUPT, &w);
  }
  std::shared_ptr<Wm4Node> nodes[6];
};

struct LineCase {
  uint32_t baud;
  char parity;
  uint8_t lineOption;
  uint16_t divisor;
  uint8_t line;
};
class UartLine : public UartFixture, public ::testing::WithParamInterface<LineCase> {};
TEST_P(UartLine, DivisorAndLineControl) {
  const auto& c = GetParam();
  ASSERT_EQ(Setup(1, c.baud, c.parity, c.lineOption), 0);
  EXPECT_EQ(readw(fake->Bar() + WM4_REG_UART(1) + WM4_UART_DIVISOR), c.divisor);
  EXPECT_EQ(Reg(1, WM4_UART_LINE), c.line);
  EXPECT_EQ(fake->Port(1).statusWrites.back(), 0xFF);
  EXPECT_EQ(Reg(1, WM4_UART_RX_THRESHOLD), 1);
  EXPECT_EQ(Reg(1, WM4_UART_RX_TIMEOUT), 0);
  EXPECT_TRUE(fake->Enabled() & (1u << 1));
}
// The divisor is 125000000 / baud rounded to nearest by adding half the baud first: (4800 +
// 125000000) / 9600 = 13021, where plain division would give 13020. The line values fit a sum of
// parity, 0 for N, 8 for E and 12 for O, and 1 for option 0 or 2 for options 1 and 5: E with
// option 1 is 8 + 2 = 10, O with option 5 is 12 + 2 = 14.
INSTANTIATE_TEST_SUITE_P(Lines, UartLine,
                         ::testing::Values(LineCase{9600, 'N', 0, 13021, 1}, LineCase{9600, 'E', 1, 13021, 10},
                                           LineCase{38400, 'O', 0, 3255, 13}, LineCase{115200, 'O', 5, 1085, 14}));

TEST_F(UartFixture, SetUpRecordChecks) {
  EXPECT_EQ(Setup(0, 9600, 'N', 0, 0, 0, 0), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("IntMask_U8 is not 0x1"));
  EXPECT_FALSE(fake->Enabled() & 1);
  // A baud rate of 0 has to be refused before the divisor is worked out, since the rate is what it
  // divides by.
  EXPECT_EQ(Setup(0, 0, 'N', 0), -EINVAL);
  ASSERT_EQ(Setup(0, 9600, 'N', 0, 2, 16), 0);
  EXPECT_EQ(Reg(0, WM4_UART_RX_THRESHOLD), 16);
  EXPECT_EQ(Reg(0, WM4_UART_RX_TIMEOUT), 0);
  // Changing the mode also clears the setting of the previous one: the threshold of 16 goes back
  // to 0 when the timeout of 40 is set. Closing the port then clears the timeout and switches the
  // interrupt source off.
  ASSERT_EQ(Setup(0, 9600, 'N', 0, 1, 40), 0);
  EXPECT_EQ(Reg(0, WM4_UART_RX_THRESHOLD), 0);
  EXPECT_EQ(Reg(0, WM4_UART_RX_TIMEOUT), 40);
  uint32_t word = 0;
  EXPECT_EQ(Ioctl(0, IOCTL_DSPUART_CLOSEPORT, &word), 0);
  EXPECT_FALSE(fake->Enabled() & 1);
  EXPECT_EQ(Reg(0, WM4_UART_RX_TIMEOUT), 0);
}

TEST_F(UartFixture, TaskletMovesWhatTheUartHoldsInBursts) {
  ASSERT_EQ(Setup(3, 9600, 'N', 0), 0);
  std::vector<uint8_t> bytes(300);
  // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so a lost, doubled or
  // swapped burst would show in the comparison. A single tasklet run must fetch all 300 bytes, as
  // no second one is scheduled.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(fake->Receive(3, bytes));
  EXPECT_EQ(drvshim::RunTasklets(), 1);
  EXPECT_EQ(drvshim::RunTasklets(), 0);
  std::vector<uint8_t> got(300);
  EXPECT_EQ(Read(3, got.data(), got.size()), 300);
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(fake->Port(3).rx.empty());
}

TEST_F(UartFixture, TaskletLeavesBytesInTheUartWhenTheFifoIsFull) {
  ASSERT_EQ(Setup(2, 9600, 'N', 0), 0);
  // The receive FIFO holds 4096 bytes. Of the 4196 sent, 4096 are moved and 100 stay in the UART,
  // so a slow reader does not make the tasklet throw data away.
  fake->Receive(2, std::vector<uint8_t>(WM4_UART_FIFO_SIZE + 100, 0x33));
  drvshim::RunTasklets();
  EXPECT_EQ(kfifo_len(&board->Uart_X.Port_X[2].RxFifo_X), static_cast<unsigned>(WM4_UART_FIFO_SIZE));
  EXPECT_EQ(fake->Port(2).rx.size(), 100u);
}

TEST_F(UartFixture, ErrorIndicationIsClearedAndNothingTakenThatRound) {
  ASSERT_EQ(Setup(4, 9600, 'N', 0), 0);
  fake->Port(4).errorLevel = true;
  fake->Port(4).status = 0x80;
  // The set-up has already written to the status register, so the list is emptied to leave just
  // what the tasklet writes. The three bytes stay in the UART during the error round and need a
  // new interrupt to be fetched.
  fake->Port(4).statusWrites.clear();
  fake->Receive(4, {1, 2, 3});
  drvshim::RunTasklets();
  EXPECT_EQ(fake->Port(4).statusWrites, std::vector<uint8_t>{0xC0});
  EXPECT_EQ(kfifo_len(&board->Uart_X.Port_X[4].RxFifo_X), 0u);
  fake->Raise(1u << 4);  // next time the bytes come
  drvshim::RunTasklets();
  EXPECT_EQ(kfifo_len(&board->Uart_X.Port_X[4].RxFifo_X), 3u);
}

TEST_F(UartFixture, ReadTakesExactlyTheCountOrNothing) {
  ASSERT_EQ(Setup(0, 9600, 'N', 0), 0);
  fake->Receive(0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  drvshim::RunTasklets();
  uint8_t buf[16] = {};
  // Ten bytes are asked for and nine are held: the read returns 0 and leaves the FIFO as it was,
  // with no short read.
  EXPECT_EQ(Read(0, buf, 10), 0);
  EXPECT_EQ(kfifo_len(&board->Uart_X.Port_X[0].RxFifo_X), 9u);
  EXPECT_EQ(Read(0, buf, 4), 4);
  EXPECT_EQ(buf[3], 4);
  EXPECT_EQ(Read(0, reinterpret_cast<uint8_t*>(BadArg()), 2), -EFAULT);
  drvshim::FailNext("mutex_lock_interruptible", -EINTR);
  EXPECT_EQ(Read(0, buf, 2), -EINTR);
  // Four of the nine bytes were read before, and the last five are still there after the bad
  // pointer and the interrupted lock, so neither of those failures used up data.
  EXPECT_EQ(Read(0, buf, 5), 5);
  EXPECT_EQ(buf[4], 9);
}

TEST_F(UartFixture, WriteNeedsRoomForEveryByte) {
  // Free space is reported in units of four bytes, so 2 units take 8 bytes. Nine bytes are refused
  // as a whole and nothing is sent. At 255 units there is room for 1020, enough for the 1000
  // below.
  fake->Port(5).txFreeUnits = 2;  // 8 bytes
  std::vector<uint8_t> nine(9, 0x41);
  EXPECT_EQ(Write(5, nine), -ENOSPC);
  EXPECT_TRUE(fake->Port(5).tx.empty());
  EXPECT_TRUE(drvshim::LogContains("(5) : not enough space"));
  std::vector<uint8_t> eight{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Write(5, eight), 8);
  EXPECT_EQ(fake->Port(5).tx, eight);
  fake->Port(5).txFreeUnits = 255;
  std::vector<uint8_t> big(1000, 0x5A);
  EXPECT_EQ(Write(5, big), 1000);
  EXPECT_EQ(fake->Port(5).tx.size(), 1008u);
  EXPECT_EQ(WM4DspUart_Write(&nodes[5]->file, reinterpret_cast<const char*>(BadArg()), 4, nullptr), -EFAULT);
  drvshim::FailNext("mutex_lock_interruptible", -EINTR);
  EXPECT_EQ(Write(5, eight), -EINTR);
}

TEST_F(UartFixture, WaitEndsOnDataOfAnyPortAndASignalIsNoData) {
  ASSERT_EQ(Setup(1, 9600, 'N', 0), 0);
  EXPECT_EQ(Wait(0, 0), -ETIMEDOUT);
  EXPECT_EQ(Wait(0, 10), -ETIMEDOUT);
  fake->Receive(1, {7});
  drvshim::RunTasklets();
  // The data arrived before this call and still ends the wait, unlike on the genlock node, where
  // an earlier interrupt is discarded. The wait uses the event up, so the next one needs the byte
  // sent by the thread.
  EXPECT_EQ(Wait(0, 1000), 0);  // the event is shared by all ports
  std::thread tasklet([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fake->Receive(1, {8});
    drvshim::RunTasklets();
  });
  EXPECT_EQ(Wait(2, 5000), 0);
  tasklet.join();
  drvshim::SignalNextWait();
  EXPECT_EQ(Wait(2, 5000), -ERESTARTSYS);
  DSPUART_WAITFORINTERRUPT_IOCTL w{};
  EXPECT_EQ(WM4DspUart_IoControl(&nodes[0]->file, IOCTL_DSPUART_WAITFORINTERRUPT, BadArg()), -EFAULT);
  (void)w;
}

TEST_F(UartFixture, BufferStatusAndLiveInformation) {
  ASSERT_EQ(Setup(2, 9600, 'N', 0), 0);
  fake->Receive(2, {1, 2, 3, 4});
  drvshim::RunTasklets();
  fake->Port(2).rx.assign(5, 0);  // five more waiting in the UART
  fake->Port(2).txFreeUnits = 100;
  DSPUART_GETPORTBUFFERSTATUS_IOCTL recs[6]{};
  recs[0].PortMask_U32 = 0x3F;
  recs[0].Reset_U32 = 1;
  recs[1].Port_U32 = 0xEEEE;
  ASSERT_EQ(Ioctl(2, IOCTL_DSPUART_GETPORTBUFFERSTATUS, recs), 0);
  // The mask asks for six ports, but one record comes back, for the port of the node the command
  // was sent to. The marker in the second record shows that nothing was written past the first.
  // The mask and the reset field are returned as sent.
  EXPECT_EQ(recs[0].Port_U32, 2u);
  EXPECT_EQ(recs[0].RxFifoLevel_U32, 4u);
  EXPECT_EQ(recs[0].RxFifoSize_U32, 4096u);
  // Both figures are in bytes: 100 free units of four make 400, and the full 255 units make 1020.
  EXPECT_EQ(recs[0].TxRingFree_U32, 400u);
  EXPECT_EQ(recs[0].TxRingSize_U32, 1020u);
  EXPECT_EQ(recs[0].NbRecord_U32, 1u);
  EXPECT_EQ(recs[0].PortMask_U32, 0x3Fu);
  EXPECT_EQ(recs[0].Reset_U32, 1u);
  EXPECT_EQ(recs[1].Port_U32, 0xEEEEu);

  fake->Port(3).errorLevel = true;
  fake->Port(3).status = 0x80;
  fake->Port(3).rx.assign(2, 0);
  DSPUART_GETDRIVERLIVEINFORMATION_IOCTL info;
  memset(&info, 0xAB, sizeof info);
  info.ResetMask_U32 = 0x8000003F;
  ASSERT_EQ(Ioctl(0, IOCTL_DSPUART_GETDRIVERLIVEINFORMATION, &info), 0);
  EXPECT_EQ(info.ResetMask_U32, 0u);
  EXPECT_EQ(info.Level_X[2].RxFifoLevel_U32, 4u);
  // This field carries the receive bytes still waiting in the UART, the five assigned above. The
  // four already moved by the tasklet are reported separately as the FIFO level.
  EXPECT_EQ(info.Level_X[2].TxRingLevel_U32, 5u);
  EXPECT_EQ(info.Level_X[3].TxRingLevel_U32, 0u);  // error flags set: reported as 0, status cleared
  EXPECT_FALSE(fake->Port(3).errorLevel);
  EXPECT_EQ(info.NbTotalInterrupt_U32, 0u);
}

TEST_F(UartFixture, VersionConfigurationAndNoOps) {
  DSPUART_GETVERSION_IOCTL v{};
  ASSERT_EQ(Ioctl(0, IOCTL_DSPUART_GETVERSION, &v), 0);
  EXPECT_EQ(v.Version_X.Build_U16, 7);
  EXPECT_EQ(v.DspVersion_X.Major_U8, 0);
  DSPUART_GETDEVICECONFIG_IOCTL c{};
  c.RxFifoSize_S32 = 5;
  ASSERT_EQ(Ioctl(0, IOCTL_DSPUART_GETDEVICECONFIG, &c), 0);
  EXPECT_EQ(c.SysIntr_S32, static_cast<int32_t>(FakeWm4Board::kIrq));
  EXPECT_EQ(c.RxFifoSize_S32, 0);
  uint8_t buf[256] = {};
  for (unsigned cmd : {IOCTL_DSPUART_INITIALIZE, IOCTL_DSPUART_SHUTDOWN, IOCTL_DSPUART_SETTESTDEBUGPARAM,
                       IOCTL_DSPUART_PRINTK})
    EXPECT_EQ(Ioctl(0, cmd, buf), 0);
  EXPECT_EQ(Ioctl(0, 0x40046D7Fu, buf), -ENOTTY);
  EXPECT_TRUE(drvshim::LogContains("wm4: WM4DspUart_IoControl : Unknown IOCTL(40046D7F)"));
  EXPECT_EQ(WM4DspUart_IoControl(&nodes[0]->file, IOCTL_DSPUART_GETDEVICECONFIG, BadArg()), -EFAULT);
  EXPECT_TRUE(drvshim::LogContains("IOCTL_DSPUART_GETDEVICECONFIG dspuart_0, copy_to_user failed, Res:24"));
  EXPECT_EQ(WM4DspUart_IoControl(&nodes[0]->file, IOCTL_DSPUART_GETVERSION, BadArg()), -EFAULT);
  EXPECT_TRUE(drvshim::LogContains(": IOCTL_DSPUART_GETVERSION, copy_to_user failed, Res:16"));
}

TEST_F(UartFixture, CrashPortNodeIsRefusedAndReleaseSwitchesThePortOff) {
  // The node exists, but the driver keeps the seventh port for the crash log, so the open must
  // fail and leave the port alone.
  auto crash = Open(WM4_MINOR_UART + 6, -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Invalid Device Nb : 6"));
  ASSERT_EQ(Setup(1, 9600, 'E', 0), 0);
  EXPECT_EQ(WM4DspUart_Release(&nodes[1]->inode, &nodes[1]->file), 0);
  // Release clears the line control that the set-up had written and switches the port's interrupt
  // source off, as no reader is left to take the data.
  EXPECT_EQ(Reg(1, WM4_UART_LINE), 0);
  EXPECT_FALSE(fake->Enabled() & (1u << 1));
}

TEST_F(UartFixture, CrashLogGoesToTheSeventhPortLineByLine) {
  // Empties the log of the messages from load and probe, which the dump would otherwise send out
  // first.
  drvshim::ClearLog();
  printk(KERN_ERR "first line\n");
  printk(KERN_ERR "second\n");
  ASSERT_TRUE(drvshim::KmsgDump());
  std::string out(fake->Port(6).tx.begin(), fake->Port(6).tx.end());
  // Line feed comes first and carriage return is added after it, for each line of the log.
  EXPECT_EQ(out, "first line\n\rsecond\n\r");
}

TEST_F(UartFixture, CrashLogDropsLinesWhenThePortStaysFull) {
  drvshim::ClearLog();
  printk(KERN_ERR "%s\n", std::string(100, 'x').c_str());
  printk(KERN_ERR "ok\n");
  fake->Port(6).txFreeUnits = 10;  // 40 bytes: the long line never fits
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(drvshim::KmsgDump());
  // The driver must stop waiting for room after a while and move on, because a crash dump that
  // blocks would hold up the dying system. The long line needs 102 bytes with its line ending and
  // the port offers 40; the short one needs 4 and still gets through.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  std::string out(fake->Port(6).tx.begin(), fake->Port(6).tx.end());
  EXPECT_EQ(out, "ok\n\r");
}

}  // namespace

namespace {

// Not built on Wm4Fixture, whose SetUp would already have loaded the module successfully before a
// fault could be armed.
class Wm4LoadFault : public ::testing::TestWithParam<const char*> {};
TEST_P(Wm4LoadFault, ModuleLoadUndoesTheEarlierSteps) {
  drvshim::Reset();
  struct file_operations fileOps {};
  Wm4FileOps fops{&fileOps, &fileOps, &fileOps, &fileOps, &fileOps};
  drvshim::FailNext(GetParam(), -ENOMEM);
  EXPECT_EQ(WM4_Load(&fops), -ENOMEM);
  // Counted before the unload, so that the failed load itself must have undone its earlier steps.
  auto live = drvshim::LiveObjects();
  EXPECT_EQ(live.classes + live.chrdevRegions + live.pciDrivers, 0);
  WM4_Unload();  // harmless after a failed load
  drvshim::Reset();
}
INSTANTIATE_TEST_SUITE_P(Steps, Wm4LoadFault,
                         ::testing::Values("class_create", "alloc_chrdev_region", "pci_register_driver"));

}  // namespace

}  // namespace Wm4TestsCases
}  // namespace
