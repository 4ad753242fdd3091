#pragma once
// Named POSIX shared-memory object, mapped into every process that opens it.
// Every operation reports success as a bool (or a null pointer); nothing throws.

#include <cstdint>

namespace Jvx::Osa::Processes {

class SharedMemory
{
public:
    SharedMemory();
    SharedMemory(const char* name, std::uint32_t size);
    // A copy is a closed object; assignment changes nothing.
    SharedMemory(SharedMemory const&);
    SharedMemory& operator=(SharedMemory const&);
    // Closes the descriptor; the named object stays in the system.
    ~SharedMemory();

    // Opens the named object, creating it when it does not exist. An existing
    // object is grown to `size` when it is smaller, never shrunk. The name is
    // the object's own: the process's inter-process prefix (Jvx::Os::IpcName)
    // is put before it here, so callers never add it themselves.
    bool Open(const char* name, std::uint32_t size);
    bool IsOpened() const;
    void* Map();
    bool Unmap(void* address);
    bool Close();
    bool Remove();
    bool Existed() const;

private:
    bool existed_;
    int descriptor_;
    char name_[256];
    std::uint32_t size_;
};

} // namespace Jvx::Osa::Processes
