/*
 * Implements the exception for exhausted memory by forwarding its constructors to SystemException
 * and supplying its own default text.
 */
#include "Core/System/OutOfMemoryException.hpp"

namespace Jvx::System {

// Without file and line arguments the recorded position is that of this constructor; the overloads
// taking them can record the place of the throw.
OutOfMemoryException::OutOfMemoryException() : SystemException(String(__FILE__), __LINE__) {}
OutOfMemoryException::OutOfMemoryException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
OutOfMemoryException::OutOfMemoryException(String const& file, int line) : SystemException(file, line) {}
OutOfMemoryException::OutOfMemoryException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
OutOfMemoryException::OutOfMemoryException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
OutOfMemoryException::~OutOfMemoryException() = default;

String OutOfMemoryException::GetDefaultMessage() const
{
    return String("Insufficient memory to continue the execution of the program.");
}

} // namespace Jvx::System
