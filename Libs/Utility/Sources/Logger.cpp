/*
 * Formats printf-style messages into a fixed string of at most 256 characters; a null format or a
 * formatting error gives an empty one.
 */
#include <QRV/Generic/Logger.h>

#include <cstdio>

namespace QRV::Generic {

ILogger::~ILogger() = default;

stack_string<256> ILogger::FormatMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    stack_string<256> out = FormatMessage(format, args);
    va_end(args);
    return out;
}

stack_string<256> ILogger::FormatMessage(const char* format, va_list arguments)
{
    char buffer[257];
    const int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", arguments);
    if (n < 0)
        return stack_string<256>();
    // vsnprintf returns the untruncated length, so 300 is cut to the 256 characters that buffer
    // holds.
    return stack_string<256>(buffer, n > 256 ? 256u : static_cast<std::size_t>(n));
}

} // namespace QRV::Generic
