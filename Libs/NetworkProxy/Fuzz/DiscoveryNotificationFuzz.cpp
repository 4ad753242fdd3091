// Node notifications as the proxy pushes them: a run of (command id, bytes)
// into the discovery client's notification handler, without sockets. Every
// notification is acknowledged with two bytes, and the expected sequence
// moves by at most one.
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Tevo/Discovery/RemoteEngine.h>

#include <cstdint>
#include <cstdlib>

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
