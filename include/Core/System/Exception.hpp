#pragma once

#include <exception>

#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System {

template <class T, int Rank>
class Array;

// Root of the exceptions of the class library. Records the throw site and, at
// construction, a text image of the call stack.
class Exception : public Object, public std::exception {
public:
    Exception();
    explicit Exception(String const& message);
    Exception(String const& file, int line);
    Exception(String const& message, String const& file, int line);
    Exception(String const& message, Exception const& inner, String const& file, int line);
    Exception(Exception const& other);
    Exception& operator=(Exception const& other);

    bool Equals(Object const& obj) const override;
    String ToString() const override;
    ~Exception() override;
    virtual String GetDefaultMessage() const;
    // ToString() as NUL-terminated UTF-8; never throws.
    char const* what() const noexcept override;

    bool Equals(Exception const& other) const;

    // The message; an empty one is replaced by the default message first.
    String const& Message() const;
    // The stack-trace lines joined with "\n".
    String StackTrace() const;
    // The stack-trace text that ToString() shows, given the full class name.
    String GetStackTrace(String const& name) const;
    String const& File() const { return file_; }
    int Line() const { return line_; }
    Exception const* InnerException() const { return inner_; }

    // Captures the call stack into the lines of the given exception.
    static void SetStackTrace(Exception const& exception);

    // When false, construction records only the throw site.
    static bool stackTraceEnabled;

private:
    mutable String message_;
    String file_;
    int line_ = 0;
    Exception const* inner_ = nullptr;
    mutable Sp<Array<String, 1>> lines_;
    mutable String what_;
};

} // namespace Jvx::System
