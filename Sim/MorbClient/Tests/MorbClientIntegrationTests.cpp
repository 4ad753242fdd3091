// The test client against a server on loopback, stepped by its own thread as
// the hub's background task steps it, on the real clock.
#include "MorbClient/ServerFixture.h"

#include <CommandRunner.h>
#include <FileRelease.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbClientIntegrationTestsCases {

namespace {

using Sim::Morb::Bytes;
using Sim::Morb::Client;

class MorbClientIntegration : public Sim::Morb::ServerFixture {
protected:
    void SetUp() override
    {
        manualClock = false;
        ServerFixture::SetUp();
        Build(AllFlags);
        StartThread();
    }

    MORB_CMD Ask(Client& client, MORB_CMDID id, const std::vector<std::uint32_t>& args, const Bytes& payload = {})
    {
        MORB_CMD answer{};
        EXPECT_EQ(client.Send(id, args, payload), 0u);
        EXPECT_EQ(client.ReadAnswer(&answer, 5000), 0u) << "command " << id;
        EXPECT_EQ(answer.CmdId_U32, static_cast<std::uint32_t>(id));
        return answer;
    }
};

TEST_F(MorbClientIntegration, ThirtyClientsAreServedAndTheThirtyFirstIsNot)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 30; ++i) {
        clients.push_back(std::make_unique<Client>());
        ASSERT_TRUE(clients.back()->Connect(TcpEndpoint(), 2000)) << i;
    }
    ASSERT_TRUE(StepUntil([&] { return Occupied() == 30; }, 2500));
    for (auto& c : clients)
        Ask(*c, MORB_CMDID_KEEPALIVE, {});
    Client extra;
    ASSERT_TRUE(extra.Connect(TcpEndpoint(), 2000)); // the kernel queues it; the server never takes it
    ASSERT_EQ(extra.Send(MORB_CMDID_KEEPALIVE), 0u);
    MORB_CMD answer{};
    EXPECT_NE(extra.ReadAnswer(&answer, 500), 0u);
    EXPECT_EQ(Occupied(), 30u);
    // A freed slot takes it.
    clients[7]->Close();
    EXPECT_EQ(extra.ReadAnswer(&answer, 5000), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
}

TEST_F(MorbClientIntegration, KeepAliveServerParametersAndConsole)
{
    Client client;
    ASSERT_TRUE(client.Connect(TcpEndpoint(), 2000));
    Ask(client, MORB_CMDID_KEEPALIVE, {});
    const MORB_CMD params = Ask(client, MORB_CMDID_SERVERPARAM, {20000});
    EXPECT_EQ(params.PayloadSize_U32, MORB_SERVERPARAM_SIZE);
    EXPECT_EQ(MorbGetU32(params.pPayload_U8), 0x03020001u);
    const MORB_CMD screen = Ask(client, MORB_CMDID_CONSOLE, {}, Bytes{0x1B, 0x00});
    EXPECT_EQ(screen.PayloadSize_U32, MORB_CONSOLE_SIZE);
}

