/*
 * Converts between code points and ASCII bytes, one byte per code point in both directions.
 * Encoding, whether through the Encoder or directly through GetBytes, goes through AsciiByte,
 * which writes a question mark for code points above 127. Buffer checks and maximum counts come
 * from the Encoding base.
 */
#include "Core/System/Text/ASCIIEncoding.hpp"

#include "Core/System/NullRef.hpp"

namespace Jvx::System::Text {

namespace {

unsigned char AsciiByte(unsigned cp) noexcept
{
    return cp <= 127 ? static_cast<unsigned char>(cp) : static_cast<unsigned char>('?');
}

} // namespace

String ASCIIEncoding::Encoder::ToString() const
{
    return String("ASCIIEncoder");
}

int ASCIIEncoding::Encoder::GetNbBytes(char32) const
{
    return 1;
}

void ASCIIEncoding::Encoder::Encode(char32 cp, unsigned char* out) const
{
    *out = AsciiByte(cp);
}

String ASCIIEncoding::Decoder::ToString() const
{
    return String("ASCIIDecoder");
}

void ASCIIEncoding::Decoder::Add(unsigned char b)
{
    // Must precede the assignment to complete, since the base resets a decoder that is already
    // complete and would clear the flag.
    Encoding::Decoder::Add(b);
    codePoint = b;
    complete = true;
}

ASCIIEncoding::ASCIIEncoding() : Encoding(20127) {}

ASCIIEncoding::ASCIIEncoding(ASCIIEncoding const& other) : Encoding(other) {}

ASCIIEncoding& ASCIIEncoding::operator=(ASCIIEncoding const& other)
{
    Encoding::operator=(other);
    return *this;
}

bool ASCIIEncoding::Equals(Object const& obj) const
{
    // The type alone decides, as the default constructor fixes the code page at 20127.
    return !IsNullRef(obj) && dynamic_cast<ASCIIEncoding const*>(&obj) != nullptr;
}

int ASCIIEncoding::GetByteCount(char32) const
{
    return 1;
}

int ASCIIEncoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    // The room for one byte is checked before the write, so a failed call leaves the buffer
    // untouched.
    CheckOutput(bytes, length, index, 1);
    bytes[index] = AsciiByte(cp);
    return 1;
}

int ASCIIEncoding::GetCharCount(unsigned char const* bytes, int length, int index, int count) const
{
    CheckInput(bytes, length, index, count);
    return count;
}

int ASCIIEncoding::GetMaxByteCount(int charCount) const
{
    return MaxCount(charCount, 1, 1);
}

int ASCIIEncoding::GetMaxCharCount(int byteCount) const
{
    return MaxCount(byteCount, 1, 1);
}

Up<Encoding::Decoder> ASCIIEncoding::CreateDecoder() const
{
    return Up<Encoding::Decoder>(new Decoder());
}

Up<Encoding::Encoder> ASCIIEncoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder());
}

} // namespace Jvx::System::Text
