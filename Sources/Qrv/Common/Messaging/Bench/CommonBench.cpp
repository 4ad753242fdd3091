// Messaging and JSON writer against their baselines, in one run:
//  - request/reply round trip of 100 bytes: our client and server against raw
//    libzmq REQ/REP on the same ipc:// endpoint;
//  - publish/subscribe messages per second, ours against raw PUB/SUB, the
//    two measured in turns, each thread on the same core in both;
//  - Stringer writing a 10,000-member object against jsoncpp's StreamWriter.

#include "Qrv/Common/Messaging/Client/Messenger.h"
#include "Qrv/Common/Messaging/Client/Subscription.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Server/Messenger.h"
#include "Qrv/Common/Messaging/Server/Publisher.h"
#include "Qrv/Common/Serialization/Json/Stringer.h"

#include <QrvBench/InterleavedPairs.h>
#include <QrvBench/ThreadPlacement.h>
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <zmq.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <thread>

namespace {

using namespace Qrv::Common::Messaging;
using Qrv::Common::Serialization::Json::Stringer;

const std::string kPayload(100, 'x');

// One temporary folder for the ipc:// endpoints of the whole run, removed
// with what is left in it when the program ends.
const std::string& Folder()
{
    struct Made {
        std::string path = (std::filesystem::temp_directory_path() / "qrvbench-XXXXXX").string();
        Made()
        {
            if (mkdtemp(path.data()) == nullptr) {
                std::perror("mkdtemp");
                std::exit(1);
            }
        }
        ~Made()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Made folder;
    return folder.path;
}

std::string IpcEndpoint(const char* name)
{
    return "ipc://" + Folder() + "/" + name;
}

// --- request/reply ------------------------------------------------------------

void BM_RequestReply_Ours(benchmark::State& state)
{
    Options options;
    options.TicketManagement(state.range(0) != 0);
    const EndPoint endpoint(IpcEndpoint("reqrep"));
    Server::Messenger server(std::vector<EndPoint>{endpoint}, options);
    std::thread serving([&] {
        try {
            for (;;) {
                const Message request = server.Receive();
                server.Reply(reinterpret_cast<const char*>(request.Data()), request.DataSize());
            }
        } catch (const ObjectShutDownException&) {
        }
    });
    {
        Client::Messenger client(endpoint, options);
        for (auto _ : state) {
            const Message reply = client.Send(kPayload);
            benchmark::DoNotOptimize(reply.Data());
        }
    }
    server.ShutDown();
    serving.join();
    state.SetLabel(state.range(0) != 0 ? "tickets on" : "tickets off");
}
BENCHMARK(BM_RequestReply_Ours)->Arg(1)->Arg(0)->UseRealTime();

void BM_RequestReply_RawZmq(benchmark::State& state)
{
    const std::string endpoint = IpcEndpoint("reqrep");
    void* context = zmq_ctx_new();
    void* rep = zmq_socket(context, ZMQ_REP);
    zmq_bind(rep, endpoint.c_str());
    std::thread serving([&] {
        char buffer[256];
        for (;;) {
            const int n = zmq_recv(rep, buffer, sizeof buffer, 0);
            if (n < 0 || zmq_send(rep, buffer, static_cast<std::size_t>(n), 0) < 0) {
                break;
            }
        }
    });
    void* req = zmq_socket(context, ZMQ_REQ);
    zmq_connect(req, endpoint.c_str());
    zmq_msg_t reply;
    zmq_msg_init(&reply);
    for (auto _ : state) {
        zmq_send(req, kPayload.data(), kPayload.size(), 0);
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
}
BENCHMARK(BM_RequestReply_RawZmq)->UseRealTime();

// --- publish/subscribe --------------------------------------------------------

constexpr int kBatch = 1000;

// Each thread of the exchange on a core of its own, the same in ours and in
// the raw baseline: the publishing thread on the first, the publisher's I/O
// thread on the second (a context starts its threads with its first
// socket, where they take the core of the thread that makes it), the
// subscription's on the third and the receiving thread on the fourth.
enum PubSubCore { Publishing, PublisherIo, SubscriptionIo, Receiving };

void BM_PubSub_Ours(benchmark::State& state)
{
    QrvBench::ThreadPlacement placement;
    Options options;
    options.SetOutboundHighWaterMark(0); // no limit: nothing is dropped
    options.SetInboundHighWaterMark(0);
    const EndPoint endpoint(IpcEndpoint("pubsub"));
    placement.OnCore(PublisherIo);
    Server::Publisher publisher(std::vector<EndPoint>{endpoint}, options);
    placement.OnCore(SubscriptionIo);
    Client::Subscription subscription(std::vector<EndPoint>{endpoint}, std::vector<std::string>{"t"}, options);
    placement.OnCore(Receiving);
    // Join: ZeroMQ drops what is published before the subscription connects.
    while (!subscription.Receive(std::chrono::milliseconds(10)).Payload()) {
        publisher.Publish("t", kPayload);
    }
    while (subscription.Receive(std::chrono::milliseconds(10)).Payload()) {
    }
    std::atomic<long> received{0};
    std::thread receiving([&] {
        for (;;) {
            const auto event = subscription.Receive();
            if (!event.Payload()) {
                return;
            }
            received.fetch_add(1, std::memory_order_release);
        }
    });
    placement.OnCore(Publishing);
    long sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            publisher.Publish("t", kPayload);
        }
        sent += kBatch;
        while (received.load(std::memory_order_acquire) < sent) {
            std::this_thread::yield();
        }
    }
    subscription.ShutDown();
    receiving.join();
    state.SetItemsProcessed(sent);
    // An iteration is a batch: the table divides by this for one message.
    state.counters["messages"] = kBatch;
}

void BM_PubSub_RawZmq(benchmark::State& state)
{
    QrvBench::ThreadPlacement placement;
    const std::string endpoint = IpcEndpoint("pubsub");
    // A context for each end, as ours has (a publisher and a subscription
    // each make their own unless told to share one, as in two processes):
    // the message crosses from one context's I/O thread to the other's.
    void* pubContext = zmq_ctx_new();
    void* subContext = zmq_ctx_new();
    placement.OnCore(PublisherIo);
    void* pub = zmq_socket(pubContext, ZMQ_PUB);
    placement.OnCore(SubscriptionIo);
    void* sub = zmq_socket(subContext, ZMQ_SUB);
    placement.OnCore(Receiving);
    int zero = 0;
    zmq_setsockopt(pub, ZMQ_SNDHWM, &zero, sizeof zero);
    zmq_setsockopt(sub, ZMQ_RCVHWM, &zero, sizeof zero);
    zmq_setsockopt(pub, ZMQ_LINGER, &zero, sizeof zero);
    zmq_setsockopt(sub, ZMQ_LINGER, &zero, sizeof zero);
    zmq_setsockopt(sub, ZMQ_SUBSCRIBE, "t", 1);
    zmq_bind(pub, endpoint.c_str());
    zmq_connect(sub, endpoint.c_str());
    zmq_msg_t part;
    zmq_msg_init(&part);
    for (;;) {
        zmq_send(pub, "t", 1, ZMQ_SNDMORE);
        zmq_send(pub, kPayload.data(), kPayload.size(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (zmq_msg_recv(&part, sub, ZMQ_DONTWAIT) >= 0) {
            break;
        }
    }
    while (zmq_msg_recv(&part, sub, ZMQ_DONTWAIT) >= 0) {
    }
    std::atomic<long> received{0};
    std::thread receiving([&] {
        zmq_msg_t frame;
        zmq_msg_init(&frame);
        for (;;) {
            if (zmq_msg_recv(&frame, sub, 0) < 0) { // topic
                break;
            }
            if (zmq_msg_recv(&frame, sub, 0) < 0) { // payload
                break;
            }
            received.fetch_add(1, std::memory_order_release);
        }
        zmq_msg_close(&frame);
    });
    placement.OnCore(Publishing);
    long sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            zmq_send(pub, "t", 1, ZMQ_SNDMORE);
            zmq_send(pub, kPayload.data(), kPayload.size(), 0);
        }
        sent += kBatch;
        while (received.load(std::memory_order_acquire) < sent) {
            std::this_thread::yield();
        }
    }
    zmq_msg_close(&part);
    zmq_ctx_shutdown(subContext);
    receiving.join();
    zmq_close(pub);
    zmq_close(sub);
    zmq_ctx_term(subContext);
    zmq_ctx_term(pubContext);
    state.SetItemsProcessed(sent);
    state.counters["messages"] = kBatch;
}
// In turns: the table's ratio is the median of the pairs' ratios.
[[maybe_unused]] const bool pubSubPairs =
    QrvBench::RegisterInterleaved("BM_PubSub_Ours", BM_PubSub_Ours, "BM_PubSub_RawZmq", BM_PubSub_RawZmq,
                                  [](benchmark::internal::Benchmark* b) { b->UseRealTime(); });

// --- JSON writer ----------------------------------------------------------------

constexpr int kMembers = 10000;

std::string MemberKey(int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "member%05d", i);
    return key;
}