TEST_F(MorbClientIntegration, ALinkIsOpenedWrittenReadAndClosed)
{
    std::uint8_t snmp[MORB_SNMP_SIZE] = {};
    MorbPutU32(snmp + MORB_SNMP_PORT_TABLE_OFFSET + 64 * 2, 17);
    GL_pSnmpVarLayout_X = snmp;
    Client client;
    ASSERT_TRUE(client.Connect(TcpEndpoint(), 2000));
    Sim::Morb::LinkPeer peer;
    ASSERT_TRUE(peer.SendConnect(LinkEndpoint(2), "5000"));
    ASSERT_EQ(peer.FinishConnect(5000), 0u);
    EXPECT_NE(peer.PeerPort(), server->LinkPort(2)); // data goes to the link's own socket
    const MORB_CMD open = Ask(client, MORB_CMDID_OPENDSPPORT, {2, 17, 5000});
    EXPECT_EQ(Client::Codes(open), std::make_pair(0u, 0xF509u));
    ASSERT_EQ(peer.Write(Bytes{'p', 'i', 'n', 'g'}), 0u);
    Bytes got(16);
    std::uint32_t length = 0, status = MORB_ERR_NO_DATA;
    for (int i = 0; i < 2000 && status == MORB_ERR_NO_DATA; ++i) {
        length = 16;
        status = server->ReadRemoteIpDspPortData(2, &length, got.data());
        if (status == MORB_ERR_NO_DATA)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + length), (Bytes{'p', 'i', 'n', 'g'}));
    ASSERT_EQ(server->WriteRemoteIpDspPortData(2, 4, reinterpret_cast<const std::uint8_t*>("pong")), 0u);
    Bytes back;
    ASSERT_EQ(peer.Read(back, 5000), 0u);
    EXPECT_EQ(back, (Bytes{'p', 'o', 'n', 'g'}));
    const MORB_CMD close = Ask(client, MORB_CMDID_CLOSEDSPPORT, {2});
    EXPECT_EQ(Client::Codes(close), std::make_pair(0u, 1u));
    EXPECT_EQ(server->WriteRemoteIpDspPortData(2, 4, reinterpret_cast<const std::uint8_t*>("late")), MORB_ERR_LINK);
}

TEST_F(MorbClientIntegration, EventsArriveInOrderWithTheirSequenceNumbers)
{
    Client client;
    ASSERT_TRUE(client.Connect(TcpEndpoint(), 2000));
    Ask(client, MORB_CMDID_KEEPALIVE, {}); // somebody listens once the step counted the client
    ASSERT_TRUE(StepUntil([&] { return server->NbTcpClient() == 1; }));
    const std::uint32_t ids[] = {1, 38, 5, 35, 49, 2, 12, 38};
    // A round at a time: datagrams are not kept for a listener that falls
    // behind, and a loaded machine may let the sender run far ahead.
    for (int round = 0; round < 10; ++round) {
        for (std::uint32_t id : ids) {
            MORB_EVENT e{};
            MorbPutU32(e.pData_U8, id);
            ASSERT_EQ(server->SendMorbEvent(static_cast<unsigned>(round % 3), &e), 0u);
        }
        for (std::uint32_t id : ids) {
            MORB_EVENTNOTIFY n{};
            ASSERT_EQ(listener->Receive(&n, 5000), 0u);
            EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8), id);
            EXPECT_EQ(n.Link_U32, static_cast<std::uint32_t>(round % 3));
            EXPECT_TRUE(listener->CheckSequence(n)) << "round " << round << " id " << id;
        }
    }
}

TEST_F(MorbClientIntegration, DiscoveryAnswer)
{
    MORB_SERVERINFO info{};
    EXPECT_EQ(Sim::Morb::Discover(MgtEndpoint(), &info, 5000), 0u);
}

TEST_F(MorbClientIntegration, StatisticsFileWrittenOnExit)
{
    StopThread();
    server->ShutDown();
    server->DropStatsToFile(true);
    GL_pMorbServer_O = nullptr;
    server.reset();
    std::ifstream in(root + "/mnt/APPS/data/log/morbstats.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Exiting Tavrolix"), std::string::npos);
    EXPECT_NE(text.str().find("Event SYSTEM_INTEGRITY"), std::string::npos);
}

