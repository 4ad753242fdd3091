/*
 * Checks the JSON object model through its public calls: whole texts are parsed into JSONObject
 * and JSONArray, members and elements are read, written and removed, and the outcome is mostly
 * compared as compact printed text. One table of number and kind conversions drives both the reads
 * by key and the reads by index, so the two containers are held to the same rules. Most refusal
 * cases also look at the target or the printed text afterwards, since a refused call has to leave
 * both as they were. The last cases mix plain cJSON calls with the model's allocator and use the
 * model from several threads at once.
 */
#include <gtest/gtest.h>

#include <cJSON.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Single.hpp"
#include "Core/System/UInt32.hpp"
#include "Core/System/UInt64.hpp"
#include "Qrv/Serialization/Json/JSONArray.h"
#include "Qrv/Serialization/Json/JSONObject.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace JSONObjectModelTestsCases {

namespace {

using Jvx::System::String;
using Qrv::Serialization::Json::JSONArray;
using Qrv::Serialization::Json::JSONObject;

// Gives the UTF-8 bytes as a std::string, so that results compare directly with the literals and a
// failure prints both texts.
std::string Text(String const& s)
{
    return s.Text().bytes();
}

// ---- parsing whole documents

struct ParseCase {
    char const* text;
    // At most one of the two flags is true in a row; both false means that neither constructor may
    // take the text, as for "5", which is valid JSON but no container.
    bool isObject;
    bool isArray;
};

// Carries no state of its own; it only ties the test body to the rows of the table below.
class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Each text goes to both constructors, so a valid array is also a refusal case for JSONObject and
// a valid object one for JSONArray.
TEST_P(ParseTest, OnlyOneWholeDocumentOfTheRightKindIsTaken)
{
    ParseCase const& c = GetParam();
    if (c.isObject) {
        EXPECT_NO_THROW(JSONObject{String(c.text)});
    } else {
        EXPECT_THROW(JSONObject{String(c.text)}, Jvx::System::FormatException);
    }
    if (c.isArray) {
        EXPECT_NO_THROW(JSONArray{String(c.text)});
    } else {
        EXPECT_THROW(JSONArray{String(c.text)}, Jvx::System::FormatException);
    }
}

// White space around the value is allowed, as the second row shows. {"a":1}} and [1] [2] begin
// with a complete value and fail only for what follows it, so a parser that stops after the first
// value would wrongly accept them.
INSTANTIATE_TEST_SUITE_P(Texts, ParseTest,
                         ::testing::Values(ParseCase{"{}", true, false}, ParseCase{" {\"a\":[1,{}]}\n", true, false},
                                           ParseCase{"[]", false, true}, ParseCase{"[1,\"x\",null]", false, true},
                                           ParseCase{"5", false, false}, ParseCase{"null", false, false},
                                           ParseCase{"\"text\"", false, false}, ParseCase{"", false, false},
                                           ParseCase{"   ", false, false}, ParseCase{"{", false, false},
                                           ParseCase{"{\"a\":}", false, false}, ParseCase{"{\"a\":1}}", false, false},
                                           ParseCase{"{\"a\":1} trailing", false, false},
                                           ParseCase{"[1] [2]", false, false}, ParseCase{"{'a':1}", false, false},
                                           ParseCase{"[nan]", false, false}));

TEST(JSONObjectParse, TextWithANulInsideIsRefused)
{
    String text("{}");
    // The NUL is appended as a single character because a C string literal would end at it and the
    // second pair of braces would be lost.
    text += U'\0';
    text += "{}";
    // 2 + 1 + 2 characters. Without this check a String that dropped the NUL would hold {}{},
    // which is refused for its trailing text, and the test would pass without testing the NUL.
    ASSERT_EQ(text.Text().size(), 5u);
    EXPECT_THROW(JSONObject{text}, Jvx::System::FormatException);
}

TEST(JSONObjectParse, DeepNestingIsRefusedNotACrash)
{
    // The brackets balance, so the depth alone is the ground for refusal. cJSON stops at a fixed
    // nesting limit, 1000 by default, where unlimited recursion could exhaust the stack.
    std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    EXPECT_THROW(JSONObject{String(deep)}, Jvx::System::FormatException);
}

// ---- typed reads, by key and by index alike

struct ReadCase {
    char const* value; // JSON text of the member / element; nullptr: missing
    // In this and the following columns an empty optional means that Get returns false and leaves
    // its target alone; a value means true and exactly that value.
    std::optional<bool> asBool;
    std::optional<int> asInt;
    std::optional<unsigned int> asUInt;
    std::optional<long long> asInt64;
    std::optional<unsigned long long> asUInt64;
    std::optional<double> asDouble;
};

// Short enough to keep the columns of the table aligned.
constexpr std::nullopt_t no = std::nullopt;

// Columns follow the fields: text, bool, int, unsigned, 64-bit signed, 64-bit unsigned, double.
// For 5000000000.9 the int stops at 2147483647, while the unsigned form truncates to 5000000000
// and keeps the low 32 bits: 5000000000 - 4294967296 = 705032704. From 2^63 on only the unsigned
// 64-bit and double reads succeed besides int; 18446744073709549568 is the largest double below
// 2^64, and 2^64 itself is refused. The lowest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int literal.
ReadCase const readCases[] = {
    {"true", true, no, no, no, no, no},
    {"false", false, no, no, no, no, no},
    {"null", no, no, no, no, no, no},
    {nullptr, no, no, no, no, no, no},
    {"\"12\"", no, no, no, no, no, no},
    {"{}", no, no, no, no, no, no},
    {"[1]", no, no, no, no, no, no},
    {"1", no, 1, 1u, 1LL, 1ULL, 1.0},
    {"0", no, 0, 0u, 0LL, 0ULL, 0.0},
    // Integer views: int is held at the ends of its range; the unsigned
    // forms take the bits of the signed 64-bit truncation.
    {"-1", no, -1, 4294967295u, -1LL, 18446744073709551615ULL, -1.0},
    {"-2.7", no, -2, 4294967294u, -2LL, 18446744073709551614ULL, -2.7},
    {"2.7", no, 2, 2u, 2LL, 2ULL, 2.7},
    {"-0.5", no, 0, 0u, 0LL, 0ULL, -0.5},
    {"2147483647", no, 2147483647, 2147483647u, 2147483647LL, 2147483647ULL, 2147483647.0},
    {"2147483648", no, 2147483647, 2147483648u, 2147483648LL, 2147483648ULL, 2147483648.0},
    {"-2147483648", no, -2147483647 - 1, 2147483648u, -2147483648LL, 18446744071562067968ULL, -2147483648.0},
    {"-2147483649", no, -2147483647 - 1, 2147483647u, -2147483649LL, 18446744071562067967ULL, -2147483649.0},
    {"4294967295", no, 2147483647, 4294967295u, 4294967295LL, 4294967295ULL, 4294967295.0},
    {"4294967296", no, 2147483647, 0u, 4294967296LL, 4294967296ULL, 4294967296.0},
    {"5000000000.9", no, 2147483647, 705032704u, 5000000000LL, 5000000000ULL, 5000000000.9},
    {"-9223372036854775808", no, -2147483647 - 1, 0u, -9223372036854775807LL - 1, 9223372036854775808ULL,
     -9223372036854775808.0},
    // Beyond what a signed 64-bit integer holds, the conversions would be
    // undefined: refused.
    {"9223372036854775808", no, 2147483647, no, no, 9223372036854775808ULL, 9223372036854775808.0},
    {"18446744073709549568", no, 2147483647, no, no, 18446744073709549568ULL, 18446744073709549568.0},
    {"18446744073709551616", no, 2147483647, no, no, no, 18446744073709551616.0},
    {"1e300", no, 2147483647, no, no, no, 1e300},
    {"-1e300", no, -2147483647 - 1, no, no, no, -1e300},
    {"1e999", no, 2147483647, no, no, no, HUGE_VAL},
};

// Checks result and target together: on success the target holds the expected value, on failure it
// still holds the sentinel. The sentinel must differ from whatever a faulty read might store, or
// the write would go unnoticed.
template <class Json, class Key, class T>
void ExpectRead(Json const& json, Key key, std::optional<T> const& expected, T sentinel, char const* what)
{
    SCOPED_TRACE(what);
    T out = sentinel;
    EXPECT_EQ(json.Get(key, out), expected.has_value());
    EXPECT_EQ(out, expected.value_or(sentinel));
}

// Works for a String key and for an int index alike, since both containers offer Get(key, out).
// The number 77 appears in no row of the table, so an untouched target can be told from a written
// one.
template <class Json, class Key>
void ExpectAllReads(Json const& json, Key key, ReadCase const& c)
{
    ExpectRead(json, key, c.asBool, true, "bool");
    // A bool has only two values, so one sentinel cannot show every stray write. When no bool is
    // expected the read is repeated with false, which reveals a read that fails but stores true.
    if (!c.asBool) {
        ExpectRead(json, key, c.asBool, false, "bool false sentinel");
    }
    ExpectRead(json, key, c.asInt, 77, "int");
    ExpectRead(json, key, c.asUInt, 77u, "unsigned int");
    ExpectRead(json, key, c.asInt64, 77LL, "long long");
    ExpectRead(json, key, c.asUInt64, 77ULL, "unsigned long long");
    ExpectRead(json, key, c.asDouble, 77.5, "double");
}

TEST(JSONReadTable, ObjectMembersByKey)
{
    for (ReadCase const& c : readCases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        // The member is stored as "Key" and asked for as "key", so every row with a value also
        // depends on names being matched without regard to case. The member in front makes the
        // lookup go past a first, different name.
        std::string text = c.value ? std::string("{\"other\":1,\"Key\":") + c.value + "}" : "{\"other\":1}";
        JSONObject json{String(text)};
        ExpectAllReads(json, String("key"), c);

        using AE = Jvx::System::ArgumentException;
        // The Get forms throw ArgumentException exactly where the read into a variable returns
        // false, and the Opt forms give the default there. The default 7 occurs in no row, so it
        // cannot be mistaken for a value that was read.
        if (c.asInt) {
            EXPECT_EQ(json.GetInt("key"), *c.asInt);
            EXPECT_EQ(json.OptInt("key", 7), *c.asInt);
        } else {
            EXPECT_THROW(json.GetInt("key"), AE);
            EXPECT_EQ(json.OptInt("key", 7), 7);
            EXPECT_EQ(json.OptInt("key"), 0);
        }
        if (c.asUInt) {
            EXPECT_EQ(json.GetUInt("key"), *c.asUInt);
        } else {
            EXPECT_THROW(json.GetUInt("key"), AE);
        }
        if (c.asInt64) {
            EXPECT_EQ(json.GetInt64("key"), *c.asInt64);
            EXPECT_EQ(json.OptInt64("key", 7), *c.asInt64);
        } else {
            EXPECT_THROW(json.GetInt64("key"), AE);
            EXPECT_EQ(json.OptInt64("key", 7), 7);
        }
        if (c.asUInt64) {
            EXPECT_EQ(json.GetUInt64("key"), *c.asUInt64);
        } else {
            EXPECT_THROW(json.GetUInt64("key"), AE);
        }
        if (c.asDouble) {
            EXPECT_EQ(json.GetDouble("key"), *c.asDouble);
            EXPECT_EQ(json.OptDouble("key", 7.5), *c.asDouble);
        } else {
            EXPECT_THROW(json.GetDouble("key"), AE);
            // With no default given the result is NaN, which equals nothing, itself included, so
            // it needs isnan rather than EXPECT_EQ.
            EXPECT_TRUE(std::isnan(json.OptDouble("key")));
            EXPECT_EQ(json.OptDouble("key", 7.5), 7.5);
        }
        if (c.asBool) {
            EXPECT_EQ(json.GetBoolean("key"), *c.asBool);
            // The default is the opposite of the expected value, so returning the default by
            // mistake would fail.
            EXPECT_EQ(json.OptBoolean("key", !*c.asBool), *c.asBool);
        } else {
            EXPECT_THROW(json.GetBoolean("key"), AE);
            EXPECT_TRUE(json.OptBoolean("key", true));
            EXPECT_FALSE(json.OptBoolean("key"));
        }
        // Enumerations follow the int column, limits included: 2147483648 comes back as
        // 2147483647, and -2.7 as -2.
        if (c.asInt) {
            EXPECT_EQ(json.GetEnum("key").Value(), *c.asInt);
        } else {
            EXPECT_THROW(json.GetEnum("key"), AE);
        }
    }
}

TEST(JSONReadTable, ArrayElementsByIndex)
{
    for (ReadCase const& c : readCases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        // The value sits at index 1. For the missing row the array has one element, so index 1 is
        // the first position past the end.
        std::string text = c.value ? std::string("[1,") + c.value + "]" : "[1]";
        JSONArray json{String(text)};
        ExpectAllReads(json, 1, c);

        using AOR = Jvx::System::ArgumentOutOfRangeException;
        if (c.asInt) {
            EXPECT_EQ(json.GetInt(1), *c.asInt);
            EXPECT_EQ(json.OptInt(1, 7), *c.asInt);
        } else {
            EXPECT_THROW(json.GetInt(1), AOR);
            EXPECT_EQ(json.OptInt(1, 7), 7);
        }
        if (c.asUInt) {
            EXPECT_EQ(json.GetUInt(1), *c.asUInt);
        } else {
            EXPECT_THROW(json.GetUInt(1), AOR);
        }
        if (c.asInt64) {
            EXPECT_EQ(json.GetInt64(1), *c.asInt64);
        } else {
            EXPECT_THROW(json.GetInt64(1), AOR);
            EXPECT_EQ(json.OptInt64(1, 7), 7);
        }
        if (c.asUInt64) {
            EXPECT_EQ(json.GetUInt64(1), *c.asUInt64);
        } else {
            EXPECT_THROW(json.GetUInt64(1), AOR);
        }
        if (c.asDouble) {
            EXPECT_EQ(json.GetDouble(1), *c.asDouble);
        } else {
            EXPECT_THROW(json.GetDouble(1), AOR);
            EXPECT_TRUE(std::isnan(json.OptDouble(1)));
        }
        if (c.asBool) {
            EXPECT_EQ(json.GetBoolean(1), *c.asBool);
        } else {
            EXPECT_THROW(json.GetBoolean(1), AOR);
            EXPECT_EQ(json.OptBoolean(1, true), true);
        }
        if (c.asInt) {
            EXPECT_EQ(json.GetEnum(1).Value(), *c.asInt);
        } else {
            EXPECT_THROW(json.GetEnum(1), AOR);
            EXPECT_EQ(json.OptEnum(1, Jvx::System::EnumDeprecated(9)).Value(), 9);
        }
    }
}

TEST(JSONArrayRead, NegativeAndPastTheEndIndexesAddressNothing)
{
    JSONArray json{String("[5,null]")};
    // The array has two elements, so 2 is the first index past the end; the lowest int would show
    // an index calculation that overflows.
    for (int index : {-1, -2147483647 - 1, 2, 1000}) {
        SCOPED_TRACE(index);
        int out = 3;
        EXPECT_FALSE(json.Get(index, out));
        EXPECT_EQ(out, 3);
        // An index that addresses nothing counts as null, just like the real null at index 1, so
        // IsNull alone does not prove that an element exists.
        EXPECT_TRUE(json.IsNull(index));
        EXPECT_THROW(json.GetInt(index), Jvx::System::ArgumentOutOfRangeException);
    }
    EXPECT_TRUE(json.IsNull(1));
    EXPECT_FALSE(json.IsNull(0));
}

// ---- the generic read into value objects

TEST(JSONGenericRead, NodeKindAndTargetClassTogether)
{
    using namespace Jvx::System;
    // One member of each node kind, plus a number beyond 32 bits. Every read below passes a value
    // object, so the target's class decides which conversion applies.
    JSONObject json{String(R"({"t":true,"n":null,"i":-3,"big":5000000000,"d":2.5,"s":"Grüße ✓","a":[1,"x"],"o":{"k":1}})")};

    Boolean b;
    EXPECT_TRUE(json.Get("t", b));
    EXPECT_TRUE(static_cast<bool>(b));
    // The same object goes through three refused reads, of a boolean, a null and a string; the 9
    // that is left afterwards covers all three.
    Int32 i(9);
    EXPECT_FALSE(json.Get("t", i));
    EXPECT_FALSE(json.Get("n", i));
    EXPECT_FALSE(json.Get("s", i));
    EXPECT_EQ(static_cast<int>(i), 9);
    EXPECT_TRUE(json.Get("big", i));
    // The int limit applies to Int32 as well: 5000000000 is held at 2147483647.
    EXPECT_EQ(static_cast<int>(i), 2147483647);
    EXPECT_TRUE(json.Get("i", i));
    EXPECT_EQ(static_cast<int>(i), -3);
    UInt32 u(9);
    EXPECT_TRUE(json.Get("i", u));
    // The unsigned form takes the bits of -3: 4294967296 - 3 = 4294967293.
    EXPECT_EQ(static_cast<unsigned>(u), 4294967293u);
    Int64 l;
    EXPECT_TRUE(json.Get("big", l));
    EXPECT_EQ(static_cast<long long>(l), 5000000000LL);
    UInt64 ul;
    EXPECT_TRUE(json.Get("big", ul));
    EXPECT_EQ(static_cast<unsigned long long>(ul), 5000000000ULL);
    Double d;
    EXPECT_TRUE(json.Get("d", d));
    EXPECT_EQ(static_cast<double>(d), 2.5);
    EnumDeprecated e(4);
    // An enumeration is read like an int, so 2.5 is cut to 2 rather than refused.
    EXPECT_TRUE(json.Get("d", e));
    EXPECT_EQ(e.Value(), 2);
    String s("untouched");
    // A number is not turned into text; only a string node fills a String.
    EXPECT_FALSE(json.Get("i", s));
    EXPECT_EQ(Text(s), "untouched");
    EXPECT_TRUE(json.Get("s", s));
    EXPECT_EQ(Text(s), "Grüße ✓");
    JSONArray a;
    // Objects and arrays do not stand in for each other here, although assignment from a tree
    // takes either kind.
    EXPECT_FALSE(json.Get("o", a));
    EXPECT_TRUE(json.Get("a", a));
    EXPECT_EQ(Text(a.ToString()), R"([1,"x"])");
    JSONObject o;
    EXPECT_FALSE(json.Get("a", o));
    EXPECT_TRUE(json.Get("o", o));
    EXPECT_EQ(Text(o.ToString()), R"({"k":1})");
    Single f(1.0f);
    // The node is a number, but Single is not among the classes the read supports, so the class
    // alone makes it fail.
    EXPECT_FALSE(json.Get("d", f));
}

TEST(JSONStrings, Utf8AndEscapesComeThroughAsText)
{
    JSONObject json{String(R"({"plain":"abc","esc":"\u00e9\n\"","utf":"Grüße ✓","n":1})")};
    EXPECT_EQ(Text(json.GetString("plain")), "abc");
    EXPECT_EQ(Text(json.GetString("esc")), "é\n\"");
    EXPECT_EQ(Text(json.GetString("UTF")), "Grüße ✓");
    EXPECT_THROW(json.GetString("n"), Jvx::System::ArgumentException);
    // A string read of a number fails like any mismatch: the Opt forms fall back to their default,
    // while GetString throws.
    EXPECT_EQ(Text(json.OptString("n")), "");
    EXPECT_EQ(Text(json.OptString("n", "dflt")), "dflt");
    EXPECT_EQ(Text(json.OptString("missing", "dflt")), "dflt");

    JSONArray array{String(R"(["é",2])")};
    EXPECT_EQ(Text(array.GetString(0)), "é");
    EXPECT_THROW(array.GetString(1), Jvx::System::ArgumentOutOfRangeException);
    EXPECT_EQ(Text(array.OptString(1, "d")), "d");
}

TEST(JSONObjectMembers, HasAndIsNull)
{
    JSONObject json{String(R"({"n":null,"z":0})")};
    EXPECT_TRUE(json.Has("n"));
    EXPECT_TRUE(json.Has("N"));
    EXPECT_TRUE(json.IsNull("n"));
    EXPECT_TRUE(json.Has("z"));
    EXPECT_FALSE(json.IsNull("z"));
    EXPECT_FALSE(json.Has("missing"));
    // IsNull is true for a missing member as well as for a null one; only together with Has can a
    // caller tell the two apart.
    EXPECT_TRUE(json.IsNull("missing"));
    // A null name is simply not found here, whereas Put refuses it with ArgumentNullException.
    EXPECT_FALSE(json.Has(Jvx::Ref<String>::Null()));
}

TEST(JSONObjectMembers, DuplicateNamesKeepOrderAndReadsFindTheOlder)
{
    JSONObject json;
    // Put appends without looking for an existing member, so both names stay although lookups
    // treat them as equal.
    json.Put("a", 1).Put("A", 2);
    EXPECT_EQ(static_cast<unsigned>(json.Length()), 2u);
    auto keys = json.Keys();
    ASSERT_EQ(keys->Length(), 2);
    EXPECT_EQ(Text((*keys)[0]), "a");
    EXPECT_EQ(Text((*keys)[1]), "A");
    // The first match in order wins, even over an exact one: "A" holds 2, but "a" comes earlier
    // and gives 1.
    EXPECT_EQ(json.GetInt("A"), 1);
    EXPECT_EQ(Text(json.ToString()), R"({"a":1,"A":2})");
    // Remove takes away the first match only, here "a", after which the younger member becomes the
    // one that is found.
    json.Remove("A");
    EXPECT_EQ(Text(json.ToString()), R"({"A":2})");
    // An object without members gives an array of length 0, not a null reference, so callers may
    // ask for the length at once.
    EXPECT_EQ(JSONObject().Keys()->Length(), 0);
}

TEST(JSONObjectMembers, SwitchModeSettingsAsTheNetworkManagementReadsThem)
{
    JSONObject json{String("{\"ConfigMode\":2,\"SwitchType\":1}\n")};
    // The start values appear nowhere in the text, so a read that reports success without storing
    // would be noticed.
    unsigned int mode = 99;
    unsigned int type = 99;
    EXPECT_TRUE(json.Get("ConfigMode", mode));
    EXPECT_TRUE(json.Get("SwitchType", type));
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(type, 1u);

    // Values are read as the settings file's readers always read them:
    // the low 32 bits of the whole number.
    JSONObject wrapped{String("{\"ConfigMode\":-1,\"SwitchType\":4294967297}")};
    EXPECT_TRUE(wrapped.Get("ConfigMode", mode));
    EXPECT_TRUE(wrapped.Get("SwitchType", type));
    EXPECT_EQ(mode, 4294967295u);
    EXPECT_EQ(type, 1u);
    JSONObject text{String("{\"ConfigMode\":\"2\"}")};
    EXPECT_FALSE(text.Get("ConfigMode", mode));
    // The refused read of the string "2" keeps the value of the read before it, so a caller that
    // ignores the result goes on with the old mode.
    EXPECT_EQ(mode, 4294967295u);
}

// ---- writes

TEST(JSONObjectPut, EveryValueKindPrintsCompactInOrder)
{
    using namespace Jvx::System;
    // The nested containers are filled before they are put in, because Put stores a copy and would
    // not see later changes.
    JSONObject inner;
    inner.Put("x", 1);
    JSONArray list;
    list.Put(true).Put(String("s"));
    JSONObject json;
    json.Put("i", -5)
        .Put("u", 4294967295u)
        .Put("l", -5000000000LL)
        .Put("ul", 5000000000ULL)
        .Put("d", 0.5)
        .Put("b", false)
        .Put("I", Int32(7))
        .Put("U", UInt32(8))
        .Put("L", Int64(9))
        .Put("UL", UInt64(10))
        .Put("D", Double(1.5))
        .Put("B", Boolean(true))
        .Put("S", String("é\"q"))
        .Put("E", EnumDeprecated(3))
        .Put("O", inner)
        .Put("A", list)
        .PutOpt("N", Jvx::Ref<Object>::Null());
    // Members appear in the order of the calls. Names that differ only in case, such as "i" and
    // "I", stand side by side because Put never merges them.
    EXPECT_EQ(Text(json.ToString()),
              R"({"i":-5,"u":4294967295,"l":-5000000000,"ul":5000000000,"d":0.5,"b":false,"I":7,"U":8,"L":9,)"
              R"("UL":10,"D":1.5,"B":true,"S":"é\"q","E":3,"O":{"x":1},"A":[true,"s"],"N":null})");
    // The text reads back to the same values.
    JSONObject back{json.ToString()};
    // The plain value was put in before the boxed one, so "l" finds -5000000000 and not the 9
    // under "L". Swapping the order of the puts would change this result.
    EXPECT_EQ(back.GetInt64("l"), -5000000000LL);
    EXPECT_EQ(back.GetUInt("u"), 4294967295u);
    EXPECT_EQ(Text(back.GetString("s")), "é\"q");
}

