/*
 * Defines the exception for a thread operation that does not fit the thread's state, such as a
 * second Start, and also for a Join whose wait fails.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::Threading {

class ThreadStateException : public SystemException {
public:
    ThreadStateException();
    // Being explicit, this keeps a String from turning into an exception through implicit
    // conversion.
    explicit ThreadStateException(String const& message);
    ThreadStateException(String const& file, int line);
    ThreadStateException(String const& message, String const& file, int line);
    ThreadStateException(String const& message, Exception const& inner, String const& file, int line);
    ThreadStateException(ThreadStateException const& other) = default;
    ThreadStateException& operator=(ThreadStateException const& other) = default;
    ~ThreadStateException() override;
    // "Thread was in an invalid state for the operation being executed."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::Threading
