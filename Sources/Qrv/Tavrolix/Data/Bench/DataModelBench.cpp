// Clip record write and read beside a plain copy of 315 bytes, and name-table
// lookups by value and by text.
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Qrv::Tavrolix::Data::Clips;
namespace E = Qrv::Tavrolix::Data::Clips::Essences;

namespace {

// The one clip that the write and read benchmarks share, so their figures rest on the same field
// values.
Clip SampleClip()
{
    Clip clip;
    // Nine bytes are the eight characters and the terminating zero.
    std::memcpy(clip.umId, "CLIP0001", 9);
    clip.name.SetAscii("Goal in the 89th minute");
    clip.VideoStandard(VideoStandard::Ntsc);
    Qrv::TimePoints::TimeCode tc;
    tc.rate = {60, 1};
    tc.frameCount = 132539328000 + 123456;
    clip.InBoundTodTimecode(tc);
    clip.inBound = 1000;
    clip.outBound = 5000;
    return clip;
}

// The baseline: a copy of 315 bytes, the buffer size that RecordWrite and RecordRead use, with no
// field handling.
void RecordMemcpy(benchmark::State& state)
{
    std::vector<unsigned char> source(315, 1), target(315);
    unsigned char* from = source.data();
    unsigned char* to = target.data();
    std::size_t size = source.size();
    for (auto _ : state) {
        // Passing the pointers and the size through DoNotOptimize keeps the compiler from treating
        // them as known constants and reducing the copy to a few fixed moves.
        benchmark::DoNotOptimize(from);
        benchmark::DoNotOptimize(to);
        benchmark::DoNotOptimize(size);
        std::memcpy(to, from, size);
        benchmark::ClobberMemory();
    }
    // Reports records per second, the same unit as the benchmarks below, so the rates can be set
    // side by side.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordMemcpy);

void RecordWrite(benchmark::State& state)
{
    const Clip clip = SampleClip();
    // Argument 0 selects little-endian and 1 big-endian, each timed as a run of its own.
    const bool bigEndian = state.range(0) != 0;
    unsigned char buffer[315];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Serializer::SaveToUCodeBuffer(clip, buffer, sizeof buffer, bigEndian));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordWrite)->Arg(0)->Arg(1);

void RecordRead(benchmark::State& state)
{
    const bool bigEndian = state.range(0) != 0;
    unsigned char buffer[315];
    // The record is written once, before timing, in the same byte order that the loop reads. A
    // different flag here would make the loop decode swapped fields.
    Serializer::SaveToUCodeBuffer(SampleClip(), buffer, sizeof buffer, bigEndian);
    Clip clip;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Serializer::LoadFromUCodeBuffer(buffer, sizeof buffer, clip, bigEndian));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordRead)->Arg(0)->Arg(1);

void NetworkRecordRead(benchmark::State& state)
{
    // Four bytes more than the 315 of the other record benchmarks, for the Tevo form of the
    // record.
    unsigned char buffer[319];
    Serializer::SaveToTevoBuffer(SampleClip(), buffer, sizeof buffer, true);
    Clip clip;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Serializer::LoadFromTevoBuffer(buffer, sizeof buffer, clip, true));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NetworkRecordRead);

void NameByValue(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // Taking the address of the returned reference keeps a string copy out of the timing.
        benchmark::DoNotOptimize(&E::ToString(static_cast<E::VideoCompressionType>(i)));
        // Steps through values 0 to 28 and back to 0, so the lookup is not measured on one value
        // alone. ValueByText covers the same 29.
        i = (i + 1) % 29;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NameByValue);

void ValueByText(benchmark::State& state)
{
    // The texts come from ToString before the loop starts, so building strings is not timed and
    // the spellings are those of the name table.
    std::vector<std::string> texts;
    for (int v = 0; v < 29; ++v)
        texts.push_back(E::ToString(static_cast<E::VideoCompressionType>(v)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(E::ToVideoCompressionType(texts[i]));
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ValueByText);

void CameraByText(benchmark::State& state)
{
    // Takes the five texts in turn, so the result is a mean over different inputs.
    const std::vector<std::string> texts = {"A", "F", "L", "Z", "NotSet"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToCamera(texts[i]));
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CameraByText);

} // namespace

// Supplies main() for the benchmark program. A program can have only one, so a benchmark source
// linked with this one must not add its own.
BENCHMARK_MAIN();
