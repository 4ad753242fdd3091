// The derived queries of a setup screen on a 12-recorder, 6-player
// configuration of the newer codec generation, beside as many plain typed
// reads. Every query rebuilds its channel snapshot from the parameters.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/GbePrioritizationConfigurator.h"
#include "ParameterStore/StorageCapabilities.h"

using namespace Qrv::Tavrolix::Configuration;
using SH = Qrv::Tavrolix::Hardware::ServerHardware;
using Qrv::Tavrolix::Configuration::Helpers::ChannelsAssignment;

namespace {

// 12 recorders (two cameras of 2 phases on 3G first), 6 players, 8 codec
// modules, 1080p at 59.94 Hz on the IP interface.
CConfigControl& Store()
{
    // The lambda runs once, on the first call, so the benchmarks here share one store and its
    // setup cost falls to whichever asks first. Each benchmark calls Store() ahead of its timed
    // loop to keep that cost out of the figures.
    static CConfigControl store = [] {
        SH const hardware(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ_ZUB, SH::REDUNDANT,
                          Qrv::Tavrolix::Hardware::MultiviewerBoard{0, Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE},
                          false, false, true, SH::GBE_ZGN,
                          std::make_shared<Qrv::Tavrolix::Hardware::GV4>(Qrv::Tavrolix::Hardware::GV4::XIP, 0,
                                                                         Qrv::Tavrolix::Hardware::GV4::Slots{}, 0),
                          SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, true);
        CConfigControl s(hardware, Features());
        // The codec record is all zero but for the four bytes at offset 4, which hold 2 in
        // little-endian order: 02 00 00 00.
        std::uint8_t infos[212] = {};
        Data::StoreLe32(infos + 4, 2);
        s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos);
        // The pair type is spelled out because nested braces alone give the loop nothing to deduce
        // it from. The values are written from top to bottom, after the codec record.
        for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
                 {CFG_PARAM_NB_PHYSICAL_CODEC, 8},
                 {CFG_PARAM_NB_RECORDER, 12},
                 {CFG_PARAM_NB_PLAYER, 6},
                 {CFG_PARAM_VIDEO_MODE, 3},
                 {CFG_PARAM_VIDEO_STANDARD, 1},
                 {CFG_PARAM_VIDEO_3G_DUAL_MODE, 7},
                 {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                 {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                 {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
                 {CFG_PARAM_NB_AUDIO_XFER_CODA, 192},
                 {CFG_PARAM_AUDIO_MONO_COUNT, 4},
                 {CFG_PARAM_VIDEO_CODEC_TYPE_1, 22},
                 {CFG_PARAM_VIDEO_BITRATE_1, 400},
                 {CFG_PARAM_RAID_BANDWIDTH, 2000},
                 {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
                 {CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 2},
                 {CFG_PARAM_GIGABIT_LINK_AGGREGATION, 1},
                 {CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, 2},
             })
            s.Set(id, value);
        return s;
    }();
    return store;
}

// One pass of every derived query of a setup screen; returns the number of
// queries asked.
unsigned Sweep(CConfigControl& s, unsigned& sink)
{
    unsigned n = 0;
    // Adding each answer to sink keeps the calls from being dropped as unused; the sum may wrap,
    // since its value means nothing. One call of ask counts as one query even when its argument
    // adds up several answers.
    auto ask = [&](unsigned v) {
        sink += v;
        ++n;
    };
    ask(s.CreateChannelsConfiguration().recorderCount);
    // The stream array has one slot for each of the 12 recorders named in the GetRecInfos call, so
    // the two numbers must change together.
    unsigned spyv = 0, streams[12], extra = 0;
    bool hd = false;
    unsigned char factor = 0;
    ask(s.GetRecInfos(12, spyv, streams, extra, hd, factor));
    ask(s.IsCodecCfgDualChannel(nullptr));
    unsigned r = 0, g = 0, p = 0;
    // The answers come back through the pointers, so their sum is passed to ask afterwards to be
    // counted as one query.
    s.GetNbVideoStreamInUse(&r, &g, &p, nullptr, nullptr);
    ask(r + g + p);
    ask(s.IsCodecCfgDualRec(0xFFFFFFFF) + s.IsCodecCfgDualPlay(0xFFFFFFFF));
    // Five queries for each of 12 recorders make 60. The bitmaps are cleared for each recorder, so
    // nothing carries over from the one before.
    for (unsigned rec = 0; rec < 12; ++rec) {
        unsigned bitmaps[16] = {};
        ask(s.GetCodecChnlForRecorder(rec, bitmaps, nullptr, nullptr, nullptr, nullptr));
        ask(s.GetIdxFirstEmbInputForRecorder(rec));
        ask(s.GetIdxFirstEmbOutputForRecorder(rec));
        ask(s.GetRecType(rec));
        ask(ChannelsAssignment::GetVideoCodecRecorder(s, rec).module);
    }
    for (unsigned player = 0; player < 6; ++player) {
        unsigned bitmap = 0;
        // The index passed is twice the player's, so players 0 to 5 ask for 0, 2, 4, 6, 8 and 10.
        ask(s.GetCodecChnlForPlayerModuleOut(2 * player, &bitmap, nullptr));
        ask(s.GetIdxFirstEmbOutputForPlayer(player));
        AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact;
        ask(s.CheckMixAllowedForPlayer(static_cast<unsigned char>(player), impact));
        ask(static_cast<unsigned>(ChannelsAssignment::GetModuleOfPlayer(s, player)));
    }
    // The bound of 8 matches the CFG_PARAM_NB_PHYSICAL_CODEC value that Store() writes.
    for (unsigned module = 0; module < 8; ++module) {
        AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed;
        unsigned f = 0;
        bool a = false, b = false, c = false;
        ask(static_cast<unsigned>(s.GetCodecMode(module, allowed, f, a, b, c)));
        ask(s.IsModules12_5G(static_cast<short>(module)));
    }
    ask(s.IsSPYV_On3G() + s.IsSPYV_UltraMotion() + s.IsSPYVDisabled());
    ask(s.GetRemoteCount() + s.GetTimelineFirstUser() + s.IsTimelineAvailable());
    Capabilities::Bitrate bitrate(&s);
    HARDWARE_DEBIT_INFO info{};
    ask(static_cast<unsigned>(bitrate.GetHardwareDebitsForCurrentConfig(0, &info)));
    // Mode 3 and standard 1 are the numbers Store() writes, but the codec choice 19 is given here
    // directly and does not follow the stored CFG_PARAM_VIDEO_CODEC_TYPE_1.
    ask(bitrate.GetBitRateData(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(19), static_cast<CFG_VALUE_VIDEO_MODE>(3),
                               static_cast<CFG_VALUE_VIDEO_STANDARD>(1))
            .maximum);
    bool ok = false;
    ask(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(0), 0, ok));
    ask(Capabilities::RecorderStorageDistribution(12)[0]);
    ask(s.GetJ4HighestValidValue() + s.GetJ3PlayerFormatValidValue() + s.GetJ3RecorderFormatValidValue());
    GbePrioritizationConfigurator const gigabit;
    ask(gigabit.ComputeGigabitPrioritizationParameters(&s));
    // With the bounds above this is 113: 5 before the loops, 60 for recorders, 24 for players, 16
    // for modules and 8 after them.
    return n;
}

// Times whole sweeps, so the reported time divided by the "queries" counter gives the mean cost of
// one query. The count is the same for every pass because the loops in Sweep have fixed bounds,
// which lets the last pass stand for all of them.
void DerivedQuerySweep(benchmark::State& state)
{
    CConfigControl& s = Store();
    unsigned sink = 0;
    unsigned queries = 0;
    for (auto _ : state)
        queries = Sweep(s, sink);
    benchmark::DoNotOptimize(sink);
    state.counters["queries"] = queries;
}
BENCHMARK(DerivedQuerySweep)->Unit(benchmark::kMicrosecond);

// As many typed reads as the sweep asks queries.
void BaselineTypedReads(benchmark::State& state)
{
    CConfigControl& s = Store();
    unsigned sink = 0;
    // One untimed sweep supplies the number of reads, so this baseline follows Sweep when queries
    // are added or removed there.
    unsigned const queries = Sweep(s, sink);
    // The length must stay a power of two equal to the mask plus one: i & 3 walks the four
    // identifiers in turn, so i = 5 reads ids[1], CFG_PARAM_NB_PLAYER.
    static constexpr std::array<CONFIGPARAM, 4> ids = {CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER,
                                                       CFG_PARAM_VIDEO_MODE, CFG_PARAM_NB_PHYSICAL_CODEC};
    for (auto _ : state) {
        for (unsigned i = 0; i < queries; ++i) {
            unsigned value = 0;
            s.GetParamValue(ids[i & 3], value);
            sink += value;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["queries"] = queries;
}
BENCHMARK(BaselineTypedReads)->Unit(benchmark::kMicrosecond);

// Times alone the first query of the sweep, to show how much one build of the channels
// configuration costs.
void CreateChannelsConfiguration(benchmark::State& state)
{
    CConfigControl& s = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.CreateChannelsConfiguration());
}
BENCHMARK(CreateChannelsConfiguration);

// One recorder channel search per recorder, each on its own snapshot.
void Modules12_5GAllModules(benchmark::State& state)
{
    CConfigControl& s = Store();
    // One iteration covers all eight modules, so the reported time is that of eight calls.
    for (auto _ : state)
        for (short module = 0; module < 8; ++module)
            benchmark::DoNotOptimize(s.IsModules12_5G(module));
}
BENCHMARK(Modules12_5GAllModules)->Unit(benchmark::kMicrosecond);

void HardwareDebits(benchmark::State& state)
{
    CConfigControl& s = Store();
    for (auto _ : state) {
        // The Bitrate object is built inside the loop, so its construction is part of the measured
        // time, as it is part of each pass of Sweep.
        Capabilities::Bitrate bitrate(&s);
        HARDWARE_DEBIT_INFO info{};
        benchmark::DoNotOptimize(bitrate.GetHardwareDebitsForCurrentConfig(0, &info));
    }
}
BENCHMARK(HardwareDebits)->Unit(benchmark::kMicrosecond);

void GigabitPrioritization(benchmark::State& state)
{
    CConfigControl& s = Store();
    // Built once outside the loop, so only the computation is timed, unlike the Bitrate object in
    // HardwareDebits.
    GbePrioritizationConfigurator const gigabit;
    for (auto _ : state)
        benchmark::DoNotOptimize(gigabit.ComputeGigabitPrioritizationParameters(&s));
}
BENCHMARK(GigabitPrioritization);

} // namespace
