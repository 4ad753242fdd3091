#pragma once
// Log sink of the socket library and of the board links built on it.
#include <QRV/Generic/StackString.h>

#include <cstdarg>

namespace QRV::SockApi {

class ILogger {
public:
    enum level : int { debug = 0, information = 1, error = 2 };

    virtual ~ILogger();
    virtual void DoLog(level l, const QRV::Generic::stack_string<256>& text) = 0;
    virtual level GetLevel() const = 0;

    static QRV::Generic::stack_string<256> FormatMessage(const char* format, ...)
        __attribute__((format(printf, 1, 2)));
    static QRV::Generic::stack_string<256> FormatMessage(const char* format, va_list arguments);

    // Formats and hands the text to DoLog; the level is not filtered here.
    template <typename... Args>
    void Log(level l, const char* format, Args... arguments)
    {
        if constexpr (sizeof...(Args) == 0)
            DoLog(l, FormatMessage("%s", format));
        else
            DoLog(l, FormatMessage(format, arguments...));
    }
};

} // namespace QRV::SockApi
