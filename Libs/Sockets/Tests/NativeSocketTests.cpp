/*
 * Checks the lower socket layer: how endpoint texts are built and parsed, how an environment
 * variable moves board addresses to another network, and how the static socket calls behave on
 * real descriptors. Parsing runs through a table of texts and expected results. The socket cases
 * use a socketpair or loopback sockets, so that one case controls both ends. Failures are seen in
 * the return value and in the messages a recording logger counts.
 */
#include <QRV/SockApi/BoardNet.h>
#include <QRV/SockApi/NativeSocket.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NativeSocketTestsCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;
using QRV::Generic::stack_string;
using Sim::PeerBoards::RecordingLogger;

TEST(Endpoint, MakeEndpoint)
{
    EXPECT_EQ(make_endpoint("tcp", "169.254.0.3", 7000).str(), "tcp://169.254.0.3:7000");
    // Port 0 is written as `*`, which the parser below reads back as 0.
    EXPECT_EQ(make_endpoint("udp", "127.0.0.1", 0).str(), "udp://127.0.0.1:*");
    EXPECT_TRUE(make_endpoint("udp", nullptr, 10).empty());
    EXPECT_TRUE(make_endpoint("udp", "127.0.0.1", -1).empty());
    EXPECT_TRUE(make_endpoint(nullptr, "127.0.0.1", 1).empty());
    // Cut at 32 characters.
    EXPECT_EQ(make_endpoint("tcp", "255.255.255.255.255.255.255", 65535).size(), 32u);
}

TEST(Endpoint, StartsWith)
{
    EXPECT_TRUE(Parser::StartsWith("UDP://1.2.3.4:5", "udp", 3));
    EXPECT_FALSE(Parser::StartsWith("tcp://1.2.3.4:5", "udp", 3));
    // With a count of 0 there is nothing to compare, so any text matches.
    EXPECT_TRUE(Parser::StartsWith("x", "udp", 0));
    EXPECT_FALSE(Parser::StartsWith("ud", "udp", 3));
}

