#pragma once

#include <functional>

namespace Qrv::Tavrolix::Configuration {

// Where the IP configuration access and the bridge report: three sinks
// (critical, normal, debug), each taking a C string. The default sinks
// discard the text.
class Logger {
public:
    using Sink = std::function<void(const char*)>;

    Logger();
    Logger(Sink critical, Sink normal, Sink debug);

    void Critical(const char* text) const { critical_(text); }
    void Normal(const char* text) const { normal_(text); }
    void Debug(const char* text) const { debug_(text); }

private:
    Sink critical_;
    Sink normal_;
    Sink debug_;
};

// The process-wide logger, made on first use (safe when first calls race).
// The host installs its sinks once at start-up by assigning a new Logger
// (Log() = Logger(...)) before any other thread logs; replacing it while
// others log is not supported. Sinks are called without a lock: a sink that
// is called from several threads protects itself.
Logger& Log();

} // namespace Qrv::Tavrolix::Configuration
