/*
 * Checks time handling at its edges: nanosecond counts turned into text, validation of date and
 * time fields, and conversion between field counts, hour-minute-second-frame-field values and
 * packed codec words. Small helpers build the inputs and turn a validation exception into its
 * message, so a case compares one string. Converter tests pair fixed boundary values with round
 * trips, since a round trip alone would miss an error made equally in both directions.
 */
#include <Qrv/TimePoints/TcConverter.h>
#include <Qrv/TimePoints/TimePoint.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TimecodeTestsCases {

using namespace Qrv::TimePoints;

namespace {
// Built on the first call and shared by the cases after it. The month text comes from this list,
// which is why April reads Avr in the expected strings.
const SimpleStringTimePointFormatter& Screens()
{
    static const SimpleStringTimePointFormatter f(
        {"Jan", "Feb", "Mar", "Avr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    return f;
}
constexpr std::int64_t kSec = 1000000000LL;
} // namespace

TEST(TimePointFormatter, Cases)
{
    struct Case { std::int64_t ns; const char* text; };
    for (const Case& c : {
             // Negative counts must round down, not toward zero: -1 ns belongs to the last second
             // of 1969 with fraction 999999999, while exactly -1 s has fraction 0.
             Case{0, "1970-Jan-01 00:00:00.000000000"},
             Case{951782400LL * kSec, "2000-Feb-29 00:00:00.000000000"},
             Case{1712322429LL * kSec + 40000000, "2024-Avr-05 13:07:09.040000000"},
             Case{-1, "1969-Dec-31 23:59:59.999999999"},
             Case{-kSec, "1969-Dec-31 23:59:59.000000000"},
             Case{-31536000LL * kSec, "1969-Jan-01 00:00:00.000000000"},
             Case{4102444800LL * kSec - 1, "2099-Dec-31 23:59:59.999999999"},
         })
        EXPECT_EQ(Screens().Format(TimePoint(c.ns)), c.text) << c.ns;
    SimpleStringTimePointFormatter shortNames({"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"});
    // A one-letter month is padded on the left with 0 to two characters, so J prints as 0J.
    EXPECT_EQ(shortNames.Format(TimePoint(0)), "1970-0J-01 00:00:00.000000000");
    // At the two ends of the 64-bit range only the presence of some text is required, not its
    // value.
    EXPECT_FALSE(Screens().Format(TimePoint(INT64_MIN)).empty());
    EXPECT_FALSE(Screens().Format(TimePoint(INT64_MAX)).empty());
}

namespace {
// Returns the out_of_range message, or an empty string when nothing was thrown. A plain false
// result is reported by the EXPECT inside, and another exception type escapes to the test
// framework.
std::string Check(TimeCodeBuilder b)
{
    try {
        EXPECT_TRUE(b.IsValidToBuildWithexception());
        return "";
    } catch (const std::out_of_range& e) {
        return e.what();
    }
}
TimeCodeBuilder At(int y, int mo, int d)
{
    TimeCodeBuilder b;
    b.Year = y;
    b.Month = mo;
    b.Day = d;
    return b;
}
// Leaves the date, hour and denominator at their defaults, which pass validation on their own, so
// a failure comes from the drop-frame rules.
TimeCodeBuilder Drop(int rate, int minute, int second, int sample)
{
    TimeCodeBuilder b;
    b.DropFrame = true;
    b.RateNumerator = rate;
    b.Minute = minute;
    b.Second = second;
    b.Sample = sample;
    return b;
}
} // namespace

TEST(TimeCodeBuilder, Checks)
{
    EXPECT_EQ(Check(TimeCodeBuilder()), "");
    // 2261 is the last full year that a signed 64-bit nanosecond count from 1970 can hold; the
    // count ends during 2262.
    EXPECT_EQ(Check(At(2261, 12, 31)), "");
    EXPECT_EQ(Check(At(2262, 1, 1)), "year 2262 must be between 1900 and 2261");
    EXPECT_EQ(Check(At(1899, 1, 1)), "year 1899 must be between 1900 and 2261");
    EXPECT_EQ(Check(At(2000, 13, 1)), "month 13 must be between 1 and 12");
    // Century years are leap only when divisible by 400: 2000 has a February 29, while 1900 and
    // 2100 below do not.
    EXPECT_EQ(Check(At(2000, 2, 29)), "");
    EXPECT_EQ(Check(At(2024, 2, 29)), "");
    EXPECT_EQ(Check(At(1900, 2, 29)), "day 29is negative or greater than 28 in month 2");
    EXPECT_EQ(Check(At(2100, 2, 29)), "day 29is negative or greater than 28 in month 2");
    EXPECT_EQ(Check(At(2024, 4, 31)), "day 31is negative or greater than 30 in month 4");
    TimeCodeBuilder h;
    h.Hour = -1;
    EXPECT_EQ(Check(h), "hour -1 must be between 0 and 23");
    h = TimeCodeBuilder();
    h.Minute = 60;
    EXPECT_EQ(Check(h), "minute 60 must be between 0 and 59");
    h = TimeCodeBuilder();
    h.Second = 60;
    EXPECT_EQ(Check(h), "second 60 must be between 0 and 59");
    h = TimeCodeBuilder();
    h.RateDenominator = 1001;
    EXPECT_EQ(Check(h), "Denominator 1001 must be between equals to 1");
    h = TimeCodeBuilder();
    h.Sample = 50;
    // The upper bound is exclusive: with the default numerator of 50, samples run from 0 to 49.
    EXPECT_EQ(Check(h), "Sample 50 is greater than numerator ratio 50");
}

TEST(TimeCodeBuilder, DropFrame)
{
    // At rate 30 a minute starts at sample 2, as 0 and 1 are skipped, except in minutes divisible
    // by 10. At rate 60 four samples, 0 to 3, are skipped.
    EXPECT_EQ(Check(Drop(30, 1, 0, 1)), "In dropped TimeCode, this value doesn't exist 1:0;1");
    EXPECT_EQ(Check(Drop(30, 1, 0, 2)), "");
    EXPECT_EQ(Check(Drop(30, 10, 0, 0)), "");
    for (int s = 0; s < 4; ++s)
        EXPECT_NE(Check(Drop(60, 1, 0, s)), "") << s;
    EXPECT_EQ(Check(Drop(60, 1, 0, 4)), "");
    // The missing-label check wins over the rate check: both cases use rate 25, but only the one
    // at second 0 gets the label message.
    EXPECT_EQ(Check(Drop(25, 1, 0, 2)), "In dropped TimeCode, this value doesn't exist 1:0;2");
    EXPECT_EQ(Check(Drop(25, 1, 1, 2)), "Rate 25 / 1 is not compatible with drop TC format");
}

namespace {
// Takes plain ints and narrows them to the struct's field types, so arguments must fit 8 bits, or
// 16 for the day.
sHMSF T(int h, int m, int s, int f, int fld, int day = 0)
{
    sHMSF t;
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint8_t>(h);
    t.minute = static_cast<std::uint8_t>(m);
    t.second = static_cast<std::uint8_t>(s);
    t.frame = static_cast<std::uint8_t>(f);
    t.field = static_cast<std::uint8_t>(fld);
    return t;
}
void ExpectT(const sHMSF& a, const sHMSF& b)
{
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.field, b.field);
}
} // namespace

TEST(TcConverter, DropFrameCounts)
{
    TcConverter c(TC_STD_60HZ_DROP);
    // Counts are fields, two per frame: 59 * 60 + 29 * 2 + 1 = 3599. The next field is labelled
    // 0:01:00 frame 2, because frames 0 and 1 are skipped.
    EXPECT_EQ(c.hmsf2irq(T(0, 0, 59, 29, 1)), 3599u);
    EXPECT_EQ(c.hmsf2irq(T(0, 1, 0, 2, 0)), 3600u);
    ExpectT(c.irq2hmsf(3600), T(0, 1, 0, 2, 0));
    // Ten minutes hold 10 * 3600 fields minus 4 for each of nine shortened minutes, 36000 - 36 =
    // 35964. A day has 144 such blocks, 5178816 fields, where the day number below rises to 1.
    EXPECT_EQ(c.hmsf2irq(T(0, 10, 0, 0, 0)), 35964u);
    ExpectT(c.irq2hmsf(35963), T(0, 9, 59, 29, 1));
    ExpectT(c.irq2hmsf(5178815), T(23, 59, 59, 29, 1));
    ExpectT(c.irq2hmsf(5178816), T(0, 0, 0, 0, 0, 1));
}

TEST(TcConverter, RoundTripTwoDaysEveryStandard)
{
    for (TC_STD s : {TC_STD_50HZ, TC_STD_60HZ, TC_STD_60HZ_DROP}) {
        TcConverter c(s);
        const std::uint32_t limit = s == TC_STD_50HZ ? 2 * 4320000u : 2 * 5184000u;
        // Single steps cover the first 200000 counts, more than five ten-minute blocks. The later
        // step of 7 shares no factor with 50 or 60, so it still reaches different field positions
        // within a second.
        for (std::uint32_t n = 0; n < limit; n += (n < 200000 ? 1 : 7))
            ASSERT_EQ(c.hmsf2irq(c.irq2hmsf(n)), n) << "standard " << s << " count " << n;
    }
}

TEST(TcConverter, CodecWords)
{
    TcConverter c60(TC_STD_60HZ);
    // A word with hour byte 0xFF gives the all-ones count, which callers must tell apart from a
    // real count.
    EXPECT_EQ(c60.codec2irq(0xFF123456u, true), 0xFFFFFFFFu);
    const std::uint32_t word = 0x01020304u; // 01:02:03 frame 4, drop bit clear
    // Passing false sets bit 31 of the count. The rest is (3723 * 30 + 4) * 2 = 223388, and
    // irq2codec gives the original word back despite that bit.
    const std::uint32_t n = c60.codec2irq(word, false);
    EXPECT_EQ(n & 0x80000000u, 0x80000000u);
    EXPECT_EQ(n & 0x7FFFFFFFu, c60.hmsf2irq(T(1, 2, 3, 4, 0)));
    EXPECT_EQ(c60.irq2codec(n), word);
    // At 60 Hz the second field is marked by bit 15, in the seconds byte; at 50 Hz below it is bit
    // 31, in the hours byte.
    EXPECT_EQ(c60.codec2irq(word | 0x8000u, true) & 0x7FFFFFFFu, c60.hmsf2irq(T(1, 2, 3, 4, 1)));

    TcConverter c50(true, true);
    // The drop argument stays true, but the 50 Hz standard ignores it. The digits are packed as
    // BCD, so 23:59:59 frame 24 reads 0x23595924.
    c50.ChangeStandard(false, true);
    const std::uint32_t w50 = c50.irq2codec(c50.hmsf2irq(T(23, 59, 59, 24, 1)));
    EXPECT_EQ(w50, 0x80000000u | 0x23595924u);
    EXPECT_EQ(w50 & 0x40u, 0u) << "no drop bit at 50 Hz";
    EXPECT_EQ(c50.codec2irq(w50, true), c50.hmsf2irq(T(23, 59, 59, 24, 1)));

    TcConverter drop(TC_STD_60HZ_DROP);
    const std::uint32_t wd = drop.irq2codec(drop.hmsf2irq(T(0, 1, 0, 2, 0)));
    EXPECT_EQ(wd, 0x00010002u | 0x40u);
    EXPECT_EQ(drop.codec2irq(wd, true), 3600u);
}

TEST(TcConverter, FlagsRoundTrip)
{
    for (TC_STD s : {TC_STD_50HZ, TC_STD_60HZ, TC_STD_60HZ_DROP}) {
        TcConverter c(s);
        // Each bit of combo selects one entry of bits: combo 5 takes entries 0 and 2, giving 0x01
        // | 0x08 = 0x09. The 32 values cover every subset.
        for (std::uint32_t combo = 0; combo < 32; ++combo) {
            std::uint32_t f = 0;
            const std::uint32_t bits[] = {0x01, 0x02, 0x08, 0x10, 0x20};
            for (int i = 0; i < 5; ++i)
                if (combo & (1u << i)) f |= bits[i];
            const std::uint32_t count = c.hmsf2irq(T(12, 34, 56, 7, 1));
            std::uint32_t expect = f;
            if (s == TC_STD_60HZ_DROP)
                expect |= TC_FLAG_DROP_FRAME; // the drop-frame word always carries its bit
            EXPECT_EQ(static_cast<std::uint32_t>(c.codec2flags(c.irq2codec(count, static_cast<TC_FLAGS>(f)))), expect)
                << s << " " << f;
        }
    }
}

}  // namespace TimecodeTestsCases
}  // namespace
