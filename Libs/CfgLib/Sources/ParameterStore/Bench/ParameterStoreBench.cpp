// The controller's typed reads beside a plain indexed load from the same
// blob, and line-file load and save beside the bare system calls on a buffer
// of the same size. The saves come last: their flushes to disk slow down
// whatever runs right after them.
#include <QrvBench/PrivateFolder.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/ConfigIO.h"

namespace {

// A spread of integer parameters over the whole blob.
constexpr std::array<CONFIGPARAM, 8> Ids = {CFG_PARAM_NB_AUDIO_XFER_CODA, CFG_PARAM_NB_PLAYER,
                                            CFG_PARAM_REC_DISKUSE_1,      CFG_PARAM_QS_GRIDVALUE_7,
                                            CFG_PARAM_NB_CONNECTIONS_UNRESERVED, CFG_PARAM_GENLOCK_PHASE,
                                            CFG_PARAM_DUAL_PYV_ENABLED,   CFG_PARAM_TIMECODE_SOURCE};

// A default-constructed controller shared by the read benchmarks. It is const, so none of them can
// change what the next one reads.
const CConfigControl& Store()
{
    static const CConfigControl store;
    return store;
}

void GetParamValueInteger(benchmark::State& state)
{
    const CConfigControl& store = Store();
    std::size_t i = 0;
    for (auto _ : state) {
        unsigned int value = 0;
        // Both the return code and the value read are marked as used, so neither half of the call
        // can be optimised away. The mask fits the eight entries of Ids: i = 9 reads Ids[1].
        benchmark::DoNotOptimize(store.GetParamValue(Ids[i++ & 7], value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(GetParamValueInteger);

void IsTrue(benchmark::State& state)
{
    const CConfigControl& store = Store();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.IsTrue(Ids[i++ & 7]));
}
BENCHMARK(IsTrue);

// The floor for the two benchmarks above. Offsets are looked up before the loop, which leaves only
// the index mask, the offset load and a four-byte copy to be timed.
void BaselineIndexedLoad(benchmark::State& state)
{
    const CConfigControl& store = Store();
    const std::uint8_t* blob = store.Adapter().data->blob;
    std::array<std::uint32_t, 8> offsets{};
    for (std::size_t k = 0; k < Ids.size(); ++k)
        offsets[k] = CConfigModel::Definitions().Offset(Ids[k]);
    // Letting the array's address escape keeps the compiler from treating the offsets as known
    // constants in the loop.
    benchmark::DoNotOptimize(offsets.data());
    std::size_t i = 0;
    for (auto _ : state) {
        std::uint32_t value;
        // Copying the bytes works at whatever alignment the offset has, where a cast to a wider
        // pointer would not.
        std::memcpy(&value, blob + offsets[i++ & 7], sizeof value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BaselineIndexedLoad);

// The folder of this run's files, removed with them at exit.
std::string Folder() { return QrvBench::PrivateFolder("qrv-storebench"); }

void LoadLineFile(benchmark::State& state)
{
    CConfigControl store;
    std::string const path = Folder() + "/load.lin";
    // The qualified name selects CConfigModel's own Save, and Load below likewise, whatever
    // CConfigControl declares under those names. The file is written before timing starts.
    store.CConfigModel::Save(path.c_str(), true);
    LoadFilter const filter{CFG_CATEGORY_FULL_MASK, CFG_LOAD_SERVER_SCOPE};
    for (auto _ : state) {
        CONFIGPARAM last = CFG_PARAM_NONE;
        benchmark::DoNotOptimize(store.CConfigModel::Load(path.c_str(), last, filter));
    }
    std::remove(path.c_str());
}
BENCHMARK(LoadLineFile)->Unit(benchmark::kMicrosecond);

void BaselineRead(benchmark::State& state)
{
    CConfigControl store;
    std::string const path = Folder() + "/read.lin";
    store.CConfigModel::Save(path.c_str(), true);
    std::vector<std::uint8_t> buffer(CConfigIO::SavedFileSize);
    for (auto _ : state) {
        int const fd = ::open(path.c_str(), O_RDONLY);
        // A failed open gives -1, which the size check below reports in the same way as a failed
        // or short read.
        ssize_t const got = fd >= 0 ? ::read(fd, buffer.data(), buffer.size()) : -1;
        if (fd >= 0)
            ::close(fd);
        if (got != static_cast<ssize_t>(buffer.size()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BaselineRead)->Unit(benchmark::kMicrosecond);

// Every pass saves to the same path, so from the second one on the save meets an existing file.
void SaveLineFile(benchmark::State& state)
{
    CConfigControl store;
    std::string const path = Folder() + "/cfg00001.lin";
    for (auto _ : state) {
        if (store.CConfigModel::Save(path.c_str(), true) != CFG_RC_OK)
            state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(SaveLineFile)->Unit(benchmark::kMicrosecond);

void BaselineWriteFsyncRename(benchmark::State& state)
{
    std::vector<std::uint8_t> const buffer(CConfigIO::SavedFileSize, 0x5A);
    std::string const path = Folder() + "/baseline.lin";
    std::string const temporary = path + ".tmp";
    for (auto _ : state) {
        int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The flush is tried only after a complete write, since && stops at the first failure.
        bool ok = fd >= 0 && ::write(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size()) &&
                  ::fsync(fd) == 0;
        // The close comes before ok in the chain so that an opened descriptor is closed even when
        // the write or flush failed.
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        // Renaming only after success means the final path never receives a partly written file.
        if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0)
            state.SkipWithError("write failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(BaselineWriteFsyncRename)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main, which runs the benchmarks of this file in the order of their BENCHMARK lines;
// moving a save upwards would disturb the reads after it.
BENCHMARK_MAIN();
