/*
 * Formats printf-style text into a caller's buffer of fixed size, and adds small helpers to
 * compare strings and repeat a character. VFormat reads the format once and passes each conversion
 * to a writer for integers, floating-point values, addresses or plain text. The writers share one
 * Out, which refuses characters beyond the buffer length less one, so the terminator has room and
 * long output is cut. Floating-point values first become a digit string, then text in a scratch
 * buffer, and are padded last.
 */
#include "CString.h"

#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Qrv::Tavrolix {

namespace {
namespace local {

// One bit each, so a conversion can combine them. VFormat collects them afresh for every per cent
// sign.
enum Flags : unsigned {
    ZeroPad = 1,
    Signed = 2,
    Plus = 4,
    Space = 8,
    Left = 16,
    Special = 32,
    Large = 64,
};

// Indexed by digit value. Index 33 is the letter x, which number uses for the hexadecimal prefix.
const char LowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char UpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Digits of one floating-point conversion.
constexpr int CvtBufSize = 512;
// One floating-point conversion as text: up to 511 digits, the zeros of a
// small fixed value, sign, point, exponent and terminator.
constexpr int FltTextSize = 1024;
// Widths and precisions beyond this are taken as this; the output budget
// ends such conversions long before.
constexpr int MaxField = 0x3FFFFFFF;

// The output against its budget (length - 1).
struct Out {
    // count never passes budget, so buffer[count] stays a valid place for the terminator.
    char* buffer;
    unsigned budget;
    unsigned count = 0;

    // False means the buffer is full; the writers then give up the rest of their conversion.
    bool put(char c)
    {
        if (count >= budget) {
            return false;
        }
        buffer[count++] = c;
        return true;
    }
    bool full() const { return count >= budget; }
};

// Bounded scratch text of one floating-point conversion.
struct Scratch {
    char text[FltTextSize];
    int length = 0;

