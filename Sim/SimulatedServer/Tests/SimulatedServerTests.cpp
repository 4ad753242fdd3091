// The simulated server as one: every stand-in up on its address and port,
// the microcode answering and ticking on the genlock, everything down and
// every port free after Stop; an address taken by another run names the
// stand-in and leaves nothing running.
#include <Sim/DisplayModel.h>
#include <Sim/GenlockModel.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeFields.h>
#include <Sim/SimulatedServer.h>
#include <Sim/SupervisionBlock.h>

#include "Dependencies/SystemHardware.h"

#include <QRV/Communication/FileXfer.h>
#include <QRV/Communication/UdpDataExchange.h>
#include <QRV/STRV/Api/System.h>
#include <QRV/Tevo/TevoMonitoring.h>
#include <ZUQ/UdpClient.h>

#include <cstring>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <QrvTest/ReleasedFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SimulatedServerTestsCases {

namespace {

using namespace std::chrono_literals;
namespace Hw = Qrv::Tavrolix::Hardware;

// A socket bound to address:port (SO_REUSEADDR for TCP, listening), or -1.
int Bind(int type, const std::string& address, unsigned port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (type == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 1) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Free(int type, const std::string& address, unsigned port)
{
    const int fd = Bind(type, address, port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Every address and port of the server, with the socket type.
struct Port {
    int type;
    unsigned host;
    unsigned port;
};
const Port Ports[] = {{SOCK_STREAM, 6, 60000}, {SOCK_DGRAM, 6, 60100}, {SOCK_STREAM, 6, 15000},
                      {SOCK_STREAM, 6, 15001}, {SOCK_STREAM, 6, 15002}, {SOCK_STREAM, 3, 7000},
                      {SOCK_DGRAM, 3, 1979},   {SOCK_DGRAM, 4, 1979},   {SOCK_DGRAM, 5, 1979},
                      {SOCK_DGRAM, 6, 1979},   {SOCK_DGRAM, 40, 1979},  {SOCK_DGRAM, 31, 1979},
                      {SOCK_DGRAM, 63, 1979}};

class SimulatedServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        ::setenv("QRV_ROOT", root.c_str(), 1);
        // A board network of this test's own: the tests of this program
        // may run side by side (one process each), and away from the runs
        // of the integration tests (127.0.N).
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        net = "127." + std::to_string(100 + std::hash<std::string>{}(test) % 150) + "." +
              std::to_string(::getpid() % 250 + 1);
        settings.root = root;
        settings.boardNet = net;
        settings.realTimeGenlock = false;
    }
    void TearDown() override
    {
        ::unsetenv("QRV_ROOT");
    }
    std::string At(unsigned host) const { return net + "." + std::to_string(host); }
    void WriteHardware(Hw::ServerHardware::ControllerBoard controller)
    {
        namespace SH = Hw;
        Hw::ServerHardware const hardware(
            SH::ServerHardware::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, controller, SH::ServerHardware::WZ_ZUB,
            SH::ServerHardware::REDUNDANT, Hw::MultiviewerBoard{}, false, false, false,
            SH::ServerHardware::GBE_ZGN, std::make_shared<Hw::GV3>(), SH::ServerHardware::WM4,
            SH::ServerHardware::USB, 0, true, SH::ServerHardware::ZGN_1GB, SH::ServerHardware::YQ4,
            SH::ServerHardware::RAM_2GB, 1, false);
        std::filesystem::create_directories(root + "/tmp");
        std::ofstream(root + "/tmp/hardware") << Hw::ServerHardwareSerializer().Serialize(hardware, true);
    }

    // Removed after the teardown, once the board's saved tables replaced
    // have their old copies freed.
    QrvTest::ReleasedFolder rootFolder{"qrv-simserver-"};
    std::string root;
    std::string net;
    Sim::SimulatedServer::Settings settings;
};

TEST_F(SimulatedServerTest, StartsEveryStandInAndStopsThemAll)
{
    Sim::SimulatedServer server(settings);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(server.Switch(), nullptr);
    for (const Port& p : Ports)
        EXPECT_FALSE(Free(p.type, At(p.host), p.port)) << At(p.host) << ":" << p.port;
    EXPECT_TRUE(std::filesystem::exists(root + "/tmp/configuration.ipc"));
    EXPECT_TRUE(std::filesystem::exists(root + "/tmp/socket/netcfgdaemon_in"));

    // The microcode answers the PC through the board's command zones: the
    // version (command 1) in the mailbox.
    auto byte = [&](std::size_t offset) {
        return std::atomic_ref<std::uint8_t>(reinterpret_cast<std::uint8_t*>(server.GetBoard().Comram())[offset]);
    };
    byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_COMMAND).store(1);
    byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS).store(COMRAM_STATUS_PENDING);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS).load() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS).load(), 0u);
    EXPECT_EQ(byte(COMRAM_MAILBOX_OFFSET + 4).load(), 16u); // version 16.22
    ASSERT_FALSE(server.GetMicrocode().RecordsOf(1).empty());

    // A fresh board's tables: file 27 is 0x500000 zero bytes until a save.
    {
        using namespace QRV::Communication::FileXfer;
        FileExchangeClient client("tcp://" + At(6) + ":60000", 2000);
        ASSERT_EQ(client.Open(27, ReadAccess, Synchronous, 2000), Success);
        EXPECT_EQ(client.GetFileSize(), Sim::SimulatedServer::FreshTablesSize);
        std::vector<unsigned char> head(4096, 0xAA);
        ASSERT_EQ(client.Read(head.data(), static_cast<unsigned>(head.size())), Success);
        EXPECT_EQ(head, std::vector<unsigned char>(4096, 0));
        client.Close();
    }

    // The board sends the codec-module information (message 0) to the
    // PC's data exchange port (.1:60100).
    {
        const int pc = Bind(SOCK_DGRAM, At(1), 60100);
        ASSERT_GE(pc, 0);
        timeval wait{10, 0};
        ::setsockopt(pc, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::vector<unsigned char> datagram(65536);
        const ssize_t n = ::recv(pc, datagram.data(), datagram.size(), 0);
        ::close(pc);
        ASSERT_GT(n, 20);
        QRV::Communication::UdpExchange::WireHeader header{};
        std::memcpy(&header, datagram.data(), std::min<std::size_t>(sizeof header, static_cast<std::size_t>(n)));
        // Integers are big-endian on the wire.
        EXPECT_EQ(ntohl(header.id), 0u);
        EXPECT_EQ(ntohl(header.size), 512u);
    }

    // The supervision block steps with the genlock's fields.
    server.GetBoard().AdvanceLines(100 * server.GetBoard().LinesPerField());
    EXPECT_EQ(server.Fields().Fields(), 100u);
    EXPECT_EQ(server.Supervision().Word(0), 101u);

    // The start-up link checks and the date sends are answered on every
    // board they ask (the board network moves 169.254.0.N here).
    ::setenv("QRV_BOARD_NET", net.c_str(), 1);
    for (unsigned host : {6u, 3u, 40u, 4u, 5u, 31u, 63u}) {
        ZUQ::UdpClient client("169.254.0." + std::to_string(host), 1979);
        EXPECT_TRUE(client.Ping(2000)) << host;
    }
    ::unsetenv("QRV_BOARD_NET");

    // The older board's genlock registers give the line the PC reads.
    ASSERT_NE(server.Genlock(), nullptr);
    ASSERT_NE(server.Display(), nullptr);
    server.GetBoard().AdvanceLines(90);
    auto reg = [&](std::uint8_t n) {
        server.GetBoard().OutB(Sim::GenlockModel::IndexPort, n);
        return server.GetBoard().InB(Sim::GenlockModel::DataPort);
    };
    EXPECT_EQ((reg(1) & 0x7F) << 2 | (reg(0) & 3), 90);

    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_TRUE(server.StandIns().empty());
    for (const Port& p : Ports)
        EXPECT_TRUE(Free(p.type, At(p.host), p.port)) << At(p.host) << ":" << p.port;

    // And again on the same addresses.
    ASSERT_TRUE(server.Start()) << server.Error();
}

