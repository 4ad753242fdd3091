/*
 * Turns a panel's byte stream into changes of a caller-owned state record and into answer bytes.
 * Each byte is appended to a frame buffer whose first byte fixes the expected length; once that
 * many bytes are there, the frame is acted on and the buffer starts again. Fill count, expected
 * length and text position live in the object, so one decoder must see one stream in order. Field
 * frames search a table and either update an entry or add one; a full table does not stop the
 * decoding.
 */
#include "MorbDeviceProtocol.h"

#include <algorithm>
#include <iterator>
#include <utility>

MorbDeviceProtocol::MorbDeviceProtocol(MORBDEVICEPARAM* param)
{
    if (param != nullptr) {
        mParam_U32 = param->Param_U32;
        param->Param_U32 = 0;
    }
    // A command without an entry below is a frame of one byte, so an unknown byte is consumed
    // alone and the next one starts a new frame.
    std::fill(std::begin(mpFrameLength_U32), std::end(mpFrameLength_U32), 1u);
    const std::pair<unsigned char, std::uint32_t> lengths[] = {{'#', 2}, {'$', 4},  {'\'', 2}, {'(', 3},
                                                               {')', 2}, {'2', 5},  {'3', 5},   {'6', 18}};
    for (const auto& [command, frameLength] : lengths)
        mpFrameLength_U32[command] = frameLength;

    // Codes that are not mapped below, such as 0, 9, 15 and 30 to 254, share slot 31.
    std::fill(std::begin(mpSlotOfCode_S32), std::end(mpSlotOfCode_S32), 31);
    mpSlotOfCode_S32[26] = 1;
    mpSlotOfCode_S32[27] = 2;
    // Code 16 gives slot 3 and code 25 gives slot 12.
    for (int code = 16; code <= 25; ++code)
        mpSlotOfCode_S32[code] = code - 13;
    const int pairs[][2] = {{28, 13}, {29, 14}, {11, 15}, {10, 16}, {2, 17}, {1, 18}, {3, 19}, {5, 20},
                            {4, 21},  {7, 22},  {6, 23},  {8, 24},  {12, 25}, {13, 26}, {14, 27}};
    for (const auto& pair : pairs)
        mpSlotOfCode_S32[pair[0]] = pair[1];
}

std::uint32_t MorbDeviceProtocol::DecodeDeviceProtocol(unsigned length, const std::uint8_t* bytes,
                                                       _MORB_REMOTE_PROTOCOL_STATE* state, std::int32_t* changed,
                                                       std::uint32_t* answerLength, std::uint8_t* answer)
{
    // Cleared before the argument check, so that a rejected call also reports no answer bytes.
    if (answerLength != nullptr)
        *answerLength = 0;
    if (length == 0 || bytes == nullptr || state == nullptr || changed == nullptr || answerLength == nullptr ||
        answer == nullptr)
        return BadArgument;
    *changed = 0;
    if (mFill_U32 >= mExpected_U32)
        return Refused;
    std::uint32_t result = 0;
    bool anyChange = false;
    std::uint32_t out = 0;
    for (unsigned i = 0; i < length; ++i) {
        const std::uint8_t byte = bytes[i];
        mpFrame_U8[mFill_U32++] = byte;
        if (mFill_U32 == 1) {
            mTextCount_U32 = 0;
            // The table covers only bytes below NbFrameLength; the test keeps a larger byte from
            // indexing past it.
            mExpected_U32 = byte < NbFrameLength ? mpFrameLength_U32[byte] : 1;
        }
        if (mFill_U32 >= mExpected_U32) {
            // A refusal is remembered for the return value while the remaining bytes are still
            // decoded.
            if (!Act(state, anyChange, out, answer))
                result = Refused;
        }
        if (mFill_U32 >= mExpected_U32) {
            *answerLength = out;
            *changed = anyChange ? 1 : 0;
            return Refused;
        }
    }
    *answerLength = out;
    *changed = anyChange ? 1 : 0;
    return result;
}

