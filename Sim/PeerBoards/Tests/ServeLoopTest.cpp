// A command board's thread sleeps until a request or its stop: idle, it
// wakes not at all; every connection's requests are served, over TCP and
// UDP, as connections come and go; its stop ends the wait at once.
#include <QRV/SockApi/Cmd.h>
#include <Sim/PeerBoards/CommandBoard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ServeLoopTestCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;
using Sim::PeerBoards::CommandBoard;
namespace Mem = QRV::Generic::Memory;

std::string Text(const Mem::Descriptor& d) { return std::string(reinterpret_cast<const char*>(d.GetPointer()), d.GetSize()); }

Mem::SgList<1> Data(const char* text)
{
    Mem::SgList<1> l;
    l.Add({text, static_cast<std::uint32_t>(std::strlen(text))});
    return l;
}

// The voluntary switches (sleeps ended) of this process's threads of that
// name, summed; -1 when there is none.
long long WakeUps(const std::string& name)
{
    long long sum = -1;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name)
            continue;
        std::ifstream status(task.path() / "status");
        const std::string key = "voluntary_ctxt_switches:";
        while (std::getline(status, line)) {
            if (line.compare(0, key.size(), key) == 0)
                sum = (sum < 0 ? 0 : sum) + std::stoll(line.substr(key.size()));
        }
    }
    return sum;
}

std::unique_ptr<CommandBoard> EchoBoard(const Endpoint& endpoint, int& port)
{
    auto board = std::make_unique<CommandBoard>();
    board->Register(1, [](const unsigned char* d, unsigned n, Mem::IWritable& reply) { return reply.Add(d, n); });
    port = board->Start(endpoint);
    return board;
}

TEST(CommandBoardThread, AnIdleBoardSleepsUntilARequestAndItsStopEndsTheWait)
{
    int port = 0;
    auto board = EchoBoard("tcp://127.0.0.1:0", port);
    ASSERT_GT(port, 0);
    CmdClient client;
    ASSERT_TRUE(client.Connect(make_endpoint("tcp", "127.0.0.1", port)));
    ASSERT_EQ(Text(client.SendSynchronous(1, Data("one"), 2s)), "one");
    // A thread that waits with a period wakes a few times in half a
    // second; one that sleeps until a request does not wake at all.
    const long long before = WakeUps("sim-cmdboard");
    ASSERT_GE(before, 0) << "the board's thread is named sim-cmdboard";
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(WakeUps("sim-cmdboard") - before, 2);
    EXPECT_EQ(Text(client.SendSynchronous(1, Data("two"), 2s)), "two");
    board->Stop();
    EXPECT_EQ(WakeUps("sim-cmdboard"), -1) << "the thread ended";
    EXPECT_EQ(client.SendSynchronous(1, Data("three"), 200ms).GetPointer(), nullptr);
}

TEST(CommandBoardThread, EveryConnectionIsServedAsConnectionsComeAndGo)
{
    int port = 0;
    auto board = EchoBoard("tcp://127.0.0.1:0", port);
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<CmdClient>> clients;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<CmdClient>());
            ASSERT_TRUE(clients.back()->Connect(make_endpoint("tcp", "127.0.0.1", port)));
        }
        // In turn, each one's request answered on its own connection.
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const std::string text = "c" + std::to_string(i);
            EXPECT_EQ(Text(clients[i]->SendSynchronous(1, Data(text.c_str()), 2s)), text);
        }
        // The first one goes; the others are still served after it.
        clients.erase(clients.begin());
        EXPECT_EQ(Text(clients.back()->SendSynchronous(1, Data("after"), 2s)), "after");
    }
}

TEST(CommandBoardThread, AUdpBoardIsServedAndStopped)
{
    int port = 0;
    auto board = EchoBoard("udp://127.0.0.1:0", port);
    ASSERT_GT(port, 0);
    CmdClient client;
    ASSERT_TRUE(client.Connect(make_endpoint("udp", "127.0.0.1", port)));
    for (const char* text : {"a", "bb", "ccc"})
        EXPECT_EQ(Text(client.SendSynchronous(1, Data(text), 2s)), text);
    board->Stop();
    EXPECT_EQ(WakeUps("sim-cmdboard"), -1);
}

} // namespace ServeLoopTestCases
} // namespace
