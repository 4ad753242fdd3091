/*
 * Checks Stringer by comparing its exact output, in compact and pretty form, and by reading much
 * of it back with jsoncpp. A table of grammar cases drives one parameterized test, which expects a
 * fixed message and unchanged text for each refused call. The other tests cover layout, numbers,
 * escaping, the scope guards and the shared buffer. Since texts and messages are compared
 * literally, a change in the writer's separators, indentation or wording shows up here.
 */
#include "Qrv/Common/Serialization/Json/Stringer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringerTestsCases {

using Qrv::Common::Serialization::Json::Stringer;

namespace {

Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    // EXPECT_TRUE does not stop the test: after a failed parse the caller goes on with whatever
    // `root` holds, and the failure shows the parser's errors and the text.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << "\n" << text;
    return root;
}

// One refused call: `prepare` brings a new writer into the state in question, `offending` has to
// throw, and `message` is the exact what() text.
struct GrammarCase
{
    const char* name;
    std::function<void(Stringer&)> prepare;
    std::function<void(Stringer&)> offending;
    const char* message;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const GrammarCase& c, std::ostream* os)
{
    *os << c.name;
}

class StringerGrammar : public ::testing::TestWithParam<GrammarCase>
{
};

TEST_P(StringerGrammar, RefusesAndLeavesTextUnchanged)
{
    const GrammarCase& c = GetParam();
    // Runs each case in both modes, because a refused call in pretty mode must not leave a newline
    // or a tab behind either.
    for (Stringer s : {Stringer(), Stringer::PrettyStringer()}) {
        c.prepare(s);
        // This has to be a copy: ToString returns a reference to the live buffer, and comparing
        // that with itself would prove nothing.
        const std::string before = s.ToString();
        try {
            c.offending(s);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(c.message, e.what());
        }
        EXPECT_EQ(before, s.ToString());
    }
}

const auto nothing = [](Stringer&) {};

// The last argument makes each case's name part of the test name, so names must be unique and hold
// only characters that GoogleTest accepts there. KeyInArray expects "Value required" because an
// array level waits for a value at all times.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringerGrammar,
    ::testing::Values(
        GrammarCase{"ValueFirst", nothing, [](Stringer& s) { s.Value(1); },
                    "Json string shall start with an object or an array"},
        GrammarCase{"KeyFirst", nothing, [](Stringer& s) { s.Key("a"); },
                    "Json string shall start with an object or an array"},
        GrammarCase{"CloseObjectFirst", nothing, [](Stringer& s) { s.CloseObject(); },
                    "Json string shall start with an object or an array"},
        GrammarCase{"CloseArrayFirst", nothing, [](Stringer& s) { s.CloseArray(); },
                    "Json string shall start with an object or an array"},
        GrammarCase{"ValueWithoutKey", [](Stringer& s) { s.Object(); },
                    [](Stringer& s) { s.Value(1); }, "Key required"},
        GrammarCase{"NullWithoutKey", [](Stringer& s) { s.Object(); },
                    [](Stringer& s) { s.NullValue(); }, "Key required"},
        GrammarCase{"ObjectWithoutKey", [](Stringer& s) { s.Object(); },
                    [](Stringer& s) { s.Object(); }, "Key required"},
        GrammarCase{"ArrayWithoutKey", [](Stringer& s) { s.Object().Key("a").Value(1); },
                    [](Stringer& s) { s.Array(); }, "Key required"},
        GrammarCase{"TwoKeys", [](Stringer& s) { s.Object().Key("a"); },
                    [](Stringer& s) { s.Key("b"); }, "Value required"},
        GrammarCase{"CloseWithPendingKey", [](Stringer& s) { s.Object().Key("a"); },
                    [](Stringer& s) { s.CloseObject(); }, "Value required"},
        GrammarCase{"KeyInArray", [](Stringer& s) { s.Array(); },
                    [](Stringer& s) { s.Key("a"); }, "Value required"},
        GrammarCase{"CloseObjectOfArray", [](Stringer& s) { s.Array(); },
                    [](Stringer& s) { s.CloseObject(); }, "No object to close"},
        GrammarCase{"CloseArrayOfObject", [](Stringer& s) { s.Object(); },
                    [](Stringer& s) { s.CloseArray(); }, "No array to close"},
        GrammarCase{"ValueAfterClose", [](Stringer& s) { s.Object().CloseObject(); },
                    [](Stringer& s) { s.Value("x"); },
                    "Json string shall start with an object or an array"},
        GrammarCase{"Inconsistent", [](Stringer& s) { s.Array(); },
                    [](Stringer& s) { s.ThrowIfInconsistent(); },
                    "All objects and arrays shall be closed"}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return info.param.name; });

// Shared by the compact and the pretty test, so that both show the same document. It has a number
// after a key, an array after a key and a string with a line feed to escape.
void WriteExample(Stringer& s)
{
    s.Object().Key("a").Value(1).Key("b").Array().Value(true).Value("x\ny").CloseArray().CloseObject();
}

