#pragma once
// The thread of a command service: it sleeps until one of its server's
// sockets is ready (a connection, a request, a close) or the service is
// stopped, then serves what is there, as a board answers on its own time and
// does nothing in between.
#include <QRV/SockApi/Facades.h>

#include <atomic>
#include <functional>
#include <thread>

namespace Sim::PeerBoards {

class ServeLoop {
public:
    ServeLoop();
    ~ServeLoop();
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;

    // Serves `server` (bound) on a new thread named `name` (at most 15
    // characters, "sim-..."); after each turn that served, `afterTurn` runs
    // on that thread. A running loop is stopped first.
    void Start(QRV::SockApi::Server& server, const char* name, std::function<void()> afterTurn = {});
    // Ends the wait at once and joins the thread.
    void Stop();

private:
    void Run(QRV::SockApi::Server& server, const std::function<void()>& afterTurn);

    // Written by Stop: ends the wait (-1 when none could be made: the wait
    // then looks at the stop every 50 ms).
    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace Sim::PeerBoards
