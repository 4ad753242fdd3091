#pragma once
// The inter-process names of a test process: a prefix of its own (a stem,
// the process id and the tag of the test run that started it), set as
// QRV_IPC_PREFIX while the test runs, and every shared memory and semaphore
// under it removed at the end as a run of the product removes its own.
// `./dev.sh test` and `./dev.sh tsan` set the run's tag (QRV_TEST_RUN) and
// end by naming any object that carries it still: only their own run's.
#include <Core/System/Os/IpcName.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace QrvTest {

inline constexpr char RunTagVariable[] = "QRV_TEST_RUN";

// "<stem><pid>_" and, in a test run, "<tag>_".
inline std::string IpcPrefix(const std::string& stem)
{
    std::string prefix = stem + std::to_string(::getpid()) + "_";
    const char* tag = std::getenv(RunTagVariable);
    if (tag != nullptr && *tag != '\0') {
        prefix += std::string(tag) + "_";
    }
    return prefix;
}

// Sets QRV_IPC_PREFIX to IpcPrefix(stem); the prefix.
inline std::string UseIpcPrefix(const std::string& stem)
{
    const std::string prefix = IpcPrefix(stem);
    ::setenv(Jvx::Os::IpcPrefixVariable, prefix.c_str(), 1);
    return prefix;
}

// Removes what was made under QRV_IPC_PREFIX (the product's own removal)
// and unsets it; the count removed.
inline int RemoveIpcObjects()
{
    const char* prefix = std::getenv(Jvx::Os::IpcPrefixVariable);
    const int removed = prefix != nullptr ? Jvx::Os::RemoveIpcObjects(prefix) : 0;
    ::unsetenv(Jvx::Os::IpcPrefixVariable);
    return removed;
}

} // namespace QrvTest
