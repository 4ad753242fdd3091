// Arbitrary byte streams over loopback TCP: into the command reader, and into
// a server's per-client reassembly and its handlers (every command id). A
// command reported whole always has its magic and a payload that fits; the
// server never fails and frees the client's slot when it goes.
#include "MorbProtocol.h"

#include "FuzzMorbServer.h"

#include <Wyx/WyxSocket.h>

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

sockaddr_in Loopback(std::uint16_t port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

WYXSOCKETPARAM ClientParam()
{
    WYXSOCKETPARAM cp{};
    std::snprintf(cp.Head_X.Name_c, sizeof(cp.Head_X.Name_c), "fuzzCli");
    cp.Protocol_E = WYX_SOCKET_TCP;
    cp.IpAddress_X = Loopback();
    return cp;
}

unsigned Occupied(MorbServer& server)
{
    unsigned n = 0;
    for (unsigned i = 0; i < MORB_MAX_TCP_CLIENT; ++i)
        n += server.TcpClient(i).pClient_O != nullptr ? 1 : 0;
    return n;
}

void IntoTheReader(const std::uint8_t* data, std::size_t size)
{
    WYXSOCKETSERVERPARAM sp{};
    sp.ReuseAddress_B = true;
    sp.IpAddress_X = Loopback();
    sp.Protocol_E = WYX_SOCKET_TCP;
    sp.NbMaxClient_U32 = 1;
    std::snprintf(sp.Name_c, sizeof(sp.Name_c), "fuzzTcp");
    WyxSocketServer server(&sp);
    if (sp.Status_U32 != 0)
        return;
    WYXSOCKETPARAM cp = ClientParam();
    WyxSocket client(&cp);
    sockaddr_in target = sp.IpAddress_X;
    if (client.V_Connect(1000, &target, 0, nullptr) != 0)
        return;
    WyxSocket* accepted = server.WaitForConnection(1000, 0, nullptr, nullptr);
    if (accepted == nullptr)
        return;
    unsigned int sent = static_cast<unsigned int>(size);
    if (size != 0 && client.V_WriteData(1000, &sent, data) != 0)
        return;
    auto record = std::make_unique<MORB_CMD>();
    // Bounded: each read either consumes bytes or fails.
    for (int i = 0; i < 64; ++i) {
        if (ReadTcpAnswer(accepted, 0, record.get()) != 0)
            break;
        if (record->Magic_U32 != MORB_CMD_MAGIC || record->PayloadSize_U32 > MORB_CMD_MAX_PAYLOAD)
            std::abort();
    }
}

void IntoTheServer(const std::uint8_t* data, std::size_t size)
{
    MorbServer& server = FuzzMorbServer();
    WYXSOCKETPARAM cp = ClientParam();
    auto client = std::make_unique<WyxSocket>(&cp);
    sockaddr_in target = Loopback(server.TcpPort());
    if (client->V_Connect(1000, &target, 0, nullptr) != 0)
        return;
    for (int i = 0; i < 200 && Occupied(server) == 0; ++i)
        FuzzMorbStep();
    if (Occupied(server) == 0)
        return;
    unsigned int sent = static_cast<unsigned int>(size);
    if (size != 0)
        client->V_WriteData(1000, &sent, data);
    // One command per step: enough steps for every command the bytes can hold.
    const std::size_t steps = size / MORB_CMD_HEADER_SIZE + 3;
    for (std::size_t i = 0; i < steps && i < 600; ++i)
        FuzzMorbStep();
    // Answers are whole or the client was dropped: read what came back.
    auto answer = std::make_unique<MORB_CMD>();
    for (int i = 0; i < 600; ++i)
        if (ReadTcpAnswer(client.get(), 0, answer.get()) != 0)
            break;
    client.reset();
    for (int i = 0; i < 200 && Occupied(server) != 0; ++i)
        FuzzMorbStep();
    for (unsigned link = 0; link < MORB_NB_LINK; ++link)
        server.CloseRemoteIpDspPort(link);
    if (Occupied(server) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 70000)
        return 0;
    IntoTheReader(data, size);
    IntoTheServer(data, size);
    return 0;
}