TEST(JSONObjectPut, SixtyFourBitIntegersGoThroughTheNearestDouble)
{
    JSONObject json;
    // A JSON number is held as a double, which is exact for whole numbers up to 2^53 =
    // 9007199254740992. The first value is 2^53 + 1 and rounds down to 2^53; the second is 2^64 -
    // 1 and rounds up to 2^64.
    json.Put("big", 9007199254740993LL).Put("max", 18446744073709551615ULL);
    EXPECT_EQ(json.GetInt64("big"), 9007199254740992LL);
    // 2^64 is beyond every integer type: only the double read takes it.
    unsigned long long out = 1;
    EXPECT_FALSE(json.Get("max", out));
    EXPECT_EQ(json.GetDouble("max"), 18446744073709551616.0);
}

TEST(JSONObjectPut, UnsupportedClassIsRefusedAndAddsNothing)
{
    JSONObject json;
    // A member put in beforehand lets the text show both that nothing was added and that nothing
    // was lost.
    json.Put("a", 1);
    EXPECT_THROW(json.Put("x", Jvx::System::Single(1.0f)), Jvx::System::FormatException);
    EXPECT_THROW(json.Put("x", Jvx::System::Object()), Jvx::System::FormatException);
    EXPECT_EQ(Text(json.ToString()), R"({"a":1})");
    // The key is refused as well as the value, and again before the object has changed.
    EXPECT_THROW(json.Put(Jvx::Ref<String>::Null(), 1), Jvx::System::ArgumentNullException);
    EXPECT_EQ(Text(json.ToString()), R"({"a":1})");
}

