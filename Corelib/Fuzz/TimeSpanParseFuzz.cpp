// TimeSpan text: Parse either succeeds or raises a library exception, and
// what ToString writes of any parsed value parses back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Core/System/Exception.hpp"
#include "Core/System/String.hpp"
#include "Core/System/TimeSpan.hpp"

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace Jvx::System;
    Exception::stackTraceEnabled = false;
    std::string bytes(reinterpret_cast<char const*>(data), size);
    String const text(bytes.substr(0, bytes.find('\0')));
    TimeSpan parsed;
    try {
        parsed = TimeSpan::Parse(text);
    } catch (Exception const&) {
        // The 99 is a marker: where Parse throws, TryParse must return false and leave its target
        // as it was.
        TimeSpan untouched(99);
        if (TimeSpan::TryParse(text, untouched) || untouched.Ticks() != 99) {
            std::abort();
        }
        return 0;
    }
    // This second Parse stands outside the try block, so an exception over text that ToString
    // wrote ends the run as a failure.
    if (TimeSpan::Parse(parsed.ToString()).Ticks() != parsed.Ticks()) {
        std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The two texts with 10675199 days are the ends of a signed 64-bit count of 100-nanosecond
    // ticks.
    seeds.AddTexts("span", {"1.02:03:04.5670000", "-00:00:01", "10675199.02:48:05.4775807", "12:34", "5",
                            "00:00:00.1234567", "  23:59:59  ", "24:00:00", "1:2:3.4", "-10675199.02:48:05.4775808"});
}
