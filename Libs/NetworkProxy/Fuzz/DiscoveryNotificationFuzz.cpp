// Node notifications as the proxy pushes them: a run of (command id, bytes)
// into the discovery client's notification handler, without sockets. Every
// notification is acknowledged with two bytes, and the expected sequence
// moves by at most one.
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Tevo/Discovery/RemoteEngine.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QRV::Tevo::Discovery::RemoteEngine engine;
    auto& client = engine.GetImpl();
    std::size_t at = 0;
    while (size - at >= 2) {
        const int command = data[at] % 8;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t before = client.GetExpectedSequence();
        QRV::Generic::Memory::VectorFrame reply;
        if (!client.OnRequestReceived(command, data + at + 2, static_cast<unsigned>(length), reply))
            std::abort();
        const auto& ack = reply.Bytes();
        const std::uint8_t after = client.GetExpectedSequence();
        if (ack.size() != 2 || (after != before && after != static_cast<std::uint8_t>(before + 1)))
            std::abort();
        at += 2 + length;
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Notifications: command, length, then the sequence byte and a node.
    std::vector<std::uint8_t> run;
    std::uint8_t sequence = 0;
    for (int command : {0, 2, 3, 1, 4}) {
        QRV::Tevo::Node node{QRV::Tevo::NodeId("n" + std::to_string(command)), QRV::Tevo::NetNumber(7),
                             QRV::Tevo::Node::Preferred};
        std::vector<std::uint8_t> bytes;
        node.ToKLV(bytes);
        run.push_back(static_cast<std::uint8_t>(command));
        run.push_back(static_cast<std::uint8_t>(bytes.size() + 1));
        run.push_back(sequence++);
        run.insert(run.end(), bytes.begin(), bytes.end());
    }
    seeds.Add("events", run);
    seeds.Add("repeat-and-skip", {4, 2, 0, 0, 4, 2, 0, 0, 4, 2, 5, 0, 9, 2, 1, 0});
}
