#pragma once

#include "Core/System/Object.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Up.hpp"
#include "Core/System/char32.hpp"

namespace Jvx::System {
template <class T, int Rank>
class Array;
} // namespace Jvx::System

namespace Jvx::System::Text {

// A text encoding: converts between code points and bytes. The generic
// operations are built on a few per-code-point virtual operations; every
// encoding also hands out a byte-at-a-time decoder and a stateless encoder.
class Encoding : public Object {
public:
    // Writes the bytes of one code point; holds no state between calls.
    class Encoder : public Object {
    public:
        Encoder() = default;
        Encoder(Encoder const&) = default;
        Encoder& operator=(Encoder const&) = default;
        String ToString() const override = 0;
        ~Encoder() override;
        // Number of bytes of cp, as the encoding's GetByteCount(cp).
        virtual int GetNbBytes(char32 cp) const = 0;
        // Writes those bytes at out; the caller provides the room.
        virtual void Encode(char32 cp, unsigned char* out) const = 0;
    };

    // Assembles one code point from bytes given one at a time. After each
    // Add, `complete` tells whether the bytes held form a code point, which
    // is then in `codePoint`.
    class Decoder : public Object {
    public:
        Decoder() noexcept { Decoder::Reset(); }
        Decoder(Decoder const&) = default;
        Decoder& operator=(Decoder const&) = default;
        String ToString() const override = 0;
        ~Decoder() override;
        virtual void Add(unsigned char b);
        virtual void Reset();

        unsigned char bytes[4] = {0, 0, 0, 0};
        int count = 0;
        bool complete = false;
        char32 codePoint;
    };

    Encoding() noexcept = default;
    // A negative code page: ArgumentOutOfRangeException.
    explicit Encoding(int codePage);
    // A reference to no object: ArgumentOutOfRangeException.
    Encoding(Encoding const& other);

    // ---- virtual operations
    // Same code page, any encoding class.
    bool Equals(Object const& obj) const override;
    // GetEncodingName().
    String ToString() const override;
    ~Encoding() override;
    virtual int GetCodePage() const;
    // "utf-8", "IBM437" ... by code page; empty for a code page without a name.
    virtual String GetEncodingName() const;
    virtual bool IsSingleByte() const = 0;
    virtual int GetByteCount(char32 cp) const = 0;
    // Writes the bytes of cp into bytes (a buffer of length bytes) from index
    // on; returns their number.
    virtual int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const = 0;
    // Number of code points that the count bytes from index decode to: exactly
    // the number that the decoder emits for them.
    virtual int GetCharCount(unsigned char const* bytes, int length, int index, int count) const = 0;
    virtual int GetMaxByteCount(int charCount) const = 0;
    virtual int GetMaxCharCount(int byteCount) const = 0;
    virtual Up<Array<unsigned char, 1>> GetPreamble() const;
    virtual Up<Decoder> CreateDecoder() const = 0;
    virtual Up<Encoder> CreateEncoder() const = 0;
    // Takes the code page of other; a reference to no object:
    // ArgumentOutOfRangeException.
    virtual Encoding& operator=(Encoding const& other);

    bool IsAlwaysNormalized() const noexcept { return false; }

    // ---- counting
    int GetByteCount(char32 const* chars, int length) const;
    int GetByteCount(char32 const* chars, int length, int index, int count) const;
    int GetByteCount(String const& s) const;
    int GetCharCount(unsigned char const* bytes, int length) const;

    // ---- encoding into a caller's buffer; each returns the bytes written
    int GetBytes(char32 const* chars, int length, int index, int count, unsigned char* bytes, int byteLength,
                 int byteIndex) const;
    int GetBytes(char32 const* chars, int length, unsigned char* bytes, int byteLength) const;
    int GetBytes(char32 const* chars, int length, int index, int count, unsigned char* bytes, int byteLength) const;
    int GetBytes(String const& s, unsigned char* bytes, int byteLength) const;
    int GetBytes(String const& s, int charIndex, int charCount, unsigned char* bytes, int byteLength,
                 int byteIndex) const;

    // ---- encoding into a new array of exactly the bytes written
    Up<Array<unsigned char, 1>> GetBytes(char32 const* chars, int length, int index, int count) const;
    Up<Array<unsigned char, 1>> GetBytes(char32 const* chars, int length) const;
    Up<Array<unsigned char, 1>> GetBytes(String const& s) const;
    Up<Array<unsigned char, 1>> GetBytes(String const& s, int index, int count) const;

    // ---- decoding; results hold exactly the code points decoded
    int GetChars(unsigned char const* bytes, int length, int index, int count, char32* chars, int charLength,
                 int charIndex) const;
    int GetChars(unsigned char const* bytes, int length, char32* chars, int charLength) const;
    int GetChars(unsigned char const* bytes, int length, int index, int count, char32* chars, int charLength) const;
    Up<Array<char32, 1>> GetChars(unsigned char const* bytes, int length) const;
    Up<Array<char32, 1>> GetChars(unsigned char const* bytes, int length, int index, int count) const;
    // Ends the text before the first code point 0.
    String GetString(unsigned char const* bytes, int length) const;
    // Keeps code points 0.
    String GetString(unsigned char const* bytes, int length, int index, int count) const;

    // ---- conversion between two encodings
    static Up<Array<unsigned char, 1>> Convert(Encoding const& source, Encoding const& target,
                                               unsigned char const* bytes, int length, int index, int count);
    static Up<Array<unsigned char, 1>> Convert(Encoding const& source, Encoding const& target,
                                               unsigned char const* bytes, int length);

    // ---- factory; every call makes a new encoding
    static Up<Encoding> CreateASCII();
    static Up<Encoding> CreateUTF8();
    static Up<Encoding> CreateUnicode();
    static Up<Encoding> CreateBigEndianUnicode();
    static Up<Encoding> CreateUTF16LE();
    static Up<Encoding> CreateUTF16BE();
    static Up<Encoding> CreateUTF32();
    // Unknown code page or name: NotSupportedException.
    static Up<Encoding> CreateEncoding(int codePage);
    static Up<Encoding> CreateEncoding(String const& name);

    // ---- range checks of the concrete encodings (ArgumentOutOfRangeException)
    static void _ValidateGCC(int length, int index, int count);
    static void _ValidateGBC(int length, int index, int count);
    static void _ValidateGC(int length, int index, int count, int charLength, int charIndex);

protected:
    // The checks that every concrete GetBytes(char32, ...) makes before it
    // writes n bytes: a null buffer with a positive length, a negative index,
    // and no room for n bytes from index on.
    static void CheckOutput(unsigned char const* bytes, int length, int index, int n);
    // The checks of every concrete GetCharCount.
    static void CheckInput(unsigned char const* bytes, int length, int index, int count);
    // The most bytes (or characters) a count of the other can give: count *
    // multiplier / divisor; a negative count, or one whose product overflows,
    // is out of range.
    static int MaxCount(int count, int multiplier, int divisor);
    // The byte-order mark of size bytes when withMark, else an empty array.
    static Up<Array<unsigned char, 1>> MakePreamble(bool withMark, unsigned char const* mark, int size);

private:
    int EncodeRun(char32 const* chars, int index, int count, unsigned char* bytes, int byteLength,
                  int byteIndex) const;

    int codePage_ = 0;
};

} // namespace Jvx::System::Text
