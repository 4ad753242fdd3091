// Morb records and framing over loopback sockets: argument checks, record
// sizes, the broadcast byte order, serial datagrams and the connect text.
#include "MorbProtocol.h"

#include <Wyx/WyxSocket.h>
#include <Wyx/WyxTime.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbProtocolTestsCases {

namespace {

// Port 0 lets the system choose a free port, so tests run side by side do not collide.
sockaddr_in Loopback()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The socket pairs depend on the constructor writing the bound address back into IpAddress_X,
// since the port asked for here is 0.
WYXSOCKETPARAM Param(WYX_SOCKET_PROTOCOL protocol, const char* name)
{
    WYXSOCKETPARAM p{};
    std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "%s", name);
    p.Protocol_E = protocol;
    p.IpAddress_X = Loopback();
    p.Head_X.RcvBufferSize_U32 = 65536;
    p.Head_X.SndBufferSize_U32 = 65536;
    return p;
}

// Two UDP sockets on loopback, each sending to the other.
struct UdpPair {
    // Declared before the sockets, so the parameters are built first and destroyed last.
    WYXSOCKETPARAM ap = Param(WYX_SOCKET_UDP, "morbA");
    WYXSOCKETPARAM bp = Param(WYX_SOCKET_UDP, "morbB");
    std::unique_ptr<WyxSocket> a, b;
    UdpPair()
    {
        a = std::make_unique<WyxSocket>(&ap);
        b = std::make_unique<WyxSocket>(&bp);
        EXPECT_EQ(ap.Head_X.Status_U32, 0u);
        EXPECT_EQ(bp.Head_X.Status_U32, 0u);
        // Each side can learn the other's port only after both sockets are bound, so the addresses
        // are crossed here and not in Param.
        a->RemoteAddress() = bp.IpAddress_X;
        b->RemoteAddress() = ap.IpAddress_X;
    }
    // Sends bytes as they are, past the record writers, so a test can deliver records those
    // writers would refuse to build. A failed assertion here returns from this helper only; the
    // calling test carries on.
    void SendRaw(const std::vector<std::uint8_t>& bytes)
    {
        unsigned int size = static_cast<unsigned int>(bytes.size());
        ASSERT_EQ(a->V_WriteData(1000, &size, bytes.data()), 0u);
    }
};

struct TcpPair {
    WYXSOCKETSERVERPARAM sp{};
    std::unique_ptr<WyxSocketServer> server;
    std::unique_ptr<WyxSocket> client;
    // Handed out by the server. The pair never deletes it and uses it only while the server lives.
    WyxSocket* accepted = nullptr;
    TcpPair()
    {
        sp.ReuseAddress_B = true;
        sp.IpAddress_X = Loopback();
        sp.Protocol_E = WYX_SOCKET_TCP;
        sp.NbMaxClient_U32 = 2;
        std::snprintf(sp.Name_c, sizeof(sp.Name_c), "morbsrv");
        server = std::make_unique<WyxSocketServer>(&sp);
        EXPECT_EQ(sp.Status_U32, 0u);
        auto cp = Param(WYX_SOCKET_TCP, "morbcli");
        client = std::make_unique<WyxSocket>(&cp);
        // A copy of the server's address after construction, when the port actually bound has
        // replaced the 0.
        sockaddr_in target = sp.IpAddress_X;
        // The system completes the TCP handshake for a listening socket, so one thread can connect
        // first and collect the connection afterwards.
        EXPECT_EQ(client->V_Connect(2000, &target, 0, nullptr), 0u);
        accepted = server->WaitForConnection(2000, 0, nullptr, nullptr);
        // A non-fatal check, because gtest's fatal assertions return from the function and cannot
        // be used in a constructor.
        EXPECT_NE(accepted, nullptr);
    }
    void SendRaw(const std::vector<std::uint8_t>& bytes)
    {
        unsigned int size = static_cast<unsigned int>(bytes.size());
        ASSERT_EQ(client->V_WriteData(1000, &size, bytes.data()), 0u);
    }
};

// Kept on the heap because a record has room for the largest payload, about 29 KB. It starts
// zeroed.
std::unique_ptr<MORB_CMD> NewRecord() { return std::make_unique<MORB_CMD>(); }

} // namespace

