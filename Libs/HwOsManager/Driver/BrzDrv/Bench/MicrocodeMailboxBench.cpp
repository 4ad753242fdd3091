// The mailbox round trip against the simulated board's responder spinning on
// another core, beside a bare ping-pong of the command and status bytes of a
// 32 KB block with no bookkeeping; and the SDTI FIFO's write and read of a
// 54-byte message.
#include <QrvBench/PrivateFolder.h>
#include <BrzBase.h>
#include <BrzClipHandler.h>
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
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using MicrocodeBench::Pin;

class Probe : public cBrzBase {};

void BM_MailboxRoundTrip(benchmark::State& state)
{
    // A root of this run's own in the program's folder, gone with the run.
    const std::string made = QrvBench::PrivateFolder("qrv-mailbox-bench") + "/round-trip";
    std::error_code error;
    std::filesystem::create_directories(made, error);
    if (error) {
        state.SkipWithError("no temporary root");
        return;
    }
    setenv("QRV_ROOT", made.c_str(), 1);
    CTscTimer::SetFrequency(1000000000ull);
    Sim::Board board;
    Sim::SetUidIdentity identity;
    board.AttachProcessTable(made + "/proc");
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

// The microcode's side of one clip exchange, the same for both clip
// benchmarks: it takes every pending request and answers an update with the
// 9-byte answer (code 5, sequence, ticket, error).
void AnswerUpdate(std::uint8_t* area)
{
    std::uint8_t* pc = area + CBrzClipHandler::PcRegisters;
    std::uint8_t* uc = area + CBrzClipHandler::UcodeRegisters;
    const unsigned pcWrite = (pc[4] << 8) | pc[5];
    const unsigned ucRead = (uc[2] << 8) | uc[3];
    unsigned ucWrite = (uc[4] << 8) | uc[5];
    const std::uint8_t* request = area + CBrzClipHandler::RequestRing + ucRead;
    std::uint8_t answer[9] = {5, request[4], request[5], request[2], request[3], 0, 0, 0, 0};
    std::uint8_t* ring = area + CBrzClipHandler::ReturnRing;
    for (unsigned i = 0; i < sizeof answer; ++i)
        ring[(ucWrite + i) % CBrzClipHandler::RingSize] = answer[i];
    ucWrite = (ucWrite + sizeof answer) % CBrzClipHandler::RingSize;
    uc[0] = 1;
    uc[2] = static_cast<std::uint8_t>(pcWrite >> 8);
    uc[3] = static_cast<std::uint8_t>(pcWrite);
    uc[4] = static_cast<std::uint8_t>(ucWrite >> 8);
    uc[5] = static_cast<std::uint8_t>(ucWrite);
    uc[0] = 0;
}

std::vector<std::uint8_t> UpdateRequest()
{
    std::vector<std::uint8_t> r(12 + 64, 0xD0);
    r[0] = 4;
    r[4] = 5;
    r[5] = 0;
    std::memset(&r[6], 0xFF, 4);
    r[10] = 64;
    r[11] = 0;
    return r;
}

void BM_ClipUpdateRoundTrip(benchmark::State& state)
{
    auto window = std::make_unique<_MMAP_COMRAM>();
    std::memset(window.get(), 0, sizeof(_MMAP_COMRAM));
    auto* area = reinterpret_cast<std::uint8_t*>(window.get()) + CBrzClipHandler::AreaOffset;
    CBrzClipHandler handler;
    handler.Init(window.get());
    std::vector<std::uint8_t> request = UpdateRequest();
    std::uint8_t out[64];
    for (auto _ : state) {
        if (handler.SendClipOperation(request.data()) != 0)
            state.SkipWithError("refused");
        AnswerUpdate(area);
        benchmark::DoNotOptimize(handler.GetClipOperationResult(out, sizeof out));
    }
}
BENCHMARK(BM_ClipUpdateRoundTrip);

// The same bytes through plain ring copies: the request into the ring, the
// answer out of it, the indexes published without a lock protocol.
void BM_ClipPlainRingCopy(benchmark::State& state)
{
    auto window = std::make_unique<_MMAP_COMRAM>();
    std::memset(window.get(), 0, sizeof(_MMAP_COMRAM));
    auto* area = reinterpret_cast<std::uint8_t*>(window.get()) + CBrzClipHandler::AreaOffset;
    std::vector<std::uint8_t> request = UpdateRequest();
    unsigned pcWrite = 0, pcRead = 0;
    std::uint8_t out[64];
    for (auto _ : state) {
        std::uint8_t* ring = area + CBrzClipHandler::RequestRing;
        for (std::size_t i = 0; i < request.size(); ++i)
            ring[(pcWrite + i) % CBrzClipHandler::RingSize] = request[i];
        pcWrite = static_cast<unsigned>((pcWrite + request.size()) % CBrzClipHandler::RingSize);
        area[CBrzClipHandler::PcRegisters + 4] = static_cast<std::uint8_t>(pcWrite >> 8);
        area[CBrzClipHandler::PcRegisters + 5] = static_cast<std::uint8_t>(pcWrite);
        AnswerUpdate(area);
        const std::uint8_t* uc = area + CBrzClipHandler::UcodeRegisters;
        const unsigned ucWrite = (uc[4] << 8) | uc[5];
        const std::uint8_t* back = area + CBrzClipHandler::ReturnRing;
        for (unsigned i = 0; pcRead != ucWrite && i < sizeof out; ++i, pcRead = (pcRead + 1) % CBrzClipHandler::RingSize)
            out[i] = back[pcRead];
        area[CBrzClipHandler::PcRegisters + 2] = static_cast<std::uint8_t>(pcRead >> 8);
        area[CBrzClipHandler::PcRegisters + 3] = static_cast<std::uint8_t>(pcRead);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ClipPlainRingCopy);

} // namespace

BENCHMARK_MAIN();
