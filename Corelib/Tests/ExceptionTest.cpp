/*
 * Checks exception messages, locations, copying, equality and text, then the stack captures behind
 * the traces. An exception's text is its class name and message followed by trace lines, and those
 * lines vary with the build and the caller. Tests that compare whole strings therefore switch the
 * capture off through a static flag, while the others search for fragments. The capture tests go
 * through small helper functions with known names, so that the frames they expect are really on
 * the stack.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/ArithmeticException.hpp"
#include "Core/System/Diagnostics/StackTrace.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/InvalidCastException.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/OutOfMemoryException.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/SystemException.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Type.hpp"

using namespace Jvx::System;

namespace {

// Turns the stack capture off for the tests that check exact text.
class NoStackTrace : public ::testing::Test {
protected:
    // The flag is static and affects exceptions throughout the process. TearDown turns it on again
    // even after a failed assertion, so later tests still get captured traces.
    void SetUp() override { Exception::stackTraceEnabled = false; }
    void TearDown() override { Exception::stackTraceEnabled = true; }
};

class UnprintableException : public Exception {
public:
    UnprintableException() : Exception(String("f"), 1) {}
    // The constructor above passes a file and a line but no message, so building the text has to
    // call this function and runs into the throw.
    String GetDefaultMessage() const override { throw std::runtime_error("no text"); }
};

bool EndsWith(std::string const& text, std::string const& suffix)
{
    // The size test must come first: with a text of 2 and a suffix of 3 characters, the unsigned
    // subtraction would wrap round and compare would throw std::out_of_range.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TEST(ExceptionTest, DefaultMessages)
{
    String const f("F");
    struct Case {
        // A base reference avoids slicing, so the loop reaches the overrides of the real class.
        // The exceptions are named locals because the table does not own them.
        Exception const& e;
        char const* message;
        char const* name;
    };
    // The two-argument form takes file and line without a message, which makes Message() fall back
    // to the default of the class.
    Exception e0(f, 1);
    SystemException e1(f, 1);
    ArgumentException e2(f, 1);
    ArgumentNullException e3(f, 1);
    ArgumentOutOfRangeException e4(f, 1);
    ArithmeticException e5(f, 1);
    DivideByZeroException e6(f, 1);
    OverflowException e7(f, 1);
    FormatException e8(f, 1);
    InvalidCastException e9(f, 1);
    InvalidOperationException e10(f, 1);
    NotSupportedException e11(f, 1);
    OutOfMemoryException e12(f, 1);
    Case const cases[] = {
        {e0, "Exception of type 'Jvx::System::Exception' was throw.", "Jvx::System::Exception"},
        {e1, "System error.", "Jvx::System::SystemException"},
        {e2, "Value does not fall within the expected range.", "Jvx::System::ArgumentException"},
        {e3, "Value cannot be null.", "Jvx::System::ArgumentNullException"},
        {e4, "Specified argument is out of range of valid values.", "Jvx::System::ArgumentOutOfRangeException"},
        {e5, "Overflow or underflow in the arithmetic operation.", "Jvx::System::ArithmeticException"},
        {e6, "Attempt to divide by zero.", "Jvx::System::DivideByZeroException"},
        {e7, "Arithmetic operation resulted in an overflow.", "Jvx::System::OverflowException"},
        {e8, "One of identified items is an invalid format.", "Jvx::System::FormatException"},
        {e9, "Specified cast is not valid.", "Jvx::System::InvalidCastException"},
        {e10, "Operation is not valid due to the current state of the object.",
         "Jvx::System::InvalidOperationException"},
        {e11, "Specified method is not supported.", "Jvx::System::NotSupportedException"},
        {e12, "Insufficient memory to continue the execution of the program.", "Jvx::System::OutOfMemoryException"},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(c.message, c.e.Message().c_str());
        EXPECT_STREQ(c.name, c.e.GetType().FullName().c_str());
        EXPECT_STREQ("F", c.e.File().c_str());
        EXPECT_EQ(1, c.e.Line());
    }
}

TEST(ExceptionTest, GivenAndEmptyMessages)
{
    ArgumentException given(String("bad port"), String("F"), 3);
    EXPECT_STREQ("bad port", given.Message().c_str());
    // An empty message counts as none given, so the default text appears.
    ArgumentNullException empty(String(""), String("F"), 3);
    EXPECT_STREQ("Value cannot be null.", empty.Message().c_str());
    InvalidOperationException inner(String("F"), 1);
    FormatException outer(String("outer"), inner, String("G"), 2);
    // The address comparison shows that the inner exception is referred to and not copied, so it
    // must outlive any use of it through the outer one.
    EXPECT_EQ(&inner, outer.InnerException());
}

TEST(ExceptionTest, ThrowFormRecordsTheThrowSite)
{
    int line = 0;
    try {
        // The throw has to stay on the line directly below, because the expected number is this
        // line plus one.
        line = __LINE__ + 1;
        JVX_THROW(ArgumentOutOfRangeException);
    } catch (Exception const& e) {
        // The path recorded by the macro may begin differently from build to build, so just its
        // end is compared.
        EXPECT_TRUE(EndsWith(e.File().c_str(), "Corelib/Tests/ExceptionTest.cpp")) << e.File();
        EXPECT_EQ(line, e.Line());
    }
    // Without a location argument the recorded file is the source of the exception class itself
    // and not this test, which is why code that wants the throw site uses JVX_THROW.
    ArgumentNullException defaulted;
    EXPECT_TRUE(EndsWith(defaulted.File().c_str(), "Corelib/Sources/System/ArgumentNullException.cpp"))
        << defaulted.File();
}

TEST_F(NoStackTrace, TextWithoutCapture)
{
    ArgumentNullException e(String("F"), 12);
    // With the capture off, the trace shrinks to one line holding the given file and line.
    EXPECT_STREQ("   in F:12\n", e.StackTrace().c_str());
    EXPECT_STREQ("Jvx::System::ArgumentNullException: Value cannot be null.\n   in F:12\n", e.ToString().c_str());
    std::exception const& standard = e;
    // Calling what() through std::exception must give the same text as ToString, so handlers that
    // know only the standard type lose nothing.
    EXPECT_STREQ(e.ToString().c_str(), standard.what());
}

TEST_F(NoStackTrace, CopiesShareTheTraceAndCompareEqual)
{
    ArgumentException original(String("m"), String("F"), 7);
    ArgumentException copy(original);
    EXPECT_STREQ(original.StackTrace().c_str(), copy.StackTrace().c_str());
    // The casts pick the two Equals overloads in turn; a copy is equal under both.
    EXPECT_TRUE(copy.Equals(static_cast<Exception const&>(original)));
    EXPECT_TRUE(copy.Equals(static_cast<Object const&>(original)));

    ArgumentException target(String("other"), String("G"), 9);
    // Assignment differs from copy construction: the message changes from "other" to "m", but the
    // location stays G:9 and does not become F:7.
    target = original;
    EXPECT_STREQ("m", target.Message().c_str());
    EXPECT_STREQ("   in G:9\n", target.StackTrace().c_str()); // keeps its own trace
}

TEST_F(NoStackTrace, EqualsByClassAndContent)
{
    ArgumentException a(String("m"), String("F"), 1);
    ArgumentNullException b(String("m"), String("F"), 1);
    // The Object overload requires the same class, so equal contents are not enough.
    EXPECT_FALSE(a.Equals(static_cast<Object const&>(b)));
    // The Exception overload ignores the class and compares contents, including the location: c
    // below differs from a in its line alone and is unequal.
    EXPECT_TRUE(a.Equals(static_cast<Exception const&>(b)));
    ArgumentException c(String("m"), String("F"), 2);
    EXPECT_FALSE(a.Equals(static_cast<Exception const&>(c)));
}

TEST(ExceptionTest, CapturedTraceStartsAtTheConstructorOfTheClass)
{
    ArgumentOutOfRangeException e(String("F"), 42);
    std::string const text = e.ToString().c_str();
    std::string const head = "Jvx::System::ArgumentOutOfRangeException: Specified argument is out of range of valid values.\n";
    // The test must stop here if the heading is missing, since the extraction of the first trace
    // line below starts at head.size().
    ASSERT_EQ(0u, text.find(head)) << text;
    // The first trace line is the constructor frame with the throw site's location.
    std::string const first = text.substr(head.size(), text.find('\n', head.size()) - head.size() + 1);
    EXPECT_NE(std::string::npos, first.find("   at Jvx::System::ArgumentOutOfRangeException::ArgumentOutOfRangeException"))
        << text;
    // The extracted line runs up to and including its newline, hence the "\n" in the suffix.
    EXPECT_TRUE(EndsWith(first, " in F:42\n")) << first;
    // The frames of the caller follow, each with its module and offset.
    EXPECT_NE(std::string::npos, text.find("ExceptionTest_CapturedTraceStartsAtTheConstructorOfTheClass_Test::TestBody"))
        << text;
    EXPECT_NE(std::string::npos, text.find("] in ")) << text;
    // The test program's name takes the place of a source file, and the line is given as 0.
    EXPECT_NE(std::string::npos, text.find("CorelibTests:0\n")) << text;
    // Blank lines separate the raw lines of StackTrace().
    EXPECT_NE(std::string::npos, std::string(e.StackTrace().c_str()).find("\n\n")) << e.StackTrace();
}

// What() never lets an exception escape.
TEST(ExceptionTest, WhatNeverThrows)
{
    UnprintableException e;
    // Starting from null lets the next check tell whether what() returned text, and that check
    // must precede the std::string built from the pointer.
    char const* text = nullptr;
    EXPECT_NO_THROW(text = e.what());
    ASSERT_NE(nullptr, text);
    // When the real text cannot be produced, what() returns a substitute message in place of
    // passing on the runtime_error.
    EXPECT_NE(std::string::npos, std::string(text).find("could not be built"));
}

TEST(ExceptionTest, CaughtAsStandardException)
{
    try {
        JVX_THROW(DivideByZeroException);
    } catch (std::exception const& e) {
        // The reference keeps the dynamic type, so the text still names DivideByZeroException. A
        // search is used because captured frames may follow the heading.
        EXPECT_NE(nullptr, std::strstr(e.what(), "Jvx::System::DivideByZeroException: Attempt to divide by zero.\n"));
    }
}

// External linkage: the capture names frames through the dynamic symbol table.
__attribute__((noinline)) void CaptureTrace(Jvx::System::Diagnostics::StackTrace& trace, int skip, bool files)
{
    // The captures compared in SkipCounts both pass through here from the same test body, so their
    // stacks have equal depth and just the skip count differs.
    trace.FillFrames(skip, files);
}

TEST(StackTraceTest, FramesAndText)
{
    Diagnostics::StackTrace trace;
    trace.FillFrames(0, false);
    ASSERT_GT(trace.FrameCount(), 0);
    std::string text = trace.ToString().c_str();
    EXPECT_EQ(0u, text.find("   at ")) << text;
    EXPECT_EQ('\n', text.back());
    // File information was not requested, so the ":line " part must be absent.
    EXPECT_EQ(std::string::npos, text.find(":line ")) << text;

    Diagnostics::StackTrace withFiles;
    withFiles.FillFrames(0, true);
    std::string files = withFiles.ToString().c_str();
    EXPECT_NE(std::string::npos, files.find("CorelibTests:line 0\n")) << files;
    EXPECT_NE(std::string::npos, files.find(":line 0\n")) << files;

    // Valid indexes run from 0 to FrameCount() - 1; one step outside at either end gives an empty
    // result and no exception.
    EXPECT_TRUE(trace.GetFrame(-1).IsEmpty());
    EXPECT_TRUE(trace.GetFrame(trace.FrameCount()).IsEmpty());
    Jvx::Up<Diagnostics::StackFrame> frame = trace.GetFrame(0);
    ASSERT_FALSE(frame.IsEmpty());
    EXPECT_FALSE(frame->GetMethod().IsEmpty());
    // The capture was made without files, so the frame knows its method but no file name, and its
    // text below fills in placeholders.
    EXPECT_TRUE(frame->GetFileName().IsEmpty());
    std::string frameText = frame->ToString().c_str();
    EXPECT_NE(std::string::npos, frameText.find(" at <unknown offset>  in file:line:column <filename unknown> : 0 : 0"))
        << frameText;
}

TEST(StackTraceTest, SkipCounts)
{
    Diagnostics::StackTrace all;
    CaptureTrace(all, 0, false);
    Diagnostics::StackTrace skipped;
    CaptureTrace(skipped, 1, false);
    EXPECT_EQ(all.FrameCount() - 1, skipped.FrameCount());
    Diagnostics::StackTrace none;
    // Skipping more frames than exist gives an empty trace, whereas a negative count is an error
    // in both FillFrames overloads.
    CaptureTrace(none, 1000, false);
    EXPECT_EQ(0, none.FrameCount());
    EXPECT_TRUE(none.ToString().IsEmpty());
    Diagnostics::StackTrace bad;
    EXPECT_THROW(CaptureTrace(bad, -1, false), ArgumentOutOfRangeException);
    Diagnostics::StackTrace prefixed;
    EXPECT_THROW(prefixed.FillFrames(String("x"), -1, false), ArgumentOutOfRangeException);
}

// Two frames whose names share a prefix, with external linkage so that the
// capture can name them.
__attribute__((noinline)) int PrefixProbeInner(Diagnostics::StackTrace& trace, int skip)
{
    // Both probe functions match this prefix, and skip counts outwards from the outermost match,
    // not from this innermost frame.
    trace.FillFrames(String("PrefixProbe"), skip, false);
    return trace.FrameCount();
}

__attribute__((noinline)) int PrefixProbeOuter(Diagnostics::StackTrace& trace, int skip)
{
    int count = PrefixProbeInner(trace, skip);
    // Calling FrameCount() after the inner probe returns, with a factor of 0 that leaves the
    // result alone, keeps the inner call from being a tail call. As a tail call it could replace
    // this function's frame, and the capture would then miss it.
    return count + 0 * trace.FrameCount();
}

TEST(StackTraceTest, PrefixStartsAtTheOutermostMatch)
{
    Diagnostics::StackTrace fromOuter;
    PrefixProbeOuter(fromOuter, 0);
    ASSERT_GT(fromOuter.FrameCount(), 0);
    // Starting at the innermost match would give PrefixProbeInner here.
    EXPECT_EQ(0u, std::string(fromOuter.GetFrame(0)->GetMethod().c_str()).find("PrefixProbeOuter"))
        << fromOuter.ToString();

    Diagnostics::StackTrace caller;
    // Skipping one frame from PrefixProbeOuter leads to its caller, the test body.
    PrefixProbeOuter(caller, 1);
    ASSERT_GT(caller.FrameCount(), 0);
    EXPECT_NE(std::string::npos, std::string(caller.GetFrame(0)->GetMethod().c_str()).find("TestBody"))
        << caller.ToString();

    Diagnostics::StackTrace noMatch;
    noMatch.FillFrames(String("NoSuchFunctionPrefix"), 0, false);
    Diagnostics::StackTrace plain;
    plain.FillFrames(0, false);
    // A prefix that matches nothing falls back to the whole stack, so the count equals that of a
    // plain capture from the same function.
    EXPECT_EQ(plain.FrameCount(), noMatch.FrameCount());
}

// Frame 0 of a capture is the caller of the function that asked for it.
__attribute__((noinline)) void FillFirstFrame(Diagnostics::StackFrame& frame)
{
    frame.FillFrame(0, true);
}

TEST(StackTraceTest, SingleFrame)
{
    Diagnostics::StackFrame frame;
    // The extra call is needed because frame 0 names the caller of the helper, which is this test
    // body.
    FillFirstFrame(frame);
    EXPECT_NE(std::string::npos, std::string(frame.GetMethod().c_str()).find("TestBody")) << frame.ToString();
    EXPECT_FALSE(frame.GetFileName().IsEmpty());
    EXPECT_THROW(frame.FillFrame(-1, false), ArgumentOutOfRangeException);
    Diagnostics::StackFrame untouched;
    // A skip count beyond the end of the stack leaves the frame without a method and does not
    // throw, unlike the negative count above.
    untouched.FillFrame(1000, true);
    EXPECT_TRUE(untouched.GetMethod().IsEmpty());
}
