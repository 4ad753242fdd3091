/*
 * Implements the exception for arithmetic overflow as a kind of ArithmeticException, so handlers
 * for that class catch it too.
 */
#include "Core/System/OverflowException.hpp"

namespace Jvx::System {

// __FILE__ and __LINE__ expand here, so this form records the constructor's own position, not the
// throw's.
OverflowException::OverflowException() : ArithmeticException(String(__FILE__), __LINE__) {}
OverflowException::OverflowException(String const& message) : ArithmeticException(message, String(__FILE__), __LINE__) {}
OverflowException::OverflowException(String const& file, int line) : ArithmeticException(file, line) {}
OverflowException::OverflowException(String const& message, String const& file, int line) : ArithmeticException(message, file, line) {}
OverflowException::OverflowException(String const& message, Exception const& inner, String const& file, int line)
    : ArithmeticException(message, inner, file, line)
{
}
OverflowException::~OverflowException() = default;

String OverflowException::GetDefaultMessage() const
{
    return String("Arithmetic operation resulted in an overflow.");
}

} // namespace Jvx::System
