// Serial control ports: the port table, opening DSP and COM ports with their
// settings, duplicates, names, Sony and Louth frames and the refused ones,
// reads that report what came, the supervisor's serial measure, and the
// aggregate's port manager.
#include "SerialFixture.h"

#include <DspUartDriverApi.h>
#include <Sim/SerialController.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>
#include <TscTimer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IntrSerTestsCases {

namespace {

using SerialTest::SerialFixture;
using Bytes = std::vector<std::uint8_t>;

// DSP port codes: bit 4 marks a DSP port, bit 7 a master.
constexpr unsigned char Dsp(unsigned port) { return static_cast<unsigned char>(0x90 | port); }
// Leaves bit 4 clear as long as the port is below 16: Com(3) is 0x83, a master on COM port 3.
constexpr unsigned char Com(unsigned port) { return static_cast<unsigned char>(0x80 | port); }


// Looks for the text anywhere inside a line, so the tests need not spell out what surrounds it. No
// lines at all gives false.
bool Has(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

class IntrSerTest : public SerialFixture {};

// Takes one slave port through its life: decoding the code, taking a table entry, naming, and
// giving the entry back on close.
TEST_F(IntrSerTest, PortCodeAndTableEntry)
{
    cIntrSer slave(0x12); // DSP port 2, bit 7 clear: slave
    EXPECT_TRUE(slave.IsDsp());
    EXPECT_EQ(slave.Port(), 2);
    EXPECT_TRUE(slave.IsSlave());
    cIntrSer com(0x81);
    EXPECT_FALSE(com.IsDsp());
    EXPECT_FALSE(com.IsSlave());
    // The manager pointer is a static member shared by the port objects, and here it is the
    // fixture's manager.
    EXPECT_EQ(cIntrSer::S_mpCeDspUart_O, manager);

    // Parity goes in as the code 1 and reaches the driver as 'O', while the slave role comes from
    // the port code and not from an argument.
    EXPECT_EQ(slave.OpenSerialPort("VTR1", 38400, 1, 0, 0, 0, 3, false), 0);
    ASSERT_TRUE(slave.IsPortOpen());
    // The open took the first entry of the global table, and the port and its entry now point at
    // each other.
    EXPECT_EQ(slave.Entry(), &GL_mpCeSerialDeviceList_X[0]);
    EXPECT_STREQ(GL_mpCeSerialDeviceList_X[0].pName_c, "VTR1");
    EXPECT_EQ(GL_mpCeSerialDeviceList_X[0].pSer_O, &slave);
    EXPECT_EQ(board.SerialSetup(2).Parity_c, 'O');
    EXPECT_EQ(manager->GetDspUartParam(2)->Param_X.Slave_U8, 1);
    // Twenty characters are cut to fifteen, and the cut still returns 0, so a caller is not told
    // that the name was shortened.
    EXPECT_EQ(slave.SetUartName("a-name-of-twenty-chr"), 0);
    EXPECT_STREQ(slave.Entry()->pName_c, "a-name-of-twent");
    // A null name is accepted and stored as a fixed text.
    EXPECT_EQ(slave.SetUartName(nullptr), 0);
    EXPECT_STREQ(slave.Entry()->pName_c, "UNKN");
    EXPECT_EQ(slave.SetRtsDtrState(false, 1, 1), -1); // DSP ports have no lines
    EXPECT_EQ(slave.Close(), 0);
    EXPECT_FALSE(slave.IsPortOpen());
    EXPECT_EQ(GL_mpCeSerialDeviceList_X[0].Open_U8, 0);
    // A closed port has no table entry left to hold a name.
    EXPECT_EQ(slave.SetUartName("x"), -1);
}

// Each row opens DSP port 3 with one parity code and one mode and tick pair, then reads what the
// driver was given.
TEST_F(IntrSerTest, DspParityAndModeSettings)
{
    struct Case {
        unsigned char parity;
        char expected;
        unsigned char mode, ticks;
        std::uint32_t storedTicks;
    };
    // Codes 0, 1 and 2 become 'N', 'O' and 'E'; other values, such as 'E' or 7, pass through
    // unchanged. Ticks are stored as 0 in mode 0 even when 9 is given, and a 0 in mode 2 is raised
    // to 1; otherwise they are kept.
    const Case cases[] = {
        {0, 'N', 0, 9, 0}, {1, 'O', 2, 0, 1}, {2, 'E', 2, 5, 5}, {'E', 'E', 0, 0, 0}, {7, 7, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.parity));
        cIntrSer port(Dsp(3));
        ASSERT_EQ(port.OpenSerialPort("p", 9600, c.parity, 1, c.mode, c.ticks, 7, false), 0);
        EXPECT_EQ(board.SerialSetup(3).Parity_c, c.expected);
        EXPECT_EQ(board.SerialSetup(3).DataBits_U8, 8); // always 8 on DSP ports
        EXPECT_EQ(board.SerialSetup(3).EnhancedMode_U32, c.mode);
        EXPECT_EQ(board.SerialSetup(3).EnhancedValue_U32, c.storedTicks);
        EXPECT_TRUE(port.HasEvent());
    }
}

TEST_F(IntrSerTest, RefusedOpensLeaveTheEntryFree)
{
    // Takes the lines logged so far off the channel, so that the count of one below covers the
    // close alone.
    SerialTest::Channel(98);
    cIntrSer never(Dsp(1));
    // Closing a port that was never opened is an error, but it is still logged: 0xFFFF is the
    // 65535 in the line.
    EXPECT_EQ(never.Close(), 0xFFFF);
    const auto lines = SerialTest::Channel(98);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines, "[cIntrSer]: Close sts 65535 Port 1"));

    cIntrSer zeroBaud(Dsp(1));
    EXPECT_EQ(zeroBaud.OpenSerialPort("z", 0, 0, 0, 0, 0, 3, false), 0xFFFF);
    EXPECT_FALSE(zeroBaud.IsPortOpen());
    // Looks through the whole table, since a refused open must not keep an entry, whichever one it
    // tried.
    for (const CESERIALDEVICE& e : GL_mpCeSerialDeviceList_X)
        EXPECT_EQ(e.Open_U8, 0);
    EXPECT_TRUE(Has(SerialTest::Channel(98), "OpenSerialPort(z) Port 1 Mode 1 Slave 0 Bd 0"));

    cIntrSer port9(Dsp(9));
    // The null name is logged as the text NULL; what the open refuses is port number 9.
    EXPECT_EQ(port9.OpenSerialPort(nullptr, 9600, 0, 0, 0, 0, 3, false), 0xFFFF);
    EXPECT_TRUE(Has(SerialTest::Channel(98), "OpenSerialPort(NULL) Port 9"));
    cIntrSer com3(Com(3));
    EXPECT_EQ(com3.OpenSerialPort("com3", 9600, 0, 0, 0, 0, 3, false), 0xFFFF);
    // The arguments of this open are good and the refusal comes from the driver, a later way to
    // fail that must free the entry as well.
    board.FailIoctl(IOCTL_DSPUART_SETUPDEVICE, EIO);
    cIntrSer refused(Dsp(0));
    EXPECT_EQ(refused.OpenSerialPort("r", 9600, 0, 0, 0, 0, 3, false), 0xFFFF);
    board.FailIoctl(IOCTL_DSPUART_SETUPDEVICE, 0);
    for (const CESERIALDEVICE& e : GL_mpCeSerialDeviceList_X)
        EXPECT_EQ(e.Open_U8, 0);
}

