#include <Sim/PeerBoards/DataExchangeBoard.h>

namespace Sim::PeerBoards {

DataExchangeBoard::DataExchangeBoard() = default;

bool DataExchangeBoard::Start(unsigned localPort, unsigned remotePort, const char* address)
{
    return m_exchange.Init(address, localPort, address, remotePort);
}

void DataExchangeBoard::Listen(unsigned id, bool echo)
{
    m_exchange.RegisterCallback(id, [this, id, echo](unsigned char* payload, unsigned size, void* header, unsigned headerLength) {
        Message m{id, std::vector<unsigned char>(payload, payload + size),
                  std::vector<unsigned char>(static_cast<unsigned char*>(header),
                                             static_cast<unsigned char*>(header) + headerLength)};
        // Record before answering, so whoever sees the echo also sees the message here.
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(m));
        }
        m_arrived.notify_all();
        if (echo)
            m_exchange.Send(id, reinterpret_cast<const char*>(payload), size, static_cast<unsigned char*>(header),
                            headerLength);
    });
}

bool DataExchangeBoard::WaitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_messages.size() >= count; });
}

std::vector<DataExchangeBoard::Message> DataExchangeBoard::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

} // namespace Sim::PeerBoards
