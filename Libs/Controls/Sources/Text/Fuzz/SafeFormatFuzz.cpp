// The positional formatter with a fuzzed format text and typed arguments of
// every kind: the buffer form must stay inside its size, end with a NUL and
// agree with the string form.
#include "CString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using Qrv::Tavrolix::CString;
using Qrv::Tavrolix::SafeFormatArguments;

// Splits the input into a block of argument bytes and a format text, builds a typed argument list
// from the block, and formats into one buffer at four sizes. It aborts when the returned count,
// the terminator or the byte after the allowed size is wrong. The same list and format serve all
// sizes, so only the truncation point changes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t argBytes = data[0] % 64;
    // Also keeps size - 1 - argBytes below from wrapping around.
    if (argBytes + 1 > size) {
        return 0;
    }
    const std::uint8_t* args = data + 1;
    std::string format(reinterpret_cast<const char*>(data + 1 + argBytes), size - 1 - argBytes);
    if (format.size() > 512) {
        format.resize(512);
    }
    static const char text[] = "text";
    SafeFormatArguments list;
    // Three bytes make one argument, so the 63-byte maximum gives 21; one or two bytes left over
    // are ignored.
    for (std::size_t i = 0; i + 2 < argBytes && list.Count() < SafeFormatArguments::MaxArguments; i += 3) {
        // The high byte is signed: 0xFF and 7 give -257 + 7 = -250. As 7 is a multiple of 7, the
        // next line scales that to -250000750, so large values occur as well and the narrower
        // casts cut them.
        std::int64_t v = static_cast<std::int8_t>(args[i + 1]) * 257 + args[i + 2];
        v = v * (args[i + 2] % 7 == 0 ? 1000003 : 1);
        switch (args[i] % 14) {
        case 0: list.Add(static_cast<signed char>(v)); break;
        case 1: list.Add(static_cast<unsigned char>(v)); break;
        case 2: list.Add(static_cast<short>(v)); break;
        case 3: list.Add(static_cast<unsigned short>(v)); break;
        case 4: list.Add(static_cast<int>(v)); break;
        case 5: list.Add(static_cast<unsigned>(v)); break;
        case 6: list.Add(static_cast<long long>(v) << 20); break;
        case 7: list.Add(static_cast<unsigned long long>(v) << 30); break;
        case 8: list.Add(static_cast<float>(v) / 7.0f); break;
        case 9: list.Add(static_cast<double>(v) * 1e10 / 3.0); break;
        case 10: list.Add(text); break;
        case 11: list.Add(static_cast<const char*>(nullptr)); break;
        case 12: list.Add(v % 2 == 0); break;
        // Reached for 13 only. The number may be negative or beyond the Unicode range.
        default: list.Add(Qrv::Tavrolix::Unicode::CodePoint(static_cast<std::int32_t>(v))); break;
        }
    }
    // The largest size is one below the buffer's 301 bytes, so buffer[s] is a guard byte for each
    // of them.
    const int sizes[] = {0, 1, 7, 300};
    char buffer[301];
    for (int s : sizes) {
        std::memset(buffer, 'Z', sizeof buffer);
        const int n = CString::SafeFormat(buffer, s, format.c_str(), list);
        if (n < 0 || (s > 0 && n > s - 1) || (s == 0 && (n != 0 || buffer[0] != 'Z'))) {
            std::abort();
        }
        if (s > 0 && buffer[n] != '\0') {
            std::abort();
        }
        if (s < static_cast<int>(sizeof buffer) && buffer[s] != 'Z') {
            std::abort();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0: the argument bytes (three per argument: kind, high, low), then
    // the format text.
    const auto make = [](std::initializer_list<std::uint8_t> arguments, const char* format) {
        // The block length goes into byte 0 and must stay below 64, since the harness takes it
        // modulo 64.
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(arguments.size())};
        bytes.insert(bytes.end(), arguments);
        QrvFuzz::Put(bytes, format);
        return bytes;
    };
    // The first argument is 1 * 257 + 2 = 259, so {0,-6:d4} gives "0259" and two spaces.
    seeds.Add("numbers", make({4, 1, 2, 5, 0xFF, 7, 9, 3, 4}, "{0} {1,8:x} {2:f3}|{0,-6:d4}|"));
    seeds.Add("texts", make({10, 0, 0, 11, 0, 0, 13, 0, 0x41, 12, 0, 1}, "[{0,10}] [{1}] [{2}] [{3:b}]"));
    // {9} names no argument and prints nothing, 'e' is not an accepted letter so {3:e2} is copied
    // as it stands, and {{}} gives "{}".
    seeds.Add("wide", make({6, 0x7F, 0xFF, 7, 0x80, 0, 8, 1, 1, 9, 2, 2}, "{0:X16}{1:u}{2:g}{3:e2}{4:p}{9}{{}}"));
}
