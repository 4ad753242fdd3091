/*
 * Builds the error for failed arithmetic as a SystemException and passes message, inner exception
 * and position straight to that base.
 */
#include "Core/System/ArithmeticException.hpp"

namespace Jvx::System {

ArithmeticException::ArithmeticException() : SystemException(String(__FILE__), __LINE__) {}
ArithmeticException::ArithmeticException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
ArithmeticException::ArithmeticException(String const& file, int line) : SystemException(file, line) {}
ArithmeticException::ArithmeticException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
ArithmeticException::ArithmeticException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
ArithmeticException::~ArithmeticException() = default;

// Only the text is defined here; the constructors without a message hand the base nothing but file
// and line.
String ArithmeticException::GetDefaultMessage() const
{
    return String("Overflow or underflow in the arithmetic operation.");
}

} // namespace Jvx::System
