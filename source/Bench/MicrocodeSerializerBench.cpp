// Packing and unpacking of microcode API records against memcpy of the same
// number of bytes, and the cost of one call for small records and one
// co-processor command. At the end every record's time is given as a
// multiple of memcpy's.
#include <MMapSerializer.h>
#include <ZgnCmdDownloadFile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The fixed seed gives a record type the same bytes on each run, so timings compare like with
// like. The bytes go straight over the object, which only suits records that are plain memory.
template <class R>
std::unique_ptr<R> RandomRecord()
{
    auto record = std::make_unique<R>();
    std::mt19937 rng(46);
    auto* bytes = reinterpret_cast<unsigned char*>(record.get());
    for (std::size_t i = 0; i < sizeof(R); ++i)
        bytes[i] = static_cast<unsigned char>(rng());
    return record;
}

// The buffer is allocated before the timed loop and is exactly one record long, so at offset 0
// each call takes the whole-image path of PackRecord.
template <class R>
void Pack(benchmark::State& state)
{
    const auto record = RandomRecord<R>();
    std::vector<unsigned char> image(sizeof(R));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MMapSerializer::ToByte(*record, 0, image.data(), sizeof(R)));
        // Makes the compiler treat the image as read here, so the stores cannot be dropped or
        // moved out of the loop.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeof(R));
}

template <class R>
void Unpack(benchmark::State& state)
{
    const auto source = RandomRecord<R>();
    std::vector<unsigned char> image(sizeof(R));
    // One untimed packing gives an image in the serializer's own byte order; the loop then unpacks
    // it into a separate record.
    MMapSerializer::ToByte(*source, 0, image.data(), sizeof(R));
    auto record = std::make_unique<R>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MMapSerializer::FromByte(*record, 0, image.data(), sizeof(R)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeof(R));
}

// The size comes from the Arg that Register attaches, so the copy moves as many bytes as the
// record it is compared with.
void Copy(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> from(size, 0x5A);
    std::vector<unsigned char> to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        // The pointer must escape, otherwise ClobberMemory would not cover the vector's memory and
        // the memcpy could be removed.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void CoprocessorCommandToByte(benchmark::State& state)
{
    CZgnCmdDownloadFile command;
    command.SetOffset(0x1000);
    command.SetSize(512);
    command.SetTotalSize(1 << 20);
    unsigned char image[CZgnCmdDownloadFile::IMAGE_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(command.ToByte(image, sizeof image));
        benchmark::ClobberMemory();
    }
}

void CoprocessorCommandFromByte(benchmark::State& state)
{
    CZgnCmdDownloadFile command;
    command.SetOffset(0x1000);
    unsigned char image[CZgnCmdDownloadFile::IMAGE_SIZE];
    command.ToByte(image, sizeof image);
    for (auto _ : state) {
        benchmark::DoNotOptimize(command.FromByte(image, sizeof image));
        benchmark::ClobberMemory();
    }
}

// RatioReporter parses these names again: the part before the first slash is the kind, the next
// one the record. Without withCopy there is no memcpy time and the record gets no ratio line.
template <class R>
void Register(const char* name, bool withCopy)
{
    benchmark::RegisterBenchmark((std::string("ToByte/") + name).c_str(), Pack<R>);
    benchmark::RegisterBenchmark((std::string("FromByte/") + name).c_str(), Unpack<R>);
    if (withCopy)
        benchmark::RegisterBenchmark((std::string("memcpy/") + name).c_str(), Copy)->Arg(sizeof(R));
}

// Prints the runs as usual and keeps their times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as the mean of repetitions are skipped; with repetitions the last
            // one's time stays in the map.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const std::string kind = name.substr(0, slash);
            std::string record = name.substr(slash + 1);
            // Cuts the size that Arg adds to the name, so memcpy/RAID_INFORMATION/N lands beside
            // the ToByte and FromByte times of RAID_INFORMATION.
            record = record.substr(0, record.find('/'));
            m_Times[record][kind] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nTime per record as a multiple of memcpy of the same bytes:\n");
        for (const auto& [record, times] : m_Times) {
            const auto copy = times.find("memcpy");
            // The small records and the co-processor command end here, as does a zero time, which
            // cannot be a divisor.
            if (copy == times.end() || copy->second <= 0)
                continue;
            // With 30 ns for ToByte and 20 ns for memcpy the line shows 1.50x.
            std::printf("  %-50s ToByte %5.2fx  FromByte %5.2fx\n", record.c_str(), times.at("ToByte") / copy->second,
                        times.at("FromByte") / copy->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_Times;
};

} // namespace

int main(int argc, char** argv)
{
    Register<SDTI_PARAMS>("SDTI_PARAMS", true);
    Register<CLIP_HANDLER_CONTROL>("CLIP_HANDLER_CONTROL", true);
    Register<UCODE_DEBUG_INFOS>("UCODE_DEBUG_INFOS", true);
    Register<RAID_INFORMATION>("RAID_INFORMATION", true);
    Register<UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS>("UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS", true);
    Register<MMAP_GBEPCICOMRAM>("MMAP_GBEPCICOMRAM", true);
    Register<PLAYER_LIVE_COMMAND_PARAMS>("PLAYER_LIVE_COMMAND_PARAMS", false);
    Register<KJ3P_SWITCH_CONFIG>("KJ3P_SWITCH_CONFIG", false);
    Register<UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS>("UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS", false);
    benchmark::RegisterBenchmark("ToByte/CZgnCmdDownloadFile", CoprocessorCommandToByte);
    benchmark::RegisterBenchmark("FromByte/CZgnCmdDownloadFile", CoprocessorCommandFromByte);

    // Initialize removes the flags it knows from argv, so whatever is left is what the next check
    // rejects.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
