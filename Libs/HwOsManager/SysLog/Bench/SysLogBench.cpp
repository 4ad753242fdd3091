// Cost of logging on the calling thread, of writing messages into channel
// files, and of the bounded formatter, each against its C library baseline.
#include <QrvBench/PrivateFolder.h>
#include "SysLogServer.h"

#include <CString.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A temporary file root for the whole program.
const std::string& Root()
{
    // The lambda runs once, at the first call, so every later caller gets the same folder.
    static const std::string root = [] {
        const std::string path = QrvBench::PrivateFolder("qrv-syslog-bench");
        std::filesystem::create_directories(path + "/mnt/APPS/data/log");
        std::filesystem::create_directories(path + "/mnt/APPS/data/qrv");
        ::setenv("QRV_ROOT", path.c_str(), 1);
        return path;
    }();
    return root;
}

CSysLogServer& Server()
{
    // Must come before the static below, so that the folders and QRV_ROOT are in place when the
    // server is constructed.
    Root();
    static CSysLogServer server(false);
    return server;
}

// Times the logging call alone: ProcessMessages is not called in the loop.
void BM_LogMessage(benchmark::State& state)
{
    CSysLogServer& server = Server();
    int i = 0;
    for (auto _ : state) {
        // The short argument wraps after 32767, while the text carries the full count.
        server.mTavrolixSource.LogMessage(66, 1, 0, static_cast<short>(i), 0, "player %d cued clip %s at %u", i,
                                          "CLIP_0042", 1234567u);
        ++i;
    }
}
BENCHMARK(BM_LogMessage);

// Baseline: snprintf into a stack buffer and a copy into a byte ring.
void BM_SnprintfMemcpyRing(benchmark::State& state)
{
    // Static, so the ring is allocated once and its cost stays out of the timed loop.
    static std::vector<unsigned char> ring(CSysLogTavrolixSource::RingSize);
    std::size_t at = 0;
    int i = 0;
    for (auto _ : state) {
        char text[200];
        const int n = std::snprintf(text, sizeof text, "player %d cued clip %s at %u", i, "CLIP_0042", 1234567u);
        // At i = 0 the text has 39 characters, so 58 bytes are copied and the offset below
        // advances by 60, the next multiple of four.
        const std::size_t length = static_cast<std::size_t>(n) + 19;
        // A message is never split over the end of the ring. Rounding may carry the offset past
        // the end, but this check brings it back to 0 before the next copy.
        if (at + length > ring.size()) {
            at = 0;
        }
        std::memcpy(ring.data() + at, text, length);
        at += (length + 3) & ~std::size_t{3};
        benchmark::DoNotOptimize(ring.data());
        ++i;
    }
}
BENCHMARK(BM_SnprintfMemcpyRing);

// Messages per second from the logging call into the channel file.
void BM_EndToEndIntoFiles(benchmark::State& state)
{
    CSysLogServer& server = Server();
    int i = 0;
    for (auto _ : state) {
        for (int m = 0; m < 20; ++m, ++i) {
            server.mTavrolixSource.LogMessage(67, 1, 0, static_cast<short>(i), 0, "player %d cued clip %s", i,
                                              "CLIP_0042");
        }
        // Inside the timed loop, so processing each batch of 20 messages counts in the result.
        server.ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations() * 20);
    // Runs after the timed loop and so is not measured.
    server.DeleteFiles(67);
}
BENCHMARK(BM_EndToEndIntoFiles);

// Baseline: snprintf of the same line and one write per line.
void BM_SnprintfWrite(benchmark::State& state)
{
    const std::string path = Root() + "/mnt/APPS/data/log/baseline.log";
    // O_TRUNC empties the file for each run of the function.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);
    int i = 0;
    for (auto _ : state) {
        for (int m = 0; m < 20; ++m, ++i) {
            char text[200];
            std::snprintf(text, sizeof text, "player %d cued clip %s", i, "CLIP_0042");
            char line[242];
            // The remainder keeps the number within 0 to 32767, so it fits its six-character
            // field; at i = 0 the whole line is 69 bytes.
            const int n = std::snprintf(line, sizeof line, "%17s|%8.8X|%s|%6d|%2X|%s\r\n", "17/12/26|10:00:00", 0u,
                                        "C", i % 32768, 0u, text);
            // A failed open also shows up here, because a write to descriptor -1 fails.
            if (::write(fd, line, static_cast<std::size_t>(n)) < 0) {
                state.SkipWithError("write failed");
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
    ::close(fd);
    ::unlink(path.c_str());
}
BENCHMARK(BM_SnprintfWrite);

// Shared by the next two benchmarks so that both formatters do the same work.
const char kLine[] = "%17s|%8.8X|%s|%6d|%2X|%s\r\n";

void BM_CStringFormatLine(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        char line[242];
        benchmark::DoNotOptimize(Qrv::Tavrolix::CString::Format(line, sizeof line, kLine, "17/12/26|10:00:00",
                                                                0xABCDu, "N", i++, 5u, "player 3 cued clip"));
    }
}
BENCHMARK(BM_CStringFormatLine);

// Takes the same arguments as BM_CStringFormatLine, so the two times compare directly;
// DoNotOptimize keeps the call from being dropped.
void BM_SnprintfLine(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        char line[242];
        benchmark::DoNotOptimize(std::snprintf(line, sizeof line, kLine, "17/12/26|10:00:00", 0xABCDu, "N", i++,
                                               5u, "player 3 cued clip"));
    }
}
BENCHMARK(BM_SnprintfLine);

void BM_CStringFormatFloat(benchmark::State& state)
{
    double v = 1.0;
    for (auto _ : state) {
        char text[64];
        benchmark::DoNotOptimize(Qrv::Tavrolix::CString::Format(text, sizeof text, "%.3f %g", v, v * 1e-3));
        // A new value each time varies the digits: the second iteration formats 1.125 and
        // 0.001125. The step is exact in binary.
        v += 0.125;
    }
}
BENCHMARK(BM_CStringFormatFloat);

// Walks through the same values as BM_CStringFormatFloat.
void BM_SnprintfFloat(benchmark::State& state)
{
    double v = 1.0;
    for (auto _ : state) {
        char text[64];
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.3f %g", v, v * 1e-3));
        v += 0.125;
    }
}
BENCHMARK(BM_SnprintfFloat);

} // namespace

BENCHMARK_MAIN();