// The newcomer wins: opening a number already in use succeeds and closes the older port, whose
// owner finds out only by asking it.
TEST_F(IntrSerTest, SecondPortOnTheSameNumberClosesTheFirst)
{
    cIntrSer first(Dsp(4));
    // A bystander on another number, to show that only the port with the same number is closed.
    cIntrSer other(Dsp(5));
    ASSERT_EQ(first.OpenSerialPort("first", 9600, 0, 0, 0, 0, 3, false), 0);
    ASSERT_EQ(other.OpenSerialPort("other", 9600, 0, 0, 0, 0, 3, false), 0);
    // Empties the log channel, so that the line found at the end belongs to the second open.
    SerialTest::Channel(98);
    cIntrSer second(Dsp(4));
    ASSERT_EQ(second.OpenSerialPort("second", 9600, 0, 0, 0, 0, 3, false), 0);
    EXPECT_FALSE(first.IsPortOpen());
    EXPECT_TRUE(other.IsPortOpen());
    EXPECT_TRUE(second.IsPortOpen());
    EXPECT_EQ(second.Entry(), &GL_mpCeSerialDeviceList_X[0]); // the entry freed by the duplicate
    EXPECT_TRUE(Has(SerialTest::Channel(98), "Close duplicate id on entry 0 (Port 4 Mode 1"));
}

