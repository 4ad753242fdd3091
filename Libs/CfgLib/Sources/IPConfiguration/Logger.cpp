/*
 * Builds a logger whose three sinks can be called from the start, since calling an empty
 * std::function throws, and holds the one shared instance.
 */
#include "IPConfiguration/Logger.h"

#include <utility>

namespace Qrv::Tavrolix::Configuration {

namespace {

void Discard(const char*) {}

} // namespace

Logger::Logger() : critical_(&Discard), normal_(&Discard), debug_(&Discard) {}

Logger::Logger(Sink critical, Sink normal, Sink debug)
    : critical_(std::move(critical)), normal_(std::move(normal)), debug_(std::move(debug))
{
}

Logger& Log()
{
    static Logger instance;
    return instance;
}

} // namespace Qrv::Tavrolix::Configuration
