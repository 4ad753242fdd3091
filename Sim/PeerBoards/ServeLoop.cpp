#include <Sim/PeerBoards/ServeLoop.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace Sim::PeerBoards {

namespace {
// Without a wake-up of its own, the stop is looked at this often.
constexpr int StopLookMs = 50;
} // namespace

ServeLoop::ServeLoop() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ServeLoop::~ServeLoop()
{
    Stop();
    if (m_wake >= 0)
        ::close(m_wake);
}

void ServeLoop::Start(QRV::SockApi::Server& server, const char* name, std::function<void()> afterTurn)
{
    Stop();
    if (m_wake >= 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t drained = ::read(m_wake, &count, sizeof count);
    }
    m_stop = false;
    m_thread = std::thread([this, &server, afterTurn = std::move(afterTurn)] { Run(server, afterTurn); });
    pthread_setname_np(m_thread.native_handle(), name);
}

void ServeLoop::Stop()
{
    m_stop = true;
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void ServeLoop::Run(QRV::SockApi::Server& server, const std::function<void()>& afterTurn)
{
    std::vector<pollfd> items;
    while (!m_stop.load()) {
        // The server's sockets change as connections come and go: taken anew each turn.
        items.assign(1, pollfd{m_wake, POLLIN, 0});
        for (const int fd : server.GetSockets())
            items.push_back(pollfd{fd, POLLIN, 0});
        const int ready = ::poll(items.data(), items.size(), m_wake >= 0 ? -1 : StopLookMs);
        if (m_stop.load())
            break;
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        bool served = false, failed = false;
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (items[i].revents == 0)
                continue;
            served = true;
            failed = server.ProcessReady(items[i].fd) < 0 || failed;
        }
        if (served && afterTurn)
            afterTurn();
        // A socket that keeps failing (in error, or its peer gone) is not
        // looked at again at once.
        if (failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Sim::PeerBoards
