/*
 * Pairs requests with replies by ticket on top of the plain message sockets. A client either sends
 * and later collects the reply with the ticket it was given, or does both in one blocking call;
 * the server hands the command id and data to a handler that fills the reply.
 */
#pragma once
// Ticketed command protocol over the facades.
// Request: command id (u32 BE), ticket (u32 BE), data.
// Reply:   command id, ticket, status (0 success, 0xFF handler failed), data.
#include <QRV/SockApi/Facades.h>

#include <functional>

namespace QRV::SockApi {

class CmdClient : public Client {
public:
    static constexpr unsigned DefaultDataSize = 65535;
    // Command id 4, ticket 4 and status 1 make 9 bytes; a request has no status and so needs 8.
    static constexpr unsigned ReplyHeaderSize = 9;
    static constexpr unsigned char StatusNoReply = 0xCC;
    // Counting up from here passes 0xFFFFFFFF and wraps to 0 on the second step, so tickets should
    // be compared for equality, not order.
    static constexpr unsigned FirstTicket = 0xFFFFFFFEu;

    CmdClient() : CmdClient(DefaultDataSize) {}
    explicit CmdClient(unsigned dataSize);

    bool SendAsynchronous(unsigned int commandId, const QRV::Generic::Memory::ISgList& data, unsigned int& ticket);
    QRV::Generic::Memory::Descriptor ReadAsynchronous(unsigned int& ticket, std::chrono::nanoseconds timeout,
                                                      bool reportMissingReply);
    QRV::Generic::Memory::Descriptor ReadAsynchronous(unsigned int& ticket, std::chrono::nanoseconds timeout)
    {
        return ReadAsynchronous(ticket, timeout, true);
    }
    QRV::Generic::Memory::Descriptor SendSynchronous(unsigned int commandId, const QRV::Generic::Memory::ISgList& data,
                                                     std::chrono::nanoseconds timeout);
    unsigned int GetNextTicket() const { return m_nextTicket; }

private:
    unsigned int m_nextTicket = FirstTicket;
};

// RegisterHandler here hides the raw-message version of Server.
class CmdServer : public Server {
public:
    static constexpr unsigned DefaultDataSize = 65535;
    static constexpr unsigned RequestHeaderSize = 8;
    using Handler = std::function<bool(int commandId, const unsigned char* data, unsigned int size,
                                       QRV::Generic::Memory::IWritable& reply)>;

    CmdServer() : CmdServer(DefaultDataSize) {}
    explicit CmdServer(unsigned dataSize);

    // Takes effect at the next Bind.
    bool RegisterHandler(const Handler& handler, bool ticketPlusOne);
    bool RegisterHandler(const Handler& handler) { return RegisterHandler(handler, false); }
};

} // namespace QRV::SockApi
