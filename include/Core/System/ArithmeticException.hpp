/*
 * Reports arithmetic that cannot give a representable result; it derives from SystemException
 * beside ArgumentException, so handlers for argument errors do not catch it.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class ArithmeticException : public SystemException {
public:
    ArithmeticException();
    explicit ArithmeticException(String const& message);
    ArithmeticException(String const& file, int line);
    ArithmeticException(String const& message, String const& file, int line);
    // Meant for rethrowing with context: message describes this failure and inner the one that led
    // to it.
    ArithmeticException(String const& message, Exception const& inner, String const& file, int line);
    ArithmeticException(ArithmeticException const& other) = default;
    ArithmeticException& operator=(ArithmeticException const& other) = default;
    ~ArithmeticException() override;
    // "Overflow or underflow in the arithmetic operation."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
