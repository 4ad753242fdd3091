/*
 * Declares the exception for a call that the object's current state does not allow, catchable as
 * SystemException.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class InvalidOperationException : public SystemException {
public:
    InvalidOperationException();
    explicit InvalidOperationException(String const& message);
    // Here the String is the file, not the message, although the one-argument form takes it as the
    // message.
    InvalidOperationException(String const& file, int line);
    InvalidOperationException(String const& message, String const& file, int line);
    InvalidOperationException(String const& message, Exception const& inner, String const& file, int line);
    InvalidOperationException(InvalidOperationException const& other) = default;
    InvalidOperationException& operator=(InvalidOperationException const& other) = default;
    ~InvalidOperationException() override;
    // "Operation is not valid due to the current state of the object."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
