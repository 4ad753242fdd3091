/*
 * Opens the numbered device nodes of one kernel driver and passes ioctl, read and write calls to
 * them after checking index and descriptor. Construct does the start-up in order: test for node 0,
 * load the module if allowed, raise the interrupt thread, open the nodes. The first failure stops
 * it and goes to m_status and the caller's record. All methods share m_fd, where -1 marks a closed
 * node. The destructor closes nothing, so CloseAll must be called before the object goes.
 */
#include "DriverFrontEnd.h"

#include "DeviceLog.h"
#include "DeviceOps.h"
#include "ZoltLinuxTools.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace Qrv::Device {

using namespace Qrv::ZoltLinuxTools;

DriverFrontEnd::DriverFrontEnd(const DriverTraits& traits) : m_traits(traits), m_boardType(GetZoltBoardType()) {}

bool DriverFrontEnd::IsOpen(int index) const
{
    // The index test has to come first. It checks against nbDevice only, so the traits must keep
    // that at or below the six entries of m_fd.
    return ValidIndex(index) && m_fd[index] >= 0;
}

std::string DriverFrontEnd::NodePath(int index) const
{
    char path[64];
    std::snprintf(path, sizeof path, WZD_DEVICE_PATH_FORMAT, m_traits.deviceName, index);
    return path;
}

void DriverFrontEnd::Log(int level, const char* text) const
{
    LogText(level, "%s", text);
}

void DriverFrontEnd::LogStep(int level, const char* text) const
{
    LogText(level, "In %s() - %s", m_traits.className, text);
}

int DriverFrontEnd::RaiseInterruptThread(bool olderBoardName)
{
    // Without an interrupt there is no thread to raise, which counts as success.
    if (m_traits.irq < 0)
        return 0;
    int result;
    if (olderBoardName) {
        char name[64];
        std::snprintf(name, sizeof name, "(irq/%d-%s)", m_traits.irq, m_traits.deviceName);
        // Cleared so that an EPERM left by an earlier call is not taken for the reason of this
        // failure.
        errno = 0;
        result = SetPriorityFromName(name, m_traits.priority);
    } else {
        errno = 0;
        result = SetPriorityFromPartialName("wm4", 97);
    }
    if (result != 0 && errno == EPERM) {
        // Without the right to change priorities the driver still works,
        // only with the kernel's default for its interrupt thread.
        LogStep(LOG_WARNING, "interrupt thread priority refused (EPERM), kept as it is");
        return 0;
    }
    return result;
}

void DriverFrontEnd::Construct(DRIVERAPIPARAM* param, unsigned long initializeRequest)
{
    LogText(LOG_WARNING, "Enter In %s()", m_traits.className);
    // Without a record nothing is opened and m_status keeps its initial 9.
    if (param == nullptr) {
        LogText(LOG_WARNING, "Exit From %s()", m_traits.className);
        return;
    }
    const bool olderBoard = m_boardType == 0;
    bool loaded = false;
    int status = 0;
    const std::string node0 = NodePath(0);
    // Lets the ENOENT test below judge this access call alone.
    errno = 0;
    if (DeviceOps().Access(node0.c_str(), F_OK) == 0) {
        // The node is missing here. Loading is tried only for ENOENT, and on the newer board only
        // with loadsOnPcie; otherwise the status is 13, unless the traits ask to try opening
        // anyway.
        status = RaiseInterruptThread(olderBoard);
    } else if ((!olderBoard && !m_traits.loadsOnPcie) || errno != ENOENT) {
        if (!m_traits.opensWhenUnloadable)
            status = 13;
    } else {
        char command[128];
        std::snprintf(command, sizeof command, "modprobe -s %s", m_traits.module);
        LogStep(LOG_ERR, command);
        const int result = RunAsRoot({"modprobe", "-s", m_traits.module});
        if (result < 0) {
            status = result;
        } else {
            loaded = true;
            NoteModuleLoaded(m_traits.module);
            status = RaiseInterruptThread(true);
        }
    }
    // Stops at the first failure and leaves the nodes opened so far open, for CloseAll to release.
    for (int index = 0; status == 0 && index < m_traits.nbDevice; ++index) {
        status = OpenNode(index);
        // Only a module loaded just now is initialized, after node 0 opens and before node 1 does.
        if (status == 0 && index == 0 && loaded) {
            uint32_t zero = 0;
            status = Ioctl(0, initializeRequest, &zero);
        }
    }
    m_status = status;
    param->Status_S32 = status;
    LogText(LOG_WARNING, "Exit From %s()", m_traits.className);
}

int DriverFrontEnd::ForceUnload(const DriverTraits& traits)
{
    char path[64];
    std::snprintf(path, sizeof path, WZD_DEVICE_PATH_FORMAT, traits.deviceName, 0);
    const int present = DeviceOps().Access(path, F_OK);
    if (present != 0)
        return present;
    // A module that was there before this run belongs to whoever loaded it.
    if (!WasModuleLoadedByThisRun(traits.module)) {
        LogText(LOG_WARNING, "In %s() - module %s not loaded by this run, left loaded", traits.className,
                traits.module);
        return 0;
    }
    const int result = RunAsRoot({"rmmod", traits.module});
    // Noted only on success, so a failed unload can be tried again.
    if (result == 0)
        NoteModuleUnloaded(traits.module);
    return result;
}

int DriverFrontEnd::OpenNode(int index)
{
    if (!ValidIndex(index))
        return 22;
    // Opening twice would overwrite the descriptor and leak it.
    if (m_fd[index] >= 0)
        return 24;
    const int fd = DeviceOps().Open(NodePath(index).c_str(), O_RDWR);
    if (fd < 0)
        return 24;
    m_fd[index] = fd;
    return 0;
}

int DriverFrontEnd::CloseNode(int index)
{
    if (!ValidIndex(index))
        return 22;
    if (m_fd[index] < 0)
        return 24;
    DeviceOps().Close(m_fd[index]);
    // Reset so that a second close cannot hit a descriptor number reused elsewhere.
    m_fd[index] = -1;
    return 0;
}

int DriverFrontEnd::Ioctl(int index, unsigned long request, void* record)
{
    if (record == nullptr || !ValidIndex(index))
        return 22;
    if (m_fd[index] < 0)
        return 9;
    return DeviceOps().Ioctl(m_fd[index], request, record);
}

// Errors are negative here, unlike in Ioctl, so they cannot be mistaken for a byte count.
ssize_t DriverFrontEnd::ReadNode(int index, std::size_t length, void* buffer)
{
    if (!ValidIndex(index) || length == 0 || buffer == nullptr)
        return -22;
    if (m_fd[index] < 0)
        return -9;
    return DeviceOps().Read(m_fd[index], buffer, length);
}

ssize_t DriverFrontEnd::WriteNode(int index, std::size_t length, const void* data)
{
    if (!ValidIndex(index) || length == 0 || data == nullptr)
        return -22;
    if (m_fd[index] < 0)
        return -9;
    return DeviceOps().Write(m_fd[index], data, length);
}

void DriverFrontEnd::CloseAll(bool shutdown, unsigned long shutdownRequest)
{
    // The request needs node 0 open, so it precedes the closing loop. Results of CloseNode are
    // ignored, which lets this run after a partial construction.
    if (shutdown && m_fd[0] >= 0) {
        uint32_t zero = 0;
        DeviceOps().Ioctl(m_fd[0], shutdownRequest, &zero);
    }
    for (int index = 0; index < m_traits.nbDevice; ++index)
        CloseNode(index);
}

} // namespace Qrv::Device
