/*
 * Checks the Math functions at halfway values, NaN, signed zeros, infinities and the lowest
 * integer of a type. Some bad inputs raise, such as a zero divisor, and others come back as NaN,
 * such as a logarithm to a negative base, so callers have to handle the two differently. The
 * SafeMath cases cover unsigned 64-bit arithmetic that raises instead of wrapping.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "Core/System/ArithmeticException.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/Math.hpp"
#include "Core/System/OverflowException.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MathTestCases {

using namespace Jvx::System;

namespace {
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(MathTest, RoundHalvesUp)
{
    // Halves go toward positive infinity, as floor(x + 0.5) does: -2.5 gives -2 and -2.6 gives -3.
    // With two digits 0.125 becomes 12.5, then 13, then 0.13. The double nearest 1.005 lies just
    // below it, so that one rounds down to 1.0. A negative digit count acts as 0.
    struct Case {
        double value;
        int digits;
        double expected;
    } const cases[] = {
        {2.5, 0, 3.0},   {-2.5, 0, -2.0}, {-2.6, 0, -3.0}, {0.125, 2, 0.13},
        {1.005, 2, 1.0}, {0.5, 0, 1.0},   {123.456, -1, 123.0}, {2.4, 0, 2.0},
    };
    for (auto const& c : cases) {
        EXPECT_DOUBLE_EQ(c.expected, Math::Round(c.value, c.digits)) << c.value << " " << c.digits;
    }
    EXPECT_EQ(3.0, Math::Round(2.5));
}

TEST(MathTest, AbsAndSign)
{
    // The lowest value of a signed type has no positive counterpart: 2147483648 doesn't fit an
    // int.
    EXPECT_THROW(Math::Abs(INT_MIN), OverflowException);
    EXPECT_THROW(Math::Abs(LLONG_MIN), OverflowException);
    EXPECT_THROW(Math::Abs(static_cast<short>(SHRT_MIN)), OverflowException);
    EXPECT_THROW(Math::Abs(static_cast<signed char>(SCHAR_MIN)), OverflowException);
    EXPECT_EQ(2147483647, Math::Abs(-2147483647));
    // -0.0 == 0.0 is true, so only the sign bit can show that Abs leaves negative zero alone.
    EXPECT_TRUE(std::signbit(Math::Abs(-0.0)));
    EXPECT_TRUE(std::isnan(Math::Abs(kNaN)));
    EXPECT_EQ(1.5f, Math::Abs(-1.5f));

    EXPECT_THROW(Math::Sign(kNaN), ArithmeticException);
    EXPECT_THROW(Math::Sign(std::numeric_limits<float>::quiet_NaN()), ArithmeticException);
    EXPECT_EQ(0, Math::Sign(-0.0));
    EXPECT_EQ(-1, Math::Sign(-3.0));
    EXPECT_EQ(1, Math::Sign(LLONG_MAX));
    EXPECT_EQ(-1, Math::Sign(static_cast<short>(-4)));
}

TEST(MathTest, MinMaxWithNaN)
{
    // A comparison with NaN is false, and then the second argument is returned, so the order of
    // the arguments decides whether NaN gets through.
    EXPECT_EQ(1.0, Math::Max(kNaN, 1.0));
    EXPECT_TRUE(std::isnan(Math::Max(1.0, kNaN)));
    EXPECT_EQ(1.0, Math::Min(kNaN, 1.0));
    EXPECT_TRUE(std::isnan(Math::Min(1.0, kNaN)));
    EXPECT_EQ(7u, Math::Max(3u, 7u));
    EXPECT_EQ(-7LL, Math::Min(-7LL, 3LL));
}

TEST(MathTest, DivRem)
{
    int rem = 99;
    // The quotient is cut toward zero and the remainder takes the dividend's sign: -7 = -3 * 2 -
    // 1. The 99 in rem would show that it was not written.
    EXPECT_EQ(-3, Math::DivRem(-7, 2, rem));
    EXPECT_EQ(-1, rem);
    long long lrem = 0;
    EXPECT_EQ(3LL, Math::DivRem(7LL, 2LL, lrem));
    EXPECT_EQ(1LL, lrem);
    // A zero divisor and MIN / -1 no longer trap.
    EXPECT_THROW(Math::DivRem(1, 0, rem), DivideByZeroException);
    EXPECT_THROW(Math::DivRem(1LL, 0LL, lrem), DivideByZeroException);
    EXPECT_EQ(INT_MIN, Math::DivRem(INT_MIN, -1, rem));
    EXPECT_EQ(0, rem);
    EXPECT_EQ(LLONG_MIN, Math::DivRem(LLONG_MIN, -1LL, lrem));
    EXPECT_EQ(0LL, lrem);
    // The factors must be widened before multiplying: (-2^31)^2 is 2^62.
    EXPECT_EQ(4611686018427387904LL, Math::BigMul(INT_MIN, INT_MIN));
}

TEST(MathTest, LogRules)
{
    // Plain ln(a) / ln(base) isn't enough: for a = 2 it would give 0 for an infinite base and
    // infinity for base 1, where NaN is wanted. With a = 1 an infinite base is let through and
    // gives 0.
    struct Case {
        double a, base, expected;
    } const cases[] = {
        {-1, 2, kNaN}, {2, -1, kNaN}, {2, 0, kNaN},     {2, kInf, kNaN},   {2, 1, kNaN},
        {kNaN, 2, kNaN}, {0, 0.5, kInf}, {kInf, 2, kInf}, {0, 2, -kInf},    {kInf, 0.5, -kInf},
        {8, 2, 3},   {1, kInf, 0},
    };
    for (auto const& c : cases) {
        double const r = Math::Log(c.a, c.base);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r)) << c.a << " " << c.base;
        } else {
            EXPECT_DOUBLE_EQ(c.expected, r) << c.a << " " << c.base;
        }
    }
    // ln(1) / ln(0) is 0 / -infinity, which is -0.0; the sign needs its own check because
    // EXPECT_EQ takes both zeros as equal.
    double const r = Math::Log(1, 0);
    EXPECT_EQ(0.0, r);
    EXPECT_TRUE(std::signbit(r));
}

TEST(MathTest, OtherFunctions)
{
    EXPECT_TRUE(std::isnan(Math::Atan2(kInf, -kInf)));
    EXPECT_DOUBLE_EQ(std::atan2(1.0, 2.0), Math::Atan2(1.0, 2.0));
    EXPECT_EQ(-1.0, Math::IEEERemainder(5, 2)); // 5/2 rounds up to 3
    EXPECT_TRUE(std::isnan(Math::IEEERemainder(1, 0)));
    EXPECT_EQ(-2.0, Math::Truncate(-2.7));
    EXPECT_EQ(2.0, Math::Truncate(2.7));
    EXPECT_EQ(3.0, Math::Ceiling(2.1));
    EXPECT_EQ(-3.0, Math::Floor(-2.1));
    EXPECT_EQ(8.0, Math::Pow(2, 3));
    EXPECT_EQ(3.0, Math::Sqrt(9));
}

TEST(SafeMathTest, OverflowIsReported)
{
    unsigned long long const max = std::numeric_limits<unsigned long long>::max();
    EXPECT_THROW(SafeMath::SafeAdd(max, 1), OverflowException);
    EXPECT_EQ(max, SafeMath::SafeAdd(max, 0));
    EXPECT_EQ(0u, SafeMath::SafeMul(0, max));
    // 10^19 is still below 2^64, about 1.84 * 10^19; 10^20 is not.
    EXPECT_EQ(10000000000000000000ULL, SafeMath::SafePositivePower(10, 19));
    EXPECT_THROW(SafeMath::SafePositivePower(10, 20), OverflowException);
    EXPECT_EQ(1u, SafeMath::SafePositivePower(7, 0));
    EXPECT_EQ(1ULL << 63, SafeMath::SafeShiftToUInt64(0));
}

TEST(SafeMathTest, MultiplicationIsCheckedNotRepeatedAddition)
{
    // A large second factor used to cost that many additions.
    EXPECT_EQ(1ULL << 63, SafeMath::SafeMul(1, 1ULL << 63));
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1 still fits, while 2^32 * 2^32 is 2^64, one past the maximum.
    EXPECT_EQ(0xFFFFFFFE00000001ULL, SafeMath::SafeMul(0xFFFFFFFFULL, 0xFFFFFFFFULL));
    EXPECT_THROW(SafeMath::SafeMul(1ULL << 32, 1ULL << 32), OverflowException);
    // 3 * 2^63 wraps to 2^63, which is not smaller than either factor, so a check that only looks
    // for a shrunken product would miss it.
    EXPECT_THROW(SafeMath::SafeMul(3, 1ULL << 63), OverflowException);
}

}  // namespace MathTestCases
}  // namespace
