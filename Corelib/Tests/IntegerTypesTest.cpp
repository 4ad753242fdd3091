/*
 * Holds the integer wrapper types to fixed results at the edges of their ranges, where width, sign
 * and wrapping matter. Conversions and parsing refuse a value that doesn't fit, while arithmetic
 * wraps as two's complement and raises for a zero divisor. Comparison through IComparable looks at
 * the type as well as the number, but equality through ValueType looks at the number alone. The
 * pointer-sized types come last, with values that need 64-bit pointers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Byte.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int16.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/IntPtr.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/SByte.hpp"
#include "Core/System/UInt16.hpp"
#include "Core/System/UInt32.hpp"
#include "Core/System/UInt64.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IntegerTypesTestCases {

using namespace Jvx::System;

namespace {
// Stands for no format provider: the library's null reference, passed so that the conversions run
// without one.
IFormatProvider const& None()
{
    return Jvx::Ref<IFormatProvider>::Null();
}
} // namespace

TEST(IntegerTypesTest, RangeCheckedConversions)
{
    EXPECT_EQ(255, Int32(255).ToByte(None()));
    EXPECT_THROW(Int32(256).ToByte(None()), OverflowException);
    EXPECT_THROW(Int32(-1).ToByte(None()), OverflowException);
    EXPECT_THROW(Int32(-1).ToUInt32(None()), OverflowException);
    EXPECT_THROW(Int32(-1).ToUInt64(None()), OverflowException);
    EXPECT_THROW(UInt64(1ULL << 63).ToInt64(None()), OverflowException);
    EXPECT_THROW(Int64(-1).ToUInt64(None()), OverflowException);
    EXPECT_THROW(UInt32(1u << 31).ToInt32(None()), OverflowException);
    EXPECT_EQ(-128, Int16(-128).ToSByte(None()));
    EXPECT_THROW(Int16(128).ToSByte(None()), OverflowException);
    // 4294967295 is 2^32 - 1, the last value UInt32 holds; the next one up has to raise rather
    // than wrap to 0.
    EXPECT_EQ(4294967295u, Int64(4294967295LL).ToUInt32(None()));
    EXPECT_THROW(Int64(4294967296LL).ToUInt32(None()), OverflowException);
    EXPECT_TRUE(Int32(-3).ToBoolean(None()));
    EXPECT_FALSE(UInt64(0).ToBoolean(None()));
    // A double has 53 bits of precision, so 2^64 - 1 can't be held exactly: the literal and the
    // conversion both round to 2^64 and compare equal.
    EXPECT_EQ(18446744073709551615.0, UInt64(18446744073709551615ULL).ToDouble(None()));
}

TEST(IntegerTypesTest, ToChar)
{
    EXPECT_THROW(Int16(-1).ToChar(None()), OverflowException);
    EXPECT_EQ(0xE9u, static_cast<unsigned>(UInt16(0x00E9).ToChar(None())));
    EXPECT_EQ(0x4E2Du, static_cast<unsigned>(UInt16(0x4E2D).ToChar(None())));
    EXPECT_EQ(0x4E2Du, static_cast<unsigned>(Int64(0x4E2D).ToChar(None())));
    EXPECT_THROW(UInt32(1u << 31).ToChar(None()), OverflowException);
    EXPECT_THROW(SByte(-1).ToChar(None()), OverflowException);
    // 0x110000 is one past U+10FFFF, the last Unicode code point.
    EXPECT_THROW(Int32(0x110000).ToChar(None()), OverflowException);
}

TEST(IntegerTypesTest, ToDateTime)
{
    // The number is taken as a tick count. A negative one raises ArgumentOutOfRangeException but
    // 2^64 - 1 raises OverflowException, so callers have two failures to expect.
    EXPECT_THROW(Int32(-1).ToDateTime(None()), ArgumentOutOfRangeException);
    EXPECT_THROW(UInt64(18446744073709551615ULL).ToDateTime(None()), OverflowException);
    EXPECT_EQ(12345, Int32(12345).ToDateTime(None()).Ticks());
}

TEST(IntegerTypesTest, TextForms)
{
    // "d" and the default form agree for every member.
    long long const samples[] = {0, 1, -1, 127, -128, 255, 32767, -32768, 65535, 2147483647, -2147483647 - 1};
    for (long long v : samples) {
        Int64 x(v);
        EXPECT_STREQ(x.ToString().c_str(), x.ToString(String("d")).c_str());
        EXPECT_STREQ(std::to_string(v).c_str(), x.ToString().c_str());
        if (v >= INT_MIN && v <= INT_MAX) {
            EXPECT_STREQ(std::to_string(v).c_str(), Int32(static_cast<int>(v)).ToString(String("g")).c_str());
        }
    }
    EXPECT_STREQ("ff", Int32(255).ToString(String("x")).c_str());
    // Hex shows the two's complement bits at the type's own width, so -1 in 32 bits is eight F
    // digits.
    EXPECT_STREQ("FFFFFFFF", Int32(-1).ToString(String("X")).c_str());
    EXPECT_STREQ("e2", Int32(5).ToString(String("e2")).c_str());
    EXPECT_STREQ("R", Int32(5).ToString(String("R")).c_str());
    EXPECT_STREQ("18446744073709551615", UInt64(18446744073709551615ULL).ToString().c_str());
    EXPECT_STREQ("255", Byte(255).ToString().c_str());
    EXPECT_STREQ("-32768", Int16(-32768).ToString().c_str());
    EXPECT_STREQ("65535", UInt16(65535).ToString().c_str());
    EXPECT_STREQ("4294967295", UInt32(4294967295u).ToString().c_str());
}

TEST(IntegerTypesTest, Parse)
{
    // EXPECT_THROW would not hand over the exception object, and its File() is needed below. 40000
    // fits Int64 but is above the Int16 maximum of 32767.
    try {
        Int16::Parse(String("40000"));
        FAIL() << "no exception";
    } catch (OverflowException const& e) {
        // The narrowing is Int64's conversion.
        EXPECT_NE(std::string::npos, std::string(e.File().c_str()).find("System/Int64"));
    }
    short s = 7;
    // A failed TryParse leaves the target as it was, so the 7 survives; the overload that fills an
    // Int16 object keeps its 9 likewise.
    EXPECT_FALSE(Int16::TryParse(String("40000"), s));
    EXPECT_EQ(7, s);
    Int16 boxed(9);
    EXPECT_FALSE(Int16::TryParse(String("x"), boxed));
    EXPECT_EQ(9, static_cast<short>(boxed));
    EXPECT_TRUE(Int16::TryParse(String("-12"), boxed));
    EXPECT_EQ(-12, static_cast<short>(boxed));
    EXPECT_EQ(255, Byte::Parse(String("255")));
    EXPECT_THROW(Byte::Parse(String("256")), OverflowException);
    // In radix 16 the digits are a bit pattern at the target's width: FFFF sets all 16 bits of an
    // Int16, which is -1, but leaves the upper half of an Int32 clear, which is 65535.
    EXPECT_EQ(-1, Int16::Parse(String("FFFF"), 16));
    EXPECT_EQ(65535, Int32::Parse(String("FFFF"), 16));
    EXPECT_EQ(-1, SByte::Parse(String("0xff"), 16));
    // The leading blank makes FF a plain magnitude of 255, above the SByte maximum of 127, where
    // 0xff without a blank is the pattern for -1.
    EXPECT_THROW(SByte::Parse(String(" FF"), 16), OverflowException);
    EXPECT_EQ(4294967295u, UInt32::Parse(String("4294967295")));
    EXPECT_THROW(Int32::Parse(String("abc")), FormatException);
    int i = 3;
    EXPECT_FALSE(Int32::TryParse(Jvx::Ref<String>::Null(), i));
    EXPECT_TRUE(Int32::TryParse(String("7f"), 16, i));
    EXPECT_EQ(127, i);
}

TEST(IntegerTypesTest, Ordering)
{
    // Subtracting to compare would wrap: INT_MIN - 1 becomes INT_MAX, which has the wrong sign.
    EXPECT_EQ(-1, Int32(INT_MIN).CompareTo(Int32(1)));
    EXPECT_EQ(1, UInt32(3000000000u).CompareTo(UInt32(1)));
    // Byte returns the difference, 200 - 5 = 195, so callers may rely only on the sign of a
    // CompareTo result.
    EXPECT_EQ(195, Byte(200).CompareTo(Byte(5)));
    // An object of another type ranks below, even with the same number; a null one does too.
    EXPECT_EQ(1, Int32(5).CompareTo(static_cast<IComparable const&>(Int64(5))));
    EXPECT_EQ(0, Int32(5).CompareTo(static_cast<IComparable const&>(Int32(5))));
    EXPECT_EQ(1, Int32(5).CompareTo(Jvx::Ref<IComparable>::Null()));
    EXPECT_EQ(1, Int32(5).CompareTo(Jvx::Ref<Int32>::Null()));
}

TEST(IntegerTypesTest, Arithmetic)
{
    Int32 a(INT_MIN);
    // The true quotient, 2147483648, doesn't fit an int, and plain C++ leaves that division
    // undefined. Here it wraps back to INT_MIN and the remainder is 0.
    a /= Int32(-1);
    EXPECT_EQ(INT_MIN, static_cast<int>(a));
    a %= Int32(-1);
    EXPECT_EQ(0, static_cast<int>(a));
    Int32 b(5);
    EXPECT_THROW(b /= Int32(0), DivideByZeroException);
    EXPECT_THROW(b %= Int32(0), DivideByZeroException);
    EXPECT_EQ(5, static_cast<int>(b));
    Int16 c(1);
    // The count 17 is not reduced to the 16-bit width, which would give 1 << 1 = 2: the bit moves
    // past the top of an Int16 and is lost. Int32 takes its count modulo 32, so 33 shifts by 1 and
    // gives 2.
    c <<= Int16(17);
    EXPECT_EQ(0, static_cast<short>(c));
    Int32 d(1);
    d <<= Int32(33);
    EXPECT_EQ(2, static_cast<int>(d));
    UInt16 e(0x8000);
    e >>= UInt16(15);
    EXPECT_EQ(1, static_cast<unsigned short>(e));
    Int16 f(-32768);
    // A signed right shift copies the sign bit in, so the result is -1, while the unsigned 0x8000
    // above fills with zeros and gives 1.
    f >>= Int16(15);
    EXPECT_EQ(-1, static_cast<short>(f));
    Int32 g(INT_MAX);
    ++g;
    EXPECT_EQ(INT_MIN, static_cast<int>(g));
    Int32 h = g++;
    EXPECT_EQ(INT_MIN, static_cast<int>(h));
    EXPECT_EQ(INT_MIN + 1, static_cast<int>(g));
    UInt16 m(65535);
    // 65535 * 65535 is 0xFFFE0001, of which the low 16 bits, 1, are kept. As a product of two ints
    // it would overflow, which C++ leaves undefined.
    m *= UInt16(65535);
    EXPECT_EQ(1, static_cast<unsigned short>(m));
    Int64 n(LLONG_MAX);
    n += Int64(1);
    EXPECT_EQ(LLONG_MIN, static_cast<long long>(n));
    Byte p(7);
    p %= Byte(4);
    EXPECT_EQ(3, static_cast<unsigned char>(p));
}

TEST(IntegerTypesTest, HashAndTypeCodes)
{
    // The two 32-bit halves are combined with XOR: 1 ^ 1 = 0.
    EXPECT_EQ(0, Int64((1LL << 32) + 1).GetHashCode());
    EXPECT_EQ(-1, Int16(-1).GetHashCode());
    EXPECT_EQ(65535, UInt16(0xFFFF).GetHashCode());
    EXPECT_EQ(-1, UInt32(0xFFFFFFFFu).GetHashCode());
    EXPECT_EQ(4, SByte(0).GetTypeCode());
    EXPECT_EQ(5, Byte(0).GetTypeCode());
    EXPECT_EQ(8, Int32(0).GetTypeCode());
    EXPECT_EQ(11, UInt64(0).GetTypeCode());
    EXPECT_TRUE(Int16(0).IsSigned());
    EXPECT_FALSE(UInt16(0).IsSigned());
}

TEST(IntegerTypesTest, CrossTypeEquality)
{
    // ValueType's numeric rule: integers of any width and signedness.
    struct Case {
        ValueType const* a;
        ValueType const* b;
        bool equal;
    };
    Int32 minusOne(-1), five(5);
    UInt64 maxU(18446744073709551615ULL), fiveU(5);
    Byte fiveB(5);
    Int64 minusOneL(-1);
    SByte fiveS(5);
    // Some pairs run in both directions, since equality must not depend on which side does the
    // converting. -1 and 2^64 - 1 have the same 64 bits set yet must differ.
    Case const cases[] = {
        {&five, &fiveU, true},  {&fiveU, &five, true},   {&fiveB, &fiveS, true}, {&minusOne, &minusOneL, true},
        {&minusOne, &maxU, false}, {&maxU, &minusOne, false}, {&five, &minusOne, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.equal, c.a->Equals(*c.b));
        EXPECT_EQ(c.equal, c.a->Equals(static_cast<Object const&>(*c.b)));
    }
    EXPECT_FALSE(five.Equals(Jvx::Ref<ValueType>::Null()));
    // A Double is not an integer but converts: 5.0 equals 5; 1e30 can't be an unsigned 64-bit number.
    EXPECT_TRUE(fiveU.Equals(static_cast<ValueType const&>(Double(5.0))));
    EXPECT_THROW(fiveU.Equals(static_cast<ValueType const&>(Double(1e30))), OverflowException);
    EXPECT_TRUE(five.Equals(static_cast<ValueType const&>(String("5"))));
}

TEST(PointerSizedTest, WidthFollowsThePointer)
{
    EXPECT_EQ(static_cast<int>(sizeof(void*)), IntPtr::Size());
    EXPECT_EQ(static_cast<int>(sizeof(void*)), UIntPtr::Size());
    // Pointer-wide here: 2^31 fits; only 64-bit values beyond an intptr fail.
    EXPECT_EQ(2147483648LL, IntPtr(2147483648LL).ToInt64());
    EXPECT_THROW(IntPtr(2147483648LL).ToInt32(), OverflowException);
    EXPECT_EQ(-2147483648LL, IntPtr(-2147483648LL).ToInt64());
    EXPECT_EQ(4294967296ULL, UIntPtr(4294967296ULL).ToUInt64());
    EXPECT_THROW(UIntPtr(4294967296ULL).ToUInt32(), OverflowException);
    EXPECT_EQ(4294967295u, UIntPtr(4294967295ULL).ToUInt32());
}

TEST(PointerSizedTest, TextAndOrder)
{
    // -2^30 has the bits 0xFFFFFFFFC0000000. Read as signed it sorts below 2^27; read as unsigned
    // it is 2^64 - 2^30 = 18446744072635809792 and sorts above.
    long long const high = -(1LL << 30);
    EXPECT_STREQ("-1073741824", IntPtr(high).ToString().c_str());
    EXPECT_STREQ("10", IntPtr(16).ToString(String("x")).c_str());
    EXPECT_STREQ("FFFFFFFFC0000000", IntPtr(high).ToString(String("X")).c_str());
    EXPECT_STREQ("18446744072635809792", UIntPtr(static_cast<unsigned long long>(high)).ToString().c_str());
    EXPECT_EQ(1, IntPtr(1 << 27).CompareTo(IntPtr(high)));
    EXPECT_EQ(-1, UIntPtr(1u << 27).CompareTo(UIntPtr(static_cast<unsigned long long>(high))));
    EXPECT_EQ(1, IntPtr(3).CompareTo(Jvx::Ref<IntPtr>::Null()));
    EXPECT_EQ(1, UIntPtr(3u).CompareTo(static_cast<IComparable const&>(IntPtr(3))));
    UIntPtr u(5u);
    EXPECT_TRUE(u.Equals(static_cast<Object const&>(u)));
    EXPECT_FALSE(IntPtr(5).Equals(static_cast<Object const&>(UIntPtr(5u))));
    int x = 0;
    EXPECT_EQ(&x, IntPtr(static_cast<void*>(&x)).ToPointer());
    // 64-bit addresses fold into the hash.
    EXPECT_EQ(0, IntPtr((1LL << 32) + 1).GetHashCode());
}

}  // namespace IntegerTypesTestCases
}  // namespace
