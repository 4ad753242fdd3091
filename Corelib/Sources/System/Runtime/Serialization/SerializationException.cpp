/*
 * Implements the exception that SerializationInfo raises when a value cannot be converted;
 * construction is left to SystemException, and the default text is set here.
 */
#include "Core/System/Runtime/Serialization/SerializationException.hpp"

namespace Jvx::System::Runtime::Serialization {

// This form and the one with only a message record their own position in this source; pass file
// and line to record the throw instead.
SerializationException::SerializationException() : SystemException(String(__FILE__), __LINE__) {}
SerializationException::SerializationException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
SerializationException::SerializationException(String const& file, int line) : SystemException(file, line) {}
SerializationException::SerializationException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
SerializationException::SerializationException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
SerializationException::~SerializationException() = default;

String SerializationException::GetDefaultMessage() const
{
    return String("Serialization error.");
}

} // namespace Jvx::System::Runtime::Serialization
