#pragma once
// Inter-process name seam: every name of a shared memory, semaphore or named
// lock goes through IpcName, so that tests and the simulated run use objects
// of their own instead of the server's.

#include <string>

namespace Jvx { namespace Os {

// The environment variable that holds the prefix; unset or empty means the
// real names.
inline constexpr char const* IpcPrefixVariable = "QRV_IPC_PREFIX";

// `name` with the prefix in front when one is set; otherwise `name`
// unchanged. A null name gives the empty text.
std::string IpcName(char const* name);

// Removes every shared memory and semaphore (named locks are semaphores)
// whose name begins with `prefix`: what runs under that prefix made, once
// none of them runs any more. Nothing when the prefix is empty. The count
// removed.
int RemoveIpcObjects(std::string const& prefix);

}} // namespace Jvx::Os
