// The TCP frame reader over any bytes a peer may write: every frame is read
// until the stream ends or a frame fails, with a buffer smaller than the
// largest frame the input can announce.
#include <QRV/SockApi/Tcp.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        QRV::SockApi::TcpCommon::SetTcpInterPacketMaxDelay(std::chrono::nanoseconds(0));
        return true;
    }();
    (void)once;
    if (size > 60000)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    if (size && write(pair[1], data, size) != static_cast<ssize_t>(size)) {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }
    close(pair[1]);
    char buffer[512];
    for (int frames = 0; frames < 1000; ++frames) {
        auto timeout = std::chrono::nanoseconds(0);
        if (QRV::SockApi::TcpCommon::_ReadMsg(pair[0], buffer, sizeof buffer, timeout, nullptr) <= 0)
            break;
    }
    close(pair[0]);
    return 0;
}
