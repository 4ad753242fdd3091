// The board's genlock as tests script it (no genlock, a work that ends
// late), the microcode's per-field work on the field hook, and a shutdown
// that never completes.
#include <Sim/Board.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeFields.h>
#include <Sim/MicrocodeInformation.h>
#include <Sim/SupervisionBlock.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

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
