// The IP configuration against its baselines, in one run:
//  - building a full tree (12 inputs, 6 outputs, 4 multiviewer outputs, 6
//    live-to-tape outputs) with its dependencies and rules, and validating
//    it, per parameter, against building a plain tree of 10,000 parameters
//    (each build's tree is destroyed in its timing, on both sides; the two
//    measured in turns on the same core);
//  - committing a line to the running configuration through the stand-in
//    service: its wall time beside its processor time (on every thread of
//    the process: no wait of its own), and beside a raw libzmq
//    request/reply of the document's size and the document's serialisation;
//  - destroying a watcher and a merger of the running configuration.

#include <QrvBench/InterleavedPairs.h>
#include <QrvBench/ThreadPlacement.h>
#include <benchmark/benchmark.h>
#include <zmq.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/ServerConfigurations.h"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/ConfigurationWatcher.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/Serializer.hpp"
#include "Qrv/Sim/RootedConfigurationService.hpp"

namespace {

namespace C = ::Qrv::Configuration;
using Factory = ::Qrv::Tavrolix::Configuration::ConfigurationFactory;
using ::Qrv::Tavrolix::Configuration::ServerConfigurations;

void SetList(C::Configuration& c, const char* uri, unsigned count)
{
    if (!c.GetListParameter(C::URI(uri))->SetValue(count).IsValid())
        throw std::runtime_error(std::string("cannot set ") + uri);
}

C::Configuration FullTree(const Factory& factory)
{
    C::Configuration c = factory.Create();
    SetList(c, "/channels/ins", 12);
    SetList(c, "/channels/outs", 6);
    SetList(c, "/multiviewers/outs", 4);
    SetList(c, "/livetotape/outs", 6);
    return c;
}

// Seconds per parameter, shown beside the time per build.
benchmark::Counter PerParameter(std::size_t parameters)
{
    return benchmark::Counter(static_cast<double>(parameters),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CreateFullTree(benchmark::State& state)
{
    QrvBench::ThreadPlacement placement;
    placement.CallerSide();
    const Factory factory("tavrolix", nullptr, {3});
    const std::size_t parameters = FullTree(factory).ParamaterURIs().size();
    for (auto _ : state) {
        // Built and destroyed, as the baseline's tree is.
        C::Configuration c = FullTree(factory);
        benchmark::DoNotOptimize(c.GetRoot());
    }
    state.counters["parameters"] = static_cast<double>(parameters);
    state.counters["per_parameter"] = PerParameter(parameters);
}

void BM_ValidateFullTree(benchmark::State& state)
{
    const Factory factory("tavrolix", nullptr, {3});
    const C::Configuration c = FullTree(factory);
    const std::size_t parameters = c.ParamaterURIs().size();
    for (auto _ : state) {
        C::ValidationResults results = c.Validate();
        benchmark::DoNotOptimize(results);
    }
    state.counters["parameters"] = static_cast<double>(parameters);
    state.counters["per_parameter"] = PerParameter(parameters);
}
BENCHMARK(BM_ValidateFullTree)->Unit(benchmark::kMillisecond);

// 2,000 items of 5 parameters, no dependencies.
class PlainFactory : public C::ConfigurationFactory {
public:
    PlainFactory() : C::ConfigurationFactory("tavrolix") {}
    void ComposeConfigurationTree(C::ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"tavrolix"}}});
        C::NodeBuilder root(builder.CreateRoot("cfg"));
        C::NodeBuilder items(root.CreateNode("items"));
        for (int i = 0; i < 2000; ++i) {
            C::NodeBuilder item(items.CreateNode(std::to_string(i)));
            item.CreateIntegerParameter("a", 10, 1, 100);
            item.CreateIntegerParameter("b", 1, 1, 100);
            item.CreateIntegerParameter("c", 0, 0, 100);
            item.CreateBooleanParameter("d", true);
            item.CreateEnumerationParameter("e", {"x", "y", "z"}, "x");
        }
    }
};

