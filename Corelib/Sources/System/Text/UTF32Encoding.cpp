/*
 * Turns code points into four bytes and back, in the byte order chosen at construction. The
 * encoding object answers size questions and writes single code points itself, while CreateEncoder
 * and CreateDecoder hand out separate helpers that carry the same byte order. The decoder collects
 * bytes one at a time and publishes a code point on the fourth. The byte order also selects the
 * code page number and the preamble.
 */
#include "Core/System/Text/UTF32Encoding.hpp"

#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/NullRef.hpp"

namespace Jvx::System::Text {

using Utf32 = Os::UnicodeEncodings::UTF32;

// ---- encoder

String UTF32Encoding::Encoder::ToString() const
{
    return String(bigEndian ? "UTF32Encoder Big Endian" : "UTF32Encoder");
}

int UTF32Encoding::Encoder::GetNbBytes(char32) const
{
    return 4;
}

void UTF32Encoding::Encoder::Encode(char32 cp, unsigned char* out) const
{
    Utf32::Encode(cp, out[0], out[1], out[2], out[3], bigEndian);
}

// ---- decoder

String UTF32Encoding::Decoder::ToString() const
{
    return String(bigEndian ? "UTF32Decoder Big Endian" : "UTF32Decoder");
}

void UTF32Encoding::Decoder::Add(unsigned char b)
{
    Encoding::Decoder::Add(b);
    // Nothing is published before the fourth byte. In big-endian order 00 01 F6 00 gives U+1F600.
    if (count == 4) {
        codePoint = Utf32::Decode(bytes[0], bytes[1], bytes[2], bytes[3], bigEndian);
        complete = true;
    }
}

// ---- encoding

UTF32Encoding::UTF32Encoding(bool bigEndian, bool byteOrderMark)
    : Encoding(bigEndian ? 12001 : 12000), byteOrderMark_(byteOrderMark), bigEndian_(bigEndian)
{
}

UTF32Encoding::UTF32Encoding(UTF32Encoding const& other)
    : Encoding(other), byteOrderMark_(other.byteOrderMark_), bigEndian_(other.bigEndian_)
{
}

UTF32Encoding& UTF32Encoding::operator=(UTF32Encoding const& other)
{
    Encoding::operator=(other);
    byteOrderMark_ = other.byteOrderMark_;
    bigEndian_ = other.bigEndian_;
    return *this;
}

bool UTF32Encoding::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    // The cast yields null for an object of another type, so that compares unequal instead of
    // throwing.
    auto const* other = dynamic_cast<UTF32Encoding const*>(&obj);
    return other != nullptr && other->byteOrderMark_ == byteOrderMark_ && other->bigEndian_ == bigEndian_;
}

int UTF32Encoding::GetByteCount(char32) const
{
    return 4;
}

int UTF32Encoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    // The check must come first: the four stores below go straight to bytes[index] through
    // bytes[index + 3].
    CheckOutput(bytes, length, index, 4);
    Utf32::Encode(cp, bytes[index], bytes[index + 1], bytes[index + 2], bytes[index + 3], bigEndian_);
    return 4;
}

int UTF32Encoding::GetCharCount(unsigned char const* bytes, int length, int index, int count) const
{
    CheckInput(bytes, length, index, count);
    // Integer division leaves out an incomplete tail: 11 bytes count as 2 code points.
    return count / 4;
}

int UTF32Encoding::GetMaxByteCount(int charCount) const
{
    return MaxCount(charCount, 4, 1);
}

int UTF32Encoding::GetMaxCharCount(int byteCount) const
{
    return MaxCount(byteCount, 1, 4);
}

Up<Array<unsigned char, 1>> UTF32Encoding::GetPreamble() const
{
    // These four bytes begin with FF FE, the whole UTF-16 little-endian mark, so code that detects
    // marks must try this longer one first.
    static unsigned char const le[4] = {0xFF, 0xFE, 0x00, 0x00};
    static unsigned char const be[4] = {0x00, 0x00, 0xFE, 0xFF};
    return MakePreamble(byteOrderMark_, bigEndian_ ? be : le, 4);
}

Up<Encoding::Decoder> UTF32Encoding::CreateDecoder() const
{
    return Up<Encoding::Decoder>(new Decoder(bigEndian_));
}

Up<Encoding::Encoder> UTF32Encoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder(bigEndian_));
}

} // namespace Jvx::System::Text
