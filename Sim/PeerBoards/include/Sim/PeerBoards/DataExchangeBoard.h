#pragma once
// The board's side of the fragmented UDP data exchange: a second
// UdpDataExchange that keeps every message it receives and can answer.
#include <QRV/Communication/UdpDataExchange.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace Sim::PeerBoards {

class DataExchangeBoard {
public:
    struct Message {
        unsigned id;
        std::vector<unsigned char> payload;
        std::vector<unsigned char> userHeader;
    };

    // Receives on 127.0.0.1 (port 0 picks one) and sends to the control PC's port.
    DataExchangeBoard();
    bool Start(unsigned localPort, unsigned remotePort, const char* address = "127.0.0.1");
    unsigned Port() const { return m_exchange.GetLocalPort(); }
    QRV::Communication::UdpExchange::UdpDataExchange& Exchange() { return m_exchange; }

    // Records messages of this id (and echoes them back when asked).
    void Listen(unsigned id, bool echo = false);
    // Waits (bounded) until `count` messages have arrived.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<Message> Messages() const;

private:
    QRV::Communication::UdpExchange::UdpDataExchange m_exchange;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Message> m_messages;
};

} // namespace Sim::PeerBoards