TEST(JSONObjectPut, PuttingAnInstanceIntoItselfCopiesItsFormerContent)
{
    JSONObject json;
    json.Put("a", 1);
    // The value has to be copied before the new member is attached. Linking the tree into itself
    // would form a cycle that printing could not finish.
    json.Put("self", json);
    EXPECT_EQ(Text(json.ToString()), R"({"a":1,"self":{"a":1}})");
}

TEST(JSONObjectNested, AReadCopyIsIndependentOfTheParent)
{
    JSONObject json{String(R"({"o":{"k":1},"a":[1]})")};
    // What comes back is a separate copy, so adding to it does not reach the parent; a changed
    // copy has to be put back to take effect.
    JSONObject o = json.GetJSONObject("o");
    o.Put("added", true);
    JSONArray a = json.GetJSONArray("A");
    a.Put(2);
    EXPECT_EQ(Text(json.ToString()), R"({"o":{"k":1},"a":[1]})");
    EXPECT_EQ(Text(o.ToString()), R"({"k":1,"added":true})");
    EXPECT_THROW(json.GetJSONObject("a"), Jvx::System::ArgumentException);
    EXPECT_THROW(json.GetJSONArray("o"), Jvx::System::ArgumentException);
    // Putting the changed copy back replaces nothing: it appends.
    json.Remove("o");
    json.Put("o", o);
    EXPECT_EQ(Text(json.ToString()), R"({"a":[1],"o":{"k":1,"added":true}})");

    JSONArray arr{String(R"([{"k":1},[2]])")};
    EXPECT_EQ(Text(arr.GetJSONObject(0).ToString()), R"({"k":1})");
    EXPECT_EQ(Text(arr.GetJSONArray(1).ToString()), "[2]");
    // Both elements exist; the exception reports the wrong kind, not a bad index.
    EXPECT_THROW(arr.GetJSONObject(1), Jvx::System::ArgumentOutOfRangeException);
    EXPECT_THROW(arr.GetJSONArray(0), Jvx::System::ArgumentOutOfRangeException);
}

