/*
 * Puts a command protocol on top of the Client and Server facades. A request is a command id and a
 * ticket, both big-endian words, then the data; a reply repeats the two words, adds a status byte
 * and then its data. The client numbers its requests and matches replies by ticket, either in one
 * blocking call or as a separate send and read. The server wraps a command handler so that it sees
 * only the id and the data, and turns a handler's failure into a status of 0xFF.
 */
#include <QRV/SockApi/Cmd.h>

#include <arpa/inet.h>

#include <cstring>

namespace QRV::SockApi {

using std::chrono::nanoseconds;
namespace Mem = QRV::Generic::Memory;

namespace {
template <typename... A>
void LogError(const std::shared_ptr<ILogger>& logger, const char* format, A... args)
{
    if (logger)
        logger->Log(ILogger::error, format, args...);
}
std::uint32_t LoadBE(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void StoreBE(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
} // namespace

// The buffer has to hold the reply header as well as dataSize bytes of data.
CmdClient::CmdClient(unsigned dataSize) : Client(dataSize + ReplyHeaderSize) {}

bool CmdClient::SendAsynchronous(unsigned int commandId, const Mem::ISgList& data, unsigned int& ticket)
{
    unsigned char header[8];
    StoreBE(header, commandId);
    StoreBE(header + 4, m_nextTicket);
    Mem::SgList<100> request;
    request.Add(Mem::Descriptor(header, 8));
    const bool udp = Parser::StartsWith(GetEndpoint(), "udp", 3);
    // The header uses one of the 100 slots, so these limits leave one slot free on UDP and three
    // otherwise.
    const std::uint32_t limit = udp ? 98 : 96;
    // Declared before the branch so that the joined bytes still exist when Send runs.
    std::vector<std::uint8_t> joined;
    if (data.GetNbFragments() <= limit) {
        for (std::uint32_t i = 0; i < data.GetNbFragments(); ++i)
            request.Add(data.GetFragment(i));
    } else {
        // More fragments than one request can carry: send them joined.
        data.ToBytes(joined);
        request.Add(Mem::Descriptor(joined.data(), static_cast<std::uint32_t>(joined.size())));
    }
    const int sent = Send(request);
    if (sent <= 0) {
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::SendAsynchronous] >> Send failed with status %d", sent);
        Close();
        return false;
    }
    ticket = m_nextTicket;
    // After 0xFFFFFFFE the count goes back to 1, passing over 0, which FileExchange uses for
    // "nothing pending".
    m_nextTicket = (m_nextTicket >= 0xFFFFFFFEu) ? 1u : m_nextTicket + 1;
    // A partial send gives false although its ticket has been used up.
    return static_cast<std::uint32_t>(sent) == 8 + data.GetPayloadSize();
}

// An empty result has several meanings: with a ticket of 0 nothing usable came, with another
// ticket the server answered that command with a failure status.
Mem::Descriptor CmdClient::ReadAsynchronous(unsigned int& ticket, nanoseconds timeout, bool reportMissingReply)
{
    unsigned char command[4] = {}, ticketBytes[4] = {};
    // Stays at this value when nothing arrives, since Read then fills no header.
    unsigned char status = StatusNoReply;
    Mem::SgList<3> headers;
    headers.Add(Mem::Descriptor(command, 4));
    headers.Add(Mem::Descriptor(ticketBytes, 4));
    headers.Add(Mem::Descriptor(&status, 1));
    const Mem::Descriptor reply = Read(headers, timeout);
    ticket = LoadBE(ticketBytes);
    if (!reply.GetPointer()) {
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::ReadAsynchronous] >> Read returned nullptr");
        Close();
        return {};
    }
    // Read skips a header field that does not fit. A 6-byte reply fills the command (4), skips the
    // ticket (2 left) and fills the status (1), so 5 is found here instead of 9.
    const auto headerBytes = static_cast<std::size_t>(reinterpret_cast<const char*>(reply.GetPointer()) - GetReceiveBuffer());
    if (headerBytes != ReplyHeaderSize && !(headerBytes == 0 && reply.GetSize() == 0)) {
        // A reply shorter than its 9-byte header: never taken as an answer.
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::ReadAsynchronous] >> Malformed reply (%d bytes)",
                 static_cast<int>(headerBytes + reply.GetSize()));
        // Cleared because the ticket field may have been filled from the malformed reply.
        ticket = 0;
        return {};
    }
    if (status == 0)
        return reply;
    if (reportMissingReply && status == StatusNoReply)
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::ReadAsynchronous] >> Command was probably not sent");
    if (status != StatusNoReply || reportMissingReply)
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::ReadAsynchronous] >> Read failed with status 0x%02X [Cmd 0x%08X Ticket 0x%08X]",
                 static_cast<unsigned>(status), LoadBE(command), ticket);
    return {};
}

Mem::Descriptor CmdClient::SendSynchronous(unsigned int commandId, const Mem::ISgList& data, nanoseconds timeout)
{
    unsigned int expected = 0;
    if (!SendAsynchronous(commandId, data, expected)) {
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::SendSynchronous] >> Unable to send request");
        return {};
    }
    const auto sent = std::chrono::steady_clock::now();
    nanoseconds left = timeout;
    for (;;) {
        unsigned int received = 0;
        const Mem::Descriptor reply = ReadAsynchronous(received, left, true);
        if (!reply.GetPointer()) {
            LogError(GetLogger(), "[QRV::SockApi::CmdClient::SendSynchronous] >> ReadAsynchronous returned nullptr");
            return reply;
        }
        if (received == expected)
            return reply;
        // A late reply to an earlier request is dropped and the wait goes on for the time left: of
        // 100 ms with 30 spent, 70 remain.
        LogError(GetLogger(), "[QRV::SockApi::CmdClient::SendSynchronous] >> Ticket %d is not the expected one %d",
                 static_cast<int>(received), static_cast<int>(expected));
        const auto spent = std::chrono::steady_clock::now() - sent;
        left = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
    }
}

CmdServer::CmdServer(unsigned dataSize) : Server(dataSize + RequestHeaderSize) {}

bool CmdServer::RegisterHandler(const Handler& handler, bool ticketPlusOne)
{
    // The logger is read when a command fails, not now: it is usually given
    // after the handler (SetLogger), and the handler lives as long as the server.
    return Server::RegisterHandler(
        [this, handler, ticketPlusOne](const unsigned char* data, unsigned int size, Mem::IWritable& reply) {
            // The eight bytes read below must be there before the handler is called.
            if (size < RequestHeaderSize)
                return false;
            unsigned char header[9];
            std::memcpy(header, data, 8);
            if (ticketPlusOne)
                StoreBE(header + 4, LoadBE(data + 4) + 1u);
            header[8] = 0;
            // Copied (true), because header is a local array that ends with this call.
            reply.Add(header, 9, true);
            const int commandId = static_cast<int>(LoadBE(data));
            const bool ok = handler && handler(commandId, data + 8, size - 8, reply);
            if (!ok) {
                const unsigned char failed = 0xFF;
                // Byte 8 is the status set to 0 above. It can only be patched while the first
                // fragment still holds the nine header bytes; data the handler has added stays in
                // the reply.
                if (reply.GetFragment(0).GetSize() >= 9)
                    reply.WriteAt(8, &failed, 1, true);
                if (const std::shared_ptr<ILogger> logger = GetLogger())
                    logger->Log(ILogger::error, "[QRV::SockApi::CmdServer::RegisterHandler] >> Command %d failed with status 0x%02X",
                                commandId, 0xFFu);
            }
            return true;
        });
}

} // namespace QRV::SockApi
