// The board's genlock on its field clock: the due times of the lines at both
// rates, a change of rate, the order of a field's first-line work and the
// waiters of that field (stepped, then on real time), and the scheduling of
// the board's real-time threads.
#include <Sim/Board.h>
#include <Sim/MicrocodeFields.h>
#include <Sim/SupervisionBlock.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BoardGenlockTestsCases {

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::int64_t NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether this process may run a thread at SCHED_FIFO.
bool RealTimeAllowed()
{
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

class Genlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.LoadModule("kmd_genlock");
        fd = board.Open("/dev/genlock0", O_RDWR);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { board.Stop(); }
    // The driver's wait for a line; 0 or -1 with errno.
    int WaitFor(unsigned line, unsigned timeoutMs = 5000)
    {
        GENLOCK_WAITFORINTERRUPT_IOCTL request{};
        request.Line_U32 = line;
        request.TimeOut_U32 = timeoutMs;
        return board.Ioctl(fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &request);
    }

    Sim::Board board;
    int fd = -1;
};

} // namespace

// A field lasts 20 ms at 50 Hz and 1001/60000 s at 59.94 Hz; a line is due
// at the first nanosecond its share of the field has gone by.
TEST_F(Genlock, LinesAreDueFromTheFieldRate)
{
    struct Case {
        bool is50Hz;
        std::uint64_t from, to;
        std::int64_t ns;
    };
    for (const Case c : {Case{true, 0, 312, 20'000'000}, Case{true, 0, 1, 64'103},
                         Case{true, 312 * 5 + 6, 312 * 5 + 85, 5'064'103}, Case{true, 0, 312 * 50, 1'000'000'000},
                         Case{false, 0, 262, 16'683'334}, Case{false, 0, 262 * 60'000, 1'001'000'000'000},
                         Case{false, 262 + 6, 262 + 85, 5'030'471}}) {
        SCOPED_TRACE(std::string(c.is50Hz ? "50 Hz " : "59.94 Hz ") + std::to_string(c.from) + " -> " +
                     std::to_string(c.to));
        board.SetFieldRate(c.is50Hz);
        // The differences hold whatever the clock's origin; rounding up
        // each line's time gives at most a nanosecond either way.
        EXPECT_NEAR(board.LineDueNs(c.to) - board.LineDueNs(c.from), c.ns, 1);
    }
}

// A new rate keeps the field and the line, the line cut to the new field's
// last one.
TEST_F(Genlock, ANewRateKeepsTheFieldAndTheLine)
{
    struct Case {
        unsigned line;
        unsigned at60;
    };
    for (const Case c : {Case{100, 100}, Case{300, 261}}) {
        SCOPED_TRACE(c.line);
        board.SetFieldRate(true);
        board.AdvanceLines(board.LinesPerField() - board.CurrentLine() + 2 * board.LinesPerField() + c.line);
        const std::uint64_t field = board.FieldCount();
        board.SetFieldRate(false);
        EXPECT_EQ(board.FieldCount(), field);
        EXPECT_EQ(board.CurrentLine(), c.at60);
        board.SetFieldRate(true);
        EXPECT_EQ(board.FieldCount(), field);
        EXPECT_EQ(board.CurrentLine(), c.at60);
    }
}

// The microcode's field word of a new field is in place before anyone
// waiting for a line of that field is passed: here the field's work holds
// on until the waiter would have returned (bounded), and the waiter still
// reads the new field's word.
TEST_F(Genlock, AWaiterOfANewFieldIsPassedAfterItsFirstLineWork)
{
    std::atomic<bool> waiterDone{false};
    board.AddFieldHook([&](Sim::Board&) { WaitUntil([&] { return waiterDone.load(); }, 500ms); });
    Sim::SupervisionBlock block(board.Comram());
    Sim::MicrocodeFields fields(board, block);
    board.AdvanceLines(10);

    int result = -1;
    std::uint32_t word = 0;
    std::uint64_t field = 0;
    const std::size_t before = board.Ioctls().size();
    std::thread waiter([&] {
        result = WaitFor(6);
        word = block.Word(0);
        field = board.FieldCount();
        waiterDone = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return board.Ioctls().size() > before; }));
    std::thread clock([&] { board.AdvanceLines(board.LinesPerField()); });
    clock.join();
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(field, 1u);
    EXPECT_EQ(word, 2u) << "the field word of field 1 (it starts at 1 in field 0)";
}

// On real time: the hub's waits for lines 6 and 85, field after field. No
// wake-up comes before its line's due time, and each finds the field word
// of the field it was woken in.
TEST_F(Genlock, OnRealTimeEachWakeUpIsDueAndInStepWithTheFieldWord)
{
    Sim::SupervisionBlock block(board.Comram());
    Sim::MicrocodeFields fields(board, block);
    board.Start(true);
    const std::uint64_t lpf = board.LinesPerField();
    for (unsigned k = 0; k < 40; ++k) {
        const unsigned line = k % 2 == 0 ? 6 : 85;
        SCOPED_TRACE("wait " + std::to_string(k) + " for line " + std::to_string(line));
        ASSERT_EQ(WaitFor(line, 1000), 0);
        const std::int64_t woken = NowNs();
        // The word and the field read together: the same word before and
        // after the field count. A reader so late that it is at the next
        // field's first lines may meet that field's work under way: it
        // reads again; any other reads at once what it was woken for.
        std::uint32_t word = 0, again = 0;
        std::uint64_t field = 0, at = 0;
        for (int tries = 0; tries < 1000; ++tries) {
            word = block.Word(0);
            at = board.AbsoluteLine();
            field = at / lpf;
            again = block.Word(0);
            if (word == again && (word == field + 1 || at % lpf >= 6))
                break;
            std::this_thread::sleep_for(10us);
        }
        ASSERT_EQ(word, again);
        EXPECT_EQ(word, field + 1) << "line " << at % lpf;
        std::uint64_t target = at - at % lpf + line;
        if (target > at)
            target -= lpf;
        EXPECT_GE(woken, board.LineDueNs(target)) << "woken before its line";
    }
}

// The policy and the real-time priority of this process's thread of that
// name, from /proc (-1, -1 when there is none).
std::pair<int, int> ThreadScheduling(const std::string& name)
{
    namespace fs = std::filesystem;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line != name)
            continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // After the name in brackets: field 3 on; rt_priority is field 40,
        // policy field 41.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::vector<std::string> values;
        for (std::string value; fields >> value;)
            values.push_back(value);
        if (values.size() < 39)
            return {-1, -1};
        return {std::stoi(values[38]), std::stoi(values[37])};
    }
    return {-1, -1};
}