// Runs the program and gives its standard output and error together, and
// its exit status (-1 when it did not end normally).
std::string RunCaptured(const std::vector<std::string>& args, int& status)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        dup2(pipefd[1], STDERR_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

TEST_F(MorbClientIntegration, TheProgramByHand)
{
    QrvPlatform::ProcessCommandRunner runner;
    const std::string tcp = std::to_string(server->TcpPort());
    EXPECT_EQ(runner.Run({QRV_MORB_CLIENT_PATH, "--port", tcp, "keepalive"}), 0);
    EXPECT_EQ(runner.Run({QRV_MORB_CLIENT_PATH, "--port", tcp, "serverparam", "0"}), 0);
    EXPECT_EQ(runner.Run({QRV_MORB_CLIENT_PATH, "--port", tcp, "console"}), 0);
    EXPECT_EQ(runner.Run({QRV_MORB_CLIENT_PATH, "discover", std::to_string(server->MgtPort())}), 0);
    EXPECT_EQ(runner.Run({QRV_MORB_CLIENT_PATH, "--port", tcp, "nonsense"}), 2);
}

// Bad arguments: one line that says what is wrong, the usage and status 2,
// before any connection (a host that is not an address: that line alone);
// --help prints the usage and connects to nothing. An answer that refuses
// (a link whose protocol is not the one asked for) says its status and ends
// with status 1.
TEST_F(MorbClientIntegration, TheProgramsArguments)
{
    // Link 2 is a protocol-17 link, link 3 another protocol's.
    std::uint8_t snmp[MORB_SNMP_SIZE] = {};
    MorbPutU32(snmp + MORB_SNMP_PORT_TABLE_OFFSET + 64 * 2, 17);
    MorbPutU32(snmp + MORB_SNMP_PORT_TABLE_OFFSET + 64 * 3, 5);
    GL_pSnmpVarLayout_X = snmp;
    const std::string tcp = std::to_string(server->TcpPort());
    const std::string link2 = std::to_string(server->LinkPort(2)), link3 = std::to_string(server->LinkPort(3));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
        bool usage = true; // with status 2
    };
    const Case cases[] = {
        {{"--host", "nosuchhost.invalid", "--port", tcp, "keepalive"}, 2,
         "morb-client: --host: not an IPv4 address: nosuchhost.invalid\n", false},
        {{"--host", "127.0.0.300", "discover"}, 2, "morb-client: --host: not an IPv4 address: 127.0.0.300\n", false},
        {{"--port", tcp, "--link-port", link3, "link", "3"}, 1,
         "morb-client: link open refused: status 0xC0090215 code 0x509\n"},
        {{"--port", tcp, "--link-port", link2, "link", "2"}, 0, "close link 2: status 0x00000000"},
        {{"--port", tcp, "--link-port", "0", "link", "2"}, 2, "--link-port: not a port number: 0"},
        {{"events", "239.1.1", "5000", "127.0.0.1"}, 2, "events: not an IPv4 address: 239.1.1"},
        {{"events", "239.1.1.1", "5000", "lo"}, 2, "events: not an IPv4 address: lo"},
        {{"--port", tcp, "link", "6", "abc"}, 2, "link: not a time in ms: abc"},
        {{"--port", tcp, "link", "abc"}, 2, "link: not a link number (0 to 7): abc"},
        {{"--port", tcp, "link", "8"}, 2, "link: not a link number (0 to 7): 8"},
        {{"--port", tcp, "link"}, 2, "link: N needed"},
        {{"--port", "abc", "keepalive"}, 2, "--port: not a port number: abc"},
        {{"--port", "70000", "keepalive"}, 2, "--port: not a port number: 70000"},
        {{"--port"}, 2, "--port needs a value"},
        {{"--port", tcp, "serverparam", "-5"}, 2, "serverparam: not a time in ms: -5"},
        {{"--port", tcp, "console", "27", "x"}, 2, "console: not a key code (0 to 65535): x"},
        {{"--port", tcp, "console", "65536"}, 2, "console: not a key code (0 to 65535): 65536"},
        {{"--port", tcp, "keepalive", "1"}, 2, "keepalive: too many arguments"},
        {{"discover", "port"}, 2, "discover: not a port number: port"},
        {{"events", "239.1.1.1", "x", "127.0.0.1"}, 2, "events: not a port number: x"},
        {{"events", "239.1.1.1"}, 2, "events: GROUP PORT IFADDR needed"},
        {{}, 2, "no command"},
        // No server on port 1: --help never connects.
        {{"--port", "1", "--help"}, 0, "usage: morb-client"},
        {{"--port", "1", "console", "--help"}, 0, "usage: morb-client"},
        {{"--port", "1", "keepalive"}, 1, "cannot connect to 127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {QRV_MORB_CLIENT_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        int status = -2;
        const std::string out = RunCaptured(args, status);
        const std::string what = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(status, c.status) << what << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << what << "\n" << out;
        if (c.status == 2) {
            EXPECT_EQ(out.find("usage: morb-client") != std::string::npos, c.usage) << what << "\n" << out;
        }
        if (c.status == 2 && !c.usage) {
            EXPECT_EQ(out, c.says) << "one line alone";
        }
        if (c.status == 1) {
            EXPECT_EQ(out.find("open link"), std::string::npos) << "a refused open is no open\n" << out;
        }
        if (c.status != 1) {
            EXPECT_EQ(out.find("cannot connect"), std::string::npos) << what << "\n" << out;
        }
    }
}

// The soak against this server, on a root whose figures file stands still
// (a run killed outright left it) or is rewritten as a live run's is: the
// interrupts too late are "?" in every row of the first, with the reason
// once, and a number in every row of the second.
TEST_F(MorbClientIntegration, TheSoakTakesTheFiguresOnlyFromAFileThatMoves)
{
    const std::string figures = root + "/mnt/APPS/data/sim/figures";
    std::filesystem::create_directories(root + "/mnt/APPS/data/sim");
    // Rewritten as a run rewrites it, the file it replaces freed by the
    // releasing thread: a rename that freed it here waited, under load, on a
    // disk that discards what it frees, longer than a sample, and the file
    // stood still.
    auto write = [&](unsigned fields) {
        const std::string temporary = figures + ".tmp";
        std::ofstream(temporary) << "fields " << fields << "\ntoo-late 2 3\ntimeouts 0 0\ndivergence 0\n";
        EXPECT_EQ(QrvPlatform::FileRelease::Rename(temporary.c_str(), figures.c_str()), 0) << std::strerror(errno);
    };
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "a file that moves" : "a file that stands still");
        write(4242);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (unsigned fields = 4243; moving && !done.load(); fields += 10) {
                write(fields);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        int status = -2;
        const std::string out = RunCaptured({QRV_MORB_SOAK_PATH, "--pid", std::to_string(::getpid()), "--root", root,
                                             "--port", std::to_string(server->TcpPort()), "--seconds", "3",
                                             "--sample", "1", "--clients", "1", "--rate", "2", "--answers",
                                             root + "/answers.csv"},
                                            status);
        done = true;
        writer.join();
        EXPECT_TRUE(status == 0 || status == 1) << out;
        const auto rows = Sim::Morb::SoakSampleRows(out);
        for (const Sim::Morb::SoakRow& row : rows)
            EXPECT_EQ(row.fields[7], moving ? "5" : "?") << row.line; // TooLate
        EXPECT_GE(rows.size(), 2u) << out;
        std::size_t told = 0;
        for (std::size_t at = out.find("TooLate ?:"); at != std::string::npos; at = out.find("TooLate ?:", at + 1))
            ++told;
        EXPECT_EQ(told, moving ? 0u : 1u) << out;
        EXPECT_EQ(out.find("did not move since the last reading (fields 4242)") != std::string::npos, !moving) << out;
    }
}

