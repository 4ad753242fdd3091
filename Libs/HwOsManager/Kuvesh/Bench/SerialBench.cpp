// The serial thread's costs beside plain loops doing the least of the same
// work: one engine pass of 2,048 received bytes through the virtual receive
// handler, one timer pass over 32 sets of 4 running slots, and the panel
// decoder's throughput.
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <IntrSer.h>
#include <MorbDeviceProtocol.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>
#include <TimerManagerInterrupt.h>
#include <WzDriverApi.h>
#include <Wyx/WyxTime.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Counting : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    std::uint32_t sum = 0;
    void handleRcv(unsigned char byte) override { sum += byte; }
};

// A simulated board with DSP port 1 open for a counting protocol.
struct Machine {
    Sim::Board board;
    Sim::SetUidIdentity identity;
    std::unique_ptr<Counting> port;
    Machine()
    {
        char pattern[] = "/tmp/qrv-bench-serial-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (root == nullptr)
            std::abort();
        setenv("QRV_ROOT", root, 1);
        board.AttachProcessTable(std::string(root) + "/proc");
        Qrv::Device::InstallDeviceOps(&board);
        QrvPlatform::InstallCommandRunner(&board);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        WzDriverApi* aggregate = WzDriverApi::S_GetInstance(WZDRIVER_DSPUART);
        if (aggregate == nullptr || aggregate->GetWzDriverInterface(&GL_FeskoInterface_X) != 0)
            std::abort();
        port = std::make_unique<Counting>(0x91);
        if (port->OpenSerialPort("bench", 38400, 0, 1, 0, 0, 3, false) != 0)
            std::abort();
    }
};

Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

void EnginePass2048(benchmark::State& state)
{
    Machine& m = TheMachine();
    const std::vector<std::uint8_t> bytes(2048, 0x21);
    for (auto _ : state) {
        state.PauseTiming();
        m.board.PushSerial(1, bytes);
        state.ResumeTiming();
        SERIALENGINESTATUS status;
        cIntrSer::GetSerialEngineStatus(true, &status);
        unsigned total = 0;
        for (SERIALENGINESTATUSENTRY& entry : status.Entry_X)
            if (entry.Valid_U8 != 0)
                total += cIntrSer::ReadAndProcessSerialData(&entry);
        if (total != 2048)
            state.SkipWithError("short pass");
    }
    benchmark::DoNotOptimize(m.port->sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(EnginePass2048);

void PlainVirtualLoop2048(benchmark::State& state)
{
    Counting port(0x81);
    cIntrSer* handler = &port;
    benchmark::DoNotOptimize(handler);
    const std::vector<std::uint8_t> bytes(2048, 0x21);
    for (auto _ : state) {
        for (std::uint8_t b : bytes)
            handler->RxFctRD(b);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(port.sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(PlainVirtualLoop2048);

void TimerPass32x4(benchmark::State& state)
{
    std::vector<std::unique_ptr<CTimer>> sets;
    for (int i = 0; i < TimerManagerInterrupt::NbTimerSet; ++i) {
        sets.push_back(std::make_unique<CTimer>());
        for (unsigned short s = 0; s < CTimer::NbSlot; ++s) {
            sets.back()->AddTimer(const_cast<char*>("bench"), 3600000, true);
            sets.back()->StartTimer(s);
        }
    }
    for (auto _ : state)
        TimerManagerInterrupt::S_TimerInterrupt();
}
BENCHMARK(TimerPass32x4);

void PlainCounterLoop128(benchmark::State& state)
{
    std::uint32_t start[128], remaining[128];
    const std::uint32_t t0 = Wyx_GetTickCount();
    for (unsigned i = 0; i < 128; ++i)
        start[i] = t0;
    for (auto _ : state) {
        const std::uint32_t now = Wyx_GetTickCount();
        for (unsigned i = 0; i < 128; ++i) {
            const std::uint32_t elapsed = now - start[i];
            remaining[i] = elapsed < 3600000 ? 3600000 - elapsed : 0;
        }
        benchmark::DoNotOptimize(remaining);
    }
}
BENCHMARK(PlainCounterLoop128);

std::vector<std::uint8_t> MixedStream()
{
    std::vector<std::uint8_t> s;
    for (int i = 0; s.size() < 65536; ++i) {
        const std::uint8_t k = static_cast<std::uint8_t>(i);
        const std::vector<std::vector<std::uint8_t>> frames = {
            {'$', static_cast<std::uint8_t>(k % 30), k, 0},
            {'(', 0x28, 0x10},
            {')', 8, 'H', 'e', 'l', 'l', 'o', ' ', '4', '0'},
            {'3', k, 4, static_cast<std::uint8_t>(k % 8), static_cast<std::uint8_t>(k % 36)},
            {'/'},
            {'#', k},
            {'P'},
        };
        for (const auto& f : frames)
            s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

void DecodeMixedStream(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = MixedStream();
    auto panel = std::make_unique<_MORB_REMOTE_PROTOCOL_STATE>();
    std::memset(panel.get(), 0, sizeof *panel);
    MorbDeviceProtocol decoder(nullptr);
    std::vector<std::uint8_t> answer(stream.size() * MORB_PANEL_ANSWER_PER_BYTE);
    for (auto _ : state) {
        std::int32_t changed = 0;
        std::uint32_t length = 0;
        decoder.DecodeDeviceProtocol(static_cast<unsigned>(stream.size()), stream.data(), panel.get(), &changed,
                                     &length, answer.data());
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(DecodeMixedStream);

void PlainLoopOverTheStream(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = MixedStream();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint8_t b : stream) {
            sum += b;
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(PlainLoopOverTheStream);

} // namespace

BENCHMARK_MAIN();