TEST(JSONArrayPut, PlacingPastTheEndFillsWithNullsAndInsideReplaces)
{
    JSONArray json;
    // With two arguments the first is the position. On an empty array, position 3 first fills 0 to
    // 2 with nulls, which gives a length of 4.
    json.Put(3, true);
    EXPECT_EQ(Text(json.ToString()), "[null,null,null,true]");
    EXPECT_EQ(json.Length(), 4);
    // An index inside the array overwrites that element, a filler null here, and the length stays
    // 4.
    json.Put(1, 5);
    EXPECT_EQ(Text(json.ToString()), "[null,5,null,true]");
    // With one argument the value is appended. The calls run through the boxed and plain
    // overloads, and the text shows that each value keeps its form.
    json.Put(String("end")).Put(Jvx::System::Int32(-1)).Put(2.5).Put(7u).Put(-8LL).Put(9ULL).Put(false);
    EXPECT_EQ(Text(json.ToString()), R"([null,5,null,true,"end",-1,2.5,7,-8,9,false])");
    cJSON* node = cJSON_CreateString("own");
    // The node itself is handed over, and the test does not delete it afterwards.
    json.Put(0, node);
    EXPECT_EQ(Text(json.GetString(0)), "own");
    // The cast selects the overload that takes a node; a null node is refused instead of being
    // stored as a JSON null.
    EXPECT_THROW(json.Put(0, static_cast<cJSON*>(nullptr)), Jvx::System::ArgumentNullException);
}