TEST(MorbProtocol, EventNamesAndFamilies)
{
    struct Case {
        std::uint32_t id, sub;
        const char* name;
        std::uint32_t family;
    } cases[] = {
        {0, 0, "NONE", 7},          {1, 0, "CLIPADDED", 0},      {11, 0, "ENDOFGCLIPCREATION", 0},
        {10, 0, "TCTABLECHANGED", 4}, {15, 0, "DATALOST", 7},    {35, 0, "NOTIFYHEARTBEAT", 10},
        {47, 0, "CLEARTIMELINE", 1}, {48, 0, "SDTICONNECTION", 3}, {49, 3, "PYVT_PCLIPUPDATED", 8},
        {49, 12, "PYVT", 8},         {49, 16, "PYVT", 8},          {57, 0, "CLEARPLSTFAILED", 5},
        {51, 0, "INFOREC", 6},       {62, 0, "CUEPOINT_USERCLEAR", 9}, {63, 0, "Unknown Event", 7},
        {64, 0, "SYSTEM_INTEGRITY", 7}, {65, 0, "Unknown Event", 7}, {100, 0, "Unknown Event", 7},
    };
    // The sub-id only selects the name, and the table shows it for id 49: sub-id 3 has its own
    // name while 12 and 16 share the general one. Ids without a name, such as 63, 65 and 100, fall
    // into family 7.
    for (const auto& c : cases) {
        EXPECT_STREQ(MorbGetEventName(c.id, c.sub), c.name) << c.id << "/" << c.sub;
        EXPECT_EQ(MorbGetEventFamFromEvent(c.id), c.family) << c.id;
    }
}

TEST(MorbProtocol, ConnectTextAndIdleLimit)
{
    const std::string text = MORB_LINK_CONNECT_TEXT;
    ASSERT_EQ(text.size(), MORB_CONNECT_TEXT_LENGTH);
    struct Case {
        std::string datagram;
        bool match;
        // The limit is 200 when no number follows, whether or not the text matches. A number is
        // capped at 60000, so 90000 and one too long for an integer both give 60000; text that is
        // no number gives 0.
        std::uint32_t idle;
    } cases[] = {
        {text, true, 200},
        {text + ":5000", true, 5000},
        {text + ":90000", true, 60000},
        {text + ":0", true, 0},
        {text + ":x", true, 0},
        {text + ":-1", true, 60000},
        {text + ":99999999999999999999999", true, 60000},
        {"X" + text.substr(1), false, 200},
        {text.substr(0, 21), false, 200},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.datagram.data());
        // The length is passed apart from the bytes and leaves out the string's terminator, as
        // with a datagram from a socket.
        const auto length = static_cast<unsigned int>(c.datagram.size());
        EXPECT_EQ(MorbIsConnectText(bytes, length), c.match) << c.datagram;
        EXPECT_EQ(MorbLinkIdleLimitFromConnect(bytes, length), c.idle) << c.datagram;
    }
}

