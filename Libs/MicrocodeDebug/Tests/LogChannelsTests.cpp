// The chunk exchange and the log channels screen.
#include "ScreenProbes.h"
#include "DebugChunkExchange.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenLogs.h"

#include <Sim/DebugMailbox.h>
#include <Widgets.h>

#include <array>
#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace LogChannelsTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Checks how a record sent in chunks is put together, and how the log channels screen built on
// that exchange shows, edits and returns the channel settings. An incoming block has the chunk
// number in byte 0, a big-endian length in bytes 1 and 2, a handled mark in byte 3, the state in
// byte 4 and up to 1,235 data bytes from byte 5. Handling one writes the next request to the
// outgoing buffer. In the screen tests Answer passes that request to a simulated provider, so each
// refresh decides what the next block will contain.
std::array<std::uint8_t, 1240> Chunk(std::uint8_t state, std::uint8_t number, std::uint16_t length, std::uint8_t fill)
{
    std::array<std::uint8_t, 1240> block{};
    block[0] = number;
    block[1] = static_cast<std::uint8_t>(length >> 8);
    block[2] = static_cast<std::uint8_t>(length);
    block[4] = state;
    for (unsigned i = 5; i < 1240; ++i)
        block[i] = fill;
    return block;
}

struct Request {
    bool present;
    unsigned chunk;
    unsigned length;
};
// Byte 8 says whether there is a request, byte 4 holds the chunk and bytes 5 and 6 the length,
// high byte first: 0x04 and 0xD3 give 1235. With a zeroed buffer, a missing request reads as
// {false, 0, 0}.
Request RequestOf(const std::uint8_t* out)
{
    return {out[8] == 1, out[4], (unsigned(out[5]) << 8) | out[6]};
}
} // namespace

TEST(ChunkExchange, Sequences)
{
    struct Step {
        std::uint8_t state, number;
        std::uint16_t length;
        CDebugChunkExchange::Step result;
        Request request;
    };
    using S = CDebugChunkExchange::Step;
    // The steps of a case run in order on one exchange, so each expected request depends on the
    // steps before it.
    struct Case {
        const char* name;
        unsigned size;
        std::vector<Step> steps;
    };
    // A 3000-byte record is read as 1235 + 1235 + 530, and after completion chunk 0 is requested
    // again. In 2744 bytes chunk 2 has 2744 - 2 * 1235 = 274 bytes, so an answer of 262 is taken
    // but the same chunk is requested again. Chunk 1 of an 800-byte record would start at 1235,
    // past its end, so even one byte is refused.
    const Case cases[] = {
        {"an 800-byte chunk completes the table", 800, {{2, 0, 800, S::Completed, {true, 0, 800}}}},
        {"a chunk past the record is refused and the reading restarts",
         800,
         {{2, 0, 801, S::Refused, {true, 0, 800}}, {2, 1, 1, S::Refused, {true, 0, 800}}}},
        {"a length above 1,235 is refused", 5000, {{2, 0, 1236, S::Refused, {true, 0, 1235}}}},
        {"a record of several chunks",
         3000,
         {{2, 0, 1235, S::Taken, {true, 1, 1235}}, {2, 1, 1235, S::Taken, {true, 2, 530}},
          {2, 2, 530, S::Completed, {true, 0, 1235}}}},
        {"a short chunk is asked for again whole", 800, {{2, 0, 300, S::Taken, {true, 0, 800}}}},
        {"a short middle chunk is asked for again whole",
         2744,
         {{2, 1, 1235, S::Taken, {true, 2, 274}}, {2, 2, 262, S::Taken, {true, 2, 274}},
          {2, 2, 274, S::Completed, {true, 0, 1235}}}},
        {"an empty chunk starts again", 800, {{2, 0, 0, S::Completed, {true, 0, 800}}}},
        {"any other state restarts", 800, {{0, 0, 0, S::Restarted, {true, 0, 800}}, {7, 3, 9, S::Restarted, {true, 0, 800}}}},
        {"state 1 says nothing", 800, {{1, 0, 10, S::None, {false, 0, 0}}}},
    };
    for (const Case& c : cases) {
        // The chunks are filled with 0x10 plus their number, never 0xEE, so a write past the
        // record changes a guard byte.
        std::vector<std::uint8_t> record(c.size + 8, 0xEE); // guard bytes past the record
        CDebugChunkExchange exchange(record.data(), c.size);
        for (const Step& s : c.steps) {
            auto block = Chunk(s.state, s.number, s.length, static_cast<std::uint8_t>(0x10 + s.number));
            // A fresh zeroed buffer for each step, so that state 1, which writes no request, is
            // not credited with the previous one.
            std::uint8_t out[32] = {};
            EXPECT_EQ(exchange.Handle(block.data(), out), s.result) << c.name;
            const Request r = RequestOf(out);
            EXPECT_EQ(r.present, s.request.present) << c.name;
            EXPECT_EQ(r.chunk, s.request.chunk) << c.name;
            EXPECT_EQ(r.length, s.request.length) << c.name;
            EXPECT_EQ(out[7], 0) << c.name;
        }
        for (unsigned i = c.size; i < c.size + 8; ++i)
            EXPECT_EQ(record[i], 0xEE) << c.name << ": nothing written past the record";
    }
}

