#pragma once

namespace Jvx::System {

class String;

// Integers from text in any radix from 2 to 32: surrounding spaces, one sign,
// "0x" (radix 16), "0b" and a "b" suffix (radix 2). Failures raise
// ArgumentNullException, ArgumentException (radix), FormatException or
// OverflowException.
class NumericalParsing {
public:
    NumericalParsing() = delete;

    // Without a sign or a leading space, radix 2, 8 and 16 texts read as the
    // two's complement of a bits-wide value (FF with 8 bits is -1).
    static long long ParseSigned(String const& text, int radix, int bits);
    static unsigned long long ParseUnsigned(String const& text, int radix);

    // The same readings without exceptions, for TryParse: the status tells
    // which exception Parse would raise.
    enum class Status { Ok, Null, BadRadix, Format, Overflow };
    static Status TryParseSigned(String const& text, int radix, int bits, long long& result) noexcept;
    static Status TryParseUnsigned(String const& text, int radix, unsigned long long& result) noexcept;
};

} // namespace Jvx::System
