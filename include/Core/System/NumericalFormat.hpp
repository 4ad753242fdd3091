#pragma once

#include "Core/System/char32.hpp"

namespace Jvx::System {

class String;

// Text of numbers for the standard format strings, culture-invariant: the
// decimal point is always '.', the group separator always ','.
class NumericalFormat {
public:
    NumericalFormat() = delete;

    // Classifies a format string: 'b', 'd', 'f', 'n', 'p' (upper case folded),
    // 'G', 'g', 'X', 'x'; 0 for a malformed precision; else the format's first
    // character. The precision (0-99) follows the letter.
    static int GetFormatType(String const& format, int& precision);

    static String Format_B(unsigned long long value, int width);
    static String Format_B(long long value, int width, int bits);
    static String Format_D(unsigned long long value, int width);
    static String Format_D(long long value, int width);
    static String Format_F(unsigned long long value, int decimals);
    static String Format_F(long long value, int decimals);
    static String Format_F(double value, int decimals);
    static String Format_N(unsigned long long value, int decimals);
    static String Format_N(long long value, int decimals);
    static String Format_N(double value, int decimals);
    static String Format_P(unsigned long long value, int decimals);
    static String Format_P(long long value, int decimals);
    static String Format_P(double value, int decimals);
    static String Format_G(unsigned long long value, int precision, bool upper);
    static String Format_G(long long value, int precision, bool upper);
    static String Format_G(double value, int precision, bool upper);
    static String Format_X(unsigned long long value, int width, bool upper, int digits);
    static String Format_X(long long value, int width, bool upper, int digits);
    static String Format_Custom(long long value, String const& format);
    static String Format_Custom(unsigned long long value, String const& format);
    static String Format_Custom(double value, String const& format);
};

} // namespace Jvx::System
