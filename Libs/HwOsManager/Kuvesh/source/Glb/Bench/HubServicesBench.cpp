// The hub's lo-res frame handler beside a plain copy of the same bytes, and
// one background pass with nothing due, on a hub built over the simulated
// board as the hub tests build it.
#include "ProbeHub.h"

#include <TscTimer.h>
#include <VcodecsManagement.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

class BenchHub : public HubTest::ProbeFixture {
public:
    void TestBody() override {}
    void Start()
    {
        SetUp();
        BuildProbe();
    }
    void Stop() { TearDown(); }
    HubTest::ProbeHub& Hub() { return static_cast<HubTest::ProbeHub&>(*hub); }
};

BenchHub& Shared()
{
    static BenchHub* bench = [] {
        CTscTimer::SetFrequency(1000000000ull);
        auto* b = new BenchHub;
        b->Start();
        return b;
    }();
    return *bench;
}

constexpr unsigned FrameSize = 204800;

void OnLoResFrameReceived(benchmark::State& state)
{
    HubTest::ProbeHub& hub = Shared().Hub();
    std::unique_ptr<unsigned char[]> frame(new unsigned char[FrameSize]);
    for (unsigned i = 0; i < FrameSize; ++i)
        frame[i] = static_cast<unsigned char>(i * 7);
    auto header = HubTest::FrameHeader(5, 1, FrameSize);
    for (auto _ : state) {
        hub.OnLoResFrameReceived(frame.get(), FrameSize, header.data(), 12);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FrameSize);
}
BENCHMARK(OnLoResFrameReceived);

// The baseline: the same bytes into a buffer of a slot's size.
void MemcpyOfTheSameBytes(benchmark::State& state)
{
    std::unique_ptr<unsigned char[]> frame(new unsigned char[FrameSize]);
    std::unique_ptr<GLB_LORES_SLOT> slot(new GLB_LORES_SLOT());
    for (unsigned i = 0; i < FrameSize; ++i)
        frame[i] = static_cast<unsigned char>(i * 7);
    for (auto _ : state) {
        std::memcpy(slot->Data_U8, frame.get(), FrameSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FrameSize);
}
BENCHMARK(MemcpyOfTheSameBytes);

// One pass with the simulated board's modules in place: the codec
// management's refresh cycle asks the microcode and the configuration
// service on every pass.
void BgTaskPassWithTheCodecRefresh(benchmark::State& state)
{
    HubTest::ProbeHub& hub = Shared().Hub();
    hub.bgTask(); // the first temperature and switch-port reads
    for (auto _ : state)
        hub.bgTask();
}
BENCHMARK(BgTaskPassWithTheCodecRefresh)->Unit(benchmark::kMicrosecond);

// One pass with nothing due: no module with background work of its own, and
// every period of the hub's far away (the tick clock moves 1 us a reading).
void BgTaskPassWithNothingDue(benchmark::State& state)
{
    HubTest::ProbeHub& hub = Shared().Hub();
    CVcodecsManagement::Shutdown();
    hub.bgTask();
    for (auto _ : state)
        hub.bgTask();
}
BENCHMARK(BgTaskPassWithNothingDue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Shared().Stop();
    return 0;
}
