/*
 * Supplies the per-code-point operations of an encoding whose characters take one byte each, so
 * that the string and buffer overloads inherited from Encoding can work through them. The nested
 * Encoder and Decoder offer the same mapping one item at a time and are handed out under their
 * base types. The using-declarations matter: declaring GetBytes and its siblings here would
 * otherwise hide the inherited overloads.
 */
#pragma once

#include "Core/System/Text/Encoding.hpp"

namespace Jvx::System::Text {

// US-ASCII (code page 20127): code points above 127 encode as '?'; every byte
// decodes to the code point of its value.
class ASCIIEncoding : public Encoding {
public:
    class Encoder : public Encoding::Encoder {
    public:
        String ToString() const override; // "ASCIIEncoder"
        int GetNbBytes(char32 cp) const override;
        void Encode(char32 cp, unsigned char* out) const override;
    };

    class Decoder : public Encoding::Decoder {
    public:
        String ToString() const override; // "ASCIIDecoder"
        void Add(unsigned char b) override;
    };

    ASCIIEncoding();
    ASCIIEncoding(ASCIIEncoding const& other);

    bool Equals(Object const& obj) const override;
    bool IsSingleByte() const override { return true; }
    int GetByteCount(char32 cp) const override;
    int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const override;
    int GetCharCount(unsigned char const* bytes, int length, int index, int count) const override;
    int GetMaxByteCount(int charCount) const override;
    int GetMaxCharCount(int byteCount) const override;
    Up<Encoding::Decoder> CreateDecoder() const override;
    Up<Encoding::Encoder> CreateEncoder() const override;
    using Encoding::operator=;
    // Overloads the base operator= instead of overriding it, because the parameter type differs;
    // an ASCIIEncoding argument selects this form.
    virtual ASCIIEncoding& operator=(ASCIIEncoding const& other);

    using Encoding::GetByteCount;
    using Encoding::GetBytes;
    using Encoding::GetCharCount;
};

} // namespace Jvx::System::Text
