/*
 * Converts between code points and fixed groups of four bytes, with the byte order chosen at
 * construction. The two shorter constructors delegate to the one taking both flags, so byte order
 * and mark are settled in one place. Encoders and decoders are given the byte order as their own
 * constructor argument and work one code point or one byte at a time.
 */
#pragma once

#include "Core/System/Text/Encoding.hpp"

namespace Jvx::System::Text {

// UTF-32 in either byte order: code page 12000 (little-endian, "utf-32") or
// 12001 (big-endian, "utf-32BE"). Every 32-bit value is written and read
// unchanged.
class UTF32Encoding : public Encoding {
public:
    class Encoder : public Encoding::Encoder {
    public:
        explicit Encoder(bool bigEndian) noexcept : bigEndian(bigEndian) {}
        String ToString() const override; // "UTF32Encoder[ Big Endian]"
        int GetNbBytes(char32 cp) const override;
        // Fills four bytes at out. For example, U+1F600 is 00 F6 01 00 in little-endian order and
        // 00 01 F6 00 in big-endian order.
        void Encode(char32 cp, unsigned char* out) const override;

        bool bigEndian;
    };

    class Decoder : public Encoding::Decoder {
    public:
        explicit Decoder(bool bigEndian) noexcept : bigEndian(bigEndian) {}
        String ToString() const override; // "UTF32Decoder[ Big Endian]"
        // One code point needs four calls, as many bytes as the inherited array holds; codePoint
        // is meaningful only once complete is set.
        void Add(unsigned char b) override;
        virtual char32 GetCodePoint() const { return codePoint; }

        bool bigEndian;
    };

    // Little-endian with a byte-order mark.
    UTF32Encoding() : UTF32Encoding(false, true) {}
    explicit UTF32Encoding(bool bigEndian) : UTF32Encoding(bigEndian, true) {}
    UTF32Encoding(bool bigEndian, bool byteOrderMark);
    UTF32Encoding(UTF32Encoding const& other);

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
    virtual UTF32Encoding& operator=(UTF32Encoding const& other);

    using Encoding::GetByteCount;
    using Encoding::GetBytes;
    using Encoding::GetCharCount;

private:
    bool byteOrderMark_;
    bool bigEndian_;
};

} // namespace Jvx::System::Text
