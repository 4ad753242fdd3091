#pragma once

#include "Core/System/Up.hpp"

namespace Jvx::Os {

// Code-point validity and the character classes letter, decimal digit and
// punctuation of Unicode 6.1.
class UnicodeCharacters {
public:
    UnicodeCharacters() = delete;
    static bool ValidateCodePoint(unsigned cp) noexcept;
    static bool IsAlpha(unsigned cp);
    static bool IsDigit(unsigned cp);
    static bool IsPunctuation(unsigned cp);
};

// The eight hexadecimal digits of cp as values 0..15, most significant first.
Jvx::Up<unsigned char[]> CodePointHexEncodingFunction(unsigned cp);

} // namespace Jvx::Os
