/*
 * Defines the exception type for exhausted memory, derived from SystemException; it is unrelated
 * to std::bad_alloc by anything declared here.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class OutOfMemoryException : public SystemException {
public:
    OutOfMemoryException();
    explicit OutOfMemoryException(String const& message);
    OutOfMemoryException(String const& file, int line);
    OutOfMemoryException(String const& message, String const& file, int line);
    // The only form that takes an inner exception; it also demands message, file and line, so a
    // cause cannot be given alone.
    OutOfMemoryException(String const& message, Exception const& inner, String const& file, int line);
    OutOfMemoryException(OutOfMemoryException const& other) = default;
    OutOfMemoryException& operator=(OutOfMemoryException const& other) = default;
    ~OutOfMemoryException() override;
    // "Insufficient memory to continue the execution of the program."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
