/*
 * Defines the exception by which a thread learns, inside its own Sleep, wait or Join, that another
 * thread called Interrupt on it; an interrupt sent earlier stays pending until the next such call.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::Threading {

class ThreadInterruptedException : public SystemException {
public:
    ThreadInterruptedException();
    explicit ThreadInterruptedException(String const& message);
    ThreadInterruptedException(String const& file, int line);
    ThreadInterruptedException(String const& message, String const& file, int line);
    // The inner exception is a reference, so this form always needs an existing one.
    ThreadInterruptedException(String const& message, Exception const& inner, String const& file, int line);
    ThreadInterruptedException(ThreadInterruptedException const& other) = default;
    ThreadInterruptedException& operator=(ThreadInterruptedException const& other) = default;
    ~ThreadInterruptedException() override;
    // "Thread was interrupted from a waiting state."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::Threading
