// Costs of the whole-configuration rules that walk tables or scan every
// recorder track, against the per-value check of the same configuration
// (the program's main is in ValidationBench.cpp).

#include <benchmark/benchmark.h>

#include "ParameterStore/Config.h"
#include "ParameterStore/ConfigControl.h"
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

} // namespace
