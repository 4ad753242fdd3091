#pragma once
// One Unicode code point as a signed 32-bit integer.
#include <cstdint>

namespace Qrv::Tavrolix::Unicode {

class CodePoint {
public:
    constexpr CodePoint() noexcept = default;
    constexpr CodePoint(std::int32_t v) noexcept : value(v) {}
    constexpr operator std::int32_t() const noexcept { return value; }

private:
    std::int32_t value = 0;
};

// In 0 to 0x10FFFF and outside the surrogates 0xD800 to 0xDFFF.
bool ValidateCodePoint(CodePoint codePoint) noexcept;
// The value of a UTF-8 sequence of count bytes (the bits, without any check).
CodePoint GetCode(const unsigned char* bytes, unsigned char count) noexcept;

} // namespace Qrv::Tavrolix::Unicode
