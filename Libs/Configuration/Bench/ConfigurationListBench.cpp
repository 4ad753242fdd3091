// A configuration composed through a factory with lists of lists and
// unions, at 1,000 to 20,000 parameters: building it end to end (compose,
// expand the dependencies, force the defaults, decide permissions), cloning
// it, validating it, comparing it with a copy that lost one list item, and
// one list growth and shrink on the user road. Beside each one's time but
// the validation's, the allocations one of them makes ("allocations",
// counted on its own thread): a count, the same in every run, so that the
// complexity fitted to it says how the work grows whatever the machine's
// load does to the times.

#include <QrvBench/HostSteal.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

using namespace Qrv::Configuration;

namespace {
// Allocations made by this thread (every thread counts its own).
thread_local std::uint64_t t_allocations = 0;
} // namespace

// The program's allocation, counted. Its memory comes from malloc and goes
// back to free, whichever form of delete gives it back (the compiler cannot
// see that the replaced new and delete pair up).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++t_allocations;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// The allocations of one more `work`, after the timed ones (the first ones'
// caches filled), as a counter.
template <class Work>
void CountAllocations(benchmark::State& state, Work work)
{
    const std::uint64_t before = t_allocations;
    work();
    state.counters["allocations"] = static_cast<double>(t_allocations - before);
}

// Per output: name, the streams list, 4 streams of 2, the video union and
// the one parameter of its selected alternative.
constexpr unsigned int ParametersPerOutput = 12;

class OutputsFactory : public ConfigurationFactory {
public:
    explicit OutputsFactory(unsigned int outputs) : ConfigurationFactory("bench"), outputs_(outputs) {}

    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"bench"}}});
        auto setup = builder.CreatePermission(PermissionDefinition::Allow, {"admin"});
        NodeBuilder root(builder.CreateRoot("cfg"));
        root.CreateListParameter("outs", outputs_, 0, outputs_ + 1, [setup](NodeBuilder& output) {
            output.CreateStringParameter("name", "out", 16, setup);
            output.CreateListParameter("streams", 4, 0, 8, [](NodeBuilder& stream) {
                stream.CreateBooleanParameter("enabled", true);
                stream.CreateIntegerParameter("count", 2, 1, 16);
            });
            output.CreateUnionParameter(
                "video", {"sdi"},
                {{"sdi", [](NodeBuilder& sdi) { sdi.CreateIntegerParameter("port", 1, 1, 8); }},
                 {"ip", [](NodeBuilder& ip) {
                      ip.CreateIPv4StringParameter("address", "10.0.0.1");
                      ip.CreateIntegerParameter("port", 5000, 1024, 65535);
                  }}},
                setup);
        });
    }

    void ComposeParameterDependencies(ConfigurationBuilder& builder) const override
    {
        builder.AddResetDependency("/outs/{l}/streams/{n}/count", {{"/outs/{l}/streams/{n}/enabled", "enabled"}},
                                   ResetDependency::Always);
        builder.AddIntegerValueMetadataDependency(
            "/outs/{l}/video/sdi/port", {{"/outs/{l}/streams", "streams"}}, [](const InvolvedParameters& involved) {
                const int streams = static_cast<int>(involved.GetDependorParameter("streams").AsList().GetValue());
                return IntegerValueMetadata{1, 1, streams > 0 ? streams * 2 : 1, 1};
            });
    }

    void ComposeParameterValidationRules(ConfigurationBuilder& builder) const override
    {
        builder.AddStringParameterValidationRule("/outs/{l}/name", {},
                                                 [](const InvolvedParameters&, const std::string& name) {
                                                     return name.empty() ? ValidationResult("Empty name")
                                                                         : ValidationResult();
                                                 });
        builder.AddInterParameterValidationRule(
            {{"/outs/{l}/streams", "streams"}}, {{"/outs/{l}/video", "video"}}, [](const InvolvedParameters& involved) {
                const bool ip = !involved.GetDependorParameter("video").AsUnion().GetValue().empty();
                return ip || involved.GetDependentParameter("streams").AsList().GetValue() == 0
                           ? ValidationResult()
                           : ValidationResult("No video");
            });
    }

private:
    unsigned int outputs_;
};

unsigned int Outputs(const benchmark::State& state)
{
    return static_cast<unsigned int>(state.range(0)) / ParametersPerOutput;
}

void BM_ListTree_Build(benchmark::State& state)
{
    const OutputsFactory factory(Outputs(state));
    for (auto _ : state) {
        Configuration configuration = factory.Create();
        benchmark::DoNotOptimize(configuration.GetRoot());
    }
    CountAllocations(state, [&] { benchmark::DoNotOptimize(factory.Create().GetRoot()); });
    state.counters["parameters"] = static_cast<double>(factory.Create().ParamaterURIs().size());
    state.SetComplexityN(state.range(0));
}

