/*
 * Gives the board runtime its sleep and clock, the board type, scheduler access by pid or process
 * name, and commands run as root. The name functions look the pid up through CProcExplorer and
 * then join the pid path. Setters end in SetFifo(), which makes the system call inside
 * WithPrivileges(), while the getters call without it. Scheduler and device calls go through
 * DeviceOps(), commands through CommandRunner().
 */
#include "ZoltLinuxTools.h"

#include "DeviceOps.h"
#include "Permissions.h"

#include <CommandRunner.h>
#include <ProcExplorer.h>

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace Qrv::ZoltLinuxTools {

int SleepInMs(unsigned ms)
{
    return ::usleep(static_cast<useconds_t>(ms) * 1000u);
}

std::uint32_t GetTimeInMs()
{
    timeval now{};
    if (::gettimeofday(&now, nullptr) != 0)
        return 0;
    // Multiplied in 64 bits, then cut to the low 32: 5,000,000 seconds give 5,000,000,000 ms,
    // returned as 705,032,704.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_usec) / 1000u);
}

int GetZoltBoardType()
{
    return Qrv::Device::DeviceOps().Access("/dev/wm4_0", F_OK) == 0 ? 1 : 0;
}

namespace {

int SetFifo(int pid, unsigned priority)
{
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    return Permissions::GetInstance().WithPrivileges(
        [&] { return Qrv::Device::DeviceOps().SchedSetScheduler(pid, SCHED_FIFO, &param); });
}

int NotFound()
{
    errno = ESRCH;
    return -1;
}

} // namespace

int SetPriorityFromPid(int pid, unsigned priority)
{
    // 99 is the highest SCHED_FIFO priority on Linux, so 100 is refused here.
    if (priority >= 100 || pid < 0) {
        errno = EINVAL;
        return -1;
    }
    return SetFifo(pid, priority);
}

int GetPriorityFromPid(int pid, unsigned* policy)
{
    if (pid < 0)
        return -1;
    // Written before the parameters are read, so the policy may be set even when -1 is returned.
    if (policy != nullptr)
        *policy = static_cast<unsigned>(Qrv::Device::DeviceOps().SchedGetScheduler(pid));
    sched_param param{};
    if (Qrv::Device::DeviceOps().SchedGetParam(pid, &param) != 0)
        return -1;
    return param.sched_priority;
}

int SetPriorityFromName(const char* name, unsigned priority)
{
    if (priority >= 100 || name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const int pid = QrvHwLGPL::CProcExplorer().GetPidFromName(name);
    if (pid < 0)
        return NotFound();
    return SetPriorityFromPid(pid, priority);
}

int SetPriorityFromPartialName(const char* text, unsigned priority)
{
    if (text == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const int pid = QrvHwLGPL::CProcExplorer().GetPidFromPartialName(text);
    if (pid < 0)
        return NotFound();
    // Goes to SetFifo() directly, past the check for 100 in SetPriorityFromPid(), so a priority of
    // 150 is left for the kernel to refuse.
    return SetFifo(pid, priority);
}

int GetPriorityFromName(const char* name, unsigned* policy)
{
    if (name == nullptr)
        return -1;
    const int pid = QrvHwLGPL::CProcExplorer().GetPidFromName(name);
    return pid < 0 ? -1 : GetPriorityFromPid(pid, policy);
}

int GetPriorityFromPartialName(const char* text, unsigned* policy)
{
    if (text == nullptr)
        return -1;
    const int pid = QrvHwLGPL::CProcExplorer().GetPidFromPartialName(text);
    return pid < 0 ? -1 : GetPriorityFromPid(pid, policy);
}

int RunAsRoot(const std::vector<std::string>& argv)
{
    Permissions& permissions = Permissions::GetInstance();
    if (!permissions.ChangeRealUser(0))
        return -1;
    const int result = QrvPlatform::CommandRunner().Run(argv);
    // Runs whatever the program returned; its own result is dropped so that the caller gets the
    // program's.
    permissions.RestoreRealUser();
    return result;
}

} // namespace Qrv::ZoltLinuxTools
