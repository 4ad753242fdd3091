/*
 * Translates between code points and single bytes for code pages 437, 28591 and 28592. The shared
 * bases hold the page number and the work common to single-byte pages, while each page supplies
 * the two lookups, GetByte for encoding and GetCodePoint for decoding. A page's GetBytes passes
 * its own Encoder to WriteByte, and CreateEncoder and CreateDecoder hand the caller an owned coder
 * of that page.
 */
#pragma once

#include <vector>

#include "Core/System/Text/Encoding.hpp"

namespace Jvx::System::Text {

// Single-byte code pages: every code point takes one byte ('?' for one the
// page lacks) and every byte is one code point.
class ANSIEncoding : public Encoding {
public:
    class Encoder : public Encoding::Encoder {
    public:
        explicit Encoder(int codePage) noexcept : codePage(codePage) {}
        String ToString() const override; // "Code Page <n> Encoder"
        int GetNbBytes(char32 cp) const override;
        // No buffer length is passed, so the caller must provide room at out for GetNbBytes(cp)
        // bytes.
        void Encode(char32 cp, unsigned char* out) const override;
        virtual unsigned char GetByte(char32 cp) const = 0;

        int codePage;
    };

    class Decoder : public Encoding::Decoder {
    public:
        explicit Decoder(int codePage) noexcept : codePage(codePage) {}
        String ToString() const override; // "Code Page <n> Decoder"
        // One byte completes a code point, so no lead byte needs to be carried over to the next
        // call.
        void Add(unsigned char b) override;
        // A page can answer through _GetCodePoint: with first = 160 the table holds 96 entries,
        // byte 65 gives code point 65 and byte 200 gives element 40.
        virtual char32 GetCodePoint(unsigned char b) const = 0;
        // b itself below first, else element b - first of table (which holds
        // 256 - first entries).
        static char32 _GetCodePoint(unsigned char b, std::vector<char32> const& table, unsigned int first);

        int codePage;
    };

    // Has to be spelled out, since the other constructors suppress the implicit one; the page
    // number is then left to Encoding's default constructor.
    ANSIEncoding() noexcept = default;
    explicit ANSIEncoding(int codePage) : Encoding(codePage) {}
    ANSIEncoding(ANSIEncoding const& other) = default;

    bool Equals(Object const& obj) const override;
    bool IsSingleByte() const override { return true; }
    int GetByteCount(char32 cp) const override;
    int GetCharCount(unsigned char const* bytes, int length, int index, int count) const override;
    int GetMaxByteCount(int charCount) const override;
    int GetMaxCharCount(int byteCount) const override;
    // Reached when the right-hand side is known just as an Encoding; an argument of static type
    // ANSIEncoding picks the overload below instead.
    ANSIEncoding& operator=(Encoding const& other) override;
    virtual ANSIEncoding& operator=(ANSIEncoding const& other);

    using Encoding::GetByteCount;
    using Encoding::GetBytes;
    using Encoding::GetCharCount;

protected:
    // The common body of the code pages' GetBytes(char32, ...).
    int WriteByte(Encoder const& encoder, char32 cp, unsigned char* bytes, int length, int index) const;
};

// IBM code page 437, with best-fit bytes for 14 code points it lacks.
class CodePage437Encoding : public ANSIEncoding {
public:
    class Encoder : public ANSIEncoding::Encoder {
    public:
        Encoder() noexcept : ANSIEncoding::Encoder(437) {}
        unsigned char GetByte(char32 cp) const override;
    };
    class Decoder : public ANSIEncoding::Decoder {
    public:
        Decoder() noexcept : ANSIEncoding::Decoder(437) {}
        char32 GetCodePoint(unsigned char b) const override;
    };

    CodePage437Encoding() : ANSIEncoding(437) {}
    // Declaring this override hides the inherited GetBytes overloads, so the using-declaration
    // below must stay for callers that pass other arguments.
    int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const override;
    Up<Encoding::Decoder> CreateDecoder() const override;
    Up<Encoding::Encoder> CreateEncoder() const override;
    using ANSIEncoding::GetBytes;
    using ANSIEncoding::operator=;
};

// ISO/IEC 8859-1.
class CodePage28591Encoding : public ANSIEncoding {
public:
    class Encoder : public ANSIEncoding::Encoder {
    public:
        Encoder() noexcept : ANSIEncoding::Encoder(28591) {}
        unsigned char GetByte(char32 cp) const override;
    };
    class Decoder : public ANSIEncoding::Decoder {
    public:
        Decoder() noexcept : ANSIEncoding::Decoder(28591) {}
        char32 GetCodePoint(unsigned char b) const override;
    };

    // The implicit copy assignment of this class would hide the base's assignment operators, which
    // is why they are brought back by name below.
    CodePage28591Encoding() : ANSIEncoding(28591) {}
    int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const override;
    Up<Encoding::Decoder> CreateDecoder() const override;
    Up<Encoding::Encoder> CreateEncoder() const override;
    using ANSIEncoding::GetBytes;
    using ANSIEncoding::operator=;
};

// ISO/IEC 8859-2.
class CodePage28592Encoding : public ANSIEncoding {
public:
    class Encoder : public ANSIEncoding::Encoder {
    public:
        Encoder() noexcept : ANSIEncoding::Encoder(28592) {}
        unsigned char GetByte(char32 cp) const override;
    };
    class Decoder : public ANSIEncoding::Decoder {
    public:
        // Passes the same page number as the Encoder above; the two must agree, as ToString
        // reports it.
        Decoder() noexcept : ANSIEncoding::Decoder(28592) {}
        char32 GetCodePoint(unsigned char b) const override;
    };

    CodePage28592Encoding() : ANSIEncoding(28592) {}
    int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const override;
    Up<Encoding::Decoder> CreateDecoder() const override;
    Up<Encoding::Encoder> CreateEncoder() const override;
    using ANSIEncoding::GetBytes;
    using ANSIEncoding::operator=;
};

} // namespace Jvx::System::Text
