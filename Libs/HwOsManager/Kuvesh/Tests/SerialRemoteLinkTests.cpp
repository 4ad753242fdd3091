// DSP serial ports carried over remote-access links, end to end: a remote
// controller makes the link handshake and opens the link, sends Sony
// commands as link data, a protocol on the DSP port answers through the
// serial-thread harness, and the answer comes back on the link. Also the
// status words with the server present, the gathering buffer, the link's
// heartbeat, closing, port flag 2, and the background task closing links
// while the serial thread uses them.
#include "SerialTestSupport.h"

#include <CommandRunner.h>
#include <MorbClient/ServerFixture.h>
#include <Permissions.h>
#include <SerialPortFlag.h>
#include <SerialRemoteLink.h>
#include <Sim/Board.h>
#include <Sim/SerialController.h>
#include <Sim/SetUidIdentity.h>
#include <WzDriverApi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerialRemoteLinkTestsCases {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Sim::Morb::Client;
using Sim::Morb::LinkPeer;

constexpr unsigned char Dsp(unsigned port) { return static_cast<unsigned char>(0x90 | port); }

class RemoteSerialTest : public Sim::Morb::ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        board.AttachProcessTable(root + "/proc");
        Qrv::Device::InstallDeviceOps(&board);
        QrvPlatform::InstallCommandRunner(&board);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        WzDriverApi* aggregate = WzDriverApi::S_GetInstance(WZDRIVER_DSPUART);
        ASSERT_NE(aggregate, nullptr);
        ASSERT_EQ(aggregate->GetWzDriverInterface(&GL_FeskoInterface_X), 0);
        manager = GL_FeskoInterface_X.pCeDspUart_O;
        MorbPutU32(snmp.data() + MORB_SNMP_PORT_TABLE_OFFSET + 2 * 64, 17); // link 2: protocol 17
        GL_pSnmpVarLayout_X = snmp.data();
        Build();
    }
    void TearDown() override
    {
        StopThread();
        WzDriverApi::S_ReleaseInstance(false);
        GL_FeskoInterface_X = {};
        Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
        QrvPlatform::InstallCommandRunner(nullptr);
        Qrv::Device::InstallDeviceOps(nullptr);
        ServerFixture::TearDown();
    }
    // A controller connected on `link` with the link opened for protocol 17.
    std::unique_ptr<LinkPeer> OpenLink(Client& client, unsigned link)
    {
        auto peer = ConnectedLink(link);
        MORB_CMD answer{};
        EXPECT_EQ(Exchange(client, MORB_CMDID_OPENDSPPORT, {link, 17, 1000}, &answer), 0u);
        EXPECT_EQ(answer.pArg_U32[0], 0u);
        EXPECT_TRUE(SerialRemoteLink::IsLinkOpen(link));
        return peer;
    }

    Sim::Board board;
    Sim::SetUidIdentity identity;
    CeDspUart* manager = nullptr;
    Bytes snmp = Bytes(MORB_SNMP_SIZE, 0);
    SerialTest::SerialThreadHarness harness;
};

TEST_F(RemoteSerialTest, SonyCommandsOverALinkAreAnsweredOnTheLink)
{
    auto client = Accepted();
    auto peer = OpenLink(*client, 2);
    SerialTest::SonyResponder vtr(Dsp(2));
    ASSERT_EQ(vtr.OpenPort("remote", 38400, 0, 1, 0, 0, 3), 0);
    const std::vector<Bytes> commands = {{0x20, 0x01}, {0x61, 0x0C, 0x01}, {0x20, 0x00}};
    for (const Bytes& c : commands) {
        ASSERT_EQ(peer->Write(Sim::SerialController::SonyFrame(c)), 0u);
        clock.now += 50;
        ASSERT_TRUE(harness.RunUntil([&] { return vtr.commands.size() > 0 && vtr.commands.back() == c; }, 500));
        // The read reset the link's heartbeat.
        EXPECT_EQ(server->Link(2).ActivityTick_U32.load(), clock.now.load());
        Bytes answer;
        // Read checks the trailer: status 0 only for a datagram that ends with it.
        ASSERT_EQ(peer->Read(answer, 2000), 0u);
        EXPECT_EQ(answer, Sim::SerialController::SonyFrame(
                              {static_cast<std::uint8_t>(c[0] & 0xF0), static_cast<std::uint8_t>(c[1] + 1)}));
    }
    EXPECT_EQ(vtr.badChecksums, 0u);
    EXPECT_EQ(manager->GetDspUartParam(2)->NbWrite_U32, 3u);
    EXPECT_TRUE(board.TakeSerial(2).empty()); // nothing went out of the local port
}

