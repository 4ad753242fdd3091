#pragma once

#include <string>

namespace Jvx::Os {

// Stateless conversions between one code point and its bytes, the UTF-8
// scanning primitives, and simple case mapping (Unicode 6.1).
class UnicodeEncodings {
public:
    UnicodeEncodings() = delete;

    class UTF8 {
    public:
        UTF8() = delete;
        // 1..6 for a lead byte (length of its sequence), 0 for a continuation
        // byte, 255 for FE and FF.
        static unsigned char GetFormat(unsigned char b) noexcept;
        // The code point assembled from the n bytes at p, without validation.
        // n 0, or n above 6, gives 0 and reads nothing.
        static unsigned GetCode(unsigned char const* p, unsigned char n) noexcept;
        // Decodes the sequence at p from at most available bytes. Returns its
        // length (1..4) and the code point when it is a valid, shortest-form
        // encoding of a valid code point; 0 otherwise (nothing beyond
        // available is read).
        static int Decode(unsigned char const* p, std::size_t available, unsigned& codePoint) noexcept;
        // Smallest index above i where a valid sequence starts; -1 when none.
        // i -1 asks for the first one.
        static int GetNextCodeIndex(std::string const& s, int i) noexcept;
        // Largest index below i whose byte is a lead byte (format 1..6); -1 when none.
        static int GetPrevCodeIndex(std::string const& s, int i) noexcept;
        static int GetLastIndex(std::string const& s) noexcept;
        // Number of valid sequences.
        static int GetLength(std::string const& s) noexcept;
        static int GetByteCount(unsigned cp) noexcept;
        static int Encode(unsigned cp, unsigned char* out) noexcept;
        static int Encode(unsigned cp, std::string& s);
        static std::string Encode(unsigned cp);
    };

    class UTF16 {
    public:
        UTF16() = delete;
        static int GetByteCount(unsigned cp) noexcept;
        static int Encode(unsigned cp, unsigned char* out, bool bigEndian) noexcept;
        static int Decode(unsigned char const* p, unsigned len, bool bigEndian, unsigned& cp) noexcept;
        static int GetLength(unsigned char const* p, unsigned len, bool bigEndian) noexcept;
    };

    class UTF32 {
    public:
        UTF32() = delete;
        static void Encode(unsigned cp, unsigned char& b0, unsigned char& b1, unsigned char& b2, unsigned char& b3,
                           bool bigEndian) noexcept;
        static unsigned Decode(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3,
                               bool bigEndian) noexcept;
    };

    // Simple case mappings; a code point without one maps to itself.
    static unsigned to_lower(unsigned cp);
    static unsigned to_upper(unsigned cp);
    static unsigned to_title(unsigned cp);
};

} // namespace Jvx::Os