// Sends frames through an open DSP port and compares the exact bytes on the simulated wire, at and
// just past the length limits, then once more with the port closed.
TEST_F(IntrSerTest, FramesOnADspPort)
{
    cIntrSerCom port(Dsp(2));
    ASSERT_EQ(port.OpenPort("ctl", 38400, 1, 0, 0, 0, 3), 0);
    struct Case {
        const char* what;
        std::function<int()> send;
        int result;
        // The refused rows expect no bytes, so a frame that is too long must not go out in part.
        Bytes wire;
    };
    const Bytes sony = {0x20, 0x01, 0x02};
    const Bytes louth = {0x30, 0x01};
    const Bytes big(256, 0x11);
    // Large enough for the rows of 258, 259 and 260 bytes, so even the refused lengths describe
    // real memory.
    const Bytes huge(260, 0x01);
    Bytes max255(255, 0x01);
    // The expected long frames come from the simulated controller, so the port's own framing code
    // is not used to check itself.
    Bytes louth255 = Sim::SerialController::LouthFrame(max255);
    Bytes sony259 = Sim::SerialController::SonyFrame(Bytes(259, 0x01));
    // The Sony checksum is the sum of the bytes: 0x20 + 0x01 + 0x02 = 0x23. A Louth frame is 0x02,
    // the count, the body and the byte that brings the body's sum to zero: 0x30 + 0x01 = 0x31, and
    // 0x100 - 0x31 = 0xCF. The Louth count is a single byte, so 255 is its limit; Sony takes up to
    // 259 bytes before its checksum.
    const Case cases[] = {
        {"Sony", [&] { return port.writeSonyCmd(3, sony.data()); }, 0, {0x20, 0x01, 0x02, 0x23}},
        {"Louth", [&] { return port.writeLouthCmd(2, louth.data()); }, 0, {0x02, 0x02, 0x30, 0x01, 0xCF}},
        {"empty Louth", [&] { return port.writeLouthCmd(0, nullptr); }, 0, {0x02, 0x00, 0x00}},
        {"Louth of 255", [&] { return port.writeLouthCmd(255, max255.data()); }, 0, louth255},
        {"Louth of 256 refused", [&] { return port.writeLouthCmd(256, big.data()); }, -3, {}},
        {"Louth of 258 refused", [&] { return port.writeLouthCmd(258, huge.data()); }, -3, {}},
        {"Sony of 259", [&] { return port.writeSonyCmd(259, huge.data()); }, 0, sony259},
        {"Sony of 260 refused", [&] { return port.writeSonyCmd(260, huge.data()); }, -3, {}},
        {"byte", [&] { return port.Write(0x7E); }, 0, {0x7E}},
        {"string with checksum", [&] { return port.WriteStrCS(2, louth.data(), 0x99); }, 0, {0x30, 0x01, 0x99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.send(), c.result);
        // Taking the bytes also empties the wire, so each row sees only its own frame.
        EXPECT_EQ(board.TakeSerial(2), c.wire);
    }
    EXPECT_EQ(port.BfOutNbBytes(), 0u);
    EXPECT_EQ(port.BfOutFreeBytes(), Sim::Board::SerialRingCapacity);
    EXPECT_EQ(port.ClosePort(), 0);
    // A closed port gives -1, apart from the -3 for a frame that is too long.
    EXPECT_EQ(port.writeSonyCmd(3, sony.data()), -1); // closed
    EXPECT_EQ(port.Write(1), -1);
    EXPECT_TRUE(board.TakeSerial(2).empty());
}

// The port is never opened here: the line state and the port number are kept by the object itself.
TEST_F(IntrSerTest, DtrAndPortNumberChange)
{
    cIntrSerCom port(Dsp(2), 5);
    port.Dtr(1);
    EXPECT_EQ(port.DtrState(), 1);
    port.Dtr(0);
    EXPECT_EQ(port.DtrState(), 0);
    // In 0x35 bit 4 is set and the low four bits are 5, so the port stays a DSP port and takes
    // number 5; bit 5 does not enter the number.
    EXPECT_EQ(port.changePortComm(0x35), 5);
    EXPECT_EQ(port.Port(), 5);
    EXPECT_TRUE(port.IsDsp());
}

// The receive buffer's levels: received and not read yet, and room left,
// at empty, full and once reading has moved its start on.
TEST_F(IntrSerTest, ReceiveBufferLevels)
{
    cIntrSer port(Dsp(3));
    EXPECT_EQ(port.BfInFreeBytes(), 0u) << "a closed port: nothing known";
    ASSERT_EQ(port.OpenSerialPort("levels", 9600, 0, 0, 0, 0, 3, false), 0);
    struct Step {
        const char* what;
        unsigned push, read;
        unsigned waiting, free;
    };
    // Each step builds on the one before, and waiting plus free is 1024 throughout. By the fourth,
    // 1500 bytes have come in, so the data has passed the end of the ring: 400 + 500 = 900
    // waiting, 124 free. The fifth shows that all 1024 bytes can be used and that a full ring is
    // not taken for an empty one.
    const Step steps[] = {
        {"empty", 0, 0, 0, 1024},
        {"part filled", 1000, 0, 1000, 24},
        {"read from the start", 0, 600, 400, 624},
        {"filled past the end of the ring", 500, 0, 900, 124},
        {"full", 124, 0, 1024, 0},
        {"read out", 0, 1024, 0, 1024},
    };
    std::vector<unsigned char> buffer(1024);
    for (const Step& step : steps) {
        if (step.push != 0)
            board.PushSerial(3, Bytes(step.push, 0x55));
        unsigned left = step.read;
        // Reads at most 255 bytes at a time, so 600 goes as 255, 255 and 90.
        while (left != 0) {
            unsigned got = 0;
            port.ReadStr(buffer.data(), std::min(left, 255u), &got);
            // Stops the test when a read brings nothing, as the loop would otherwise never end.
            ASSERT_NE(got, 0u) << step.what;
            left -= std::min(left, got);
        }
        EXPECT_EQ(port.BfInNbBytes(), step.waiting) << step.what;
        EXPECT_EQ(port.BfInFreeBytes(), step.free) << step.what;
    }
    EXPECT_EQ(port.Close(), 0);
    // A closed port and a full buffer both report 0 free bytes, so this number alone does not tell
    // them apart.
    EXPECT_EQ(port.BfInFreeBytes(), 0u);
}

// A read that gets fewer bytes than asked reports the count that came.
TEST_F(IntrSerTest, ReadStrReportsWhatCame)
{
    cIntrSer port(Dsp(1));
    ASSERT_EQ(port.OpenSerialPort("r", 9600, 0, 0, 0, 0, 3, false), 0);
    board.PushSerial(1, {0x41, 0x42});
    unsigned char buffer[16] = {};
    unsigned got = 99;
    // The port passes on the same short-read word that the manager gives, and the count comes back
    // through the pointer.
    EXPECT_EQ(port.ReadStr(buffer, 6, &got), 0xC0000217u);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[1], 0x42);
    board.PushSerial(1, {1, 2, 3});
    EXPECT_EQ(port.ReadStr(buffer, 3, &got), 0u);
    EXPECT_EQ(got, 3u);
}

