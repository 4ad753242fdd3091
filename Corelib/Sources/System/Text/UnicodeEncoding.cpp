/*
 * Converts between code points and UTF-16 bytes in either byte order. A code point takes one
 * two-byte unit, or a high and a low surrogate when it lies above U+FFFF. The decoder is fed
 * single bytes: it publishes after two bytes unless they form a high surrogate, which it holds
 * until the next unit decides. The encoding's own methods size and write single code points and
 * count those in a byte range, and it creates encoders and decoders with its byte order.
 */
#include "Core/System/Text/UnicodeEncoding.hpp"

#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/NullRef.hpp"

namespace Jvx::System::Text {

using Utf16 = Os::UnicodeEncodings::UTF16;

namespace {

// Builds the unit arithmetically, so the result does not depend on the byte order of the machine:
// bytes 3D D8 read little-endian give 0xD83D.
unsigned Unit(unsigned char const* p, bool bigEndian) noexcept
{
    return bigEndian ? p[0] * 256u + p[1] : p[1] * 256u + p[0];
}

bool IsHigh(unsigned unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(unsigned unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// ---- encoder

String UnicodeEncoding::Encoder::ToString() const
{
    return String(bigEndian ? "UnicodeEncoder Big Endian" : "UnicodeEncoder");
}

int UnicodeEncoding::Encoder::GetNbBytes(char32 cp) const
{
    return Utf16::GetByteCount(cp);
}

void UnicodeEncoding::Encoder::Encode(char32 cp, unsigned char* out) const
{
    Utf16::Encode(cp, out, bigEndian);
}

// ---- decoder

String UnicodeEncoding::Decoder::ToString() const
{
    return String(bigEndian ? "UnicodeDecoder Big Endian" : "UnicodeDecoder");
}

void UnicodeEncoding::Decoder::Add(unsigned char b)
{
    Encoding::Decoder::Add(b);
    if (count == 2) {
        unsigned const unit = Unit(bytes, bigEndian);
        // A high surrogate says nothing by itself, so it stays in bytes with complete untouched
        // until two more bytes arrive.
        if (!IsHigh(unit)) {
            codePoint = unit; // a lone low surrogate passes as its own value
            complete = true;
        }
        return;
    }
    if (count == 4) {
        unsigned const second = Unit(bytes + 2, bigEndian);
        // Big-endian D8 3D DE 00 is such a pair: 0x3D * 0x400 + 0x200 + 0x10000 gives U+1F600.
        if (IsLow(second)) {
            unsigned cp = 0;
            Utf16::Decode(bytes, 4, bigEndian, cp);
            codePoint = cp;
            complete = true;
            return;
        }
        // A high surrogate without its low surrogate is dropped; the unit
        // after it stands on its own (and may itself start a pair).
        bytes[0] = bytes[2];
        bytes[1] = bytes[3];
        // The moved unit now counts as a first unit. After D83D 0041 the code point U+0041 comes
        // out at once; after D83D D83D the second one waits for its low surrogate.
        count = 2;
        if (!IsHigh(second)) {
            codePoint = second;
            complete = true;
        }
    }
}

// ---- encoding

UnicodeEncoding::UnicodeEncoding(bool bigEndian, bool byteOrderMark)
    : Encoding(bigEndian ? 1201 : 1200), byteOrderMark_(byteOrderMark), bigEndian_(bigEndian)
{
}

UnicodeEncoding::UnicodeEncoding(UnicodeEncoding const& other)
    : Encoding(other), byteOrderMark_(other.byteOrderMark_), bigEndian_(other.bigEndian_)
{
}

UnicodeEncoding& UnicodeEncoding::operator=(UnicodeEncoding const& other)
{
    Encoding::operator=(other);
    byteOrderMark_ = other.byteOrderMark_;
    bigEndian_ = other.bigEndian_;
    return *this;
}

bool UnicodeEncoding::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* other = dynamic_cast<UnicodeEncoding const*>(&obj);
    // The mark setting takes part, so two encodings that differ just in their preamble are
    // unequal.
    return other != nullptr && other->byteOrderMark_ == byteOrderMark_ && other->bigEndian_ == bigEndian_;
}

int UnicodeEncoding::GetByteCount(char32 cp) const
{
    return Utf16::GetByteCount(cp);
}

int UnicodeEncoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    // The size comes first because the check needs it: 2 bytes for U+0041, 4 for U+1F600.
    int const n = GetByteCount(cp);
    CheckOutput(bytes, length, index, n);
    // A code point with no encoded form leaves the buffer untouched, and 0 is returned.
    if (n > 0) {
        Utf16::Encode(cp, bytes + index, bigEndian_);
    }
    return n;
}

int UnicodeEncoding::GetCharCount(unsigned char const* bytes, int length, int index, int count) const
{
    CheckInput(bytes, length, index, count);
    // An empty array is answered before a pointer into it is formed.
    if (length == 0) {
        return 0;
    }
    // One per unit except high surrogates: the decoder emits a code point for
    // every other unit (a pair's low unit, a unit after a dropped high one).
    return Utf16::GetLength(bytes + index, static_cast<unsigned>(count), bigEndian_);
}

int UnicodeEncoding::GetMaxByteCount(int charCount) const
{
    return MaxCount(charCount, 4, 1);
}

int UnicodeEncoding::GetMaxCharCount(int byteCount) const
{
    return MaxCount(byteCount, 1, 2);
}

Up<Array<unsigned char, 1>> UnicodeEncoding::GetPreamble() const
{
    static unsigned char const le[2] = {0xFF, 0xFE};
    static unsigned char const be[2] = {0xFE, 0xFF};
    return MakePreamble(byteOrderMark_, bigEndian_ ? be : le, 2);
}

Up<Encoding::Decoder> UnicodeEncoding::CreateDecoder() const
{
    return Up<Encoding::Decoder>(new Decoder(bigEndian_));
}

Up<Encoding::Encoder> UnicodeEncoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder(bigEndian_));
}

} // namespace Jvx::System::Text
