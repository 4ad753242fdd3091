// The IP configuration bridge against its baselines, in one run:
//  - an update of a line whose legacy values did not change (no request is
//    sent) against 15 typed reads of the store;
//  - a full conversion of a 12-recorder, 6-player line against growing the
//    blank tree it starts from to the converted tree's size (its lists'
//    counts and unions' alternatives set as the conversion leaves them);
//  - a save that changes the line, converted and committed through the
//    stand-in service, against a plain commit of one change to the same
//    line, with the same rules (each with its merger made and let go).
// The last two each run in turns with their baseline
// (QrvBench::RegisterInterleaved), the conversion and its tree on the same
// core: the table's ratio is the median of the pairs' ratios.

#include <QrvBench/InterleavedPairs.h>
#include <QrvBench/ThreadPlacement.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dependencies/Features.h"
#include "Dependencies/ServerHardware.h"
#include "Dependencies/VideoBoard.h"
#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/ServerConfigurations.h"
#include "IPConfigurationBridge/ExternalCfgValidation.h"
#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "ParameterStore/ConfigControl.h"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Sim/RootedConfigurationService.hpp"

namespace {

namespace C = ::Qrv::Configuration;
namespace T = ::Qrv::Tavrolix::Configuration;
using Bridge = T::IPConfigurationBridge;
using SH = ::Qrv::Tavrolix::Hardware::ServerHardware;

std::unique_ptr<CConfigControl> IpStore(unsigned players, unsigned recorders)
{
    auto store = std::make_unique<CConfigControl>(
        SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ_ZUB, SH::REDUNDANT,
           ::Qrv::Tavrolix::Hardware::MultiviewerBoard{0, ::Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE}, false,
           false, false, SH::GBE_ZGN, std::make_shared<::Qrv::Tavrolix::Hardware::GV3>(), SH::QP873, SH::USB, 171,
           true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, true),
        T::Features());
    for (const auto& [id, value] : {std::pair{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7u}, std::pair{CFG_PARAM_NB_PLAYER, players},
                                    std::pair{CFG_PARAM_NB_RECORDER, recorders}})
        if (store->Set(id, value) != CFG_RC_OK)
            throw std::runtime_error("cannot prepare the store");
    return store;
}

// The stand-in on endpoints under a file root of the run's own; the bridge
// lets go of its mergers before the service goes.
struct Service : ::Qrv::Sim::RootedConfigurationService
{
    Service() : RootedConfigurationService("bridgebench") {}
    ~Service()
    {
        Bridge::SetMergerSource(nullptr);
        Bridge::ResetForTests();
    }
};

// The rules of the IP configuration keep the store they read for the life of
// the process, as they keep the live store in the product: the benchmarks that
// save share one store and its rules the same way.
CConfigControl& SavedStore()
{
    static CConfigControl* const store = IpStore(6, 12).release();
    return *store;
}
std::shared_ptr<T::ExternalCfgValidation> validation;

std::unique_ptr<C::ConfigurationMerger> RuledMerger(const std::string& name, int line)
{
    return T::ServerConfigurations::CreateConfigurationMerger(name, line, validation, {4});
}

void BM_UpdateOfAnUnchangedLine(benchmark::State& state)
{
    Service service;
    CConfigControl* const store = &SavedStore();
    if (!validation)
        validation = std::make_shared<T::ExternalCfgValidation>(*store);
    Bridge::SetMergerSource(&RuledMerger);
    Bridge::UpdateIPConfiguration(*store, 1);
    const int requests = service.service->Requests();
    for (auto _ : state)
        Bridge::UpdateIPConfiguration(*store, 1);
    if (service.service->Requests() != requests)
        state.SkipWithError("an unchanged line sent a request");
    Bridge::SetMergerSource(nullptr);
    Bridge::ResetForTests();
}
BENCHMARK(BM_UpdateOfAnUnchangedLine)->Unit(benchmark::kMicrosecond);

