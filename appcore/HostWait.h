#pragma once
// The host loop's wait between two background passes: until the given time
// at the latest, ended early by what can bring work: a key on the terminal,
// a socket of the remote-access server (a connection, a command, a link's
// handshake, a management request), or the hub's field (Wake(), from the
// real-time thread). A socket seen ready makes the server's next step run
// at once.
#include <poll.h>

#include <chrono>
#include <vector>

class HostWait {
public:
    HostWait();
    ~HostWait();
    HostWait(const HostWait&) = delete;
    HostWait& operator=(const HostWait&) = delete;

    // From any thread, the real-time one included: ends the current or next wait.
    void Wake();
    void Until(std::chrono::steady_clock::time_point deadline);

private:
    int m_wake = -1;
    // False once the terminal reported a hang-up or an error: it is then no
    // longer waited on (it would stay ready), the reads report it.
    bool m_terminal = true;
    std::vector<int> m_serverSockets;
    // The wait's set, kept from pass to pass (filled anew, never reallocated
    // once it has grown to the server's sockets).
    std::vector<pollfd> m_items;
};
