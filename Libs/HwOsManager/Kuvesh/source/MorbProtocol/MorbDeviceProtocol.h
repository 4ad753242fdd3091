#pragma once
// Decoder of a remote control panel's byte stream: short frames, each led by
// a command byte, that set the values and markers of 32 slots, write an
// 8 x 40 text display and its attributes, keep a table of up to 64 display
// fields, pass an 18-byte block and poll for answers. The caller feeds the
// received bytes, then sends the answer bytes and reads the panel state.
// Frames may arrive split over any number of calls.
#include <cstdint>

struct MORBDEVICEPARAM {
    std::uint32_t Param_U32;
};

constexpr unsigned MORB_PANEL_NB_SLOT = 32;
constexpr unsigned MORB_PANEL_ROWS = 8;
constexpr unsigned MORB_PANEL_COLUMNS = 40;
constexpr unsigned MORB_PANEL_CELLS = MORB_PANEL_ROWS * MORB_PANEL_COLUMNS;
constexpr unsigned MORB_PANEL_NB_FIELD = 64;
constexpr unsigned MORB_PANEL_BLOCK_SIZE = 18;
// Answer bytes one input byte can give at most.
constexpr unsigned MORB_PANEL_ANSWER_PER_BYTE = 6;

struct MORB_PANEL_FIELD {
    std::uint8_t Row_U8;
    std::uint8_t Column_U8;
    std::uint8_t Length_U8;
    std::uint8_t Value_U8;
    std::uint8_t Kind_U8; // 1 or 2
};
static_assert(sizeof(MORB_PANEL_FIELD) == 5);

struct _MORB_REMOTE_PROTOCOL_STATE {
    std::uint32_t SelectFlag_U32;
    std::uint32_t Select_U32;
    std::uint32_t DisplayChanged_U32;
    std::uint32_t pValue_U32[MORB_PANEL_NB_SLOT];
    std::uint32_t pLevel_U32[MORB_PANEL_NB_SLOT];
    std::uint32_t pMarker_U32[MORB_PANEL_NB_SLOT];
    std::uint8_t pAttribute_U8[MORB_PANEL_CELLS];
    std::uint8_t pText_U8[MORB_PANEL_CELLS];
    std::uint32_t AnswerBPending_U32;
    std::uint32_t AnswerB_U32;
    std::uint32_t AnswerAPending_U32;
    std::uint32_t AnswerA_U32;
    std::uint32_t AnswerAtPending_U32;
    std::uint32_t Unused_U32;
    std::uint32_t AnswerAt_U32;
    std::uint32_t NbField_U32;
    MORB_PANEL_FIELD pField_X[MORB_PANEL_NB_FIELD];
    std::uint32_t BlockReceived_U32;
    std::uint8_t pBlock_U8[MORB_PANEL_BLOCK_SIZE];
    std::uint8_t Status_U8;
};

class MorbDeviceProtocol {
public:
    static constexpr unsigned FrameSize = 8192;
    static constexpr unsigned NbCode = 255;
    static constexpr unsigned NbFrameLength = 80; // command bytes 0 .. 'O'
    static constexpr std::uint32_t BadArgument = 0xC0090101;
    static constexpr std::uint32_t Refused = 0xC0090004;

    // Keeps a copy of the caller's word and sets the caller's word to 0.
    explicit MorbDeviceProtocol(MORBDEVICEPARAM* param);
    ~MorbDeviceProtocol() = default;

    // `answer` must hold 6 bytes for every input byte. 0, 0xC0090101 for an
    // absent argument or no input, 0xC0090004 for a full field table (that
    // frame is dropped, the rest decoded) or a full frame buffer.
    std::uint32_t DecodeDeviceProtocol(unsigned length, const std::uint8_t* bytes, _MORB_REMOTE_PROTOCOL_STATE* state,
                                       std::int32_t* changed, std::uint32_t* answerLength, std::uint8_t* answer);

    std::uint32_t Param() const { return mParam_U32; }
    std::uint32_t Pending() const { return mFill_U32; }

private:
    // Acts on the complete frame; false when the field table is full.
    bool Act(_MORB_REMOTE_PROTOCOL_STATE* state, bool& changed, std::uint32_t& answerLength, std::uint8_t* answer);
    void Field(_MORB_REMOTE_PROTOCOL_STATE* state, std::uint8_t kind, bool& changed, bool& refused);

    std::uint32_t mParam_U32 = 0;
    std::uint32_t mFill_U32 = 0;
    std::uint32_t mExpected_U32 = FrameSize;
    std::uint8_t mpFrame_U8[FrameSize] = {};
    std::uint32_t mTextPos_U32 = 0;
    std::uint32_t mTextCount_U32 = 0;
    std::int32_t mpSlotOfCode_S32[NbCode];
    std::uint32_t mpFrameLength_U32[NbFrameLength];
};
