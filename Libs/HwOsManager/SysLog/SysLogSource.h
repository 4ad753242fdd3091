#pragma once
// Abstract producer of log messages, with one channel object per channel
// bound to it.
#include "SysLogChannel.h"
#include "SysLogMessage.h"

#include <array>

class CSysLogSource {
public:
    CSysLogSource();
    virtual ~CSysLogSource() = default;
    CSysLogSource(const CSysLogSource&) = delete;
    CSysLogSource& operator=(const CSysLogSource&) = delete;

    virtual void LogMessage(unsigned channel, unsigned char criticity, short code, short value,
                            unsigned char flag, const char* format, ...)
        __attribute__((format(printf, 7, 8))) = 0;
    // Fills the record with the oldest message, or leaves it empty.
    virtual void ReadMessage(CSysLogMessage* message) = 0;
    // How full the source is, 0 to 100.
    virtual unsigned char GiveLoad() = 0;

    CSysLogChannel& Channel(unsigned channel) { return mChannels[channel]; }

private:
    std::array<CSysLogChannel, SysLog::ChannelCount> mChannels;
};
