#pragma once

#include "Core/System/Text/Encoding.hpp"

namespace Jvx::System::Text {

// UTF-16 in either byte order: code page 1200 (little-endian, "utf-16") or
// 1201 (big-endian, "unicodeFFFE"). A high surrogate that is not followed by
// a low surrogate is dropped and the unit after it decoded on its own; a lone
// low surrogate passes through as its own value.
class UnicodeEncoding : public Encoding {
public:
    class Encoder : public Encoding::Encoder {
    public:
        explicit Encoder(bool bigEndian) noexcept : bigEndian(bigEndian) {}
        String ToString() const override; // "UnicodeEncoder[ Big Endian]"
        int GetNbBytes(char32 cp) const override;
        void Encode(char32 cp, unsigned char* out) const override;

        bool bigEndian;
    };

    class Decoder : public Encoding::Decoder {
    public:
        explicit Decoder(bool bigEndian) noexcept : bigEndian(bigEndian) {}
        String ToString() const override; // "UnicodeDecoder[ Big Endian]"
        void Add(unsigned char b) override;
        virtual char32 GetCodePoint() const { return codePoint; }

        bool bigEndian;
    };

    // Little-endian with a byte-order mark.
    UnicodeEncoding() : UnicodeEncoding(false, true) {}
    explicit UnicodeEncoding(bool bigEndian) : UnicodeEncoding(bigEndian, true) {}
    UnicodeEncoding(bool bigEndian, bool byteOrderMark);
    UnicodeEncoding(UnicodeEncoding const& other);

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
    virtual UnicodeEncoding& operator=(UnicodeEncoding const& other);

    using Encoding::GetByteCount;
    using Encoding::GetBytes;
    using Encoding::GetCharCount;

private:
    bool byteOrderMark_;
    bool bigEndian_;
};

} // namespace Jvx::System::Text
