// The toolbox's command round trip in zone 0 and zone 2 against the
// simulated board's responder spinning on its own core, beside the bare
// byte ping-pong; a command-6 download through the 1,536-byte area beside
// memcpy of the same bytes; a network download to the file server beside a
// plain file-exchange write of the same file; and one zone-2 status read.
#include <QrvBench/PrivateFolder.h>
#include <BrzToolBoxRecords.h>
#include <ComramDriverApi.h>
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <QRV/Communication/FileXfer.h>
#include <Sim/Board.h>
#include <Sim/MicrocodeToolbox.h>
#include <Sim/PeerBoards/FileServerBoard.h>
#include <Sim/SetUidIdentity.h>

#include <benchmark/benchmark.h>

#include "BarePingPong.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using MicrocodeBench::Pin;

// The size is a whole multiple of the 1,536-byte area: 786,432 / 1,536 = 512 full pieces with no
// short tail to skew the timing.
constexpr std::size_t FileBytes = 1536 * 512; // 768 KiB

// The simulated board behind the real shared RAM front end, its responder
// spinning on core 1, with the toolbox families installed.
class BenchBoard {
public:
    // Sets process-wide state (an environment variable, the installed hooks, the front end
    // pointer), so two of these must not be alive at once. The hooks go in before board.Start().
    BenchBoard()
    {
        // A root of this board's own in the program's folder, gone with it.
        root = QrvBench::PrivateFolder("qrv-toolbox-bench") + "/board";
        std::error_code error;
        std::filesystem::create_directories(root, error);
        // An existing directory is not an error for create_directories, so this stops the program
        // only when the root cannot be had at all.
        if (error)
            std::abort();
        setenv("QRV_ROOT", root.c_str(), 1);
        CTscTimer::SetFrequency(1000000000ull);
        board.AttachProcessTable(root + "/proc");
        Qrv::Device::InstallDeviceOps(&board);
        QrvPlatform::InstallCommandRunner(&board);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        // FrontEndWindow in BrzBase.cpp reads this pointer while a module is being constructed, so
        // it has to be set before the first toolbox is built.
        GL_FeskoInterface_X.pComramDriverApi_O = ComramDriverApi::S_GetInstance();
        sim = std::make_unique<Sim::MicrocodeToolbox>(board);
        board.SetResponderSpinning(true);
        // On Linux a new thread inherits the affinity of its creator. Pinning to core 1 around
        // Start() therefore places the responder there, and Pin(0) then moves the measuring thread
        // back to its own core.
        Pin(1);
        board.Start();
        Pin(0);
    }
    ~BenchBoard()
    {
        // The board stops first, so its responder no longer runs when the toolbox families go. The
        // global pointer is cleared before the instance behind it is released.
        board.Stop();
        sim.reset();
        GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
        ComramDriverApi::S_ReleaseInstance(false);
        Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
        QrvPlatform::InstallCommandRunner(nullptr);
        Qrv::Device::InstallDeviceOps(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string WriteFile(const std::string& name, std::size_t bytes)
    {
        std::vector<unsigned char> data(bytes);
        // The product is cut to its low byte, so i = 20 gives 260 and stores 4. As 13 is odd, the
        // pattern takes all 256 values before it repeats.
        for (std::size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<unsigned char>(i * 13);
        const std::string path = root + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
        return path;
    }

    std::string root;
    Sim::Board board;
    Sim::SetUidIdentity identity;
    // Held by pointer because it is built late in the constructor body and has to go in the
    // destructor body, between the stop of the board and the removal of the hooks.
    std::unique_ptr<Sim::MicrocodeToolbox> sim;
};

void BM_ToolboxCommandZone(benchmark::State& state)
{
    BenchBoard bench;
    // Declared after the bench, so it is destroyed first, while the board and the front end still
    // stand.
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const auto zone = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(toolbox.ExecuteUCodeCommand(30, 1000, zone));
}
// The two arguments are the zones compared. Wall-clock time is used because the round trip depends
// on work done on another core.
BENCHMARK(BM_ToolboxCommandZone)->Arg(0)->Arg(2)->UseRealTime();

void BM_BarePingPong(benchmark::State& state)
{
    MicrocodeBench::BarePingPong(state);
}
BENCHMARK(BM_BarePingPong)->UseRealTime();

void BM_Command6Download(benchmark::State& state)
{
    BenchBoard bench;
    const std::string path = bench.WriteFile("image.bin", FileBytes);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    for (auto _ : state) {
        // Reopened in each iteration so that the download starts at the first byte; the open and
        // close are part of the measured time.
        FILE* file = std::fopen(path.c_str(), "rb");
        // A failure marks the run as an error and still falls through to the close below.
        if (toolbox.GenericFileDownload(file, 20, 0, 0, nullptr, nullptr) != 0)
            state.SkipWithError("download failed");
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_Command6Download)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<unsigned char> from(FileBytes, 0x5A), to(FileBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), FileBytes);
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy as
        // dead work.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_MemcpySameBytes);

// The file server of the board on this process's own loopback network.
struct NetworkBench {
    // The comma expression runs setenv before the server is constructed from the address to its
    // right.
    NetworkBench() : server((setenv("QRV_BOARD_NET", "127.77.7", 1), "tcp://169.254.0.6:60000")) {}
    ~NetworkBench() { unsetenv("QRV_BOARD_NET"); }
    Sim::PeerBoards::FileServerBoard server;
};

void BM_IpFileDownload(benchmark::State& state)
{
    BenchBoard bench;
    NetworkBench network;
    // Four times the base size, 3,145,728 bytes, the same amount BM_PlainFileExchangeWrite sends,
    // so the two rates compare directly.
    const std::string path = bench.WriteFile("dsp.bin", FileBytes * 4);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (toolbox.GenericIpFileDownload(file, 18, 0, 0, nullptr, nullptr, 10000) != 0)
            state.SkipWithError("download failed");
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes * 4));
}
BENCHMARK(BM_IpFileDownload)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainFileExchangeWrite(benchmark::State& state)
{
    NetworkBench network;
    std::vector<unsigned char> data(FileBytes * 4, 0x33);
    unsigned char context[165] = {};
    for (auto _ : state) {
        // A new client per iteration puts connection setup and teardown inside the measurement,
        // next to the write itself.
        QRV::Communication::FileXfer::FileExchangeClient client("tcp://169.254.0.6:60000", 10000);
        // Write is tried only after Open returned 0, while Close below runs in either case.
        if (client.Open(18, context, sizeof context, QRV::Communication::FileXfer::WriteAccess,
                        QRV::Communication::FileXfer::Synchronous, 0) != 0 ||
            client.Write(data.data(), static_cast<unsigned>(data.size())) != 0)
            state.SkipWithError("write failed");
        client.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PlainFileExchangeWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Zone2StatusRead(benchmark::State& state)
{
    BenchBoard bench;
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS record{};
    for (auto _ : state)
        benchmark::DoNotOptimize(toolbox.ReadGV4AudioIPInputsStatus(&record));
}
BENCHMARK(BM_Zone2StatusRead)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
