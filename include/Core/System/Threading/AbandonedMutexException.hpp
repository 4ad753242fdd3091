/*
 * Defines the exception type for a wait that ends on an abandoned mutex, distinct so that a
 * handler can single it out while handlers for SystemException still match.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::Threading {

class AbandonedMutexException : public SystemException {
public:
    AbandonedMutexException();
    explicit AbandonedMutexException(String const& message);
    // The int after the String selects this form; a String alone is taken as the message.
    AbandonedMutexException(String const& file, int line);
    AbandonedMutexException(String const& message, String const& file, int line);
    AbandonedMutexException(String const& message, Exception const& inner, String const& file, int line);
    AbandonedMutexException(AbandonedMutexException const& other) = default;
    AbandonedMutexException& operator=(AbandonedMutexException const& other) = default;
    ~AbandonedMutexException() override;
    // "The wait completed due to an abandoned mutex."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::Threading