TEST(ChunkExchange, HandledBlockIsNotHandledTwice)
{
    std::uint8_t record[800] = {};
    CDebugChunkExchange exchange(record, sizeof record);
    auto block = Chunk(2, 0, 100, 0x55);
    std::uint8_t out[32] = {};
    EXPECT_EQ(exchange.Handle(block.data(), out), CDebugChunkExchange::Step::Taken);
    // Handle sets byte 3 of the block it is given. The second call finds the mark, returns None
    // and leaves the outgoing buffer untouched.
    EXPECT_EQ(block[3], 1) << "marked in the local copy";
    EXPECT_EQ(record[99], 0x55);
    std::uint8_t again[32] = {};
    EXPECT_EQ(exchange.Handle(block.data(), again), CDebugChunkExchange::Step::None);
    EXPECT_EQ(again[8], 0);
}

namespace {
class LogChannels : public ScreenFixture {
protected:
    // The screen is created after the base fixture is ready and released before the base is torn
    // down.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        screen = std::make_unique<CUCodeDebugScreenLogs>();
    }
    void TearDown() override
    {
        screen.reset();
        ScreenFixture::TearDown();
    }
    // One answered block from the simulated microcode, then a refresh, as
    // the browser does: the request of the last refresh goes with it.
    void Answer(int full = 0)
    {
        Sim::DebugMailbox::Input input{};
        // Copied before ClearOut wipes it. What a refresh writes therefore reaches posted one
        // Answer later, and posted.back() is the input of the latest call, not its result.
        std::copy(std::begin(out), std::end(out), input.begin());
        Sim::DebugMailbox::Block block{};
        provider(input, block);
        std::copy(block.begin(), block.end(), in);
        ClearOut();
        CUCodeDebugScreen::S_Refresh(14, full);
        posted.push_back(input);
    }

    Sim::DebugMailbox::Provider provider = Sim::DebugMailbox::ChunkedBlob(ScreenProbes::LogChannelTable());
    std::vector<Sim::DebugMailbox::Input> posted;
    ManualTicks ticks;
    std::unique_ptr<CUCodeDebugScreenLogs> screen;
};
} // namespace

TEST_F(LogChannels, ReadsTheTableAndShowsTheForm)
{
    ticks.step = 600000000; // every reading is 600 ms on
    // Each Answer sends the request left by the refresh before it, so the reading is spread over
    // several calls.
    Answer(1);
    Answer();
    Answer();
    const auto expected = ScreenProbes::LogChannelTable();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), screen->Table()));
    Answer(1);
    const Grid g = Grid::Snapshot();
    EXPECT_TRUE(MatchesGolden(g, "log-channels-form.txt"));
    EXPECT_EQ(screen->Level(2, 1)->GetSelectedIndex(), 3u);
    EXPECT_EQ(screen->Enabled(1, 0)->GetSelectedIndex(), 0u);
}

