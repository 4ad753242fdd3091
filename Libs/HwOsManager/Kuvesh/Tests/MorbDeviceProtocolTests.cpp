// The remote-panel decoder: frames split across calls, slots, text, fields,
// answers, and panel bytes that would write past the display arrays.
#include "MorbDeviceProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbDeviceProtocolTestsCases {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    std::uint32_t status = 0;
    // Starts at -1, a value no test expects, so a call that returns without writing it fails any
    // check for 0 or 1.
    std::int32_t changed = -1;
    Bytes answer;
};

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whole states are compared with memcmp, so bytes the decoder leaves alone must start out
        // equal.
        state = std::make_unique<_MORB_REMOTE_PROTOCOL_STATE>();
        std::memset(state.get(), 0, sizeof *state);
        MORBDEVICEPARAM param{0x1234};
        decoder = std::make_unique<MorbDeviceProtocol>(&param);
        EXPECT_EQ(param.Param_U32, 0u);
        EXPECT_EQ(decoder->Param(), 0x1234u);
    }
    // Runs one call on the fixture's decoder and state, so a frame left unfinished by one Feed is
    // completed by the next.
    Decoded Feed(const Bytes& bytes)
    {
        Decoded r;
        // One '/' can bring back six bytes, so the room grows with the input. The extra byte keeps
        // the buffer from being empty, as a null answer pointer is refused.
        r.answer.assign(bytes.size() * MORB_PANEL_ANSWER_PER_BYTE + 1, 0xEE);
        std::uint32_t length = 0;
        r.status = decoder->DecodeDeviceProtocol(static_cast<unsigned>(bytes.size()), bytes.data(), state.get(),
                                                 &r.changed, &length, r.answer.data());
        r.answer.resize(length);
        return r;
    }
    std::unique_ptr<_MORB_REMOTE_PROTOCOL_STATE> state;
    std::unique_ptr<MorbDeviceProtocol> decoder;
};

TEST_F(DecoderTest, BadArguments)
{
    std::uint8_t byte = '!', answer[6];
    std::int32_t changed = 0;
    // Starts at 9 so that the check for 0 proves a refused call still resets the length.
    std::uint32_t length = 9;
    EXPECT_EQ(decoder->DecodeDeviceProtocol(0, &byte, state.get(), &changed, &length, answer), 0xC0090101u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(decoder->DecodeDeviceProtocol(1, nullptr, state.get(), &changed, &length, answer), 0xC0090101u);
    EXPECT_EQ(decoder->DecodeDeviceProtocol(1, &byte, nullptr, &changed, &length, answer), 0xC0090101u);
    EXPECT_EQ(decoder->DecodeDeviceProtocol(1, &byte, state.get(), nullptr, &length, answer), 0xC0090101u);
    EXPECT_EQ(decoder->DecodeDeviceProtocol(1, &byte, state.get(), &changed, nullptr, answer), 0xC0090101u);
    EXPECT_EQ(decoder->DecodeDeviceProtocol(1, &byte, state.get(), &changed, &length, nullptr), 0xC0090101u);
    MorbDeviceProtocol without(nullptr);
    EXPECT_EQ(without.Param(), 0u);
}

TEST_F(DecoderTest, SlotsSplitAcrossCalls)
{
    // A slot frame is '$', a code and a 16-bit value, low byte first. The lone '$' is held back
    // until the next call completes it: code 26 is slot 1, and 0x55, 0x00 gives 0x0055.
    Decoded r = Feed({'$'});
    EXPECT_EQ(r.changed, 0);
    r = Feed({26, 0x55, 0x00});
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(state->pValue_U32[1], 0x55u);
    EXPECT_EQ(state->pLevel_U32[1], 0u);
    EXPECT_EQ(state->pMarker_U32[1], 0xEEFFu);
    struct Case {
        std::uint8_t code;
        int slot;
    };
    // Codes follow no fixed offset to their slots (26 is 1, but 28 is 13), and both 0 and 200 are
    // expected in slot 31. The value 0x1234 also reaches the level, unlike 0x55 above.
    const Case cases[] = {{27, 2}, {16, 3}, {25, 12}, {28, 13}, {11, 15}, {14, 27}, {0, 31}, {200, 31}};
    for (const Case& c : cases) {
        Feed({'$', c.code, 0x34, 0x12});
        EXPECT_EQ(state->pValue_U32[c.slot], 0x1234u) << int(c.code);
        EXPECT_EQ(state->pLevel_U32[c.slot], 0x1234u) << int(c.code);
    }
    r = Feed({'$', 255, 1, 1});
    EXPECT_EQ(r.changed, 0);
    // This frame zeroes the value and puts 0xEEFF in the marker of every slot, including those no
    // frame has addressed.
    Feed({'\'', 0});
    for (unsigned s = 0; s < MORB_PANEL_NB_SLOT; ++s) {
        EXPECT_EQ(state->pValue_U32[s], 0u);
        EXPECT_EQ(state->pMarker_U32[s], 0xEEFFu);
    }
    r = Feed({'#', 9});
    EXPECT_EQ(state->SelectFlag_U32, 1u);
    EXPECT_EQ(state->Select_U32, 9u);
}

TEST_F(DecoderTest, TextAtPositionAndClippedAtTheEnd)
{
    // The position is a 16-bit word, low byte first, less 4,096: 0x1028 gives 40. The ')' frame
    // carries a count and then that many characters.
    Decoded r = Feed({'(', 0x28, 0x10, ')', 3, 'a', 'b', 'c'});
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(state->pText_U8 + 40), 3), "abc");
    EXPECT_EQ(state->DisplayChanged_U32, 1u);
    Feed({'(', 0x3E, 0x11}); // 318
    // The position outlives the call that set it. x and y fill the last cells, 318 and 319; z
    // would land on 320 and is dropped, yet the frame still counts as a change.
    Feed({')', 3, 'x', 'y'});
    r = Feed({'z'});
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(state->pText_U8[318], 'x');
    EXPECT_EQ(state->pText_U8[319], 'y');
    Feed({'(', 0x00, 0x00}); // below 4,096: a huge position, nothing written
    r = Feed({')', 2, 'q', 'q'});
    EXPECT_EQ(r.changed, 1);
    r = Feed({')', 0});
    EXPECT_EQ(r.changed, 0); // a complete frame with no effect
    EXPECT_EQ(decoder->Pending(), 0u);
}

