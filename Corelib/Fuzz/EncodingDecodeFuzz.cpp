// Arbitrary bytes through the decoder of every encoding: GetCharCount must
// count exactly the code points decoded (for the whole input and a sub-range),
// nothing may be read or written outside the buffers, and what was decoded
// must survive an encode and decode again where the encoding can carry it.
// Text built from the same bytes and split at one of them must join back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Core/System/Array.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/Encoding.hpp"

#include "QrvFuzz.h"

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

using Jvx::System::Text::Encoding;

void DecodeAll(Encoding const& encoding, unsigned char const* bytes, int length, int index, int count)
{
    int const counted = encoding.GetCharCount(bytes, length, index, count);
    Check(counted >= 0 && counted <= count);
    // Exactly the counted room: one code point more than counted would throw.
    std::vector<char32> chars(static_cast<std::size_t>(counted));
    int decoded = 0;
    if (counted > 0) {
        decoded = encoding.GetChars(bytes, length, index, count, chars.data(), counted, 0);
    } else {
        std::vector<char32> spare(1);
        decoded = encoding.GetChars(bytes, length, index, count, spare.data(), 1, 0);
    }
    Check(decoded == counted);

    auto array = encoding.GetChars(bytes, length, index, count);
    Check(array->Count() == counted);
    Jvx::System::String text = encoding.GetString(bytes, length, index, count);
    Check(text.Length() <= counted);

    // Re-encoding the decoded code points and decoding again gives them back,
    // for the encodings that carry every decoded value.
    int const page = encoding.GetCodePage();
    bool const lossless = page == 65001 || page == 12000 || page == 12001 || page == 28591;
    if (lossless && counted > 0) {
        auto again = encoding.GetBytes(array->Data(), counted);
        auto back = encoding.GetChars(again->Data(), again->Count());
        Check(back->Count() == counted);
        for (int i = 0; i < counted; ++i) {
            Check(static_cast<unsigned>((*back)[i]) == static_cast<unsigned>((*array)[i]));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Jvx::System::Exception::stackTraceEnabled = false;
    if (size > 4096) {
        return 0;
    }
    auto const* bytes = reinterpret_cast<unsigned char const*>(data);
    int const length = static_cast<int>(size);
    int const index = size > 0 ? data[0] % (length + 1) : 0;
    for (int page : {65001, 1200, 1201, 12000, 12001, 20127, 437, 28591, 28592}) {
        auto encoding = Encoding::CreateEncoding(page);
        DecodeAll(*encoding, bytes, length, 0, length);
        DecodeAll(*encoding, bytes, length, index, length - index);
        // One byte at a time through the decoder never holds more than 4.
        auto decoder = encoding->CreateDecoder();
        for (std::size_t i = 0; i < size; ++i) {
            decoder->Add(data[i]);
            Check(decoder->count >= 0 && decoder->count <= 4);
        }
    }

    // Split at the first byte's code point and join back with it.
    try {
        auto utf8 = Encoding::CreateEncoding(65001);
        Jvx::System::String text = utf8->GetString(bytes, length, 0, length);
        if (text.Length() > 0) {
            char32 const separator = text[0];
            auto parts = text.Split(separator);
            Jvx::System::String separatorText(separator, 1);
            Jvx::System::String joined = Jvx::System::String::Join(separatorText, *parts);
            // Split drops one separator at the very end; Join restores the rest.
            Check(joined.Length() <= text.Length() && joined.Length() + 1 >= text.Length());
            (void)text.Replace(separatorText, Jvx::System::String("--"));
            (void)text.IndexOf(separatorText, 0, text.Length());
            (void)text.LastIndexOf(separatorText);
        }
    } catch (Jvx::System::Exception const&) {
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("ascii", "Camera 1 - replay");
    seeds.Add("utf8", "Cam\xC3\xA9ra \xE2\x82\xAC \xF0\x9D\x84\x9E \xE6\x97\xA5\xE6\x9C\xAC");
    seeds.Add("utf8-broken", "ok\xC3\x28 \xE2\x82 \xF0\x9D\x84 \xED\xA0\x80 \xC0\xAF end");
    seeds.Add("utf16le-bom", {0xFF, 0xFE, 'C', 0, 'a', 0, 'm', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE});
    seeds.Add("utf16be-bom", {0xFE, 0xFF, 0, 'C', 0, 'a', 0, 'm', 0xD8, 0x3D, 0xDE, 0x00, 0xDC, 0x00});
    seeds.Add("utf32le", {'A', 0, 0, 0, 0x1E, 0xD1, 0x01, 0, 0x00, 0x00, 0x11, 0x00});
    seeds.Add("latin", "\xA0\xC9t\xE9 \xFF\x80\x9F");
}
