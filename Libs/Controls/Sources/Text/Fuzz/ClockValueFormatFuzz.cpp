// Clock values: fuzzed patterns for ToString and fuzzed numbers for the date
// setters and converters. Output stays inside its size; invalid dates are
// never stored.
#include "ClockValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using Qrv::Tavrolix::Clock::ClockValue;
namespace Alg = Qrv::Tavrolix::Clock::Algorithms;

namespace {
// Reads seven big-endian numbers from the first 28 bytes and takes the rest as a format pattern.
// Six numbers go to the date setter, whose answer must match the validator and whose accepted
// dates must survive a round trip through seconds. The seventh drives the conversion from seconds
// and the timecode helper. The resulting value is then printed with the pattern at several buffer
// sizes.
int Int(const std::uint8_t* d)
{
    return static_cast<int>(static_cast<std::uint32_t>(d[0]) << 24 | static_cast<std::uint32_t>(d[1]) << 16 |
                            static_cast<std::uint32_t>(d[2]) << 8 | d[3]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 28) {
        return 0;
    }
    int v[7];
    for (int i = 0; i < 7; ++i) {
        v[i] = Int(data + 4 * i);
    }
    ClockValue value;
    // Taken before Set, so that a rejected date can be shown to have left the value alone.
    const int before = value.SecondsSince1970();
    const bool set = value.Set(v[0], v[1], v[2], v[3], v[4], v[5]);
    if (set != Alg::Validate(v[0], v[1], v[2], v[3], v[4], v[5])) {
        std::abort();
    }
    if (!set && value.SecondsSince1970() != before) {
        std::abort();
    }
    if (set) {
        ClockValue back;
        if (!back.SetFromSecondsSince1970(value.SecondsSince1970()) ||
            back.SecondsSince1970() != value.SecondsSince1970()) {
            std::abort();
        }
    }
    ClockValue other;
    // The results from here to the pattern are ignored; the calls only have to return for
    // unvalidated numbers, negative ones included.
    other.SetFromSecondsSince1970(v[6]);
    Alg::DayInYear(v[0], v[1], v[2]);
    Alg::DayOfWeekOfJan1st(v[2]);
    Alg::TimecodeFromField(static_cast<unsigned>(v[6]), (v[3] & 1) != 0, (v[3] & 2) != 0);

    // The pattern may hold NUL bytes; c_str() makes ToString see only the part before the first
    // one.
    const std::string pattern(reinterpret_cast<const char*>(data + 28), size - 28);
    char buffer[64];
    // Size 0 must write nothing, 1 leaves room for the terminator only, and 64 is the whole
    // buffer, where no guard byte is left to test.
    for (unsigned s : {0u, 1u, 6u, 64u}) {
        std::memset(buffer, 'Z', sizeof buffer);
        const int n = value.ToString(buffer, s, pattern.c_str());
        if (n < 0 || (s == 0 && (n != 0 || buffer[0] != 'Z')) || (s > 0 && (static_cast<unsigned>(n) > s - 1 || buffer[n] != '\0'))) {
            std::abort();
        }
        if (s < sizeof buffer && buffer[s] != 'Z') {
            std::abort();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Seven big-endian numbers (day, month, year, hour, minute, second; a
    // time in seconds since 1970), then the pattern.
    const auto make = [](std::initializer_list<std::uint32_t> numbers, const char* pattern) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t number : numbers)
            QrvFuzz::PutBe(bytes, number, 4);
        QrvFuzz::Put(bytes, pattern);
        return bytes;
    };
    // 1709251198 is the same moment, 29 February 2024 23:59:58, in UTC.
    seeds.Add("date", make({29, 2, 2024, 23, 59, 58, 1709251198}, "DD/MM/YYYY hh:mm:ss"));
    // April has 30 days, and 0xFFFFFFFF arrives as -1 seconds.
    seeds.Add("invalid", make({31, 4, 2023, 24, 0, 60, 0xFFFFFFFFu}, "YYYY-MM-DD"));
    seeds.Add("runs", make({1, 1, 1970, 0, 0, 0, 0x7FFFFFFFu}, "DDDDDDDD hhh m s YYYYYYY xyz"));
}
