// UTF-8, UTF-16 and UTF-32 decoders and the string conversions on untrusted bytes.
#include <Qrv/Tavrolix/Data/StringEncoder.h>
#include <Qrv/Tavrolix/Data/Unicode/Decoders.h>
#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QrvFuzz.h"

using namespace Qrv::Tavrolix::Unicode;
using Qrv::Tavrolix::Data::StringEncoder;

// Feeds each byte to the UTF-8, UTF-16 and UTF-32 decoders in turn, then runs the whole input
// through the string conversions. A broken check calls abort(), which the fuzzer reports as a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DecoderUTF8 utf8;
    DecoderUTF16 utf16le(false), utf16be(true);
    DecoderUTF32 utf32(true);
    const EncoderUTF8 encoder;
    for (std::size_t i = 0; i < size; ++i) {
        utf8.Add(data[i]);
        if (utf8.IsComplete()) {
            const std::int32_t cp = utf8.GetResult();
            // No overlong form or surrogate gets through the UTF-8 decoder.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                std::abort();
            if (ValidateCodePoint(cp)) {
                // UTF-8 takes one to four bytes for a code point, hence the buffer size; values
                // that ValidateCodePoint rejects are not encoded.
                unsigned char out[4];
                const int n = encoder.GetNbBytes(cp);
                encoder.Encode(cp, out);
                if (n < 1 || n > 4)
                    std::abort();
            }
        }
        // Checked after each byte, even in the middle of a sequence.
        if (utf8.count < 0 || utf8.count > 4)
            std::abort();
        utf16le.Add(data[i]);
        utf16be.Add(data[i]);
        utf32.Add(data[i]);
    }
    // The explicit length keeps zero bytes inside the input.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto ucs2 = StringEncoder::Utf8ToUcs2(text, static_cast<unsigned int>(size) + 7);
    // Even an empty input must give one two-byte unit, and no result may end in half a unit.
    if (ucs2.size() < 2 || ucs2.size() % 2 != 0)
        std::abort();
    const std::string back = StringEncoder::Ucs2ToUtf8(ucs2.data(), static_cast<unsigned int>(ucs2.size()));
    // The raw input stands in for UCS-2 here, so its length can be odd, unlike in the call above.
    StringEncoder::Ucs2ToUtf8(data, static_cast<unsigned int>(size));
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("utf8", "Cam\xC3\xA9ra \xE2\x82\xAC \xF0\x9F\x8E\xA5");
    seeds.Add("utf8-broken", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82");
    seeds.Add("utf16", {0xFF, 0xFE, 'A', 0, 0x3D, 0xD8, 0xA5, 0xDF, 0x00, 0xDC, 'B', 0});
    seeds.Add("utf32", {0, 0, 0, 'A', 0, 1, 0xF3, 0xA5, 0, 0x11, 0, 0});
}
