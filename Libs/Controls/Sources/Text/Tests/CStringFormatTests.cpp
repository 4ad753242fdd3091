// Bounded printf formatter: conversions, padding, floating digits, addresses
// and the output budget.
#include "CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CStringFormatTestsCases {

using Qrv::Tavrolix::CString;

namespace {

// Formats into an oversized buffer and returns the text, checking on the way that the returned
// count equals the length up to the terminator. The table rows lean on this check, so a row tests
// the count as well as the characters.
template <class... A>
std::string Fmt(const char* format, A... args)
{
    char buffer[2048];
    // The non-zero fill means that a terminator found by strlen was written by Format and was not
    // there before the call.
    std::memset(buffer, 'Z', sizeof buffer);
    const int n = CString::Format(buffer, sizeof buffer, format, args...);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    return std::string(buffer);
}

// Byte arrays for the address conversions: four bytes are read by a plain %a, six by %la, %lA and
// %Ia.
const unsigned char kIp[4] = {192, 168, 0, 1};
const unsigned char kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// A row keeps its call as a closure because the number and types of the arguments differ from row
// to row, which plain fields could not hold. The name is printed when the row fails.
struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
};

TEST(CStringFormat, ConversionTable)
{
    // Several rows pin results that differ from standard printf. The zero flag still works beside
    // a precision (%08.3d of 7 gives 00000007), %G keeps trailing zeros where %g drops them,
    // exponents have three digits, and %hd leaves 70000 whole. The halfway value -2.25 goes away
    // from zero to -2.3. A null text prints <NULL>, while a null address prints nothing, not even
    // its width of 20. Infinity is padded with blanks although the zero flag is given.
    const std::vector<Case> cases = {
        {"neg zero pad", [] { return Fmt("%05d", -42); }, "-0042"},
        {"hex alt", [] { return Fmt("%#x", 255); }, "0xff"},
        {"octal alt", [] { return Fmt("%#o", 8); }, "010"},
        {"int min", [] { return Fmt("%d", INT_MIN); }, "-2147483648"},
        {"int64 min", [] { return Fmt("%lld", std::numeric_limits<long long>::min()); }, "-9223372036854775808"},
        {"I64 unsigned", [] { return Fmt("%I64u", 18446744073709551615ULL); }, "18446744073709551615"},
        {"L is 64 bits", [] { return Fmt("%LX", 0x1234567890ABCDEFULL); }, "1234567890ABCDEF"},
        {"h changes nothing", [] { return Fmt("%hd", 70000); }, "70000"},
        {"l is 32 bits", [] { return Fmt("%lu", 4000000000U); }, "4000000000"},
        {"I32", [] { return Fmt("%I32d", -5); }, "-5"},
        {"precision 0 s", [] { return Fmt("%.0s", "abc"); }, ""},
        {"precision 3 s", [] { return Fmt("%.3s", "abcdef"); }, "abc"},
        {"left s", [] { return Fmt("%-6s|", "ab"); }, "ab    |"},
        {"right s", [] { return Fmt("%6s", "ab"); }, "    ab"},
        {"zero pad ignored for s", [] { return Fmt("%06s", "ab"); }, "    ab"},
        {"null s", [] { return Fmt("%s", static_cast<const char*>(nullptr)); }, "<NULL>"},
        {"width precision", [] { return Fmt("%5.3d", 7); }, "  007"},
        {"left int", [] { return Fmt("%-5d|", 7); }, "7    |"},
        {"plus zero", [] { return Fmt("%+d", 0); }, "+0"},
        {"space sign", [] { return Fmt("% d", 5); }, " 5"},
        {"plus ignored unsigned", [] { return Fmt("%+u", 5); }, "5"},
        {"pointer", [] { return Fmt("%p", reinterpret_cast<void*>(0x1234)); }, "00001234"},
        {"pointer 64-bit", [] { return Fmt("%p", reinterpret_cast<void*>(0x123456789AULL)); }, "123456789a"},
        {"pointer width", [] { return Fmt("%6p", reinterpret_cast<void*>(0x12)); }, "    12"},
        {"alt hex zero", [] { return Fmt("%#x", 0); }, "0x0"},
        {"alt upper hex keeps x", [] { return Fmt("%#X", 0xAB); }, "0xAB"},
        {"zero pad with precision", [] { return Fmt("%08.3d", 7); }, "00000007"},
        {"star width", [] { return Fmt("%*d", 4, 7); }, "   7"},
        {"negative star width", [] { return Fmt("%*d|", -4, 7); }, "7   |"},
        {"negative star precision", [] { return Fmt("%.*d", -3, 7); }, "7"},
        {"bare point", [] { return Fmt("%.d", 0); }, "0"},
        {"char", [] { return Fmt("%3c|%-3c|", 'a', 'b'); }, "  a|b  |"},
        {"char low byte", [] { return Fmt("%c", 0x141); }, "A"},
        {"percent", [] { return Fmt("100%%"); }, "100%"},
        {"unknown", [] { return Fmt("%q"); }, "%q"},
        {"lone percent", [] { return Fmt("50%"); }, "50%"},
        {"empty", [] { return Fmt(""); }, ""},
        {"ip", [] { return Fmt("%a", kIp); }, "192.168.0.1"},
        {"mac", [] { return Fmt("%la", kMac); }, "00:1a:2b:3c:4d:5e"},
        {"mac upper", [] { return Fmt("%lA", kMac); }, "00:1A:2B:3C:4D:5E"},
        {"mac I", [] { return Fmt("%Ia", kMac); }, "00:1a:2b:3c:4d:5e"},
        {"ip width", [] { return Fmt("%13a|%-13a|", kIp, kIp); }, "  192.168.0.1|192.168.0.1  |"},
        {"ip null", [] { return Fmt("[%20a]", static_cast<const unsigned char*>(nullptr)); }, "[]"},
        {"f 0.004", [] { return Fmt("%.2f", 0.004); }, "0.00"},
        {"f 0.005", [] { return Fmt("%.2f", 0.005); }, "0.01"},
        {"f 9.5", [] { return Fmt("%.0f", 9.5); }, "10"},
        {"f alt", [] { return Fmt("%#.0f", 3.0); }, "3."},
        {"f default", [] { return Fmt("%f", 3.25); }, "3.250000"},
        {"f negative", [] { return Fmt("%.1f", -2.25); }, "-2.3"},
        {"f small", [] { return Fmt("%.3f", 0.0123); }, "0.012"},
        {"f zero pad", [] { return Fmt("%08.2f", -1.5); }, "-0001.50"},
        {"f left", [] { return Fmt("%-8.2f|", 1.5); }, "1.50    |"},
        {"f plus", [] { return Fmt("%+.1f", 1.0); }, "+1.0"},
        {"e zero", [] { return Fmt("%e", 0.0); }, "0.000000e+000"},
        {"e 1.5", [] { return Fmt("%e", 1.5); }, "1.500000e+000"},
        {"E", [] { return Fmt("%.2E", 12345.0); }, "1.23E+004"},
        {"e small", [] { return Fmt("%.1e", 0.00025); }, "2.5e-004"},
        {"e alt no precision", [] { return Fmt("%#.0e", 2.0); }, "2.e+000"},
        {"g 0.0001", [] { return Fmt("%g", 0.0001); }, "0.0001"},
        {"g 0.00001", [] { return Fmt("%g", 0.00001); }, "1e-005"},
        {"g large", [] { return Fmt("%g", 123456789.0); }, "1.23457e+008"},
        {"g 1.5", [] { return Fmt("%g", 1.5); }, "1.5"},
        {"G keeps zeros", [] { return Fmt("%G", 1.5); }, "1.50000"},
        {"g precision 0", [] { return Fmt("%.0g", 3.0); }, "3"},
        {"g alt keeps zeros", [] { return Fmt("%#g", 1.5); }, "1.50000"},
        {"g integer", [] { return Fmt("%g", 100.0); }, "100"},
        {"nan", [] { return Fmt("%f", std::nan("")); }, "nan"},
        {"nan upper width", [] { return Fmt("%5G", std::nan("")); }, "  NAN"},
        {"inf", [] { return Fmt("%e", HUGE_VAL); }, "inf"},
        {"minus inf", [] { return Fmt("%g", -HUGE_VAL); }, "-inf"},
        {"inf upper zero pad", [] { return Fmt("%06E", HUGE_VAL); }, "   INF"},
        {"inf plus left", [] { return Fmt("%-+6f|", HUGE_VAL); }, "+inf  |"},
        {"n stores count", [] {
             // Starts at a value no count can have, so a 3 afterwards must have been stored by %n.
             int n = -1;
             // The %n takes the pointer, stores the three characters written so far and prints
             // nothing; %d must then pick up the 5. The joined result is abc5/3.
             std::string s = Fmt("abc%n%d", &n, 5);
             return s + "/" + std::to_string(n);
         }, "abc5/3"},
        {"huge double", [] { return Fmt("%.0f", 1e20); }, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(c.run(), c.expected) << c.name;
    }
}

// The length passed to Format counts the terminator: a length of 6 leaves room for five characters
// and the zero. The cases check the count, the text and the first bytes beyond the budget.
TEST(CStringFormat, BudgetNeverPassed)
{
    // Larger than the lengths used below, so a write past the budget would land inside the array
    // and show up as a lost 'Z'.
    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(CString::Format(buffer, 6, "abcdefgh"), 5);
    EXPECT_STREQ(buffer, "abcde");
    // Index 5 holds the terminator, so index 6 is the first byte that the call must leave alone.
    EXPECT_EQ(buffer[6], 'Z');

    // One cut conversion: the budget with its terminator, the format, its first argument and the
    // text that must remain. With %05d of 7 and a length of 4, the full 00007 is cut to 000, so
    // the digit itself is lost.
    struct Cut {
        int length;
        const char* format;
        long long arg;
        const char* expected;
    };
    // The 0x prefix goes out only whole; a cut conversion drops its rest.
    const Cut cuts[] = {
        {2, "%#x", 0xAB, ""},
        {3, "%#x", 0xAB, "0x"},
        {4, "%#x", 0xAB, "0xa"},
        {4, "%05d", 7, "000"},
        {2, "%d%d", 12, "1"},
    };
    for (const Cut& c : cuts) {
        std::memset(buffer, 'Z', sizeof buffer);
        // The trailing 3 feeds the second %d of the last row; there 12 is cut to 1 and the 3 finds
        // no room. The other rows have a single conversion and leave it unused.
        const int n = CString::Format(buffer, c.length, c.format, static_cast<int>(c.arg), 3);
        EXPECT_STREQ(buffer, c.expected) << c.format;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.format;
        // The byte at index length is the first one outside the budget.
        EXPECT_EQ(buffer[c.length], 'Z') << c.format;
    }

    // Lengths that leave no room for text: 0 returns 0 and a negative length comes back as it was
    // given, both without touching the buffer. A length of 1 has room for the terminator only, so
    // that is written and the count is 0.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(CString::Format(buffer, 0, "abc"), 0);
    EXPECT_EQ(CString::Format(buffer, -4, "abc"), -4);
    EXPECT_EQ(buffer[0], 'Z');
    EXPECT_EQ(CString::Format(buffer, 1, "abc"), 0);
    EXPECT_EQ(buffer[0], '\0');
}

// Every conversion takes its argument even when nothing of it fits.
TEST(CStringFormat, CutConversionsStillConsumeArguments)
{
    // Room for three characters and the terminator, which the first %s uses up.
    char buffer[4];
    int n = -1;
    // If the cut %d did not take the 42, %n would take it as the address to write to. The stored
    // count is 3, the characters really written, not the length the whole text would have had.
    CString::Format(buffer, sizeof buffer, "%s%d%n", "long text", 42, &n);
    EXPECT_EQ(n, 3);
}

TEST(CStringFormat, WideFloatsStayInside)
{
    // More digits than the scratch holds, the smallest subnormal, the largest
    // double: bounded output, no crash.
    std::vector<char> buffer(4096, 'Z');
    // The first non-zero digit of 5e-324 stands 324 places after the point, so the text must open
    // with zeros.
    int n = CString::Format(buffer.data(), 3000, "%.600f", 5e-324);
    EXPECT_LT(n, 3000);
    EXPECT_EQ(std::string(buffer.data(), 4), "0.00");
    n = CString::Format(buffer.data(), 3000, "%f", 1.7976931348623157e308);
    // The largest double has 309 digits before the point, so a greater count shows that the output
    // went on beyond the integer part.
    EXPECT_GT(n, 309);
    EXPECT_EQ(buffer[0], '1');
    // The first conversion asks for far more digits than a double carries, and a second one
    // follows it. Only the leading digits and the bound are checked.
    n = CString::Format(buffer.data(), 3000, "%.2000e|%.99g", 1.0 / 3.0, 2.0 / 3.0);
    EXPECT_LT(n, 3000);
    EXPECT_EQ(std::string(buffer.data(), 7), "3.33333");
    // The earlier calls wrote past index 64, so the fill must be renewed before that byte can
    // serve as a marker.
    std::fill(buffer.begin(), buffer.end(), 'Z');
    n = CString::Format(buffer.data(), 64, "%.99f", 0.5);
    // The whole text would be 101 characters, the leading 0, the point and 99 decimals; 63 of them
    // fit beside the terminator.
    EXPECT_EQ(n, 63);
    EXPECT_EQ(buffer[64], 'Z');
}

// Widths and precisions of any number of digits: each is taken as the
// largest field, so the output is padding up to the budget, bounded.
TEST(CStringFormat, HugeWrittenWidthsAndPrecisions)
{
    // The format field only labels a failure; the text that is formatted stands in the closure.
    struct Wide {
        const char* format;
        std::function<int(char*)> run;
        // Tells which kind of filling reached the front: a blank from the width, a zero from the
        // precision or the zero flag, or the b of a left-aligned "ab".
        char second; // the output's second character
    };
    // The written numbers do not fit in 32 bits. 21474836470 is ten times the largest 32-bit int,
    // so it is the last digit that would overflow a running total.
    const Wide cases[] = {
        {"%999999999999d", [](char* b) { return CString::Format(b, 64, "%999999999999d", 1); }, ' '},
        {"%.999999999999d", [](char* b) { return CString::Format(b, 64, "%.999999999999d", 1); }, '0'},
        {"%9999999999.9999999999u", [](char* b) { return CString::Format(b, 64, "%9999999999.9999999999u", 1u); }, '0'},
        {"%0999999999999x", [](char* b) { return CString::Format(b, 64, "%0999999999999x", 1u); }, '0'},
        {"%-999999999999s", [](char* b) { return CString::Format(b, 64, "%-999999999999s|", "ab"); }, 'b'},
        {"%999999999999s", [](char* b) { return CString::Format(b, 64, "%999999999999s", "ab"); }, ' '},
        {"%21474836470c", [](char* b) { return CString::Format(b, 64, "%21474836470c", 'x'); }, ' '},
        {"%999999999999a", [](char* b) { return CString::Format(b, 64, "%999999999999a", kIp); }, ' '},
        {"%999999999999.999999999999f", [](char* b) { return CString::Format(b, 64, "%999999999999.999999999999f", 0.5); }, ' '},
    };
    for (const Wide& c : cases) {
        // Sixteen bytes more than the budget of 64, so that a write past it stays inside the
        // vector and can be seen at index 64.
        std::vector<char> buffer(80, 'Z');
        EXPECT_EQ(c.run(buffer.data()), 63) << c.format;
        EXPECT_EQ(buffer[63], '\0') << c.format;
        EXPECT_EQ(buffer[64], 'Z') << c.format;
        EXPECT_EQ(buffer[1], c.second) << c.format;
    }
}

// Comparisons promise only the sign of a difference, hence the LT check. The optional third
// argument limits how many characters count: "abcx" and "abcy" are equal over three.
TEST(CStringText, CompareAndRepeat)
{
    EXPECT_EQ(CString::Compare("abc", "abc"), 0);
    EXPECT_LT(CString::Compare("abc", "abd"), 0);
    EXPECT_EQ(CString::Compare("abcx", "abcy", 3), 0);
    EXPECT_EQ(CString::CompareIgnoreCase("ABC", "abc"), 0);
    EXPECT_EQ(CString::CompareIgnoreCase("ABCx", "abcY", 3), 0);
    // Counts of zero and below give an empty string instead of an error.
    EXPECT_EQ(CString::RepeatCodePoint(0, 0x2500), "");
    EXPECT_EQ(CString::RepeatCodePoint(-3, 0x2500), "");
    // U+2550 is the double horizontal line, byte 0xCD of code page 437.
    EXPECT_EQ(CString::RepeatCodePoint(3, 0x2550), std::string(3, '\xCD'));
}

} // namespace

}  // namespace CStringFormatTestsCases
}  // namespace
