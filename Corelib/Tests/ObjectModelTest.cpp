/*
 * Checks what the object types have in common: identity, text, run-time type, equality, ordering
 * and hashing. Calls often go through an Object, ValueType or IHashable reference, because the
 * static type picks the overload while the object's own class must still decide the answer. The
 * tables for Compare and Hash compute their results while they are built and check them afterwards
 * in a loop, so one wrong value doesn't hide the rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Compare.hpp"
#include "Core/System/FormatProvider.hpp"
#include "Core/System/Hash.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/NullType.hpp"
#include "Core/System/Runtime/Serialization/ISerializable.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Type.hpp"
#include "Core/System/jvx_is.hpp"

using namespace Jvx::System;

namespace ObjectModelFixtures {

// The enclosing namespace must keep its name and stay named: TypeTest expects
// ObjectModelFixtures::Plain as the full name.
class Plain : public Object {};
class Derived : public Plain {};

// Returns fixed text, so the concatenation tests can tell that the overridden ToString was called.
class Seven : public Object {
public:
    String ToString() const override { return String("7"); }
};

} // namespace ObjectModelFixtures

using namespace ObjectModelFixtures;

TEST(ObjectTest, EqualsIsIdentityByDefault)
{
    Plain a;
    Plain b;
    EXPECT_TRUE(a.Equals(a));
    EXPECT_FALSE(a.Equals(b));
}

TEST(ObjectTest, ToStringIsTheFullClassName)
{
    FormatProvider provider;
    EXPECT_STREQ("Jvx::System::FormatProvider", provider.ToString().c_str());
    std::ostringstream out;
    out << static_cast<Object const&>(provider);
    EXPECT_EQ("Jvx::System::FormatProvider", out.str());
}

TEST(ObjectTest, ConcatenationWithCText)
{
    Seven seven;
    EXPECT_STREQ("id=7", ("id=" + seven).c_str());
    EXPECT_STREQ("7!", (seven + "!").c_str());
    // The cast picks the C text overload; null text raises and isn't treated as empty.
    EXPECT_THROW((static_cast<char const*>(nullptr) + seven), ArgumentNullException);
    EXPECT_THROW((seven + static_cast<char const*>(nullptr)), ArgumentNullException);
}

TEST(FormatProviderTest, DoesNothing)
{
    FormatProvider provider;
    Seven seven;
    // Addresses are compared, since the provider must hand back itself and not a copy.
    EXPECT_EQ(&provider, &provider.GetFormat(Type(typeid(int))));
    EXPECT_TRUE(provider.Format(String("N2"), seven, provider).IsEmpty());
}

TEST(TypeTest, Names)
{
    // The name starts after the last :: outside template brackets, so the ones inside
    // Array<Jvx::System::String, 1> don't split it. Pointer and const are dropped from char
    // const*, and with no namespace Namespace returns the name again. A default Type describes the
    // class Type itself.
    struct Case {
        Type type;
        char const* full;
        char const* name;
        char const* space;
    };
    Case const cases[] = {
        {Type(typeid(FormatProvider)), "Jvx::System::FormatProvider", "FormatProvider", "Jvx::System"},
        {Type(typeid(Array<String, 1>)), "Jvx::System::Array<Jvx::System::String, 1>", "Array<Jvx::System::String, 1>",
         "Jvx::System"},
        {Type(typeid(Plain)), "ObjectModelFixtures::Plain", "Plain", "ObjectModelFixtures"},
        {Type(typeid(char const*)), "char", "char", "char"},
        {Type(), "Jvx::System::Type", "Type", "Jvx::System"},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(c.full, c.type.FullName().c_str());
        EXPECT_STREQ(c.full, c.type.ToString().c_str());
        EXPECT_STREQ(c.name, c.type.Name().c_str()) << c.full;
        EXPECT_STREQ(c.space, c.type.Namespace().c_str()) << c.full;
    }
}

TEST(TypeTest, EqualityFollowsTheMostDerivedClass)
{
    Plain a;
    Plain b;
    Derived d;
    EXPECT_TRUE(a.GetType().Equals(b.GetType()));
    EXPECT_FALSE(a.GetType().Equals(d.GetType()));
    Object const& asObject = d;
    EXPECT_TRUE(asObject.GetType().Equals(Type(typeid(Derived))));
    // An object that isn't a Type is unequal, even if it is of the class this Type describes.
    EXPECT_FALSE(a.GetType().Equals(static_cast<Object const&>(a)));
}

TEST(TypeTest, DynamicTypeTest)
{
    Derived d;
    Plain p;
    Object const& asObject = d;
    EXPECT_TRUE(Jvx::jvx_is<Derived>(asObject));
    EXPECT_TRUE(Jvx::jvx_is<Plain>(asObject));
    EXPECT_FALSE(Jvx::jvx_is<Derived>(static_cast<Object const&>(p)));
    EXPECT_TRUE(Jvx::jvx_is<IHashable>(static_cast<Object const&>(String("x"))));
}

TEST(ValueTypeTest, EqualsNeedsConvertibleValues)
{
    // String is IConvertible: through ValueType's numeric rule two texts are
    // compared as the numbers they hold, and a text that is none raises.
    String one("1");
    Plain other;
    // The qualified name calls ValueType's version directly, whatever String overrides.
    EXPECT_TRUE(one.ValueType::Equals(static_cast<ValueType const&>(String("1"))));
    EXPECT_THROW(one.ValueType::Equals(static_cast<ValueType const&>(String("x"))), FormatException);
    // Plain has no numeric value to convert, so the answer is false without an exception.
    EXPECT_FALSE(one.ValueType::Equals(static_cast<Object const&>(other)));
    EXPECT_TRUE(one.Equals(static_cast<ValueType const&>(String("1"))));
}

TEST(CompareTest, Equals)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Compare::Equals(nan, nan));
    EXPECT_TRUE(Compare::Equals(0.0, -0.0));
    EXPECT_FALSE(Compare::Equals(std::nanf(""), std::nanf("")));
    EXPECT_TRUE(Compare::Equals(NullType(), NullType()));
    int x = 0;
    EXPECT_TRUE(Compare::Equals(static_cast<void const*>(&x), static_cast<void const*>(&x)));
    Plain a;
    Plain b;
    EXPECT_TRUE(Compare::Equals(static_cast<Object const&>(a), static_cast<Object const&>(a)));
    EXPECT_FALSE(Compare::Equals(static_cast<Object const&>(a), static_cast<Object const&>(b)));
}

TEST(CompareTest, CompareToSigns)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Reduces a result to -1, 0 or 1, since CompareTo may return a difference: for v = 195 it is 1
    // - 0 = 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    struct Case {
        int result;
        int expected;
        char const* what;
    };
    // NaN gives 1 on either side and against itself, so such values have no consistent order and
    // must be kept out of a sort. 0x80 as a char ranks as -128, below 'a' at 97. The extreme
    // integers catch a comparison by subtraction, which overflows for INT_MAX - (-1).
    Case const cases[] = {
        {Compare::CompareTo(1.0, nan), 1, "1.0 vs NaN"},
        {Compare::CompareTo(nan, 1.0), 1, "NaN vs 1.0"},
        {Compare::CompareTo(nan, nan), 1, "NaN vs NaN"},
        {Compare::CompareTo(1.0, 2.0), -1, "1.0 vs 2.0"},
        {Compare::CompareTo(2.0f, 2.0f), 0, "2f vs 2f"},
        {Compare::CompareTo('a', static_cast<char>(0x80)), 1, "'a' vs 0x80"},
        {Compare::CompareTo(-2147483647 - 1, 1), -1, "INT_MIN vs 1"},
        {Compare::CompareTo(2147483647, -1), 1, "INT_MAX vs -1"},
        {Compare::CompareTo(2147483648u, 0u), 1, "2^31 vs 0 unsigned"},
        {Compare::CompareTo(static_cast<unsigned char>(255), static_cast<unsigned char>(0)), 1, "255 vs 0"},
        {Compare::CompareTo(static_cast<short>(-32768), static_cast<short>(32767)), -1, "short min vs max"},
        {Compare::CompareTo(true, false), 1, "true vs false"},
        {Compare::CompareTo(-1LL, 1LL), -1, "-1 vs 1"},
        {Compare::CompareTo(~0ULL, 0ULL), 1, "u64 max vs 0"},
        {Compare::CompareTo(NullType(), NullType()), 0, "NullType"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, sign(c.result)) << c.what;
    }
}

TEST(HashTest, BuiltInValues)
{
    struct Case {
        int hash;
        int expected;
        char const* what;
    };
    // 64-bit values fold by XOR: 2^32 + 1 gives 1 ^ 1 = 0, and 1.0, with the bits
    // 0x3FF0000000000000, gives 0x3FF00000 ^ 0 = 1072693248. A float uses its 32 bits as they are,
    // 0x3F800000 = 1065353216. Smaller integers keep their value and sign.
    Case const cases[] = {
        {Hash::GetHashCode(4294967297LL), 0, "2^32 + 1"},
        {Hash::GetHashCode(static_cast<signed char>(-1)), -1, "signed char -1"},
        {Hash::GetHashCode(static_cast<unsigned char>(255)), 255, "unsigned char 255"},
        {Hash::GetHashCode(static_cast<short>(-2)), -2, "short -2"},
        {Hash::GetHashCode(static_cast<unsigned short>(65535)), 65535, "unsigned short max"},
        {Hash::GetHashCode(1.0), 1072693248, "double 1.0"},
        {Hash::GetHashCode(1.0f), 1065353216, "float 1.0"},
        {Hash::GetHashCode(true), 1, "true"},
        {Hash::GetHashCode(false), 0, "false"},
        {Hash::GetHashCode(0xFFFFFFFFu), -1, "unsigned max"},
        {Hash::GetHashCode(NullType()), 0, "NullType"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, c.hash) << c.what;
    }
    // 64-bit addresses fold both halves.
    void const* p = reinterpret_cast<void const*>(0x0000000100000002ULL);
    EXPECT_EQ(3, Hash::GetHashCode(p));
    String abc("abc");
    // Matches h = h * 5 + c over the characters: 97, then 97 * 5 + 98 = 583, then 583 * 5 + 99 =
    // 3014.
    EXPECT_EQ(3014, Hash::GetHashCode(static_cast<IHashable const&>(abc)));
}
