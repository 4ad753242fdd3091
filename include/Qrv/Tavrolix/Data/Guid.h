#pragma once
// 16-byte unique identifier with its 36-character text form
// (8-4-4-4-12 lower-case hexadecimal digits, byte 0 first).
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data {

class Guid {
public:
    static constexpr unsigned int Size = 16;
    static constexpr unsigned int TextLength = 36;

    Guid() noexcept = default;
    // The first min(length, 16) bytes; the rest stay 0.
    Guid(const unsigned char* bytes, unsigned int length) noexcept;

    static const Guid& Empty();

    // Writes the text form and a NUL when size is above 36; otherwise leaves the buffer alone.
    char* ToString(char* buffer, unsigned int size) const noexcept;
    std::string ToString() const;
    unsigned char* ToBinary(unsigned char* buffer, unsigned int length) const noexcept;

    // Lenient parser: lower-case digits, any character in place of each hyphen,
    // characters after the 36 ignored. A null text, a length under 36 or a bad
    // digit gives Empty().
    static Guid FromString(const char* text, unsigned int length);
    // Strict parser: the whole text must be the 36-character form (either case).
    static Guid FromString(const std::string& text);
    // A random (version 4) identifier.
    static Guid Generate() noexcept;

    const unsigned char* Data() const noexcept { return bytes; }
    bool IsEmpty() const noexcept;

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[Size] = {};
};
static_assert(sizeof(Guid) == 16);

} // namespace Qrv::Tavrolix::Data
