// Commands as the proxy delivers them to the messaging client: command ids 0
// (request), 1 (response) and others into the incoming handler, without
// sockets. A request handler answers, so the response path runs too.
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Tevo/Messaging/ProxyClient.h>
#include <QRV/Tevo/Messaging/Records.h>

#include <cstdint>
#include <vector>

#include "QrvFuzz.h"

namespace {
struct Table : QRV::Tevo::Discovery::IEngineImpl {
    void Process() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Table table;
    static QRV::Tevo::Messaging::ProxyClient client(&table);
    static const bool registered = [] {
        client.RegisterOnRequestReceived(
            [](const QRV::Tevo::NodeId&, const QRV::Generic::Memory::Descriptor& payload, QRV::Generic::Memory::IWritable& reply) {
                return reply.Add(payload.GetPointer(), payload.GetSize());
            });
        client.RegisterOnResponseReceived(
            [](bool, const QRV::Tevo::NodeId&, QRV::Tevo::Messaging::Ticket, const QRV::Generic::Memory::Descriptor&) {});
        return true;
    }();
    (void)registered;
    if (size < 1)
        return 0;
    QRV::Generic::Memory::MixedFrame reply;
    client.OnIncoming(data[0] % 3, data + 1, static_cast<unsigned>(size - 1), reply);
    // Keep the sender's queue from growing without bound: nothing is connected.
    client.Process();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    using namespace QRV::Tevo::Messaging;
    std::vector<std::uint8_t> bytes;
    RemoteRequest("server-2", ProtocolId(0), RemoteTicket(9), {1, 2, 3}).ToKLV(bytes);
    bytes.insert(bytes.begin(), 0);
    seeds.Add("request", bytes);
    bytes.clear();
    RemoteResponse(false, "server-2", ProtocolId(0), RemoteTicket(9), {}).ToKLV(bytes);
    bytes.insert(bytes.begin(), 1);
    seeds.Add("response", bytes);
    seeds.Add("other", {2, 0, 0, 0, 0});
}
