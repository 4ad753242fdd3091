// morb-client: a remote controller by hand. Talks to a server's remote-access
// ports and prints what comes back.
#include "MorbClient/MorbClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: morb-client [--host A] [--port P] COMMAND\n"
                 "  keepalive                      keep-alive (command 6)\n"
                 "  serverparam [HEARTBEAT_MS]     server parameter block (command 0)\n"
                 "  console [KEY...]               type key codes (decimal), print the screen (command 1)\n"
                 "  discover [MGT_PORT]            discovery request to the management port (default 50001)\n"
                 "  link N [IDLE_MS] [TEXT]        connect link N (port 50100+N), open it (protocol 17),\n"
                 "                                 send TEXT, print what comes back within 2 s, close it\n"
                 "  events GROUP PORT IFADDR [N]   join GROUP:PORT on the interface IFADDR, print N events\n");
    return 2;
}

std::unique_ptr<MORB_CMD> Exchange(Sim::Morb::Client& client, MORB_CMDID id, const std::vector<std::uint32_t>& args,
                                   const Sim::Morb::Bytes& payload = {})
{
    auto answer = std::make_unique<MORB_CMD>();
    std::uint32_t status = client.Send(id, args, payload);
    if (status == 0)
        status = client.ReadAnswer(answer.get(), 2000);
    if (status != 0) {
        std::fprintf(stderr, "morb-client: command %u: status 0x%08X\n", static_cast<unsigned>(id), status);
        return nullptr;
    }
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    unsigned port = MORB_TCP_PORT;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "--host") == 0)
            host = argv[i + 1];
        else if (std::strcmp(argv[i], "--port") == 0)
            port = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else
            return Usage();
    }
    if (i >= argc || port == 0 || port > 65535)
        return Usage();
    const std::string command = argv[i++];
    const auto server = Sim::Morb::Endpoint(host.c_str(), static_cast<std::uint16_t>(port));

    if (command == "discover") {
        const unsigned mgt = i < argc ? static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)) : MORB_MGT_PORT;
        MORB_SERVERINFO info{};
        const std::uint32_t status =
            Sim::Morb::Discover(Sim::Morb::Endpoint(host.c_str(), static_cast<std::uint16_t>(mgt)), &info, 2000);
        if (status != 0) {
            std::fprintf(stderr, "morb-client: no discovery answer (0x%08X)\n", status);
            return 1;
        }
        std::printf("server address %u.%u.%u.%u\n", info.pIpAddress_U8[0], info.pIpAddress_U8[1],
                    info.pIpAddress_U8[2], info.pIpAddress_U8[3]);
        return 0;
    }
    if (command == "events") {
        if (i + 3 > argc)
            return Usage();
        Sim::Morb::EventListener listener(argv[i], static_cast<std::uint16_t>(std::strtoul(argv[i + 1], nullptr, 10)),
                                          argv[i + 2]);
        const long count = i + 3 < argc ? std::strtol(argv[i + 3], nullptr, 10) : 10;
        if (!listener.IsOpen()) {
            std::fprintf(stderr, "morb-client: cannot join %s on %s\n", argv[i], argv[i + 2]);
            return 1;
        }
        for (long n = 0; n < count; ++n) {
            MORB_EVENTNOTIFY event{};
            if (listener.Receive(&event, 60000) != 0)
                return 1;
            const std::uint32_t id = MorbGetU32(event.Event_X.pData_U8);
            std::printf("link %u event %u %s sequence %u%s\n", event.Link_U32, id, MorbGetEventName(id, 0),
                        event.Sequence_U32, listener.CheckSequence(event) ? "" : " (out of order)");
        }
        return 0;
    }

    Sim::Morb::Client client;
    if (!client.Connect(server, 2000)) {
        std::fprintf(stderr, "morb-client: cannot connect to %s:%u\n", host.c_str(), port);
        return 1;
    }
    if (command == "keepalive") {
        return Exchange(client, MORB_CMDID_KEEPALIVE, {}) ? (std::printf("keep-alive answered\n"), 0) : 1;
    }
    if (command == "serverparam") {
        const std::uint32_t hb = i < argc ? static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)) : 0xFFFFFFFF;
        auto answer = Exchange(client, MORB_CMDID_SERVERPARAM, {hb});
        if (!answer)
            return 1;
        std::printf("server parameters: %u bytes, tag 0x%08X\n", answer->PayloadSize_U32,
                    MorbGetU32(answer->pPayload_U8));
        for (unsigned k = 0; k < MORB_NB_LINK; ++k) {
            const std::uint8_t* entry = answer->pPayload_U8 + 162 + 64 * k;
            std::printf("  link %u: protocol %u flag 0x%X\n", k, MorbGetU32(entry), MorbGetU32(entry + 4));
        }
        return 0;
    }
    if (command == "console") {
        Sim::Morb::Bytes keys;
        for (; i < argc; ++i) {
            const auto key = static_cast<std::uint16_t>(std::strtoul(argv[i], nullptr, 10));
            keys.push_back(static_cast<std::uint8_t>(key));
            keys.push_back(static_cast<std::uint8_t>(key >> 8));
        }
        auto answer = Exchange(client, MORB_CMDID_CONSOLE, {}, keys);
        if (!answer)
            return 1;
        for (unsigned row = 0; row < 25; ++row) {
            for (unsigned column = 0; column < 80; ++column) {
                const char c = static_cast<char>(answer->pPayload_U8[2 * (row * 80 + column)]);
                std::putchar(c >= 32 && c < 127 ? c : ' ');
            }
            std::putchar('\n');
        }
        return 0;
    }
    if (command == "link") {
        if (i >= argc)
            return Usage();
        const unsigned link = static_cast<unsigned>(std::strtoul(argv[i++], nullptr, 10));
        const std::string idle = i < argc ? argv[i++] : "";
        const std::string text = i < argc ? argv[i++] : "";
        if (link >= MORB_NB_LINK)
            return Usage();
        Sim::Morb::LinkPeer peer;
        if (!peer.SendConnect(Sim::Morb::Endpoint(host.c_str(), static_cast<std::uint16_t>(MORB_LINK_BASE_PORT + link)),
                              idle) ||
            peer.FinishConnect(2000) != 0) {
            std::fprintf(stderr, "morb-client: link %u: no connect reply\n", link);
            return 1;
        }
        auto answer = Exchange(client, MORB_CMDID_OPENDSPPORT,
                               {link, 17, idle.empty() ? 200u : static_cast<std::uint32_t>(std::stoul(idle))});
        if (!answer)
            return 1;
        auto codes = Sim::Morb::Client::Codes(*answer);
        std::printf("open link %u: status 0x%08X code 0x%X\n", link, codes.first, codes.second);
        if (!text.empty())
            peer.Write(Sim::Morb::Bytes(text.begin(), text.end()));
        Sim::Morb::Bytes data;
        if (peer.Read(data, 2000) == 0)
            std::printf("received %zu bytes: %.*s\n", data.size(), static_cast<int>(data.size()),
                        reinterpret_cast<const char*>(data.data()));
        answer = Exchange(client, MORB_CMDID_CLOSEDSPPORT, {link});
        if (!answer)
            return 1;
        codes = Sim::Morb::Client::Codes(*answer);
        std::printf("close link %u: status 0x%08X code 0x%X\n", link, codes.first, codes.second);
        return 0;
    }
    return Usage();
}
