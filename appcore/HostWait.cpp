#include "HostWait.h"

#include <MorbServer.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

namespace {

// What a ready event names: the wake-up, the terminal, or a server socket.
constexpr std::uint64_t WakeTag = 0;
constexpr std::uint64_t TerminalTag = 1;
constexpr std::uint64_t SocketTag = 2;
// Every server socket, the wake-up and the terminal fit.
constexpr int MaxEvents = 48;

bool Add(int epoll, int fd, std::uint64_t tag)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

HostWait::HostWait(bool terminal) : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_terminal(terminal) {}

HostWait::~HostWait()
{
    if (m_epoll >= 0) {
        ::close(m_epoll);
    }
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

bool HostWait::Register()
{
    // A new set, not changes to the old one: a registration of a socket
    // closed since cannot be taken back by its number.
    if (m_epoll >= 0) {
        ::close(m_epoll);
    }
    m_registered = false;
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        return false;
    }
    if (m_wake >= 0 && !Add(m_epoll, m_wake, WakeTag)) {
        return false;
    }
    // A terminal that cannot be waited on (not pollable) is read at each pass
    // as before, no wait ends on it.
    if (m_terminal && !Add(m_epoll, STDIN_FILENO, TerminalTag)) {
        m_terminal = false;
    }
    for (const int fd : m_serverSockets) {
        if (!Add(m_epoll, fd, SocketTag)) {
            return false;
        }
    }
    m_registeredSockets = m_serverSockets;
    m_registeredTerminal = m_terminal;
    m_registered = true;
    return true;
}

bool HostWait::Follow()
{
    // The count first: a socket closed after it was read makes the next look
    // register anew.
    const std::uint32_t closed = MorbServer::SocketsClosed();
    MorbServer* server = GL_pMorbServer_O;
    if (server != nullptr) {
        server->WaitDescriptors(m_serverSockets);
    } else {
        m_serverSockets.clear();
    }
    const bool same = m_registered && closed == m_closed && m_terminal == m_registeredTerminal &&
                      m_serverSockets == m_registeredSockets;
    m_closed = closed;
    return same || Register();
}

bool HostWait::ServerReady()
{
    if (!Follow()) {
        return false;
    }
    epoll_event events[MaxEvents];
    const int ready = ::epoll_wait(m_epoll, events, MaxEvents, 0);
    for (int i = 0; i < ready; ++i) {
        if (events[i].data.u64 >= SocketTag) {
            return true;
        }
    }
    return false;
}

void HostWait::Until(std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    m_serverQuiet = false;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now() + microseconds(999));
    if (left.count() <= 0) {
        return;
    }
    if (!Follow()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    epoll_event events[MaxEvents];
    // A signal ends the wait early (EINTR): the loop then sees the quit.
    const int ready = ::epoll_wait(m_epoll, events, MaxEvents, static_cast<int>(left.count()));
    bool work = false;
    for (int i = 0; i < ready; ++i) {
        switch (events[i].data.u64) {
        case WakeTag: {
            std::uint64_t count;
            [[maybe_unused]] const ssize_t drained = ::read(m_wake, &count, sizeof count);
            break;
        }
        case TerminalTag:
            if ((events[i].events & (EPOLLHUP | EPOLLERR)) != 0) {
                m_terminal = false;
            }
            break;
        default:
            work = true;
            break;
        }
    }
    if (work) {
        m_serverWork = true;
    }
    // Every ready descriptor was told (fewer than the room for them).
    m_serverQuiet = ready >= 0 && ready < MaxEvents && !work;
}
