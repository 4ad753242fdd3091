// DSP serial-port driver against the DSP stand-in: program download at load,
// mailbox commands, transmit ring, receive messages and FIFO, waits, buffer
// status, live information, test mode and the ioctl results.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "DriverTestSupport.h"
#include "dspuart_logic.h"
#include "fake_dsp.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DspUartTestsCases {

using drvshim::FakeDspBoard;
using drvtest::Arg;
using drvtest::BadArg;
using drvtest::Node;

namespace {

// Runs the DSP serial-port driver against FakeDspBoard, which plays the DSPs and their shared
// window. Prepare, usually reached through Load, builds the board, writes two program files and
// loads the driver from them. Afterwards Write fills a port's transmit ring, which TakeTx empties,
// while Receive delivers bytes as a DSP would and Read fetches them from the port's FIFO. The
// driver programs the DSPs during the load, so faults meant for that stage are set through
// Prepare's tweak. Checks look both at the driver's answers and at what the board recorded.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  // With seed 7, index 9 gives 63 + 1 + 1 = 65. The shifted term keeps the pattern from repeating
  // every 256 bytes: index 0 gives 1, index 256 gives 33.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * seed + (i >> 3) + 1);
  return v;
}

// There is no SetUp: each case calls Load or Prepare itself, since sizes and faults must be chosen
// before the driver loads.
struct DspUartFixture : ::testing::Test {
  void TearDown() override {
    // Nodes hold addresses inside the driver's state, so they go before the unload. After a failed
    // load the pointers are empty and reset does nothing.
    for (auto& n : nodes) n.reset();
    DSPUART_Unload();
    auto live = drvshim::LiveObjects();
    EXPECT_EQ(live.allocations, 0);
    EXPECT_EQ(live.devices + live.classes + live.cdevs + live.chrdevRegions + live.ioremaps + live.irqs, 0);
    // The driver works on the board's memory, so the board is destroyed only after the unload.
    board.reset();
    drvshim::Reset();
    // Both files must go first, because rmdir removes only an empty directory.
    std::remove((dir + DSPUART_BOOT_FILE).c_str());
    std::remove((dir + DSPUART_APP_FILE).c_str());
    ::rmdir(dir.c_str());
  }

  // The stream is a temporary, so the file is flushed and closed when the statement ends, before
  // the load opens it. Names are simply appended to dir, which therefore has to end in a slash.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& data) {
    std::ofstream(dir + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }

  // Board and files; `tweak` adjusts the DSPs before the load. Returns the load's status.
  int Prepare(size_t bootSize = DSPUART_BOOT_SIZE, int rxsize = 4096,
              const std::function<void(FakeDspBoard&)>& tweak = nullptr) {
    drvshim::Reset();
    drvshim::SetSleepDivisor(1000);
    board = std::make_unique<FakeDspBoard>();
    // Runs before DSPUART_Load because the download and start of each DSP happen inside that call.
    if (tweak) tweak(*board);
    // The process id keeps test processes that run side by side out of each other's files.
    dir = ::testing::TempDir() + "qrv_uart_" + std::to_string(::getpid()) + "/";
    ::mkdir(dir.c_str(), 0700);
    boot = Pattern(bootSize, 7);
    app = Pattern(DSPUART_APP_HEADER_SIZE + 1100, 11);
    WriteFile(DSPUART_BOOT_FILE, boot);
    WriteFile(DSPUART_APP_FILE, app);
    int sts = DSPUART_Load(&fops, dir.c_str(), 0, rxsize);
    // Null after a failed load, which the failure cases check.
    ctx = DSPUART_Context();
    return sts;
  }

  // Returns void because fatal assertions require it. One that fires ends Load but not the case
  // that called it.
  void Load(int rxsize = 4096) {
    ASSERT_EQ(Prepare(DSPUART_BOOT_SIZE, rxsize), 0);
    ASSERT_NE(ctx, nullptr);
    for (int k = 0; k < DSPUART_NB_PORT; ++k) {
      // Name and device-state index both use k, so the node's file and inode stand for the same
      // port.
      nodes[k] = std::make_unique<Node>("dspuart" + std::to_string(k), ctx->Head_X.DriverState_X, k);
      ASSERT_EQ(DSPUART_Open(nodes[k]->inode(), nodes[k]->file()), 0);
    }
  }

  long Ioctl(int k, unsigned cmd, void* p) { return DSPUART_IoControl(nodes[k]->file(), cmd, Arg(p)); }

  // Data bits, stop bits, interrupt mask and line option are fixed here, and the set-up case
  // expects the same values at the DSP. Failures met on the DSP side come back as positive
  // numbers, such as 5 or ETIMEDOUT, so callers compare with the exact value and not with "below
  // zero".
  long Setup(int k, uint32_t baud = 9600, char parity = 'E', uint32_t enhanced = 0, uint32_t value = 0) {
    DSPUART_SETUPDEVICE_IOCTL s{};
    s.BaudRate_U32 = baud;
    s.Parity_c = parity;
    s.DataBits_U8 = 7;
    s.StopBits_U8 = 2;
    s.IntMask_U8 = 1;
    s.LineOption_U8 = 3;
    s.EnhancedMode_U32 = enhanced;
    s.EnhancedValue_U32 = value;
    return Ioctl(k, IOCTL_DSPUART_SETUPDEVICE, &s);
  }

