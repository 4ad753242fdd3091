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
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace {

// Port 0, the default, lets the system choose a free port when the address is bound.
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

// Counts the client slots in use. IntoTheServer watches this number to learn when its connection
// was taken in and when it was released.
unsigned Occupied(MorbServer& server)
{
    unsigned n = 0;
    for (unsigned i = 0; i < MORB_MAX_TCP_CLIENT; ++i)
        n += server.TcpClient(i).pClient_O != nullptr ? 1 : 0;
    return n;
}

// Runs both ends in one thread. That works because the system completes a loopback connect from
// the listen queue, before the server accepts it.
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
    // Taken after the server is constructed, since sp went in with port 0 and the client needs the
    // port really bound.
    sockaddr_in target = sp.IpAddress_X;
    if (client.V_Connect(1000, &target, 0, nullptr) != 0)
        return;
    WyxSocket* accepted = server.WaitForConnection(1000, 0, nullptr, nullptr);
    if (accepted == nullptr)
        return;
    unsigned int sent = static_cast<unsigned int>(size);
    // An empty input skips the write, so the reader meets a connection with no data at all.
    if (size != 0 && client.V_WriteData(1000, &sent, data) != 0)
        return;
    auto record = std::make_unique<MORB_CMD>();
    // Bounded: each read either consumes bytes or fails.
    for (int i = 0; i < 64; ++i) {
        // A wait of 0 ends the loop when no further whole command can be read, instead of stalling
        // on a partial one.
        if (ReadTcpAnswer(accepted, 0, record.get()) != 0)
            break;
        if (record->Magic_U32 != MORB_CMD_MAGIC || record->PayloadSize_U32 > MORB_CMD_MAX_PAYLOAD)
            std::abort();
    }
}

// The server outlives the input, so its slots must be empty again on return: the first wait takes
// any occupied slot to be this client's.
void IntoTheServer(const std::uint8_t* data, std::size_t size)
{
    MorbServer& server = FuzzMorbServer();
    WYXSOCKETPARAM cp = ClientParam();
    auto client = std::make_unique<WyxSocket>(&cp);
    sockaddr_in target = Loopback(server.TcpPort());
    if (client->V_Connect(1000, &target, 0, nullptr) != 0)
        return;
    // The server accepts only while it is stepped, and nothing else steps it here. The limit of
    // 200 keeps a connection that is not taken in from hanging the run.
    for (int i = 0; i < 200 && Occupied(server) == 0; ++i)
        FuzzMorbStep();
    if (Occupied(server) == 0)
        return;
    unsigned int sent = static_cast<unsigned int>(size);
    if (size != 0)
        client->V_WriteData(1000, &sent, data);
    // One command per step: enough steps for every command the bytes can hold.
    const std::size_t steps = size / MORB_CMD_HEADER_SIZE + 3;
    // The step count grows with the input, plus three spare steps, and is capped at 600 to bound
    // the time spent on one input.
    for (std::size_t i = 0; i < steps && i < 600; ++i)
        FuzzMorbStep();
    // Answers are whole or the client was dropped: read what came back.
    auto answer = std::make_unique<MORB_CMD>();
    for (int i = 0; i < 600; ++i)
        if (ReadTcpAnswer(client.get(), 0, answer.get()) != 0)
            break;
    // Closes the client's end; the server then needs more steps to notice and free the slot.
    client.reset();
    for (int i = 0; i < 200 && Occupied(server) != 0; ++i)
        FuzzMorbStep();
    // A command in the input may have opened a link's port, so all of them are closed to start the
    // next input from the same state.
    for (unsigned link = 0; link < MORB_NB_LINK; ++link)
        server.CloseRemoteIpDspPort(link);
    // A slot still taken after 200 steps counts as a leak; over many inputs such slots would use
    // up the table.
    if (Occupied(server) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Keeps the streams short enough to send and process quickly.
    if (size > 70000)
        return 0;
    IntoTheReader(data, size);
    IntoTheServer(data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Commands of every id: magic, id, arguments, payload size, payload.
    const auto command = [](std::vector<std::uint8_t>& stream, std::uint32_t id, std::uint32_t argument,
                            const std::string& payload) {
        QrvFuzz::PutLe(stream, MORB_CMD_MAGIC, 4);
        QrvFuzz::PutLe(stream, id, 4);
        QrvFuzz::PutLe(stream, 0, 4);
        // The first argument is the caller's and the others carry their own index: an argument of
        // 2 gives 2, 1, 2, 3 and so on.
        for (unsigned a = 0; a < MORB_CMD_NB_ARG; ++a)
            QrvFuzz::PutLe(stream, a == 0 ? argument : a, 4);
        QrvFuzz::PutLe(stream, 0, 4);
        QrvFuzz::PutLe(stream, 0, 4);
        QrvFuzz::PutLe(stream, payload.size(), 4);
        QrvFuzz::Put(stream, payload);
    };
    std::vector<std::uint8_t> every;
    // The argument cycles through 0, 1 and 2 with the id, so id 5 gets 2. Reboot is held at 0, and
    // only the console command carries a payload.
    for (std::uint32_t id = 0; id <= MORB_CMDID_MAX; ++id)
        command(every, id, id == MORB_CMDID_REBOOT ? 0 : id % 3, id == MORB_CMDID_CONSOLE ? "help\r" : "");
    seeds.Add("every-command", every);
    std::vector<std::uint8_t> database;
    command(database, MORB_CMDID_DATABASE_7, 1, std::string(40, 'd'));
    command(database, MORB_CMDID_DATABASE_8, 2, std::string(300, 'e'));
    command(database, MORB_CMDID_KEEPALIVE, 0, "");
    seeds.Add("database", database);
    std::vector<std::uint8_t> cut;
    command(cut, MORB_CMDID_OPENDSPPORT, 2, "");
    command(cut, MORB_CMDID_CONSOLE, 0, std::string(100, 'c'));
    // Drops half of the console payload: the header still announces 100 bytes but 50 follow, so
    // the last command stays incomplete after a whole one.
    cut.resize(cut.size() - 50);
    seeds.Add("cut", cut);
}
