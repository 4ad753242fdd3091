// The mailbox round trip against the simulated board's responder spinning on
// another core, beside a bare ping-pong of the command and status bytes of a
// 32 KB block with no bookkeeping; and the SDTI FIFO's write and read of a
// 54-byte message.
#include <BrzBase.h>
#include <ComRamFifo.h>
#include <ComramDriverApi.h>
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>

#include <benchmark/benchmark.h>

#include "BarePingPong.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using MicrocodeBench::Pin;

class Probe : public cBrzBase {};

void BM_MailboxRoundTrip(benchmark::State& state)
{
    char pattern[] = "/tmp/qrv-mailbox-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary root");
        return;
    }
    setenv("QRV_ROOT", made, 1);
    CTscTimer::SetFrequency(1000000000ull);
    Sim::Board board;
    Sim::SetUidIdentity identity;
    board.AttachProcessTable(std::string(made) + "/proc");
    Qrv::Device::InstallDeviceOps(&board);
    QrvPlatform::InstallCommandRunner(&board);
    Qrv::ZoltLinuxTools::InstallIdentity(&identity);
    GL_FeskoInterface_X.pComramDriverApi_O = ComramDriverApi::S_GetInstance();
    board.SetResponderSpinning(true);
    Pin(1);
    board.Start();
    Pin(0);
    {
        Probe module;
        for (auto _ : state)
            benchmark::DoNotOptimize(module.SendCmd(30, false));
    }
    board.Stop();
    GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
    ComramDriverApi::S_ReleaseInstance(false);
    Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
    QrvPlatform::InstallCommandRunner(nullptr);
    Qrv::Device::InstallDeviceOps(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
}
BENCHMARK(BM_MailboxRoundTrip)->UseRealTime();

// The floor: two threads hand the command and status bytes back and forth.
void BM_BarePingPong(benchmark::State& state)
{
    MicrocodeBench::BarePingPong(state);
}
BENCHMARK(BM_BarePingPong)->UseRealTime();

void BM_FifoWriteRead54(benchmark::State& state)
{
    auto area = std::make_unique<SDTI_MESSAGE_FIFO>();
    QRV::Ucode::Api::Sdti::ComRamFifo fifo(area.get());
    std::uint8_t message[54] = {1, 2, 3};
    std::uint8_t out[54];
    for (auto _ : state) {
        fifo.WriteMessage(1, 2, 3, 4, message, sizeof message);
        unsigned length = sizeof out;
        std::uint8_t a, b, d;
        std::uint16_t c;
        benchmark::DoNotOptimize(fifo.ReadMessage(a, b, c, d, out, length));
    }
}
BENCHMARK(BM_FifoWriteRead54);

} // namespace

BENCHMARK_MAIN();