  // Uses the file's own position, which therefore adds up over the writes of a case.
  ssize_t Write(int k, const std::vector<uint8_t>& data) {
    return DSPUART_Write(nodes[k]->file(), reinterpret_cast<const char*>(data.data()), data.size(),
                         &nodes[k]->file()->f_pos);
  }

  std::vector<uint8_t> Read(int k, size_t n) {
    std::vector<uint8_t> out(n);
    ssize_t got = DSPUART_Read(nodes[k]->file(), reinterpret_cast<char*>(out.data()), n, &nodes[k]->file()->f_pos);
    EXPECT_GE(got, 0);
    // An error becomes an empty result; cast to size_t, a negative count would turn into an
    // enormous length.
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return out;
  }

  // Event 0 waits for received data and event 1 for the timer. A timeout of 0 only asks whether an
  // event is already pending.
  long Wait(int k, uint32_t timeoutMs, uint8_t event = 0) {
    DSPUART_WAITFORINTERRUPT_IOCTL w{timeoutMs, event, {}};
    return Ioctl(k, IOCTL_DSPUART_WAITFORINTERRUPT, &w);
  }

  // Asked through port 0 but covers every port. The reply carries the values from before the
  // reset, so a second call is needed to see its effect.
  DSPUART_GETDRIVERLIVEINFORMATION_IOCTL Info(uint32_t reset = 0) {
    DSPUART_GETDRIVERLIVEINFORMATION_IOCTL info{};
    info.ResetMask_U32 = reset;
    EXPECT_EQ(Ioctl(0, IOCTL_DSPUART_GETDRIVERLIVEINFORMATION, &info), 0);
    return info;
  }

  std::unique_ptr<FakeDspBoard> board;
  std::vector<uint8_t> boot, app;
  std::string dir;
  struct file_operations fops {};
  DspUartDeviceContext* ctx = nullptr;
  std::unique_ptr<Node> nodes[DSPUART_NB_PORT];
};

// ---- load ----

TEST_F(DspUartFixture, LoadStartsEveryDspWithBothPrograms) {
  Load();
  // The application file: its header, then chunks of 510 bytes, the last one padded to whole words.
  std::vector<uint8_t> expected = app;
  // After the header come 1100 bytes: 510 + 510 + 80. The last 80 are padded to 81, the next
  // multiple of 3, which adds one zero byte.
  expected.resize(DSPUART_APP_HEADER_SIZE + 1101, 0);
  for (int k = 0; k < DSPUART_NB_PORT; ++k) {
    auto& d = board->At(k);
    EXPECT_EQ(d.mode, FakeDspBoard::Mode::Application) << k;
    EXPECT_EQ(d.bootstrap, boot) << k;
    EXPECT_EQ(d.application, expected) << k;
    EXPECT_EQ(d.transfers, (std::vector<size_t>{144, 510, 510, 81})) << k;
    EXPECT_TRUE(drvshim::LogContains("Uart> DSPUART_Initialize: Download Dsp[" + std::to_string(k) + "] err 0"));
  }
  // One bit for each of the six DSPs, with DSP 0 in the highest: DSP k is 0x20 >> k. Holding DSP 2
  // in reset thus writes 0x3F - 0x08 = 0x37.
  EXPECT_EQ(board->ResetRegister(), 0x3F);
  // Each DSP is held in reset (its bit cleared) and released again, in order.
  EXPECT_EQ(board->ResetWrites(), (std::vector<uint8_t>{0x1F, 0x3F, 0x2F, 0x3F, 0x37, 0x3F, 0x3B, 0x3F, 0x3D, 0x3F,
                                                         0x3E, 0x3F}));
  EXPECT_TRUE(drvshim::LogContains("Uart> Bootstrap[2] version 1.4.102 (0)"));
  EXPECT_TRUE(drvshim::LogContains("Uart> Application[5] version 2.3.456 (0)"));
  EXPECT_TRUE(drvshim::LogContains("Uart> Interrupt disabled !"));
  // A depth of 0 means each disable made during the load was matched by an enable.
  EXPECT_EQ(drvshim::IrqDisableDepth(DSPUART_IRQ), 0);
  EXPECT_EQ(drvshim::LiveObjects().deviceNames.size(), 6u);

  DSPUART_GETVERSION_IOCTL v{};
  ASSERT_EQ(Ioctl(3, IOCTL_DSPUART_GETVERSION, &v), 0);
  EXPECT_EQ(v.Version_X.Major_U8, 1);
  EXPECT_EQ(v.DspVersion_X.Major_U8, 2);
  EXPECT_EQ(v.DspVersion_X.Minor_U8, 3);
  // The build number keeps its decimal digits in hex: 0x456 is what the log shows as 456.
  EXPECT_EQ(v.DspVersion_X.Build_U16, 0x456);
  DSPUART_GETDEVICECONFIG_IOCTL c{};
  ASSERT_EQ(Ioctl(0, IOCTL_DSPUART_GETDEVICECONFIG, &c), 0);
  EXPECT_EQ(c.SysIntr_S32, 7);
  EXPECT_EQ(c.Zone_X.Base_U32, DSPUART_WINDOW_BASE);
  EXPECT_EQ(c.Zone_X.Length_U32, DSPUART_WINDOW_SIZE);
  EXPECT_EQ(c.RxFifoSize_S32, 4096);
}

