/*
 * Answers numbered commands over a socket with functions registered per id, and logs the ids that
 * arrive. Start passes Handle to the server, binds it and only then runs the loop. One mutex
 * covers the command table and the log, so commands can be registered while others are served.
 */
#include <Sim/PeerBoards/CommandBoard.h>

namespace Sim::PeerBoards {

CommandBoard::CommandBoard(unsigned dataSize, bool ticketPlusOne) : m_server(dataSize), m_ticketPlusOne(ticketPlusOne)
{
    m_served.reserve(ServedKept);
}

CommandBoard::~CommandBoard() { Stop(); }

int CommandBoard::Start(const QRV::SockApi::Endpoint& endpoint)
{
    Stop();
    m_server.RegisterHandler(
        [this](int id, const unsigned char* data, unsigned size, QRV::Generic::Memory::IWritable& reply) {
            return Handle(id, data, size, reply);
        },
        m_ticketPlusOne);
    m_port = m_server.Bind(endpoint);
    if (m_port <= 0)
        return -1;
    m_loop.Start(m_server, "sim-cmdboard");
    return m_port;
}

void CommandBoard::Stop() { m_loop.Stop(); }

void CommandBoard::Register(int commandId, Command command)
{
    std::lock_guard lock(m_mutex);
    m_commands[commandId] = std::move(command);
}

std::vector<int> CommandBoard::Served() const
{
    std::lock_guard lock(m_mutex);
    return m_served;
}

bool CommandBoard::Handle(int commandId, const unsigned char* data, unsigned size, QRV::Generic::Memory::IWritable& reply)
{
    // The function is copied under the lock and run outside it, so a slow command does not block
    // Register or Served and may call them itself.
    Command command;
    {
        std::lock_guard lock(m_mutex);
        // A full log loses its older half, so Served gives only recent ids.
        if (m_served.size() >= ServedKept)
            m_served.erase(m_served.begin(), m_served.begin() + ServedKept / 2);
        m_served.push_back(commandId);
        auto it = m_commands.find(commandId);
        if (it != m_commands.end())
            command = it->second;
    }
    if (const int delay = m_delayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return command && command(data, size, reply);
}

} // namespace Sim::PeerBoards