    void put(char c)
    {
        // Text beyond 1023 characters is dropped silently, which keeps the last byte free for
        // end().
        if (length < FltTextSize - 1) {
            text[length++] = c;
        }
    }
    void end() { text[length] = '\0'; }
};

// Digit string of a finite, non-negative value; see the fixed and exponent
// forms below. decpt receives the decimal-point position.
void cvt(double arg, int ndigits, int* decpt, char* buf, bool eflag)
{
    // Limits the digits to 0 to 510, so that the rounding digit and the terminator still fit the
    // buffer.
    if (ndigits < 0) {
        ndigits = 0;
    }
    if (ndigits >= CvtBufSize - 1) {
        ndigits = CvtBufSize - 2;
    }
    // Becomes the decimal-point position: the number of integer digits, or minus the number of
    // zeros right after the point.
    int r2 = 0;
    char* p = buf;
    double fi = 0.0;
    arg = std::modf(arg, &fi);
    char* const end = buf + CvtBufSize;
    if (fi != 0.0) {
        // Integer digits from the right, at the far end of the buffer first.
        char* p1 = end;
        // Takes one integer digit a round, lowest first. For 123, dividing by 10 leaves 0.3, and
        // (0.3 + 0.03) * 10 cuts to 3; the small addition keeps an inexact 0.2999 from becoming 2.
        while (fi != 0.0 && p1 > buf) {
            double fj = std::modf(fi / 10.0, &fi);
            *--p1 = static_cast<char>(static_cast<int>((fj + 0.03) * 10.0) + '0');
            ++r2;
        }
        // Moves the digits from the far end to the front, highest first.
        while (p1 < end) {
            *p++ = *p1++;
        }
    } else if (arg > 0.0) {
        double fj = 0.0;
        // Shifts a pure fraction until its first digit is next: 0.05 becomes 0.5 and r2 becomes
        // -1.
        while ((fj = arg * 10.0) < 1.0) {
            arg = fj;
            --r2;
        }
    }
    long wanted = ndigits;
    // The exponent form counts significant digits, the fixed form digits after the point. For
    // 123.45 with 2 digits, the fixed form needs 3 + 2 = 5.
    if (!eflag) {
        wanted += r2;
    }
    *decpt = r2;
    // The value lies below the last place asked for, as 0.0001 with 2 digits does. The empty
    // string tells cfltcvt to write a plain zero.
    if (wanted < 0) {
        buf[0] = '\0';
        return;
    }
    // Points at the digit after the last one wanted. It is produced too, because rounding works on
    // it.
    char* p1 = buf + wanted;
    while (p <= p1 && p < end) {
        double fj = 0.0;
        arg *= 10.0;
        arg = std::modf(arg, &fj);
        *p++ = static_cast<char>(static_cast<int>(fj) + '0');
    }
    // No room is left for a rounding digit, so the text is cut without rounding.
    if (wanted >= CvtBufSize) {
        buf[CvtBufSize - 1] = '\0';
        return;
    }
    // Adds 5 to the extra digit and carries to the left. With 9.99 to one place, the digits 999
    // turn into 100 and the point moves from 1 to 2, giving 10.0.
    p = p1;
    *p1 += 5;
    while (*p1 > '9') {
        *p1 = '0';
        if (p1 > buf) {
            ++*--p1;
        } else {
            *p1 = '1';
            ++*decpt;
            // The fixed form gains a digit when the carry runs out at the front; the exponent form
            // keeps its count and lets decpt alone record it.
            if (!eflag) {
                // With no digits wanted, p still stands on the 1 just written: 0.5 to no places
                // becomes 1, and a 0 stored here would overwrite it.
                if (p > buf) {
                    *p = '0';
                }
                ++p;
            }
        }
    }
    *p = '\0';
}

// Text of a finite, non-negative value in the e, f or g form (lower-case
// letter; upper selects the E exponent letter).
void cfltcvt(double value, Scratch& out, char fmt, int precision, bool upper)
{
    // The extra byte takes the terminator when a carry lengthens a digit string that already fills
    // the buffer.
    char cvtbuf[CvtBufSize + 1];
    int decpt = 0;
    if (fmt == 'g') {
        // This first run serves to find the magnitude after rounding; the digits are made again
        // below. With precision 6, 1234567 has magnitude 6 and takes the e form with 5 places,
        // while 123.456 takes the fixed form with 3.
        cvt(value, precision, &decpt, cvtbuf, true);
        const int magnitude = decpt - 1;
        if (magnitude < -4 || magnitude > precision - 1) {
            fmt = 'e';
            precision -= 1;
        } else {
            fmt = 'f';
            precision -= decpt;
        }
    }
    if (fmt == 'e') {
        // One digit more than the precision, for the one before the point.
        cvt(value, precision + 1, &decpt, cvtbuf, true);
        const int available = static_cast<int>(std::strlen(cvtbuf));
        out.put(available > 0 ? cvtbuf[0] : '0');
        if (precision > 0) {
            out.put('.');
        }
        for (int i = 0; i < precision; ++i) {
            // cvt delivers a limited number of digits; places beyond them are filled with zeros.
            out.put(i + 1 < available ? cvtbuf[i + 1] : '0');
        }
        out.put(upper ? 'E' : 'e');
        int exp = 0;
        // decpt is 0 both for zero and for values from 0.1 up to 1, so the value decides: 0.5 has
        // exponent -1, zero has 0.
        if (decpt == 0) {
            exp = value == 0.0 ? 0 : -1;
        } else {
            exp = decpt - 1;
        }
        if (exp < 0) {
            out.put('-');
            exp = -exp;
        } else {
            out.put('+');
        }
        // The exponent has three digits at all times, so 1.5 prints as 1.500000e+000.
        out.put(static_cast<char>('0' + (exp / 100) % 10));
        out.put(static_cast<char>('0' + (exp / 10) % 10));
        out.put(static_cast<char>('0' + exp % 10));
    } else {
        cvt(value, precision, &decpt, cvtbuf, false);
        const char* digits = cvtbuf;
        if (*digits) {
            // No integer digits: 0.05 has decpt -1, so one zero follows the point before its
            // digits.
            if (decpt <= 0) {
                out.put('0');
                out.put('.');
                for (int pos = 0; pos < -decpt; ++pos) {
                    out.put('0');
                }
                while (*digits) {
                    out.put(*digits++);
                }
            } else {
                int pos = 0;
                while (*digits) {
                    // The point goes in when a digit follows it: 12345 with decpt 3 gives 123.45,
                    // and a value without decimals gets no point.
                    if (pos++ == decpt) {
                        out.put('.');
                    }
                    out.put(*digits++);
                }
            }
        } else {
            out.put('0');
            if (precision > 0) {
                out.put('.');
                for (int pos = 0; pos < precision && out.length < FltTextSize - 1; ++pos) {
                    out.put('0');
                }
            }
        }
    }
    out.end();
}

// A point before the exponent letter, or at the end.
void forcdecpt(Scratch& s)
{
    int i = 0;
    while (i < s.length && s.text[i] != '.' && s.text[i] != 'e' && s.text[i] != 'E') {
        ++i;
    }
    if (i < s.length && s.text[i] == '.') {
        return;
    }
    // With the scratch text full, shifting the tail would write past its end.
    if (s.length >= FltTextSize - 1) {
        return;
    }
    std::memmove(s.text + i + 1, s.text + i, static_cast<size_t>(s.length - i));
    s.text[i] = '.';
    ++s.length;
    s.end();
}

// Trailing zeros after the point (before any exponent), and a lone point.
void cropzeros(Scratch& s)
{
    int i = 0;
    while (i < s.length && s.text[i] != '.') {
        ++i;
    }
    // Without a point, the zeros at the end belong to the integer part, as in 100, and must stay.
    if (i == s.length) {
        return;
    }
    int expStart = i + 1;
    while (expStart < s.length && s.text[expStart] != 'e' && s.text[expStart] != 'E') {
        ++expStart;
    }
    int last = expStart - 1;
    while (last > i && s.text[last] == '0') {
        --last;
    }
    if (last == i) {
        --last; // the point goes too
    }
    const int keep = last + 1;
    const int tail = s.length - expStart;
    // Closes the gap by moving the exponent, if there is one, up to the last digit kept.
    std::memmove(s.text + keep, s.text + expStart, static_cast<size_t>(tail));
    s.length = keep + tail;
    s.end();
}

// Writes `text` padded to `size` columns as integers are, with an optional sign.
void padded(Out& out, const char* text, int n, int size, unsigned flags, char sign)
{
    if (flags & Left) {
        flags &= ~ZeroPad;
    }
    const char c = (flags & ZeroPad) ? '0' : ' ';
    if (sign) {
        --size;
    }
    size -= n;
    if (!(flags & (ZeroPad | Left))) {
        // Ends with size below zero, which keeps the later padding loops from running as well.
        while (size-- > 0) {
            if (!out.put(' ')) {
                return;
            }
        }
    }
    if (sign && !out.put(sign)) {
        return;
    }
    if (!(flags & Left)) {
        while (size-- > 0) {
            if (!out.put(c)) {
                return;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!out.put(text[i])) {
            return;
        }
    }
    while (size-- > 0) {
        if (!out.put(' ')) {
            return;
        }
    }
}

void flt(Out& out, double num, int size, int precision, char fmt, unsigned flags)
{
    const bool upper = fmt == 'E' || fmt == 'G';
    // The formatting below knows lower-case letters; upper carries the case of the exponent
    // separately.
    const char lower = static_cast<char>(upper ? fmt + ('a' - 'A') : fmt);
    char sign = 0;
    if (std::isnan(num)) {
        // Not-a-number and infinity are padded with spaces even when zeros were asked for.
        padded(out, upper ? "NAN" : "nan", 3, size, flags & ~ZeroPad, 0);
        return;
    }
    // Negative zero is not below 0.0, so it prints without a minus.
    if (num < 0.0) {
        sign = '-';
        num = -num;
    } else if (flags & Plus) {
        sign = '+';
    } else if (flags & Space) {
        sign = ' ';
    }
    if (std::isinf(num)) {
        padded(out, upper ? "INF" : "inf", 3, size, flags & ~ZeroPad, sign);
        return;
    }
    if (precision < 0) {
        // Without a precision, six places apply. In the g form the precision counts significant
        // digits, so 0 is raised to 1.
        precision = 6;
    } else if (precision == 0 && lower == 'g') {
        precision = 1;
    }
    if (precision > FltTextSize) {
        precision = FltTextSize;
    }
    Scratch s;
    cfltcvt(num, s, lower, precision, upper);
    if ((flags & Special) && precision == 0) {
        forcdecpt(s);
    }
    if (fmt == 'g' && !(flags & Special)) {
        cropzeros(s);
    }
    padded(out, s.text, s.length, size, flags, sign);
}

// Takes the magnitude and the sign apart, so the most negative value needs no special case. Order
// of output: spaces, sign, prefix, padding zeros, precision zeros, digits, trailing spaces.
void number(Out& out, unsigned long long num, bool negative, int base, int size, int precision,
            unsigned flags)
{
    const char* dig = (flags & Large) ? UpperDigits : LowerDigits;
    if (flags & Left) {
        flags &= ~ZeroPad;
    }
    const char c = (flags & ZeroPad) ? '0' : ' ';
    char sign = 0;
    // Plus and space have an effect on signed conversions alone; an unsigned one ignores them.
    if (flags & Signed) {
        if (negative) {
            sign = '-';
            --size;
        } else if (flags & Plus) {
            sign = '+';
            --size;
        } else if (flags & Space) {
            sign = ' ';
            --size;
        }
    }
    // The prefix counts towards the width: %#06x of 255 keeps 4 columns for digits and prints
    // 0x00ff.
    if (flags & Special) {
        if (base == 16) {
            size -= 2;
        } else if (base == 8) {
            --size;
        }
    }
    // Digits are collected lowest first and written backwards below. A 64-bit value needs at most
    // 22 octal digits, so they fit.
    char tmp[66];
    int i = 0;
    if (num == 0) {
        tmp[i++] = '0';
    } else {
        while (num != 0) {
            tmp[i++] = dig[num % static_cast<unsigned>(base)];
            num /= static_cast<unsigned>(base);
        }
    }
    // The precision is a minimum: fewer digits are filled up with zeros, more are all kept. %8.3d
    // of -5 gives four spaces and -005.
    if (i > precision) {
        precision = i;
    }
    size -= precision;
    if (!(flags & (ZeroPad | Left))) {
        while (size-- > 0) {
            if (!out.put(' ')) {
                return;
            }
        }
    }
    if (sign && !out.put(sign)) {
        return;
    }
    if (flags & Special) {
        if (base == 8) {
            if (!out.put('0')) {
                return;
            }
        } else if (base == 16) {
            // Writes both prefix characters or neither, so a full buffer does not end in half a
            // prefix.
            if (out.count + 2 > out.budget) {
                return;
            }
            out.put('0');
            // The x stays lower case for %X too; the flag changes the digits alone.
            out.put(LowerDigits[33]);
        }
    }
    if (!(flags & Left)) {
        while (size-- > 0) {
            if (!out.put(c)) {
                return;
            }
        }
    }
    // Writes precision less i zeros and leaves i untouched for the digits.
    while (i < precision--) {
        if (!out.put('0')) {
            return;
        }
    }
    while (i-- > 0) {
        if (!out.put(tmp[i])) {
            return;
        }
    }
    while (size-- > 0) {
        if (!out.put(' ')) {
            return;
        }
    }
}

// Dotted IPv4 (4 bytes) or colon-separated MAC (6 bytes) address.
void address(Out& out, const unsigned char* addr, int size, unsigned flags, bool mac)
{
    // A null address writes nothing, not even the padding of its width.
    if (addr == nullptr) {
        return;
    }
    // The longest results are 17 characters for a MAC and 15 for IPv4. No terminator is needed, as
    // the length is passed on.
    char tmp[24];
    int n = 0;
    if (mac) {
        const char* dig = (flags & Large) ? UpperDigits : LowerDigits;
        for (int i = 0; i < 6; ++i) {
            if (i != 0) {
                tmp[n++] = ':';
            }
            tmp[n++] = dig[addr[i] >> 4];
            tmp[n++] = dig[addr[i] & 0x0F];
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (i != 0) {
                tmp[n++] = '.';
            }
            const unsigned v = addr[i];
            // Leading zeros are left out but inner ones kept: 105 gives 1, 0, 5, since the tens
            // test looks at the whole value.
            if (v >= 100) {
                tmp[n++] = static_cast<char>('0' + v / 100);
            }
            if (v >= 10) {
                tmp[n++] = static_cast<char>('0' + (v / 10) % 10);
            }
            tmp[n++] = static_cast<char>('0' + v % 10);
        }
    }
    padded(out, tmp, n, size, flags & ~ZeroPad, 0);
}

// A width or precision written in the format: any number of digits, taken
// as MaxField once it passes it (never computed past it).
int readNumber(const char*& fmt)
{
    int value = 0;
    while (*fmt >= '0' && *fmt <= '9') {
        const int digit = *fmt - '0';
        // Compares before multiplying, so int cannot overflow; once at MaxField, further digits
        // leave the value there.
        value = value > (MaxField - digit) / 10 ? MaxField : value * 10 + digit;
        ++fmt;
    }
    return value;
}

} // namespace local
} // namespace

int CString::Format(char* buffer, int length, const char* format, ...)
{
    // A length of zero or less comes straight back as the result and the buffer is not touched,
    // not even with a terminator.
    if (length <= 0) {
        return length;
    }
    va_list args;
    va_start(args, format);
    const int written = VFormat(buffer, static_cast<unsigned>(length), format, args);
    va_end(args);
    return written;
}

// Returns the number of characters stored, without the terminator. Text that did not fit is not
// counted, unlike snprintf, so a result of length - 1 may mean that it was cut.
int CString::VFormat(char* buffer, unsigned length, const char* format, va_list args)
{
    using namespace local;
    if (length == 0 || buffer == nullptr) {
        return 0;
    }
    // Keeps the count within int, the type of the result and of what %n stores.
    if (length > static_cast<unsigned>(INT_MAX)) {
        length = static_cast<unsigned>(INT_MAX);
    }
    Out out{buffer, length - 1};
    const char* fmt = format != nullptr ? format : "";
    for (; *fmt; ++fmt) {
        if (*fmt != '%') {
            // A full buffer ends the scan at the next plain character; conversions before that
            // still take their arguments.
            if (!out.put(*fmt)) {
                break;
            }
            continue;
        }
        unsigned flags = 0;
        // Steps over the per cent sign first and stops on the first character that is no flag,
        // which may be the terminator.
        for (bool more = true; more;) {
            ++fmt;
            switch (*fmt) {
            case '-': flags |= Left; break;
            case '+': flags |= Plus; break;
            case ' ': flags |= Space; break;
            case '#': flags |= Special; break;
            case '0': flags |= ZeroPad; break;
            default: more = false; break;
            }
        }
        int width = -1;
        if (*fmt >= '0' && *fmt <= '9') {
            width = readNumber(fmt);
        } else if (*fmt == '*') {
            ++fmt;
            width = va_arg(args, int);
            // A negative width from the arguments means left alignment. INT_MIN cannot be negated
            // in an int, so it becomes MaxField directly.
            if (width < 0) {
                flags |= Left;
                width = width == INT_MIN ? MaxField : -width;
            }
            if (width > MaxField) {
                width = MaxField;
            }
        }
        int precision = -1;
        if (*fmt == '.') {
            ++fmt;
            if (*fmt >= '0' && *fmt <= '9') {
                precision = readNumber(fmt);
            } else if (*fmt == '*') {
                ++fmt;
                precision = va_arg(args, int);
                // A negative precision from the arguments becomes 0, so %.*s with -1 prints no
                // characters. A point without a number means 0 as well.
                if (precision < 0) {
                    precision = 0;
                }
                if (precision > MaxField) {
                    precision = MaxField;
                }
            } else {
                precision = 0;
            }
        }
        // Qualifier: 32 for none, l, h, I, I32; 64 for ll, L, I64.
        int bits = 32;
        // Has no effect on integers, which stay at 32 bits; it makes the address conversion print
        // a MAC instead of IPv4.
        bool longQualifier = false;
        if (*fmt == 'l') {
            ++fmt;
            if (*fmt == 'l') {
                ++fmt;
                bits = 64;
            } else {
                longQualifier = true;
            }
        } else if (*fmt == 'L') {
            ++fmt;
            bits = 64;
        } else if (*fmt == 'h') {
            // Skipped without narrowing the value: the argument is read and printed as a full int.
            ++fmt;
        } else if (*fmt == 'I') {
            ++fmt;
            if (fmt[0] == '6' && fmt[1] == '4') {
                fmt += 2;
                bits = 64;
            } else {
                if (fmt[0] == '3' && fmt[1] == '2') {
                    fmt += 2;
                }
                longQualifier = true;
            }
        }

        int base = 10;
        // Cases ending in continue have written their output themselves. Those ending in break set
        // base and flags for the integer conversion after the switch.
        switch (*fmt) {
        case 'c': {
            const char ch = static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
            padded(out, &ch, 1, width, flags & ~ZeroPad, 0);
            continue;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            // The replacement text obeys width and precision like any other: %.3s gives its first
            // three characters.
            if (s == nullptr) {
                s = "<NULL>";
            }
            int n = 0;
            // The precision is tested before the character is read, so a text without terminator
            // works when the precision stays within it.
            while ((precision < 0 || n < precision) && s[n] != '\0') {
                ++n;
                if (n == MaxField) {
                    break;
                }
            }
            padded(out, s, n, width, flags & ~ZeroPad, 0);
            continue;
        }
        case 'p':
            // Without a width, pointers are filled with zeros to 8 digits; longer values print in
            // full.
            if (width == -1) {
                width = 8;
                flags |= ZeroPad;
            }
            number(out, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), false, 16, width,
                   precision, flags);
            continue;
        case 'n': {
            int* where = va_arg(args, int*);
            if (where != nullptr) {
                *where = static_cast<int>(out.count);
            }
            continue;
        }
        case 'A':
            flags |= Large;
            [[fallthrough]];
        case 'a':
            address(out, va_arg(args, const unsigned char*), width, flags, longQualifier);
            continue;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            flt(out, va_arg(args, double), width, precision, *fmt, flags | Signed);
            continue;
        case '%':
            out.put('%');
            continue;
        case 'o': base = 8; break;
        case 'X': flags |= Large; [[fallthrough]];
        case 'x': base = 16; break;
        case 'd':
        case 'i': flags |= Signed; break;
        case 'u': break;
        default:
            // Unknown letter: printed after its per cent sign; a per cent
            // sign at the very end prints alone.
            out.put('%');
            // Steps back so that the loop's own increment lands on the terminator again and not
            // behind it.
            if (*fmt == '\0') {
                --fmt;
                continue;
            }
            out.put(*fmt);
            continue;
        }
        unsigned long long value = 0;
        bool negative = false;
        if (flags & Signed) {
            // The type read must match the argument passed, so 64-bit values need their qualifier;
            // otherwise this and later arguments come out wrong.
            const long long v = bits == 64 ? va_arg(args, long long) : va_arg(args, int);
            negative = v < 0;
            // Negates in unsigned arithmetic, where -5 becomes 5 and even the smallest 64-bit
            // value has a valid magnitude.
            value = negative ? 0ULL - static_cast<unsigned long long>(v)
                             : static_cast<unsigned long long>(v);
        } else {
            value = bits == 64 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
        }
        number(out, value, negative, base, width, precision, flags);
    }
    buffer[out.count] = '\0';
    return static_cast<int>(out.count);
}

int CString::Compare(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

int CString::Compare(const char* a, const char* b, int count)
{
    // A count of zero or less compares nothing and reports equality. Cast to size_t, a negative
    // one would turn into a huge limit.
    return count <= 0 ? 0 : std::strncmp(a, b, static_cast<size_t>(count));
}

int CString::CompareIgnoreCase(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

int CString::CompareIgnoreCase(const char* a, const char* b, int count)
{
    return count <= 0 ? 0 : strncasecmp(a, b, static_cast<size_t>(count));
}

// Uses a code page 437 encoder made for this one call; the overload below takes the caller's own.
std::string CString::RepeatCodePoint(int count, const Unicode::CodePoint& codePoint)
{
    Unicode::EncoderCodePage437 encoder;
    return RepeatCodePoint(count, codePoint, encoder);
}

std::string CString::RepeatCodePoint(int count, const Unicode::CodePoint& codePoint,
                                     Unicode::EncoderANSI& encoder)
{
    std::string text;
    if (count <= 0) {
        return text;
    }
    text.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each round adds exactly one byte, so the result is count bytes long, which is what was
        // reserved.
        text.push_back(static_cast<char>(encoder.GetByte(codePoint)));
    }
    return text;
}

} // namespace Qrv::Tavrolix