// The storage unit and the network proxy, read through their clients: the
// small unit (a version, one tray of five drives and a spare, its log
// channels) and the small network's monitoring record, every machine's
// record whole and found under its id.
TEST_F(SimulatedServerTest, TheStorageUnitAndTheProxyAnswerTheirClients)
{
    Sim::SimulatedServer server(settings);
    ASSERT_TRUE(server.Start()) << server.Error();

    QRV::STRV::Api::Management::System unit("tcp://" + At(3) + ":7000");
    ASSERT_TRUE(unit.RefreshData());
    EXPECT_TRUE(unit.RefreshLogInfo());
    const auto version = unit.GetVersion();
    EXPECT_EQ(std::to_string(version.GetMajor()) + "." + std::to_string(version.GetMinor()) + "." +
                  std::to_string(version.GetPatch()) + "." + version.GetRevision(),
              "3.12.7.sim");
    EXPECT_EQ(unit.GetAllDrives().size(), 6u);
    const auto partitions = unit.GetPartitions();
    ASSERT_EQ(partitions.size(), 1u);
    const auto trays = partitions[0].GetTrays();
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].GetNbDisk(), 5u);
    EXPECT_EQ(unit.GetNbOfSpares(), 1u);
    EXPECT_EQ(unit.GetNbOfIncompleteTrays(), 0u);
    EXPECT_EQ(unit.GetLogs().GetItems().size(), 4u);

    ITevoMonitoring::SetEndpoint("tcp://" + At(6) + ":15001");
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    const auto network = ITevoMonitoring::GetData();
    ITevoMonitoring::Shutdown();
    ASSERT_EQ(network.GetInfosOfMachines().size(), 3u);
    for (const char* id : {"SRV-4242", "SRV-4243", "SRV-4250"}) {
        const auto machine = network.GetInfosOfMachine(id);
        EXPECT_EQ(std::string(machine.GetNodeId().c_str()), id);
        EXPECT_EQ(machine.GetSFPs().size(), 2u) << id;
        EXPECT_EQ(machine.GetLocalBandwidthInfo().GetConnectedMachines().size(), 2u) << id;
        EXPECT_EQ(std::string(machine.GetBullyInfo().GetMaster().c_str()), "SRV-4243") << id;
        EXPECT_EQ(machine.GetMessagingInfo().GetTavrolix().GetPeers().size(), 2u) << id;
    }
    EXPECT_FALSE(ITevoMonitoring::ShouldResetStats());
}

