/*
 * Turns a printf-style call into one finished text and hands it to the bound source; an unbound
 * channel drops the message.
 */
#include "SysLogChannel.h"

#include "SysLogSource.h"

#include <cstdarg>
#include <cstdio>

void CSysLogChannel::LogMessage(unsigned char criticity, short code, short value, unsigned char flag,
                                const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLogMessage(criticity, code, value, flag, format, args);
    va_end(args);
}

void CSysLogChannel::VLogMessage(unsigned char criticity, short code, short value, unsigned char flag,
                                 const char* format, va_list args)
{
    if (mpSource == nullptr) {
        return;
    }
    char text[SysLog::TextSize] = {};
    std::vsnprintf(text, sizeof text, format, args);
    // Passing the text through "%s" keeps a percent sign in it from being read as a format again.
    mpSource->LogMessage(mChannel_U32, criticity, code, value, flag, "%s", text);
}
