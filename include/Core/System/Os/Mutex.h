#pragma once
// Mutexes inside one process, in a fixed table of 2,048 slots, optionally
// named so that a second Create or an Open reaches the same mutex. Not
// recursive. Nothing throws.

namespace Jvx::Os {

class Mutex
{
public:
    static constexpr int Capacity = 2048;
    static constexpr int MaxNameLength = 128;

    static constexpr unsigned int ErrorNone = 0;      // created (Create) or found (Open)
    static constexpr unsigned int ErrorName = 1;      // the name is longer than 128 characters
    static constexpr unsigned int ErrorResources = 2; // no free slot, no such name, or the system refused
    static constexpr unsigned int ErrorExisting = 3;  // Create opened an existing mutex

    static void* Create(bool initiallyOwned, const char* name, unsigned int* error);
    static void* Open(const char* name, unsigned int* error);
    // True when the calling thread now holds the mutex; -1 without limit.
    // Timed waits poll on the monotonic clock.
    static bool Wait(void* handle, int timeout);
    static bool ReleaseMutex(void* handle);
    static bool Close(void* handle);
};

} // namespace Jvx::Os