void BM_Baseline_Create10000Parameters(benchmark::State& state)
{
    // On the core the full tree is built on.
    QrvBench::ThreadPlacement placement;
    placement.CallerSide();
    const PlainFactory factory;
    for (auto _ : state) {
        // Built and destroyed, as the full tree is.
        C::Configuration c = factory.Create();
        benchmark::DoNotOptimize(c.GetRoot());
    }
    state.counters["per_parameter"] = PerParameter(10000);
}
// In turns: the table's ratio is the median of the pairs' ratios.
[[maybe_unused]] const bool buildPairs = QrvBench::RegisterInterleaved(
    "BM_CreateFullTree", BM_CreateFullTree, "BM_Baseline_Create10000Parameters", BM_Baseline_Create10000Parameters,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

// The stand-in on endpoints under a file root of the run's own.
struct Service : ::Qrv::Sim::RootedConfigurationService {
    Service() : RootedConfigurationService("ipcfgbench") {}
};

void BM_CommitToRunningConfiguration(benchmark::State& state)
{
    Service service;
    // Two lines that differ, committed in turn, so that every commit sends.
    for (int line : {1, 2}) {
        auto merger = ServerConfigurations::CreateConfigurationMerger("tavrolix", line, nullptr, {});
        merger->GetConfiguration().GetIntegerParameter(C::URI("/liveip/ptp/domain"))->SetValue(line);
        if (merger->Commit() != 0)
            throw std::runtime_error("cannot prepare the lines");
    }
    int line = 1;
    for (auto _ : state) {
        if (ServerConfigurations::CommitToRunningConfiguration("tavrolix", line, nullptr, {}) != 0)
            state.SkipWithError("commit failed");
        line = 3 - line;
    }
    state.counters["bytes"] =
        static_cast<double>(service.service->GetDocument(ServerConfigurations::RunningDocument).payload.size());
}
// Its processor time is the whole process's: the commit's work is done by the
// calling thread, the messaging's threads and the stand-in's. Nine runs one
// after the other ("pair:1" to "pair:9"), each its wall time beside its own
// processor time: the table's ratio is the median of the runs' ratios, so
// that other work that held the cores during one run does not move it.
void CommitRun(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);
}
[[maybe_unused]] const bool commitRuns = [] {
    for (int run = 1; run <= QrvBench::Pairs; ++run)
        CommitRun(QrvBench::RegisterWithSteal("BM_CommitToRunningConfiguration/pair:" + std::to_string(run),
                                              BM_CommitToRunningConfiguration));
    return true;
}();

// Request and reply of the running document's size over ipc://.
void BM_Baseline_RawZmqRequestReply(benchmark::State& state)
{
    std::size_t size = 0;
    {
        Service service;
        ServerConfigurations::CreateRunningConfigurationWatcher({});
        size = service.service->GetDocument(ServerConfigurations::RunningDocument).payload.size();
    }
    const std::string payload(size, 'x');
    std::string folder = (std::filesystem::temp_directory_path() / "ipcfgbench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        std::exit(1);
    const std::string endpoint = "ipc://" + folder + "/reqrep";
    void* context = zmq_ctx_new();
    void* rep = zmq_socket(context, ZMQ_REP);
    zmq_bind(rep, endpoint.c_str());
    std::thread serving([&] {
        zmq_msg_t request;
        zmq_msg_init(&request);
        for (;;) {
            if (zmq_msg_recv(&request, rep, 0) < 0 || zmq_msg_send(&request, rep, 0) < 0)
                break;
        }
        zmq_msg_close(&request);
    });
    void* req = zmq_socket(context, ZMQ_REQ);
    zmq_connect(req, endpoint.c_str());
    zmq_msg_t reply;
    zmq_msg_init(&reply);
    for (auto _ : state) {
        zmq_send(req, payload.data(), payload.size(), 0);
        zmq_msg_recv(&reply, req, 0);
        benchmark::DoNotOptimize(zmq_msg_data(&reply));
    }
    zmq_msg_close(&reply);
    int linger = 0;
    zmq_setsockopt(req, ZMQ_LINGER, &linger, sizeof linger);
    zmq_close(req);
    zmq_ctx_shutdown(context);
    serving.join();
    zmq_setsockopt(rep, ZMQ_LINGER, &linger, sizeof linger);
    zmq_close(rep);
    zmq_ctx_term(context);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Baseline_RawZmqRequestReply)->Unit(benchmark::kMillisecond)->UseRealTime();

// The running configuration's document made from its tree.
void BM_Baseline_SerialiseRunningDocument(benchmark::State& state)
{
    Service service;
    auto merger = ServerConfigurations::CreateRunningConfigurationMerger("tavrolix", nullptr, {});
    const C::Configuration& c = merger->GetConfiguration();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = C::Serializer().Serialize(c, C::Serializer::ValuesOnly).text;
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Baseline_SerialiseRunningDocument)->Unit(benchmark::kMillisecond);

// The end of a watcher or merger: its event reception stops and its
// connection goes. Made outside the timing.
template <class Make>
void DestroyOne(benchmark::State& state, Make make)
{
    Service service;
    for (auto _ : state) {
        state.PauseTiming();
        auto made = make();
        state.ResumeTiming();
        made.reset();
    }
}

void BM_DestroyWatcher(benchmark::State& state)
{
    DestroyOne(state, [] { return ServerConfigurations::CreateRunningConfigurationWatcher({}); });
}
BENCHMARK(BM_DestroyWatcher)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_DestroyMerger(benchmark::State& state)
{
    DestroyOne(state, [] { return ServerConfigurations::CreateRunningConfigurationMerger("tavrolix", nullptr, {}); });
}
BENCHMARK(BM_DestroyMerger)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
