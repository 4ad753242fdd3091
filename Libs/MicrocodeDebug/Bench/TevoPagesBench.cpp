// The network-proxy pages on a snapshot of 64 machines, each with 63
// connected machines and 63 round-trip peers in each messaging service: one
// drawing of the data-transfer and messaging pages in both views, against
// one copy of the monitoring snapshot (the baseline). The goal: a drawing
// costs at most three copies. The detailed data-transfer page, the one the
// goal is on, runs in turns with the copy (QrvBench::RegisterInterleaved):
// the table's ratio is the median of the pairs' ratios.
#include "TevoDataDebugScreen.h"
#include "TevoDebugEngine.h"
#include "TevoMessageDebugScreen.h"

#include <QrvBench/InterleavedPairs.h>
#include <Screen.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace DM = QRV::Tevo::DataModel;
using namespace std::chrono_literals;

constexpr unsigned Machines = 64;

std::string Id(unsigned i) { return "machine-" + std::to_string(i); }

DM::NetworkMonitoringInfo BuildSnapshot()
{
    std::vector<DM::LocalMonitoringInfo> machines;
    for (unsigned m = 0; m < Machines; ++m) {
        DM::TevoBandwidthInfo bw;
        bw.SetLocal(DM::BandwidthInfo(Id(m), DM::Mbs(100 + m), DM::Mbs(200 + m), DM::Mbs(1000)));
        std::vector<DM::BandwidthInfo> connected;
        std::vector<DM::RttInfos> peers;
        for (unsigned o = 0; o < Machines; ++o) {
            if (o == m)
                continue;
            connected.emplace_back(Id(o), DM::Mbs(1 + o % 3), DM::Mbs(o % 2), DM::Mbs(100));
            peers.emplace_back(Id(o), DM::RttInfo(1ms, 2ms, 3ms, 1000 + o), DM::RttInfo(1ms, 2ms, 4ms, 2000 + o));
        }
        bw.SetConnectedMachines(std::move(connected));
        DM::ServiceInfo service;
        service.SetBwInfo(DM::MessageBandwidthInfo(DM::Mbs(1), DM::Mbs(2), 3));
        service.SetPeers(std::move(peers));
        DM::LocalMonitoringInfo info;
        info.SetLocalBandwidthInfo(std::move(bw));
        info.SetStorageBandwidthInfo(DM::StorageBandwidthInfo(DM::Mbs(300), DM::Mbs(200), DM::Mbs(1000)));
        info.SetMessagingInfo(DM::MessagingInfo(service, service));
        machines.push_back(std::move(info));
    }
    DM::NetworkMonitoringInfo snapshot;
    snapshot.SetInfos(std::move(machines));
    return snapshot;
}

// The engine's 64 nodes and the snapshot. A snapshot of this size (some
// 1.8 MB of records) is more than the monitoring client receives in one
// reply, so the pages take it through their snapshot seam: each drawing
// copies it once, as a copy of the monitoring cache would.
struct Setup {
    TevoDebug::TableEngine engine;
    const DM::NetworkMonitoringInfo snapshot = BuildSnapshot();
    std::unique_ptr<TevoDebug::ScopedEngineAccess> access;

    Setup()
    {
        for (unsigned i = 0; i < Machines; ++i)
            engine.AddNode(QRV::Tevo::Node(QRV::Tevo::NodeId(Id(i)), QRV::Tevo::NetNumber(i + 1), QRV::Tevo::Node::Allowed));
        TevoDebug::EngineAccess a;
        a.engine = &engine;
        a.snapshot = [this] { return snapshot; };
        access = std::make_unique<TevoDebug::ScopedEngineAccess>(a);
    }
};

// The title the drawing left on row 3 must be the view measured.
void CheckTitle(benchmark::State& state, const std::string& title)
{
    std::string row;
    for (int c = 2; c < 2 + static_cast<int>(title.size()); ++c)
        row += static_cast<char>(CScreen::getInstance().cell(3, c).character);
    if (row != title)
        state.SkipWithError(("drew \"" + row + "\"").c_str());
}

bool Ready(benchmark::State&)
{
    static Setup setup;
    return setup.snapshot.GetInfosOfMachines().size() == Machines;
}

void BM_TevoSnapshotCopy(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(TevoDebug::Snapshot());
}

void BM_TevoDataPageGlobal(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TevoDataDebugScreen page;
    for (auto _ : state)
        page.RenderScreen();
    CheckTitle(state, "Data transfers - Global view");
}
BENCHMARK(BM_TevoDataPageGlobal);

void BM_TevoDataPageDetailed(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TevoDataDebugScreen page;
    page.OnKeyPressed(9);
    page.OnKeyPressed(13);
    for (auto _ : state)
        page.RenderScreen();
    CheckTitle(state, "Data transfers - Detailed view of  machine-0/1");
}
[[maybe_unused]] const bool detailedPairs =
    QrvBench::RegisterInterleaved("BM_TevoDataPageDetailed", BM_TevoDataPageDetailed, "BM_TevoSnapshotCopy",
                                  BM_TevoSnapshotCopy, [](benchmark::internal::Benchmark*) {});

void BM_TevoMessagePageGlobal(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TevoMessageDebugScreen page;
    for (auto _ : state)
        page.RenderScreen();
    CheckTitle(state, "Message information");
}
BENCHMARK(BM_TevoMessagePageGlobal);

void BM_TevoMessagePageDetailed(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TevoMessageDebugScreen page;
    page.OnKeyPressed(9);
    page.RenderScreen();
    page.OnKeyPressed(13);
    for (auto _ : state)
        page.RenderScreen();
    CheckTitle(state, "Message information - Detailed view of  machine-0/1");
}
BENCHMARK(BM_TevoMessagePageDetailed);

} // namespace
