/*
 * Exception for a division by zero, which adds only a default text to ArithmeticException. The
 * constructors that take no file and line pass their own position in this source file.
 */
#include "Core/System/DivideByZeroException.hpp"

namespace Jvx::System {

DivideByZeroException::DivideByZeroException() : ArithmeticException(String(__FILE__), __LINE__) {}
DivideByZeroException::DivideByZeroException(String const& message) : ArithmeticException(message, String(__FILE__), __LINE__) {}
DivideByZeroException::DivideByZeroException(String const& file, int line) : ArithmeticException(file, line) {}
DivideByZeroException::DivideByZeroException(String const& message, String const& file, int line) : ArithmeticException(message, file, line) {}
DivideByZeroException::DivideByZeroException(String const& message, Exception const& inner, String const& file, int line)
    : ArithmeticException(message, inner, file, line)
{
}
DivideByZeroException::~DivideByZeroException() = default;

String DivideByZeroException::GetDefaultMessage() const
{
    // Exception::Message() asks for this text when the stored message is empty.
    return String("Attempt to divide by zero.");
}

} // namespace Jvx::System
