// The whole-configuration operations of the controller, each beside the raw
// work it stands on: construction (a reset of every parameter with its
// checks and dependencies) beside plain writes of the table's defaults; a
// full validation and a sweep of the parameter data beside typed reads of
// every parameter; an apply that changes every category beside a copy of the
// blob; a load with its upgrades and audio matrices beside the read of the
// file.
#include <QrvBench/PrivateFolder.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/DefaultStringValue.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Sim/ServerConfiguration.h"

namespace {

const PARAMDESCRIPTOR* Rows() { return CConfigModel::Definitions().descriptors; }

void DefaultConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        CConfigControl store;
        benchmark::DoNotOptimize(store.Adapter().data->blob);
    }
}
BENCHMARK(DefaultConstruction)->Unit(benchmark::kMillisecond);

void BaselinePlainDefaultWrites(benchmark::State& state)
{
    CConfigModel model;
    std::uint8_t const zeros[CFG_RAW_BUFFER_SIZE] = {};
    for (auto _ : state) {
        for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
            const PARAMDESCRIPTOR& row = Rows()[r];
            if (row.type == CFG_TYPE_INTEGER)
                model.Set(row.id, row.defaultValue);
            else if (row.type == CFG_TYPE_STRING)
                model.Set(row.id, DefaultStringValue::GetDefaultValue(row.id));
            else
                model.Set(row.id, static_cast<const void*>(zeros), static_cast<int>(row.maximum));
        }
        benchmark::DoNotOptimize(model.Adapter().data->blob);
    }
}
BENCHMARK(BaselinePlainDefaultWrites)->Unit(benchmark::kMillisecond);

const CConfigControl& DefaultStore()
{
    static const CConfigControl store;
    return store;
}

void FullValidate(benchmark::State& state)
{
    const CConfigControl& store = DefaultStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Validate());
}
BENCHMARK(FullValidate)->Unit(benchmark::kMillisecond);

void ParameterDataAndAvailabilitySweep(benchmark::State& state)
{
    const CConfigControl& store = DefaultStore();
    for (auto _ : state) {
        unsigned available = 0;
        for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
            PARAM_DATA data;
            data.descriptor.id = Rows()[r].id;
            benchmark::DoNotOptimize(store.GetParamData(data));
            available += store.IsParamAvailable(Rows()[r].id) ? 1 : 0;
        }
        benchmark::DoNotOptimize(available);
    }
}
BENCHMARK(ParameterDataAndAvailabilitySweep)->Unit(benchmark::kMillisecond);

void BaselineTypedReadOfEveryParameter(benchmark::State& state)
{
    const CConfigControl& store = DefaultStore();
    for (auto _ : state) {
        for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
            const PARAMDESCRIPTOR& row = Rows()[r];
            if (row.type == CFG_TYPE_INTEGER) {
                unsigned value = 0;
                benchmark::DoNotOptimize(store.GetParamValue(row.id, value));
                benchmark::DoNotOptimize(value);
            } else if (row.type == CFG_TYPE_STRING) {
                char text[CFG_STRING_SLOT_SIZE];
                benchmark::DoNotOptimize(store.GetParamValue(row.id, text, sizeof text));
                benchmark::DoNotOptimize(text);
            } else {
                std::uint8_t raw[CFG_RAW_BUFFER_SIZE];
                benchmark::DoNotOptimize(store.GetParamValue(row.id, static_cast<void*>(raw), sizeof raw));
                benchmark::DoNotOptimize(raw);
            }
        }
    }
}
BENCHMARK(BaselineTypedReadOfEveryParameter)->Unit(benchmark::kMillisecond);

std::uint64_t CategoriesOf(const PARAMDESCRIPTOR& row)
{
    return row.categoryMaskLow | std::uint64_t{row.categoryMaskHigh} << 32;
}