// Counts the bytes handed to the protocol handler, which lets a test see that taking the measure
// does not swallow them.
class MeasuringProtocol : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    unsigned bytes = 0;
    void handleRcv(unsigned char) override { ++bytes; }
};

// The time the fake counter returns. It sits outside the test because the timer takes a plain
// function pointer, which cannot carry a captured variable.
std::uint64_t gTsc = 0;
std::uint64_t FakeTsc() { return gTsc; }

// Every received byte validates the supervisor's serial measure; every
// answer stops it. Without a supervisor both are skipped.
TEST_F(IntrSerTest, SupervisorSerialMeasure)
{
    MeasuringProtocol port(Dsp(2));
    ASSERT_EQ(port.OpenPort("m", 9600, 0, 0, 0, 0, 3), 0);
    const Bytes answer = {0x10, 0x01};
    GL_pMonitoring_O = nullptr;
    // Feeds the byte straight into the receive path, without the simulated board. With no
    // supervisor it must still reach the handler, and the answer must still go out.
    port.RxFctRD(1);
    EXPECT_EQ(port.writeSonyCmd(2, answer.data()), 0);
    EXPECT_EQ(port.bytes, 1u);

    // Installed before the measure starts, so both of its ends are read from the same clock.
    CTscTimer::SetCounter(&FakeTsc);
    CTscTimer::SetFrequency(1000000);
    auto* measure = new CTimeMeasure();
    gpMeasure = measure;
    measure->ecranKey('O');
    CMonitoring monitoring(false);
    GL_pMonitoring_O = &monitoring;
    monitoring.StartSerialMeasure();
    // Moves the clock on by 250 ticks; with no time passed there would be no nonzero value to find
    // below.
    gTsc += 250;
    // Starting alone does not make the measure valid; the received byte does.
    EXPECT_FALSE(monitoring.serialMeasureValid);
    port.RxFctRD(2);
    EXPECT_TRUE(monitoring.serialMeasureValid);
    EXPECT_EQ(port.bytes, 2u);
    EXPECT_EQ(port.writeSonyCmd(2, answer.data()), 0);
    EXPECT_FALSE(monitoring.serialMeasureValid); // stopped and kept
    // The test does not fix which slot takes the value, so any nonzero one will do.
    bool kept = false;
    for (std::uint32_t worst : monitoring.serialWorst)
        kept = kept || worst != 0;
    EXPECT_TRUE(kept);
    // Two answers of two bytes and a checksum each, which includes the one sent without a
    // supervisor.
    EXPECT_EQ(board.TakeSerial(2).size(), 6u);
    // Both globals are cleared before what they point at goes: the measure is deleted next, and
    // the supervisor is a local that ends with the test.
    GL_pMonitoring_O = nullptr;
    gpMeasure = nullptr;
    delete measure;
    // Without this the fake counter would stay installed for the tests that follow.
    CTscTimer::SetCounter(nullptr);
}

