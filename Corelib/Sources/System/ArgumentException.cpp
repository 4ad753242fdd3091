/*
 * Builds the error for unsuitable arguments as a SystemException, passing message, inner exception
 * and source position to the base and supplying its own default text.
 */
#include "Core/System/ArgumentException.hpp"

namespace Jvx::System {

ArgumentException::ArgumentException() : SystemException(String(__FILE__), __LINE__) {}
ArgumentException::ArgumentException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
// A string followed by a number is taken as file and line, not as a message.
ArgumentException::ArgumentException(String const& file, int line) : SystemException(file, line) {}
ArgumentException::ArgumentException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
ArgumentException::ArgumentException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
ArgumentException::~ArgumentException() = default;

String ArgumentException::GetDefaultMessage() const
{
    return String("Value does not fall within the expected range.");
}

} // namespace Jvx::System
