#pragma once

#include "Core/System/Convert.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/TimeSpan.hpp"

namespace Jvx::System::Threading {

// A time span as the milliseconds the waits take: ticks / 10,000 rounded to
// the nearest integer; outside the 32-bit range: OverflowException.
inline int SpanMilliseconds(TimeSpan const& span)
{
    return Double(static_cast<double>(span.Ticks()) / static_cast<double>(TimeSpan::TicksPerMillisecond))
        .ToInt32(*Convert::provider);
}

} // namespace Jvx::System::Threading
