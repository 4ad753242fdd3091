/*
 * Defines the exception type for access to a closed object, as a kind of
 * InvalidOperationException, so handlers for that base receive it as well.
 */
#pragma once

#include "Core/System/InvalidOperationException.hpp"

namespace Jvx::System {

class ObjectClosedException : public InvalidOperationException {
public:
    ObjectClosedException();
    explicit ObjectClosedException(String const& message);
    ObjectClosedException(String const& file, int line);
    // Message comes first, then file; both are String, so swapped arguments compile without
    // complaint.
    ObjectClosedException(String const& message, String const& file, int line);
    ObjectClosedException(String const& message, Exception const& inner, String const& file, int line);
    ObjectClosedException(ObjectClosedException const& other) = default;
    ObjectClosedException& operator=(ObjectClosedException const& other) = default;
    ~ObjectClosedException() override;
    // "Cannot access a closed object."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
