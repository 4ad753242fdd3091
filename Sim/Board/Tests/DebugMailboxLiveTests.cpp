// The simulated microcode's debug answers from the board's own figures: the
// interrupts' field and line counters moving with the fields, the tasks'
// counters and the uptime, the task list in chunks under its synchro byte,
// the profilers' hits and the SDTI area's reference.
#include <Sim/Board.h>
#include <Sim/DebugMailbox.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugMailboxLiveTestsCases {

namespace {

class LiveAnswers : public ::testing::Test {
protected:
    void SetUp() override { Sim::DebugFixtures::InstallLive(mailbox, board, nullptr); }
    std::uint8_t* Area() { return reinterpret_cast<std::uint8_t*>(board.Comram()) + Sim::DebugMailbox::Offset; }
    std::uint32_t Be32(const std::uint8_t* at)
    {
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
    }
    void PutBe32(std::uint8_t* at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    // The PC's request for a data id (the input block's byte 4 as given),
    // answered by one pass of the microcode; the answer's word `k`.
    bool Ask(std::int32_t id, std::uint8_t inputByte4 = 0)
    {
        PutBe32(Area(), static_cast<std::uint32_t>(id));
        Area()[1248 + 4] = inputByte4;
        PutBe32(Area() + 4, 0xFFFFFFFFu);
        return mailbox.Poll() && Be32(Area() + 4) == static_cast<std::uint32_t>(id);
    }
    std::uint32_t Word(unsigned k) { return Be32(Area() + 8 + 4 * k); }
    std::uint32_t At(unsigned offset) { return Be32(Area() + 8 + offset); }
    std::string Name(unsigned slot)
    {
        const char* text = reinterpret_cast<const char*>(Area() + 8 + 37 + 93 * slot + 20);
        return std::string(text, strnlen(text, 16));
    }

    Sim::Board board;
    Sim::DebugMailbox mailbox{board, false};
};

} // namespace

// "1 1 0": the field interrupt counts the board's fields, the line interrupt
// its lines; two answers fields apart differ by those fields. A field is
// missed only when its work ran after the next field had started.
TEST_F(LiveAnswers, InterruptCountersMoveWithTheFields)
{
    for (int field = 0; field < 5; ++field)
        board.AdvanceLines(board.LinesPerField());
    board.AdvanceLines(7);
    ASSERT_TRUE(Ask(1));
    EXPECT_EQ(Word(0), 0u) << "the interrupts' kind";
    EXPECT_EQ(Word(1), 2u) << "FIELD first";
    EXPECT_EQ(Word(2), 5u);
    EXPECT_EQ(Word(3), 20'000u) << "a field's period while none was measured";
    EXPECT_EQ(Word(4), 20'000u);
    EXPECT_EQ(Word(5), 5u) << "fields worked";
    EXPECT_EQ(Word(6), 0u) << "fields missed";
    EXPECT_EQ(Word(9), 3u) << "LINE second";
    EXPECT_EQ(Word(10), 5u * board.LinesPerField() + 7);
    EXPECT_EQ(Word(14), 0u) << "lines missed";

    // 250 fields in one step: the work of all but the last ran after the
    // next field's start.
    board.AdvanceLines(250 * board.LinesPerField());
    ASSERT_TRUE(Ask(1));
    EXPECT_EQ(Word(2), 255u);
    EXPECT_EQ(Word(5), 255u);
    EXPECT_EQ(Word(6), 249u);
    EXPECT_EQ(Word(10), 255u * board.LinesPerField() + 7);
}

// "1 0 0": the uptime since the board started; the tasks in two chunks, the
// next one once the PC gave back the synchro of the last; the mailbox task
// counting the passes that took a post.
TEST_F(LiveAnswers, TasksComeInChunksUnderTheSynchroByte)
{
    board.Start();
    ASSERT_TRUE(Ask(0, 0));
    const std::uint8_t first = Area()[8 + 16];
    EXPECT_EQ(Name(0), "tIdle");
    EXPECT_EQ(Name(1), "tMailbox");
    EXPECT_EQ(Name(2), "tField");
    // Not taken yet (another byte given back): the same chunk again.
    ASSERT_TRUE(Ask(0, static_cast<std::uint8_t>(first + 7)));
    EXPECT_EQ(Area()[8 + 16], first);
    EXPECT_EQ(Name(0), "tIdle");
    // Taken: the next chunk, the list's end after the save task.
    ASSERT_TRUE(Ask(0, first));
    EXPECT_NE(Area()[8 + 16], first);
    EXPECT_EQ(Name(0), "tDataSave");
    EXPECT_EQ(At(37 + 93), 0xFFFFFFFFu);

    // A post the responder takes shows in the mailbox task's count.
    auto* window = reinterpret_cast<std::uint8_t*>(board.Comram());
    const auto busy = [&] {
        // On to a fresh first chunk: the mailbox task is its second.
        Ask(0, Area()[8 + 16]);
        if (Name(0) != "tIdle")
            Ask(0, Area()[8 + 16]);
        EXPECT_EQ(Name(1), "tMailbox");
        return At(37 + 93 + 41);
    };
    const std::uint32_t before = busy();
    std::atomic_ref<std::uint8_t>(window[COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_COMMAND]).store(160);
    std::atomic_ref<std::uint8_t>(window[COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS]).store(COMRAM_STATUS_PENDING);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::atomic_ref<std::uint8_t>(window[COMRAM_MAILBOX_OFFSET + COMRAM_ZONE_STATUS]).load() ==
               COMRAM_STATUS_PENDING &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_GT(busy(), before);
    board.Stop();
}

// "1 3 0": the profilers' hits are the fields the board worked; "1 1 7": the
// SDTI information area says the link is locked, in phase, its global
// reference the field counter.
TEST_F(LiveAnswers, ProfilerHitsAndTheSdtiReferenceFollowTheFields)
{
    for (int field = 0; field < 4; ++field)
        board.AdvanceLines(board.LinesPerField());
    ASSERT_TRUE(Ask(28));
    EXPECT_EQ(Word(0), 0u) << "the profilers first";
    const unsigned record = 89; // "RT IN point", absolute
    EXPECT_EQ(At(record + 4), 0u);
    EXPECT_EQ(At(record + 24), 4u) << "hits";
    const std::uint8_t* infos = reinterpret_cast<const std::uint8_t*>(board.Comram()) + 0x1290;
    std::uint32_t reference = 0;
    std::memcpy(&reference, infos + 18, sizeof reference);
    EXPECT_EQ(reference, 4u);
    EXPECT_EQ(infos[26], 1) << "locked";
    EXPECT_EQ(infos[28], 1) << "in phase";
}

TEST_F(LiveAnswers, UptimeIsTheBoardsSinceItStarted)
{
    ASSERT_TRUE(Ask(0));
    EXPECT_EQ(At(12), 0u) << "not started";
    board.Start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool moved = false;
    while (!moved && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        moved = Ask(0) && At(12) >= 1;
    }
    EXPECT_TRUE(moved) << "a second after the start";
    board.Stop();
}

// "1 3 0" follows the fields: in every turn of 28 answers each profiler and
// VCNT monitor record comes with the fields worked by then (hits 0 only for
// the two items this server does not run), and one block of each other kind
// comes once a turn, so the command tables fill too.
TEST_F(LiveAnswers, StatisticsRenewEveryMovingRecordOnceATurn)
{
    constexpr unsigned Turn = 28;
    std::set<unsigned> commands;
    for (unsigned turn = 1; turn <= 40; ++turn) {
        board.AdvanceLines(board.LinesPerField());
        std::map<unsigned, std::uint32_t> moving; // kind * 256 + record: hits
        unsigned others[8] = {};
        for (unsigned answer = 0; answer < Turn; ++answer) {
            ASSERT_TRUE(Ask(28));
            const unsigned kind = Word(0);
            ASSERT_LT(kind, 8u);
            for (unsigned r = 0; r < 7 && kind < 6; ++r) {
                if (kind == 0) {
                    const unsigned o = 89 + 28 * r;
                    moving[At(o) * 43 + At(o + 4)] = At(o + 24);
                } else if (kind <= 2) {
                    const unsigned o = 89 + 20 * r;
                    moving[kind * 256 + At(o)] = At(o + 16);
                } else if (kind == 3) {
                    commands.insert(At(89 + 20 * r));
                }
            }
            if (kind >= 3)
                ++others[kind];
        }
        ASSERT_EQ(moving.size(), 86u + 32u + 32u) << "turn " << turn;
        for (const auto& [record, hits] : moving) {
            const unsigned item = record < 256 ? record % 43 : record % 256;
            const bool idle = record < 256 && (item == 3 || item == 16);
            EXPECT_EQ(hits, idle ? 0u : turn) << "turn " << turn << " record " << record;
        }
        for (unsigned kind = 3; kind < 8; ++kind)
            EXPECT_EQ(others[kind], 1u) << "turn " << turn << " kind " << kind;
    }
    EXPECT_EQ(commands.size(), 256u) << "the call-time table filled a block a turn";
}

// A screen polled for as long as the run lasts: the recorded requests keep
// the recent ones only, the last one asked always among them.
TEST_F(LiveAnswers, RecordedRequestsStayBoundedUnderEndlessPolling)
{
    const std::size_t asked = 3 * Sim::Board::RecordingLogMax;
    for (std::size_t i = 0; i < asked; ++i)
        ASSERT_TRUE(Ask(1, static_cast<std::uint8_t>(i))) << "request " << i;
    EXPECT_EQ(mailbox.Answers(), asked);
    const std::vector<Sim::DebugMailbox::Input> inputs = mailbox.Inputs();
    ASSERT_FALSE(inputs.empty());
    EXPECT_LT(inputs.size(), Sim::Board::RecordingLogMax);
    EXPECT_EQ(inputs.back()[4], static_cast<std::uint8_t>(asked - 1)) << "the last request is kept";
}

} // namespace DebugMailboxLiveTestsCases
} // namespace