TEST_F(Genlock, TheBoardsRealTimeThreadsRunAboveTheHubsWhereAllowed)
{
    EXPECT_EQ(Sim::Board::RealTimePriority, 91);
    board.Start(true);
    const std::string report = board.SchedulingReport();
    if (RealTimeAllowed()) {
        EXPECT_EQ(report, "genlock and microcode responder at SCHED_FIFO priority 91");
        // Both threads, the responder from its next pass on.
        for (const char* thread : {"sim-genlock", "sim-microcode"}) {
            SCOPED_TRACE(thread);
            EXPECT_TRUE(WaitUntil([&] { return ThreadScheduling(thread) == std::pair<int, int>(SCHED_FIFO, 91); }));
        }
    } else {
        EXPECT_NE(report.find("at normal priority (SCHED_FIFO priority 91 refused: "), std::string::npos) << report;
    }
    // A responder set spinning drops to normal priority, and back.
    board.SetResponderSpinning(true);
    EXPECT_TRUE(WaitUntil([&] { return ThreadScheduling("sim-microcode").first == SCHED_OTHER; }));
    board.SetResponderSpinning(false);
    board.Stop();

    // Refused, the board runs all the same, at normal priority, and says so.
    board.RefuseRealTime(true);
    board.Start(true);
    EXPECT_EQ(board.SchedulingReport(),
              "genlock and microcode responder at normal priority (SCHED_FIFO priority 91 refused: "
              "Operation not permitted)");
    const std::uint64_t field = board.FieldCount();
    EXPECT_TRUE(WaitUntil([&] { return board.FieldCount() >= field + 2; }));
    board.Stop();

    // Stepped by hand, nothing runs on real time.
    board.Start();
    EXPECT_EQ(board.SchedulingReport(), "genlock stepped by hand, microcode responder at normal priority");
}

} // namespace BoardGenlockTestsCases
} // namespace
