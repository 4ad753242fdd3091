/*
 * Puts a prefix from the environment in front of IPC names, and removes the shared memories and
 * semaphores whose names begin with a given prefix, so that objects named this way can be cleared
 * together.
 */
#include "Core/System/Os/IpcName.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

namespace Jvx { namespace Os {

std::string IpcName(char const* name)
{
    if (name == nullptr)
        return std::string();
    char const* prefix = std::getenv(IpcPrefixVariable);
    if (prefix == nullptr || prefix[0] == '\0')
        return std::string(name);
    return std::string(prefix) + name;
}

int RemoveIpcObjects(std::string const& prefix)
{
    // An empty prefix would match every entry in the directory.
    if (prefix.empty())
        return 0;
    // Where POSIX shared memories and semaphores ("sem.<name>") live.
    DIR* dir = ::opendir("/dev/shm");
    if (dir == nullptr)
        return 0;
    std::string const semaphore = "sem." + prefix;
    int removed = 0;
    while (dirent const* entry = ::readdir(dir)) {
        std::string const name = entry->d_name;
        // For the prefix "ab" both "ab1" and "sem.ab1" match. Only entries really unlinked are
        // counted; the name is resolved against the open directory.
        if ((name.compare(0, prefix.size(), prefix) == 0 || name.compare(0, semaphore.size(), semaphore) == 0) &&
            ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}} // namespace Jvx::Os
