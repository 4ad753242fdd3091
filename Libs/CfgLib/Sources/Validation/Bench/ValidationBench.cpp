// Costs of the parameter validation the store runs on every set,
// availability query and save, each beside its baseline:
//   Validate of one value (one rule, an array rule, no rule) vs one
//   std::unordered_map lookup;
//   ValidateParameterValues on the default configuration vs 5,249 typed
//   reads;
//   one DNS rule call against the stand-in daemon vs a raw libzmq
//   request/reply over an ipc:// endpoint of the same form, the two in
//   turns (QrvBench::RegisterInterleaved): the table's ratio is the median
//   of the pairs' ratios. Not at a real-time priority, as the link round
//   trips are: with it both took three to four times as long on a loaded
//   machine (5.3 ms a rule call, 2 ms a raw request), the rule's more.

#include <QrvBench/InterleavedPairs.h>
#include <benchmark/benchmark.h>
#include <zmq.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "NetCfg/NetCfgApi.h"
#include "ParameterStore/ConfigControl.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/NetworkConfigurationValidator.h"
#include "Validation/ParameterValidatorBuilder.h"

using namespace Qrv::Tavrolix::Configuration;

namespace {

const CConfigControl& Store()
{
    static const CConfigControl store;
    return store;
}

const Validation::ParameterValidator& Validator()
{
    static const Validation::ParameterValidatorBuilder builder;
    static const std::unique_ptr<Validation::ParameterValidator> validator(builder.CreateParameterValidator());
    return *validator;
}

void BM_ValidateOneRule(benchmark::State& state)
{
    const auto& v = Validator();
    const auto& s = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(v.Validate(s, CFG_PARAM_COLOR_GAMUT, 1));
}
BENCHMARK(BM_ValidateOneRule);

void BM_ValidateArrayRule(benchmark::State& state)
{
    const auto& v = Validator();
    const auto& s = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(v.Validate(s, CFG_PARAM_REC_DISKUSE_3, 10));
}
BENCHMARK(BM_ValidateArrayRule);

void BM_ValidateNoRule(benchmark::State& state)
{
    const auto& v = Validator();
    const auto& s = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(v.Validate(s, CFG_PARAM_CONFIG_NAME, 1));
}
BENCHMARK(BM_ValidateNoRule);

void BM_BaselineMapLookup(benchmark::State& state)
{
    std::unordered_map<int, int> map;
    for (int id = 0; id < 122; ++id)
        map[id * 211] = id;
    int key = 211 * 61;
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(map.find(key));
    }
}
BENCHMARK(BM_BaselineMapLookup);

void BM_ValidateParameterValuesDefault(benchmark::State& state)
{
    Validator();
    const auto& s = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.ValidateParameterValues());
}
BENCHMARK(BM_ValidateParameterValuesDefault);

// Every parameter value of the store read once as an integer: as many reads
// as the store has parameters.
void BM_BaselineTypedReads(benchmark::State& state)
{
    const auto& s = Store();
    for (auto _ : state) {
        unsigned int sum = 0;
        for (std::uint32_t id = 0, read = 0; read < 5249 && id < 25618; ++id) {
            unsigned int value = 0;
            if (s.GetParamValue(static_cast<CONFIGPARAM>(id), value) != 12544)
                ++read;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BaselineTypedReads);

void BM_DnsRuleCall(benchmark::State& state)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot root("1000");
    const auto& s = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(Validators::NetworkConfigurationValidator::ValidateDnsModeConfiguration(s, 1));
}

// A REP peer answering the same reply text, and one REQ request per
// iteration, both on ipc:// under a temporary folder.
void BM_BaselineRawZmqRequestReply(benchmark::State& state)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot root("1000");
    root.Daemon().Stop();
    std::string const endpoint = NetCfg::NetCfgApi::DaemonEndpoint();
    void* context = zmq_ctx_new();
    void* server = zmq_socket(context, ZMQ_REP);
    zmq_bind(server, endpoint.c_str());
    std::atomic<bool> running{true};
    std::thread peer([&] {
        char buffer[256];
        int timeout = 100;
        zmq_setsockopt(server, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
        while (running) {
            if (zmq_recv(server, buffer, sizeof buffer, 0) < 0)
                continue;
            static const char reply[] = "{\"reply\":\"10.0.0.1\"}";
            zmq_send(server, reply, sizeof reply - 1, 0);
        }
    });
    static const char request[] = "{\"name\":\"[ConfigurationForm]\",\"command\":21}";
    for (auto _ : state) {
        void* client = zmq_socket(context, ZMQ_REQ);
        zmq_connect(client, endpoint.c_str());
        char answer[64];
        zmq_send(client, request, sizeof request - 1, 0);
        benchmark::DoNotOptimize(zmq_recv(client, answer, sizeof answer, 0));
        int linger = 0;
        zmq_setsockopt(client, ZMQ_LINGER, &linger, sizeof linger);
        zmq_close(client);
    }
    running = false;
    peer.join();
    zmq_close(server);
    zmq_ctx_term(context);
}
[[maybe_unused]] const bool dnsPairs =
    QrvBench::RegisterInterleaved("BM_DnsRuleCall", BM_DnsRuleCall, "BM_BaselineRawZmqRequestReply",
                                  BM_BaselineRawZmqRequestReply,
                                  [](benchmark::internal::Benchmark* b) {
                                      // Timed on the wall clock, as the table reads them: the
                                      // caller's processor time is a fifth of a call.
                                      b->Unit(benchmark::kMicrosecond)->UseRealTime();
                                  });

} // namespace

BENCHMARK_MAIN();
