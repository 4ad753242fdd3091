// Growth of the configuration tree's main costs with the number of
// parameters: building and expanding a tree, applying the dependencies after
// one change, and ordering every parameter for reset. The baseline builds a
// std::map with as many string keys.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/DependencyOwnerModifier.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"

using namespace Qrv::Configuration;

namespace {

// Sizes are given in parameters and divided by this to get items: 1000 gives 200 items, 10000
// gives 2000. It has to equal the number of children BuildTree adds to each item, or the fitted
// sizes no longer match the trees.
constexpr int ParametersPerItem = 5;

using Map = std::map<TemplatedURI, std::string>;

// /cfg/items/<i>/{a, b, c, d, e}: b's range follows a, a change of a resets b,
// a change of b resets c, d decides whether e is visible.
std::unique_ptr<Node> BuildTree(int parameters, bool withDependencies = true)
{
    auto root = std::make_unique<Node>(URI::NodeID("cfg"));
    auto items = std::make_unique<Node>(URI::NodeID("items"));
    // The division drops a remainder: 1003 parameters still give 200 items and so 1000 parameters.
    for (int i = 0; i < parameters / ParametersPerItem; ++i) {
        auto item = std::make_unique<Node>(URI::NodeID(std::to_string(i)));
        item->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("a"), 10, 1, 100), false);
        item->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("b"), 1, 1, 100), false);
        item->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("c"), 0, 0, 100), false);
        item->AddChild(std::make_unique<BooleanParameterNode>(URI::NodeID("d"), true), false);
        item->AddChild(std::make_unique<EnumerationParameterNode>(
                           URI::NodeID("e"), std::vector<std::string>{"x", "y", "z"}, std::string("x")),
                       false);
        items->AddChild(std::move(item), false);
    }
    // Taken before the move below: ownership goes to the root, and this pointer is then the way to
    // reach the items node.
    Node* anchor = items.get();
    root->AddChild(std::move(items), false);
    if (!withDependencies)
        return root;

    // The dependencies are attached at the items node, so their paths start below it: "/{i}/b"
    // stands for b of each item, and one entry serves the whole list.
    NodeDependencies& dependencies = anchor->GetDependencies();
    std::unique_ptr<MetadataDependencyBase> range = std::make_unique<MetadataDependency<IntegerValueMetadata>>(
        TopologicalDependencies(anchor, TemplatedURI("/{i}/b"), Map{{TemplatedURI("/{i}/a"), "a"}},
                                std::make_shared<DynamicMetadataDependencyOwnerModifier>()),
        [](const InvolvedParameters& involved) {
            // Only the third field follows a: with a at 10 the result is {1, 1, 10, 1}, with a at
            // 50 it is {1, 1, 50, 1}. The lookup uses the alias from the map above, not the path.
            return IntegerValueMetadata{1, 1, involved.GetDependorParameter("a").AsInteger().GetValue(), 1};
        });
    dependencies.AddDependency(std::move(range));
    dependencies.AddDependency(std::make_unique<ResetDependency>(
        TopologicalDependencies(anchor, TemplatedURI("/{i}/b"), Map{{TemplatedURI("/{i}/a"), "a"}},
                                std::make_shared<ResetDependencyOwnerModifier>()),
        ResetDependency::WhenInvalid));
    // Here b is the source, while it is the target of the two entries above; this links a, b and c
    // of an item into a chain.
    dependencies.AddDependency(std::make_unique<ResetDependency>(
        TopologicalDependencies(anchor, TemplatedURI("/{i}/c"), Map{{TemplatedURI("/{i}/b"), "b"}},
                                std::make_shared<ResetDependencyOwnerModifier>()),
        ResetDependency::Always));
    dependencies.AddDependency(std::make_unique<MetadataDependency<Visibility>>(
        TopologicalDependencies(anchor, TemplatedURI("/{i}/e"), Map{{TemplatedURI("/{i}/d"), "d"}},
                                std::make_shared<CommonMetadataDependencyOwnerModifer>()),
        [](const InvolvedParameters& involved) {
            // d starts as true, so e starts visible.
            return Visibility(involved.GetDependorParameter("d").AsBoolean().GetValue());
        }));
    return root;
}

void BM_Baseline_StdMap(benchmark::State& state)
{
    const int parameters = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::map<std::string, int> map;
        // Each i gives its own key, so the map ends with as many entries as parameters: i = 7
        // gives "/cfg/items/1/2".
        for (int i = 0; i < parameters; ++i)
            map.emplace("/cfg/items/" + std::to_string(i / ParametersPerItem) + "/" + std::to_string(i % 5), i);
        benchmark::DoNotOptimize(map);
    }
    state.SetComplexityN(state.range(0));
}

void BM_BuildTree(benchmark::State& state)
{
    for (auto _ : state) {
        // The tree is destroyed at the end of each round, so the time covers tearing it down as
        // well as building it.
        std::unique_ptr<Node> tree = BuildTree(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_BuildTreeWithoutDependencies(benchmark::State& state)
{
    for (auto _ : state) {
        // With false, BuildTree returns before it adds the four dependencies; the gap to
        // BM_BuildTree is what they cost.
        std::unique_ptr<Node> tree = BuildTree(static_cast<int>(state.range(0)), false);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ApplyDependenciesAfterOneChange(benchmark::State& state)
{
    const int parameters = static_cast<int>(state.range(0));
    std::unique_ptr<Node> tree = BuildTree(parameters);
    // The path leaves out "cfg" because the lookup starts at the root. It picks an item in the
    // middle: 1000 parameters give "/items/100/a".
    const URI uri("/items/" + std::to_string(parameters / ParametersPerItem / 2) + "/a");
    auto* a = dynamic_cast<IntegerParameterNode*>(tree->GetChild(SubURI(uri)));
    int value = 10;
    for (auto _ : state) {
        // a starts at 10, so the first write is 50 and the values then alternate. Each round thus
        // makes a real change, and both values lie within a's 1 to 100.
        value = value == 10 ? 50 : 10;
        SetValueResult result = a->SetValue(value);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}

void BM_ResetOrder(benchmark::State& state)
{
    std::unique_ptr<Node> tree = BuildTree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The classificator is made anew each round, so its construction is timed together with
        // the ordering.
        std::vector<URI> order = NodeClassificator(tree.get()).OrderParameterForReset();
        benchmark::DoNotOptimize(order);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// Complexity() fits a growth curve to the sizes each function reports through SetComplexityN;
// without that call it has no N to work with.
BENCHMARK(BM_Baseline_StdMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_BuildTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_BuildTreeWithoutDependencies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_ApplyDependenciesAfterOneChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_ResetOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK_MAIN();
