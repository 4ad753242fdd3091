/*
 * Reports use of a disposed object as a kind of InvalidOperationException, which stores what the
 * constructors pass on; this type adds just its own default text.
 */
#include "Core/System/ObjectDisposedException.hpp"

namespace Jvx::System {

ObjectDisposedException::ObjectDisposedException() : InvalidOperationException(String(__FILE__), __LINE__) {}
// Records this line as the source position, because the macros expand here; a caller that wants
// its own position recorded passes file and line.
ObjectDisposedException::ObjectDisposedException(String const& message) : InvalidOperationException(message, String(__FILE__), __LINE__) {}
ObjectDisposedException::ObjectDisposedException(String const& file, int line) : InvalidOperationException(file, line) {}
ObjectDisposedException::ObjectDisposedException(String const& message, String const& file, int line) : InvalidOperationException(message, file, line) {}
ObjectDisposedException::ObjectDisposedException(String const& message, Exception const& inner, String const& file, int line)
    : InvalidOperationException(message, inner, file, line)
{
}
ObjectDisposedException::~ObjectDisposedException() = default;

String ObjectDisposedException::GetDefaultMessage() const
{
    return String("Cannot access a disposed object.");
}

} // namespace Jvx::System