TEST_F(LogChannels, CommitSendsEveryChannelOnePerRefresh)
{
    Answer(1);
    Answer();
    screen->Key('c');
    EXPECT_EQ(screen->NextToSend(), 0u);
    std::vector<std::uint32_t> channels;
    // There are 56 channels. The extra rounds cover the one-call delay of posted and leave some at
    // the end in which nothing more may be sent.
    for (int i = 0; i < 60; ++i) {
        Answer();
        const auto& sent = posted.back();
        // Byte 9 marks a channel in the outgoing buffer, and bytes 10 to 13 hold its number as one
        // word.
        if (sent[9] == 1)
            channels.push_back(Sim::DebugMailbox::Word({sent[10], sent[11], sent[12], sent[13]}, 0));
    }
    // The exact count together with the ascending comparison rules out a channel sent twice or
    // skipped.
    ASSERT_EQ(channels.size(), 56u);
    for (std::uint32_t c = 0; c < 56; ++c)
        EXPECT_EQ(channels[c], c);
    EXPECT_EQ(posted.back()[9], 0) << "then byte 9 stays 0";
}

TEST_F(LogChannels, PagesAndEditMode)
{
    ticks.step = 600000000;
    Answer(1);
    Answer();
    // Pages are 15 channels apart: 0, 15, 30, 45. Page down goes round from 45 to 0, but page up
    // at 0 stays there.
    for (int i = 0; i < 3; ++i)
        screen->Key(276);
    EXPECT_EQ(screen->FirstChannel(), 45u);
    screen->Key(276);
    EXPECT_EQ(screen->FirstChannel(), 0u) << "PgDn from 45 shows channels 0 to 14";
    screen->Key(274);
    EXPECT_EQ(screen->FirstChannel(), 0u);
    screen->Key('e');
    EXPECT_TRUE(screen->EditMode());
    // Flipping the lowest bit swaps index 0 and 1, so the choice is sure to differ from the
    // table's value.
    screen->Enabled(0, 1)->SetSelectedIndex(screen->Enabled(0, 1)->GetSelectedIndex() ^ 1);
    const unsigned chosen = screen->Enabled(0, 1)->GetSelectedIndex();
    // These answers bring the table again. Outside edit mode they would put its value back into
    // the widget, as the end of this test shows.
    Answer();
    Answer();
    EXPECT_EQ(screen->Enabled(0, 1)->GetSelectedIndex(), chosen) << "edit mode keeps the operator's choice";
    screen->Key(276);
    EXPECT_EQ(screen->FirstChannel(), 0u) << "no scrolling while editing";
    screen->Key('E');
    Answer();
    Answer();
    EXPECT_NE(screen->Enabled(0, 1)->GetSelectedIndex(), chosen) << "the table's value again";
}

TEST_F(LogChannels, KeysAreForwardedToTheMicrocode)
{
    Answer(1);
    struct Case {
        unsigned key, sent;
    };
    // For the four 0x21xx keys the 0x2000 bit is taken off: 0x210F becomes 0x10F, which is 271.
    // 0x1051 does not have that bit and goes out unchanged.
    for (const Case& c : {Case{'R', 'R'}, Case{0x210F, 271}, Case{0x2110, 272}, Case{0x210D, 269}, Case{0x210E, 270},
                          Case{0x1051, 0x1051}}) {
        ClearOut();
        screen->Key(c.key);
        EXPECT_EQ(OutWord(0), c.sent) << c.key;
    }
}

TEST_F(LogChannels, SurvivesRandomAndSilentMicrocode)
{
    // A fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int i = 0; i < 50; ++i) {
        for (auto& b : in)
            b = static_cast<unsigned char>(random());
        CUCodeDebugScreen::S_Refresh(14, i % 7 == 0);
        const Request r = RequestOf(out);
        if (r.present) {
            // The table has 800 bytes, so whatever state or length the random block claims, a
            // request must not ask for more.
            EXPECT_LE(r.length, 800u);
        }
    }
}

}  // namespace LogChannelsTestsCases
}  // namespace
