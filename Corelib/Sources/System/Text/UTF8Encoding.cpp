#include "Core/System/Text/UTF8Encoding.hpp"

#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/NullRef.hpp"

namespace Jvx::System::Text {

using Utf8 = Os::UnicodeEncodings::UTF8;

// ---- encoder

String UTF8Encoding::Encoder::ToString() const
{
    return String("UTF8Encoder");
}

int UTF8Encoding::Encoder::GetNbBytes(char32 cp) const
{
    return Utf8::GetByteCount(cp);
}

void UTF8Encoding::Encoder::Encode(char32 cp, unsigned char* out) const
{
    Utf8::Encode(cp, out);
}

// ---- decoder

String UTF8Encoding::Decoder::ToString() const
{
    return String("UTF8Decoder");
}

void UTF8Encoding::Decoder::Reset()
{
    Encoding::Decoder::Reset();
    expected = 0;
}

void UTF8Encoding::Decoder::Add(unsigned char b)
{
    if (b < 0x80) {
        // A plain byte ends whatever was held and is a code point by itself.
        bytes[0] = b;
        count = 1;
        expected = 1;
        codePoint = b;
        complete = true;
        return;
    }
    // A finished code point is done with; a partial sequence is thrown away
    // when a byte arrives that cannot continue it.
    if (complete || (count > 0 && Utf8::GetFormat(b) != 0)) {
        Reset();
    }
    Encoding::Decoder::Add(b);
    if (count == 1) {
        expected = Utf8::GetFormat(b);
        // A continuation byte without a lead, a five- or six-byte lead, FE, FF.
        if (expected == 0 || expected > 4) {
            Reset();
            return;
        }
    }
    if (count == expected) {
        unsigned cp;
        // Only the shortest form of a valid code point completes; an overlong
        // form, an encoded surrogate or a value above U+10FFFF is dropped.
        if (Utf8::Decode(bytes, static_cast<std::size_t>(count), cp) == count) {
            codePoint = cp;
            complete = true;
        } else {
            Reset();
        }
    }
}

// ---- encoding

UTF8Encoding::UTF8Encoding(bool byteOrderMark) : Encoding(65001), byteOrderMark_(byteOrderMark) {}

UTF8Encoding::UTF8Encoding(UTF8Encoding const& other) : Encoding(other), byteOrderMark_(other.byteOrderMark_) {}

UTF8Encoding& UTF8Encoding::operator=(UTF8Encoding const& other)
{
    Encoding::operator=(other);
    byteOrderMark_ = other.byteOrderMark_;
    return *this;
}

bool UTF8Encoding::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* other = dynamic_cast<UTF8Encoding const*>(&obj);
    return other != nullptr && other->byteOrderMark_ == byteOrderMark_;
}

int UTF8Encoding::GetByteCount(char32 cp) const
{
    return Utf8::GetByteCount(cp);
}

int UTF8Encoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    int const n = GetByteCount(cp);
    CheckOutput(bytes, length, index, n);
    if (n > 0) {
        Utf8::Encode(cp, bytes + index);
    }
    return n;
}

int UTF8Encoding::GetCharCount(unsigned char const* bytes, int length, int index, int count) const
{
    CheckInput(bytes, length, index, count);
    // The well-formed sequences of the range: exactly what the decoder emits.
    unsigned char const* p = bytes + index;
    std::size_t const size = static_cast<std::size_t>(count);
    int result = 0;
    std::size_t j = 0;
    while (j < size) {
        if (p[j] < 0x80) {
            ++result;
            ++j;
            continue;
        }
        unsigned cp;
        int n = Utf8::Decode(p + j, size - j, cp);
        if (n > 0) {
            ++result;
            j += static_cast<std::size_t>(n);
        } else {
            ++j;
        }
    }
    return result;
}

int UTF8Encoding::GetMaxByteCount(int charCount) const
{
    return MaxCount(charCount, 4, 1);
}

int UTF8Encoding::GetMaxCharCount(int byteCount) const
{
    return MaxCount(byteCount, 1, 1);
}

Up<Array<unsigned char, 1>> UTF8Encoding::GetPreamble() const
{
    static unsigned char const mark[3] = {0xEF, 0xBB, 0xBF};
    return MakePreamble(byteOrderMark_, mark, 3);
}

Up<Encoding::Decoder> UTF8Encoding::CreateDecoder() const
{
    return Up<Encoding::Decoder>(new Decoder());
}

Up<Encoding::Encoder> UTF8Encoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder());
}

} // namespace Jvx::System::Text
