#pragma once
// Encoders: one code point to the bytes of a character set. They hold no
// mutable state, so one object may serve any number of callers.
#include <Qrv/Tavrolix/Data/Unicode/CodePoint.h>

#include <cstdint>

namespace Qrv::Tavrolix::Unicode {

class Encoder {
public:
    explicit Encoder(std::uint32_t page) noexcept : codePage(page) {}
    virtual ~Encoder();
    // Bytes that Encode writes; 0 when the code point cannot be encoded.
    virtual int GetNbBytes(CodePoint codePoint) const = 0;
    // Writes exactly GetNbBytes bytes (4 always suffice).
    virtual void Encode(CodePoint codePoint, unsigned char* out) const = 0;

    std::uint32_t codePage;

protected:
    Encoder(const Encoder&) = default;
    Encoder& operator=(const Encoder&) = default;
};

class EncoderASCII : public Encoder {
public:
    EncoderASCII() noexcept : Encoder(20127) {}
    ~EncoderASCII() override;
    int GetNbBytes(CodePoint codePoint) const override;
    void Encode(CodePoint codePoint, unsigned char* out) const override;
};

class EncoderUTF8 : public Encoder {
public:
    EncoderUTF8() noexcept : Encoder(65001) {}
    ~EncoderUTF8() override;
    int GetNbBytes(CodePoint codePoint) const override;
    void Encode(CodePoint codePoint, unsigned char* out) const override;
};

class EncoderUTF16 : public Encoder {
public:
    explicit EncoderUTF16(bool bigEndianOutput = false) noexcept
        : Encoder(bigEndianOutput ? 1201 : 1200), bigEndian(bigEndianOutput)
    {
    }
    ~EncoderUTF16() override;
    int GetNbBytes(CodePoint codePoint) const override;
    void Encode(CodePoint codePoint, unsigned char* out) const override;

    bool bigEndian;
};

class EncoderUTF32 : public Encoder {
public:
    explicit EncoderUTF32(bool bigEndianOutput = false) noexcept
        : Encoder(bigEndianOutput ? 12001 : 12000), bigEndian(bigEndianOutput)
    {
    }
    ~EncoderUTF32() override;
    int GetNbBytes(CodePoint codePoint) const override;
    void Encode(CodePoint codePoint, unsigned char* out) const override;

    bool bigEndian;
};

// Single-byte code pages: one byte a code point, '?' where the page has none.
class EncoderANSI : public Encoder {
public:
    using Encoder::Encoder;
    ~EncoderANSI() override;
    int GetNbBytes(CodePoint codePoint) const override;
    void Encode(CodePoint codePoint, unsigned char* out) const override;
    virtual unsigned char GetByte(CodePoint codePoint) const = 0;
};

class EncoderCodePage437 : public EncoderANSI {
public:
    EncoderCodePage437() noexcept : EncoderANSI(437) {}
    ~EncoderCodePage437() override;
    unsigned char GetByte(CodePoint codePoint) const override;
};

class EncoderCodePage28591 : public EncoderANSI {
public:
    EncoderCodePage28591() noexcept : EncoderANSI(28591) {}
    ~EncoderCodePage28591() override;
    unsigned char GetByte(CodePoint codePoint) const override;
};

class EncoderCodePage28592 : public EncoderANSI {
public:
    EncoderCodePage28592() noexcept : EncoderANSI(28592) {}
    ~EncoderCodePage28592() override;
    unsigned char GetByte(CodePoint codePoint) const override;
};

} // namespace Qrv::Tavrolix::Unicode
