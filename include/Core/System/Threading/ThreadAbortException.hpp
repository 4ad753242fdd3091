/*
 * Defines the exception that an aborted thread raises in itself at its next wait point, so the
 * stack unwinds there and destructors of local objects run.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::Threading {

// Catch it by reference: a handler taking SystemException by value would lose the
// GetDefaultMessage override.
class ThreadAbortException : public SystemException {
public:
    ThreadAbortException();
    explicit ThreadAbortException(String const& message);
    ThreadAbortException(String const& file, int line);
    ThreadAbortException(String const& message, String const& file, int line);
    ThreadAbortException(String const& message, Exception const& inner, String const& file, int line);
    ThreadAbortException(ThreadAbortException const& other) = default;
    ThreadAbortException& operator=(ThreadAbortException const& other) = default;
    ~ThreadAbortException() override;
    // "Thread was aborted."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::Threading
