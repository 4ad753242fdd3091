#pragma once
// Events inside one process, in a fixed table of 2,048 slots; a handle is
// the address of a slot. Named events are found again by a second Create or
// an Open of the same name. Nothing throws.

namespace Jvx::Os {

class Event
{
public:
    static constexpr int Capacity = 2048;
    static constexpr int MaxNameLength = 128;

    // Error codes of Create and Open.
    static constexpr int ErrorNone = 0;      // a new event (Create) or the named event (Open)
    static constexpr int ErrorName = 1;      // the name is longer than 128 characters
    static constexpr int ErrorResources = 2; // no free slot, no such name, or the system refused
    static constexpr int ErrorExisting = 3;  // Create found an event of that name: not created

    // An existing named event is used unchanged (its reset mode stays) and
    // reported with ErrorExisting; `initialState` still sets it.
    static void* Create(bool manualReset, bool initialState, const char* name, int* error);
    static void* Open(const char* name, int* error);
    static bool Set(void* handle);
    static bool Reset(void* handle);
    // Timeout in milliseconds, -1 without limit, 0 to test without waiting.
    static bool Wait(void* handle, int timeout);
    // True only for the close that frees the slot.
    static bool Close(void* handle);
};

} // namespace Jvx::Os
