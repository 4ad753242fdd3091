// A configuration composed through a factory with lists of lists and
// unions, at 1,000 to 20,000 parameters: building it end to end (compose,
// expand the dependencies, force the defaults, decide permissions), cloning
// it, validating it, comparing it with a copy that lost one list item, and
// one list growth and shrink on the user road.

#include <benchmark/benchmark.h>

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
    state.SetComplexityN(state.range(0));
}

void BM_ListTree_Clone(benchmark::State& state)
{
    const Configuration configuration = OutputsFactory(Outputs(state)).Create();
    for (auto _ : state) {
        Configuration copy = configuration.clone();
        benchmark::DoNotOptimize(copy.GetRoot());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ListTree_Validate(benchmark::State& state)
{
    const Configuration configuration = OutputsFactory(Outputs(state)).Create();
    for (auto _ : state) {
        ValidationResults results = configuration.Validate();
        benchmark::DoNotOptimize(results);
    }
    state.SetComplexityN(state.range(0));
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

BENCHMARK(BM_ListTree_Build)->Apply(ListSizes);
BENCHMARK(BM_ListTree_BuildDataOnly)->Apply(ListSizes);
BENCHMARK(BM_ListTree_Clone)->Apply(ListSizes);
BENCHMARK(BM_ListTree_Validate)->Apply(ListSizes);
BENCHMARK(BM_ListTree_Compare)->Apply(ListSizes);
BENCHMARK(BM_ListTree_GrowAndShrink)->Apply(ListSizes);
