#pragma once
// A board's UDP command service played from a script: each request takes the
// next step (a reply, a delay, a silence, late duplicates, a stray datagram
// from another host); without a script the request is answered with status 0
// followed by its payload, or by the handler a board gives.
#include <Sim/PeerBoards/EvilPeer.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Sim::PeerBoards {

class ScriptedUdpResponder {
public:
    struct Step {
        Bytes reply;                               // sent back as it is
        std::chrono::milliseconds delay{0};        // before the reply
        unsigned copies = 1;                       // 0 = no reply at all
        bool strayFirst = false;                   // a datagram from another host (127.0.0.2) before the reply
        bool served = false;                       // the handler's answer instead of `reply`
        std::size_t cutTo = static_cast<std::size_t>(-1); // served: the answer cut to this many bytes
    };
    // A board's own answer to a request; `reply` false sends nothing.
    using Handler = std::function<Bytes(const Bytes& request, bool& reply)>;

    explicit ScriptedUdpResponder(const char* address = "127.0.0.1");
    // Serves on address:port (0 picks one) with the board's handler.
    ScriptedUdpResponder(int port, const char* address, Handler handler);
    ~ScriptedUdpResponder();

    int Port() const { return m_socket.Port(); }
    void Push(Step step);
    std::vector<Bytes> Requests() const;
    // Datagrams sent back so far (stray ones not counted).
    unsigned RepliesSent() const { return m_replies; }

private:
    void Run();

    RawUdp m_socket;
    RawUdp m_stray;
    mutable std::mutex m_mutex;
    std::deque<Step> m_script;
    std::vector<Bytes> m_requests;
    Handler m_handler;
    std::atomic<unsigned> m_replies{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace Sim::PeerBoards
