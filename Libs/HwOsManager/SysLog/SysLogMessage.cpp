/*
 * Builds the fixed-size log record and maps criticity numbers to names and letters; a number above
 * 3 gives an empty string instead of a read past the table.
 */
#include "SysLogMessage.h"

#include <cstring>

namespace SysLog {

const char* CriticityName(unsigned criticity)
{
    static const char* const names[] = {"No Log", "Critical", "Normal", "Debug"};
    return criticity <= 3 ? names[criticity] : "";
}

const char* CriticityLetter(unsigned criticity)
{
    static const char* const letters[] = {"", "C", "N", "D"};
    return criticity <= 3 ? letters[criticity] : "";
}

} // namespace SysLog

void CSysLogMessage::Init()
{
    // Clears the whole packed record, so a fresh message has text length 0, which the server takes
    // as nothing to deliver.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

unsigned CSysLogMessage::MakeMessage(unsigned channel, unsigned char criticity, unsigned stamp,
                                     short code, short value, unsigned char flag, unsigned sequence,
                                     const char* text)
{
    mChannel_U32 = channel;
    mCriticity_U8 = criticity;
    mFieldStamp_U32 = stamp;
    mCode_S16 = code;
    mValue_S16 = value;
    mFlag_U8 = flag;
    mSequence_U32 = sequence;
    std::size_t length = 0;
    if (text != nullptr) {
        while (length < SysLog::TextSize - 1 && text[length] != '\0') {
            mText[length] = text[length];
            ++length;
        }
    }
    // length is at most 199 here, so the terminator fits the buffer. "ab\r\n" arrives with length
    // 4 and becomes "ab" with length 2.
    mText[length] = '\0';
    if (length >= 2 && mText[length - 2] == '\r' && mText[length - 1] == '\n') {
        mText[length - 2] = '\0';
        length -= 2;
    }
    mTextLength_U8 = static_cast<std::uint8_t>(length);
    return static_cast<unsigned>(length);
}
