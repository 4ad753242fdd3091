/*
 * Defines the exception type for access to a disposed object. It sits beside ObjectClosedException
 * under InvalidOperationException, so a handler for one does not catch the other; only the shared
 * base covers both.
 */
#pragma once

#include "Core/System/InvalidOperationException.hpp"

namespace Jvx::System {

class ObjectDisposedException : public InvalidOperationException {
public:
    ObjectDisposedException();
    // The single text is the message, not the name of the disposed object.
    explicit ObjectDisposedException(String const& message);
    ObjectDisposedException(String const& file, int line);
    ObjectDisposedException(String const& message, String const& file, int line);
    ObjectDisposedException(String const& message, Exception const& inner, String const& file, int line);
    ObjectDisposedException(ObjectDisposedException const& other) = default;
    ObjectDisposedException& operator=(ObjectDisposedException const& other) = default;
    ~ObjectDisposedException() override;
    // "Cannot access a disposed object."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