TEST(JSONArrayPut, NegativeIndexIsRefusedAndChangesNothing)
{
    JSONArray json{String("[1,2]")};
    // Negative positions are refused in the plain, node and boxed overloads alike; they do not
    // count from the end.
    EXPECT_THROW(json.Put(-1, 5), Jvx::System::ArgumentOutOfRangeException);
    EXPECT_THROW(json.Put(-1, static_cast<cJSON*>(cJSON_CreateTrue())), Jvx::System::ArgumentOutOfRangeException);
    EXPECT_THROW(json.Put(-3, Jvx::System::String("x")), Jvx::System::ArgumentOutOfRangeException);
    // The index is valid and only the class is unsupported, so the element already at position 0
    // must survive the failed replacement.
    EXPECT_THROW(json.Put(0, Jvx::System::Single(1.0f)), Jvx::System::FormatException);
    EXPECT_EQ(Text(json.ToString()), "[1,2]");
}

// ---- removal

TEST(JSONObjectRemove, ReadsAndRemovesOnlyWhenTheKindMatches)
{
    JSONObject json{String(R"({"n":5,"s":"x","b":true,"o":{},"a":[],"e":3})")};
    bool b = false;
    // Removal with a target is a read followed by a removal, and the removal happens only when the
    // read succeeds. A number does not read as a bool, so "n" stays.
    json.Remove("n", b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(json.Has("n"));
    int i = 0;
    // The name is matched without regard to case here too, so "N" reads and removes "n".
    json.Remove("N", i);
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(json.Has("n"));
    String s;
    json.Remove("b", s);
    EXPECT_TRUE(json.Has("b"));
    json.Remove("s", s);
    EXPECT_EQ(Text(s), "x");
    json.Remove("b", b);
    EXPECT_TRUE(b);
    JSONObject o;
    JSONArray a;
    json.Remove("o", a);
    EXPECT_TRUE(json.Has("o"));
    json.Remove("o", o);
    json.Remove("a", a);
    Jvx::System::EnumDeprecated e;
    json.Remove("e", e);
    EXPECT_EQ(e.Value(), 3);
    EXPECT_EQ(Text(json.ToString()), "{}");
    // Removing a name that does not exist is no error, and the forms with a target leave it alone.
    json.Remove("missing");
    unsigned int u = 1;
    unsigned long long ul = 1;
    long long l = 1;
    double d = 1;
    json.Remove("missing", u);
    json.Remove("missing", ul);
    json.Remove("missing", l);
    json.Remove("missing", d);
    // Four untouched ones add up to 4; a target that was set to 0 or anything else would change
    // the sum.
    EXPECT_EQ(u + ul + l + d, 4.0);
}

// ---- copies and assignment

TEST(JSONCopies, ConstructionAndAssignmentFromTreesAndInstances)
{
    cJSON* array = cJSON_Parse("[1,{\"a\":2}]");
    cJSON* object = cJSON_Parse("{\"a\":[true]}");
    // The constructors test the kind of the root and treat a null tree as the wrong kind, so both
    // cases give FormatException.
    EXPECT_THROW(JSONObject{array}, Jvx::System::FormatException);
    EXPECT_THROW(JSONObject{static_cast<cJSON const*>(nullptr)}, Jvx::System::FormatException);
    EXPECT_THROW(JSONArray{object}, Jvx::System::FormatException);
    EXPECT_THROW(JSONArray{static_cast<cJSON const*>(nullptr)}, Jvx::System::FormatException);

    JSONObject fromTree(object);
    // The source tree is changed after construction; the unchanged text proves that the instance
    // holds a copy and not the pointer.
    cJSON_AddItemToObject(object, "later", cJSON_CreateNull());
    EXPECT_EQ(Text(fromTree.ToString()), R"({"a":[true]})");

    JSONObject copy(fromTree);
    copy.Put("b", 1);
    EXPECT_EQ(Text(fromTree.ToString()), R"({"a":[true]})");
    copy = fromTree;
    EXPECT_EQ(Text(copy.ToString()), R"({"a":[true]})");
    JSONObject& self = copy;
    // Assignment to itself has to keep the content; deleting the old tree before copying the
    // source would lose it.
    copy = self;
    EXPECT_EQ(Text(copy.ToString()), R"({"a":[true]})");

    // Assignment from a tree takes any kind; null is refused and changes nothing.
    EXPECT_THROW(copy = static_cast<cJSON const*>(nullptr), Jvx::System::ArgumentNullException);
    EXPECT_EQ(Text(copy.ToString()), R"({"a":[true]})");
    // Unlike construction, this leaves a JSONObject whose root is an array, so the class of an
    // instance does not prove the kind of its root after such an assignment.
    copy = array;
    EXPECT_EQ(Text(copy.ToString()), R"([1,{"a":2}])");

    JSONArray arr(array);
    JSONArray arrCopy(arr);
    arrCopy.Put(3);
    arr = arrCopy;
    EXPECT_EQ(Text(arr.ToString()), R"([1,{"a":2},3])");
    EXPECT_THROW(arr = static_cast<cJSON const*>(nullptr), Jvx::System::ArgumentNullException);
    // The tree has had the "later" member since the change above, so the copy made now includes
    // it, while the earlier one did not.
    arr = object;
    EXPECT_EQ(Text(arr.ToString()), R"({"a":[true],"later":null})");

    // The instances only ever copied these trees, so the test still owns both and deletes them
    // itself.
    cJSON_Delete(array);
    cJSON_Delete(object);
}

// ---- the allocation hooks and other cJSON users

TEST(JSONAllocatorHooks, OtherUsersTreesAndTextsStayValid)
{
    // A tree made with plain cJSON calls, before or after the hooks, is
    // freed by cJSON and its printed text by free().
    cJSON* before = cJSON_Parse("{\"x\":[1,2,3]}");
    ASSERT_NE(before, nullptr);
    // The object model is used between parsing the plain tree and printing it, so blocks may be
    // taken under one set of hooks and released under another.
    JSONObject json{String("{}")};
    char* text = cJSON_PrintUnformatted(before);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "{\"x\":[1,2,3]}");
    // Releasing the text with free() is right only while the allocator behind cJSON is malloc; a
    // different one would break each outside user that does the same.
    std::free(text);
    cJSON_Delete(before);
    void* block = Qrv::Serialization::Json::JSONAllocator::MemoryAllocate(16);
    ASSERT_NE(block, nullptr);
    // The same rule seen directly: a block from the library's allocator must be acceptable to
    // free().
    std::free(block);
}

TEST(JSONAllocatorHooks, ManyThreadsBuildAndParseAtOnce)
{
    std::vector<std::thread> threads;
    // One counter for each thread. Separate int elements may be written at the same time without a
    // lock, which would not hold for the packed bits of a vector of bool.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run; the counters are captured by reference and outlive the threads, which are
        // joined below.
        threads.emplace_back([t, &good] {
            for (int n = 0; n < 200; ++n) {
                JSONObject json;
                json.Put("t", t).Put("n", n);
                // Each round prints, parses, copies into an array and reads back, so threads
                // allocate and free at the same time. A round counts only when its own number
                // returns.
                JSONObject copy{json.ToString()};
                JSONArray array;
                array.Put(copy);
                if (array.GetJSONObject(0).GetInt("n") == n) {
                    ++good[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    // The counters may be read only after every join; a std::thread destroyed while still joinable
    // would end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    for (int count : good) {
        EXPECT_EQ(count, 200);
    }
}

} // namespace

}  // namespace JSONObjectModelTestsCases
}  // namespace
