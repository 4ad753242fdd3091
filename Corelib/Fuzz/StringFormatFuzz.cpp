// Composite formatting with a random format text: the result is either a
// text of bounded length or a library exception; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Core/System/Exception.hpp"
#include "Core/System/String.hpp"

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace Jvx::System;
    Exception::stackTraceEnabled = false;
    std::string bytes(reinterpret_cast<char const*>(data), size);
    String const format(bytes.substr(0, bytes.find('\0')));
    try {
        String const result = String::Format(format, 42, String("text"), -1.5, true);
        // Each placeholder pads to at most 1000000 code points; no argument text
        // is longer than a thousand.
        long long const placeholders = static_cast<long long>(format.Length()) / 3 + 1;
        if (result.Length() > placeholders * 1001000LL + format.Length()) {
            std::abort();
        }
    } catch (Exception const&) {
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("format", {"{0} {1} {2} {3}", "{0,10:D5}|{1,-8}|{2:F3}", "{{braces}} {0:X8} {2:E2}",
                              "{2:N1} {2:P0} {0:x}", "{3} {1,3}", "{0:#,##0.00}", "{4}", "{0,"});
}
