// The TCP frame readers over any bytes a peer may write: every frame is read
// until the stream ends or a frame fails, with a buffer smaller than the
// largest frame the input can announce. The buffered reader (whole, or after
// the stateless one took the first frame) must give what the stateless one
// gives, result for result and byte for byte.
#include <QRV/SockApi/Tcp.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        QRV::SockApi::TcpCommon::SetTcpInterPacketMaxDelay(std::chrono::nanoseconds(0));
        return true;
    }();
    (void)once;
    if (size > 60000)
        return 0;
    std::vector<std::pair<int, std::string>> seen[3];
    for (int mode = 0; mode < 3; ++mode) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return 0;
        const bool written = size == 0 || write(pair[1], data, size) == static_cast<ssize_t>(size);
        close(pair[1]);
        if (!written) {
            close(pair[0]);
            return 0;
        }
        QRV::SockApi::TcpFrameReader reader;
        char buffer[512];
        for (int frames = 0; frames < 1000; ++frames) {
            auto timeout = std::chrono::nanoseconds(0);
            const bool stateless = mode == 0 || (mode == 2 && frames == 0);
            const int n = stateless ? QRV::SockApi::TcpCommon::_ReadMsg(pair[0], buffer, sizeof buffer, timeout, nullptr)
                                    : reader.Read(pair[0], buffer, sizeof buffer, timeout, nullptr);
            seen[mode].emplace_back(n, n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string());
            if (n <= 0)
                break;
        }
        close(pair[0]);
    }
    if (seen[1] != seen[0] || seen[2] != seen[0])
        __builtin_trap();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Frames: '<', a big-endian payload size, the payload, '>'.
    const auto frame = [](std::vector<std::uint8_t>& out, const std::string& payload, char end = '>') {
        out.push_back('<');
        QrvFuzz::PutBe(out, payload.size(), 4);
        QrvFuzz::Put(out, payload);
        out.push_back(static_cast<std::uint8_t>(end));
    };
    std::vector<std::uint8_t> frames;
    frame(frames, "first command");
    frame(frames, std::string(300, 'x'));
    frame(frames, "");
    seeds.Add("frames", frames);
    std::vector<std::uint8_t> bad;
    frame(bad, "bad end", '!');
    QrvFuzz::Put(bad, "xx<");
    frame(bad, std::string(600, 'y')); // larger than the reader's buffer
    seeds.Add("bad-end-and-oversized", bad);
    seeds.Add("cut-head", {'<', 0, 0});
}
