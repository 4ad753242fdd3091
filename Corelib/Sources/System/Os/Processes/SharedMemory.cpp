/*
 * Creates or joins a named POSIX shared memory object and maps it into the process. Open must
 * succeed before Map, and Unmap must come before Close, since both mapping calls need the open
 * descriptor. Closing, by hand or through the destructor, gives up only the descriptor: the object
 * lives on under its name until Remove unlinks it.
 */
#include "Core/System/Os/Processes/SharedMemory.h"

#include "Core/System/Os/IpcName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Jvx::Osa::Processes {

SharedMemory::SharedMemory() : existed_(false), descriptor_(-1), name_{}, size_(0)
{
}

SharedMemory::SharedMemory(const char* name, std::uint32_t size) : SharedMemory()
{
    // A failure is not reported here; IsOpened tells whether the call worked.
    Open(name, size);
}

// A copy starts closed and takes nothing from its source, so two handles never close the same
// descriptor.
SharedMemory::SharedMemory(SharedMemory const&) : SharedMemory()
{
}

SharedMemory& SharedMemory::operator=(SharedMemory const&)
{
    return *this;
}

SharedMemory::~SharedMemory()
{
    Close();
}

bool SharedMemory::Open(const char* name, std::uint32_t size)
{
    if (descriptor_ != -1 || name == nullptr)
        return false;
    // The object's system name carries the process group's inter-process prefix.
    std::string const systemName = Jvx::Os::IpcName(name);
    name = systemName.c_str();
    int fd = -1;
    bool existed = false;
    // O_EXCL tells creating from joining. If the object vanishes between the two calls, ENOENT
    // sends the loop round again.
    for (;;) {
        existed = false;
        fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR, 0660);
        if (fd != -1)
            break;
        if (errno != EEXIST)
            return false;
        existed = true;
        fd = shm_open(name, O_RDWR, 0);
        if (fd != -1)
            break;
        if (errno != ENOENT)
            return false;
        // Removed by another process in between: create it afresh.
    }
    // Other processes may have an existing object mapped: shrinking it
    // under them would make their accesses fault, so it only ever grows.
    bool sized = true;
    struct stat status;
    if (!existed) {
        sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    } else if (fstat(fd, &status) != 0) {
        sized = false;
    } else if (status.st_size < static_cast<off_t>(size)) {
        sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    }
    if (!sized) {
        // Only an object this very call made is removed again.
        if (!existed)
            shm_unlink(name);
        close(fd);
        return false;
    }
    existed_ = existed;
    descriptor_ = fd;
    // The requested size, not the object's: an existing object of 4096 bytes opened with 1024
    // keeps its length, yet Map covers 1024.
    size_ = size;
    std::strncpy(name_, name, sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';
    return true;
}

bool SharedMemory::IsOpened() const
{
    return descriptor_ != -1;
}

void* SharedMemory::Map()
{
    if (descriptor_ == -1)
        return nullptr;
    // A size of zero makes mmap fail, which is reported as nullptr.
    void* address = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
    return address == MAP_FAILED ? nullptr : address;
}

bool SharedMemory::Unmap(void* address)
{
    if (descriptor_ == -1)
        return false;
    return munmap(address, size_) == 0;
}

// The name is kept, so Remove still works after Close.
bool SharedMemory::Close()
{
    if (descriptor_ == -1)
        return false;
    if (close(descriptor_) != 0)
        return false;
    descriptor_ = -1;
    return true;
}

bool SharedMemory::Remove()
{
    if (descriptor_ != -1 && !Close())
        return false;
    if (name_[0] == '\0')
        return false;
    if (shm_unlink(name_) != 0)
        return false;
    name_[0] = '\0';
    return true;
}

bool SharedMemory::Existed() const
{
    return existed_;
}

} // namespace Jvx::Osa::Processes
