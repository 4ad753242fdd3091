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

bool Exception::stackTraceEnabled = true;

namespace {

std::string Hex8(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
    return buffer;
}

std::string Location(String const& file, int line)
{
    return std::string(file.c_str()) + ":" + std::to_string(line) + Environment::NewLine().c_str();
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
    lines_ = other.lines_;
}

Exception& Exception::operator=(Exception const& other)
{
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
    std::string text = "Exception of type '";
    text += GetType().FullName().c_str();
    text += "' was throw.";
    return String(text);
}

String const& Exception::Message() const
{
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

__attribute__((noinline)) void Exception::SetStackTrace(Exception const& exception)
{
    if (!stackTraceEnabled) {
        Sp<Array<String, 1>> lines(new Array<String, 1>(1));
        (*lines)[0] = String("   in " + Location(exception.file_, exception.line_));
        exception.lines_ = lines;
        return;
    }
    Diagnostics::StackTrace trace;
    trace.FillFrames(1, true);
    int const n = trace.FrameCount();
    Sp<Array<String, 1>> lines(new Array<String, 1>(n + 1));
    if (n == 0) {
        (*lines)[0] = String("   in " + Location(exception.file_, exception.line_));
    } else {
        Up<Diagnostics::StackFrame> first = trace.GetFrame(0);
        (*lines)[0] = String(std::string("   at ") + first->GetMethod().c_str() + " [0x" + Hex8(first->GetOffset()) +
                             "] in " + Location(exception.file_, exception.line_));
        for (int i = 0; i < n; ++i) {
            Up<Diagnostics::StackFrame> frame = trace.GetFrame(i);
            std::string line = std::string("   at ") + frame->GetMethod().c_str();
            if (!frame->GetFileName().IsEmpty()) {
                line += " [0x" + Hex8(frame->GetOffset()) + "] in " +
                        Location(frame->GetFileName(), frame->GetFileLineNumber());
            }
            (*lines)[i + 1] = String(line);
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
    std::size_t in = first.find(" in ");
    if (in != std::string::npos) {
        first.erase(in);
    }
    std::string text = first + " in " + Location(file_, line_);
    for (int i = k + 1; i < lines.Count(); ++i) {
        text += lines[i].c_str();
    }
    return String(text);
}

String Exception::ToString() const
{
    String const name = GetType().FullName();
    std::string text = name.c_str();
    text += ": ";
    text += Message().c_str();
    text += Environment::NewLine().c_str();
    text += GetStackTrace(name).c_str();
    return String(text);
}

char const* Exception::what() const noexcept
{
    try {
        what_ = ToString();
        return what_.c_str();
    } catch (...) {
        return "Jvx::System::Exception (its text could not be built)";
    }
}

} // namespace Jvx::System
