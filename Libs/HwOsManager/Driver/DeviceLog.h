#pragma once
// The driver front ends' log: one line per message to the system log, under
// the identity "GenlockDriverApi::GenlockDriverApi" (console fallback,
// process id, user facility). Tests install a recording sink, so nothing
// reaches the machine's log from a test.
#include <syslog.h>

namespace Qrv::Device {

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(int level, const char* text) = 0;
};

class SyslogSink : public ILogSink {
public:
    void Write(int level, const char* text) override;
};

ILogSink& LogSink();
void InstallLogSink(ILogSink* sink);

// Formats a constant format into one line and hands it to the sink.
void LogText(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Qrv::Device
