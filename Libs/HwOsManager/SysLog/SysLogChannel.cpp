#include "SysLogChannel.h"

#include "SysLogSource.h"

#include <cstdarg>
#include <cstdio>

void CSysLogChannel::LogMessage(unsigned char criticity, short code, short value, unsigned char flag,
                                const char* format, ...)
{
    if (mpSource == nullptr) {
        return;
    }
    char text[SysLog::TextSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    mpSource->LogMessage(mChannel_U32, criticity, code, value, flag, "%s", text);
}