TEST(Endpoint, ParseTable)
{
    struct Case {
        const char* text;
        bool ok;
        const char* scheme;
        unsigned address;
        int port;
    } cases[] = {
        {"TCP://*:*", true, "tcp", 0, 0},
        {"tcp://10.0.0.1:7000", true, "tcp", 0x0A000001, 7000},
        {"udp://127.0.0.1:65535", true, "udp", 0x7F000001, 65535},
        {"udp://10.0.0.1:123x", false, "", 0, 0},
        {"tcp://10.0.0.1:", false, "", 0, 0},
        {"tcp10.0.0.1:80", false, "", 0, 0},
        {"", false, "", 0, 0},
        {":1.2.3.4:5", false, "", 0, 0},
        {"tcp://:5", false, "", 0, 0},
        {"tcp://1.2.3:5", false, "", 0, 0},
        {"tcp://host.name:5", false, "", 0, 0},
        // A port above 65535 and an over-long scheme are refused, not passed on or thrown.
        {"tcp://10.0.0.1:99999", false, "", 0, 0},
        {"tcp://10.0.0.1:99999999999999", false, "", 0, 0},
        {"abcd://10.0.0.1:1", false, "", 0, 0},
        {"t:", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        stack_string<3> scheme;
        unsigned address = 99;
        int port = 99;
        bool ok = false;
        // The assignment sits inside the macro, so a throw is reported with the row's text, `ok`
        // stays false and the remaining rows still run.
        EXPECT_NO_THROW(ok = Parser::ParseEndpoint(c.text, scheme, address, port)) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        // The outputs count only after success; for a refused text the table promises nothing
        // about them.
        if (ok && c.ok) {
            EXPECT_EQ(scheme.str(), c.scheme) << c.text;
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(BoardNet, ResolvesTheLinkNetworkOnlyWhenAsked)
{
    ::unsetenv("QRV_BOARD_NET");
    EXPECT_EQ(BoardNet::BoardAddress(6), "169.254.0.6");
    ::setenv("QRV_BOARD_NET", "127.0.0", 1);
    // The variable was set after the first call and already counts here, so it is not read once
    // and kept.
    EXPECT_EQ(BoardNet::BoardAddress(6), "127.0.0.6");
    EXPECT_EQ(BoardNet::Resolve(std::string("10.1.2.3")), "10.1.2.3");
    // Only 169.254.0.x is moved; a different third part leaves the address as it is.
    EXPECT_EQ(BoardNet::Resolve(std::string("169.254.1.3")), "169.254.1.3");
    stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    ASSERT_TRUE(Parser::ParseEndpoint("tcp://169.254.0.4:1979", scheme, address, port));
    EXPECT_EQ(address, 0x7F000004u);
    ::setenv("QRV_BOARD_NET", "not an address", 1);
    // A value that is no network is ignored, and the link network applies again.
    EXPECT_EQ(BoardNet::BoardAddress(4), "169.254.0.4");
    ::unsetenv("QRV_BOARD_NET");
}

TEST(NativeSocket, ErrorTextsAndInvalidArguments)
{
    EXPECT_FALSE(GetStrErrno(EINTR).empty());
    EXPECT_FALSE(GetStrErrno(123456).empty());
    EXPECT_EQ(NativeSocket::InvalidSocket(), -1);
    EXPECT_FALSE(NativeSocket::IsValid(-1));
    NativeSocket::Close(-1);
    RecordingLogger log;
    char buffer[4];
    auto timeout = std::chrono::nanoseconds(0);
    EXPECT_EQ(NativeSocket::Read(-1, buffer, 4, timeout, &log), -1);
    EXPECT_EQ(NativeSocket::Read(3, nullptr, 4, timeout, &log), -1);
    EXPECT_EQ(NativeSocket::ReadExact(-1, buffer, 4, timeout, &log), -1);
    EXPECT_EQ(NativeSocket::ReadExact(3, nullptr, 4, timeout, &log), -1);
    // One message for each of the four calls above: a bad descriptor and a null buffer are both
    // refused, by Read and by ReadExact.
    EXPECT_EQ(log.Count("Invalid"), 4);
    EXPECT_TRUE(NativeSocket::GetIp(nullptr).empty());
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(NativeSocket::GetIp(reinterpret_cast<sockaddr*>(&in)).str(), "127.0.0.1");
    EXPECT_EQ(NativeSocket::GetPort(-1, &log), -1);
}

TEST(NativeSocket, TruncatedDatagramIsAnError)
{
    Sim::PeerBoards::RawUdp receiver, sender;
    std::vector<std::uint8_t> big(2000, 7);
    ASSERT_TRUE(sender.SendTo(receiver.Port(), big));
    RecordingLogger log;
    char buffer[1500];
    auto timeout = std::chrono::nanoseconds(1s);
    // A datagram is taken from the socket as a whole, and what does not fit is lost. The call
    // fails instead of handing out the first 1500 bytes as if they were the message.
    EXPECT_EQ(NativeSocket::Read(receiver.Descriptor(), buffer, sizeof buffer, timeout, &log), -1);
    EXPECT_EQ(log.Count("truncated the message (2000 > 1500)"), 1);
    timeout = 20ms;
    // The cut datagram is gone, so nothing is left to read: 0 means the time ran out, -1 an error.
    EXPECT_EQ(NativeSocket::Read(receiver.Descriptor(), buffer, sizeof buffer, timeout, &log), 0);
}

TEST(NativeSocket, ReadExactReturnsWhatCameOnTimeoutAndClose)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "abcdef", 6), 6);
    char buffer[10];
    auto timeout = std::chrono::nanoseconds(50ms);
    EXPECT_EQ(NativeSocket::ReadExact(pair[0], buffer, 10, timeout, nullptr), 6);
    // ReadExact leaves the unused time in `timeout`. Here it waited for four more bytes, so almost
    // nothing of the 50 ms remains.
    EXPECT_LT(timeout, std::chrono::nanoseconds(5ms));
    ASSERT_EQ(write(pair[1], "abcdef", 6), 6);
    close(pair[1]);
    timeout = 2s;
    EXPECT_EQ(NativeSocket::ReadExact(pair[0], buffer, 10, timeout, nullptr), 6);
    // The count is 6 as before, but time is left: this is how a caller tells a closed peer from a
    // timeout. The bytes written before the close are still delivered.
    EXPECT_GT(timeout.count(), 0);
    close(pair[0]);
}

TEST(NativeSocket, ScatteredSendJoinsFragments)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::vector<std::uint8_t> a(5, 1), b(100, 2), c(1, 3);
    QRV::Generic::Memory::SgList<3> list;
    list.Add({a.data(), 5});
    list.Add({b.data(), 100});
    list.Add({c.data(), 1});
    // Both ways of sending must put the same 5 + 100 + 1 bytes on the stream, in the order of the
    // list.
    for (bool scattered : {false, true}) {
        NativeSocket::Test_SendScattered(scattered);
        EXPECT_EQ(NativeSocket::Send(pair[0], list, nullptr), 106);
        char buffer[200];
        auto timeout = std::chrono::nanoseconds(1s);
        EXPECT_EQ(NativeSocket::ReadExact(pair[1], buffer, 106, timeout, nullptr), 106);
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(buffer[105], 3);
    }
    // The switch is static and would otherwise stay set for the cases that run later.
    NativeSocket::Test_SendScattered(false);
    EXPECT_EQ(NativeSocket::Send(pair[0], QRV::Generic::Memory::SgList<1>(), nullptr), 0);
    RecordingLogger log;
    EXPECT_EQ(NativeSocket::Send(-1, list, &log), -1);
    close(pair[0]);
    EXPECT_EQ(NativeSocket::Send(pair[1], list, &log), -1);
    // Only the send to the closed peer logs this text; the descriptor -1 also fails, but without
    // it. That the case gets this far shows that no SIGPIPE ended the process.
    EXPECT_EQ(log.Count("send failed"), 1);
    close(pair[1]);
}

TEST(NativeSocket, TimedConnectFailsOnClosedPortAndSucceedsOnListener)
{
    Sim::PeerBoards::EvilListener listener;
    // Port 1 stands for a port where nobody listens on loopback.
    for (int port : {listener.Port(), 1}) {
        // Non-blocking, so that the system's connect returns at once and the wait can be limited
        // by the timeout. Each attempt gets a fresh socket.
        const int fd = NativeSocket::MakeSocket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(static_cast<std::uint16_t>(port));
        in.sin_addr.s_addr = htonl(0x7F000001);
        RecordingLogger log;
        const int status = NativeSocket::Connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in,
                                                 std::chrono::nanoseconds(1s), &log);
        EXPECT_EQ(status, port == 1 ? -1 : 0);
        NativeSocket::Close(fd);
    }
}

}  // namespace NativeSocketTestsCases
}  // namespace
