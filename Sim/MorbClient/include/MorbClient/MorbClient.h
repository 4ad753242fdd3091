#pragma once
// The remote controller's side of the remote-access protocol, for tests and
// for use by hand (morb-client): TCP commands and their answers, the
// discovery request on the management port, the event listener with its
// sequence check, and the UDP link peer with its connect handshake. It can
// also misbehave: commands written byte by byte or two in one write, bad
// headers, raw datagrams, a client that stops reading or never sends.
#include <MorbProtocol.h>
#include <MorbServer.h>

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class WyxSocket;

namespace Sim::Morb {

using Bytes = std::vector<std::uint8_t>;

// An IPv4 address in dotted form and a port; none for anything else (a
// name, a typo).
std::optional<sockaddr_in> ParseEndpoint(const char* dotted, std::uint16_t port);
// The same for an address the caller knows to be one: throws
// std::invalid_argument otherwise, never a wildcard address.
sockaddr_in Endpoint(const char* dotted, std::uint16_t port);

// Whether nothing holds the ports a simulated run takes on the board network
// 127.0.`n` (remote access, file exchange, data exchange, storage unit).
bool BoardNetworkFree(int n);
// A free board network among the `count` from 127.0.`first` on, the search
// starting at a place of this process's own, so that runs started together
// take different ones; -1 when every one is taken.
int FreeBoardNetwork(int first, int count);

// Settings of a server for tests: bound to 127.0.0.1, every port chosen by
// the system, events sent through "lo" to 127.0.0.1:`eventPort`.
MorbSettings LoopbackServerSettings(std::uint16_t eventPort);

// One command record as it goes on the wire.
Bytes CommandBytes(MORB_CMDID id, const std::vector<std::uint32_t>& args, const Bytes& payload = {});

// A TCP client of the command channel.
class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects to the server's command port; false on failure.
    bool Connect(const sockaddr_in& server, unsigned timeoutMs);
    void Close();
    bool IsConnected() const { return m_socket != nullptr; }
    // The receive buffer of the next connection (65,536 by default); a small
    // one makes a client that stops reading fill up soon.
    void SetReceiveBuffer(unsigned bytes) { m_receiveBuffer = bytes; }

    // Sends one command (no wait); 0 or the socket's status.
    std::uint32_t Send(MORB_CMDID id, const std::vector<std::uint32_t>& args = {}, const Bytes& payload = {});
    // Reads one answer within the time-out; 0 or the framing status.
    std::uint32_t ReadAnswer(MORB_CMD* answer, unsigned timeoutMs);
    // Raw bytes, in one write or one byte per write.
    bool SendRaw(const Bytes& bytes, bool byteByByte = false);
    // True once the server closed the connection within the time-out.
    bool WaitClosed(unsigned timeoutMs);

    // Commands whose answers carry codes: {status, code}.
    static std::pair<std::uint32_t, std::uint32_t> Codes(const MORB_CMD& answer)
    {
        return {answer.pArg_U32[0], answer.pArg_U32[1]};
    }

private:
    WyxSocket* m_socket = nullptr;
    unsigned m_receiveBuffer = 65536;
};

// The discovery request (id 1) to the management port, and its answer.
// 0 and the server's description, or a status (0xC0090201 no answer in time,
// 0xC0090114 an answer that is not a description).
std::uint32_t Discover(const sockaddr_in& managementPort, MORB_SERVERINFO* info, unsigned timeoutMs);
// A raw datagram to the management port (misbehaviour tests).
bool SendManagementDatagram(const sockaddr_in& managementPort, const Bytes& datagram);

// Listens for event notifications: on a unicast address and port (tests), or
// joined to a multicast group on an interface address (by hand).
class EventListener {
public:
    // Bound to `address`, port 0 (the port is then Port()).
    explicit EventListener(const char* address);
    // Joined to `group`:`port` on the interface whose address is `interfaceAddress`.
    EventListener(const char* group, std::uint16_t port, const char* interfaceAddress);
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    bool IsOpen() const;
    std::uint16_t Port() const;
    // One notification within the time-out; 0 or a status.
    std::uint32_t Receive(MORB_EVENTNOTIFY* notification, unsigned timeoutMs);
    // Checks the sequence number against the last one of the notification's
    // link and family: true when it follows on (or is the first seen, or an
    // event 35, which carries none).
    bool CheckSequence(const MORB_EVENTNOTIFY& notification);

private:
    WyxSocket* m_socket = nullptr;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> m_last;
};

// The peer of a remote DSP link.
class LinkPeer {
public:
    LinkPeer();
    ~LinkPeer();
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    // Sends the connect text (with ":<suffix>" when not empty) to the link port.
    bool SendConnect(const sockaddr_in& linkPort, const std::string& suffix = "");
    // Reads the reply; data then goes to the port it came from. 0, or
    // 0xC0090201 when none came in time, 0xC0090114 for a wrong reply.
    std::uint32_t FinishConnect(unsigned timeoutMs);
    std::uint32_t Write(const Bytes& data);
    // One data datagram within the time-out.
    std::uint32_t Read(Bytes& data, unsigned timeoutMs);
    // A raw datagram to the peer (after the handshake) or to `to`.
    bool SendRaw(const Bytes& datagram, const sockaddr_in* to = nullptr);
    std::uint16_t PeerPort() const;

private:
    WyxSocket* m_socket = nullptr;
};

// A sample row of the table morb-soak prints: the line and its 17 fields
// (minute, RSS, own resident memory, threads, descriptors, CPU, children,
// TooLate, ...).
struct SoakRow {
    std::string line;
    std::vector<std::string> fields;
};
// The sample rows of morb-soak's output, in order; its header, notes and
// summary lines are not rows.
std::vector<SoakRow> SoakSampleRows(const std::string& output);

} // namespace Sim::Morb
