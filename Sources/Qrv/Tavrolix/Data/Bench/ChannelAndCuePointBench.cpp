// The comparison of two player snapshots, made for every player every field,
// and cue-point additions and finds on a full train list.
#include <Qrv/Tavrolix/Data/Channels/ChannelState.h>
#include <Qrv/Tavrolix/Data/CuePoints/CuePoint.h>

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Qrv::Tavrolix::Data;
using namespace Qrv::Tavrolix::BusinessObjects::CuePoints;

namespace {

// Both players move at the same speed with the same clip and sequence, so the timing covers the
// steady case in which little has changed. Only positions[0] differs.
void PlayerCompareStatus(benchmark::State& state)
{
    Channels::PlayerState a, b;
    a.infoOnAir.mode = b.infoOnAir.mode = static_cast<std::uint32_t>(state.range(0));
    a.infoOnAir.speed = {1, 1};
    b.infoOnAir.speed = {1, 1};
    a.clipOnAir.hasClip = b.clipOnAir.hasClip = 1;
    std::memcpy(a.clipOnAir.clip.umId, "CLIP0001", 9);
    std::memcpy(b.clipOnAir.clip.umId, "CLIP0001", 9);
    a.infoOnAir.positions[8] = b.infoOnAir.positions[8] = 5000;
    b.infoOnAir.positions[0] = 10;
    const Channels::PlayerSequenceOnAir seq{Servers::ServerId(10), Clips::UmId("SEQ00001"), {}, 0};
    a.sequenceOnAir = seq;
    b.sequenceOnAir = seq;
    // Kept outside the loop because CompareStatus updates them. Here c1 rises with c2 and c3 with
    // c4, so neither delayed report is reached.
    unsigned int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.CompareStatus(b, c1, c2, c3, c4));
        benchmark::ClobberMemory();
    }
}
// Mode 3 takes the clip branch of CompareStatus (2 to 6), mode 8 the branch from 7 up that also
// compares sequences.
BENCHMARK(PlayerCompareStatus)->Arg(3)->Arg(8);

CuePointUser FullTrain()
{
    CuePointUser user(256, 32);
    // Times run from 1000 to 1255, with even steps on server 10 and odd steps on server 20.
    for (int i = 0; i < 256; ++i) {
        CuePoint cp(1000 + i, 0, 'A', Servers::ServerId(10 * (1 + i % 2)), Clips::UmId(), true);
        user.AddCuePointToList(cp);
    }
    return user;
}

void CuePointAddToFullTrain(benchmark::State& state)
{
    CuePointUser user = FullTrain();
    // Starts past the 1255 that ends the filled list and rises, so no time repeats.
    long long tc = 100000;
    for (auto _ : state) {
        *user.index = 0;  // keep numbers available
        CuePoint cp(tc++, 0, 'A', Servers::ServerId(10), Clips::UmId(), true);
        benchmark::DoNotOptimize(user.AddCuePointToList(cp));
    }
}
BENCHMARK(CuePointAddToFullTrain);

void CuePointFindAfterInFullTrain(benchmark::State& state)
{
    CuePointUser user = FullTrain();
    // Time 1200 was added at step 200 with server 10, so this key matches an entry in time but not
    // in server.
    const CuePoint key(1200, 0, 'A', Servers::ServerId(20), Clips::UmId(), true);
    CuePoint out;
    for (auto _ : state)
        benchmark::DoNotOptimize(user.FindCuePointAfter(key, out));
}
BENCHMARK(CuePointFindAfterInFullTrain);

} // namespace
