// A frame into a recorder's pipe: the thumbnail handler's write beside a raw
// write of the same bytes, both into a child that only drains its input
// (started through the same runner); and one boost, the first frame written
// 100 times, into a real ffmpeg.
#include <QrvBench/PrivateFolder.h>
#include <CommandRunner.h>
#include <Core/System/Os/RootedPath.h>
#include <ThumbnailHandler.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned FrameSize = 204800;

// The handler's ffmpeg becomes a program that only drains its input.
class DrainRunner : public QrvPlatform::ProcessCommandRunner {
public:
    bool OpenPipe(const std::vector<std::string>&, QrvPlatform::ChildPipe& child) override
    {
        return ProcessCommandRunner::OpenPipe({"cat"}, child);
    }
};

// A root of the process's own for the thumbnail folders.
const std::string& Root()
{
    static const std::string root = [] {
        ::signal(SIGPIPE, SIG_IGN);
        const std::string made = QrvBench::PrivateFolder("qrv-thumb-bench");
        std::filesystem::create_directories(made + "/tmp");
        ::setenv("QRV_ROOT", made.c_str(), 1);
        return made;
    }();
    return root;
}

std::vector<std::uint8_t> Pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

void WriteToFfmpegPipe(benchmark::State& state)
{
    Root();
    DrainRunner runner;
    QrvPlatform::InstallCommandRunner(&runner);
    {
        std::string none;
        ThumbnailHandler handler(false, 0, 0, 1, false, none);
        handler.Start(1);
        handler.ProcessPipeInitialization(1);
        const std::vector<std::uint8_t> frame = Pattern(FrameSize);
        for (auto _ : state) {
            if (!handler.WriteToFfmpegPipe(0, frame.data(), FrameSize))
                state.SkipWithError("write error");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FrameSize);
        handler.Stop();
    }
    QrvPlatform::InstallCommandRunner(nullptr);
}
BENCHMARK(WriteToFfmpegPipe);

// The baseline: plain blocking writes of the same bytes into the same kind of child.
void RawWriteOfTheSameBytes(benchmark::State& state)
{
    DrainRunner runner;
    QrvPlatform::ChildPipe child;
    if (!runner.OpenPipe({}, child)) {
        state.SkipWithError("cannot start cat");
        return;
    }
    ::fcntl(child.input, F_SETFL, ::fcntl(child.input, F_GETFL) & ~O_NONBLOCK);
    const std::vector<std::uint8_t> frame = Pattern(FrameSize);
    for (auto _ : state) {
        std::size_t done = 0;
        while (done < FrameSize) {
            const ssize_t n = ::write(child.input, frame.data() + done, FrameSize - done);
            if (n <= 0) {
                state.SkipWithError("write failed");
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FrameSize);
    runner.ClosePipe(child, 3000);
}
BENCHMARK(RawWriteOfTheSameBytes);

// A JPEG of the test pattern at the given size, made once by ffmpeg.
std::vector<std::uint8_t> JpegFrame(const std::string& size, const std::string& quality)
{
    const std::string file = Root() + "/frame-" + size + "-q" + quality + ".jpeg";
    QrvPlatform::ProcessCommandRunner process;
    process.Run({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size,
                 "-frames:v", "1", "-q:v", quality, file});
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One boost into a real ffmpeg: the time a background pass spends on the
// first frame of a recorder. Arg 0: a small frame (384x216, about 9 KB),
// arg 1: a large one (1920x1080, about 117 KB; a slot holds 204,800 bytes).
void BoostIntoRealFfmpeg(benchmark::State& state)
{
    Root();
    const std::vector<std::uint8_t> frame =
        state.range(0) == 0 ? JpegFrame("384x216", "5") : JpegFrame("1920x1080", "1");
    if (frame.empty() || frame.size() > FrameSize) {
        state.SkipWithError("no frame (is ffmpeg installed?)");
        return;
    }
    QrvPlatform::InstallCommandRunner(nullptr);
    std::string none;
    ThumbnailHandler handler(false, 0, 0, 1, false, none);
    std::uint32_t id = 0;
    for (auto _ : state) {
        state.PauseTiming();
        handler.Start(1);
        handler.ProcessPipeInitialization(1);
        // In the hub the first frame comes at least a background pass and a
        // request after the pipe opened: ffmpeg is up by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
        state.ResumeTiming();
        std::vector<std::uint8_t> copy = frame;
        handler.Transcode(0, ++id, static_cast<std::uint32_t>(copy.size()), copy.data());
        state.PauseTiming();
        handler.Stop();
        state.ResumeTiming();
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    state.counters["write_errors"] = handler.Stats().WriteErrors_S32[0];
}
// Second argument: the pause (ms) between the pipe's start and the first frame.
BENCHMARK(BoostIntoRealFfmpeg)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
