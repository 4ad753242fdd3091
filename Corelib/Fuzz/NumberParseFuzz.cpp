// Integer and floating-point text against the C library: where the grammar
// of the library and that of strtoll/strtoull/strtod agree, the numbers must
// agree; TryParse must answer exactly when Parse succeeds.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/System/Double.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/NumericalParsing.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/UInt64.hpp"

#include "QrvFuzz.h"

namespace {

using namespace Jvx::System;

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Spaces, at most one sign, decimal digits, spaces: the shared grammar.
bool PlainDecimal(std::string const& t, bool& negative)
{
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') {
        ++i;
    }
    negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    std::size_t const digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        ++i;
    }
    if (i == digits) {
        return false;
    }
    while (i < t.size() && t[i] == ' ') {
        ++i;
    }
    return i == t.size();
}

// The text as the parser sees it: one character per code point (malformed
// bytes are no code points), those beyond ASCII as a byte nothing accepts.
std::string CodePoints(String const& s)
{
    std::string out;
    for (unsigned cp : s.Text()) {
        out += cp < 0x80 && cp != 0 ? static_cast<char>(cp) : '\x80';
    }
    return out;
}

void Integers(std::string const& bytes)
{
    String const s(bytes);
    std::string const text = CodePoints(s);
    long long mine = 0;
    bool ok = true;
    bool overflow = false;
    try {
        mine = NumericalParsing::ParseSigned(s, 10, 64);
    } catch (OverflowException const&) {
        ok = false;
        overflow = true;
    } catch (Exception const&) {
        ok = false;
    }
    bool negative = false;
    if (PlainDecimal(text, negative)) {
        errno = 0;
        long long const theirs = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            Check(overflow);
        } else {
            Check(ok && mine == theirs);
        }
        errno = 0;
        unsigned long long const u = std::strtoull(text.c_str(), nullptr, 10);
        bool const uRange = errno != ERANGE;
        try {
            unsigned long long const m = NumericalParsing::ParseUnsigned(s, 10);
            Check(uRange && (!negative || m == 0) && (negative || m == u));
        } catch (OverflowException const&) {
            Check(!uRange || (negative && u != 0));
        }
    } else if (ok) {
        // Only radix-10 digits with spaces and a sign are accepted.
        Check(false);
    }
    // TryParse answers exactly when Parse succeeds, with the same number.
    for (int radix : {2, 8, 10, 16, 32}) {
        int parsed = 0;
        bool threw = false;
        try {
            parsed = Int32::Parse(s, radix);
        } catch (Exception const&) {
            threw = true;
        }
        int tried = 12345;
        bool const answer = Int32::TryParse(s, radix, tried);
        Check(answer == !threw);
        Check(answer ? tried == parsed : tried == 12345);
        unsigned long long up = 0;
        bool uthrew = false;
        try {
            up = UInt64::Parse(s, radix);
        } catch (Exception const&) {
            uthrew = true;
        }
        unsigned long long ut = 7;
        Check(UInt64::TryParse(s, radix, ut) == !uthrew);
        Check(uthrew ? ut == 7 : ut == up);
    }
}

void Doubles(std::string const& text)
{
    String const s(text);
    Jvx::Up<char[]> c = s.ToCCharArray();
    char* end = nullptr;
    double const theirs = std::strtod(c.ToPointer(), &end);
    bool const consumed = end != c.ToPointer();
    try {
        double const mine = Double::Parse(s);
        Check(consumed);
        Check((std::isnan(mine) && std::isnan(theirs)) || std::memcmp(&mine, &theirs, sizeof mine) == 0);
    } catch (Exception const&) {
        Check(!consumed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Exception::stackTraceEnabled = false;
    std::string bytes(reinterpret_cast<char const*>(data), size);
    std::string const text = bytes.substr(0, bytes.find('\0'));
    Integers(text);
    Doubles(text);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("number", {"0", "-12345", "  +42  ", "9223372036854775807", "-9223372036854775808",
                              "18446744073709551616", "1011", "7fffffff", "1.5e10", "-0.000125", "1e-400", "inf",
                              "-nan", "0x1p3", ".5", "12abc"});
}