// The aggregate builds the port manager over the DSP serial front end,
// publishes it fifth, and deletes it first on release, so port objects that
// outlive it never reach it.
TEST_F(IntrSerTest, AggregatePublishesAndReleasesThePortManager)
{
    WZDRIVER_FESKOINTERFACE fesko{};
    ASSERT_EQ(aggregate->GetWzDriverInterface(&fesko), 0);
    EXPECT_EQ(fesko.pCeDspUart_O, manager);
    EXPECT_EQ(manager->Driver(), DspUartDriverApi::S_GetInstance());
    EXPECT_EQ(fesko.pReserved, nullptr);
    // Opened before the release on purpose, to be the object that outlives its manager.
    cIntrSerCom port(Dsp(0));
    ASSERT_EQ(port.OpenPort("p", 9600, 0, 0, 0, 0, 3), 0);
    WzDriverApi::S_ReleaseInstance(false);
    // Both published copies of the pointer must be cleared, the static in the port class and the
    // one in the global interface record.
    EXPECT_EQ(cIntrSer::S_mpCeDspUart_O, nullptr);
    EXPECT_EQ(GL_FeskoInterface_X.pCeDspUart_O, nullptr);
    EXPECT_EQ(port.Write(1), -1);
    EXPECT_EQ(port.Close(), 0x0202); // no port manager any more

    // A fresh aggregate gives a fresh manager to the next port object.
    aggregate = WzDriverApi::S_GetInstance(WZDRIVER_DSPUART);
    // The fixture's own pointer was replaced too, since the old one refers to the released
    // aggregate.
    ASSERT_NE(aggregate, nullptr);
    cIntrSer next(Dsp(0));
    ASSERT_NE(cIntrSer::S_mpCeDspUart_O, nullptr);
    EXPECT_EQ(next.OpenSerialPort("n", 9600, 0, 0, 0, 0, 3, false), 0);
}

