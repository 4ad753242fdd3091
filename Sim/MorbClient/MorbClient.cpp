// The remote controller's side of the remote-access protocol.
#include "MorbClient/MorbClient.h"

#include <Wyx/WyxSocket.h>
#include <Wyx/WyxStatus.h>
#include <Wyx/WyxTime.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <sstream>
#include <string>

namespace Sim::Morb {

namespace {

// The one time-out code that Discover, EventListener::Receive and LinkPeer::FinishConnect hand to
// callers in place of the socket layer's own.
constexpr std::uint32_t kTimeout = 0xC0090201;

// Starts from all zeros, so the local address and port stay unset unless the caller fills them in.
// A name too long for its field is cut, still with its terminating zero.
WYXSOCKETPARAM SocketParam(WYX_SOCKET_PROTOCOL protocol, const char* name)
{
    WYXSOCKETPARAM p{};
    std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "%s", name);
    p.Protocol_E = protocol;
    p.IpAddress_X.sin_family = AF_INET;
    p.Head_X.RcvBufferSize_U32 = 65536;
    p.Head_X.SndBufferSize_U32 = 65536;
    return p;
}

// The constructor reports failure through the status field of the parameters it was given, here
// the local copy. The caller owns the returned socket; null means it could not be opened.
WyxSocket* OpenSocket(WYXSOCKETPARAM p)
{
    auto* socket = new WyxSocket(&p);
    if (p.Head_X.Status_U32 != 0) {
        delete socket;
        return nullptr;
    }
    return socket;
}

} // namespace

// Takes the port in host byte order. Host names are not resolved: anything but a dotted IPv4
// address, null included, gives no value.
std::optional<sockaddr_in> ParseEndpoint(const char* dotted, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &a.sin_addr) != 1)
        return std::nullopt;
    a.sin_port = htons(port);
    return a;
}

// For addresses the caller expects to be right: a bad one throws instead of giving an empty
// result.
sockaddr_in Endpoint(const char* dotted, std::uint16_t port)
{
    const std::optional<sockaddr_in> a = ParseEndpoint(dotted, port);
    if (!a)
        throw std::invalid_argument(std::string("not an IPv4 address: ") + (dotted != nullptr ? dotted : "(null)"));
    return *a;
}

