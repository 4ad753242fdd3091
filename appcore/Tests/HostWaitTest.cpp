// The host loop's wait against a remote-access server on loopback: what ends
// it early, and a set of registrations that follows the server's sockets.
#include "../HostWait.h"

#include <MorbClient/ServerFixture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Sim::Morb::Client;
using Sim::Morb::ServerFixture;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using HostWaitTest = ServerFixture;

// A wait given far more than any test needs: a fault shows as a wait that
// runs out and no step asked for, not as a tight bound on time.
constexpr auto Long = 5s;

// A keep-alive on a client whose socket the set already holds ends the wait;
// the step the host then runs answers without a field.
TEST_F(HostWaitTest, AReadyClientEndsTheWaitAndAsksForTheStep)
{
    Build();
    HostWait wait(false);
    auto client = Accepted();
    server->BgTask(); // the field that gave the last step is used up
    wait.Until(Clock::now() + 1ms); // the set now holds the client
    EXPECT_FALSE(wait.TakeServerWork());
    ASSERT_EQ(client->Send(MORB_CMDID_KEEPALIVE), 0u);
    const auto start = Clock::now();
    wait.Until(start + Long);
    EXPECT_LT(Clock::now() - start, Long / 2);
    ASSERT_TRUE(wait.TakeServerWork());
    EXPECT_FALSE(wait.TakeServerWork()) << "said once";
    server->RequestStep();
    server->BgTask();
    MORB_CMD answer{};
    ASSERT_EQ(client->ReadAnswer(&answer, 2000), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
}

// A client dropped and another accepted in one step under the same
// descriptor number: the list of descriptors is the same, the kernel dropped
// the old socket's registration. The new client's command must still end the
// wait.
TEST_F(HostWaitTest, AClientDroppedAndAnotherAcceptedUnderItsNumberIsWaitedOn)
{
    Build();
    HostWait wait(false);
    std::vector<int> before;
    std::vector<int> after;
    // The first goes, the second comes; one step sees both (the dropped slot
    // comes first, its number is free when the second is accepted). Another
    // thread of the process may free a lower number meanwhile (seen once on
    // a loaded machine), which the second then takes: the case is then made
    // again from no client, a few times at most.
    std::unique_ptr<Client> first;
    std::unique_ptr<Client> next;
    bool sameNumber = false;
    for (int attempt = 0; attempt < 5 && !sameNumber; ++attempt) {
        if (next) {
            next.reset();
            ASSERT_TRUE(StepUntil([&] { return Occupied() == 0; }));
        }
        first = Accepted();
        server->BgTask();
        server->WaitDescriptors(before);
        wait.Until(Clock::now() + 1ms);
        first.reset();
        next = std::make_unique<Client>();
        ASSERT_TRUE(next->Connect(TcpEndpoint(), 2000));
        ASSERT_TRUE(StepUntil([&] { return server->TookConnection(); }));
        server->WaitDescriptors(after);
        sameNumber = after == before;
    }
    ASSERT_TRUE(sameNumber) << "the case needs the same number taken again: " << ::testing::PrintToString(before)
                            << " before, " << ::testing::PrintToString(after) << " after";
    Client& second = *next;
    ASSERT_EQ(Occupied(), 1u);
    server->BgTask();
    ASSERT_EQ(second.Send(MORB_CMDID_KEEPALIVE), 0u);
    const auto start = Clock::now();
    wait.Until(start + Long);
    EXPECT_LT(Clock::now() - start, Long / 2) << "the new socket was not waited on";
    ASSERT_TRUE(wait.TakeServerWork());
    server->RequestStep();
    server->BgTask();
    MORB_CMD answer{};
    EXPECT_EQ(second.ReadAnswer(&answer, 2000), 0u);
}

// The wake-up from another thread ends the wait and is no server work; with
// nothing at all the wait lasts until its time.
TEST_F(HostWaitTest, TheWakeUpEndsTheWaitAndNothingElseDoes)
{
    Build();
    HostWait wait(false);
    wait.Wake();
    auto start = Clock::now();
    wait.Until(start + Long);
    EXPECT_LT(Clock::now() - start, Long / 2);
    EXPECT_FALSE(wait.TakeServerWork());
    start = Clock::now();
    wait.Until(start + 30ms);
    EXPECT_GE(Clock::now() - start, 29ms) << "the drained wake-up no longer ends a wait";
    EXPECT_FALSE(wait.TakeServerWork());
}

// The look between the steps of a pass: it never waits, leaves a pending
// wake-up to the next wait, sees a command on a client accepted since the
// last wait (the set follows the server), keeps seeing it until a step reads
// it, and asks for no step by itself.
TEST_F(HostWaitTest, ALookBetweenStepsSeesACommandAndLeavesTheWakeUp)
{
    Build();
    HostWait wait(false);
    server->BgTask();
    wait.Until(Clock::now() + 1ms);
    EXPECT_FALSE(wait.ServerReady());

    wait.Wake();
    EXPECT_FALSE(wait.ServerReady()) << "the wake-up is no server work";
    auto start = Clock::now();
    wait.Until(start + Long);
    EXPECT_LT(Clock::now() - start, Long / 2) << "the look took the wake-up away from the wait";
    EXPECT_FALSE(wait.TakeServerWork());

    auto client = Accepted(); // by the fixture's steps: the set does not hold it yet
    server->BgTask();
    ASSERT_EQ(client->Send(MORB_CMDID_KEEPALIVE), 0u);
    bool seen = false;
    for (const auto until = Clock::now() + 2s; !seen && Clock::now() < until;) {
        seen = wait.ServerReady();
        if (!seen)
            std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(seen) << "the command of a client accepted since the last wait was not seen";
    EXPECT_TRUE(wait.ServerReady()) << "seen until a step reads it";
    EXPECT_FALSE(wait.TakeServerWork()) << "a look asks for no step";

    server->RequestStep();
    server->BgTask();
    MORB_CMD answer{};
    ASSERT_EQ(client->ReadAnswer(&answer, 2000), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
    EXPECT_FALSE(wait.ServerReady());
}

} // namespace
