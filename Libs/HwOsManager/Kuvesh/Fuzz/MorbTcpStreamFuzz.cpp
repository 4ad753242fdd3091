// Arbitrary byte streams into the command reader over a loopback TCP pair: a
// command reported whole always has its magic and a payload that fits.
#include "MorbProtocol.h"

#include <Wyx/WyxSocket.h>

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

sockaddr_in Loopback()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 70000)
        return 0;
    WYXSOCKETSERVERPARAM sp{};
    sp.ReuseAddress_B = true;
    sp.IpAddress_X = Loopback();
    sp.Protocol_E = WYX_SOCKET_TCP;
    sp.NbMaxClient_U32 = 1;
    std::snprintf(sp.Name_c, sizeof(sp.Name_c), "fuzzTcp");
    WyxSocketServer server(&sp);
    if (sp.Status_U32 != 0)
        return 0;
    WYXSOCKETPARAM cp{};
    std::snprintf(cp.Head_X.Name_c, sizeof(cp.Head_X.Name_c), "fuzzCli");
    cp.Protocol_E = WYX_SOCKET_TCP;
    cp.IpAddress_X = Loopback();
    WyxSocket client(&cp);
    sockaddr_in target = sp.IpAddress_X;
    if (client.V_Connect(1000, &target, 0, nullptr) != 0)
        return 0;
    WyxSocket* accepted = server.WaitForConnection(1000, 0, nullptr, nullptr);
    if (accepted == nullptr)
        return 0;
    unsigned int sent = static_cast<unsigned int>(size);
    if (size != 0 && client.V_WriteData(1000, &sent, data) != 0)
        return 0;
    auto record = std::make_unique<MORB_CMD>();
    // Bounded: each read either consumes bytes or fails.
    for (int i = 0; i < 64; ++i) {
        if (ReadTcpAnswer(accepted, 0, record.get()) != 0)
            break;
        if (record->Magic_U32 != MORB_CMD_MAGIC || record->PayloadSize_U32 > MORB_CMD_MAX_PAYLOAD)
            std::abort();
    }
    return 0;
}