// A run too short for a trend (a sample a second for 2 s, or 3 s: the
// warm-up and at most one sample after it) says so, which is no finding, and
// judges the rest: status 0 on a clean run, 1 with the finding it has, and
// four samples make a trend.
TEST_F(MorbClientIntegration, ASoakTooShortForTrendsSaysSoAndJudgesTheRest)
{
    struct Case {
        const char* seconds;
        const char* log; // the run's only log file
        int status;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"2", "Save Complete (1)\n", 0,
         {"[--] too short for the trends of memory, descriptors and threads: 2 samples, at least 4 needed (4 s at "
          "one sample every 1 s)",
          "[ok] saves completed: 1", "[ok] supervisor alarms in the logs: 0", "nothing to report"}},
        {"3", "Save Complete (1)\n", 0, {"too short for the trends of memory, descriptors and threads: 3 samples"}},
        {"2", "ALARM Irq divergence\nSave Complete (1)\n", 1,
         {"too short for the trends", "[!] supervisor alarms in the logs: 1", "see the [!] lines"}},
        {"4", "Save Complete (1)\n", -1, {"] resident memory ", "] threads "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + " s, log " + c.log);
        const std::string folder = root + "/short-" + c.seconds + "-" + std::to_string(c.status);
        const std::string logs = folder + "/mnt/APPS/data/log";
        std::filesystem::create_directories(logs);
        std::ofstream(logs + "/tvq_general.log") << c.log;
        // The run writes its log: the soak takes the counts of a file it holds open.
        const int held = ::open((logs + "/tvq_general.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(held, 0);
        int status = -2;
        const std::string out =
            RunCaptured({QRV_MORB_SOAK_PATH, "--pid", std::to_string(::getpid()), "--root", folder, "--port",
                         std::to_string(server->TcpPort()), "--seconds", c.seconds, "--sample", "1", "--clients",
                         "1", "--rate", "2", "--answers", folder + "/answers.csv"},
                        status);
        ::close(held);
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status) << out;
        }
        for (const std::string& text : c.says) {
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        }
        EXPECT_EQ(out.find("too short") == std::string::npos, c.status < 0) << out;
    }
}

