#pragma once
// Logging interface that a component accepts from its owner.
#include <QRV/Generic/StackString.h>

#include <cstdarg>

namespace QRV::Generic {

class ILogger {
public:
    enum level : int { Trace = 0, Info = 1, Error = 2, Warning = 3 };

    virtual ~ILogger();

    // printf-style formatting into at most 256 characters (longer text is cut).
    static stack_string<256> FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static stack_string<256> FormatMessage(const char* format, va_list arguments);

    template <typename... Args>
    void Log(level l, const char* format, Args... arguments)
    {
        if constexpr (sizeof...(Args) == 0)
            DoLog(l, FormatMessage("%s", format));
        else
            DoLog(l, FormatMessage(format, arguments...));
    }

    // The sink, implemented by the owner.
    virtual void DoLog(level l, const stack_string<256>& message) = 0;
};

} // namespace QRV::Generic
