// The configuration exchange on large trees: writing and reading the JSON
// form of a configuration beside jsoncpp parsing and writing the same text
// alone (the baseline), and comparing and merging trees that differ in 1 %
// of their values.

#include <benchmark/benchmark.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/Merge.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/Serializer.hpp"

using namespace Qrv::Configuration;

namespace {

// /cfg/items/<i>/{port, enabled, label, mode, level}: five parameters a list
// element, count/5 elements.
class ItemsFactory : public ConfigurationFactory {
public:
    // The divisor is the number of parameters created per item below, and both have to change
    // together: 1000 parameters give 200 items.
    explicit ItemsFactory(unsigned parameters) : ConfigurationFactory("bench"), items_(parameters / 5) {}
    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"bench"}}});
        NodeBuilder root(builder.CreateRoot("cfg"));
        // The starting count is also the upper limit, so the list starts full and cannot grow.
        root.CreateListParameter("items", items_, 0, items_, [](NodeBuilder& item) {
            // The default of 80 matters to Change: its callers pass 81 and 82, which differ from
            // it and stay inside the range.
            item.CreateIntegerParameter("port", 80, 1, 65535);
            item.CreateBooleanParameter("enabled", true);
            item.CreateStringParameter("label", "channel", 32);
            item.CreateEnumerationParameter("mode", {"udp", "rtp", "srt"}, "rtp");
            item.CreateIntegerParameter("level", 0, -100, 100);
        });
    }

private:
    unsigned items_;
};

// Changes every hundredth parameter's item port: 1 % of the values.
void Change(Configuration& configuration, unsigned parameters, int value)
{
    // Items count from 1 here, and a step of 20 items is 100 parameters: for 1000 parameters the
    // ports of items 1, 21, up to 181 change, 10 values in all.
    for (unsigned item = 1; item <= parameters / 5; item += 20)
        dynamic_cast<IntegerParameterNode*>(
            configuration.GetRoot()->GetChild(SubURI(URI("/items/" + std::to_string(item) + "/port"))))
            ->ForceValue(value, false);
}

void BM_JsonForm_Write(benchmark::State& state)
{
    const unsigned parameters = static_cast<unsigned>(state.range(0));
    ItemsFactory factory(parameters);
    // Built once before the loop, so only the serializing is timed.
    const Configuration configuration = factory.Create();
    for (auto _ : state)
        benchmark::DoNotOptimize(Serializer().Serialize(configuration, Serializer::ValuesOnly));
    state.SetComplexityN(state.range(0));
}

void BM_JsonForm_Read(benchmark::State& state)
{
    const unsigned parameters = static_cast<unsigned>(state.range(0));
    ItemsFactory factory(parameters);
    Configuration configuration = factory.CreateDataOnlyConfiguration();
    const std::string text = Serializer().Serialize(configuration, Serializer::ValuesOnly).text;
    // The text was written from this same configuration, so each round reads values the tree
    // already holds; the cost of applying differing values is not measured.
    for (auto _ : state)
        benchmark::DoNotOptimize(Deserializer().Deserialize(text, configuration, false));
    state.SetComplexityN(state.range(0));
}

// The same document parsed by jsoncpp into its own value, then written back
// by jsoncpp's compact writer: the cost of the JSON library alone.
void BM_Baseline_JsoncppParse(benchmark::State& state)
{
    ItemsFactory factory(static_cast<unsigned>(state.range(0)));
    const std::string text = Serializer().Serialize(factory.CreateDataOnlyConfiguration(), 0).text;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // newCharReader hands over ownership of a raw pointer, so the unique_ptr has to free it.
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state) {
        // A fresh value and error text each round keep one parse from building on the last;
        // freeing the parsed value is therefore part of the time.
        Json::Value root;
        std::string errors;
        benchmark::DoNotOptimize(reader->parse(text.data(), text.data() + text.size(), &root, &errors));
    }
    state.SetComplexityN(state.range(0));
}

void BM_Baseline_JsoncppWrite(benchmark::State& state)
{
    ItemsFactory factory(static_cast<unsigned>(state.range(0)));
    const std::string text = Serializer().Serialize(factory.CreateDataOnlyConfiguration(), 0).text;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // Parsing is preparation here and stays outside the loop, which times the writing alone.
    reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::writeString(writer, root));
    state.SetComplexityN(state.range(0));
}

void BM_Compare_OnePercent(benchmark::State& state)
{
    const unsigned parameters = static_cast<unsigned>(state.range(0));
    ItemsFactory factory(parameters);
    Configuration first = factory.CreateDataOnlyConfiguration();
    Configuration second = factory.CreateDataOnlyConfiguration();
    // The second tree gets port 81 against the default 80 in the first, so at 1000 parameters the
    // comparison finds its differences in 10 ports. Both trees are kept for all rounds.
    Change(second, parameters, 81);
    for (auto _ : state)
        benchmark::DoNotOptimize(first.Compare(second));
    state.SetComplexityN(state.range(0));
}

// Local and remote each change a different 1 %; no conflict.
void BM_ThreeWayMerge_OnePercent(benchmark::State& state)
{
    const unsigned parameters = static_cast<unsigned>(state.range(0));
    ItemsFactory factory(parameters);
    for (auto _ : state) {
        // The three trees are rebuilt for each merge, so nothing a merge does to them can reach
        // the next round. The pause keeps building and changing them out of the time; their
        // destruction at the end of the round comes after ResumeTiming and is counted.
        state.PauseTiming();
        Configuration local = factory.CreateDataOnlyConfiguration();
        Configuration reference = factory.CreateDataOnlyConfiguration();
        Configuration remote = factory.CreateDataOnlyConfiguration();
        // Starting at 11 keeps these items apart from those of Change: local alters level in items
        // 11, 31, up to 191, remote alters port in items 1, 21, up to 181. Overlapping values
        // could turn the run into a measurement of conflicts.
        for (unsigned item = 11; item <= parameters / 5; item += 20)
            dynamic_cast<IntegerParameterNode*>(
                local.GetRoot()->GetChild(SubURI(URI("/items/" + std::to_string(item) + "/level"))))
                ->ForceValue(5, false);
        Change(remote, parameters, 82);
        state.ResumeTiming();
        // The reference stays unchanged as the common ancestor, against which the edits of both
        // sides show up.
        Merge merge(local, reference, remote, {});
        // Asking for conflicts inside the timed part uses the merge's result, so the compiler
        // cannot drop the work.
        benchmark::DoNotOptimize(merge.HasConflicts());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// Each JSON benchmark is registered next to its jsoncpp baseline, so that the two appear together
// in the report.
BENCHMARK(BM_JsonForm_Write)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Baseline_JsoncppWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_JsonForm_Read)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Baseline_JsoncppParse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Compare_OnePercent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
// The run takes noticeably longer than its reported times suggest, since three trees are built
// untimed for each merge.
BENCHMARK(BM_ThreeWayMerge_OnePercent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