TEST_F(SimulatedServerTest, AnAddressTakenNamesTheStandInAndLeavesNothingRunning)
{
    struct Case {
        Port taken;
        const char* named;
    };
    for (const Case& c : {Case{{SOCK_STREAM, 6, 60000}, "file server"}, Case{{SOCK_DGRAM, 6, 60100}, "data exchange"},
                          Case{{SOCK_STREAM, 6, 15000}, "network proxy"}, Case{{SOCK_STREAM, 3, 7000}, "storage unit"},
                          Case{{SOCK_DGRAM, 40, 1979}, "maintenance"}, Case{{SOCK_DGRAM, 4, 1979}, "multiviewer"}}) {
        const std::string where = At(c.taken.host) + ":" + std::to_string(c.taken.port);
        SCOPED_TRACE(where);
        const int other = Bind(c.taken.type, At(c.taken.host), c.taken.port);
        ASSERT_GE(other, 0);
        Sim::SimulatedServer server(settings);
        EXPECT_FALSE(server.Start());
        EXPECT_FALSE(server.Running());
        EXPECT_NE(server.Error().find(c.named), std::string::npos) << server.Error();
        EXPECT_NE(server.Error().find(where), std::string::npos) << server.Error();
        ::close(other);
        for (const Port& p : Ports)
            EXPECT_TRUE(Free(p.type, At(p.host), p.port)) << At(p.host) << ":" << p.port;
    }
}

TEST_F(SimulatedServerTest, RefusesAnotherRootOrANetworkOffLoopback)
{
    for (const char* bad : {"169.254.0", "10.0.0", "127.0", "127.0.256", "127.0.0.1", "127.a.0"}) {
        Sim::SimulatedServer::Settings s = settings;
        s.boardNet = bad;
        Sim::SimulatedServer server(s);
        EXPECT_FALSE(server.Start()) << bad;
        EXPECT_NE(server.Error().find("loopback"), std::string::npos) << server.Error();
    }
    Sim::SimulatedServer::Settings s = settings;
    s.root = root + "/elsewhere";
    Sim::SimulatedServer server(s);
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.Error().find("QRV_ROOT"), std::string::npos) << server.Error();
}

TEST_F(SimulatedServerTest, ThePcieBoardHasNoPortModels)
{
    settings.generation = Sim::Board::Generation::Pcie;
    Sim::SimulatedServer server(settings);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(server.GetBoard().GetGeneration(), Sim::Board::Generation::Pcie);
    EXPECT_EQ(server.Genlock(), nullptr);
    EXPECT_EQ(server.Display(), nullptr);
}

TEST_F(SimulatedServerTest, TheSwitchConsoleComesWithTheKj4Board)
{
    WriteHardware(Hw::ServerHardware::KJ4);
    {
        Sim::SimulatedServer server(settings);
        ASSERT_TRUE(server.Start()) << server.Error();
        EXPECT_NE(server.Switch(), nullptr);
    }
    WriteHardware(Hw::ServerHardware::KJ3P);
    Sim::SimulatedServer server(settings);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(server.Switch(), nullptr);
}

} // namespace

}  // namespace SimulatedServerTestsCases
}  // namespace
