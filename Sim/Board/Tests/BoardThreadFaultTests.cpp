// A thread of the simulated board whose work lets an exception out stops as
// the microcode's would, the fault told once under the thread's name; the
// board still stops and joins its threads.
#include <Sim/Board.h>

#include <ThreadFault.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BoardThreadFaultTestsCases {

namespace {

std::mutex g_lock;
std::vector<std::string> g_faults;

void Record(const char* thread, const char* what)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_faults.push_back(std::string(thread) + ": " + what);
}

std::vector<std::string> Faults()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_faults;
}

} // namespace

TEST(BoardThreadFault, AThreadThatThrowsStopsAndTheBoardStillStops)
{
    struct Case {
        const char* name;
        bool realTimeGenlock;
        // Installs work on the thread that throws once `armed` is set.
        std::function<void(Sim::Board&, std::atomic<bool>& armed)> install;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"the microcode responder", false,
         [](Sim::Board& board, std::atomic<bool>& armed) {
             board.AddPollHook([&armed](Sim::Board&) {
                 if (armed.load())
                     throw std::runtime_error("scripted fault");
             });
         },
         "sim-microcode: scripted fault"},
        {"the genlock", true,
         [](Sim::Board& board, std::atomic<bool>& armed) {
             board.AddFieldHook([&armed](Sim::Board&) {
                 if (armed.load())
                     throw std::runtime_error("scripted fault");
             });
         },
         "sim-genlock: scripted fault"},
    };
    QrvPlatform::SetThreadFaultHook(&Record);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(g_lock);
            g_faults.clear();
        }
        std::atomic<bool> armed{false};
        Sim::Board board;
        c.install(board, armed);
        board.Start(c.realTimeGenlock);
        armed = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Faults().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto stopping = std::chrono::steady_clock::now();
        board.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
        EXPECT_EQ(Faults(), std::vector<std::string>{c.told}) << "told once, the thread gone";
    }
    QrvPlatform::SetThreadFaultHook(nullptr);
}

} // namespace BoardThreadFaultTestsCases
} // namespace
