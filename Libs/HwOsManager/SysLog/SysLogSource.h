#pragma once
// Producers and consumers of log messages: a source hands out messages, a
// destination (a channel file) writes them; a channel object binds a channel
// number to its source.
#include "SysLogMessage.h"

#include <array>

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
    unsigned Channel() const { return mChannel_U32; }

private:
    std::uint32_t mChannel_U32 = 0;
    CSysLogSource* mpSource = nullptr;
};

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

class CSysLogDestination {
public:
    virtual ~CSysLogDestination() = default;
    // Returns the text length written (0 for an empty message).
    virtual unsigned WriteMessage(CSysLogMessage* message) = 0;
    virtual bool IsReadyForReceiving() const = 0;
    virtual void Flush() = 0;
};
