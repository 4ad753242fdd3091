// morb-client: a remote controller by hand. Talks to a server's remote-access
// ports and prints what comes back.
#include "MorbClient/MorbClient.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes options, then one command with its arguments, and checks them all before opening a
// connection, so a typing mistake sends nothing. The discovery and event commands use their own
// exchanges and return early. The other commands share one client connection, on which Exchange
// sends a request, waits for its answer and turns each kind of failure into a null pointer that
// main maps to exit status 1. The link command also completes a handshake with a separate peer
// object before it asks for the link to be opened, and uses that peer for the data in between open
// and close.
constexpr char UsageText[] =
    "usage: morb-client [--host A] [--port P] [--link-port P] COMMAND\n"
    "       morb-client --help\n"
    "  --host A                       the server's IPv4 address (default 127.0.0.1)\n"
    "  --port P                       its command port (default 50000)\n"
    "  --link-port P                  the UDP port of the link of the link command\n"
    "                                 (default 50100 + N)\n"
    "  keepalive                      keep-alive (command 6)\n"
    "  serverparam [HEARTBEAT_MS]     server parameter block (command 0)\n"
    "  console [KEY...]               type key codes (decimal), print the screen once the keys\n"
    "                                 have been served and drawn (command 1)\n"
    "  discover [MGT_PORT]            discovery request to the management port (default 50001)\n"
    "  link N [IDLE_MS] [TEXT]        connect link N (port 50100+N), open it (protocol 17),\n"
    "                                 send TEXT, print what comes back within 2 s, close it\n"
    "  events GROUP PORT IFADDR [N]   join GROUP:PORT on the interface IFADDR, print N events\n"
    "Exit status: 0 done, 1 no answer, no connection or an answer that refuses (its status\n"
    "shown), 2 bad arguments.\n";

// A bad argument: what is wrong, then the usage.
int Usage(const std::string& problem = "")
{
    if (!problem.empty())
        std::fprintf(stderr, "morb-client: %s\n", problem.c_str());
    std::fputs(UsageText, stderr);
    // Callers return this value directly, so each bad argument ends the program with status 2.
    return 2;
}

