/*
 * Defines the exception type for arithmetic results out of range; as an ArithmeticException it is
 * also caught by handlers for that base, so list this type first.
 */
#pragma once

#include "Core/System/ArithmeticException.hpp"

namespace Jvx::System {

class OverflowException : public ArithmeticException {
public:
    OverflowException();
    // Explicit, so a String never turns silently into an exception where one is expected.
    explicit OverflowException(String const& message);
    OverflowException(String const& file, int line);
    OverflowException(String const& message, String const& file, int line);
    OverflowException(String const& message, Exception const& inner, String const& file, int line);
    OverflowException(OverflowException const& other) = default;
    OverflowException& operator=(OverflowException const& other) = default;
    ~OverflowException() override;
    // "Arithmetic operation resulted in an overflow."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
