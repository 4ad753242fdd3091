// The serial thread as the hub will run it, end to end over the simulated
// board's DSP serial ports and over pseudo-terminal COM ports: a controller
// sends Sony commands and Louth frames, the test protocols answer, timers
// fire in the same passes, and no received byte is lost.
#include "SerialFixture.h"

#include <Sim/SerialController.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerialHarnessTestsCases {

namespace {

using Bytes = std::vector<std::uint8_t>;
using SerialTest::SerialFixture;
using SerialTest::SerialThreadHarness;

constexpr unsigned char Dsp(unsigned port) { return static_cast<unsigned char>(0x90 | port); }
constexpr unsigned char Com(unsigned port) { return static_cast<unsigned char>(0x80 | port); }

class HarnessTest : public SerialFixture {
protected:
    SerialThreadHarness harness;
};

TEST_F(HarnessTest, SonyCommandsOnALocalDspPortAreAnswered)
{
    SerialTest::SonyResponder vtr(Dsp(2));
    ASSERT_EQ(vtr.OpenPort("vtr", 38400, 1, 1, 0, 0, 3), 0);
    auto controller = Sim::SerialController::OnBoard(board, 2);
    const std::vector<Bytes> commands = {{0x20, 0x01}, {0x61, 0x0C, 0x01}, {0x20, 0x00}};
    for (const Bytes& c : commands)
        controller.SendSony(c);
    for (const Bytes& c : commands) {
        std::optional<Sim::SerialController::Answer> answer;
        ASSERT_TRUE(harness.RunUntil([&] {
            answer = controller.ReceiveSony(std::chrono::milliseconds(0));
            return answer.has_value();
        })) << "no answer";
        EXPECT_TRUE(answer->checksumOk);
        EXPECT_EQ(answer->payload, (Bytes{static_cast<std::uint8_t>(c[0] & 0xF0), static_cast<std::uint8_t>(c[1] + 1)}));
    }
    EXPECT_EQ(vtr.commands, commands);
    EXPECT_EQ(vtr.badChecksums, 0u);
    // A controller sees a corrupted answer for what it is.
    Sim::SerialController check([](const Bytes&) {}, [] { return Bytes{0x10, 0x01, 0x00}; });
    const auto bad = check.ReceiveSony(std::chrono::milliseconds(0));
    ASSERT_TRUE(bad.has_value());
    EXPECT_FALSE(bad->checksumOk);
}

// The driver says more bytes wait than there are: every byte that came is
// still handed to the protocol, in order.
TEST_F(HarnessTest, NoByteIsDroppedWhenFewerThanAskedArrive)
{
    SerialTest::RecordingProtocol port(Dsp(1));
    ASSERT_EQ(port.OpenPort("p", 9600, 0, 1, 0, 0, 3), 0);
    ops.mangle = [](DSPUART_GETPORTBUFFERSTATUS_IOCTL* r) {
        const std::uint32_t n = std::min<std::uint32_t>(r[0].NbRecord_U32, 6);
        for (std::uint32_t i = 0; i < n; ++i)
            r[i].RxFifoLevel_U32 += 5;
    };
    Bytes sent;
    for (int i = 0; i < 300; ++i)
        sent.push_back(static_cast<std::uint8_t>(i));
    board.PushSerial(1, Bytes(sent.begin(), sent.begin() + 100));
    EXPECT_EQ(harness.Pass(), 100u);
    board.PushSerial(1, Bytes(sent.begin() + 100, sent.end()));
    ASSERT_TRUE(harness.RunUntil([&] { return port.received.size() >= sent.size(); }, 50));
    EXPECT_EQ(port.received, sent);
    // ReadSerialData too.
    board.PushSerial(1, {0xAA, 0xBB});
    EXPECT_EQ(port.ReadSerialData(), 2u);
    EXPECT_EQ(port.received.back(), 0xBB);
    ops.mangle = nullptr;
}

TEST_F(HarnessTest, BoundsPerPassAndPerRead)
{
    SerialTest::RecordingProtocol port(Dsp(4));
    ASSERT_EQ(port.OpenPort("p", 9600, 0, 0, 0, 0, 3), 0);
    board.PushSerial(4, Bytes(5000, 0x31));
    EXPECT_EQ(harness.Pass(), 2048u);
    EXPECT_EQ(port.ReadSerialData(), 1024u);
    EXPECT_EQ(harness.Pass(), 2048u - 120u); // what was left of 5000 after 3,072, but at most 2,048
    EXPECT_EQ(port.received.size(), 5000u);
    EXPECT_EQ(harness.Pass(), 0u);
}

// Event-driven ports are read under the global interrupt-exclusion lock;
// the others (read by the real-time thread's command work in the hub) not.
TEST_F(HarnessTest, EventDrivenPortsAreReadUnderTheGlobalLock)
{
    SerialTest::RecordingProtocol event(Dsp(0));
    SerialTest::RecordingProtocol polled(Dsp(5));
    ASSERT_EQ(event.OpenPort("e", 9600, 0, 1, 0, 0, 3), 0);
    ASSERT_EQ(polled.OpenPort("p", 9600, 0, 0, 0, 0, 3), 0);
    board.PushSerial(0, {1, 2, 3});
    board.PushSerial(5, {4, 5});
    ASSERT_TRUE(harness.RunUntil([&] { return event.received.size() == 3 && polled.received.size() == 2; }, 20));
    EXPECT_TRUE(event.allUnderLock);
    EXPECT_FALSE(polled.allUnderLock);
    EXPECT_EQ(GL_WyxCsRefCount_U32, 0u);
}

TEST_F(HarnessTest, TimersFireInThePasses)
{
    SerialTest::RecordingTimer timer;
    ASSERT_EQ(timer.AddTimer(const_cast<char*>("keep"), 20, true), 0);
    timer.StartTimer(0);
    ASSERT_TRUE(harness.RunUntil([&] { return timer.expiries.size() >= 3; }, 500));
    EXPECT_TRUE(timer.IsRunning());
}

// Louth frames through a COM port: the controller writes on the other side
// of a pseudo-terminal, the harness reads COM 2 as engine entry 9.
TEST_F(HarnessTest, LouthFramesThroughAComPort)
{
    if (!SerialTest::HaveRealTimeRights())
        GTEST_SKIP() << "COM writes need real-time rights for the port's writer thread; this process has none";
    SerialTest::ComPorts com;
    ASSERT_TRUE(com.Ok());
    SerialTest::LouthResponder server(Com(2));
    ASSERT_EQ(server.OpenPort("vdcp", 38400, 0, 0, 0, 0, 3), 0);
    auto controller = Sim::SerialController::OnDescriptor(com.Master(2));
    const std::vector<Bytes> bodies = {{0x10, 0x01}, {0x30, 0x05, 0x00, 0x7F}, {}};
    for (const Bytes& body : bodies) {
        controller.SendLouth(body);
        std::optional<Sim::SerialController::Answer> answer;
        ASSERT_TRUE(harness.RunUntil([&] {
            answer = controller.ReceiveLouth(std::chrono::milliseconds(0));
            return answer.has_value();
        }));
        EXPECT_TRUE(answer->checksumOk);
        Bytes expected = body;
        expected.insert(expected.begin(), 0x04);
        EXPECT_EQ(answer->payload, expected);
    }
    EXPECT_EQ(server.bodies, bodies);
    SERIALENGINESTATUS status;
    ASSERT_EQ(cIntrSer::GetSerialEngineStatus(false, &status), 0u);
    EXPECT_EQ(status.Entry_X[9].pSer_O, &server);
}

TEST_F(HarnessTest, EngineStatusNamesThePortObjects)
{
    SERIALENGINESTATUS status;
    EXPECT_EQ(cIntrSer::GetSerialEngineStatus(false, nullptr), 0xC0000101u);
    SerialTest::RecordingProtocol a(Dsp(3));
    ASSERT_EQ(a.OpenPort("a", 9600, 0, 0, 0, 0, 3), 0);
    board.PushSerial(3, {1, 2, 3, 4});
    ASSERT_EQ(cIntrSer::GetSerialEngineStatus(false, &status), 0u);
    EXPECT_EQ(status.Entry_X[3].pSer_O, &a);
    EXPECT_EQ(status.Entry_X[3].NbBytes_U32, 4u);
    EXPECT_EQ(status.Entry_X[2].pSer_O, nullptr);
    EXPECT_EQ(cIntrSer::ReadAndProcessSerialData(nullptr), 0u);
    EXPECT_EQ(cIntrSer::ReadAndProcessSerialData(&status.Entry_X[2]), 0u); // no port object
    WzDriverApi::S_ReleaseInstance(false);
    EXPECT_EQ(cIntrSer::GetSerialEngineStatus(false, &status), 0xC0000003u);
}

} // namespace

}  // namespace SerialHarnessTestsCases
}  // namespace