TEST_F(RemoteSerialTest, GatheringBufferTransmitStatusAndClose)
{
    auto client = Accepted();
    auto peer = OpenLink(*client, 2);
    SerialTest::RecordingProtocol port(Dsp(2));
    ASSERT_EQ(port.OpenPort("remote", 9600, 0, 0, 0, 0, 3), 0);
    unsigned freeBytes = 0, capacity = 0;
    EXPECT_EQ(manager->GetTxBufferStatus(2, &freeBytes, &capacity), 0u);
    EXPECT_EQ(freeBytes, 0x10000u);
    EXPECT_EQ(capacity, 0x10000u);
    EXPECT_EQ(port.BfOutFreeBytes(), 0x10000u);

    // A link in gathering mode keeps the writes until it is flushed.
    const_cast<MORB_UDPLINK&>(server->Link(2)).Buffering_B = 1;
    const Bytes a = {0x10, 0x01}, b = {0x20, 0x02};
    EXPECT_EQ(port.writeSonyCmd(2, a.data()), 0);
    EXPECT_EQ(port.writeSonyCmd(2, b.data()), 0);
    Bytes got;
    EXPECT_NE(peer->Read(got, 50), 0u);
    ASSERT_TRUE(server->StopInternalBuffering(2));
    ASSERT_EQ(peer->Read(got, 2000), 0u);
    EXPECT_EQ(got, (Bytes{0x10, 0x01, 0x11, 0x20, 0x02, 0x22}));

    EXPECT_EQ(port.ClosePort(), 0);
    EXPECT_FALSE(SerialRemoteLink::IsLinkOpen(2));
    EXPECT_EQ(server->Link(2).pUdpClient_O, nullptr);
    EXPECT_EQ(server->Link(2).Open_B, 0u);
}

// The serial thread's writes read the link's gathering flag while the
// server's side switches gathering off on another thread: no data race (the
// ThreadSanitizer build reports one when the flag is a plain field).
TEST_F(RemoteSerialTest, GatheringFlagReadWhileAnotherThreadStopsGathering)
{
    auto client = Accepted();
    auto peer = OpenLink(*client, 2);
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        for (int i = 0; i < 200 && !done.load(); ++i)
            server->StopInternalBuffering(2);
    });
    const std::uint8_t byte = 0x55;
    for (int i = 0; i < 200; ++i)
        SerialRemoteLink::Write(2, 1, &byte);
    done.store(true);
    stopper.join();
    EXPECT_EQ(server->Link(2).Buffering_B.load(), 0u);
    EXPECT_TRUE(SerialRemoteLink::IsLinkOpen(2));
}

// With the server present, ports 6 and 7 without a link are in the wrong
// state; a link that only has a peer is not opened for a port, and a local
// close leaves it alone.
TEST_F(RemoteSerialTest, StatusWordsWithTheServerPresent)
{
    unsigned char byte = 1;
    unsigned length = 1, a = 0, b = 0;
    EXPECT_EQ(manager->WriteData(6, 0, 1, &byte), 0xC0000208u);
    EXPECT_EQ(manager->ReadData(7, 0, &length, &byte), 0xC0000208u);
    EXPECT_EQ(manager->GetTxBufferStatus(6, &a, &b), 0xC0000208u);
    EXPECT_EQ(manager->GetRxBufferStatus(7, false, &a, &b), 0xC0000208u);
    auto peer = ConnectedLink(3);
    ASSERT_EQ(manager->OpenPort(3, 9600, 8, 1, 'N', 0, 0, 0, 0), 0u);
    EXPECT_EQ(manager->WriteData(3, 0, 1, &byte), 0u); // the local port: no open link
    EXPECT_EQ(board.TakeSerial(3), Bytes{1});
    EXPECT_EQ(manager->ClosePort(3), 0u);
    EXPECT_NE(server->Link(3).pUdpClient_O, nullptr);
    // An open link makes port 6 usable.
    auto client = Accepted();
    auto peer6 = ConnectedLink(6);
    MORB_CMD answer{};
    ASSERT_EQ(Exchange(*client, MORB_CMDID_OPENDSPPORT, {6, 17, 1000}, &answer), 0u);
    EXPECT_EQ(manager->WriteData(6, 0, 1, &byte), 0u);
    Bytes got;
    ASSERT_EQ(peer6->Read(got, 2000), 0u);
    EXPECT_EQ(got, Bytes{1});
    SERIALENGINESTATUS status;
    ASSERT_EQ(peer6->Write({5, 6, 7}), 0u);
    ASSERT_TRUE(harness.RunUntil([&] {
        return manager->GetDspSerialEngineStatus(false, &status) == 0 && status.Entry_X[6].Valid_U8 == 1 &&
               status.Entry_X[6].NbBytes_U32 > 0;
    }, 200));
}

