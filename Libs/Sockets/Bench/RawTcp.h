#pragma once
// Raw TCP on loopback for the link benchmarks' baselines: a connected pair
// with Nagle's delay off (as the socket library's links have it), and a read
// of exactly n bytes.
#include <Sim/PeerBoards/EvilPeer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace LinkBench {

// A connected TCP pair on loopback.
struct TcpPair {
    int a = -1, b = -1;
    TcpPair()
    {
        Sim::PeerBoards::EvilListener listener;
        a = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(static_cast<std::uint16_t>(listener.Port()));
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(a, reinterpret_cast<sockaddr*>(&in), sizeof in);
        auto peer = listener.Accept(std::chrono::seconds(2));
        b = dup(peer->Descriptor());
        const int on = 1;
        setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~TcpPair()
    {
        close(a);
        close(b);
    }
    TcpPair(const TcpPair&) = delete;
    TcpPair& operator=(const TcpPair&) = delete;
};

inline bool ReadAll(int fd, char* p, std::size_t n)
{
    while (n) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace LinkBench