TEST_F(IntrSerTest, AggregateWhoseDspSerialFrontEndFails)
{
    // Releases the fixture's aggregate first, so that its manager cannot stand in for the one that
    // should fail to appear.
    WzDriverApi::S_ReleaseInstance(false);
    EXPECT_EQ(cIntrSer::S_mpCeDspUart_O, nullptr);
    Sim::Board sim;
    sim.AttachProcessTable(root + "/proc");
    // Only this device refuses to open on the new board, although three front ends are asked for
    // below.
    sim.FailOpen("dspuart0");
    Use(&sim);
    WZDRIVERAPIPARAM param{WZDRIVER_TIMECODE | WZDRIVER_GENLOCK | WZDRIVER_DSPUART, -1, 0};
    {
        // Lives in a block of its own, so it is gone before the shared instance is asked for on
        // the same failing board.
        WzDriverApi failed(&param);
        // The constructor cannot return a value, so the failure comes back through the parameter
        // record.
        EXPECT_EQ(param.Status_S32, 30015);
        WZDRIVER_FESKOINTERFACE fesko{};
        failed.GetWzDriverInterface(&fesko);
        EXPECT_EQ(fesko.pCeDspUart_O, nullptr);
    }
    EXPECT_EQ(WzDriverApi::S_GetInstance(WZDRIVER_DSPUART), nullptr);
    cIntrSer port(Dsp(0));
    EXPECT_EQ(port.OpenSerialPort("x", 9600, 0, 0, 0, 0, 3, false), 0xFFFF); // no manager: no entry
    // Detaches the local board before it goes out of scope.
    Use(nullptr);
}

// COM ports on pseudo-terminals.
TEST_F(IntrSerTest, ComPortsOnPseudoTerminals)
{
    SerialTest::ComPorts com;
    ASSERT_TRUE(com.Ok());
    struct Case {
        unsigned port;
        unsigned char dataLength, expectedBits;
    };
    // Data length 3 gives 8 bits and 7 gives 7, whereas a DSP port uses 8 whatever it is told.
    const Case cases[] = {{1, 3, 8}, {2, 7, 7}};
    for (const Case& c : cases) {
        cIntrSer port(Com(c.port));
        ASSERT_EQ(port.OpenSerialPort("com", 9600, 0, 0, 5, 5, c.dataLength, false), 0) << c.port;
        EXPECT_EQ(port.DataBits(), c.expectedBits);
        EXPECT_TRUE(port.IsPortOpen());
        EXPECT_EQ(port.Close(), 0);
    }
    // COM ports check the parity code, unlike DSP ports, where an unknown code such as 7 is passed
    // through.
    cIntrSer odd(Com(1));
    EXPECT_EQ(odd.OpenSerialPort("odd", 9600, 5, 0, 0, 0, 3, false), 0xFFFF); // parity 5 is refused
    // Reception needs no real-time rights.
    cIntrSer port(Com(2));
    ASSERT_EQ(port.OpenSerialPort("rx", 9600, 0, 0, 0, 0, 3, false), 0);
    const unsigned char bytes[] = {1, 2, 3};
    // Bytes written to the master end of the pseudo-terminal arrive at the port as received data.
    ASSERT_EQ(write(com.Master(2), bytes, 3), 3);
    unsigned char buffer[8] = {};
    unsigned got = 0;
    port.ReadStr(buffer, 3, &got);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buffer[2], 3);

    // The skip leaves the test at this point, so the opens and the reception above are still
    // checked on a machine without those rights.
    if (!SerialTest::HaveRealTimeRights())
        GTEST_SKIP() << "COM writes need real-time rights for the port's writer thread; this process has none";
    cIntrSerCom louth(Com(1));
    ASSERT_EQ(louth.OpenPort("louth", 38400, 0, 0, 0, 0, 3), 0);
    const Bytes body = {0x30, 0x01};
    EXPECT_EQ(louth.writeLouthCmd(2, body.data()), 0);
    auto controller = Sim::SerialController::OnDescriptor(com.Master(1));
    // The bytes leave on a writer thread, so the test waits up to five seconds instead of looking
    // at once.
    const auto answer = controller.ReceiveLouth(std::chrono::seconds(5));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->frame, (Bytes{0x02, 0x02, 0x30, 0x01, 0xCF}));
    EXPECT_TRUE(answer->checksumOk);
    // The length limit is the same as on a DSP port. The temporary buffer lives until the whole
    // expression ends, so the pointer holds for the call.
    EXPECT_EQ(louth.writeLouthCmd(256, Bytes(256).data()), -3);
}

} // namespace

}  // namespace IntrSerTestsCases
}  // namespace
