#pragma once
// A channel number bound to its source, so that a caller can keep a channel
// object instead of a number.
#include <cstdarg>
#include <cstdint>

class CSysLogSource;

class CSysLogChannel {
public:
    CSysLogChannel() = default;
    CSysLogChannel(CSysLogSource* source, unsigned channel) : mChannel_U32(channel), mpSource(source) {}
    void Bind(CSysLogSource* source, unsigned channel)
    {
        mpSource = source;
        mChannel_U32 = channel;
    }
    // Formats into 200 bytes and logs the text through the source as "%s".
    void LogMessage(unsigned char criticity, short code, short value, unsigned char flag,
                    const char* format, ...) __attribute__((format(printf, 6, 7)));
    void VLogMessage(unsigned char criticity, short code, short value, unsigned char flag, const char* format,
                     va_list args);
    unsigned Channel() const { return mChannel_U32; }

private:
    std::uint32_t mChannel_U32 = 0;
    CSysLogSource* mpSource = nullptr;
};
