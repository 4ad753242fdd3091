/*
 * Reports use of a closed object as a kind of InvalidOperationException: the constructors hand
 * message, inner exception and source position on to that base, and the one thing added is a
 * default text.
 */
#include "Core/System/ObjectClosedException.hpp"

namespace Jvx::System {

// __FILE__ and __LINE__ expand on this line, so the recorded position is this constructor's, not
// the caller's.
ObjectClosedException::ObjectClosedException() : InvalidOperationException(String(__FILE__), __LINE__) {}
ObjectClosedException::ObjectClosedException(String const& message) : InvalidOperationException(message, String(__FILE__), __LINE__) {}
ObjectClosedException::ObjectClosedException(String const& file, int line) : InvalidOperationException(file, line) {}
ObjectClosedException::ObjectClosedException(String const& message, String const& file, int line) : InvalidOperationException(message, file, line) {}
ObjectClosedException::ObjectClosedException(String const& message, Exception const& inner, String const& file, int line)
    : InvalidOperationException(message, inner, file, line)
{
}
ObjectClosedException::~ObjectClosedException() = default;

String ObjectClosedException::GetDefaultMessage() const
{
    return String("Cannot access a closed object.");
}

} // namespace Jvx::System
