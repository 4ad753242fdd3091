/*
 * Formats driver messages and passes them to the installed sink, or to syslog while none is set.
 */
#include "DeviceLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Qrv::Device {

void SyslogSink::Write(int level, const char* text)
{
    static std::once_flag opened;
    // Runs once, before the first message; openlog keeps the identity pointer, so the string must
    // stay alive, as a literal does.
    std::call_once(opened, [] { openlog("GenlockDriverApi::GenlockDriverApi", LOG_CONS | LOG_PID, LOG_USER); });
    syslog(level, "%s", text);
}

namespace {
SyslogSink g_syslog;
std::atomic<ILogSink*> g_sink{nullptr};
} // namespace

ILogSink& LogSink()
{
    ILogSink* sink = g_sink.load();
    return sink != nullptr ? *sink : g_syslog;
}

void InstallLogSink(ILogSink* sink)
{
    g_sink.store(sink);
}

void LogText(int level, const char* format, ...)
{
    // Longer messages are cut to 511 characters plus the terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogSink().Write(level, text);
}

} // namespace Qrv::Device
