// The command protocol's request parser (a command server) and reply parser
// (a command client) over any datagram a peer may send, on loopback UDP.
#include <QRV/SockApi/Cmd.h>
#include <Sim/PeerBoards/EvilPeer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "QrvFuzz.h"

namespace {
using namespace QRV::SockApi;
namespace Mem = QRV::Generic::Memory;

struct Rig {
    CmdServer server{1024};
    CmdClient client{1024};
    Sim::PeerBoards::RawUdp peer;
    int serverPort = 0;
    int clientPort = 0;
    Rig()
    {
        server.RegisterHandler([](int id, const unsigned char* d, unsigned n, Mem::IWritable& reply) {
            if (n)
                reply.Add(d, n);
            return (id & 1) == 0;
        }, true);
        serverPort = server.Bind("udp://127.0.0.1:0");
        client.Connect(make_endpoint("udp", "127.0.0.1", peer.Port()));
        Mem::SgList<1> none;
        unsigned ticket = 0;
        client.SendAsynchronous(0, none, ticket); // opens the client's socket
        Sim::PeerBoards::Bytes first;
        peer.Receive(first, std::chrono::milliseconds(500), &clientPort);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size > 1500)
        return 0;
    // Request side: the server reads one datagram and answers (or not).
    rig.peer.SendTo(rig.serverPort, data, size);
    rig.server.Process(std::chrono::milliseconds(5));
    Sim::PeerBoards::Bytes reply;
    while (rig.peer.Receive(reply, std::chrono::milliseconds(0))) {}
    // Reply side: the client reads the same bytes as a reply.
    rig.peer.SendTo(rig.clientPort, data, size);
    unsigned ticket = 0;
    const Mem::Descriptor d = rig.client.ReadAsynchronous(ticket, std::chrono::milliseconds(5), false);
    if (d.GetPointer() && d.GetSize()) {
        volatile std::uint8_t sink = d.GetPointer()[d.GetSize() - 1];
        (void)sink;
    }
    if (rig.client.GetSockets().empty()) {
        rig.client.Connect(make_endpoint("udp", "127.0.0.1", rig.peer.Port()));
        Mem::SgList<1> none;
        rig.client.SendAsynchronous(0, none, ticket);
        rig.peer.Receive(reply, std::chrono::milliseconds(100), &rig.clientPort);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // A request (command, ticket, data) is 8 bytes of head; a reply has a
    // status byte after the ticket.
    std::vector<std::uint8_t> request;
    QrvFuzz::PutBe(request, 4, 4);
    QrvFuzz::PutBe(request, 0xFFFFFFFEu, 4);
    QrvFuzz::Put(request, "payload");
    seeds.Add("request", request);
    std::vector<std::uint8_t> reply;
    QrvFuzz::PutBe(reply, 3, 4);
    QrvFuzz::PutBe(reply, 0xFFFFFFFFu, 4);
    reply.push_back(0);
    QrvFuzz::Put(reply, "answer");
    seeds.Add("reply", reply);
    seeds.Add("no-reply-status", {0, 0, 0, 1, 0, 0, 0, 2, 0xCC});
    seeds.Add("short", {0, 0, 0, 1, 0});
}
