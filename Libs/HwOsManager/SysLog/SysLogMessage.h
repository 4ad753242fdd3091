#pragma once
// One log message as it travels from a source to a channel file: a 19-byte
// head and a NUL-terminated text of at most 199 characters, packed, in the
// host's byte order. Only the head and the used text go through the ring.
#include <cstddef>
#include <cstdint>

namespace SysLog {
constexpr unsigned ChannelCount = 350;
constexpr unsigned TextSize = 200;     // 199 characters and the NUL
constexpr unsigned HeadSize = 19;
// Criticities: 0 never logged, 1 critical, 2 normal, 3 debug.
constexpr unsigned char NoLog = 0;
constexpr unsigned char Critical = 1;
constexpr unsigned char Normal = 2;
constexpr unsigned char Debug = 3;

// "No Log", "Critical", "Normal", "Debug"; empty above 3.
const char* CriticityName(unsigned criticity);
// "C", "N", "D"; empty for any other value.
const char* CriticityLetter(unsigned criticity);
} // namespace SysLog

#pragma pack(push, 1)
class CSysLogMessage {
public:
    CSysLogMessage() { Init(); }
    CSysLogMessage& operator=(const CSysLogMessage&) = default;
    CSysLogMessage(const CSysLogMessage&) = default;

    void Init();
    // Fills the head and copies the text as it stands (at most 199
    // characters); a trailing CR LF is cut. Returns the text length.
    unsigned MakeMessage(unsigned channel, unsigned char criticity, unsigned stamp, short code,
                         short value, unsigned char flag, unsigned sequence, const char* text);
    const char* GetText() const { return mText; }
    void SetEmptyMessage()
    {
        mText[0] = '\0';
        mTextLength_U8 = 0;
    }
    void SwapFields() {}

    std::uint32_t mChannel_U32;
    std::uint8_t mCriticity_U8;
    std::uint32_t mFieldStamp_U32;
    std::int16_t mCode_S16;
    std::int16_t mValue_S16;
    std::uint8_t mFlag_U8;
    std::uint32_t mSequence_U32;
    std::uint8_t mTextLength_U8;
    char mText[SysLog::TextSize];
};
#pragma pack(pop)

static_assert(sizeof(CSysLogMessage) == 219);
static_assert(offsetof(CSysLogMessage, mFieldStamp_U32) == 5);
static_assert(offsetof(CSysLogMessage, mCode_S16) == 9);
static_assert(offsetof(CSysLogMessage, mSequence_U32) == 14);
static_assert(offsetof(CSysLogMessage, mText) == SysLog::HeadSize);
