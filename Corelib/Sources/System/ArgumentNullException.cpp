/*
 * Builds the error for a null argument as a kind of ArgumentException, so handlers for that type
 * catch it too; state goes to the base class.
 */
#include "Core/System/ArgumentNullException.hpp"

namespace Jvx::System {

ArgumentNullException::ArgumentNullException() : ArgumentException(String(__FILE__), __LINE__) {}
ArgumentNullException::ArgumentNullException(String const& message) : ArgumentException(message, String(__FILE__), __LINE__) {}
ArgumentNullException::ArgumentNullException(String const& file, int line) : ArgumentException(file, line) {}
ArgumentNullException::ArgumentNullException(String const& message, String const& file, int line) : ArgumentException(message, file, line) {}
ArgumentNullException::ArgumentNullException(String const& message, Exception const& inner, String const& file, int line)
    : ArgumentException(message, inner, file, line)
{
}
ArgumentNullException::~ArgumentNullException() = default;

// Calls made while a base constructor is still running do not reach this version, so they would
// not get this text.
String ArgumentNullException::GetDefaultMessage() const
{
    return String("Value cannot be null.");
}

} // namespace Jvx::System