// Port flag 2: an open DSP serial control port of the link's number while the
// link has no peer; a peer's flag 1 stays.
TEST_F(RemoteSerialTest, PortFlagTwo)
{
    SerialTest::RecordingProtocol port4(Dsp(4));
    SerialTest::RecordingProtocol port5(Dsp(5));
    ASSERT_EQ(port4.OpenPort("four", 9600, 0, 0, 0, 0, 3), 0);
    ASSERT_EQ(port5.OpenPort("five", 9600, 0, 0, 0, 0, 3), 0);
    port5.ClosePort();
    Sim::Morb::DrainLog();
    struct Case {
        unsigned link;
        std::uint32_t flag, expected;
    };
    const Case cases[] = {{4, 0, 2}, {4, 1, 1}, {5, 0, 0}, {3, 0, 0}, {12, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MorbSerialPortFlag(7, c.link, c.flag), c.expected) << c.link << " " << c.flag;
    const auto lines = Sim::Morb::DrainLog();
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 221, "[MORB] Tcp 7 SERVERPARAM[4] RS232 or UDP Port (0)"));
    // The parameter block a client reads: flag 2 for the open port without a
    // peer, 0 for the closed one; once a peer connects, its flag 1.
    auto client = Accepted();
    const auto linkFlag = [](const MORB_CMD& answer, unsigned link) {
        return MorbGetU32(answer.pPayload_U8 + 162 + 64 * link + 4) & 0x0F;
    };
    MORB_CMD before{};
    ASSERT_EQ(Exchange(*client, MORB_CMDID_SERVERPARAM, {0xFFFFFFFF}, &before), 0u);
    EXPECT_EQ(linkFlag(before, 4), 2u);
    EXPECT_EQ(linkFlag(before, 5), 0u);
    auto peer = ConnectedLink(4);
    MORB_CMD answer{};
    ASSERT_EQ(Exchange(*client, MORB_CMDID_SERVERPARAM, {0xFFFFFFFF}, &answer), 0u);
    EXPECT_EQ(linkFlag(answer, 4), 1u);
}

// The background task closes the link (a client's close command) while the
// serial thread reads and writes it: never a socket used after its deletion.
TEST_F(RemoteSerialTest, BackgroundTaskClosesTheLinkWhileTheSerialThreadUsesIt)
{
    class Chatty : public cIntrSerCom {
    public:
        using cIntrSerCom::cIntrSerCom;
        std::atomic<unsigned> received{0};
        void handleRcv(unsigned char) override { ++received; }
    };
    Chatty port(Dsp(2));
    ASSERT_EQ(port.OpenPort("chatty", 9600, 0, 0, 0, 0, 3), 0);
    auto client = Accepted();
    StartThread();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        auto peer = OpenLink(*client, 2);
        std::atomic<bool> stop{false};
        std::thread serial([&] {
            const Bytes sony = {0x20, 0x01};
            for (int i = 0; i < 5000 && !stop.load(); ++i) {
                harness.Pass();
                port.writeSonyCmd(2, sony.data());
            }
        });
        for (int i = 0; i < 20; ++i)
            peer->Write({0x20, 0x01, 0x21});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        MORB_CMD answer{};
        ASSERT_EQ(Exchange(*client, MORB_CMDID_CLOSEDSPPORT, {2}, &answer), 0u);
        ASSERT_TRUE(StepUntil([&] { return server->Link(2).pUdpClient_O == nullptr; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
        serial.join();
        EXPECT_FALSE(SerialRemoteLink::IsLinkOpen(2));
    }
    StopThread();
    EXPECT_GT(port.received.load(), 0u);
}

} // namespace

}  // namespace SerialRemoteLinkTestsCases
}  // namespace
