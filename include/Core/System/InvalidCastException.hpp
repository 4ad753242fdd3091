/*
 * Declares the exception for a cast that is not valid, catchable as SystemException.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class InvalidCastException : public SystemException {
public:
    InvalidCastException();
    explicit InvalidCastException(String const& message);
    // A String followed by a number is taken as file and line; to pass a message as well, use the
    // three-argument form.
    InvalidCastException(String const& file, int line);
    InvalidCastException(String const& message, String const& file, int line);
    InvalidCastException(String const& message, Exception const& inner, String const& file, int line);
    InvalidCastException(InvalidCastException const& other) = default;
    InvalidCastException& operator=(InvalidCastException const& other) = default;
    ~InvalidCastException() override;
    // "Specified cast is not valid."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
