/*
 * Checks a bag of named values from both ends: what goes in through AddValue, and what comes out
 * by name or by walking the enumerator. Cases fill a fresh bag first and read it afterwards, so an
 * expectation depends on the additions above it. A value is held as a box with a type name.
 * Reading it as its own type hands back that box, while reading it as another type converts it. An
 * object that writes its own fields is held as a nested bag, which has a text but converts to no
 * other type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Byte.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/UInt64.hpp"
#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerializationInfoTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Runtime::Serialization;

namespace {

// Writes two numbers as text, the way a value type writes its fields.
class Point : public Object, public ISerializable {
public:
    // Runs when a Point is added to a bag. It receives the nested bag, not the outer one, so X and
    // Y cannot clash with names the outer bag already holds.
    void GetObjectData(SerializationInfo& info) const override
    {
        info.AddValue(String("X"), String("3"));
        info.AddValue(String("Y"), String("4"));
    }
};

// Lists the names in enumeration order, so comparing the result with a vector checks the order as
// well as the content. The names are copied and stay valid once the enumerator is gone.
std::vector<std::string> Names(SerializationInfo const& info)
{
    std::vector<std::string> names;
    Jvx::Up<Collections::Generic::IEnumerator<SerializationInfo::Pair>> e = info.GetEnumerator();
    // The enumerator starts before the first pair, so MoveNext has to come before Current. An
    // empty bag yields an empty vector.
    while (e->MoveNext()) {
        names.emplace_back(e->Current().Key().c_str());
    }
    return names;
}

} // namespace

TEST(SerializationInfoTest, AddAndRead)
{
    SerializationInfo info;
    info.AddValue(String("b"), String("1"));
    info.AddValue(String("B"), String("2"));
    info.AddValue(String("a"), String("3"));
    // The names went in as b, B, a and come out as B, a, b. That is the order of their character
    // codes (0x42, 0x61, 0x62), not of insertion, and it shows that names differing only in case
    // are separate entries.
    EXPECT_EQ((std::vector<std::string>{"B", "a", "b"}), Names(info));
    EXPECT_STREQ("2", info.GetString(String("B")).c_str());
    // A name that was not added is an error, not an empty text.
    EXPECT_THROW(info.GetString(String("c")), ArgumentException);

    // A second value under a taken name is refused, and the first one has to survive the attempt:
    // b still reads as 1 below.
    EXPECT_THROW(info.AddValue(String("b"), String("other")), ArgumentException);
    EXPECT_STREQ("1", info.GetString(String("b")).c_str());
    // The null object is refused even though a type name comes with it.
    EXPECT_THROW(info.AddValue(String("n"), Jvx::Sp<Object>(), String("Object")), ArgumentNullException);

    // A String read as a String is the stored box itself.
    Jvx::Sp<String> shared = info.GetValue<String>(String("a"));
    EXPECT_EQ(shared.ToPointer(), &info.GetObject(String("a")));
}

TEST(SerializationInfoTest, NestedBags)
{
    SerializationInfo info;
    Point p;
    // What lands in the bag is not the Point but a second bag that its GetObjectData has filled.
    info.AddValue(String("point"), p);
    // The reference form of dynamic_cast throws if the stored object is not a bag, so the checks
    // below cannot run on an object of another type.
    auto& nested = dynamic_cast<SerializationInfo&>(info.GetObject(String("point")));
    // The name is searched rather than compared whole, so a qualified class name passes too.
    EXPECT_NE(std::string::npos, std::string(nested.TypeName().c_str()).find("Point"));
    EXPECT_EQ((std::vector<std::string>{"X", "Y"}), Names(nested));
    EXPECT_STREQ("4", nested.GetString(String("Y")).c_str());
    // A nested bag is no String, but it has a text.
    EXPECT_THROW(info.GetValue<Point>(String("point")), SerializationException);
    EXPECT_FALSE(info.GetString(String("point")).IsEmpty());
    // A different type name does not make a taken name free again.
    EXPECT_THROW(info.AddValue(String("point"), p, String("Again")), ArgumentException);
    // The same read has already been shown to throw above; it is repeated here to look at the
    // message.
    try {
        info.GetValue<Point>(String("point"));
    } catch (SerializationException const& e) {
        EXPECT_STREQ("Serialization error.", e.Message().c_str());
    }
}

namespace {

// Finds a type name by walking the pairs, because the pair's value is what carries it. A missing
// name gives a text that matches no expected type, so the failure output shows what went wrong.
std::string TypeNameOf(SerializationInfo const& info, char const* name)
{
    Jvx::Up<Collections::Generic::IEnumerator<SerializationInfo::Pair>> e = info.GetEnumerator();
    while (e->MoveNext()) {
        if (std::string(e->Current().Key().c_str()) == name) {
            // The characters are copied into the returned std::string before the enumerator is
            // destroyed.
            return e->Current().Value().TypeName().c_str();
        }
    }
    return "<absent>";
}

} // namespace

TEST(SerializationInfoTest, TypedValuesBoxedUnderTheirShortTypeName)
{
    SerializationInfo info;
    // The argument's C++ type picks the box, so the casts matter: a plain 200 is an int and would
    // be stored as Int32, not Byte.
    info.AddValue(String("bool"), true);
    info.AddValue(String("byte"), static_cast<unsigned char>(200));
    info.AddValue(String("sbyte"), static_cast<signed char>(-100));
    // Code point 0xE9 is one character but two bytes in UTF-8, C3 A9, which is the text the table
    // expects.
    info.AddValue(String("char"), static_cast<char32>(0xE9));
    info.AddValue(String("single"), 1.5f);
    info.AddValue(String("double"), -2.25);
    info.AddValue(String("int16"), static_cast<short>(-30000));
    info.AddValue(String("int32"), 5);
    // The wide values are chosen to show a box that is too small: -5000000000 does not fit 32
    // bits, 60000 is above the Int16 limit of 32767, and 4000000000 is above the Int32 limit of
    // 2147483647.
    info.AddValue(String("int64"), -5000000000LL);
    info.AddValue(String("uint16"), static_cast<unsigned short>(60000));
    info.AddValue(String("uint32"), 4000000000u);
    info.AddValue(String("uint64"), UInt64(18000000000000000000ULL));
    info.AddValue(String("date"), DateTime(2021, 3, 4, 5, 6, 7));
    // A literal is a pointer, and a pointer converts to bool by a standard conversion. The
    // expected type name String shows that the text form is chosen instead.
    info.AddValue(String("text"), "plain text");

    struct Case {
        char const* name;
        char const* typeName;
        char const* text;
    };
    Case const cases[] = {
        {"bool", "Boolean", "True"},        {"byte", "Byte", "200"},         {"sbyte", "SByte", "-100"},
        {"char", "Char", "\xC3\xA9"},       {"single", "Single", "1.5"},     {"double", "Double", "-2.25"},
        {"int16", "Int16", "-30000"},       {"int32", "Int32", "5"},         {"int64", "Int64", "-5000000000"},
        {"uint16", "UInt16", "60000"},      {"uint32", "UInt32", "4000000000"},
        {"uint64", "UInt64", "18000000000000000000"},
        {"text", "String", "plain text"},
    };
    // The entry's name is streamed into both checks, so a failure tells which row it belongs to.
    for (Case const& c : cases) {
        EXPECT_EQ(c.typeName, TypeNameOf(info, c.name)) << c.name;
        EXPECT_STREQ(c.text, info.GetString(String(c.name)).c_str()) << c.name;
    }
    EXPECT_EQ("DateTime", TypeNameOf(info, "date"));

    EXPECT_TRUE(info.GetBoolean(String("bool")));
    EXPECT_EQ(200, info.GetByte(String("byte")));
    EXPECT_EQ(-100, info.GetSByte(String("sbyte")));
    EXPECT_EQ(static_cast<char32>(0xE9), static_cast<char32>(*info.GetValue<Char>(String("char"))));
    // Both 1.5 and -2.25 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(1.5f, info.GetSingle(String("single")));
    EXPECT_EQ(-2.25, info.GetDouble(String("double")));
    EXPECT_EQ(-30000, info.GetInt16(String("int16")));
    EXPECT_EQ(5, info.GetInt32(String("int32")));
    EXPECT_EQ(-5000000000LL, info.GetInt64(String("int64")));
    EXPECT_EQ(60000, info.GetUInt16(String("uint16")));
    EXPECT_EQ(4000000000u, info.GetUInt32(String("uint32")));
    EXPECT_EQ(18000000000000000000ULL, info.GetUInt64(String("uint64")));
    EXPECT_EQ(DateTime(2021, 3, 4, 5, 6, 7).Ticks(), info.GetValue<DateTime>(String("date"))->Ticks());

    // The stored box itself, not a copy: a change through it is the bag's.
    Jvx::Sp<Int32> box = info.GetValue<Int32>(String("int32"));
    EXPECT_EQ(box.ToPointer(), &info.GetObject(String("int32")));
    *box = Int32(6);
    EXPECT_EQ(6, info.GetInt32(String("int32")));

    // Adding a box copies it.
    Int32 original(7);
    info.AddValue(String("copied"), original);
    original = Int32(8);
    EXPECT_EQ(7, info.GetInt32(String("copied")));
    // The refused value must leave no trace: the entry still reads 7, not 9.
    EXPECT_THROW(info.AddValue(String("copied"), 9), ArgumentException);
    EXPECT_EQ(7, info.GetInt32(String("copied")));
}

// The getters here mostly ask for a type other than the stored one, which makes the bag convert
// the value instead of handing out its box.
TEST(SerializationInfoTest, ReadingConvertsThroughTheStoredValue)
{
    SerializationInfo info;
    info.AddValue(String("int"), 5);
    info.AddValue(String("big"), 300);
    info.AddValue(String("answer"), String("42"));
    info.AddValue(String("word"), String("forty-two"));
    info.AddValue(String("true"), true);
    info.AddValue(String("real"), 3.75);
    info.AddValue(String("date"), DateTime(2000, 1, 1));
    Point p;
    info.AddValue(String("point"), p);

    // Fresh boxes of the asked type.
    EXPECT_EQ(5.0, info.GetDouble(String("int")));
    EXPECT_EQ(5LL, info.GetInt64(String("int")));
    // The stored Int32 5 fits a Byte. The entry big holds 300, above the Byte limit of 255, and is
    // refused further down.
    EXPECT_EQ(5, info.GetByte(String("int")));
    EXPECT_EQ(42, info.GetInt32(String("answer")));
    EXPECT_EQ(42u, info.GetUInt64(String("answer")));
    EXPECT_EQ(1, info.GetInt32(String("true")));
    // The conversion rounds to the nearest whole number: 3.75 gives 4, where cutting off the
    // fraction would give 3.
    EXPECT_EQ(4, info.GetInt32(String("real")));
    EXPECT_TRUE(info.GetBoolean(String("int")));
    // Asking an Int32 entry for an Int64 makes a new box, so its address differs from the stored
    // one. A change made through it would not reach the bag.
    EXPECT_NE(info.GetValue<Int64>(String("int")).ToPointer(),
              static_cast<void*>(&info.GetObject(String("int"))));
    EXPECT_EQ(DateTime(2000, 1, 1).Ticks(), info.GetValue<DateTime>(String("date"))->Ticks());

    // The conversion's own exceptions reach the caller.
    EXPECT_THROW(info.GetByte(String("big")), OverflowException);
    // Text that is no number fails as a format error, unlike 300 above, which is a number but out
    // of range.
    EXPECT_THROW(info.GetInt32(String("word")), FormatException);
    EXPECT_THROW(info.GetInt32(String("date")), OverflowException);
    // A nested bag converts to nothing but has a text; unknown names are refused.
    EXPECT_THROW(info.GetInt32(String("point")), SerializationException);
    EXPECT_THROW(info.GetValue<DateTime>(String("point")), SerializationException);
    EXPECT_FALSE(info.GetString(String("point")).IsEmpty());
    // Names are matched by case here too: the entry is int, so Int is unknown.
    EXPECT_THROW(info.GetInt32(String("Int")), ArgumentException);
    EXPECT_THROW(info.GetDouble(String("absent")), ArgumentException);
}

}  // namespace SerializationInfoTestCases
}  // namespace