TEST(Stringer, ExampleCompact)
{
    Stringer s;
    WriteExample(s);
    EXPECT_EQ("{\"a\":1,\"b\":[true,\"x\\ny\"]}", s.ToString());
    // The line feed counts as two characters, the backslash and the n: 11 up to the second colon,
    // 12 for the array and 2 brackets or braces around them would count one twice, so count the
    // literal itself when it changes.
    EXPECT_EQ(25u, s.ToString().size());
    EXPECT_NO_THROW(s.ThrowIfInconsistent());
}

TEST(Stringer, ExamplePretty)
{
    Stringer s = Stringer::PrettyStringer();
    WriteExample(s);
    // A scalar stays on the line of its key, while the array after "b" starts on a line of its own
    // at the indent of that key.
    EXPECT_EQ("{\n"
              "\t\"a\":1,\n"
              "\t\"b\":\n"
              "\t[\n"
              "\t\ttrue,\n"
              "\t\t\"x\\ny\"\n"
              "\t]\n"
              "}",
              s.ToString());
}

TEST(Stringer, NestedObjectsInArrayPretty)
{
    Stringer s = Stringer::PrettyStringer();
    s.Array().Object().Key("a").NullValue().CloseObject().Object().CloseObject().CloseArray();
    // The second object follows the comma on the same line, since only the first container of an
    // array gets a new line. The empty object still has a line break before its closing brace.
    EXPECT_EQ("[\n"
              "\t{\n"
              "\t\t\"a\":null\n"
              "\t},{\n"
              "\t}\n"
              "]",
              s.ToString());
    Stringer c;
    c.Array().Object().Key("a").NullValue().CloseObject().Object().CloseObject().Array().CloseArray().CloseArray();
    EXPECT_EQ("[{\"a\":null},{},[]]", c.ToString());
}

TEST(Stringer, EmptyObject)
{
    Stringer c;
    c.Object().CloseObject();
    EXPECT_EQ("{}", c.ToString());
    Stringer p = Stringer::PrettyStringer();
    p.Object().CloseObject();
    EXPECT_EQ("{\n}", p.ToString());
}

TEST(Stringer, TopLevelDocumentsBackToBack)
{
    Stringer s;
    s.Object().Key("a").Value(1).CloseObject().Array().Value(2).CloseArray();
    // Closing the outermost level empties the stack, so another document may start; no separator
    // is written between the two.
    EXPECT_EQ("{\"a\":1}[2]", s.ToString());
}

TEST(Stringer, Numbers)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // 1.0 / 3.0 is cut to 15 digits, and 1e20 takes the exponent form because its exponent is not
    // below the precision. 1.79769313486231e308 lies close to the largest double, yet its 15
    // digits read back, so it keeps them.
    const Case cases[] = {
        {2.5, "2.5"},           {1.0 / 3.0, "0.333333333333333"},
        {0.1, "0.1"},           {1.0, "1"},
        {1e20, "1e+20"},        {-0.0, "-0"},
        {1e-7, "1e-07"},        {123456789012345678.0, "1.23456789012346e+17"},
        {1.79769313486231e308, "1.79769313486231e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        Stringer s;
        s.Array().Value(c.value).CloseArray();
        EXPECT_EQ(std::string("[") + c.text + "]", s.ToString()) << c.value;
        // Same text as a standard stream with precision 15 for finite values.
        if (std::isfinite(c.value)) {
            std::ostringstream o;
            o.precision(15);
            o << c.value;
            EXPECT_EQ(o.str(), c.text);
        }
        // The result is not used; the call checks that a parser accepts the text, null included.
        Parse(s.ToString());
    }
    // 15 digits would round the largest doubles past the range (jsoncpp and
    // others refuse such a number): they keep the digits that read back.
    Stringer big;
    big.Array().Value(std::numeric_limits<double>::max()).Value(-std::numeric_limits<double>::max()).CloseArray();
    EXPECT_EQ("[1.7976931348623157e+308,-1.7976931348623157e+308]", big.ToString());
    EXPECT_EQ(std::numeric_limits<double>::max(), Parse(big.ToString())[0].asDouble());

    Stringer s;
    // The integer arguments select the int32 overload, and the minimum is the longest text that
    // overload has to hold.
    s.Array().Value(-5).Value(std::numeric_limits<std::int32_t>::min()).Value(false).CloseArray();
    EXPECT_EQ("[-5,-2147483648,false]", s.ToString());
}