TEST(MorbProtocol, ArgumentChecksSendNothing)
{
    TcpPair tcp;
    UdpPair udp;
    std::uint32_t args[11] = {};
    // One byte longer than the largest command payload, so the size just over the limit is offered
    // with a buffer that really holds it.
    std::vector<std::uint8_t> payload(MORB_CMD_MAX_PAYLOAD + 1);
    auto rec = NewRecord();
    UDP_CMD trailer{};
    std::vector<std::uint8_t> answer(UDP_ANSWER_SIZE);
    MORB_BROADCAST_CMD bc{};
    std::uint32_t length = 4;
    std::uint8_t data[16] = {};
    std::uint32_t tooBig = MORB_LINK_MAX_DATA + 1;

    // A braced list is evaluated from left to right, so the calls run in the order written. Each
    // row breaks one argument: a null or wrong kind of socket, an unknown id, a count or size just
    // too large, or a count above zero with a null pointer.
    const std::uint32_t results[] = {
        WriteTcpCmd(nullptr, MORB_CMDID_KEEPALIVE, 0, nullptr, 0, nullptr),
        WriteTcpCmd(udp.a.get(), MORB_CMDID_KEEPALIVE, 0, nullptr, 0, nullptr),
        WriteTcpCmd(tcp.client.get(), static_cast<MORB_CMDID>(9), 0, nullptr, 0, nullptr),
        WriteTcpCmd(tcp.client.get(), MORB_CMDID_KEEPALIVE, 11, args, 0, nullptr),
        WriteTcpCmd(tcp.client.get(), MORB_CMDID_KEEPALIVE, 0, nullptr, MORB_CMD_MAX_PAYLOAD + 1, payload.data()),
        WriteTcpCmd(tcp.client.get(), MORB_CMDID_KEEPALIVE, 1, nullptr, 0, nullptr),
        WriteTcpCmd(tcp.client.get(), MORB_CMDID_KEEPALIVE, 0, nullptr, 1, nullptr),
        ReadTcpAnswer(nullptr, 0, rec.get()),
        ReadTcpAnswer(udp.a.get(), 0, rec.get()),
        ReadTcpAnswer(tcp.client.get(), 0, nullptr),
        WriteUdpCommand(tcp.client.get(), UDP_CMDID_0, 0, nullptr),
        WriteUdpCommand(udp.a.get(), static_cast<UDP_CMDID>(5), 0, nullptr),
        WriteUdpCommand(udp.a.get(), UDP_CMDID_1, 8, args),
        WriteUdpCommand(udp.a.get(), UDP_CMDID_1, 1, nullptr),
        ReadUdpAnswer(tcp.client.get(), 0, &trailer, answer.data()),
        ReadUdpAnswer(udp.a.get(), 0, nullptr, answer.data()),
        ReadUdpAnswer(udp.a.get(), 0, &trailer, nullptr),
        ReadBroadcastUdpRequest(tcp.client.get(), 0, &bc),
        ReadBroadcastUdpRequest(udp.a.get(), 0, nullptr),
        WriteBroadcastUdpRequest(tcp.client.get(), UDP_BROADCAST_CMDID_GETSERVERCONFIG, 0, nullptr),
        WriteBroadcastUdpRequest(udp.a.get(), static_cast<UDP_BROADCAST_CMDID>(4), 0, nullptr),
        WriteBroadcastUdpRequest(udp.a.get(), UDP_BROADCAST_CMDID_EVENTNOTIFY, 1268, payload.data()),
        WriteBroadcastUdpRequest(udp.a.get(), UDP_BROADCAST_CMDID_EVENTNOTIFY, 1, nullptr),
        WriteUdpData(nullptr, 1, data),
        WriteUdpData(udp.a.get(), 1, nullptr),
        WriteUdpData(udp.a.get(), MORB_LINK_MAX_DATA + 1, payload.data()),
        WriteUdpData(tcp.client.get(), 1, data),
        ReadUdpData(udp.a.get(), 0, nullptr, data),
        ReadUdpData(udp.a.get(), 0, &tooBig, payload.data()),
        ReadUdpData(udp.a.get(), 0, &length, nullptr),
    };
    for (std::size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(results[i], MORB_ERR_BAD_ARGUMENT) << "case " << i;
    // A refused read also clears the caller's length. These began at one over the limit and at 4,
    // so the zeros were written by the calls.
    EXPECT_EQ(tooBig, 0u);
    EXPECT_EQ(length, 0u);

    // Nothing reached either peer.
    WYXCOMCHANNELSTATUS st{};
    ASSERT_EQ(udp.b->V_GetStatus(&st), 0u);
    EXPECT_EQ(st.NbIn_U32, 0u);
    unsigned int size = 64;
    std::uint8_t sink[64];
    // The shortest command is 64 bytes, so a read that does not wait would find one if any refused
    // call had sent it.
    EXPECT_NE(tcp.accepted->V_ReadData(0, &size, sink), 0u);
    // Empty serial data and zero capacity are no-ops with success.
    EXPECT_EQ(WriteUdpData(udp.a.get(), 0, data), 0u);
    std::uint32_t zero = 0;
    EXPECT_EQ(ReadUdpData(udp.b.get(), 0, &zero, data), 0u);
}

TEST(MorbProtocol, TcpCommandRoundTripAndSizes)
{
    TcpPair tcp;
    auto rec = NewRecord();
    // Empty command: 64 bytes, every argument word 0.
    ASSERT_EQ(WriteTcpCmd(tcp.client.get(), MORB_CMDID_KEEPALIVE, 0, nullptr, 0, nullptr), 0u);
    std::uint8_t raw[64];
    unsigned int size = 64;
    ASSERT_EQ(tcp.accepted->V_ReadData(2000, &size, raw), 0u);
    EXPECT_EQ(MorbGetU32(raw), MORB_CMD_MAGIC);
    // Single bytes are checked besides the decoded word, so the order on the wire, low byte first,
    // does not rest on the MorbGetU32 helper alone.
    EXPECT_EQ(raw[0], 0x63);
    EXPECT_EQ(raw[3], 0x34);
    EXPECT_EQ(MorbGetU32(raw + 4), 6u);
    for (unsigned int i = 8; i < 64; ++i)
        EXPECT_EQ(raw[i], 0) << i;

    // Largest payload: a 29,199-byte record read back whole.
    std::vector<std::uint8_t> payload(MORB_CMD_MAX_PAYLOAD);
    // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so a chunk lost or moved
    // by a smaller step changes the comparison.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint32_t args[3] = {1, 2, 0xFFFFFFFF};
    ASSERT_EQ(WriteTcpCmd(tcp.client.get(), MORB_CMDID_DATABASE_8, 3, args, MORB_CMD_MAX_PAYLOAD, payload.data()),
              0u);
    ASSERT_EQ(ReadTcpAnswer(tcp.accepted, 2000, rec.get()), 0u);
    EXPECT_EQ(rec->CmdId_U32, 8u);
    // The third argument uses all 32 bits. The fourth was never passed and has to read as 0.
    EXPECT_EQ(rec->pArg_U32[2], 0xFFFFFFFFu);
    EXPECT_EQ(rec->pArg_U32[3], 0u);
    ASSERT_EQ(rec->PayloadSize_U32, MORB_CMD_MAX_PAYLOAD);
    EXPECT_EQ(std::memcmp(rec->pPayload_U8, payload.data(), payload.size()), 0);
}

TEST(MorbProtocol, TcpBadHeadersAreRejected)
{
    // Builds only the fixed 64 bytes: the magic at offset 0 and the payload size in the last word,
    // at 60. The rest stays 0.
    auto header = [](std::uint32_t magic, std::uint32_t payloadSize) {
        std::vector<std::uint8_t> h(64, 0);
        MorbPutU32(h.data(), magic);
        MorbPutU32(h.data() + 60, payloadSize);
        return h;
    };
    auto cut = [&] {
        auto h = header(MORB_CMD_MAGIC, 100);
        // The header announces 100 payload bytes but only 40 follow, so the reader is left 60
        // short.
        h.resize(64 + 40, 1);
        return h;
    }();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // The same short input gives a different status by this value: with 0 the record is bad at
        // once, with 100 the read waits and reports a time-out.
        unsigned int timeoutMs;
        std::uint32_t status;
    } cases[] = {
        {"wrong magic", header(0x12345678, 0), 200, MORB_ERR_BAD_RECORD},
        {"announced payload too large", header(MORB_CMD_MAGIC, MORB_CMD_MAX_PAYLOAD + 1), 200, MORB_ERR_BAD_RECORD},
        {"short header, no wait", std::vector<std::uint8_t>(10, 0x63), 0, MORB_ERR_BAD_RECORD},
        {"short header, waited", std::vector<std::uint8_t>(10, 0x63), 100, WYX_ERR_TIMEOUT},
        // A payload that came only in part is never reported as a whole command.
        {"payload cut short, no wait", cut, 0, MORB_ERR_BAD_RECORD},
        {"payload cut short, waited", cut, 100, WYX_ERR_TIMEOUT},
    };
    for (auto& c : cases) {
        // A new connection for each row, because bytes left over from a rejected record would be
        // taken as the start of the next one.
        TcpPair tcp;
        tcp.SendRaw(c.bytes);
        // Let every byte arrive before a no-wait read (bounded).
        for (int i = 0; i < 200; ++i) {
            // Up to 200 polls with 5 ms between them, about one second, until the whole row is
            // waiting in the receiver.
            WYXCOMCHANNELSTATUS st{};
            if (tcp.accepted->V_GetStatus(&st) == 0 && st.NbIn_U32 >= c.bytes.size())
                break;
            Wyx_Sleep(5);
        }
        auto rec = NewRecord();
        EXPECT_EQ(ReadTcpAnswer(tcp.accepted, c.timeoutMs, rec.get()), c.status) << c.what;
        if (std::string(c.what) == "announced payload too large") {
            // Nothing behind the header was consumed.
            tcp.SendRaw({1, 2, 3});
            std::uint8_t rest[3];
            unsigned int size = 3;
            // The stream must continue right behind the 64-byte header: the first byte read is the
            // 1 just sent, so the announced size was refused before any payload was taken.
            EXPECT_EQ(tcp.accepted->V_ReadData(1000, &size, rest), 0u);
            EXPECT_EQ(rest[0], 1);
        }
    }
}