// The values of the document: integers, texts (some needing escapes),
// doubles and booleans in turn.
struct Document
{
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    Document()
    {
        for (int i = 0; i < kMembers; ++i) {
            keys.push_back(MemberKey(i));
            texts.push_back(i % 8 == 1 ? "line \"" + std::to_string(i) + "\"\n" : "value " + std::to_string(i));
        }
    }
};

const Document& TheDocument()
{
    static const Document document;
    return document;
}

void BM_Json_Stringer(benchmark::State& state)
{
    const Document& d = TheDocument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Stringer s;
        s.Object();
        for (int i = 0; i < kMembers; ++i) {
            s.Key(d.keys[i]);
            switch (i % 4) {
            case 0:
                s.Value(static_cast<std::int32_t>(i));
                break;
            case 1:
                s.Value(d.texts[i]);
                break;
            case 2:
                s.Value(i / 7.0);
                break;
            default:
                s.Value(i % 8 == 3);
                break;
            }
        }
        s.CloseObject();
        bytes = s.ToString().size();
        benchmark::DoNotOptimize(s.ToString().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_Json_Stringer);

Json::Value JsonCppDocument()
{
    const Document& d = TheDocument();
    Json::Value root(Json::objectValue);
    for (int i = 0; i < kMembers; ++i) {
        switch (i % 4) {
        case 0:
            root[d.keys[i]] = i;
            break;
        case 1:
            root[d.keys[i]] = d.texts[i];
            break;
        case 2:
            root[d.keys[i]] = i / 7.0;
            break;
        default:
            root[d.keys[i]] = (i % 8 == 3);
            break;
        }
    }
    return root;
}

std::unique_ptr<Json::StreamWriter> CompactWriter()
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["precision"] = 15;
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
}

// The writer alone, over a document already built.
void BM_Json_JsonCppStreamWriter(benchmark::State& state)
{
    const Json::Value root = JsonCppDocument();
    const auto writer = CompactWriter();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        writer->write(root, &out);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_Json_JsonCppStreamWriter);

// Building the document and writing it, as a caller of jsoncpp would.
void BM_Json_JsonCppBuildAndWrite(benchmark::State& state)
{
    const auto writer = CompactWriter();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Json::Value root = JsonCppDocument();
        std::ostringstream out;
        writer->write(root, &out);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_Json_JsonCppBuildAndWrite);

} // namespace

BENCHMARK_MAIN();