bool BoardNetworkFree(int n)
{
    const std::string net = "127.0." + std::to_string(n) + ".";
    const struct {
        const char* host;
        std::uint16_t port;
        int type;
    } ports[] = {{"1", 50000, SOCK_STREAM}, {"6", 60000, SOCK_STREAM}, {"6", 60100, SOCK_DGRAM}, {"3", 7000, SOCK_STREAM}};
    for (const auto& p : ports) {
        const int fd = ::socket(AF_INET, p.type | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const sockaddr_in a = Endpoint((net + p.host).c_str(), p.port);
        // SO_REUSEADDR is not set, so an address that another socket still holds counts as taken.
        const bool taken = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0;
        ::close(fd);
        if (taken)
            return false;
    }
    return true;
}

// Returns a free network number from first to first + count - 1, or -1 if there is none. The
// search starts at an offset taken from the process id, so that processes running side by side
// tend to try different networks first. With pid 1234, first 10 and count 50 the offset is 34: it
// tries 44 to 59, then wraps to 10 and ends at 43.
int FreeBoardNetwork(int first, int count)
{
    // Also keeps the remainder below from dividing by zero.
    if (count <= 0)
        return -1;
    const int start = static_cast<int>(::getpid() % count);
    for (int k = 0; k < count; ++k) {
        const int n = first + (start + k) % count;
        if (BoardNetworkFree(n))
            return n;
    }
    return -1;
}

// Keeps all traffic on the loopback interface. Port 0 lets the system pick a free port, so several
// servers can run at once; only the event port is fixed by the caller, and events go to a plain
// loopback address instead of a multicast group.
MorbSettings LoopbackServerSettings(std::uint16_t eventPort)
{
    MorbSettings s;
    inet_pton(AF_INET, "127.0.0.1", &s.BindAddress);
    s.TcpPort = 0;
    s.MgtPort = 0;
    for (auto& port : s.LinkPort)
        port = 0;
    inet_pton(AF_INET, "127.0.0.1", &s.EventGroup);
    s.EventPort = eventPort;
    s.EventInterface[0] = "lo";
    s.EventInterface[1] = "lo";
    return s;
}

// Builds a record by hand: magic at byte 0, id at 4, arguments from 12 in steps of 4, payload size
// at 60, payload after the header. The third argument thus lands at byte 20. Bytes 8 to 11 stay
// zero, and arguments beyond MORB_CMD_NB_ARG are dropped without notice.
Bytes CommandBytes(MORB_CMDID id, const std::vector<std::uint32_t>& args, const Bytes& payload)
{
    Bytes record(MORB_CMD_HEADER_SIZE + payload.size(), 0);
    MorbPutU32(record.data(), MORB_CMD_MAGIC);
    MorbPutU32(record.data() + 4, id);
    for (std::size_t i = 0; i < args.size() && i < MORB_CMD_NB_ARG; ++i)
        MorbPutU32(record.data() + 12 + 4 * i, args[i]);
    MorbPutU32(record.data() + 60, static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty())
        std::memcpy(record.data() + MORB_CMD_HEADER_SIZE, payload.data(), payload.size());
    return record;
}

// ---------------------------------------------------------------- TCP

Client::Client() = default;

Client::~Client() { Close(); }

// Drops an earlier connection first, even if the new one then fails. After a failure there is no
// socket, and Send and ReadAnswer return WYX_ERR_CONNECT.
bool Client::Connect(const sockaddr_in& server, unsigned timeoutMs)
{
    Close();
    WYXSOCKETPARAM p = SocketParam(WYX_SOCKET_TCP, "MorbCli");
    // The receive buffer size is read here, so a change to it takes effect at the next Connect.
    p.Head_X.RcvBufferSize_U32 = m_receiveBuffer;
    m_socket = OpenSocket(p);
    if (m_socket == nullptr)
        return false;
    sockaddr_in target = server;
    if (m_socket->V_Connect(timeoutMs, &target, 0, nullptr) != 0) {
        Close();
        return false;
    }
    return true;
}

// May be called repeatedly: deleting null does nothing, and clearing the pointer keeps the
// destructor from deleting twice.
void Client::Close()
{
    delete m_socket;
    m_socket = nullptr;
}

std::uint32_t Client::Send(MORB_CMDID id, const std::vector<std::uint32_t>& args, const Bytes& payload)
{
    if (m_socket == nullptr)
        return WYX_ERR_CONNECT;
    return WriteTcpCmd(m_socket, id, static_cast<unsigned>(args.size()), args.data(),
                       static_cast<unsigned>(payload.size()), payload.data());
}

std::uint32_t Client::ReadAnswer(MORB_CMD* answer, unsigned timeoutMs)
{
    if (m_socket == nullptr)
        return WYX_ERR_CONNECT;
    return ReadTcpAnswer(m_socket, timeoutMs, answer);
}

// Writes bytes as given, without building or checking a record. Byte by byte, each one is a write
// of its own, which lets a record reach the server in pieces. With no bytes the step is 0, but the
// loop does not run and the result is true.
bool Client::SendRaw(const Bytes& bytes, bool byteByByte)
{
    if (m_socket == nullptr)
        return false;
    const std::size_t step = byteByByte ? 1 : bytes.size();
    for (std::size_t done = 0; done < bytes.size(); done += step) {
        unsigned int size = static_cast<unsigned int>(std::min(step, bytes.size() - done));
        if (m_socket->V_WriteData(1000, &size, bytes.data() + done) != 0)
            return false;
    }
    return true;
}

// Reads and throws away whatever still arrives until a read reports the connection as gone, so
// unread answers are lost. The time is checked after each read of up to 10 ms, so even a time-out
// of 0 reads once.
bool Client::WaitClosed(unsigned timeoutMs)
{
    if (m_socket == nullptr)
        return true;
    const std::uint32_t start = Wyx_GetTickCount();
    std::uint8_t scratch[4096];
    for (;;) {
        unsigned int size = sizeof(scratch);
        const unsigned int status = m_socket->V_ReadData(10, &size, scratch);
        if (status == WYX_ERR_CONNECT)
            return true;
        if (Wyx_GetTickCount() - start > timeoutMs)
            return false;
    }
}

// ---------------------------------------------------------------- management

std::uint32_t Discover(const sockaddr_in& managementPort, MORB_SERVERINFO* info, unsigned timeoutMs)
{
    std::unique_ptr<WyxSocket> socket(OpenSocket(SocketParam(WYX_SOCKET_UDP, "MorbDisc")));
    if (!socket)
        return WYX_ERR_SOCKET;
    socket->RemoteAddress() = managementPort;
    std::uint32_t status = WriteBroadcastUdpRequest(socket.get(), UDP_BROADCAST_CMDID_GETSERVERCONFIG, 0, nullptr);
    if (status != 0)
        return status;
    MORB_BROADCAST_CMD answer{};
    status = ReadBroadcastUdpRequest(socket.get(), timeoutMs, &answer);
    // Only the time-out is translated to the common code; other socket errors pass through
    // unchanged.
    if (status != 0)
        return status == WYX_ERR_TIMEOUT ? kTimeout : status;
    // The length must match exactly, because the copy below takes sizeof(MORB_SERVERINFO) bytes
    // from the payload.
    if (answer.CmdId_U32 != UDP_BROADCAST_CMDID_GETSERVERCONFIG_RESULT || answer.Length_U32 != sizeof(MORB_SERVERINFO))
        return MORB_ERR_BAD_RECORD;
    // A null info serves callers who only want to know whether a server answers.
    if (info != nullptr)
        std::memcpy(info, answer.pPayload_U8, sizeof(MORB_SERVERINFO));
    return 0;
}

bool SendManagementDatagram(const sockaddr_in& managementPort, const Bytes& datagram)
{
    std::unique_ptr<WyxSocket> socket(OpenSocket(SocketParam(WYX_SOCKET_UDP, "MorbRaw")));
    if (!socket)
        return false;
    socket->RemoteAddress() = managementPort;
    unsigned int size = static_cast<unsigned int>(datagram.size());
    // An empty datagram counts as sent although nothing goes out.
    return size == 0 || socket->V_WriteData(1000, &size, datagram.data()) == 0;
}

// ---------------------------------------------------------------- events

// A listener on an address that is not one stays closed.
EventListener::EventListener(const char* address)
{
    // The port stays 0 here; Port() reads the one in use back from the socket's parameters.
    WYXSOCKETPARAM p = SocketParam(WYX_SOCKET_UDP, "MorbEvt");
    if (inet_pton(AF_INET, address, &p.IpAddress_X.sin_addr) == 1)
        m_socket = OpenSocket(p);
}

// Listens to a multicast group on the interface that has the given address. If either address
// cannot be parsed the listener stays closed, which IsOpen tells.
EventListener::EventListener(const char* group, std::uint16_t port, const char* interfaceAddress)
{
    WYXSOCKETPARAM p = SocketParam(WYX_SOCKET_UDP, "MorbEvtG");
    const std::optional<sockaddr_in> multicast = ParseEndpoint(group, port);
    if (!multicast || inet_pton(AF_INET, interfaceAddress, &p.IpAddress_X.sin_addr) != 1)
        return;
    p.MulticastAddress_X = *multicast;
    p.MulticastSender_B = false;
    m_socket = OpenSocket(p);
}

EventListener::~EventListener() { delete m_socket; }

bool EventListener::IsOpen() const { return m_socket != nullptr; }

std::uint16_t EventListener::Port() const
{
    return m_socket != nullptr ? ntohs(m_socket->GetParam().IpAddress_X.sin_port) : 0;
}

// Fills the notification only when 0 is returned. A failed read is reported as a time-out too, so
// callers polling for events see a single code for "nothing came".
std::uint32_t EventListener::Receive(MORB_EVENTNOTIFY* notification, unsigned timeoutMs)
{
    if (m_socket == nullptr)
        return WYX_ERR_SOCKET;
    MORB_BROADCAST_CMD record{};
    const std::uint32_t status = ReadBroadcastUdpRequest(m_socket, timeoutMs, &record);
    if (status != 0)
        return status == WYX_ERR_TIMEOUT || status == WYX_ERR_READ ? kTimeout : status;
    if (record.CmdId_U32 != UDP_BROADCAST_CMDID_EVENTNOTIFY || record.Length_U32 != sizeof(MORB_EVENTNOTIFY))
        return MORB_ERR_BAD_RECORD;
    std::memcpy(notification, record.pPayload_U8, sizeof(MORB_EVENTNOTIFY));
    return 0;
}

// Tells whether a notification follows the last one of the same link and event family. The first
// of a pair is accepted with any number; after 0xFFFFFFFF comes 1, since 0 belongs to heartbeats,
// which are not recorded.
bool EventListener::CheckSequence(const MORB_EVENTNOTIFY& n)
{
    const std::uint32_t id = MorbGetU32(n.Event_X.pData_U8);
    if (id == MORB_EVENTID_NOTIFYHEARTBEAT)
        return n.Sequence_U32 == 0;
    const auto key = std::make_pair(n.Link_U32, MorbGetEventFamFromEvent(id));
    const auto found = m_last.find(key);
    const bool follows = found == m_last.end() || n.Sequence_U32 == (found->second == 0xFFFFFFFF ? 1 : found->second + 1);
    // Stored even when the number did not follow, so one gap is reported once: after 7, a 9 gives
    // false and the next 10 gives true.
    m_last[key] = n.Sequence_U32;
    return follows;
}

// ---------------------------------------------------------------- links

LinkPeer::LinkPeer() { m_socket = OpenSocket(SocketParam(WYX_SOCKET_UDP, "MorbLnk")); }

LinkPeer::~LinkPeer() { delete m_socket; }

// Starts the handshake that FinishConnect completes. A suffix is added after a colon; without one
// the bare connect text is sent. The port set here is the server's link port, not yet the one that
// data goes to.
bool LinkPeer::SendConnect(const sockaddr_in& linkPort, const std::string& suffix)
{
    if (m_socket == nullptr)
        return false;
    std::string text(MORB_LINK_CONNECT_TEXT);
    if (!suffix.empty())
        text += ":" + suffix;
    m_socket->RemoteAddress() = linkPort;
    unsigned int size = static_cast<unsigned int>(text.size());
    return m_socket->V_WriteData(1000, &size, reinterpret_cast<const std::uint8_t*>(text.data())) == 0;
}

// Call after SendConnect. Any failed read comes back as the time-out code, and a reply of another
// length or text as a bad record.
std::uint32_t LinkPeer::FinishConnect(unsigned timeoutMs)
{
    if (m_socket == nullptr)
        return WYX_ERR_SOCKET;
    std::uint8_t reply[MORB_CONNECT_MAX_READ];
    unsigned int size = sizeof(reply);
    const std::uint32_t status = m_socket->V_ReadData(timeoutMs, &size, reply);
    if (status != 0)
        return kTimeout;
    // The reply's sender is the link socket: data goes there from now on.
    if (size != MORB_CONNECT_TEXT_LENGTH || !MorbIsConnectText(reply, size))
        return MORB_ERR_BAD_RECORD;
    return 0;
}

std::uint32_t LinkPeer::Write(const Bytes& data)
{
    if (m_socket == nullptr)
        return WYX_ERR_SOCKET;
    return WriteUdpData(m_socket, static_cast<unsigned>(data.size()), data.data());
}

std::uint32_t LinkPeer::Read(Bytes& data, unsigned timeoutMs)
{
    if (m_socket == nullptr)
        return WYX_ERR_SOCKET;
    // The buffer is opened to the largest size a read may fill, then cut to the length that
    // ReadUdpData left, so the caller's earlier content is lost even on failure.
    data.assign(MORB_LINK_MAX_DATA, 0);
    std::uint32_t length = MORB_LINK_MAX_DATA;
    const std::uint32_t status = ReadUdpData(m_socket, timeoutMs, &length, data.data());
    data.resize(length);
    return status;
}

// Sends through the bare descriptor, past the framing of Write. A given target serves this one
// datagram and leaves the peer address as it was; true means that every byte was taken.
bool LinkPeer::SendRaw(const Bytes& datagram, const sockaddr_in* to)
{
    if (m_socket == nullptr)
        return false;
    const sockaddr_in& target = to != nullptr ? *to : m_socket->RemoteAddress();
    return sendto(m_socket->GetDescriptor(), datagram.data(), datagram.size(), 0,
                  reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == static_cast<ssize_t>(datagram.size());
}

// In host byte order, and 0 without a socket. After FinishConnect this is the port of the server's
// link socket, no longer the one given to SendConnect.
std::uint16_t LinkPeer::PeerPort() const
{
    return m_socket != nullptr ? ntohs(m_socket->RemoteAddress().sin_port) : 0;
}

// Picks the sample rows out of a program's mixed output and keeps both the split words and the
// whole line.
std::vector<SoakRow> SoakSampleRows(const std::string& output)
{
    std::vector<SoakRow> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        SoakRow row;
        for (std::string word; words >> word;)
            row.fields.push_back(word);
        // A sample has exactly 17 words and begins with a digit, which leaves out headings and
        // messages. The count is tested first, so fields[0] exists, and the cast is needed because
        // isdigit is undefined for negative char values.
        if (row.fields.size() == 17 && std::isdigit(static_cast<unsigned char>(row.fields[0][0])) != 0) {
            row.line = line;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace Sim::Morb