TEST_F(DecoderTest, PollAnswers)
{
    struct Case {
        bool at, a, b;
        Bytes answer;
    };
    // Pending answers go out in the order '@', 'A', 'B', each with only the low byte of its value,
    // so 0x133 is sent as 0x33. With none pending the answer is 'J'. A poll clears the flags, so
    // an answer goes out once.
    const Case cases[] = {
        {false, false, true, {'B', 0x22}},
        {false, false, false, {'J'}},
        {true, true, false, {'@', 0x33, 'A', 0x11}},
        {true, true, true, {'@', 0x33, 'A', 0x11, 'B', 0x22}},
    };
    for (const Case& c : cases) {
        state->AnswerAtPending_U32 = c.at;
        state->AnswerAt_U32 = 0x133;
        state->AnswerAPending_U32 = c.a;
        state->AnswerA_U32 = 0x11;
        state->AnswerBPending_U32 = c.b;
        state->AnswerB_U32 = 0x22;
        EXPECT_EQ(Feed({'/'}).answer, c.answer);
        EXPECT_EQ(state->AnswerAtPending_U32 + state->AnswerAPending_U32 + state->AnswerBPending_U32, 0u);
    }
    state->Status_U8 = 0x5A;
    EXPECT_EQ(Feed({'!', '/'}).answer, (Bytes{'D', 0x5A, 'J'}));
}

TEST_F(DecoderTest, FieldsAndTheFullTable)
{
    // After the attribute come length, row and column, on rows of 40 cells: 2 * 40 + 10 = 90, so a
    // length of 4 fills cells 90 to 93.
    Decoded r = Feed({'3', 7, 4, 2, 10});
    EXPECT_EQ(r.changed, 1);
    for (int i = 90; i < 94; ++i)
        EXPECT_EQ(state->pAttribute_U8[i], 7) << i;
    EXPECT_EQ(state->pAttribute_U8[94], 0);
    EXPECT_EQ(state->NbField_U32, 1u);
    r = Feed({'3', 7, 4, 2, 10});
    EXPECT_EQ(r.changed, 1); // same again: no new field, still a change
    EXPECT_EQ(state->NbField_U32, 1u);
    Feed({'2', 9, 4, 2, 10}); // kind 1: a field of its own, no attributes
    EXPECT_EQ(state->NbField_U32, 2u);
    EXPECT_EQ(state->pAttribute_U8[90], 7);
    // These 62 distinct fields and the two above fill the table of 64.
    for (int i = 2; i < 64; ++i)
        ASSERT_EQ(Feed({'2', 1, 1, 0, static_cast<std::uint8_t>(i)}).status, 0u);
    EXPECT_EQ(state->NbField_U32, 64u);
    const auto before = *state;
    // The 65th field is refused and the table stays as it was. The error is still in the status at
    // the end of the call, although the '#' frame after it is carried out.
    r = Feed({'2', 1, 1, 1, 1, '#', 4});
    EXPECT_EQ(r.status, 0xC0090004u);
    EXPECT_EQ(std::memcmp(before.pField_X, state->pField_X, sizeof before.pField_X), 0);
    EXPECT_EQ(state->Select_U32, 4u); // decoding went on
    // Clearing resets the count, text and attributes but not the kinds, so entries at or above
    // NbField_U32 can hold old data.
    Feed({'*'});
    EXPECT_EQ(state->NbField_U32, 0u);
    EXPECT_EQ(state->pText_U8[0], ' ');
    EXPECT_EQ(state->pAttribute_U8[90], 0);
    EXPECT_EQ(state->pField_X[0].Kind_U8, 2); // kinds are left
}

