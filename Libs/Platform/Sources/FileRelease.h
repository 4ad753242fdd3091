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
// So it does once the releasing thread holds as many old files as it may
// (a disk slower than the files replaced): the call frees the file in
// place, and that is said once, until the releasing thread caught up.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace QrvPlatform::FileRelease {

// As ::unlink(path): 0, or -1 with errno; the file is freed by the releasing thread.
int Unlink(const char* path);
// As ::rename(from, to): 0, or -1 with errno (`to` then as it was); the
// file `to` named before is freed by the releasing thread.
int Rename(const char* from, const char* to);
// The bytes written to a temporary file beside `path` with mode `mode`,
// flushed to the disk and renamed over `path` as Rename does (a
// ReplacedFile with its default options). False on any failure, `path`
// then as it was and no temporary file left.
bool Save(const std::string& path, const void* data, std::size_t size, mode_t mode = 0644);

// The second names that a process no longer running left in `folder`, and
// that belong to this process's own account, are freed by the releasing
// thread, which looks at each folder once a process (a folder is also looked
// at when a file in it is first released).
void Sweep(const std::string& folder);

// Starts the releasing thread now rather than at the first release (a
// program whose threads are counted has it from its start).
void Start();
// True once every release asked for before the call is done; false when
// `timeoutMs` passed first.
bool WaitReleased(unsigned timeoutMs);

// What the end of the releases left undone.
struct Unfinished {
    std::size_t files = 0;    // second names not freed: the next sweep of their folder frees them
    bool threadLeft = false;  // the releasing thread was still inside a release
};
// The end of the releases, bounded as a whole by `timeoutMs`: what was
// asked for is freed, the releasing thread ends and is joined; from then on
// a file is freed by the call that replaces or removes it. False when the
// time ran out first (`unfinished` says what was left): a thread still
// inside a release is not waited for but left to end with the process,
// which a release never keeps from ending. The process's end does the same
// (bounded too) where nobody did it before.
bool Finish(unsigned timeoutMs, Unfinished* unfinished = nullptr);

// Said once when the releasing thread holds as many old files as it may,
// and once more each time that happens again after it caught up; on the
// thread that was replacing or removing a file, with no lock of the release
// held (the hook may log, not release a file). Without a hook: one line on
// the error output. Null puts that back.
using NoticeHook = void (*)(const char* text);
void SetNoticeHook(NoticeHook hook);

// The bound of what the releasing thread holds: no more than `files` old
// files, and none more once `bytes` are held. 0 and 0 put the defaults back
// (for tests).
void SetHoldBound(std::size_t files, std::uint64_t bytes);

// True for a second name (a folder's entry, not a path).
bool IsSecondName(const char* name);

// What the releasing thread does with a second name: ::unlink by default.
// A test installs a slow one; null puts the default back.
using ReleaseStep = std::function<int(const char* path)>;
void SetReleaseStep(ReleaseStep step);

} // namespace QrvPlatform::FileRelease