TEST(MorbProtocol, BroadcastRecords)
{
    UdpPair udp;
    MORB_BROADCAST_CMD bc{};
    // An empty record is still 1,280 bytes.
    ASSERT_EQ(WriteBroadcastUdpRequest(udp.a.get(), UDP_BROADCAST_CMDID_GETSERVERCONFIG, 0, nullptr), 0u);
    // Larger than a record, so a datagram of another size would show in the size read back.
    std::vector<std::uint8_t> raw(2000);
    unsigned int size = static_cast<unsigned int>(raw.size());
    ASSERT_EQ(udp.b->V_ReadData(2000, &size, raw.data()), 0u);
    EXPECT_EQ(size, MORB_BROADCAST_SIZE);

    // Largest payload round trip, rest zero.
    std::vector<std::uint8_t> payload(MORB_BROADCAST_MAX_PAYLOAD, 0xAB);
    // Five bytes are sent from a buffer filled with 0xAB. Byte 5 reads as 0 although the source
    // has 0xAB there, so the writer fills up with zeros and does not copy past the length.
    ASSERT_EQ(WriteBroadcastUdpRequest(udp.a.get(), UDP_BROADCAST_CMDID_EVENTNOTIFY, 5, payload.data()), 0u);
    ASSERT_EQ(ReadBroadcastUdpRequest(udp.b.get(), 2000, &bc), 0u);
    EXPECT_EQ(bc.CmdId_U32, 3u);
    EXPECT_EQ(bc.Length_U32, 5u);
    EXPECT_EQ(bc.pPayload_U8[4], 0xAB);
    EXPECT_EQ(bc.pPayload_U8[5], 0);

    // A big-endian sender: id and length swapped, magic kept as received.
    std::vector<std::uint8_t> be(MORB_BROADCAST_SIZE, 0);
    // The last four bytes, 00 00 04 F3, are 4 * 256 + 243 = 1,267 with the high byte first, the
    // longest length accepted.
    const std::uint8_t head[12] = {0xDC, 0x21, 0xDE, 0x50, 0, 0, 0, 1, 0, 0, 0x04, 0xF3};
    std::memcpy(be.data(), head, sizeof(head));
    udp.SendRaw(be);
    ASSERT_EQ(ReadBroadcastUdpRequest(udp.b.get(), 2000, &bc), 0u);
    EXPECT_EQ(bc.CmdId_U32, 1u);
    EXPECT_EQ(bc.Length_U32, 1267u);
    EXPECT_EQ(bc.Magic_U32, MORB_BROADCAST_MAGIC_SWAPPED);

    // Refused: other sizes, long lengths (either order), wrong magic.
    auto record = [](std::uint32_t magic, std::uint32_t length, std::size_t size) {
        // The magic goes to offset 0 and the length to offset 8, both low byte first. For the
        // swapped magic the caller therefore passes a length already turned round: 0xF4040000 is
        // stored as 00 00 04 F4, which reads as 1,268.
        std::vector<std::uint8_t> r(size, 0);
        MorbPutU32(r.data(), magic);
        MorbPutU32(r.data() + 8, length);
        return r;
    };
    const std::vector<std::uint8_t> refused[] = {
        record(MORB_BROADCAST_MAGIC, 0, 1279),
        record(MORB_BROADCAST_MAGIC, 0, 1281),
        record(MORB_BROADCAST_MAGIC, 0, 12),
        record(MORB_BROADCAST_MAGIC, 1268, 1280),
        record(MORB_BROADCAST_MAGIC_SWAPPED, 0x01000000, 1280), // 1 swapped is fine...
        record(MORB_BROADCAST_MAGIC_SWAPPED, 0xF4040000, 1280), // ...1,268 swapped is not
        record(0xDEADBEEF, 0, 1280),
    };
    const std::uint32_t expected[] = {MORB_ERR_BAD_RECORD, MORB_ERR_BAD_RECORD, MORB_ERR_BAD_RECORD,
                                      MORB_ERR_BAD_RECORD, 0u, MORB_ERR_BAD_RECORD, MORB_ERR_BAD_RECORD};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        // One socket pair serves all rows, so a refused datagram has to be taken off the socket
        // whole or the next row would read it again.
        udp.SendRaw(refused[i]);
        EXPECT_EQ(ReadBroadcastUdpRequest(udp.b.get(), 2000, &bc), expected[i]) << "case " << i;
    }
}

