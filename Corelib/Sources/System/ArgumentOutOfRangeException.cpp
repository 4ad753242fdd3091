/*
 * Builds the error for an argument outside its permitted range as a kind of ArgumentException, so
 * handlers for that type catch it too; message, inner exception and position go to the base class.
 */
#include "Core/System/ArgumentOutOfRangeException.hpp"

namespace Jvx::System {

ArgumentOutOfRangeException::ArgumentOutOfRangeException() : ArgumentException(String(__FILE__), __LINE__) {}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(String const& message) : ArgumentException(message, String(__FILE__), __LINE__) {}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(String const& file, int line) : ArgumentException(file, line) {}
// Takes the position from the caller, whereas the shorter forms above hand on a line of this
// source file.
ArgumentOutOfRangeException::ArgumentOutOfRangeException(String const& message, String const& file, int line) : ArgumentException(message, file, line) {}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(String const& message, Exception const& inner, String const& file, int line)
    : ArgumentException(message, inner, file, line)
{
}
ArgumentOutOfRangeException::~ArgumentOutOfRangeException() = default;

String ArgumentOutOfRangeException::GetDefaultMessage() const
{
    return String("Specified argument is out of range of valid values.");
}

} // namespace Jvx::System
