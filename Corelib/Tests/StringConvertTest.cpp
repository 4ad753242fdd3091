/*
 * Checks how a String converts to the basic value types by parsing its text, and how failures are
 * reported: OverflowException for a number out of range, FormatException for text of the wrong
 * form. It also covers calls given a null reference for an output or a format, and date formatting
 * with a long format text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Math.hpp"
#include "Core/System/NumericalFormat.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/String.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringConvertTestCases {

using namespace Jvx::System;

namespace {

// Passed where a conversion asks for a format provider, so that no provider takes part in the
// result.
IFormatProvider const& None()
{
    return Jvx::Ref<IFormatProvider>::Null();
}

// A writable reference bound to no object.
template <class T>
__attribute__((no_sanitize("undefined"))) T& NullOut()
{
    T* p = nullptr;
    // The empty assembly statement claims to change p, so the compiler can no longer treat it as a
    // known null when it compiles the dereference below.
    __asm__("" : "+r"(p));
    return *p;
}

} // namespace

TEST(StringConvertTest, ConversionsParseTheText)
{
    IConvertible const& text = String("200");
    EXPECT_EQ(TypeCodeString, text.GetTypeCode());
    EXPECT_EQ(200, text.ToByte(None()));
    // 200 fits an unsigned byte but is above 127, the largest signed one.
    EXPECT_THROW(text.ToSByte(None()), OverflowException);
    EXPECT_EQ(200, text.ToInt16(None()));
    EXPECT_EQ(200, text.ToInt32(None()));
    EXPECT_EQ(200, text.ToInt64(None()));
    EXPECT_EQ(200u, text.ToUInt16(None()));
    EXPECT_EQ(200u, text.ToUInt32(None()));
    EXPECT_EQ(200u, text.ToUInt64(None()));
    EXPECT_EQ(200.0, text.ToDouble(None()));
    EXPECT_EQ(200.0f, text.ToSingle(None()));
    // Boolean conversion reads words, not numbers, so 200 is not taken as true. The character
    // conversion below wants a single character and gets three.
    EXPECT_THROW(text.ToBoolean(None()), FormatException);
    EXPECT_THROW(text.ToChar(None()), FormatException);
    // Blanks around the word are ignored.
    EXPECT_TRUE(String(" true ").ToBoolean(None()));
    EXPECT_EQ(0x41u, static_cast<unsigned>(String("A").ToChar(None())));
    EXPECT_EQ(DateTime(2014, 3, 7).Ticks(), String("2014-03-07").ToDateTime(None()).Ticks());
    EXPECT_THROW(String("soon").ToDateTime(None()), FormatException);
    EXPECT_STREQ("200", text.ToString(None()).c_str());
}

TEST(StringConvertTest, NullOutputArguments)
{
    bool b = false;
    // A null output makes TryParse report false even though the text is valid; DivRem and
    // GetFormatType below throw instead.
    EXPECT_FALSE(Boolean::TryParse(String("true"), NullOut<bool>()));
    EXPECT_TRUE(Boolean::TryParse(String("true"), b));
    EXPECT_THROW(Math::DivRem(7, 2, NullOut<int>()), ArgumentNullException);
    EXPECT_THROW(Math::DivRem(7LL, 2LL, NullOut<long long>()), ArgumentNullException);
    EXPECT_THROW(NumericalFormat::GetFormatType(String("G"), NullOut<int>()), ArgumentNullException);
}

TEST(StringConvertTest, LongDateTextIsWhole)
{
    std::string const format(150, 'x');
    // The format is 150 letters plus a year of four digits, so the full text has 154 characters
    // and 150 remain after subtracting 4. A text cut short at some buffer size would give less.
    EXPECT_EQ(150, DateTime(2014, 3, 7).ToString(String(format + "%Y")).Length() - 4);
    // An empty format gives an empty text, while a null one is refused.
    EXPECT_STREQ("", DateTime(2014, 3, 7).ToString(String("")).c_str());
    EXPECT_THROW(DateTime(2014, 3, 7).ToString(Jvx::Ref<String>::Null()), ArgumentNullException);
}

}  // namespace StringConvertTestCases
}  // namespace