TEST(MorbProtocol, SerialDatagrams)
{
    UdpPair udp;
    std::vector<std::uint8_t> in(MORB_LINK_MAX_DATA);
    std::uint32_t length = MORB_LINK_MAX_DATA;
    // Nothing waiting.
    EXPECT_EQ(ReadUdpData(udp.b.get(), 0, &length, in.data()), MORB_ERR_NO_DATA);
    EXPECT_EQ(length, 0u);
    // The length goes in as the capacity and comes out as the size read, so it is set again before
    // each read.
    length = MORB_LINK_MAX_DATA;
    // With a wait the empty socket reports a time-out, where the read without one reported no
    // data.
    EXPECT_EQ(ReadUdpData(udp.b.get(), 30, &length, in.data()), MORB_ERR_TIMEOUT);

    // The largest datagram reads back whole, with status 0.
    std::vector<std::uint8_t> big(MORB_LINK_MAX_DATA);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(WriteUdpData(udp.a.get(), MORB_LINK_MAX_DATA, big.data()), 0u);
    length = MORB_LINK_MAX_DATA;
    ASSERT_EQ(ReadUdpData(udp.b.get(), 2000, &length, in.data()), 0u);
    EXPECT_EQ(length, MORB_LINK_MAX_DATA);
    EXPECT_EQ(in, big);

    // A serial datagram ends in the byte 0x69, which is checked and left out of the length: 1, 2,
    // 0x69 gives two bytes, and 0x69 alone gives none with success. Without that ending the bytes
    // are still delivered, but with an error status.
    struct Case {
        std::vector<std::uint8_t> datagram;
        std::uint32_t capacity;
        std::uint32_t status;
        std::uint32_t length;
    } cases[] = {
        {{1, 2, 0x69}, 100, 0u, 2},
        {{1, 2, 3}, 100, MORB_ERR_BAD_RECORD, 3},
        {{0x69}, 100, 0u, 0},
        {{1, 2, 3, 4, 0x69}, 2, MORB_ERR_BAD_RECORD, 2}, // cut at the capacity
    };
    for (const auto& c : cases) {
        udp.SendRaw(c.datagram);
        length = c.capacity;
        EXPECT_EQ(ReadUdpData(udp.b.get(), 2000, &length, in.data()), c.status);
        EXPECT_EQ(length, c.length);
        // With length 0 the buffer may hold bytes of an earlier row, so there is nothing to
        // compare.
        if (c.length > 0) {
            EXPECT_EQ(in[0], c.datagram[0]);
        }
    }
}

