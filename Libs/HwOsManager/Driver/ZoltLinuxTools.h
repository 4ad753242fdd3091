#pragma once
// Small process tools of the board runtime: millisecond sleep and clock, the
// board generation, real-time priorities of other threads found by pid or by
// name, and running a program as root.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::ZoltLinuxTools {

int SleepInMs(unsigned ms);
// Wall-clock milliseconds on a 32-bit counter that wraps; 0 when the clock
// cannot be read.
std::uint32_t GetTimeInMs();
// 1 on the PCIe board ("/dev/wm4_0" exists), 0 on the older board.
int GetZoltBoardType();

// SCHED_FIFO with `priority` on the thread; -1 (errno EINVAL) without a
// system call when the priority is 100 or more or the pid negative.
int SetPriorityFromPid(int pid, unsigned priority);
int GetPriorityFromPid(int pid, unsigned* policy);
// By process name, compared with the second field of /proc/<pid>/stat,
// parentheses included; -1 (errno ESRCH) when no process has that name.
int SetPriorityFromName(const char* name, unsigned priority);
// By the first process whose name contains `text`; the kernel bounds the
// priority.
int SetPriorityFromPartialName(const char* text, unsigned priority);
int GetPriorityFromName(const char* name, unsigned* policy);
int GetPriorityFromPartialName(const char* text, unsigned* policy);

// Runs a program as root (ChangeRealUser(0), the runner, RestoreRealUser()).
// The program's result, or -1 (nothing run) when root cannot be taken.
int RunAsRoot(const std::vector<std::string>& argv);

} // namespace Qrv::ZoltLinuxTools