void BM_Baseline_FifteenTypedReads(benchmark::State& state)
{
    auto store = IpStore(6, 12);
    const CONFIGPARAM ids[] = {CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER, CFG_PARAM_AUDIO_MONO_COUNT,
                               CFG_PARAM_SPYV_REC_CAMERA_COUNT, CFG_PARAM_SPYV_REC_SPEED,
                               CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, CFG_PARAM_SECOND_SPYV_REC_SPEED,
                               CFG_PARAM_VIDEO_MODE, CFG_PARAM_VIDEO_STANDARD, CFG_PARAM_UHD_FORMAT,
                               CFG_PARAM_VIDEO_PLAYER_RESOLUTION, CFG_PARAM_QS_HD_OUTPUT_FORMAT,
                               CFG_PARAM_YOND_QSFP_PRIMARY, CFG_PARAM_YOND_QSFP_SECONDARY, CFG_PARAM_VIDEO_3G_DUAL_MODE};
    for (auto _ : state) {
        unsigned sum = 0;
        for (CONFIGPARAM id : ids) {
            unsigned value = 0;
            store->GetParamValue(id, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Baseline_FifteenTypedReads)->Unit(benchmark::kMicrosecond);

C::Configuration Blank() { return T::ConfigurationFactory("configuration_updater", nullptr, {4}).Create(); }

// The converted line of the 12-recorder, 6-player store.
C::Configuration ConvertedLine()
{
    auto store = IpStore(6, 12);
    C::Configuration tree = Blank();
    Bridge::Convert(T::CommonData(*store), tree, *store);
    return tree;
}

// What gives a tree its size: each list's count and each union's
// alternative, in the tree's order (a list before what lies in its items).
struct ShapeStep {
    C::URI uri;
    bool list = false;
    unsigned count = 0;
    std::vector<std::string> alternatives;
};

std::vector<ShapeStep> ShapeOf(const C::Configuration& tree)
{
    std::vector<ShapeStep> steps;
    for (const C::URI& absolute : tree.ParamaterURIs()) {
        // Below the root, as the tree is asked.
        const C::URI uri = absolute.WithoutPrefix();
        const int type = tree.GetParameterType(uri);
        if (type == C::Configuration::List)
            steps.push_back(ShapeStep{uri, true, tree.GetListParameter(uri)->GetValue(), {}});
        else if (type == C::Configuration::Union)
            steps.push_back(ShapeStep{uri, false, 0, tree.GetUnionParameter(uri)->GetValue()});
    }
    return steps;
}

void GiveShape(C::Configuration& tree, const std::vector<ShapeStep>& steps)
{
    for (const ShapeStep& step : steps) {
        if (!tree.Exists(step.uri))
            continue;
        if (step.list)
            (void)tree.GetListParameter(step.uri)->SetValue(step.count);
        else
            (void)tree.GetUnionParameter(step.uri)->SetValue(step.alternatives);
    }
}

void BM_ConvertFullLine(benchmark::State& state)
{
    QrvBench::ThreadPlacement placement;
    placement.CallerSide();
    auto store = IpStore(6, 12);
    const T::CommonData data(*store);
    const C::Configuration blank = Blank();
    for (auto _ : state) {
        state.PauseTiming();
        C::Configuration tree = blank.clone();
        state.ResumeTiming();
        Bridge::Convert(data, tree, *store);
        benchmark::DoNotOptimize(tree.GetRoot());
    }
    state.counters["parameters"] = static_cast<double>(ConvertedLine().ParamaterURIs().size());
}

// The plain work of a tree of the conversion's size: from the same blank
// (its copy made outside the timing, as the conversion's), the lists and
// unions set to what the conversion leaves; the tree destroyed in the timing
// on both sides.
void BM_Baseline_TreeOfTheConversionsSize(benchmark::State& state)
{
    QrvBench::ThreadPlacement placement;
    placement.CallerSide();
    const std::vector<ShapeStep> shape = ShapeOf(ConvertedLine());
    const C::Configuration blank = Blank();
    std::size_t parameters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        C::Configuration tree = blank.clone();
        state.ResumeTiming();
        GiveShape(tree, shape);
        benchmark::DoNotOptimize(tree.GetRoot());
        state.PauseTiming();
        parameters = tree.ParamaterURIs().size();
        state.ResumeTiming();
    }
    state.counters["parameters"] = static_cast<double>(parameters);
}
[[maybe_unused]] const bool conversionPairs =
    QrvBench::RegisterInterleaved("BM_ConvertFullLine", BM_ConvertFullLine, "BM_Baseline_TreeOfTheConversionsSize",
                                  BM_Baseline_TreeOfTheConversionsSize,
                                  [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

void BM_Baseline_CreateTree(benchmark::State& state)
{
    const T::ConfigurationFactory factory("configuration_updater", nullptr, {4});
    for (auto _ : state) {
        C::Configuration tree = factory.Create();
        benchmark::DoNotOptimize(tree.GetRoot());
    }
}
BENCHMARK(BM_Baseline_CreateTree)->Unit(benchmark::kMillisecond);

void BM_SaveToCommit(benchmark::State& state)
{
    Service service;
    CConfigControl* const store = &SavedStore();
    if (!validation)
        validation = std::make_shared<T::ExternalCfgValidation>(*store);
    Bridge::SetMergerSource(&RuledMerger);
    unsigned mono = 2;
    for (auto _ : state) {
        // A change every save: the mono tracks alternate, nothing else.
        mono = mono == 2 ? 3 : 2;
        state.PauseTiming();
        if (store->Set(CFG_PARAM_AUDIO_MONO_COUNT, mono) != CFG_RC_OK)
            state.SkipWithError("cannot change the store");
        state.ResumeTiming();
        Bridge::UpdateIPConfiguration(*store, 1);
    }
    if (Bridge::LastBuilt(1).NeedToBeUpdated(*store))
        state.SkipWithError("the last save was not committed");
    Bridge::SetMergerSource(nullptr);
    Bridge::ResetForTests();
}

// A plain commit of the line a save commits (the store's line saved once
// first), with the same rules, counted as a save is: a merger of the line
// made, one parameter changed, committed, the merger let go.
void BM_Baseline_CommitChangedLine(benchmark::State& state)
{
    Service service;
    CConfigControl* const store = &SavedStore();
    if (!validation)
        validation = std::make_shared<T::ExternalCfgValidation>(*store);
    Bridge::SetMergerSource(&RuledMerger);
    Bridge::UpdateIPConfiguration(*store, 1);
    Bridge::SetMergerSource(nullptr);
    Bridge::ResetForTests();
    state.counters["parameters"] =
        static_cast<double>(RuledMerger(Bridge::MergerName, 1)->GetConfiguration().ParamaterURIs().size());
    int domain = 0;
    for (auto _ : state) {
        domain = domain == 1 ? 2 : 1;
        auto merger = RuledMerger(Bridge::MergerName, 1);
        (void)merger->GetConfiguration().GetIntegerParameter(C::URI("/liveip/ptp/domain"))->SetValue(domain);
        if (merger->Commit() != 0)
            state.SkipWithError("commit refused");
    }
}
[[maybe_unused]] const bool savePairs =
    QrvBench::RegisterInterleaved("BM_SaveToCommit", BM_SaveToCommit, "BM_Baseline_CommitChangedLine",
                                  BM_Baseline_CommitChangedLine,
                                  [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

} // namespace

BENCHMARK_MAIN();
