// What the background task pays for the codec status: one IP module's full
// publication (168 values formatted, keyed and set in the monitoring data)
// beside a map insertion of the same precomputed keys and values, and one
// whole refresh cycle of an IP module with the simulated microcode
// answering at once.
#include "SimFrontEnd.h"

#include <DeviceClock.h>
#include <MMapSerializer.h>
#include <Sim/MicrocodeToolbox.h>
#include <VcodecsManagement.h>

#include <Qrv/Monitoring/MonitoringEditor.hpp>
#include <Qrv/Sim/RootedConfigurationService.hpp>
#include <Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Qrv::Tavrolix::Monitoring::ServerMonitoring;

// Every reading is ten seconds on: each wait and commit step goes ahead.
class SteppingClock : public Qrv::Device::IClock {
public:
    std::uint32_t NowMs() override { return m_now += 10000; }
    void SleepMs(unsigned) override {}

private:
    std::uint32_t m_now = 0;
};

struct World {
    std::unique_ptr<Qrv::Sim::RootedConfigurationService> service;
    std::shared_ptr<Qrv::Monitoring::MonitoringEditor> editor;
    Sim::MicrocodeToolbox* sim = nullptr;
    CVcodecsManagement* module = nullptr;
};

template <class Record>
std::vector<std::uint8_t> Image(const Record& record)
{
    std::vector<std::uint8_t> bytes(sizeof record);
    MMapSerializer::ToByte(record, 0, bytes.data(), static_cast<unsigned>(bytes.size()));
    return bytes;
}

World& TheWorld()
{
    static World* world = [] {
        auto* w = new World;
        // The service first: the editor keeps the endpoints of its root.
        w->service = std::make_unique<Qrv::Sim::RootedConfigurationService>("qrv-codec-bench");
        w->editor = ServerMonitoring::GetMonitoringEditor();
        Sim::Board& board = MicrocodeSim::Board();
        board.SetResponderSpinning(true);
        w->sim = new Sim::MicrocodeToolbox(board);
        UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS audio{};
        for (unsigned r = 0; r < 16; ++r) {
            audio.f4.f0[r].receiverStatus = static_cast<std::uint8_t>(r % 11);
            audio.f4.f0[r].receiverMeanDelay = 1000 + r;
            audio.f4.f0[r].receiverInputStreamsDelta = -static_cast<std::int32_t>(r);
        }
        w->sim->SetStatusImage(219, Image(audio));
        static SteppingClock clock;
        Qrv::Device::InstallClock(&clock);
        CVcodecsManagement::Init(CVcodecsManagement::IP, 1, 3000);
        w->module = CVcodecsManagement::Instance();
        return w;
    }();
    return *world;
}

void PublishOneModule(CVcodecsManagement& module)
{
    module.PublishSFPPortsInfos(0);
    module.PublishAudioIPReceiversInfos(0);
    module.PublishVideoIPReceiversInfos(0);
    module.PublishMetadatasIPReceiversInfos(0);
    module.PublishPTPInfos(0);
}

void BM_PublishOneIpModule(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        PublishOneModule(*world.module);
    state.SetItemsProcessed(state.iterations() * 168);
}
BENCHMARK(BM_PublishOneIpModule);

// The same 168 keys and values, made beforehand, put into a map.
void BM_Baseline_MapInsert168(benchmark::State& state)
{
    World& world = TheWorld();
    PublishOneModule(*world.module);
    std::vector<std::pair<std::string, std::string>> values;
    {
        std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
        for (auto& [key, value] : world.editor->GetData().Values())
            if (key.rfind("IP/Module/0/", 0) == 0)
                values.emplace_back(key, value);
    }
    if (values.size() != 168)
        state.SkipWithError("the publication did not set 168 keys");
    std::map<std::string, std::string> map;
    for (auto _ : state) {
        for (auto& [key, value] : values)
            map.insert_or_assign(key, value);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * 168);
}
BENCHMARK(BM_Baseline_MapInsert168);

// One module's whole cycle: the wait step that starts it, its 16 background
// passes and the commit step, the simulated microcode on a core of its own
// answering each command at once.
void BM_WholeIpCycle(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state) {
        unsigned passes = 0;
        do {
            world.module->MdlBgTask();
            ++passes;
        } while (world.module->RefreshState() != CVcodecsManagement::StepWait && passes < 100);
    }
}
BENCHMARK(BM_WholeIpCycle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
