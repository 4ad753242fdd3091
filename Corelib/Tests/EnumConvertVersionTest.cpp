/*
 * Checks enum-like objects, conversions between DateTime and other types, and Version, as
 * GoogleTest cases. Access hands its base class a table of value names, which drives text,
 * validity and parsing; Other holds a bare number and serves for comparisons across classes. The
 * Convert cases treat a DateTime as its tick count and go in both directions. The Version cases
 * rest on -1 marking a part that was not given, which shows in text, order, equality and
 * serialized data.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/Collections/Generic/SortedDictionary.hpp"
#include "Core/System/Convert.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/InvalidCastException.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"
#include "Core/System/UInt64.hpp"
#include "Core/System/Up.hpp"
#include "Core/System/Version.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace EnumConvertVersionTestCases {

using namespace Jvx::System;
using Jvx::System::Runtime::Serialization::SerializationInfo;

namespace {

class Access : public EnumDeprecated {
public:
    static constexpr int Read = 0;
    static constexpr int Write = 1;
    explicit Access(int v = Read) : EnumDeprecated(v) {}
    // The table is a function-local static, built on the first call and shared by Access objects
    // afterwards, so the returned reference outlives the object it was asked of.
    Collections::Generic::IDictionary<int, String> const& GetValues() const override
    {
        static Table const table;
        return table.names;
    }

private:
    struct Table {
        Table()
        {
            names.Add(Write, String("Write"));
            names.Add(Read, String("Read"));
        }
        Collections::Generic::SortedDictionary<int, String> names;
    };
};

// GetValues is not overridden here, so an Other can carry the same number as an Access and differ
// from it by class alone.
class Other : public EnumDeprecated {
public:
    explicit Other(int v) : EnumDeprecated(v) {}
};

// A writable reference bound to no object.
__attribute__((no_sanitize("undefined"))) EnumDeprecated& NullResult()
{
    EnumDeprecated* p = nullptr;
    // The empty asm statement declares p as both read and written, so the optimizer must drop its
    // knowledge that p is null and cannot reason from the dereference below.
    __asm__("" : "+r"(p));
    return *p;
}

} // namespace

TEST(EnumTest, NamesAndNumbers)
{
    EXPECT_STREQ("Write", Access(1).ToString().c_str());
    EXPECT_STREQ("Read", Access(0).ToString().c_str());
    // A value without a name is printed as its decimal number, and IsValid reports false for it.
    EXPECT_STREQ("7", Access(7).ToString().c_str());
    EXPECT_STREQ("-5", Access(-5).ToString().c_str());
    EXPECT_TRUE(Access(1).IsValid());
    EXPECT_FALSE(Access(7).IsValid());
    EXPECT_EQ(7, Access(7).GetHashCode());

    Access probe;
    Access result(1);
    // probe supplies the name table and the outcome goes to result, which starts at 1 as Write
    // also does.
    EXPECT_TRUE(probe.TryParse(String("write"), true, result));
    EXPECT_EQ(1, result.Value());
    // Text that matches no name resets result: it held 1 from the parse above and now reads 0.
    EXPECT_FALSE(probe.TryParse(String("write"), false, result));
    EXPECT_EQ(0, result.Value());
    // Digits are accepted even when the number has no name in the table, so a successful parse
    // does not imply IsValid.
    EXPECT_TRUE(probe.TryParse(String("7"), false, result));
    EXPECT_EQ(7, result.Value());
    EXPECT_FALSE(probe.TryParse(String(" Read"), false, result));
    EXPECT_FALSE(probe.TryParse(String("Read "), false, result));
    // The marker 4 shows that null text is turned down without touching result, whereas unknown
    // text sets it to 0.
    result.SetValue(4);
    EXPECT_FALSE(probe.TryParse(Jvx::Ref<String>::Null(), false, result));
    EXPECT_EQ(4, result.Value());
    EXPECT_THROW(probe.TryParse(String("Read"), false, NullResult()), ArgumentNullException);
    // The object may parse into itself.
    EXPECT_TRUE(probe.TryParse(String("Write"), false, probe));
    EXPECT_EQ(1, probe.Value());
    EXPECT_STREQ("3", EnumDeprecated(3).ToString().c_str());
}

TEST(EnumTest, OrderAndEquality)
{
    // The result is a sign and not a difference, which would be 2 - 5 = -3.
    EXPECT_EQ(-1, Access(2).CompareTo(Access(5)));
    // Subtracting 1 from INT_MIN would overflow, so this pair fails if the order is ever computed
    // by subtraction.
    EXPECT_EQ(-1, Access(INT_MIN).CompareTo(Access(1)));
    // Ordering looks at the number alone, while Equals below also requires the same class.
    EXPECT_EQ(0, Access(1).CompareTo(Other(1)));
    EXPECT_EQ(1, Access(1).CompareTo(static_cast<IComparable const&>(Int32(0))));
    EXPECT_EQ(1, Access(1).CompareTo(Jvx::Ref<IComparable>::Null()));
    // Same class and value are equal; the object equals itself.
    Access a(1);
    EXPECT_TRUE(a.Equals(a));
    EXPECT_TRUE(a.Equals(static_cast<Object const&>(Access(1))));
    EXPECT_FALSE(a.Equals(static_cast<Object const&>(Access(0))));
    EXPECT_FALSE(a.Equals(static_cast<Object const&>(Other(1))));
    EXPECT_FALSE(a.Equals(static_cast<Object const&>(Int32(1))));
    EXPECT_FALSE(a.Equals(Jvx::Ref<Object>::Null()));
    Access b;
    b = a;
    EXPECT_EQ(1, b.Value());
    // The implicit assignment of Access hides the one in EnumDeprecated, so a base reference is
    // needed to reach it.
    EnumDeprecated& base = b;
    EXPECT_THROW(base = Jvx::Ref<EnumDeprecated>::Null(), ArgumentNullException);
}

TEST(ConvertTest, ToDateTime)
{
    EXPECT_EQ(DateTime::MaxTicks, Convert::ToDateTime(true).Ticks());
    EXPECT_EQ(0, Convert::ToDateTime(false).Ticks());
    EXPECT_EQ(0, Convert::ToDateTime(0).Ticks());
    EXPECT_EQ(7, Convert::ToDateTime(7ULL).Ticks());
    // Fractions are rounded, not truncated, and this half goes up to 3 where rounding to even
    // would give 2.
    EXPECT_EQ(3, Convert::ToDateTime(2.5).Ticks());
    EXPECT_EQ(65, Convert::ToDateTime(char32(65u)).Ticks());
    EXPECT_EQ(9, Convert::ToDateTime(Int64(9)).Ticks());
    EXPECT_EQ(DateTime::MaxTicks, Convert::ToDateTime(Boolean(true)).Ticks());
    // A negative tick count is out of range for a DateTime, but the UInt64 below is already too
    // big for a signed 64-bit number and so reports overflow instead.
    EXPECT_THROW(Convert::ToDateTime(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(Convert::ToDateTime(UInt64(18446744073709551615ULL)), OverflowException);
    // The slash form is read day first, giving 7 March and not 3 July.
    EXPECT_EQ(DateTime(2014, 3, 7).Ticks(), Convert::ToDateTime(String("07/03/2014")).Ticks());
    EXPECT_EQ(DateTime(2014, 3, 7).Ticks(), Convert::ToDateTime("2014-03-07").Ticks());
    EXPECT_THROW(Convert::ToDateTime("not a date"), FormatException);
    EXPECT_EQ(5, Convert::ToDateTime(DateTime(5LL)).Ticks());
    EXPECT_THROW(Convert::ToDateTime(Jvx::Ref<IConvertible>::Null()), ArgumentNullException);
    // The cast selects the IConvertible overload; a plain String would pick the String one.
    EXPECT_EQ(DateTime(2014, 3, 7).Ticks(),
              Convert::ToDateTime(static_cast<IConvertible const&>(String("2014-03-07"))).Ticks());
}

TEST(ConvertTest, FromDateTime)
{
    DateTime small(300LL);
    EXPECT_EQ(300, Convert::ToInt16(small));
    EXPECT_EQ(300, Convert::ToInt32(small));
    EXPECT_EQ(300u, Convert::ToUInt32(small));
    // 300 exceeds the signed byte maximum of 127, so the range check fails; ToChar below refuses
    // with a different exception.
    EXPECT_THROW(Convert::ToSByte(small), OverflowException);
    EXPECT_THROW(Convert::ToChar(small), InvalidCastException);
    EXPECT_THROW(Convert::ToInt32(DateTime::MaxValue()), OverflowException);
    EXPECT_EQ(DateTime::MaxTicks, Convert::ToInt64(DateTime::MaxValue()));
    EXPECT_EQ(300.0, Convert::ToDouble(small));
    // 300 ticks amount to less than a second, so the text shows just the start of the calendar.
    EXPECT_STREQ("01/01/0001 00:00:00", Convert::ToString(small).c_str());
}

TEST(VersionTest, ConstructionAndText)
{
    // Constructors leave parts that were not given out of the text. Parse drops a fifth part and
    // skips an empty one, so "1..2" becomes 1.2, but a missing major or minor stays -1 and is
    // printed, as in "7.-1".
    struct Case {
        Version v;
        char const* text;
    } const cases[] = {
        {Version(), "0.0"},
        {Version(1, 2), "1.2"},
        {Version(1, 2, 3), "1.2.3"},
        {Version(1, 2, 3, 4), "1.2.3.4"},
        {Version(0, 0, 0, 0), "0.0.0.0"},
        {Version::Parse(String("1.2.3.4.5")), "1.2.3.4"},
        {Version::Parse(String("1..2")), "1.2"},
        {Version::Parse(String("7")), "7.-1"},
        {Version::Parse(String("")), "-1.-1"},
        {Version::Parse(String("1.-2")), "1.-2"},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(c.text, c.v.ToString().c_str());
    }
    // Constructors reject negative parts, although Parse lets "1.-2" through in the table above.
    EXPECT_THROW(Version(1, -1), ArgumentOutOfRangeException);
    EXPECT_THROW(Version(1, 2, 3, -4), ArgumentOutOfRangeException);
    EXPECT_THROW(Version(-1, 2, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(Version::Parse(String("1.x")), FormatException);
    // 99999999999 is all digits but larger than the Int32 maximum of 2147483647, hence overflow
    // and not a format error.
    EXPECT_THROW(Version::Parse(String("1.99999999999")), OverflowException);
    EXPECT_EQ(-1, Version::Parse(String("7")).Minor());
    EXPECT_EQ(-1, Version::Parse(String("7")).Revision());
}

TEST(VersionTest, OrderEqualityHash)
{
    EXPECT_EQ(0, Version(1, 2, 3, 4).CompareTo(Version(1, 2, 3, 4)));
    // These results agree with adding the sign of each part's difference, weighted 8 for major, 4
    // for minor and 2 for build. An absent build is -1 and lies below 0, giving -2; 2.0 against
    // 1.9 gives 8 - 4 = 4; 1.0 against 2.5 gives -8 - 4 = -12. Callers should use the sign.
    EXPECT_EQ(-2, Version(1, 0).CompareTo(Version(1, 0, 0)));
    EXPECT_EQ(4, Version(2, 0).CompareTo(Version(1, 9)));
    EXPECT_EQ(-12, Version(1, 0).CompareTo(Version(2, 5)));
    EXPECT_EQ(1, Version(1, 0).CompareTo(Jvx::Ref<Version>::Null()));
    EXPECT_EQ(1, Version(1, 0).CompareTo(static_cast<IComparable const&>(Int32(1))));
    EXPECT_FALSE(Version(1, 0).Equals(Version(1, 0, 0)));
    EXPECT_TRUE(Version::Parse(String("1.2")).Equals(Version(1, 2)));
    EXPECT_TRUE(Version(1, 2).Equals(static_cast<Object const&>(Version(1, 2))));
    EXPECT_FALSE(Version(1, 2).Equals(static_cast<Object const&>(Int32(1))));
    // The hashes agree with an exclusive or of the parts that were given: 1 ^ 2 = 3, 3 ^ 3 = 0, 0
    // ^ 4 = 4. Mixing in an absent revision of -1 would turn the second one into -1.
    EXPECT_EQ(3, Version(1, 2).GetHashCode());
    EXPECT_EQ(0, Version(1, 2, 3).GetHashCode());
    EXPECT_EQ(4, Version(1, 2, 3, 4).GetHashCode());
    Jvx::Up<Version> clone(Version(1, 2, 3).Clone());
    EXPECT_TRUE(clone->Equals(Version(1, 2, 3)));
}

TEST(VersionTest, Serialization)
{
    SerializationInfo info;
    // Absent parts are written too, as -1, so the member count is 4 even for a two-part version.
    Version(1, 2).GetObjectData(info);
    ASSERT_EQ(4, info.MemberCount());
    char const* const names[] = {"Major", "Minor", "Build", "Revision"};
    int const values[] = {1, 2, -1, -1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(values[i], static_cast<int>(*info.GetValue<Int32>(String(names[i]))));
        // The cast looks at the dynamic type of the stored object, so the entry must really be an
        // Int32 and not merely convert to one.
        EXPECT_NE(nullptr, dynamic_cast<Int32 const*>(&info.GetObject(String(names[i]))));
    }
    // A member name can be added once; a second "Major" throws, as does asking for a name that was
    // not added.
    EXPECT_THROW(info.AddValue(String("Major"), 3), ArgumentException);
    EXPECT_THROW(info.GetValue<Int32>(String("Nothing")), ArgumentException);
}

}  // namespace EnumConvertVersionTestCases
}  // namespace
