#pragma once
// Files replaced and removed without waiting for the disk to free the old
// file. The call that drops a file's last name frees its blocks, and on a
// file system that discards what it frees (ext4 mounted with "discard") it
// waits for the device to do so: hundreds of milliseconds for a few
// megabytes, on whichever thread made the call. Here the old file first gets
// a second name in its own folder (a hard link, ".qrv-release-<pid>-<n>"),
// then its name is removed or replaced, which frees nothing; the process's
// releasing thread removes the second names, in order, and waits for the
// disk in the caller's place. A second name left by a process that ended
// before its releasing thread got to it is removed by the releasing thread
// of the next process that releases a file in that folder or sweeps it.
//
// Where no second name can be made (a folder that takes no hard links, a
// file the caller may not link), the call works as the plain system call.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace QrvPlatform::FileRelease {

// As ::unlink(path): 0, or -1 with errno; the file is freed by the releasing thread.
int Unlink(const char* path);
// As ::rename(from, to): 0, or -1 with errno (`to` then as it was); the
// file `to` named before is freed by the releasing thread.
int Rename(const char* from, const char* to);
// The bytes written to a temporary file beside `path` with mode `mode`,
// flushed to the disk and renamed over `path` as Rename does. False on any
// failure, `path` then as it was and no temporary file left.
bool Save(const std::string& path, const void* data, std::size_t size, mode_t mode = 0644);

// The second names that a process no longer running left in `folder` are
// freed by the releasing thread, which looks at each folder once a process
// (a folder is also looked at when a file in it is first released).
void Sweep(const std::string& folder);

// Starts the releasing thread now rather than at the first release (a
// program whose threads are counted has it from its start).
void Start();
// True once every release asked for before the call is done; false when
// `timeoutMs` passed first.
bool WaitReleased(unsigned timeoutMs);

// True for a second name (a folder's entry, not a path).
bool IsSecondName(const char* name);

// What the releasing thread does with a second name: ::unlink by default.
// A test installs a slow one; null puts the default back.
using ReleaseStep = std::function<int(const char* path)>;
void SetReleaseStep(ReleaseStep step);

} // namespace QrvPlatform::FileRelease
