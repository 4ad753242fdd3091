// The bounded formatter with fuzzed flags, widths, precisions, qualifiers and
// arguments over a fixed set of conversions. %s, %a and %n point at buffers
// the harness owns. The output must stay inside its length and match the
// returned count.
#include "CString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QrvFuzz.h"

using Qrv::Tavrolix::CString;

namespace {

// Turns the input bytes into an output length, a text and a six-byte address, then builds and runs
// one conversion after another until the bytes are used up. Reads go through a single cursor that
// takes bytes from the front and yields zeros once it is empty, so a conversion cut short still
// gets complete arguments. Each round formats into a freshly filled buffer and aborts when the
// returned count, the terminator or the byte just past the length is not as expected.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte()
    {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    // The first byte becomes the most significant, so the bytes 3F F8 followed by six zeros give
    // the bit pattern of the double 1.5.
    std::uint64_t Word()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v = (v << 8) | Byte();
        }
        return v;
    }
};

const char kConversions[] = "diuoxXpcseEfgGaAn%qZ";
const char* const kQualifiers[] = {"", "l", "ll", "L", "h", "I", "I32", "I64"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    // At most 199, so buffer[length] is still inside the 256-byte buffer and can act as a guard
    // byte. Zero is possible and has its own check below.
    const int length = in.Byte() % 200;
    char text[64];
    const std::size_t textLength = in.Byte() % sizeof text;
    for (std::size_t i = 0; i < textLength; ++i) {
        // Setting the low bit keeps every character nonzero, so the text ends only at the
        // terminator placed after the loop.
        text[i] = static_cast<char>(in.Byte() | 1);
    }
    text[textLength] = '\0';
    // A braced list is evaluated left to right, so the six bytes are taken in input order.
    const unsigned char address[6] = {in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte()};

    while (in.size > 0) {
        std::string format;
        if (in.Byte() & 1) {
            format += "ab";
        }
        format += '%';
        const std::uint8_t flags = in.Byte();
        const char flagChars[] = "-+ #0";
        for (int f = 0; f < 5; ++f) {
            // Bit f selects flagChars[f]; 0x11 gives "-0".
            if (flags & (1 << f)) {
                format += flagChars[f];
            }
        }
        // Bit 0 asks for a width, bit 1 for a '.', bit 2 for digits after it, bits 3 to 5 pick the
        // qualifier, bit 6 passes a null pointer to %s and %a, and bit 7 adds a suffix.
        const std::uint8_t shape = in.Byte();
        if (shape & 1) {
            format += std::to_string(in.Byte() % 120);
        }
        if (shape & 2) {
            format += '.';
            if (shape & 4) {
                // Reaches 699 (233 * 3), well beyond the buffer, so the precision alone can ask
                // for more than fits.
                format += std::to_string(in.Byte() * 3 % 700);
            }
        }
        format += kQualifiers[(shape >> 3) % 8];
        const char conversion = kConversions[in.Byte() % (sizeof kConversions - 1)];
        format += conversion;
        if (shape & 0x80) {
            format += "cd";
        }

        char buffer[256];
        std::memset(buffer, 0x5A, sizeof buffer);
        int written = 0;
        int count = -1;
        // The variadic argument must have the size its qualifier announces. The prefix, suffix and
        // conversion letters contain neither 'l' nor 'L', so only the qualifier can match.
        const bool wide = format.find('l') != std::string::npos || format.find('L') != std::string::npos ||
                          format.find("I64") != std::string::npos;
        switch (conversion) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            if (wide) {
                written = CString::Format(buffer, length, format.c_str(), static_cast<long long>(in.Word()));
            } else {
                written = CString::Format(buffer, length, format.c_str(), static_cast<int>(in.Word()));
            }
            break;
        case 'p':
            written = CString::Format(buffer, length, format.c_str(), reinterpret_cast<void*>(in.Word()));
            break;
        case 'c':
            // Never zero, because a NUL character in the output would break the strlen comparison
            // below.
            written = CString::Format(buffer, length, format.c_str(), static_cast<int>(in.Byte() | 1));
            break;
        case 's':
            written = CString::Format(buffer, length, format.c_str(), (shape & 0x40) ? nullptr : text);
            break;
        case 'e': case 'E': case 'f': case 'g': case 'G': {
            double value = 0;
            const std::uint64_t bits = in.Word();
            // Copying raw bits also produces infinities, NaNs and subnormal values.
            std::memcpy(&value, &bits, sizeof value);
            written = CString::Format(buffer, length, format.c_str(), value);
            break;
        }
        case 'a': case 'A':
            written = CString::Format(buffer, length, format.c_str(), (shape & 0x40) ? nullptr : address);
            break;
        case 'n':
            written = CString::Format(buffer, length, format.c_str(), &count);
            // The initial -1 means nothing was stored, which is accepted; a stored count must lie
            // between 0 and the characters written.
            if (length > 0 && count != -1 && (count < 0 || count > written)) {
                std::abort();
            }
            break;
        default:
            written = CString::Format(buffer, length, format.c_str());
            break;
        }
        if (length <= 0) {
            if (written != length || buffer[0] != 0x5A) {
                std::abort();
            }
            continue;
        }
        // The range of the count is tested first, so it is a valid index when the terminator is
        // read.
        if (written < 0 || written >= length || buffer[written] != '\0' ||
            std::strlen(buffer) != static_cast<std::size_t>(written) || buffer[length] != 0x5A) {
            std::abort();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Length, text length, text, six address bytes, then conversions: a
    // prefix flag, the flags, the shape, its width and precision, the
    // conversion's index and its argument bytes.
    seeds.Add("numbers", {120, 4, 'c', 'a', 'm', '1', 0, 1, 2, 3, 4, 5,
                          1, 0x11, 0x07, 12, 3, 0, 0, 0, 0, 0, 0, 0, 42,       // %-12.9d
                          0, 0x08, 0x0B, 8, 2, 4, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, // %#8.6lx
                          1, 0, 0x00, 14, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0});     // %f
    seeds.Add("texts", {40, 8, 'r', 'e', 'p', 'l', 'a', 'y', ' ', '2', 0xC0, 0xA8, 0, 1, 0, 1,
                        0, 0x01, 0x03, 20, 5, 8, // %-20.15s
                        1, 0, 0x40, 16,          // %a of a null
                        0, 0, 0x00, 16,          // %a
                        1, 0, 0x80, 9,           // %c then "cd"
                        0, 0, 0x00, 18});        // %n
    // Length 3 with all five flags, width 99, precision 233 * 3 = 699 and index 13 ('G'), applied
    // to the smallest subnormal double.
    seeds.Add("short-buffer", {3, 2, 'x', 'y', 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x07, 99, 233, 13, 0, 0, 0, 0, 0, 0, 0, 1});
}
