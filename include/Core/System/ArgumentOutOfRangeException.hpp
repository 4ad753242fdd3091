/*
 * Narrows ArgumentException to a value outside its permitted range, such as an index; it is a
 * sibling of ArgumentNullException, so neither handler catches the other.
 */
#pragma once

#include "Core/System/ArgumentException.hpp"

namespace Jvx::System {

class ArgumentOutOfRangeException : public ArgumentException {
public:
    ArgumentOutOfRangeException();
    explicit ArgumentOutOfRangeException(String const& message);
    ArgumentOutOfRangeException(String const& file, int line);
    ArgumentOutOfRangeException(String const& message, String const& file, int line);
    // The inner exception comes second, before file and line, so a cause can be passed only
    // together with a message and a position.
    ArgumentOutOfRangeException(String const& message, Exception const& inner, String const& file, int line);
    ArgumentOutOfRangeException(ArgumentOutOfRangeException const& other) = default;
    ArgumentOutOfRangeException& operator=(ArgumentOutOfRangeException const& other) = default;
    ~ArgumentOutOfRangeException() override;
    // "Specified argument is out of range of valid values."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
