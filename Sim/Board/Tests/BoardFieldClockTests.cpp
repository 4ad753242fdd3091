// The board's genlock as tests script it (no genlock, a work that ends
// late), its field clock (the lines' due times at both rates, a change of
// rate, a field's first-line work before the waiters of that field, stepped
// and on real time), the scheduling of the board's real-time threads, the
// microcode's per-field work on the field hook, and a shutdown that never
// completes.
#include <Sim/Board.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeFields.h>
#include <Sim/MicrocodeInformation.h>
#include <Sim/SupervisionBlock.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BoardFieldClockTestsCases {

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

class FieldClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.LoadModule("kmd_genlock");
        fd = board.Open("/dev/genlock0", O_RDWR);
        ASSERT_GE(fd, 0);
        board.AddFieldHook([this](Sim::Board&) { ++hookRuns; });
    }
    // Waits for `line` on a thread of its own; returns once the wait is
    // taken (the board logs the request under the lock the wait holds).
    std::thread Waiter(unsigned line, int& result)
    {
        const std::size_t before = board.Ioctls().size();
        std::thread waiter([this, line, &result] { result = WaitFor(line, 5000); });
        EXPECT_TRUE(WaitUntil([&] { return board.Ioctls().size() > before; }));
        return waiter;
    }
    // The genlock driver's wait for a line; 0 or -1 with errno.
    int WaitFor(unsigned line, unsigned timeoutMs)
    {
        GENLOCK_WAITFORINTERRUPT_IOCTL request{};
        request.Line_U32 = line;
        request.TimeOut_U32 = timeoutMs;
        return board.Ioctl(fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &request);
    }

    Sim::Board board;
    int fd = -1;
    std::atomic<unsigned> hookRuns{0};
};

TEST_F(FieldClock, WithoutGenlockNoLineEverComes)
{
    board.StopGenlock(true);
    board.AdvanceLines(10 * board.LinesPerField());
    EXPECT_EQ(board.FieldCount(), 0u);
    EXPECT_EQ(board.CurrentLine(), 0u);
    EXPECT_EQ(hookRuns.load(), 0u);
    errno = 0;
    EXPECT_EQ(WaitFor(6, 30), -1);
    EXPECT_EQ(errno, ETIMEDOUT);

    // On real time too; started again, it runs.
    board.Start(true);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(board.FieldCount(), 0u);
    board.StopGenlock(false);
    EXPECT_TRUE(WaitUntil([&] { return board.FieldCount() >= 2; }));
    board.Stop();
}

// A work started at the waited line that ends at another: within the field
// (a late blanking work) or in the next one (a late command work).
TEST_F(FieldClock, AScriptedWorkEndsAtTheChosenLine)
{
    struct Case {
        unsigned waited, after;
        unsigned fieldsCrossed;
    };
    for (const Case c : {Case{6, 90, 0}, Case{85, 10, 1}, Case{85, 85, 0}}) {
        SCOPED_TRACE(std::to_string(c.waited) + " -> " + std::to_string(c.after));
        // Start each case at line 0 of a field.
        board.AdvanceLines(board.LinesPerField() - board.CurrentLine());
        const std::uint64_t field = board.FieldCount();
        const unsigned runs = hookRuns.load();
        board.ScriptLineAfterWait(c.waited, c.after);
        int result = 1;
        std::thread waiter = Waiter(c.waited, result);
        board.AdvanceLines(c.waited);
        waiter.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(board.CurrentLine(), c.after);
        EXPECT_EQ(board.FieldCount(), field + c.fieldsCrossed);
        EXPECT_EQ(hookRuns.load(), runs + c.fieldsCrossed);
    }
    // A script is taken once: the next wait for line 6 leaves the clock alone.
    board.AdvanceLines(board.LinesPerField() - board.CurrentLine());
    int result = 1;
    std::thread waiter = Waiter(6, result);
    board.AdvanceLines(6);
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(board.CurrentLine(), 6u);
}

