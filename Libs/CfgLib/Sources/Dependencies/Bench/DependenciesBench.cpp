// The dependency walk after a write, against a store, next to the same number
// of plain typed writes; the hardware description read, next to a bare JSON
// parse of the same text.

#include <benchmark/benchmark.h>

#include <string>

#include <json/json.h>

#include "Dependencies/ConfigurationDependencies.h"
#include "Dependencies/SystemHardware.h"
#include "ParameterStore/ConfigControl.h"

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Hardware;

namespace {

// Resets to the descriptor default and validates against the descriptor
// limits, straight on the raw store.
class StoreConfiguration : public IConfiguration
{
public:
    explicit StoreConfiguration(CConfigControl& store_) : store(store_) {}
    // The forms taking a name are stubs: the dependency walk addresses parameters by id only.
    CONFIGRETURNCODE ResetValue(const std::string&) override { return 0; }
    CONFIGRETURNCODE ResetValue(int id) override
    {
        auto const p = static_cast<CONFIGPARAM>(id);
        return store.Set(p, CConfigModel::Definitions().Row(p).defaultValue);
    }
    Validation::Result Validate(const std::string&) const override { return {}; }
    Validation::Result Validate(int id) const override
    {
        auto const p = static_cast<CONFIGPARAM>(id);
        const PARAMDESCRIPTOR& row = CConfigModel::Definitions().Row(p);
        unsigned value = 0;
        store.Get(p, value);
        // Both limits are inclusive. The walk resets a dependent on codes above 12543, so 12546
        // marks a value as needing a reset and 0 leaves it alone.
        return Validation::Result(value >= row.minimum && value <= row.maximum ? 0 : 12546, {});
    }

private:
    // Not owned; Walk declares the store before this object, so it is destroyed after it.
    CConfigControl& store;
};

void Walk(benchmark::State& state, CONFIGPARAM source)
{
    CConfigControl store;
    StoreConfiguration configuration(store);
    // Builds the shared table before timing starts, so its one-time cost stays out of the first
    // pass.
    ConfigurationDependencies::GetInstance();
    for (auto _ : state) {
        // The store is not restored between passes, so later ones start from the values earlier
        // walks left behind.
        ParameterUpdate update = ConfigurationDependencies::ApplyDependenciesWhenSet(configuration, source);
        benchmark::DoNotOptimize(update.GetDependentParameters().data());
    }
}

// The baseline: as many plain typed writes as the walk lists dependents.
void Writes(benchmark::State& state, CONFIGPARAM source)
{
    CConfigControl store;
    // Takes the source's direct edges only, while the walk also follows the edges of each
    // dependent it resets. A source without an entry makes at() throw.
    const auto& edges = ConfigurationDependencies::GetInstance()->GetDependencies().at(source).GetDependentParameters();
    for (auto _ : state)
        for (const auto& [dependent, edge] : edges)
            benchmark::DoNotOptimize(store.Set(static_cast<CONFIGPARAM>(dependent), 0u));
}

void BM_DependencyWalkVideoMode(benchmark::State& state)
{
    Walk(state, CFG_PARAM_VIDEO_MODE);
}
// Uses the same source as the walk above, so the two times can be set side by side.
void BM_PlainWritesVideoMode(benchmark::State& state)
{
    Writes(state, CFG_PARAM_VIDEO_MODE);
}
void BM_DependencyWalkRecorderCount(benchmark::State& state)
{
    Walk(state, CFG_PARAM_NB_RECORDER);
}
void BM_PlainWritesRecorderCount(benchmark::State& state)
{
    Writes(state, CFG_PARAM_NB_RECORDER);
}

// Produces the text with the project's own serializer, so both read benchmarks parse identical
// input that Deserialize understands.
std::string SampleDocument()
{
    GV4::Slots slots;
    for (unsigned i = 0; i < 6; ++i)
        slots[i] = GV4::Module{GV4::Module::XIP, true};
    ServerHardware const h(ServerHardware::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, ServerHardware::KJ4,
                           ServerHardware::WZ_ZUB, ServerHardware::REDUNDANT, MultiviewerBoard{1300, MultiviewerBoard::ZOLT_VP4},
                           true, true, false, ServerHardware::GBE_ZGN,
                           std::make_shared<GV4>(GV4::XIP, 2, std::move(slots), 12), ServerHardware::WM4,
                           ServerHardware::USB, 171, true, ServerHardware::ZGN_10GB, ServerHardware::YQ4,
                           ServerHardware::RAM_2GB, 123456, true);
    return ServerHardwareSerializer().Serialize(h, true);
}

void BM_HardwareDescriptionRead(benchmark::State& state)
{
    // Serialized once outside the loop, which leaves only the reading in the measured time.
    std::string const text = SampleDocument();
    for (auto _ : state) {
        // A new serializer is made in each pass, so its construction is part of the result.
        ServerHardware const h = ServerHardwareSerializer().Deserialize(text);
        benchmark::DoNotOptimize(h.SerialNumber());
    }
}

void BM_BareJsonParse(benchmark::State& state)
{
    std::string const text = SampleDocument();
    for (auto _ : state) {
        // Root and reader are fresh in each pass, so no memory is carried over; the false argument
        // keeps JsonCpp from collecting comments.
        Json::Value root;
        Json::Reader reader;
        benchmark::DoNotOptimize(reader.parse(text, root, false));
    }
}

} // namespace

BENCHMARK(BM_DependencyWalkVideoMode);
BENCHMARK(BM_PlainWritesVideoMode);
BENCHMARK(BM_DependencyWalkRecorderCount);
BENCHMARK(BM_PlainWritesRecorderCount);
BENCHMARK(BM_HardwareDescriptionRead);
BENCHMARK(BM_BareJsonParse);

BENCHMARK_MAIN();