TEST(Stringer, Escaping)
{
    struct Case
    {
        std::string value;
        const char* text;
    };
    // 0x01 and 0x1f need the long form, while five control characters have short ones. The slash,
    // 0x7f and the UTF-8 bytes are copied unchanged. The last entry passes its length of 3, as a
    // plain literal would end at the zero byte.
    const Case cases[] = {
        {"", "\"\""},
        {"\x01", "\"\\u0001\""},
        {"\x1f", "\"\\u001f\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {"/\x7f\xc3\xa9", "\"/\x7f\xc3\xa9\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const Case& c : cases) {
        Stringer s;
        s.Array().Value(c.value).CloseArray();
        EXPECT_EQ(std::string("[") + c.text + "]", s.ToString());
        EXPECT_EQ(c.value, Parse(s.ToString())[0].asString());
    }
    Stringer s;
    // A literal selects the const char* overload; if that were removed, the pointer would convert
    // to bool and the text would be true.
    s.Array().Value("plain").CloseArray();
    EXPECT_EQ("[\"plain\"]", s.ToString());
}

TEST(Stringer, KeysAreEscapedLikeValues)
{
    Stringer s;
    // The first key holds quotes and braces that would end the key and add a member if they were
    // copied unescaped. Parsing has to find just the two keys written here.
    s.Object().Key("a\"}, \"evil\":{\"").Value(1).Key(std::string("t\tab")).Value(2).CloseObject();
    EXPECT_EQ("{\"a\\\"}, \\\"evil\\\":{\\\"\":1,\"t\\tab\":2}", s.ToString());
    const Json::Value root = Parse(s.ToString());
    EXPECT_EQ(2u, root.size());
    EXPECT_EQ(1, root["a\"}, \"evil\":{\""].asInt());
    EXPECT_FALSE(root.isMember("evil"));
}

TEST(Stringer, AllControlBytesRoundTrip)
{
    std::string all;
    // Covers the 128 values from 0x00 to 0x7F. The string overloads carry the leading zero byte,
    // both in the key and in the value.
    for (int c = 0; c < 0x80; ++c) {
        all.push_back(static_cast<char>(c));
    }
    Stringer s;
    s.Object().Key(all).Value(all).CloseObject();
    const Json::Value root = Parse(s.ToString());
    EXPECT_EQ(all, root[all].asString());
}

TEST(Stringer, ScopesCloseInOrder)
{
    Stringer s;
    {
        auto outer = s.ObjectScope();
        s.Key("list");
        {
            // Guards are destroyed in reverse order of declaration, so `inner` closes its object
            // before `list` closes the array. Each has to be a named variable: an unnamed one
            // would close its level at the end of the statement.
            auto list = s.ArrayScope();
            list.GetStringer().Value(1);
            auto inner = s.ObjectScope();
            s.Key("x").Value("y");
        }
        auto named = s.ObjectScope("o");
        auto arr = named.GetStringer().ArrayScope("a");
    }
    EXPECT_EQ("{\"list\":[1,{\"x\":\"y\"}],\"o\":{\"a\":[]}}", s.ToString());
    EXPECT_NO_THROW(s.ThrowIfInconsistent());
}

TEST(Stringer, ScopeWithPendingKeyDoesNotThrow)
{
    Stringer s;
    {
        auto outer = s.ObjectScope();
        s.Key("dangling");
    } // the object cannot close: the guard must not terminate the process
    // CloseObject throws "Value required" inside the guard, which swallows it. The check precedes
    // the writing, so no brace is added and the level stays open.
    EXPECT_EQ("{\"dangling\":", s.ToString());
    EXPECT_THROW(s.ThrowIfInconsistent(), std::runtime_error);
}

TEST(Stringer, ScopeDuringExceptionUnwinding)
{
    Stringer s;
    try {
        auto outer = s.ObjectScope();
        s.Key("k");
        // The guard is destroyed while this exception is in flight; a second one leaving its
        // destructor would call std::terminate.
        throw std::logic_error("caller failure");
    } catch (const std::logic_error&) {
    }
    EXPECT_THROW(s.ThrowIfInconsistent(), std::runtime_error);
}

TEST(Stringer, ScopeClosedByHandLeavesParentOpen)
{
    Stringer s;
    s.Array();
    {
        auto inner = s.ObjectScope();
        // Leaves one level on the stack while the guard recorded two, so the guard does nothing
        // and the outer array can still take the 1.
        s.CloseObject();
    }
    s.Value(1).CloseArray();
    EXPECT_EQ("[{},1]", s.ToString());
}

TEST(Stringer, SharedBuffer)
{
    auto text = std::make_shared<std::string>("prefix:");
    Stringer s(text);
    s.Array().Value(1);
    // Copying shares the text but duplicates the stack. The copy therefore knows that the array
    // already has an element and writes ",2]" into the same string.
    Stringer copy = s;
    copy.Value(2).CloseArray();
    EXPECT_EQ("prefix:[1,2]", *text);
    EXPECT_EQ(text, s.Buffer());
    // The copy has its own stack: the original still has the array open.
    EXPECT_THROW(s.ThrowIfInconsistent(), std::runtime_error);
    EXPECT_NO_THROW(copy.ThrowIfInconsistent());
}

} // namespace

}  // namespace StringerTestsCases
}  // namespace
