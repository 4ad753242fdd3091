// Costs of the whole-configuration rules that walk tables or scan every
// recorder track, against the per-value check of the same configuration
// (the program's main is in ValidationBench.cpp).

#include <benchmark/benchmark.h>

#include <string>

#include "ParameterStore/Config.h"
#include "ParameterStore/ConfigControl.h"
#include "Sim/ServerConfiguration.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/AudioConfigurationValidator.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChassisLayoutTables.h"

namespace {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validators;

// Twelve recorders and six players on eight GV4 modules of a Wz-Zub in
// 1080i: over the plain budget, so the rule searches the largest table.
CConfigControl Gv4Server()
{
    CConfigControl s;
    std::uint8_t infos[212] = {};
    Data::StoreLe32(infos + 4, 2);
    s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos);
    for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
             {CFG_PARAM_CHASSIS_TYPE, 16},
             {CFG_PARAM_NB_PHYSICAL_CODEC, 8},
             {CFG_PARAM_VIDEO_MODE, 2},
             {CFG_PARAM_NB_RECORDER, 12},
             {CFG_PARAM_NB_PLAYER, 6},
             {CFG_PARAM_BASE_CONFIG, 0},
             {CFG_PARAM_AUDIO_MONO_COUNT, 6},
             {CFG_PARAM_SPYV_REC_PRIVATE, 0},
             {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
             {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0}})
        s.Set(id, value);
    return s;
}

void BM_ChannelLayoutRule(benchmark::State& state)
{
    CConfigControl const s = Gv4Server();
    for (auto _ : state)
        benchmark::DoNotOptimize(ChannelsConfigurationValidator::ValidateChannelsConfiguration(s));
}
BENCHMARK(BM_ChannelLayoutRule);

// A layout that no row holds: every one of the 242 rows is compared.
void BM_WorstLayoutSearch(benchmark::State& state)
{
    CConfigControl const s = Gv4Server();
    TargetChannelsConfig target;
    target.plainRecorders = 13;
    target.players = 7;
    for (auto _ : state) {
        Validation::RuleCode code = 15144;
        ChannelsConfigurationValidator::SearchConfigWzZub_SDHD(s, target, 0, code);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_WorstLayoutSearch);

// Every track of twelve recorders at 32 tracks routed to a distinct input:
// each pair of tracks is compared once.
void BM_AudioGainsRule(benchmark::State& state)
{
    CConfigControl s = Gv4Server();
    for (unsigned r = 0; r < 12; ++r)
        for (unsigned t = 0; t < 32; ++t) {
            s.Set(CfgAudioHelper::GetParamInputMonoType(r, t), 4u);
            s.Set(CfgAudioHelper::GetParamInputMonoValue(r, t), r * 32 + t);
            s.Set(CfgAudioHelper::GetParamInputGainValue(r, t), 0u);
        }
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioConfigurationValidator::ValidateAudioGainsOnReplicatedOutputs(s));
}
BENCHMARK(BM_AudioGainsRule);

// Baseline: every value of the same configuration against its range and
// parameter rules.
void BM_ParameterValuesOfTheLayoutServer(benchmark::State& state)
{
    CConfigControl const s = Gv4Server();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.ValidateParameterValues());
}
BENCHMARK(BM_ParameterValuesOfTheLayoutServer);

// The whole check as a save or an apply runs it (every value, then every
// configuration rule) of a Wz-Zub server with the given changes; the label
// shows the code and the first parameter blamed.
void CheckConfigOfServer(benchmark::State& state, const Sim::ServerFixtures::Values& changes)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("1000");
    CConfigControl().Init();
    CConfigControl s;
    if (!Sim::ServerFixtures::MakeWzZubServer(s) || !Sim::ServerFixtures::Apply(s, changes)) {
        state.SkipWithError("fixture refused");
        return;
    }
    CONFIGPARAM offending = CFG_PARAM_NONE;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.CheckConfig(offending));
    auto const code = s.CheckConfig(offending);
    state.SetLabel(std::to_string(code) + (code >= 12544 ? " on " + std::to_string(offending) : std::string()));
}

// Six recorders and six players is the largest plain layout a Gv4 chassis
// offers: every rule runs and accepts.
void BM_CheckConfigOfARealServer(benchmark::State& state) { CheckConfigOfServer(state, {}); }
BENCHMARK(BM_CheckConfigOfARealServer)->Unit(benchmark::kMicrosecond);

// Five recorders and four players, a layout no row of the Wz-Zub table
// holds: the values and the rules before it pass, the channel layout rule
// searches the whole table and refuses.
void BM_CheckConfigRefusedByTheLayoutSearch(benchmark::State& state)
{
    CheckConfigOfServer(state, {{CFG_PARAM_NB_RECORDER, 5},
                                {CFG_PARAM_NB_PLAYER, 4},
                                {Sim::ServerFixtures::Member(CFG_PARAM_REC_DISKUSE_1, 4), 32},
                                {Sim::ServerFixtures::Member(CFG_PARAM_REC_DISKUSE_1, 5), 0}});
}
BENCHMARK(BM_CheckConfigRefusedByTheLayoutSearch)->Unit(benchmark::kMicrosecond);

// Baseline: the value check alone of the same server.
void BM_ParameterValuesOfARealServer(benchmark::State& state)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("1000");
    CConfigControl s;
    if (!Sim::ServerFixtures::MakeWzZubServer(s)) {
        state.SkipWithError("fixture refused");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.ValidateParameterValues());
}
BENCHMARK(BM_ParameterValuesOfARealServer)->Unit(benchmark::kMicrosecond);

} // namespace