class DspUartBootSize : public DspUartFixture, public ::testing::WithParamInterface<size_t> {};
TEST_P(DspUartBootSize, BootstrapOfAnotherLengthFailsTheLoad) {
  EXPECT_EQ(DRIVER_LoadResult(Prepare(GetParam())), -EIO);
  // At most 512 bytes are read.
  EXPECT_TRUE(drvshim::LogContains("Uart> Bootstrap[0] read sts 5 nb " + std::to_string(std::min<size_t>(GetParam(), 512))));
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(board->ResetWrites().size(), 0u);  // no DSP was touched
}
// The 600-byte file is logged as 512, the reading limit; the other three are logged with their own
// length.
INSTANTIATE_TEST_SUITE_P(Sizes, DspUartBootSize, ::testing::Values(0, 503, 505, 600));

TEST_F(DspUartFixture, BootstrapThatDoesNotReadBackFailsTheLoad) {
  // DSPs are handled one after the other, so with the fault on DSP 1, DSP 0 has already been
  // through the whole download.
  EXPECT_EQ(DRIVER_LoadResult(Prepare(DSPUART_BOOT_SIZE, 4096,
                                      [](FakeDspBoard& b) { b.At(1).corruptBootstrap = true; })),
            -ENODEV);
  EXPECT_TRUE(drvshim::LogContains("Uart> Bootstrap[1] write check 14"));
  EXPECT_EQ(board->At(0).mode, FakeDspBoard::Mode::Application);  // started DSPs keep running
}

TEST_F(DspUartFixture, SilentDspStopsTheLoadAtItsVersionQuery) {
  EXPECT_EQ(DRIVER_LoadResult(Prepare(DSPUART_BOOT_SIZE, 4096, [](FakeDspBoard& b) { b.At(4).silent = true; })),
            -EIO);
  EXPECT_TRUE(drvshim::LogContains("Uart> DSPUART_Initialize: Download Dsp[4] err 3"));
  EXPECT_FALSE(drvshim::LogContains("Download Dsp[5]"));
  // An empty record shows that the load stopped at DSP 4 and never began on the next one.
  EXPECT_TRUE(board->At(5).bootstrap.empty());
  // The handler is freed and its line never enabled again (a kernel warning).
  EXPECT_FALSE(drvshim::IrqRequested(DSPUART_IRQ));
  EXPECT_FALSE(drvshim::LogContains("WARNING"));
}

TEST_F(DspUartFixture, RefusedTransferFailsTheLoad) {
  EXPECT_EQ(DRIVER_LoadResult(Prepare(DSPUART_BOOT_SIZE, 4096, [](FakeDspBoard& b) { b.At(0).failCommand = 1; })),
            -EIO);
  EXPECT_TRUE(drvshim::LogContains("Uart> Bootstrap[0] down3 end rts 31"));
}

// Receive sizes the module cannot use fail the load with a conventional error
// and no kernel warning, before any DSP is touched.
struct BadRxSize {
  int rxsize;
  // The error code after DRIVER_LoadResult, not the raw status that Prepare returns.
  int loadErr;
};
class DspUartBadRxSize : public DspUartFixture, public ::testing::WithParamInterface<BadRxSize> {};
TEST_P(DspUartBadRxSize, FailsTheLoadQuietly) {
  EXPECT_EQ(DRIVER_LoadResult(Prepare(DSPUART_BOOT_SIZE, GetParam().rxsize)), GetParam().loadErr);
  EXPECT_FALSE(drvshim::LogContains("WARNING"));
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(board->ResetWrites().size(), 0u);
}
// Zero and negative sizes are invalid as numbers, while the huge one is a legal number that fails
// only for lack of memory.
INSTANTIATE_TEST_SUITE_P(Sizes, DspUartBadRxSize,
                         ::testing::Values(BadRxSize{0, -EINVAL}, BadRxSize{-5, -EINVAL},
                                           BadRxSize{2000000000, -ENOMEM}));

TEST_F(DspUartFixture, ReceiveSizeIsReportedAsGivenAndRoundedDownInside) {
  // 1000 is rounded down to a power of two, 512. The three blocks bring 600 bytes, so the last 88
  // find no room, yet the configuration still reports the 1000 that was asked for.
  Load(1000);
  DSPUART_GETDEVICECONFIG_IOCTL c{};
  ASSERT_EQ(Ioctl(0, IOCTL_DSPUART_GETDEVICECONFIG, &c), 0);
  EXPECT_EQ(c.RxFifoSize_S32, 1000);
  ASSERT_EQ(Setup(0), 0);
  board->Receive(0, Pattern(200, 3));
  board->Receive(0, Pattern(200, 3));
  board->Receive(0, Pattern(200, 3));  // a FIFO of 512: the rest is dropped
  EXPECT_EQ(Read(0, 2000).size(), 512u);
}