bool MorbDeviceProtocol::Act(_MORB_REMOTE_PROTOCOL_STATE* state, bool& changed, std::uint32_t& answerLength,
                             std::uint8_t* answer)
{
    const std::uint8_t* f = mpFrame_U8;
    bool refused = false;
    bool keepOpen = false;
    switch (f[0]) {
    case '!':
        answer[answerLength++] = 'D';
        answer[answerLength++] = state->Status_U8;
        break;
    case '#':
        state->SelectFlag_U32 = 1;
        state->Select_U32 = f[1];
        changed = true;
        break;
    case '$': {
        // The code table has 255 entries, 0 to 254, so 255 would read past its end; the frame is
        // dropped without a change.
        if (f[1] == 255)
            break;
        const std::int32_t slot = mpSlotOfCode_S32[f[1]];
        const std::uint32_t v = f[2] + 256u * f[3];
        state->pValue_U32[slot] = v;
        // 0xAA and 0x55 are kept as the value but give level 0. For example '$', 16, 0xAA, 0 sets
        // slot 3 to value 170 and level 0.
        state->pLevel_U32[slot] = v == 0xAA || v == 0x55 ? 0 : v;
        state->pMarker_U32[slot] = 0xEEFF;
        changed = true;
        break;
    }
    case '\'':
        for (unsigned s = 0; s < MORB_PANEL_NB_SLOT; ++s) {
            state->pValue_U32[s] = 0;
            state->pLevel_U32[s] = 0;
            state->pMarker_U32[s] = 0xEEFF;
        }
        changed = true;
        break;
    case '(':
        // The low byte comes first: 5 and 16 give 4101 - 4096 = cell 5. A number below 4096 wraps
        // to a huge position, and the text that follows is then not stored.
        mTextPos_U32 = f[1] + 256u * f[2] - 4096u;
        break;
    case ')':
        // This frame is acted on twice. At two bytes only the count is known, so the expected
        // length grows: with a count of 3 the frame stays open until byte 5, then the text is
        // stored.
        if (mTextCount_U32 == 0) {
            mTextCount_U32 = f[1];
            mExpected_U32 = 2 + f[1];
            keepOpen = f[1] != 0;
            break;
        }
        // Text past the last cell is cut. The position does not advance, so a second text frame
        // without a new '(' overwrites the same cells.
        for (std::uint32_t i = 0; i < mTextCount_U32 && mTextPos_U32 + i < MORB_PANEL_CELLS; ++i)
            state->pText_U8[mTextPos_U32 + i] = f[2 + i];
        state->DisplayChanged_U32 = 1;
        changed = true;
        mTextCount_U32 = 0;
        break;
    case '*':
        std::fill(std::begin(state->pText_U8), std::end(state->pText_U8), ' ');
        std::fill(std::begin(state->pAttribute_U8), std::end(state->pAttribute_U8), 0);
        for (MORB_PANEL_FIELD& field : state->pField_X) {
            field.Row_U8 = 0;
            field.Column_U8 = 0;
            field.Length_U8 = 0;
            field.Value_U8 = 0;
        }
        state->NbField_U32 = 0;
        state->DisplayChanged_U32 = 1;
        changed = true;
        break;
    case '/': {
        bool any = false;
        // Each pending answer is sent once, as its flag is cleared here. All three together give 6
        // bytes, the most one input byte can produce; 'J' says that nothing was pending.
        if (state->AnswerAtPending_U32 != 0) {
            answer[answerLength++] = '@';
            answer[answerLength++] = static_cast<std::uint8_t>(state->AnswerAt_U32);
            state->AnswerAtPending_U32 = 0;
            any = true;
        }
        if (state->AnswerAPending_U32 != 0) {
            answer[answerLength++] = 'A';
            answer[answerLength++] = static_cast<std::uint8_t>(state->AnswerA_U32);
            state->AnswerAPending_U32 = 0;
            any = true;
        }
        if (state->AnswerBPending_U32 != 0) {
            answer[answerLength++] = 'B';
            answer[answerLength++] = static_cast<std::uint8_t>(state->AnswerB_U32);
            state->AnswerBPending_U32 = 0;
            any = true;
        }
        if (!any)
            answer[answerLength++] = 'J';
        break;
    }
    case '2':
    case '3':
        Field(state, f[0] == '2' ? 1 : 2, changed, refused);
        break;
    case '6':
        // The block includes the command byte, so pBlock_U8[0] is '6'. The caller must look at
        // BlockReceived_U32, since this frame does not set the changed result.
        std::copy_n(f, MORB_PANEL_BLOCK_SIZE, state->pBlock_U8);
        state->BlockReceived_U32 = 1;
        break;
    default:
        break;
    }
    if (!keepOpen)
        mFill_U32 = 0;
    return !refused;
}

void MorbDeviceProtocol::Field(_MORB_REMOTE_PROTOCOL_STATE* state, std::uint8_t kind, bool& changed, bool& refused)
{
    const std::uint8_t value = mpFrame_U8[1], length = mpFrame_U8[2], row = mpFrame_U8[3], column = mpFrame_U8[4];
    // Row, column and length come from the panel: the fill never leaves the
    // 320 attribute bytes.
    auto fill = [&] {
        // Cells are numbered row by row, so a long field runs on into the next row. Row 7, column
        // 35 starts at 315 and fills at most 5 cells.
        const unsigned start = row * MORB_PANEL_COLUMNS + column;
        for (unsigned i = 0; i < length && start + i < MORB_PANEL_CELLS; ++i)
            state->pAttribute_U8[start + i] = value;
    };
    // A caller's count above the table is taken as a full table.
    const std::uint32_t used = std::min<std::uint32_t>(state->NbField_U32, MORB_PANEL_NB_FIELD);
    for (MORB_PANEL_FIELD& field : state->pField_X) {
        // The value is not part of the key: the same place, length and kind with a new value
        // updates the entry, while another length is a new field.
        if (field.Row_U8 != row || field.Column_U8 != column || field.Length_U8 != length || field.Kind_U8 != kind)
            continue;
        if (field.Value_U8 != value) {
            field.Value_U8 = value;
            // Only kind 2 writes the attribute bytes; kind 1 is just recorded in the table.
            if (kind == 2)
                fill();
        }
        state->DisplayChanged_U32 = 1;
        changed = true;
        return;
    }
    // Tested after the search, so a full table still accepts new values for the fields it holds.
    if (used >= MORB_PANEL_NB_FIELD) {
        refused = true;
        return;
    }
    // The order must follow the declaration of MORB_PANEL_FIELD, which differs from the byte order
    // in the frame.
    state->pField_X[used] = {row, column, length, value, kind};
    state->NbField_U32 = used + 1;
    if (kind == 2)
        fill();
    state->DisplayChanged_U32 = 1;
    changed = true;
}
