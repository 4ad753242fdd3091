/*
 * Declares the arithmetic exception for division by zero, which can be built with or without a
 * message, an inner exception and a source position, and which overrides GetDefaultMessage to
 * supply a standard text of its own.
 */
#pragma once

#include "Core/System/ArithmeticException.hpp"

namespace Jvx::System {

class DivideByZeroException : public ArithmeticException {
public:
    DivideByZeroException();
    explicit DivideByZeroException(String const& message);
    DivideByZeroException(String const& file, int line);
    DivideByZeroException(String const& message, String const& file, int line);
    DivideByZeroException(String const& message, Exception const& inner, String const& file, int line);
    DivideByZeroException(DivideByZeroException const& other) = default;
    DivideByZeroException& operator=(DivideByZeroException const& other) = default;
    ~DivideByZeroException() override;
    // "Attempt to divide by zero."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