// A decimal number from `low` to `high`, the whole text; false otherwise.
bool Number(const char* text, unsigned long low, unsigned long high, unsigned long& out)
{
    // strtoul alone would skip leading blanks and accept a sign, turning "-1" into a huge value
    // without an error. Requiring a digit first rules out both, and the empty text too.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    // strtoul sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for this number's.
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The end pointer catches trailing text such as "80x"; the bounds catch a well-formed number
    // such as 70000 when `high` is 65535. `out` is not touched on failure or when the function
    // isn't called, which is how the callers' defaults survive.
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// The console's screen image as text, 25 rows of 80 characters.
void PrintScreen(const MORB_CMD& answer)
{
    for (unsigned row = 0; row < 25; ++row) {
        for (unsigned column = 0; column < 80; ++column) {
            // Each screen cell takes two bytes, rows following one another, and only the first
            // byte of a cell is printed. Row 1, column 2 is cell 82, so its character is at offset
            // 164.
            const char c = static_cast<char>(answer.pPayload_U8[2 * (row * 80 + column)]);
            // Everything outside printable ASCII becomes one space, which keeps the columns
            // aligned and control codes out of the terminal. Bytes from 128 up fail the test
            // whether char is signed or not.
            std::putchar(c >= 32 && c < 127 ? c : ' ');
        }
        std::putchar('\n');
    }
}

// The server answers a command in its background pass: a busy server may
// take seconds.
constexpr unsigned AnswerWaitMs = 10000;

// Used for the messages of Exchange only; a new command sent through it still works without an
// entry here but is reported as "command".
const char* CommandName(MORB_CMDID id)
{
    switch (id) {
    case MORB_CMDID_SERVERPARAM: return "serverparam";
    case MORB_CMDID_CONSOLE: return "console";
    case MORB_CMDID_OPENDSPPORT: return "link open";
    case MORB_CMDID_CLOSEDSPPORT: return "link close";
    case MORB_CMDID_KEEPALIVE: return "keepalive";
    default: return "command";
    }
}

// The answer to one command; null when none came, when it answers another
// command, or when the server refused (the answer's status, its first
// argument, is not 0): each said on one line.
std::unique_ptr<MORB_CMD> Exchange(Sim::Morb::Client& client, MORB_CMDID id, const std::vector<std::uint32_t>& args,
                                   const Sim::Morb::Bytes& payload = {})
{
    auto answer = std::make_unique<MORB_CMD>();
    std::uint32_t status = client.Send(id, args, payload);
    // The answer is awaited only if the send succeeded, so `status` holds the first failure and
    // one test below covers both steps.
    if (status == 0)
        status = client.ReadAnswer(answer.get(), AnswerWaitMs);
    if (status != 0) {
        std::fprintf(stderr, "morb-client: %s: no answer (status 0x%08X)\n", CommandName(id), status);
        return nullptr;
    }
    // Commands go out one at a time, each waiting for its answer, so the command number is enough
    // to match the two.
    if (answer->CmdId_U32 != static_cast<std::uint32_t>(id)) {
        std::fprintf(stderr, "morb-client: %s: the answer is to command %u\n", CommandName(id), answer->CmdId_U32);
        return nullptr;
    }
    const auto codes = Sim::Morb::Client::Codes(*answer);
    if (codes.first != 0) {
        std::fprintf(stderr, "morb-client: %s refused: status 0x%08X code 0x%X\n", CommandName(id), codes.first,
                     codes.second);
        return nullptr;
    }
    // A caller that gets a pointer can rely on the right command number and a status of 0.
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    // The whole command line is searched before anything is parsed, so help wins over a bad option
    // before it, and also when it stands among a command's own arguments.
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
            std::fputs(UsageText, stdout);
            return 0;
        }
    std::string host = "127.0.0.1";
    unsigned port = MORB_TCP_PORT;
    unsigned long linkPort = 0; // 0: 50100 + N
    int i = 1;
    // Options come as name and value pairs and end at the first argument without a leading dash,
    // which is the command. Options written after the command count as its arguments.
    for (; i < argc && argv[i][0] == '-'; i += 2) {
        if (i + 1 >= argc)
            return Usage(std::string(argv[i]) + " needs a value");
        unsigned long value = 0;
        const bool isPort = std::strcmp(argv[i], "--port") == 0, isLinkPort = std::strcmp(argv[i], "--link-port") == 0;
        // The host is stored as given and checked after the loop. An unknown name is rejected
        // before its value is parsed, so only the two port options reach Number. A repeated option
        // overwrites the earlier value.
        if (std::strcmp(argv[i], "--host") == 0)
            host = argv[i + 1];
        else if (!isPort && !isLinkPort)
            return Usage(std::string("unknown option ") + argv[i]);
        else if (!Number(argv[i + 1], 1, 65535, value))
            return Usage(std::string(argv[i]) + ": not a port number: " + argv[i + 1]);
        else if (isPort)
            port = static_cast<unsigned>(value);
        else
            linkPort = value;
    }
    // An address, never a name: anything else would be taken as 0.0.0.0,
    // this machine.
    if (!Sim::Morb::ParseEndpoint(host.c_str(), 0)) {
        std::fprintf(stderr, "morb-client: --host: not an IPv4 address: %s\n", host.c_str());
        return 2;
    }
    if (i >= argc)
        return Usage("no command");
    // After this, `i` is the index of the command's first own argument, and the argv[i + n] below
    // count from there.
    const std::string command = argv[i++];
    const auto server = Sim::Morb::Endpoint(host.c_str(), static_cast<std::uint16_t>(port));
    const int given = argc - i; // the command's own arguments
    // Gives 0 when the count is acceptable and Usage's 2 otherwise, so the result serves both as
    // the test and as the exit status.
    auto tooMany = [&](int most) { return given > most ? Usage(command + ": too many arguments") : 0; };

    if (command == "discover") {
        if (int bad = tooMany(1))
            return bad;
        // Discovery uses --host but not --port: its port is this default or the command's own
        // argument.
        unsigned long mgt = MORB_MGT_PORT;
        if (given == 1 && !Number(argv[i], 1, 65535, mgt))
            return Usage(std::string("discover: not a port number: ") + argv[i]);
        MORB_SERVERINFO info{};
        const std::uint32_t status =
            Sim::Morb::Discover(Sim::Morb::Endpoint(host.c_str(), static_cast<std::uint16_t>(mgt)), &info, 2000);
        if (status != 0) {
            std::fprintf(stderr, "morb-client: no discovery answer (0x%08X)\n", status);
            return 1;
        }
        const std::uint8_t* a = info.pIpAddress_U8;
        if ((a[0] | a[1] | a[2] | a[3]) == 0)
            std::printf("server address 0.0.0.0 (none: this requester is on neither of the server's PC LANs)\n");
        else
            std::printf("server address %u.%u.%u.%u\n", a[0], a[1], a[2], a[3]);
        return 0;
    }
    if (command == "events") {
        if (given < 3)
            return Usage("events: GROUP PORT IFADDR needed");
        if (int bad = tooMany(4))
            return bad;
        // `group` receives the port; the group address stays as text in argv[i]. A count of 0 is
        // accepted and only tests whether the group can be joined.
        unsigned long group = 0, count = 10;
        if (!Number(argv[i + 1], 1, 65535, group))
            return Usage(std::string("events: not a port number: ") + argv[i + 1]);
        if (given == 4 && !Number(argv[i + 3], 0, 1000000, count))
            return Usage(std::string("events: not a count: ") + argv[i + 3]);
        // Visits GROUP and IFADDR, stepping over the PORT between them, which was checked above.
        for (int k : {i, i + 2})
            if (!Sim::Morb::ParseEndpoint(argv[k], 0))
                return Usage(std::string("events: not an IPv4 address: ") + argv[k]);
        Sim::Morb::EventListener listener(argv[i], static_cast<std::uint16_t>(group), argv[i + 2]);
        if (!listener.IsOpen()) {
            std::fprintf(stderr, "morb-client: cannot join %s on %s\n", argv[i], argv[i + 2]);
            return 1;
        }
        for (unsigned long n = 0; n < count; ++n) {
            MORB_EVENTNOTIFY event{};
            // A failed wait ends the command with status 1 even if earlier events were printed.
            if (listener.Receive(&event, 60000) != 0)
                return 1;
            // The event number is the first 32-bit value of the event's data, not a field of its
            // own.
            const std::uint32_t id = MorbGetU32(event.Event_X.pData_U8);
            std::printf("link %u event %u %s sequence %u%s\n", event.Link_U32, id, MorbGetEventName(id, 0),
                        event.Sequence_U32, listener.CheckSequence(event) ? "" : " (out of order)");
        }
        return 0;
    }

    // The arguments of the commands that talk to the command port, checked
    // before connecting.
    unsigned long heartbeat = 0xFFFFFFFFul, link = 0, idle = 200;
    std::string idleText, text;
    Sim::Morb::Bytes keys;
    if (command == "keepalive") {
        if (int bad = tooMany(0))
            return bad;
    } else if (command == "serverparam") {
        if (int bad = tooMany(1))
            return bad;
        // Left out, the heartbeat stays at 0xFFFFFFFF, which is also the largest value accepted,
        // so typing 4294967295 sends the same request.
        if (given == 1 && !Number(argv[i], 0, 0xFFFFFFFFul, heartbeat))
            return Usage(std::string("serverparam: not a time in ms: ") + argv[i]);
    } else if (command == "console") {
        for (int k = i; k < argc; ++k) {
            unsigned long key = 0;
            if (!Number(argv[k], 0, 0xFFFF, key))
                return Usage(std::string("console: not a key code (0 to 65535): ") + argv[k]);
            // Each key is two bytes, low byte first: 315 (0x013B) becomes 0x3B, 0x01. Without
            // arguments `keys` stays empty and the command only reads the screen.
            keys.push_back(static_cast<std::uint8_t>(key));
            keys.push_back(static_cast<std::uint8_t>(key >> 8));
        }
    } else if (command == "link") {
        if (given < 1)
            return Usage("link: N needed");
        if (int bad = tooMany(3))
            return bad;
        if (!Number(argv[i], 0, MORB_NB_LINK - 1, link))
            return Usage(std::string("link: not a link number (0 to ") + std::to_string(MORB_NB_LINK - 1) +
                         "): " + argv[i]);
        if (given >= 2) {
            // The idle time is used twice: as text in the link's connect request and as a number
            // in the open command. Left out, the text is empty while the number is 200.
            idleText = argv[i + 1];
            if (!Number(argv[i + 1], 0, 0xFFFFFFFFul, idle))
                return Usage("link: not a time in ms: " + idleText);
        }
        if (given == 3)
            text = argv[i + 2];
    } else {
        // Unknown commands stop here, which is why the last part of main can take the command to
        // be "link" without testing it.
        return Usage("unknown command " + command);
    }

    Sim::Morb::Client client;
    // The arguments are all checked by now, so failures from here on give status 1, not 2.
    if (!client.Connect(server, 2000)) {
        std::fprintf(stderr, "morb-client: cannot connect to %s:%u\n", host.c_str(), port);
        return 1;
    }
    if (command == "keepalive") {
        return Exchange(client, MORB_CMDID_KEEPALIVE, {}) ? (std::printf("keep-alive answered\n"), 0) : 1;
    }
    if (command == "serverparam") {
        auto answer = Exchange(client, MORB_CMDID_SERVERPARAM, {static_cast<std::uint32_t>(heartbeat)});
        if (!answer)
            return 1;
        std::printf("server parameters: %u bytes, tag 0x%08X\n", answer->PayloadSize_U32,
                    MorbGetU32(answer->pPayload_U8));
        for (unsigned k = 0; k < MORB_NB_LINK; ++k) {
            // The link entries start at byte 162 and are 64 bytes apart. For link 2 the entry is
            // at 162 + 128 = 290, with its protocol at 290 and its flag at 294.
            const std::uint8_t* entry = answer->pPayload_U8 + 162 + 64 * k;
            std::printf("  link %u: protocol %u flag 0x%X\n", k, MorbGetU32(entry), MorbGetU32(entry + 4));
        }
        return 0;
    }
    if (command == "console") {
        // The answer to the keys is the screen from before them: the server
        // queues keys for its console. Its console routes and draws them
        // before the server takes this client's next command, whose answer
        // is then the screen after the keys.
        auto answer = Exchange(client, MORB_CMDID_CONSOLE, {}, keys);
        // The second answer replaces the first; if it fails, `answer` becomes null and the earlier
        // screen is not printed in its place.
        if (answer && !keys.empty())
            answer = Exchange(client, MORB_CMDID_CONSOLE, {});
        if (!answer)
            return 1;
        PrintScreen(*answer);
        return 0;
    }
    // command == "link"
    Sim::Morb::LinkPeer peer;
    // A --link-port applies whatever N is; otherwise the port follows the link number, so link 3
    // uses the base port plus 3.
    const auto linkAt = static_cast<std::uint16_t>(linkPort != 0 ? linkPort : MORB_LINK_BASE_PORT + link);
    // The handshake is completed before the open command goes out on the command connection. If
    // the request cannot be sent, the wait for a reply is skipped.
    if (!peer.SendConnect(Sim::Morb::Endpoint(host.c_str(), linkAt), idleText) || peer.FinishConnect(2000) != 0) {
        std::fprintf(stderr, "morb-client: link %lu: no connect reply\n", link);
        return 1;
    }
    // A refused open ends here: there is nothing to close.
    auto answer = Exchange(client, MORB_CMDID_OPENDSPPORT,
                           {static_cast<std::uint32_t>(link), 17, static_cast<std::uint32_t>(idle)});
    if (!answer)
        return 1;
    auto codes = Sim::Morb::Client::Codes(*answer);
    // Exchange has already turned a non-zero status into null, so the code is the part of this
    // line that can vary.
    std::printf("open link %lu: status 0x%08X code 0x%X\n", link, codes.first, codes.second);
    // The text goes out as its bare characters, without a terminating zero.
    if (!text.empty())
        peer.Write(Sim::Morb::Bytes(text.begin(), text.end()));
    Sim::Morb::Bytes data;
    // One read is made whether or not text was sent. Getting nothing is no failure: the link is
    // still closed and the exit status can be 0. The data has no terminating zero, so its size
    // limits the print; a zero byte inside would end the shown text early, while the count still
    // gives the full size.
    if (peer.Read(data, 2000) == 0)
        std::printf("received %zu bytes: %.*s\n", data.size(), static_cast<int>(data.size()),
                    reinterpret_cast<const char*>(data.data()));
    answer = Exchange(client, MORB_CMDID_CLOSEDSPPORT, {static_cast<std::uint32_t>(link)});
    if (!answer)
        return 1;
    codes = Sim::Morb::Client::Codes(*answer);
    std::printf("close link %lu: status 0x%08X code 0x%X\n", link, codes.first, codes.second);
    return 0;
}