// Row, column and length come from the panel: the attribute fill stops at
// the end of the 320 bytes; a caller's field count above 64 is taken as 64.
TEST_F(DecoderTest, PanelBytesNeverWritePastTheDisplay)
{
    struct Case {
        std::uint8_t length, row, column;
        unsigned firstWritten;
    };
    // firstWritten is row * 40 + column, or 320 when no cell is hit: 7 * 40 + 39 = 319 leaves one
    // cell, 7 * 40 = 280 leaves 40 of the 200 asked for, and 8 * 40 = 320 is already outside.
    const Case cases[] = {{255, 7, 39, 319}, {255, 255, 255, 320}, {200, 7, 0, 280}, {10, 8, 0, 320}};
    for (const Case& c : cases) {
        std::memset(state.get(), 0, sizeof *state);
        Feed({'3', 0x5A, c.length, c.row, c.column});
        for (unsigned i = 0; i < MORB_PANEL_CELLS; ++i)
            ASSERT_EQ(state->pAttribute_U8[i], i >= c.firstWritten ? 0x5A : 0) << i;
        EXPECT_EQ(state->pText_U8[0], 0); // the array after the attributes is untouched
    }
    std::memset(state.get(), 0, sizeof *state);
    state->NbField_U32 = 1000;
    EXPECT_EQ(Feed({'2', 1, 1, 1, 1}).status, 0xC0090004u);
    EXPECT_EQ(state->BlockReceived_U32, 0u);
}

TEST_F(DecoderTest, BlockAndBytesWithoutAction)
{
    // The frame is 18 bytes long and is stored with its leading '6'. Its arrival shows in
    // BlockReceived_U32, not in changed.
    Bytes block = {'6'};
    for (int i = 1; i < 18; ++i)
        block.push_back(static_cast<std::uint8_t>(i));
    Decoded r = Feed(block);
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(state->BlockReceived_U32, 1u);
    EXPECT_EQ(Bytes(state->pBlock_U8, state->pBlock_U8 + 18), block);
    const auto before = *state;
    r = Feed({'"', '%', '0', 'P', 0xFF, 0x80});
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.changed, 0);
    EXPECT_TRUE(r.answer.empty());
    EXPECT_EQ(std::memcmp(&before, state.get(), sizeof before), 0);
    EXPECT_EQ(decoder->Pending(), 0u);
}

// A stream cut anywhere decodes to the same state as in one call.
TEST_F(DecoderTest, StreamsCutAtRandomPoints)
{
    std::mt19937 random(40);
    // Command bytes mixed with arguments that give them an effect, such as 0x28, 0x10 for position
    // 40 or 26 for slot 1. About a third of the stream is fully random, to reach odd codes and
    // lengths.
    const Bytes alphabet = {'!', '#', '$', '\'', '(', ')', '*', '/', '2', '3', '6', 'P', 26, 3, 0x10, 0x28, 7};
    for (int round = 0; round < 200; ++round) {
        Bytes stream;
        for (int i = 0; i < 300; ++i)
            stream.push_back(random() % 3 == 0 ? static_cast<std::uint8_t>(random())
                                               : alphabet[random() % alphabet.size()]);
        auto whole = std::make_unique<_MORB_REMOTE_PROTOCOL_STATE>();
        std::memset(whole.get(), 0, sizeof *whole);
        // A decoder keeps an unfinished frame between calls, so both runs need a fresh one each
        // round.
        MorbDeviceProtocol one(nullptr);
        Bytes answer(stream.size() * MORB_PANEL_ANSWER_PER_BYTE);
        std::int32_t changed = 0;
        std::uint32_t length = 0;
        one.DecodeDeviceProtocol(static_cast<unsigned>(stream.size()), stream.data(), whole.get(), &changed, &length,
                                 answer.data());
        Bytes wholeAnswer(answer.begin(), answer.begin() + length);

        std::memset(state.get(), 0, sizeof *state);
        MorbDeviceProtocol cut(nullptr);
        decoder.reset(new MorbDeviceProtocol(nullptr));
        Bytes pieces;
        for (std::size_t at = 0; at < stream.size();) {
            // Pieces are 1 to 7 bytes, so a complete '6' frame of 18 bytes always spans at least
            // three calls.
            const std::size_t n = std::min<std::size_t>(1 + random() % 7, stream.size() - at);
            Decoded r = Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                               stream.begin() + static_cast<std::ptrdiff_t>(at + n)));
            pieces.insert(pieces.end(), r.answer.begin(), r.answer.end());
            at += n;
        }
        ASSERT_EQ(std::memcmp(whole.get(), state.get(), sizeof *whole), 0) << round;
        ASSERT_EQ(pieces, wholeAnswer) << round;
    }
}

} // namespace

}  // namespace MorbDeviceProtocolTestsCases
}  // namespace
