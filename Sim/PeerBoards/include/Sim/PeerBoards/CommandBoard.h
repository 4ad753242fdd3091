#pragma once
// A board that serves ticketed commands (a CmdServer) on its own thread,
// which sleeps until a request (or the board's stop).
// Commands are registered by id; an unknown id fails (status 0xFF). A reply
// delay makes the board answer late, as a busy board does.
#include <QRV/SockApi/Cmd.h>
#include <Sim/PeerBoards/ServeLoop.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Sim::PeerBoards {

class CommandBoard {
public:
    using Command = std::function<bool(const unsigned char* data, unsigned size, QRV::Generic::Memory::IWritable& reply)>;

    explicit CommandBoard(unsigned dataSize = QRV::SockApi::CmdServer::DefaultDataSize, bool ticketPlusOne = false);
    ~CommandBoard();
    CommandBoard(const CommandBoard&) = delete;
    CommandBoard& operator=(const CommandBoard&) = delete;

    // Binds (port 0 picks one) and starts serving; the bound port or -1.
    int Start(const QRV::SockApi::Endpoint& endpoint = "tcp://127.0.0.1:0");
    void Stop();
    int Port() const { return m_port; }

    void Register(int commandId, Command command);
    void SetReplyDelay(std::chrono::milliseconds delay) { m_delayMs = static_cast<int>(delay.count()); }
    // Ids of the commands served, in order: the last ServedKept (a
    // simulated run serves its peers' polls for as long as it runs).
    static constexpr std::size_t ServedKept = 8192;
    std::vector<int> Served() const;

private:
    bool Handle(int commandId, const unsigned char* data, unsigned size, QRV::Generic::Memory::IWritable& reply);

    QRV::SockApi::CmdServer m_server;
    bool m_ticketPlusOne;
    mutable std::mutex m_mutex;
    std::map<int, Command> m_commands;
    std::vector<int> m_served;
    std::atomic<int> m_delayMs{0};
    int m_port = -1;
    // Last: its thread, which calls the handler, stops before the rest goes.
    ServeLoop m_loop;
};

} // namespace Sim::PeerBoards
