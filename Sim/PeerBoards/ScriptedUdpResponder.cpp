/*
 * Answers UDP requests on its own thread, one at a time, following a queue of steps that set the
 * reply, its delay and its number of copies. Each request is recorded, then takes the next step;
 * with the queue empty, the handler answers, or else a default echo. The mutex guards the queue
 * and the record, shared with the callers.
 */
#include <Sim/PeerBoards/ScriptedUdpResponder.h>
#include <pthread.h>

namespace Sim::PeerBoards {

ScriptedUdpResponder::ScriptedUdpResponder(const char* address) : m_socket(0, address), m_stray(0, AnotherHostOf(address).c_str())
{
    m_thread = std::thread([this] { Run(); });
    pthread_setname_np(m_thread.native_handle(), "sim-udpscript");
}

ScriptedUdpResponder::ScriptedUdpResponder(int port, const char* address, Handler handler)
    : m_socket(port, address), m_stray(0, AnotherHostOf(address).c_str()), m_handler(std::move(handler))
{
    m_thread = std::thread([this] { Run(); });
    pthread_setname_np(m_thread.native_handle(), "sim-udpscript");
}

ScriptedUdpResponder::~ScriptedUdpResponder()
{
    // Set before the interrupt, so that the thread, once woken, sees it and does not go back to
    // sleep.
    m_stop = true;
    m_socket.Interrupt();
    m_thread.join();
}

void ScriptedUdpResponder::Push(Step step)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(std::move(step));
}

std::vector<Bytes> ScriptedUdpResponder::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedUdpResponder::Run()
{
    Bytes request; // one receive buffer for the responder's life
    while (!m_stop) {
        int from = 0;
        // Asleep until a request or the stop.
        if (!m_socket.Receive(request, &from))
            continue;
        Step step;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            if (!m_script.empty()) {
                step = std::move(m_script.front());
                m_script.pop_front();
            } else if (m_handler) {
                step.served = true;
            } else {
                // The default reply is a zero byte and the request without its first 4 bytes: 6
                // bytes in, 3 out.
                step.reply = Bytes{0};
                if (request.size() > 4)
                    step.reply.insert(step.reply.end(), request.begin() + 4, request.end());
            }
        }
        // The handler runs outside the lock, so it may call Push or Requests itself.
        if (step.served) {
            bool reply = true;
            step.reply = m_handler ? m_handler(request, reply) : Bytes{0};
            // Only the reply is suppressed; a stray datagram or delay of the step still happens.
            if (!reply)
                step.copies = 0;
            if (step.reply.size() > step.cutTo)
                step.reply.resize(step.cutTo);
        }
        if (step.strayFirst)
            m_stray.SendTo(from, Bytes{0, 'x'});
        if (step.delay.count() > 0)
            std::this_thread::sleep_for(step.delay);
        for (unsigned i = 0; i < step.copies; ++i) {
            m_socket.SendTo(from, step.reply);
            ++m_replies;
        }
    }
}

} // namespace Sim::PeerBoards