// A copy of `base` with, in every category, one integer or text parameter
// changed by a valid write so that the whole still validates. `covered`
// gets the categories that differ, `present` those of the table.
CConfigControl ChangedInEveryCategory(const CConfigControl& base, std::uint64_t& covered, std::uint64_t& present)
{
    CConfigControl changed(base);
    covered = 0;
    present = 0;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
        present |= CategoriesOf(Rows()[r]);
    for (unsigned bit = 0; bit < 64; ++bit) {
        std::uint64_t const category = std::uint64_t{1} << bit;
        if ((present & category) == 0 || (covered & category) != 0)
            continue;
        for (std::uint32_t r = 0; r < CFG_PARAM_COUNT && (covered & category) == 0; ++r) {
            const PARAMDESCRIPTOR& row = Rows()[r];
            if ((CategoriesOf(row) & category) == 0)
                continue;
            if (row.type == CFG_TYPE_STRING) {
                CConfigControl attempt(changed);
                if (attempt.SetParamValue(row.id, "B") == CFG_RC_OK && !attempt.Equals(changed, row) &&
                    attempt.Validate().GetCode() == 0) {
                    changed = attempt;
                    covered |= CategoriesOf(row);
                }
                continue;
            }
            if (row.type != CFG_TYPE_INTEGER)
                continue;
            unsigned const before = changed.GetIntegerParameterValue(row.id);
            for (unsigned const value : {before + 1, before - 1}) {
                CConfigControl attempt(changed);
                if (attempt.SetParamValue(row.id, value) != CFG_RC_OK ||
                    attempt.GetIntegerParameterValue(row.id) == before || attempt.Validate().GetCode() != 0)
                    continue;
                changed = attempt;
                covered |= CategoriesOf(row);
                break;
            }
        }
    }
    return changed;
}

// The default store does not validate (its defaults are a table's, not a
// server's): the applies go between a real server's configuration and its
// copy changed in every category, with the network daemon's stand-in
// answering the rules that ask it.
void SetConfigOfEveryCategory(benchmark::State& state)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("1000");
    CConfigControl().Init();
    CConfigControl server;
    if (!Sim::ServerFixtures::MakeWzZubServer(server) || server.Validate().GetCode() != 0) {
        state.SkipWithError("the server's configuration does not validate");
        return;
    }
    std::uint64_t covered = 0, present = 0;
    CConfigControl candidates[2] = {CConfigControl(server), ChangedInEveryCategory(server, covered, present)};
    CConfigControl store(server);
    state.counters["categories"] = static_cast<double>(__builtin_popcountll(covered));
    state.counters["of"] = static_cast<double>(__builtin_popcountll(present));
    std::size_t i = 1;
    for (auto _ : state) {
        // Each apply turns the store into the other candidate.
        auto const result = store.SetConfig(candidates[i++ & 1], CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{1}, false,
                                            nullptr);
        if (result.GetCode() >= CFG_RC_FIRST_ERROR) {
            static std::string refused;
            refused = "the candidate was refused (" + std::to_string(result.GetCode()) + ")";
            state.SkipWithError(refused.c_str());
            break;
        }
    }
}
BENCHMARK(SetConfigOfEveryCategory)->Unit(benchmark::kMillisecond);

void BaselineBlobCopy(benchmark::State& state)
{
    CConfigControl store(DefaultStore());
    const std::uint8_t* from = DefaultStore().Adapter().data->blob;
    std::uint8_t* to = store.Adapter().data->blob;
    static_assert(sizeof store.Adapter().data->blob == 28692);
    for (auto _ : state) {
        std::memcpy(to, from, 28692);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BaselineBlobCopy);

// A default store saved as an old version's line file, in the folder of this
// run, removed at exit.
const std::string& OldLineFile()
{
    static const std::string path = [] {
        std::string const file = QrvBench::PrivateFolder("qrv-storebench") + "/old.lin";
        CConfigControl store(DefaultStore());
        store.CConfigModel::Set(CFG_PARAM_VERSION, "14.0.5");
        store.CConfigModel::Save(file.c_str(), true);
        return file;
    }();
    return path;
}

void LoadWithUpgradeAndMatrices(benchmark::State& state)
{
    std::string const& path = OldLineFile();
    if (path.empty()) {
        state.SkipWithError("no folder for the line file");
        return;
    }
    CConfigControl store(DefaultStore());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Load(path.c_str(), CFG_CATEGORY_FULL_MASK));
}
BENCHMARK(LoadWithUpgradeAndMatrices)->Unit(benchmark::kMicrosecond);

} // namespace