// The run's folder (its root, logs and answers) removed while the soak goes
// on: the answers are written again whole at the end, and the figures of the
// logs, which the run (this process) still writes where nobody reads them,
// are "?" with the reason, each a finding of the verdict.
TEST_F(MorbClientIntegration, TheSoakKeepsItsAnswersAndTakesNoUnreadLogForAClean)
{
    const std::string folder = root + "/soak-run";
    const std::string logs = folder + "/root/mnt/APPS/data/log";
    std::filesystem::create_directories(logs);
    std::ofstream(logs + "/tvq_general.log") << "Save Complete (1)\n";
    const int held = ::open((logs + "/tvq_general.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string answers = folder + "/answers.csv";
    std::atomic<bool> done{false};
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        // The folder goes once the file holds answers.
        for (int i = 0; i < 5000 && !done.load(); ++i) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(answers, ec);
            if (!ec && size > 100) {
                std::filesystem::remove_all(folder, ec);
                removed = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int status = -2;
    const std::string out = RunCaptured({QRV_MORB_SOAK_PATH, "--pid", std::to_string(::getpid()), "--root",
                                         folder + "/root", "--port", std::to_string(server->TcpPort()), "--seconds",
                                         "3", "--sample", "1", "--clients", "1", "--rate", "5", "--answers", answers},
                                        status);
    done = true;
    remover.join();
    ::close(held);
    ASSERT_TRUE(removed.load()) << out;
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("answers file " + answers + " was removed during the run: written again whole"),
              std::string::npos)
        << out;
    for (const char* finding : {"[!] supervisor alarms in the logs: ? (the log folder ",
                                "[!] saves completed: ? (the log folder ", "[!] thumbnail write errors: ? ("})
        EXPECT_NE(out.find(finding), std::string::npos) << finding << "\n" << out;
    // Every answer of the table is a line of the file, after its header.
    long told = 0;
    std::istringstream table(out.substr(out.find("Answers by kind")));
    std::string line;
    std::getline(table, line);
    std::getline(table, line);
    while (std::getline(table, line) && !line.empty()) {
        std::istringstream fields(line);
        std::string kind, answered, failed;
        fields >> kind;
        if (kind == "link")
            fields >> kind;
        fields >> answered >> failed;
        told += std::stol(answered) + std::stol(failed);
    }
    std::ifstream file(answers);
    std::getline(file, line);
    EXPECT_EQ(line, "seconds,kind,client,latency_ms,ok,error");
    long lines = 0;
    while (std::getline(file, line))
        ++lines;
    EXPECT_GT(told, 0) << out;
    EXPECT_EQ(lines, told) << out;
}

} // namespace

}  // namespace MorbClientIntegrationTestsCases
}  // namespace