void BM_ListTree_BuildDataOnly(benchmark::State& state)
{
    const OutputsFactory factory(Outputs(state));
    for (auto _ : state) {
        Configuration configuration = factory.CreateDataOnlyConfiguration();
        benchmark::DoNotOptimize(configuration.GetRoot());
    }
    CountAllocations(state, [&] { benchmark::DoNotOptimize(factory.CreateDataOnlyConfiguration().GetRoot()); });
    state.SetComplexityN(state.range(0));
}

void BM_ListTree_Clone(benchmark::State& state)
{
    const Configuration configuration = OutputsFactory(Outputs(state)).Create();
    for (auto _ : state) {
        Configuration copy = configuration.clone();
        benchmark::DoNotOptimize(copy.GetRoot());
    }
    CountAllocations(state, [&] { benchmark::DoNotOptimize(configuration.clone().GetRoot()); });
    state.SetComplexityN(state.range(0));
}

// The validation's trees, each built once for all its rounds: a round then
// takes no longer than its validations.
const Configuration& ValidatedTree(int parameters)
{
    static std::map<int, Configuration> trees;
    auto found = trees.find(parameters);
    if (found == trees.end())
        found =
            trees.emplace(parameters, OutputsFactory(static_cast<unsigned int>(parameters) / ParametersPerOutput).Create())
                .first;
    return found->second;
}

void BM_ListTree_Validate(benchmark::State& state, int parameters)
{
    const Configuration& configuration = ValidatedTree(parameters);
    // It allocates nothing: no count beside its time.
    for (auto _ : state) {
        ValidationResults results = configuration.Validate();
        benchmark::DoNotOptimize(results);
    }
}

void BM_ListTree_Compare(benchmark::State& state)
{
    const Configuration configuration = OutputsFactory(Outputs(state)).Create();
    Configuration changed = configuration.clone();
    changed.GetListParameter(URI("/outs"))->SetValue(Outputs(state) - 1);
    for (auto _ : state) {
        Differences differences = configuration.Compare(changed);
        benchmark::DoNotOptimize(differences);
    }
    CountAllocations(state, [&] {
        Differences differences = configuration.Compare(changed);
        benchmark::DoNotOptimize(differences);
    });
    state.SetComplexityN(state.range(0));
}

void BM_ListTree_GrowAndShrink(benchmark::State& state)
{
    Configuration configuration = OutputsFactory(Outputs(state)).Create();
    auto outs = configuration.GetListParameter(URI("/outs"));
    const unsigned int count = outs->GetValue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(outs->SetValue(count + 1));
        benchmark::DoNotOptimize(outs->SetValue(count));
    }
    CountAllocations(state, [&] {
        benchmark::DoNotOptimize(outs->SetValue(count + 1));
        benchmark::DoNotOptimize(outs->SetValue(count));
    });
    state.SetComplexityN(state.range(0));
}

} // namespace

// Five sizes from 1,000 to 20,000 parameters: the fitted complexity rests on
// all of them, not on two points.
void ListSizes(benchmark::internal::Benchmark* benchmark)
{
    for (int parameters : {1000, 2000, 5000, 10000, 20000})
        benchmark->Arg(parameters);
    benchmark->Unit(benchmark::kMillisecond)->Complexity();
}

// A validation allocates nothing: its complexity is fitted to its time, from
// 250 to 4,000 parameters. Its instructions grow linearly (18.8 million at
// 10,000 parameters, 37.9 million at 20,000), but its time a parameter grows
// with the tree's size as the tree outgrows each cache: by about half from
// 250 to 4,000 parameters, and past that by as much again whenever the other
// work of a loaded machine takes the shared cache, where the curve would tell
// the memory's speed and not the validation's work.
// The sizes run in eleven rounds of about half a second, every size once a
// round ("BM_ListTree_Validate/250/round:1", ".../500/round:1", ...): a slow
// stretch of the machine, which lasts seconds, then slows every size of a
// round alike, and the fit, on each size's share of its round, does not see
// it. Run one size after the other, such a stretch falls on some sizes only
// and bends the curve. The fit takes the thread's processor time, not the
// waits for a core that other programs' work adds to the wall time.
constexpr int ValidationRounds = 11;

[[maybe_unused]] const bool validationRounds = [] {
    for (int round = 1; round <= ValidationRounds; ++round) {
        for (int parameters : {250, 500, 1000, 2000, 4000}) {
            const std::string name =
                "BM_ListTree_Validate/" + std::to_string(parameters) + "/round:" + std::to_string(round);
            QrvBench::RegisterWithSteal(name, BM_ListTree_Validate, parameters)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.1);
        }
    }
    return true;
}();

BENCHMARK(BM_ListTree_Build)->Apply(ListSizes);
BENCHMARK(BM_ListTree_BuildDataOnly)->Apply(ListSizes);
BENCHMARK(BM_ListTree_Clone)->Apply(ListSizes);
BENCHMARK(BM_ListTree_Compare)->Apply(ListSizes);
BENCHMARK(BM_ListTree_GrowAndShrink)->Apply(ListSizes);
