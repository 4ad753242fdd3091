/*
 * Checks how format texts are expanded and how C++ values are wrapped in holder objects and
 * unwrapped again. Format cases compare the produced text, or the message and type of the
 * exception, for direct arguments, holder arrays and reference arrays. Boxing cases look at the
 * concrete type in a holder and at whether the holder owns it. Two pieces of static state outlive
 * a single check, the live-object counter and the stack trace switch, so tests using them must
 * leave them as they found them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Boxing.hpp"
#include "Core/System/EmptyHolderError.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/FormatProvider.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Type.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FormatTestCases {

using namespace Jvx::System;

namespace {

// Catches only FormatException, so a text that fails with another type, such as OverflowException,
// ends the calling test with that exception. The message is copied into the result before the
// exception object goes away.
std::string MessageOf(char const* format, int argument)
{
    try {
        String::Format(String(format), argument);
    } catch (FormatException const& e) {
        return e.Message().c_str();
    }
    return "(no exception)";
}

// Counts the live objects of its class, to see that holders free them.
class Counted : public Object {
public:
    Counted() { ++live; }
    // Copies are counted too, because the destructor runs for them as well; otherwise a copied
    // object would drive the count below the true number.
    Counted(Counted const& other) : Object(other) { ++live; }
    ~Counted() override { --live; }
    String ToString() const override { return String("counted"); }
    static int live;
};
int Counted::live = 0;

} // namespace

TEST(FormatTest, Placeholders)
{
    // Every text here is formatted with the single argument 42. Width is a minimum: {0,5} adds
    // three spaces, {0,2} adds none. A negative width pads on the right. X4 gives 2A filled to
    // four digits, but with a space before it the specifier comes out as literal text. U or u with
    // hex digits inserts that code point as UTF-8, and the lone surrogate D800 inserts nothing.
    struct Case {
        char const* format;
        char const* expected;
    } const cases[] = {
        {"{0}", "42"},          {"{0,5}", "   42"},     {"{0,-5}|", "42   |"},  {"{0:X4}", "002A"},
        {"{{0}}", "{0}"},       {"{ 0 }", "42"},        {"{0: X4}", " X4"},     {"a{0}b{0}c", "a42b42c"},
        {"{0,+3}", " 42"},      {"x}}y", "x}y"},        {"{U41}", "A"},         {"{u20AC}", "\xE2\x82\xAC"},
        {"{UD800}", ""},        {"{0,2}", "42"},        {"{0:d5}", "00042"},    {"", ""},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(c.expected, String::Format(String(c.format), 42).c_str()) << c.format;
    }
    // The formatted number has seven characters, more than the width of six, so it is neither
    // padded nor cut.
    EXPECT_STREQ("1,234.6", String::Format(String("{0,6:N1}"), 1234.56).c_str());
    EXPECT_STREQ("FF", String::Format(String("{0:X}"), 255).c_str());
    EXPECT_STREQ("a--7-True-x-1.5", String::Format(String("{0}-{1}-{2}-{3}-{4}"), "a", -7, true, String("x"), 1.5)
                                       .c_str());
    EXPECT_STREQ("Jvx::System::Int32", String::Format(String("{0}"), Type(typeid(Int32))).c_str());
    // Doubled braces are reduced even when no arguments are passed.
    EXPECT_STREQ("{x}", String::Format(String("{{x}}")).c_str());
    EXPECT_STREQ("\xC3\xA9t\xC3\xA9", String::Format(String("{0}t{0}"), char32(0xE9u)).c_str());
}

TEST(FormatTest, Errors)
{
    EXPECT_EQ("Index out of bounds (used 1 where the number of Arguments is 1)", MessageOf("{1}", 5));
    // A negative index is parsed as a number and reported as out of bounds, not as an invalid
    // item.
    EXPECT_EQ("Index out of bounds (used -1 where the number of Arguments is 1)", MessageOf("{-1}", 5));
    EXPECT_EQ("One of identified items is an invalid format.", MessageOf("{}", 5));
    EXPECT_EQ("One of identified items is an invalid format.", MessageOf("{a}", 5));
    EXPECT_EQ("One of identified items is an invalid format.", MessageOf("{U}", 5));
    for (char const* f : {"abc}", "a}b", "}"}) {
        EXPECT_EQ("Closing bracket '}' found without matching '{'", MessageOf(f, 5)) << f;
    }
    // A missing closing brace takes precedence over bad content: "{U" is reported as unclosed,
    // while "{U}" above is an invalid item.
    for (char const* f : {"{0, abc", "{U41", "{", "{U"}) {
        EXPECT_EQ("An opened bracket '{' is not closed by '}'", MessageOf(f, 5)) << f;
    }
    try {
        String::Format(String("{0}"));
        FAIL();
    } catch (FormatException const& e) {
        EXPECT_STREQ("Index out of bounds (used 0 where the number of Arguments is 0)", e.Message().c_str());
    }
    // Its magnitude, 2147483648, does not fit a signed 32-bit integer, hence an overflow error
    // rather than the width limit error that -2147483647 gets.
    EXPECT_THROW(String::Format(String("{0,-2147483648}"), 1), OverflowException);
    EXPECT_THROW(String::Format(String("{99999999999}"), 1), OverflowException);
    EXPECT_THROW(String::Format(Jvx::Ref<String>::Null(), 1), ArgumentNullException);
    FormatProvider provider;
    EXPECT_THROW(String::Format(provider, String("{0}"), static_cast<__fmt_ptr__ const*>(nullptr), 1),
                 ArgumentNullException);
    // The provider is checked even though the text has no placeholder and the argument count is 0.
    EXPECT_THROW(String::Format(Jvx::Ref<IFormatProvider>::Null(), String("x"), static_cast<__fmt_ptr__ const*>(nullptr),
                                0),
                 ArgumentNullException);
}

TEST(FormatTest, AlignmentIsBounded)
{
    // A format text can't ask for an unbounded amount of padding.
    EXPECT_EQ(1000000, String::Format(String("{0,1000000}"), 1).Length());
    // The limit of 1000000 is inclusive for both signs; here one digit is followed by 999999
    // spaces.
    EXPECT_EQ(1000000, String::Format(String("{0,-1000000}"), 1).Length());
    EXPECT_THROW(String::Format(String("{0,1000001}"), 1), FormatException);
    EXPECT_THROW(String::Format(String("{0,2147483647}"), 1), FormatException);
    EXPECT_THROW(String::Format(String("{0,-2147483647}"), 1), FormatException);
}

TEST(FormatTest, HolderAndReferenceForms)
{
    FormatProvider provider;
    // Element 0 stays an empty holder. It formats as empty text and still gets its padding, which
    // gives the three spaces in brackets.
    __fmt_ptr__ holders[2];
    holders[1] = Jvx::Boxer::BoxingNew(7);
    EXPECT_STREQ("[   ]7", String::Format(provider, String("[{0,3}]{1}"), holders, 2).c_str());

    Int32 a(1);
    String b("two");
    Array<Jvx::Ref<Object>, 1> refs(3);
    refs[0] = Jvx::Ref<Object>(a);
    refs[1] = Jvx::Ref<Object>(b);
    // Element 2 is empty: only a placeholder that uses it fails.
    EXPECT_STREQ("1 two", String::Format(String("{0} {1}"), refs).c_str());
    EXPECT_THROW(String::Format(String("{2}"), refs), Jvx::EmptyHolderError);
    // With a provider every element becomes a holder first.
    EXPECT_THROW(String::Format(provider, String("{0}"), refs), Jvx::EmptyHolderError);
    // Once the last empty element is filled, the provider form that just failed succeeds with the
    // same array.
    refs[2] = Jvx::Ref<Object>(a);
    EXPECT_STREQ("1-two-1", String::Format(provider, String("{0}-{1}-{2}"), refs).c_str());
}

TEST(FormatTest, HoldersFreeTheirObjects)
{
    {
        // The second argument makes the holder the owner, so the object must be gone when the
        // inner block ends.
        __fmt_ptr__ h(new Counted, true);
        EXPECT_EQ(1, Counted::live);
    }
    EXPECT_EQ(0, Counted::live);
    Counted c;
    {
        // The cast selects the overload for object references, which points at the existing object
        // instead of owning a new one. The count of 1 after the block shows that c, a local
        // variable, was not deleted by the holder.
        __fmt_ptr__ h = Jvx::Boxer::BoxingNew(static_cast<Object const&>(c));
        EXPECT_FALSE(h.Owns());
        EXPECT_STREQ("counted", String::Format(String("{0}"), c).c_str());
    }
    EXPECT_EQ(1, Counted::live);
}

TEST(BoxingTest, BoxAndUnbox)
{
    EXPECT_EQ(65u, static_cast<unsigned>(Jvx::Box('A').ToChar(Jvx::Ref<IFormatProvider>::Null())));
    // A char is widened with its sign.
    EXPECT_EQ(0xFFFFFFE9u, static_cast<unsigned>(Jvx::Unbox(Jvx::Box(static_cast<char>(0xE9)))));
    EXPECT_EQ(5, Jvx::Unbox(Jvx::Box(5)));
    EXPECT_EQ(5u, Jvx::Unbox(Jvx::Box(5u)));
    EXPECT_EQ(-5LL, Jvx::Unbox(Jvx::Box(-5LL)));
    EXPECT_EQ(2.5, Jvx::Unbox(Jvx::Box(2.5)));
    EXPECT_EQ(2.5f, Jvx::Unbox(Jvx::Box(2.5f)));
    EXPECT_TRUE(Jvx::Unbox(Jvx::Box(true)));
    EXPECT_EQ(7, Jvx::Unbox(Jvx::Box(static_cast<short>(7))));
    EXPECT_EQ(7, Jvx::Unbox(Jvx::Box(static_cast<unsigned char>(7))));
    // long boxes by its real width.
    EXPECT_EQ(10, Jvx::Box(1L << 40).GetTypeCode());
    EXPECT_EQ(1L << 40, Jvx::Unbox(Jvx::Box(1L << 40)));
    EXPECT_EQ(11, Jvx::Box(1UL << 40).GetTypeCode());
    EXPECT_EQ(0x1F600u, static_cast<unsigned>(Jvx::Unbox(Jvx::Boxer::Boxing(char32(0x1F600u)))));
    int x = 0;
    EXPECT_EQ(&x, Jvx::Unbox(Jvx::Box(static_cast<void*>(&x))));
    // Box rejects a null text, whereas BoxingNew in the next test turns it into an empty holder.
    EXPECT_THROW(Jvx::Box(static_cast<char const*>(nullptr)), ArgumentNullException);
    Jvx::Up<char[]> text = Jvx::Unbox(Jvx::Box("abc"));
    EXPECT_STREQ("abc", text.ToPointer());
    DateTime d(5LL);
    EXPECT_EQ(5, Jvx::Unbox(d).Ticks());
}

TEST(BoxingTest, BoxingNewHolders)
{
    __fmt_ptr__ a = Jvx::Boxer::BoxingNew('A');
    ASSERT_NE(nullptr, a.Get());
    EXPECT_TRUE(a.Owns());
    EXPECT_NE(nullptr, dynamic_cast<SByte const*>(a.Get()));
    __fmt_ptr__ none = Jvx::Boxer::BoxingNew(static_cast<char const*>(nullptr));
    EXPECT_EQ(nullptr, none.Get());
    EXPECT_FALSE(none.Owns());
    // A null address is a value, not a missing object: it becomes a UIntPtr of 0, unlike the null
    // text above.
    __fmt_ptr__ address = Jvx::Boxer::BoxingNew(static_cast<void const*>(nullptr));
    auto const* p = dynamic_cast<UIntPtr const*>(address.Get());
    // Must be an assertion that stops the test, since p is dereferenced next.
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, p->ToUInt64());
    __fmt_ptr__ nullRef = Jvx::Boxer::BoxingNew(Jvx::Ref<Object>::Null());
    EXPECT_EQ(nullptr, nullRef.Get());
    long const big = 1L << 40;
    __fmt_ptr__ l = Jvx::Boxer::BoxingNew(big);
    EXPECT_NE(nullptr, dynamic_cast<Int64 const*>(l.Get()));
    EXPECT_STREQ("1099511627776", String::Format(String("{0}"), big).c_str());
}

TEST(FormatTest, ExceptionTextsTakeBracesLiterally)
{
    // Switched off while the exception is built, so that its trace holds just the given file and
    // line. It is switched on again before the checks, so later tests see the usual setting.
    Exception::stackTraceEnabled = false;
    // If these texts were run through the formatter, {0} and {1} would be replaced or rejected and
    // the lone closing brace would raise an error.
    FormatException e(String("a {0} b}"), String("dir{1}/file.cpp"), 12);
    Exception::stackTraceEnabled = true;
    EXPECT_STREQ("Jvx::System::FormatException: a {0} b}\n   in dir{1}/file.cpp:12\n", e.ToString().c_str());
    EXPECT_STREQ("   in dir{1}/file.cpp:12\n", e.StackTrace().c_str());
}

}  // namespace FormatTestCases
}  // namespace
