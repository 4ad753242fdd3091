#pragma once
// The host loop's wait between two background passes: until the given time
// at the latest, ended early by what can bring work: a key on the terminal,
// a socket of the remote-access server (a connection, a command, a link's
// handshake, a management request), or the hub's field (Wake(), from the
// real-time thread). A socket of the server seen ready is said by
// TakeServerWork(): the host then runs the server's step at once. Between
// the steps of a pass, ServerReady() looks without waiting.
#include <chrono>
#include <cstdint>
#include <vector>

class HostWait {
public:
    // `terminal`: whether keys on standard input end the wait.
    explicit HostWait(bool terminal = true);
    ~HostWait();
    HostWait(const HostWait&) = delete;
    HostWait& operator=(const HostWait&) = delete;

    // From any thread, the real-time one included: ends the current or next wait.
    void Wake();
    void Until(std::chrono::steady_clock::time_point deadline);
    // Whether a socket of the remote-access server is ready now, with no
    // wait: for a look between the long steps of a pass. The wake-up stays
    // pending for the next wait; keys are left to the pass's own reads.
    bool ServerReady();
    // Whether a wait since the last call saw a socket of the remote-access
    // server ready.
    bool TakeServerWork()
    {
        const bool work = m_serverWork;
        m_serverWork = false;
        return work;
    }
    // Whether the last wait looked at every socket of the remote-access
    // server and found none ready: the server's step that follows need ask
    // none of them (what comes meanwhile ends the next wait at once).
    bool TakeServerQuiet()
    {
        const bool quiet = m_serverQuiet;
        m_serverQuiet = false;
        return quiet;
    }

private:
    // Makes the registrations anew for the wake-up, the terminal and `sockets`.
    bool Register();
    // Takes the server's descriptors and its count of closed sockets, and
    // registers anew when they or the terminal's watch changed; false when
    // no set could be made.
    bool Follow();

    int m_wake = -1;
    // The wait's set, kept from pass to pass while what it watches stays the
    // same: the remote-access server's descriptors and its count of closed
    // sockets (a number closed and taken again looks unchanged), and whether
    // the terminal is watched.
    int m_epoll = -1;
    bool m_registered = false;
    // False once the terminal reported a hang-up or an error (or cannot be
    // waited on): it is then no longer waited on (it would stay ready), the
    // reads report it.
    bool m_terminal = true;
    bool m_registeredTerminal = false;
    bool m_serverWork = false;
    bool m_serverQuiet = false;
    std::uint32_t m_closed = 0;
    std::vector<int> m_serverSockets;
    std::vector<int> m_registeredSockets;
};
