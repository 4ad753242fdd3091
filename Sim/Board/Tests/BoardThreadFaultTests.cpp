// A thread of the simulated board whose work lets an exception out stops as
// the microcode's would, the fault told once under the thread's name; the
// board still stops and joins its threads.
#include <Sim/Board.h>

#include <QrvTest/ThreadFaults.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BoardThreadFaultTestsCases {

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QrvTest::ThreadFaults faults;
        std::atomic<bool> armed{false};
        Sim::Board board;
        c.install(board, armed);
        board.Start(c.realTimeGenlock);
        armed = true;
        faults.WaitForOne();
        const auto stopping = std::chrono::steady_clock::now();
        board.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
        EXPECT_EQ(faults.Faults(), std::vector<std::string>{c.told}) << "told once, the thread gone";
    }
}

} // namespace BoardThreadFaultTestsCases
} // namespace
