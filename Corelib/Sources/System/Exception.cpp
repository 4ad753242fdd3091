/*
 * Base exception, which records message, source position, inner exception and stack trace when it
 * is constructed and builds its text on demand. Each constructor other than the copy constructor
 * ends in SetStackTrace, which stores formatted lines in lines_. ToString joins the type,
 * Message() and the part of those lines that GetStackTrace selects, and what() hands the result
 * out as a C string.
 */
#include "Core/System/Exception.hpp"

#include <cstdio>
#include <string>
#include <typeinfo>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Diagnostics/StackTrace.hpp"
#include "Core/System/Environment.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Type.hpp"

namespace Jvx::System {

// Shared by the whole process; when false, new exceptions store only their file and line and skip
// the stack capture.
bool Exception::stackTraceEnabled = true;

namespace {

// "   in <file>:<line>" and a line end. Joined, not formatted: every
// exception raised (a refused parse among them) makes one.
String InLine(String const& file, int line)
{
    return String::Concat(String("   in "), file, String(":" + std::to_string(line)), Environment::NewLine());
}

} // namespace

Exception::Exception() : file_(__FILE__), line_(__LINE__)
{
    SetStackTrace(*this);
}

Exception::Exception(String const& message) : message_(message), file_(__FILE__), line_(__LINE__)
{
    SetStackTrace(*this);
}

Exception::Exception(String const& file, int line) : file_(file), line_(line)
{
    SetStackTrace(*this);
}

Exception::Exception(String const& message, String const& file, int line) : message_(message), file_(file), line_(line)
{
    SetStackTrace(*this);
}

// The inner exception is kept by address, not copied, so it must outlive any use through this
// object. A null reference is stored as nullptr.
Exception::Exception(String const& message, Exception const& inner, String const& file, int line)
    : message_(message), file_(file), line_(line), inner_(IsNullRef(inner) ? nullptr : &inner)
{
    SetStackTrace(*this);
}

Exception::Exception(Exception const& other) : Object(other), std::exception(other)
{
    if (IsNullRef(other)) {
        throw ArgumentNullException(String(__FILE__), __LINE__);
    }
    message_ = other.message_;
    file_ = other.file_;
    line_ = other.line_;
    inner_ = other.inner_;
    // The copy keeps the trace of the original construction and does not capture a new one.
    lines_ = other.lines_;
}

Exception& Exception::operator=(Exception const& other)
{
    // A null reference is ignored here, while the copy constructor throws for it.
    if (IsNullRef(other) || this == &other) {
        return *this;
    }
    message_ = other.message_;
    file_ = other.file_;
    line_ = other.line_;
    inner_ = other.inner_;
    return *this;
}

Exception::~Exception() = default;

String Exception::GetDefaultMessage() const
{
    return String::Format(String("Exception of type '{0}' was throw."), GetType());
}

String const& Exception::Message() const
{
    // The default text is fetched on first use and then cached. During the base constructor, a
    // virtual call would not yet reach a derived class's GetDefaultMessage().
    if (message_.IsEmpty()) {
        message_ = GetDefaultMessage();
    }
    return message_;
}

bool Exception::Equals(Exception const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    // Message() is used rather than message_, so an unset text equals the same default given
    // explicitly. Inner exceptions are compared by address, and the trace does not count.
    return Message().Equals(other.Message()) && file_.Equals(other.file_) && line_ == other.line_ &&
           inner_ == other.inner_;
}

bool Exception::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    if (typeid(obj) != typeid(*this)) {
        return false;
    }
    return Equals(static_cast<Exception const&>(obj));
}

// Has to stay out of line, since the skip of 1 below relies on its frame. FillFrames passes over
// itself and this function, and the skip then drops the Exception constructor, so the trace starts
// at whatever called that constructor.
__attribute__((noinline)) void Exception::SetStackTrace(Exception const& exception)
{
    if (!stackTraceEnabled) {
        Sp<Array<String, 1>> lines(new Array<String, 1>(1));
        (*lines)[0] = InLine(exception.file_, exception.line_);
        exception.lines_ = lines;
        return;
    }
    Diagnostics::StackTrace trace;
    trace.FillFrames(1, true);
    int const n = trace.FrameCount();
    // One line more than there are frames: the first frame is written with the recorded file and
    // line, then all frames follow with their own data. Three frames give four lines.
    Sp<Array<String, 1>> lines(new Array<String, 1>(n + 1));
    if (n == 0) {
        (*lines)[0] = InLine(exception.file_, exception.line_);
    } else {
        Up<Diagnostics::StackFrame> first = trace.GetFrame(0);
        (*lines)[0] = String::Format(String("   at {0} [0x{1:X8}] in {2}:{3}{4}"), first->GetMethod(),
                                     first->GetOffset(), exception.file_, exception.line_, Environment::NewLine());
        for (int i = 0; i < n; ++i) {
            Up<Diagnostics::StackFrame> frame = trace.GetFrame(i);
            String line = String::Format(String("   at {0}"), frame->GetMethod());
            if (!frame->GetFileName().IsEmpty()) {
                line = String(line, String::Format(String(" [0x{0:X8}] in {1}:{2}{3}"), frame->GetOffset(),
                                                   frame->GetFileName(), frame->GetFileLineNumber(),
                                                   Environment::NewLine()));
            }
            (*lines)[i + 1] = line;
        }
    }
    exception.lines_ = lines;
}

String Exception::StackTrace() const
{
    if (lines_.IsEmpty()) {
        return String();
    }
    std::string text;
    Array<String, 1> const& lines = *lines_;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) {
            text += "\n";
        }
        text += lines[i].c_str();
    }
    return String(text);
}

// Starts the trace at the last line that contains name, which drops the lines before it, such as
// those of nested constructors. Without a match it starts at the first line.
String Exception::GetStackTrace(String const& name) const
{
    if (lines_.IsEmpty() || lines_->Count() == 0) {
        return String();
    }
    Array<String, 1> const& lines = *lines_;
    std::string const wanted = name.c_str();
    int k = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        if (std::string(lines[i].c_str()).find(wanted) != std::string::npos) {
            k = i;
        }
    }
    std::string first = lines[k].c_str();
    // The line's own location is cut off and replaced by file_ and line_. A plain "   in f.cpp:12"
    // is cut to two spaces and comes out as "   in f.cpp:12" again.
    std::size_t in = first.find(" in ");
    if (in != std::string::npos) {
        first.erase(in);
    }
    std::string text = String::Format(String("{0} in {1}:{2}{3}"), String(first), file_, line_, Environment::NewLine()).c_str();
    for (int i = k + 1; i < lines.Count(); ++i) {
        text += lines[i].c_str();
    }
    return String(text);
}

String Exception::ToString() const
{
    Type const type = GetType();
    return String::Format(String("{0}: {1}{2}{3}"), type, Message(), Environment::NewLine(),
                          GetStackTrace(type.ToString()));
}

char const* Exception::what() const noexcept
{
    try {
        // Kept in a member so that the returned pointer outlives the call; the next what() on this
        // object may invalidate it. Building the text can throw, which must not leave a noexcept
        // function.
        what_ = ToString();
        return what_.c_str();
    } catch (...) {
        return "Jvx::System::Exception (its text could not be built)";
    }
}

} // namespace Jvx::System
