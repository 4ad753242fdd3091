#include "HostWait.h"

#include <MorbServer.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

HostWait::HostWait() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HostWait::~HostWait()
{
    if (m_wake >= 0) {
        ::close(m_wake);
    }
}

void HostWait::Wake()
{
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        // A full counter is readable anyway.
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
}

void HostWait::Until(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now() + microseconds(999));
    if (left.count() <= 0) {
        return;
    }
    MorbServer* server = GL_pMorbServer_O;
    if (server != nullptr) {
        server->WaitDescriptors(m_serverSockets);
    } else {
        m_serverSockets.clear();
    }
    std::vector<pollfd>& items = m_items;
    items.clear();
    if (m_wake >= 0) {
        items.push_back({m_wake, POLLIN, 0});
    }
    const std::size_t terminal = items.size();
    if (m_terminal) {
        items.push_back({STDIN_FILENO, POLLIN, 0});
    }
    const std::size_t sockets = items.size();
    for (const int fd : m_serverSockets) {
        items.push_back({fd, POLLIN, 0});
    }
    if (items.empty()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    // A signal ends the wait early (EINTR): the loop then sees the quit.
    if (::poll(items.data(), items.size(), static_cast<int>(left.count())) <= 0) {
        return;
    }
    if (m_wake >= 0 && items[0].revents != 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t drained = ::read(m_wake, &count, sizeof count);
    }
    if (m_terminal && (items[terminal].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        m_terminal = false;
    }
    for (std::size_t i = sockets; i < items.size(); ++i) {
        if (items[i].revents != 0) {
            if (server != nullptr) {
                server->RequestStep();
            }
            break;
        }
    }
}
