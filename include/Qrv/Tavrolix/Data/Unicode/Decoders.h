#pragma once
// Decoders: fed a byte stream one byte at a time, each reports a code point
// the moment it is complete. A decoder holds the state of one stream and
// belongs to one caller at a time.
#include <Qrv/Tavrolix/Data/Unicode/CodePoint.h>

#include <cstdint>

namespace Qrv::Tavrolix::Unicode {

class Decoder {
public:
    explicit Decoder(unsigned int page) noexcept;
    Decoder(const Decoder&) = default;
    Decoder& operator=(const Decoder&) = default;
    virtual ~Decoder();

    // Feeds the next byte; after a completion the next Add starts over.
    virtual void Add(unsigned char byte);
    virtual void Reset();

    bool IsComplete() const noexcept { return complete; }
    CodePoint GetResult() const noexcept { return codePoint; }

    unsigned char bytes[4];
    std::int32_t count;
    bool complete;
    CodePoint codePoint;
    std::uint32_t codePage;

protected:
    void Complete(CodePoint value) noexcept
    {
        codePoint = value;
        complete = true;
    }
};

class DecoderASCII : public Decoder {
public:
    DecoderASCII() noexcept : Decoder(20127) {}
    ~DecoderASCII() override;
    void Add(unsigned char byte) override;
    void Reset() override;
};

// UTF-8; overlong forms and encoded surrogates are malformed and dropped.
class DecoderUTF8 : public Decoder {
public:
    DecoderUTF8() noexcept : Decoder(65001), expectedLength(0) {}
    ~DecoderUTF8() override;
    void Add(unsigned char byte) override;
    void Reset() override;

    std::uint8_t expectedLength;
};

class DecoderUTF16 : public Decoder {
public:
    explicit DecoderUTF16(bool bigEndianInput = false) noexcept
        : Decoder(bigEndianInput ? 1201 : 1200), bigEndian(bigEndianInput)
    {
    }
    ~DecoderUTF16() override;
    void Add(unsigned char byte) override;

    bool bigEndian;
};

class DecoderUTF32 : public Decoder {
public:
    explicit DecoderUTF32(bool bigEndianInput = false) noexcept
        : Decoder(bigEndianInput ? 12001 : 12000), bigEndian(bigEndianInput)
    {
    }
    ~DecoderUTF32() override;
    void Add(unsigned char byte) override;

    bool bigEndian;
};

class DecoderANSI : public Decoder {
public:
    using Decoder::Decoder;
    ~DecoderANSI() override;
    void Add(unsigned char byte) override;
    void Reset() override;
    virtual CodePoint GetCodePoint(unsigned char byte) = 0;
};

class DecoderCodePage437 : public DecoderANSI {
public:
    DecoderCodePage437() noexcept : DecoderANSI(437) {}
    ~DecoderCodePage437() override;
    CodePoint GetCodePoint(unsigned char byte) override;
};

class DecoderCodePage28591 : public DecoderANSI {
public:
    DecoderCodePage28591() noexcept : DecoderANSI(28591) {}
    ~DecoderCodePage28591() override;
    CodePoint GetCodePoint(unsigned char byte) override;
};

class DecoderCodePage28592 : public DecoderANSI {
public:
    DecoderCodePage28592() noexcept : DecoderANSI(28592) {}
    ~DecoderCodePage28592() override;
    CodePoint GetCodePoint(unsigned char byte) override;
};

} // namespace Qrv::Tavrolix::Unicode