// A board's microcode misses a field only when the field's work has not run
// before the next field starts: stepped, when one step crosses a field's
// start and reaches the next one's. A work that ends late within the next
// field is no miss.
TEST_F(FieldClock, AFieldIsMissedOnlyWhenItsWorkRunsAfterTheNextFieldStarts)
{
    const unsigned lpf = board.LinesPerField();
    struct Case {
        const char* what;
        std::vector<unsigned> steps;
        std::pair<unsigned, unsigned> script; // (waited, after); waited 0: none
        std::uint64_t worked, missed;
    };
    const Case cases[] = {
        {"field by field", {lpf, lpf, lpf}, {0, 0}, 3, 0},
        {"line by line over a field start", {lpf - 1, 1, 1}, {0, 0}, 1, 0},
        {"to the last line of the next field", {2 * lpf - 1}, {0, 0}, 1, 0},
        {"two field starts in one step", {2 * lpf}, {0, 0}, 2, 1},
        {"three field starts and 40 lines in one step", {3 * lpf + 40}, {0, 0}, 3, 2},
        {"a work from line 85 ending at line 84 of the next field", {85}, {85, 84}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from line 0 of a field.
        board.AdvanceLines(lpf - board.CurrentLine());
        const Sim::Board::Activity before = board.GetActivity();
        if (c.script.first != 0) {
            board.ScriptLineAfterWait(c.script.first, c.script.second);
            int result = 1;
            std::thread waiter = Waiter(c.script.first, result);
            board.AdvanceLines(c.steps.front());
            waiter.join();
            ASSERT_EQ(result, 0);
        } else {
            for (unsigned step : c.steps)
                board.AdvanceLines(step);
        }
        const Sim::Board::Activity after = board.GetActivity();
        EXPECT_EQ(after.fieldsWorked - before.fieldsWorked, c.worked);
        EXPECT_EQ(after.missedFields - before.missedFields, c.missed);
    }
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

// A field lasts 20 ms at 50 Hz and 1001/60000 s at 59.94 Hz; a line is due
// at the first nanosecond its share of the field has gone by.
TEST_F(FieldClock, LinesAreDueFromTheFieldRate)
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
TEST_F(FieldClock, ANewRateKeepsTheFieldAndTheLine)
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
TEST_F(FieldClock, AWaiterOfANewFieldIsPassedAfterItsFirstLineWork)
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
        result = WaitFor(6, 5000);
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
TEST_F(FieldClock, OnRealTimeEachWakeUpIsDueAndInStepWithTheFieldWord)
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

// On real time, a line first asked while the genlock already sleeps towards
// a later one is passed at its own time by its waiter, not when the genlock
// comes to that later line: a waiter is woken once, by its own timer, for a
// line of the field under way. Each round asks a line the genlock has not
// known before, 30 lines (about 2 ms) before the last line it knows past
// line 100. A waiter held up that long would return as late as the
// genlock's pass, so one such line on time is asked; waits passed by the
// genlock alone are never on time. A line once asked is known to the
// genlock, so each is asked once; a loaded machine that holds the test past
// the line it meant to ask makes that round ask nothing, and the line is
// asked in a later field (a hundred rounds at most).
TEST_F(FieldClock, OnRealTimeALineAskedLateIsPassedAtItsTimeByItsOwnWaiter)
{
    board.Start(true);
    const std::uint64_t lpf = board.LinesPerField();
    ASSERT_EQ(WaitFor(310, 1000), 0);
    const unsigned lines[] = {280, 250, 220, 190, 160, 130};
    std::size_t next = 0;
    int onTime = 0;
    for (unsigned round = 0; round < 100 && next < std::size(lines) && onTime == 0; ++round) {
        ASSERT_EQ(WaitFor(100, 1000), 0);
        const unsigned line = lines[next];
        const std::uint64_t asked = board.AbsoluteLine();
        if (asked % lpf + 10 >= line)
            continue;
        ++next;
        ASSERT_EQ(WaitFor(line, 1000), 0);
        const std::uint64_t returned = board.AbsoluteLine();
        const std::uint64_t target = asked - asked % lpf + line;
        EXPECT_GE(returned, target) << "returned before its line";
        onTime += returned < target + 30 ? 1 : 0;
    }
    EXPECT_GT(next, 0u) << "every round was held past the line it meant to ask";
    EXPECT_GE(onTime, 1);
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

TEST_F(FieldClock, TheBoardsRealTimeThreadsRunAboveTheHubsWhereAllowed)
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

// The pipe's records as the microcode wrote them: the text of each.
std::vector<std::string> PipeTexts(Sim::Board& board)
{
    const auto* window = reinterpret_cast<const std::uint8_t*>(board.Comram());
    const std::size_t pipe = offsetof(_MMAP_COMRAM, SysLog) + offsetof(SYSLOG_DATA, pipe);
    std::vector<std::string> texts;
    std::uint32_t at = board.ReadPosition();
    const std::uint32_t end = board.WritePosition();
    while (at != end) {
        auto byte = [&](std::uint32_t k) { return window[pipe + (at + k) % SYSLOG_PIPE_SIZE]; };
        const std::uint32_t size = std::uint32_t{byte(0)} << 24 | std::uint32_t{byte(1)} << 16 |
                                   std::uint32_t{byte(2)} << 8 | byte(3);
        if (size < SYSLOG_PACKET_HEAD_SIZE || size > sizeof(SYSLOG_PACKET))
            break;
        std::string text;
        for (std::uint32_t k = SYSLOG_PACKET_HEAD_SIZE; k < size; ++k)
            text.push_back(static_cast<char>(byte(k)));
        texts.push_back(text);
        at = (at + size) % SYSLOG_PIPE_SIZE;
    }
    return texts;
}

TEST_F(FieldClock, TheMicrocodeTicksAndLogsEveryHundredFields)
{
    Sim::SupervisionBlock block(board.Comram());
    {
        Sim::MicrocodeFields fields(board, block);
        EXPECT_EQ(block.Word(0), 1u);
        board.AdvanceLines(250 * board.LinesPerField());
        EXPECT_EQ(fields.Fields(), 250u);
        EXPECT_EQ(block.Word(0), 251u);
        EXPECT_EQ(PipeTexts(board), (std::vector<std::string>{"field tick 101", "field tick 201"}));
        EXPECT_EQ(fields.LinesLost(), 0u);
        // The block's script holds: frozen, the tick stands still.
        block.SetScript(Sim::SupervisionBlock::Script::Frozen);
        board.AdvanceLines(10 * board.LinesPerField());
        EXPECT_EQ(block.Word(0), 251u);
    }
    // Gone, its hook does nothing.
    block.SetScript(Sim::SupervisionBlock::Script::Steady);
    board.AdvanceLines(100 * board.LinesPerField());
    EXPECT_EQ(block.Word(0), 251u);
    EXPECT_EQ(PipeTexts(board).size(), 2u);
}

// The field's work never waits for the PC's reader of the pipe (it runs on
// the genlock's real-time thread): while the reader holds the pipe the line
// waits, and it goes in at the first field after.
TEST_F(FieldClock, AFieldsLogLineWaitsForTheReaderWithoutHoldingTheField)
{
    Sim::SupervisionBlock block(board.Comram());
    Sim::MicrocodeFields fields(board, block);
    board.AdvanceLines(99 * board.LinesPerField());
    std::atomic<bool> done{false};
    std::thread clock;
    {
        ComramProxy::LockedComram reader(*board.Proxy());
        clock = std::thread([&] {
            board.AdvanceLines(board.LinesPerField());
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done.load(); })) << "the field waited for the reader";
        EXPECT_TRUE(PipeTexts(board).empty());
    }
    clock.join();
    board.AdvanceLines(board.LinesPerField());
    EXPECT_EQ(PipeTexts(board), (std::vector<std::string>{"field tick 101"}));
    EXPECT_EQ(fields.LinesLost(), 0u);
}

TEST_F(FieldClock, ALogLineNotInWhenTheNextIsDueIsLost)
{
    Sim::SupervisionBlock block(board.Comram());
    Sim::MicrocodeFields fields(board, block);
    board.StallWriter(true);
    board.AdvanceLines(150 * board.LinesPerField());
    EXPECT_EQ(fields.LinesLost(), 0u) << "the line of field 100 still waits";
    board.AdvanceLines(50 * board.LinesPerField());
    EXPECT_EQ(fields.LinesLost(), 1u);
    board.StallWriter(false);
    board.AdvanceLines(board.LinesPerField());
    EXPECT_EQ(PipeTexts(board), (std::vector<std::string>{"field tick 201"}));
}

// The PC's side of command 82 in the mailbox.
class Shutdown : public ::testing::Test {
protected:
    void SetUp() override { board.Start(); }
    void TearDown() override { board.Stop(); }
    std::atomic_ref<std::uint8_t> Byte(std::size_t offset)
    {
        return std::atomic_ref<std::uint8_t>(reinterpret_cast<std::uint8_t*>(board.Comram())[offset]);
    }
    void PostShutDown()
    {
        Byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_COMMAND).store(Sim::MicrocodeInformation::ShutDownCommand);
        Byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS).store(COMRAM_STATUS_PENDING);
    }
    std::uint8_t Status() { return Byte(COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS).load(); }

    Sim::Board board;
    Sim::Microcode microcode{board};
    Sim::MicrocodeInformation information{microcode};
};

TEST_F(Shutdown, ProgressStallsWithALongShutdownTime)
{
    information.SetShutdownTime(std::chrono::hours(1));
    PostShutDown();
    ASSERT_TRUE(WaitUntil([&] { return Status() == 0; }));
    EXPECT_TRUE(information.ShutdownStarted());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(information.ShutdownProgress(), 0u);
}

TEST_F(Shutdown, ASilentCommandNeverStartsIt)
{
    Sim::Microcode::Script silent;
    silent.silent = true;
    microcode.SetScript(Sim::MicrocodeInformation::ShutDownCommand, silent);
    PostShutDown();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Status(), COMRAM_STATUS_PENDING);
    EXPECT_FALSE(information.ShutdownStarted());
    EXPECT_EQ(information.ShutdownProgress(), 0u);
}

TEST_F(Shutdown, OtherwiseItCompletes)
{
    information.SetShutdownTime(20ms);
    PostShutDown();
    EXPECT_TRUE(WaitUntil([&] { return information.ShutdownProgress() == Sim::MicrocodeInformation::ShutdownDone; }));
}

} // namespace

}  // namespace BoardFieldClockTestsCases
}  // namespace
