#pragma once

#include "Core/System/Text/Encoding.hpp"

namespace Jvx::System::Text {

// UTF-8 (code page 65001). Only well-formed sequences decode: overlong forms,
// encoded surrogates, values above U+10FFFF, five- and six-byte forms, stray
// continuation bytes and FE, FF are dropped without a replacement. Code points
// that UTF-8 cannot carry (surrogates, 0x110000 and above) take no bytes.
class UTF8Encoding : public Encoding {
public:
    class Encoder : public Encoding::Encoder {
    public:
        String ToString() const override; // "UTF8Encoder"
        int GetNbBytes(char32 cp) const override;
        void Encode(char32 cp, unsigned char* out) const override;
    };

    class Decoder : public Encoding::Decoder {
    public:
        Decoder() noexcept { Decoder::Reset(); }
        String ToString() const override; // "UTF8Decoder"
        void Add(unsigned char b) override;
        void Reset() override;
        virtual char32 GetCodePoint() const { return codePoint; }

        // Length of the sequence announced by the lead byte held; 0 when none.
        unsigned char expected = 0;
    };

    UTF8Encoding() : UTF8Encoding(false) {}
    explicit UTF8Encoding(bool byteOrderMark);
    UTF8Encoding(UTF8Encoding const& other);

    bool Equals(Object const& obj) const override;
    bool IsSingleByte() const override { return false; }
    int GetByteCount(char32 cp) const override;
    int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const override;
    int GetCharCount(unsigned char const* bytes, int length, int index, int count) const override;
    int GetMaxByteCount(int charCount) const override;
    int GetMaxCharCount(int byteCount) const override;
    Up<Array<unsigned char, 1>> GetPreamble() const override;
    Up<Encoding::Decoder> CreateDecoder() const override;
    Up<Encoding::Encoder> CreateEncoder() const override;
    using Encoding::operator=;
    virtual UTF8Encoding& operator=(UTF8Encoding const& other);

    using Encoding::GetByteCount;
    using Encoding::GetBytes;
    using Encoding::GetCharCount;

private:
    bool byteOrderMark_;
};

} // namespace Jvx::System::Text