TEST_F(DspUartFixture, UnusableReceiveSizeFailsTheLoad) {
  EXPECT_NE(Prepare(DSPUART_BOOT_SIZE, 0), 0);
  EXPECT_EQ(ctx, nullptr);
}

// ---- port set-up ----

TEST_F(DspUartFixture, SetUpConfiguresTheLinkAndOpensThePort) {
  Load();
  // Stale indices are planted so that the zeros found afterwards must come from the set-up.
  board->Block(2)[DSPUART_BLK_TX_WRITE] = 9;
  board->Block(2)[DSPUART_BLK_RX_READ] = 7;
  // The load has already sent commands to this DSP; clearing them leaves only those of the set-up.
  board->At(2).commands.clear();
  ASSERT_EQ(Setup(2, 38400, 'O'), 0);
  const auto& d = board->At(2);
  EXPECT_EQ(d.commands, (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(d.link.ringSize, 512);
  EXPECT_EQ(d.link.baud, 38400u);
  EXPECT_EQ(d.link.parity, 'O');
  EXPECT_EQ(d.link.dataBits, 7);
  EXPECT_EQ(d.link.stopBits, 2);
  EXPECT_EQ(d.link.intMask, 1);
  EXPECT_EQ(d.link.lineOption, 3);
  EXPECT_EQ(board->Block(2)[DSPUART_BLK_TX_WRITE], 0);
  EXPECT_EQ(board->Block(2)[DSPUART_BLK_RX_READ], 0);
  EXPECT_EQ(board->Block(2)[DSPUART_BLK_ACK], 0xFF);
  EXPECT_EQ(ctx->Port_X[2].Open_U8, 1);
  auto control = board->ControlWrites();
  // Fatal, because size() - 2 on a shorter vector would wrap round to a huge index.
  ASSERT_GE(control.size(), 2u);
  // Only the last two writes are compared, as earlier steps have written to the control register
  // too.
  EXPECT_EQ(control[control.size() - 2], 0);
  EXPECT_EQ(control.back(), 0x80);
  EXPECT_TRUE(drvshim::LogContains("Uart> DSPUART_SetupPort[2] 38400,7,O,2"));
}

TEST_F(DspUartFixture, EnhancedModeNeedsVersionTwoWithAMinor) {
  Load();
  board->At(1).commands.clear();
  // The board's default application version is 2.3, which passes. Command 4 then goes out between
  // the two commands of an ordinary set-up.
  ASSERT_EQ(Setup(1, 9600, 'N', 2, 40), 0);
  EXPECT_EQ(board->At(1).commands, (std::vector<uint8_t>{2, 4, 3}));
  EXPECT_EQ(board->At(1).enhancedMode, 2);
  EXPECT_EQ(board->At(1).enhancedValue, 40);

  // One version has too low a major number, the other a zero minor. They are set after the load
  // and still take effect, so set-up asks the DSP again and does not rely on the version seen at
  // load. It stops after that first command and leaves the port closed.
  for (auto v : {FakeDspBoard::Version{1, 9, 0}, FakeDspBoard::Version{2, 0, 0}}) {
    board->At(4).appVersion = v;
    board->At(4).commands.clear();
    EXPECT_EQ(Setup(4, 9600, 'N', 1, 5), EBADF);
    EXPECT_EQ(board->At(4).commands, (std::vector<uint8_t>{2}));
    EXPECT_EQ(ctx->Port_X[4].Open_U8, 0);
  }
  EXPECT_TRUE(drvshim::LogContains("Uart> DSPUART_SetupPort[4] ENHANCED V 2.0 To 5->Sts 9"));
}

// Each fault sits on a port of its own, so one result cannot disturb the next.
TEST_F(DspUartFixture, MailboxResults) {
  Load();
  board->At(0).busyPolls = 4;  // the DSP takes a few polls to answer
  EXPECT_EQ(Setup(0), 0);
  board->At(1).answerDelayUs = 3000;  // and answers from its own thread, while the driver polls
  EXPECT_EQ(Setup(1), 0);
  EXPECT_EQ(board->At(1).link.baud, 9600u);
  board->At(3).failCommand = 3;
  // The DSP's refusal comes back as a positive 5, unlike the negative codes for bad arguments.
  EXPECT_EQ(Setup(3), 5);
  EXPECT_EQ(ctx->Port_X[3].Open_U8, 0);
  board->At(5).silent = true;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Setup(5), ETIMEDOUT);
  // Only a lower bound is checked: the driver must wait a full second before giving up, and a slow
  // machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(ctx->Port_X[5].Open_U8, 0);
}

TEST_F(DspUartFixture, ClosePortSendsTheIdleLinkAndClosesWhateverTheResult) {
  Load();
  ASSERT_EQ(Setup(1), 0);
  // The argument carries no link settings, so the values expected below are the driver's own. They
  // replace the 7 data bits and 2 stop bits that Setup sent.
  uint32_t word = 0;
  EXPECT_EQ(Ioctl(1, IOCTL_DSPUART_CLOSEPORT, &word), 0);
  const auto& l = board->At(1).link;
  EXPECT_EQ(l.baud, 19200u);
  EXPECT_EQ(l.parity, 'N');
  EXPECT_EQ(l.dataBits, 8);
  EXPECT_EQ(l.stopBits, 1);
  EXPECT_EQ(l.intMask, 0);
  EXPECT_EQ(l.lineOption, 1);
  EXPECT_EQ(ctx->Port_X[1].Open_U8, 0);
  board->Receive(1, {1, 2, 3});
  EXPECT_TRUE(Read(1, 10).empty());  // a closed port's bytes are dropped

  ASSERT_EQ(Setup(2), 0);
  // Set only after the set-up, which uses command 3 as well and would fail before there was an
  // open port to close.
  board->At(2).failCommand = 3;
  EXPECT_EQ(Ioctl(2, IOCTL_DSPUART_CLOSEPORT, &word), 5);
  EXPECT_EQ(ctx->Port_X[2].Open_U8, 0);
}

// ---- transmit ----

TEST_F(DspUartFixture, TransmitRingHoldsAtMost511Bytes) {
  Load();
  // The ring has 512 places, and one stays empty so that a full ring does not look like an empty
  // one. A write that does not fit is refused whole, and the next check finds nothing in the ring.
  EXPECT_EQ(Write(0, Pattern(512, 5)), -ENOSPC);
  EXPECT_TRUE(board->TakeTx(0).empty());
  auto first = Pattern(511, 5);
  EXPECT_EQ(Write(0, first), 511);
  EXPECT_EQ(Write(0, {1}), -ENOSPC);
  EXPECT_EQ(board->TakeTx(0), first);
  // The next bytes wrap round the ring; the index is stored in both halves.
  auto second = Pattern(20, 9);
  EXPECT_EQ(Write(0, second), 20);
  EXPECT_EQ(board->TakeTx(0), second);
  uint8_t* b = board->Block(0);
  // 511 + 20 = 531 bytes have gone in, so the write index is 531 - 512 = 19, stored with its low
  // byte first.
  EXPECT_EQ(b[DSPUART_BLK_TX_WRITE] | (b[DSPUART_BLK_TX_WRITE + 1] << 8), 19);
  EXPECT_EQ(b[DSPUART_BLK_TX_WRITE + 2] | (b[DSPUART_BLK_TX_WRITE + 3] << 8), 19);
  // The position counts every accepted byte and does not wrap with the ring: 511 + 20. The refused
  // writes added nothing.
  EXPECT_EQ(nodes[0]->file()->f_pos, 531);
  EXPECT_EQ(DSPUART_Write(nodes[0]->file(), reinterpret_cast<const char*>(BadArg()), 4, &nodes[0]->file()->f_pos),
            -EFAULT);
}

TEST_F(DspUartFixture, HalfWrittenReadIndexIsReadAgain) {
  Load();
  board->SetTxReadIndex(3, 0);
  // Three reads show an index that is only half updated. The driver must repeat the read until it
  // settles, since a half-written index would give a wrong figure for the free space.
  board->At(3).tornTxReads = 3;
  EXPECT_EQ(Write(3, Pattern(100, 1)), 100);
  // A DSP whose index never settles: the write gives up instead of spinning.
  board->At(3).tornTxReads = 1000000;
  EXPECT_EQ(Write(3, Pattern(10, 1)), -EIO);
}

// ---- receive ----

TEST_F(DspUartFixture, DataBlocksAndCharactersReachTheFifo) {
  Load();
  ASSERT_EQ(Setup(4), 0);
  auto block = Pattern(300, 13);  // wraps round the 256-byte receive ring in two messages
  std::vector<uint8_t> first(block.begin(), block.begin() + 200), second(block.begin() + 200, block.end());
  EXPECT_TRUE(board->Receive(4, first));
  EXPECT_TRUE(board->Receive(4, second));
  // A single character comes with its message and not in a ring block, but it must still queue
  // behind the bytes that arrived earlier.
  EXPECT_TRUE(board->ReceiveChar(4, 'x', 0x04));
  EXPECT_TRUE(board->ReceiveChar(4, 'y', 0x0C));
  block.push_back('x');
  block.push_back('y');
  // The first read stops inside the first block, so the second has to join the rest of both blocks
  // and the two characters: 302 - 150 = 152 bytes.
  EXPECT_EQ(Read(4, 150), std::vector<uint8_t>(block.begin(), block.begin() + 150));
  EXPECT_EQ(Read(4, 1000), std::vector<uint8_t>(block.begin() + 150, block.end()));
  EXPECT_TRUE(Read(4, 10).empty());
  // Equal indices show that the driver has taken everything and given the ring space back to the
  // DSP.
  EXPECT_EQ(board->Block(4)[DSPUART_BLK_RX_READ], board->Block(4)[DSPUART_BLK_RX_WRITE]);
  EXPECT_EQ(board->Block(4)[DSPUART_BLK_MSG_TYPE], 1);
  auto control = board->ControlWrites();
  EXPECT_EQ(control.back(), 0x80);
}

struct MessageCase {
  uint8_t type;
  size_t field;  // word index in the port's counters
};
class DspUartMessages : public DspUartFixture, public ::testing::WithParamInterface<MessageCase> {};
TEST_P(DspUartMessages, EveryTypeIsCounted) {
  Load();
  ASSERT_EQ(Setup(5), 0);
  board->Message(5, GetParam().type);
  auto info = Info();
  // The counters are copied into plain words so that a case can name its field by index. Exactly
  // one word may be 1. Word 7 belongs to no row, so it must stay 0 in each case.
  uint32_t words[8];
  memcpy(words, &info.Counter_X[5], sizeof(words));
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(words[i], i == GetParam().field ? 1u : 0u) << i;
  EXPECT_EQ(info.NbTotalInterrupt_U32, 1u);
  EXPECT_NE(info.Port_X[5].LastIntTimeStamp_U64, 0u);
}
INSTANTIATE_TEST_SUITE_P(Types, DspUartMessages,
                         ::testing::Values(MessageCase{0x84, 0}, MessageCase{0x00, 1}, MessageCase{0x0C, 2},
                                           MessageCase{0x04, 3}, MessageCase{0x06, 4}, MessageCase{0x02, 5},
                                           MessageCase{0x37, 6}));

TEST_F(DspUartFixture, SpuriousInterruptIsOnlyCounted) {
  Load();
  EXPECT_TRUE(board->Spurious());
  EXPECT_TRUE(board->Timer());  // the timer is not enabled: spurious too
  auto info = Info();
  // Both interrupts appear in the total as well as in the spurious count.
  EXPECT_EQ(info.NbSpuriousInterrupt_U32, 2u);
  EXPECT_EQ(info.NbTotalInterrupt_U32, 2u);
  // The ignored timer interrupt must not leave an event behind for a timer wait.
  EXPECT_EQ(Wait(0, 0, 1), ETIMEDOUT);
}

TEST_F(DspUartFixture, TwoReadersOfOnePortShareTheBytesWithoutLossOrCopy) {
  Load();
  ASSERT_EQ(Setup(0), 0);
  std::atomic<bool> done{false};
  std::vector<uint8_t> got[2];
  std::thread readers[2];
  // r is captured by value because the loop changes it while threads are starting. Each thread
  // appends only to its own got[r], so the vectors need no lock.
  for (int r = 0; r < 2; ++r)
    readers[r] = std::thread([&, r] {
      // Each read gets a copy of the position, as the kernel's read path
      // passes one: the two readers never write the file's own.
      loff_t pos = 0;
      // done is tested before the FIFO: once it is true no more bytes can arrive, so an empty FIFO
      // is final. The bound on i keeps the test from hanging if the FIFO never empties.
      for (int i = 0; i < 200000 && !(done && kfifo_is_empty(&ctx->Port_X[0].RxFifo_X));
           ++i) {
        // Seven does not divide the 50-byte blocks, so reads cut across the borders between
        // messages.
        uint8_t buf[7];
        ssize_t n = DSPUART_Read(nodes[0]->file(), reinterpret_cast<char*>(buf), sizeof buf, &pos);
        if (n > 0) got[r].insert(got[r].end(), buf, buf + n);
      }
    });
  // Which reader gets which byte is left open, so only the contents are compared. A multiset keeps
  // repeated values apart, so a byte delivered twice shows as well as a lost one.
  std::multiset<uint8_t> sent;
  // 40 blocks of 50 make 2000 bytes, which fit the 4096-byte FIFO even if neither reader has run
  // yet, so nothing can be dropped for lack of room.
  for (int m = 0; m < 40; ++m) {
    auto bytes = Pattern(50, static_cast<unsigned>(m + 1));
    sent.insert(bytes.begin(), bytes.end());
    board->Receive(0, bytes);
  }
  done = true;
  for (auto& t : readers) t.join();
  std::multiset<uint8_t> received(got[0].begin(), got[0].end());
  received.insert(got[1].begin(), got[1].end());
  EXPECT_EQ(received, sent);
}

// ---- waits ----

TEST_F(DspUartFixture, DataWaitEndsWhenBytesArrive) {
  Load();
  ASSERT_EQ(Setup(2), 0);
  std::thread line([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    board->Receive(2, {0x41});
  });
  // The data comes after about 20 ms, so the five seconds run out only if the wake-up is lost.
  EXPECT_EQ(Wait(2, 5000), 0);
  line.join();
  EXPECT_EQ(Read(2, 5), std::vector<uint8_t>{0x41});
  EXPECT_EQ(Wait(2, 0), ETIMEDOUT);  // the event was consumed
  EXPECT_EQ(Wait(2, 15), ETIMEDOUT);
  // A message that added nothing (closed port) is no data event.
  board->Receive(3, {1, 2});
  EXPECT_EQ(Wait(3, 0), ETIMEDOUT);
  // Makes the shim report a signal to the next wait, which must end with the kernel's code for an
  // interrupted sleep and not as a timeout.
  drvshim::SignalNextWait();
  EXPECT_EQ(Wait(2, 5000), -ERESTARTSYS);
  auto info = Info();
  // The 15 ms wait that timed out sets this lower bound; 15000 shows that waits are measured in
  // microseconds.
  EXPECT_GE(info.MaxWait_U32, 15000u);
  EXPECT_LE(info.MinWait_U32, info.MaxWait_U32);
}

TEST_F(DspUartFixture, TimerWaitNeedsTheTimerEnabled) {
  Load();
  // Fired with the flag still clear, so the wait that follows must find nothing; the same
  // interrupt after the flag is set ends the wait.
  board->Timer();
  EXPECT_EQ(Wait(0, 10, 1), ETIMEDOUT);
  ctx->TimerFlags_U8 |= 1;  // nothing in the module enables it; the test does
  board->Timer();
  EXPECT_EQ(Wait(0, 10, 1), 0);
  EXPECT_EQ(board->Window()[DSPUART_OFF_TIMER], 0x81);
  EXPECT_NE(Info().LastTimerTimeStamp_U64, 0u);
}

// ---- status and information ----

TEST_F(DspUartFixture, BufferStatusOfEveryPortAndTheDspInterruptReArmedOnce) {
  Load();
  ASSERT_EQ(Setup(3), 0);
  board->Receive(3, {1, 2, 3, 4});
  ASSERT_EQ(Write(1, Pattern(11, 1)), 11);
  DSPUART_GETPORTBUFFERSTATUS_IOCTL recs[DSPUART_NB_PORT]{};
  // The request is read from the first record only, and the reply then fills one record per
  // selected port. 0x3F selects all six.
  recs[0].PortMask_U32 = 0x3F;
  // Any non-zero value asks for the reset; the reply shows it as 1, not 7.
  recs[0].Reset_U32 = 7;
  size_t before = board->ControlWrites().size();
  ASSERT_EQ(Ioctl(0, IOCTL_DSPUART_GETPORTBUFFERSTATUS, recs), 0);
  for (uint32_t k = 0; k < DSPUART_NB_PORT; ++k) {
    EXPECT_EQ(recs[k].Port_U32, k);
    EXPECT_EQ(recs[k].NbRecord_U32, 6u);
    EXPECT_EQ(recs[k].PortMask_U32, 0x3Fu);
    EXPECT_EQ(recs[k].Reset_U32, 1u);
    EXPECT_EQ(recs[k].RxFifoSize_U32, 4096u);
    EXPECT_EQ(recs[k].TxRingSize_U32, 511u);
    EXPECT_EQ(recs[k].RxFifoLevel_U32, k == 3 ? 4u : 0u);
    // Port 1 has 11 bytes waiting, which leaves 511 - 11 = 500 free.
    EXPECT_EQ(recs[k].TxRingFree_U32, k == 1 ? 500u : 511u);
  }
  // Two control writes and one log line for six records: the re-arming belongs to the call and not
  // to each port.
  EXPECT_EQ(board->ControlWrites().size(), before + 2);
  EXPECT_EQ(drvshim::LogCount("Reset dsp int"), 1u);

  // Mask 0: one record for the node's own port, reported at index 0.
  DSPUART_GETPORTBUFFERSTATUS_IOCTL own[DSPUART_NB_PORT]{};
  own[1].Port_U32 = 0xEEEE;
  ASSERT_EQ(Ioctl(3, IOCTL_DSPUART_GETPORTBUFFERSTATUS, own), 0);
  EXPECT_EQ(own[0].Port_U32, 0u);
  EXPECT_EQ(own[0].PortMask_U32, 1u);
  EXPECT_EQ(own[0].NbRecord_U32, 1u);
  // The level of 4 is port 3's, although the record is numbered 0.
  EXPECT_EQ(own[0].RxFifoLevel_U32, 4u);
  EXPECT_EQ(own[1].Port_U32, 0xEEEEu);  // nothing beyond the one record
}

TEST_F(DspUartFixture, LiveInformationAndItsResets) {
  Load();
  ASSERT_EQ(Setup(0), 0);
  ASSERT_EQ(Setup(1), 0);
  board->Receive(0, {1, 2, 3});
  board->Receive(1, {4, 5});
  ASSERT_EQ(Write(1, Pattern(6, 1)), 6);
  // Bit 1 selects port 1, and the top bit selects the values shared by all ports. Port 0's bit is
  // left out, so its data must survive.
  auto info = Info((1u << 1) | 0x80000000u);
  EXPECT_EQ(info.ResetMask_U32, 0x80000002u);
  EXPECT_EQ(info.Level_X[0].RxFifoLevel_U32, 3u);
  EXPECT_EQ(info.Level_X[1].RxFifoLevel_U32, 2u);
  EXPECT_EQ(info.Level_X[1].TxRingLevel_U32, 6u);
  EXPECT_EQ(info.Counter_X[1].NbDataBlock_U32, 1u);
  EXPECT_EQ(info.NbTotalInterrupt_U32, 2u);
  info = Info();
  EXPECT_EQ(info.Level_X[0].RxFifoLevel_U32, 3u);  // port 0 kept
  EXPECT_EQ(info.Level_X[1].RxFifoLevel_U32, 0u);  // port 1's FIFO and counters reset
  EXPECT_EQ(info.Counter_X[1].NbDataBlock_U32, 0u);
  // A cleared minimum holds the largest value, so the first period measured is sure to replace it.
  EXPECT_EQ(info.Port_X[1].MinPeriod_U32, 0xFFFFFFFFu);
  EXPECT_EQ(info.Counter_X[0].NbDataBlock_U32, 1u);
  EXPECT_EQ(info.LastIntTimeStamp_U64, 0u);
  EXPECT_EQ(info.MinPeriod_U32, 0xFFFFFFFFu);
  EXPECT_EQ(info.MinWait_U32, 0xFFFFFFFFu);
  // The reset must leave the interrupt line enabled, with no disable outstanding.
  EXPECT_EQ(drvshim::IrqDisableDepth(DSPUART_IRQ), 0);
}

// ---- test mode ----

TEST_F(DspUartFixture, TestModeLoopsWritesBackAndInsertsBytes) {
  Load();
  DSPUART_SETTESTDEBUGPARAM_IOCTL t{};
  t.InternalTestMode = 1;
  ASSERT_EQ(Ioctl(2, IOCTL_DSPUART_SETTESTDEBUGPARAM, &t), 0);
  board->At(2).commands.clear();
  ASSERT_EQ(Setup(2), 0);  // nothing reaches the DSP
  EXPECT_TRUE(board->At(2).commands.empty());
  auto data = Pattern(40, 3);
  ASSERT_EQ(Write(2, data), 40);
  EXPECT_TRUE(drvshim::LogContains("Uart> Write[2]: InternalTestMode Call isr NbCh=40 IntSts 01"));
  // The written bytes come back through the receive side of the same port, without passing the
  // DSP.
  EXPECT_EQ(Read(2, 100), data);
  EXPECT_TRUE(drvshim::LogContains("Uart> Read[2]: InternalTestMode 1 or test insert 0 Sts 0 Rts 40"));
  EXPECT_TRUE(board->TakeTx(2).empty());  // the real ring saw nothing

  t = {};
  // Asks for 70 bytes although the record carries 64; the driver has to cut the count to what is
  // there.
  t.Nb2Ins_U32 = 70;
  for (int i = 0; i < 64; ++i) t.pData_U8[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(Ioctl(2, IOCTL_DSPUART_SETTESTDEBUGPARAM, &t), 0);
  EXPECT_EQ(Read(2, 100).size(), 64u);
  EXPECT_EQ(drvshim::IrqDisableDepth(DSPUART_IRQ), 0);

  // A zeroed record turns both the loop and the insertion off, so the next write reaches the real
  // ring again.
  t = {};
  ASSERT_EQ(Ioctl(2, IOCTL_DSPUART_SETTESTDEBUGPARAM, &t), 0);
  ASSERT_EQ(Write(2, {7, 8}), 2);
  EXPECT_EQ(board->TakeTx(2), (std::vector<uint8_t>{7, 8}));
}

// ---- results ----

TEST_F(DspUartFixture, CommandResults) {
  Load();
  uint32_t word = 0;
  EXPECT_EQ(Ioctl(0, IOCTL_DSPUART_INITIALIZE, &word), 0);
  EXPECT_EQ(Ioctl(0, IOCTL_DSPUART_SHUTDOWN, &word), 0);
  EXPECT_TRUE(drvshim::LogContains("Uart> IOCTL_DSPUART_SHUTDOWN"));
  char text[DSPUART_PRINTK_SIZE];
  // Filled to the last byte without a terminator, so the driver must end the text itself. 255
  // characters have to reach the log.
  memset(text, 'a', sizeof text);
  EXPECT_EQ(Ioctl(0, IOCTL_DSPUART_PRINTK, text), 0);
  EXPECT_TRUE(drvshim::LogContains(std::string(255, 'a')));
  EXPECT_EQ(Ioctl(0, 0x40046D7Fu, &word), -EINVAL);
  EXPECT_TRUE(drvshim::LogContains("Uart> DSPUART_IoControl : Unknown IOCTL Cmd"));
  EXPECT_EQ(DSPUART_IoControl(nodes[0]->file(), IOCTL_DSPUART_GETVERSION, 0), -EINVAL);
  EXPECT_EQ(DSPUART_IoControl(nodes[0]->file(), IOCTL_DSPUART_GETVERSION, BadArg()), -EFAULT);
  // Port numbers end at 5. The valid context is attached by hand, so the refusal can only come
  // from the name.
  Node wrong("dspuart6", ctx->Head_X.DriverState_X);
  wrong.file()->private_data = ctx;
  EXPECT_EQ(DSPUART_IoControl(wrong.file(), IOCTL_DSPUART_INITIALIZE, Arg(&word)), -ENXIO);
  EXPECT_EQ(DSPUART_Read(wrong.file(), text, 4, &wrong.file()->f_pos), -ENXIO);
  struct vm_area_struct vma {};
  vma.vm_start = 0x10000;
  vma.vm_end = 0x18000;
  vma.vm_pgoff = 0xD0;
  EXPECT_EQ(DSPUART_MMap(nodes[0]->file(), &vma), 0);
  // The accepted range was 0x18000 - 0x10000 = 0x8000 bytes; a single byte more must be refused.
  vma.vm_end = 0x18001;
  EXPECT_EQ(DSPUART_MMap(nodes[0]->file(), &vma), -EINVAL);
}

}  // namespace

}  // namespace DspUartTestsCases
}  // namespace