TEST(MorbProtocol, UdpCommandsAndAnswers)
{
    UdpPair udp;
    const std::uint32_t args[2] = {7, 9};
    ASSERT_EQ(WriteUdpCommand(udp.a.get(), UDP_CMDID_2, 2, args), 0u);
    std::uint8_t raw[64];
    unsigned int size = sizeof(raw);
    ASSERT_EQ(udp.b->V_ReadData(2000, &size, raw), 0u);
    // A command has a fixed size whatever the number of arguments. They start at offset 8, so 7 is
    // at 8, 9 at 12, and the unused word at 16 is 0.
    ASSERT_EQ(size, 40u);
    EXPECT_EQ(MorbGetU32(raw), UDP_CMD_MAGIC);
    EXPECT_EQ(MorbGetU32(raw + 8), 7u);
    EXPECT_EQ(MorbGetU32(raw + 16), 0u);

    std::vector<std::uint8_t> answer(UDP_ANSWER_SIZE, 5);
    // In an answer the data comes first and the command record trails it, so the magic and the id
    // sit behind the data.
    MorbPutU32(answer.data() + UDP_ANSWER_DATA_SIZE, UDP_CMD_MAGIC);
    MorbPutU32(answer.data() + UDP_ANSWER_DATA_SIZE + 4, 3);
    std::vector<std::uint8_t> in(UDP_ANSWER_SIZE);
    UDP_CMD trailer{};
    udp.SendRaw(answer);
    ASSERT_EQ(ReadUdpAnswer(udp.b.get(), 2000, &trailer, in.data()), 0u);
    EXPECT_EQ(trailer.CmdId_U32, 3u);
    // Changing one byte of the magic is enough to have an answer of the right size refused.
    answer[UDP_ANSWER_DATA_SIZE] = 0;
    udp.SendRaw(answer);
    EXPECT_EQ(ReadUdpAnswer(udp.b.get(), 2000, &trailer, in.data()), MORB_ERR_BAD_UDP_ANSWER);
    // A datagram of the wrong size gets the same status as one with a wrong magic.
    udp.SendRaw(std::vector<std::uint8_t>(100, 0));
    EXPECT_EQ(ReadUdpAnswer(udp.b.get(), 2000, &trailer, in.data()), MORB_ERR_BAD_UDP_ANSWER);
}

}  // namespace MorbProtocolTestsCases
}  // namespace
