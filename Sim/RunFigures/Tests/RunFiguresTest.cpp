// The simulated run's processor time split as the idle test and the
// benchmark read it: threads by their names (a name may hold spaces and
// brackets), the stand-ins' apart, the children's processes on their own.
#include <Sim/RunFigures.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RunFiguresTestCases {

namespace Figures = Sim::RunFigures;
using namespace std::chrono_literals;

// Spins until it has used `ms` of its own processor time.
void Burn(int ms)
{
    timespec start{}, now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    do {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000 < ms);
}

TEST(RunFigures, TheNamesSayWhatIsAStandIn)
{
    const struct {
        const char* name;
        bool standIn;
    } table[] = {{"sim-microcode", true}, {"sim-", true}, {"appcore", false}, {"ItRTPrc", false},
                 {"xsim-genlock", false}, {"SIM-genlock", false}, {"", false}};
    for (const auto& row : table)
        EXPECT_EQ(Figures::IsStandIn(row.name), row.standIn) << row.name;
}

TEST(RunFigures, EachThreadsTimeGoesToItsPartAndTheChildrensToTheirs)
{
    Figures::Sample before, after;
    std::atomic<bool> go{false}, end{false};
    std::atomic<int> burnt{0};
    // Names with a space and brackets, as a stat line may show them. Each
    // lives on until the last sample: a thread gone is not counted.
    auto named = [&](const char* name, int ms) {
        return std::thread([&, name, ms] {
            pthread_setname_np(pthread_self(), name);
            while (!go.load())
                std::this_thread::sleep_for(1ms);
            Burn(ms);
            ++burnt;
            while (!end.load())
                std::this_thread::sleep_for(1ms);
        });
    };
    std::thread standIn = named("sim-a) (b", 60);
    std::thread product = named("work (x)", 30);
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(Figures::Take(getpid(), before));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Burn(80);
        pause();
        _exit(0);
    }
    go = true;
    for (int i = 0; i < 5000 && burnt.load() < 2; ++i)
        std::this_thread::sleep_for(1ms);
    // The child has used its time when its figure reaches it (bounded).
    Figures::Shares shares;
    for (int i = 0; i < 500; ++i) {
        // A failed reading still ends the child and the threads below.
        const bool taken = Figures::Take(getpid(), after);
        EXPECT_TRUE(taken);
        if (!taken)
            break;
        shares = Figures::Between(before, after);
        if (shares.children.percent * shares.seconds * 10 >= 70)
            break;
        std::this_thread::sleep_for(10ms);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    end = true;
    standIn.join();
    product.join();
    const auto ms = [&](const Figures::Usage& part) { return part.percent * shares.seconds * 10; };
    ASSERT_EQ(shares.byName.count("sim-a) (b"), 1u);
    ASSERT_EQ(shares.byName.count("work (x)"), 1u);
    EXPECT_GE(ms(shares.byName["sim-a) (b"]), 55);
    EXPECT_GE(ms(shares.byName["work (x)"]), 25);
    EXPECT_GE(ms(shares.standIns), 55);
    EXPECT_GE(ms(shares.product), 25) << "the other thread is the product's";
    // The child's processor time is counted in ticks of 10 ms.
    EXPECT_GE(ms(shares.children), 70);
    EXPECT_EQ(shares.byName.count("(main)"), 1u);
    EXPECT_NEAR(shares.WholePercent(), shares.product.percent + shares.standIns.percent + shares.children.percent,
                1e-9);
}

TEST(RunFigures, AProcessThatIsGoneGivesNoSample)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    Figures::Sample sample;
    EXPECT_FALSE(Figures::Take(child, sample));
}

} // namespace RunFiguresTestCases
} // namespace
