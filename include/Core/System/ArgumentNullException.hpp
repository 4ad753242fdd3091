/*
 * Narrows ArgumentException to the case of a null argument; a handler for this type must stand
 * before one for ArgumentException, which would otherwise catch it first.
 */
#pragma once

#include "Core/System/ArgumentException.hpp"

namespace Jvx::System {

class ArgumentNullException : public ArgumentException {
public:
    ArgumentNullException();
    explicit ArgumentNullException(String const& message);
    ArgumentNullException(String const& file, int line);
    ArgumentNullException(String const& message, String const& file, int line);
    ArgumentNullException(String const& message, Exception const& inner, String const& file, int line);
    ArgumentNullException(ArgumentNullException const& other) = default;
    ArgumentNullException& operator=(ArgumentNullException const& other) = default;
    // Overriding the base destructor lets the object be destroyed through a base pointer.
    ~ArgumentNullException() override;
    // "Value cannot be null."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
