/*
 * Opens the shared RAM driver's node, maps its memory window and obtains I/O access, then
 * exchanges commands with the microcode by writing into that window and polling a status byte. The
 * constructor loads the kernel module if needed and goes through OpenDevice, which fills the
 * descriptor, the config and the window pointer the later calls depend on. The window is also
 * published through the lock-guarded proxy and a process-wide pointer; CloseDevice withdraws both
 * before unmapping.
 */
#include "ComramDriverApi.h"

#include "DeviceClock.h"
#include "DeviceLog.h"
#include "DeviceOps.h"
#include "Permissions.h"
#include "PortIo.h"
#include "ZoltLinuxTools.h"

#include <HwOsBase/ComramWindow.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

using namespace Qrv::Device;
using Qrv::ZoltLinuxTools::Permissions;

const DriverTraits ComramDriverApi::Traits{"ComramDriverApi", WZD_COMRAM_NAME, "kmd_comram", 1, -1, 0, false, false};
ComramDriverApi* ComramDriverApi::S_mpComramDriverApiInstance_O = nullptr;
bool ComramDriverApi::S_mDoDeviceShutdown_B = false;

namespace {

// Two ports from 0x70, so 0x70 and 0x71; requested on boards whose type is not 0.
constexpr unsigned long PcieIoPort = 0x70;
constexpr unsigned long PcieIoCount = 2;

// The acquire load keeps a polling loop reading memory afresh, and keeps reads of the reply from
// moving ahead of the status that announces it.
std::uint8_t LoadByte(_MMAP_COMRAM* window, std::size_t offset)
{
    return std::atomic_ref<std::uint8_t>(reinterpret_cast<std::uint8_t*>(window)[offset]).load(std::memory_order_acquire);
}

// The release store keeps earlier writes to the window, such as the command's input, from moving
// behind this byte.
void StoreByte(_MMAP_COMRAM* window, std::size_t offset, std::uint8_t value)
{
    std::atomic_ref<std::uint8_t>(reinterpret_cast<std::uint8_t*>(window)[offset]).store(value, std::memory_order_release);
}

} // namespace

ComramDriverApi::ComramDriverApi(COMRAMDRIVERAPIPARAM* param) : DriverFrontEnd(Traits), m_proxy(std::make_shared<ComramProxy>())
{
    LogText(LOG_WARNING, "Enter In ComramDriverApi()");
    // Without a record to report into, nothing is opened.
    if (param == nullptr) {
        LogText(LOG_WARNING, "Exit From ComramDriverApi()");
        return;
    }
    int status = 0;
    bool loaded = false;
    errno = 0;
    // Only a missing node on board type 0 leads to modprobe; any other access failure ends as 13
    // without an open.
    if (DeviceOps().Access(NodePath(0).c_str(), F_OK) != 0) {
        if (m_boardType == 0 && errno == ENOENT) {
            LogStep(LOG_ERR, "modprobe -s kmd_comram");
            status = Qrv::ZoltLinuxTools::RunAsRoot({"modprobe", "-s", Traits.module});
            if (status == 0)
                NoteModuleLoaded(Traits.module);
            if (status > 0)
                status = 0; // the open below reports a node that did not appear
            loaded = status == 0;
        } else {
            status = 13;
        }
    }
    if (status == 0) {
        COMRAM_OPENDEVICE open{0};
        // Without a node or without the whole window the front end is of no
        // use to anyone: every open failure fails construction.
        status = OpenDevice(0, &open);
        // The initialize call is made only when this constructor ran modprobe, not for a node that
        // was already there.
        if (status == 0 && loaded) {
            uint32_t zero = 0;
            status = Ioctl(0, IOCTL_COMRAM_INITIALIZE, &zero);
        }
    }
    m_status = status;
    param->Status_S32 = status;
    LogText(LOG_WARNING, "Exit From ComramDriverApi()");
}

ComramDriverApi::~ComramDriverApi()
{
    // A destructor takes no argument, so the shutdown choice reaches it through the static flag.
    CloseInstance(S_mDoDeviceShutdown_B);
}

ComramDriverApi* ComramDriverApi::S_GetInstance()
{
    return GetSingleton(S_mpComramDriverApiInstance_O, S_mDoDeviceShutdown_B);
}

void ComramDriverApi::S_ReleaseInstance(bool shutdown)
{
    ReleaseSingleton(S_mpComramDriverApiInstance_O, S_mDoDeviceShutdown_B, shutdown);
}

int ComramDriverApi::S_ForceUnload()
{
    return ForceUnload(Traits);
}

int ComramDriverApi::CloseInstance(bool shutdown)
{
    // The shutdown request needs the open descriptor, so it precedes CloseDevice; the unload
    // follows it, since an open node keeps the module in use.
    if (shutdown && m_fd[0] >= 0) {
        uint32_t zero = 0;
        DeviceOps().Ioctl(m_fd[0], IOCTL_COMRAM_SHUTDOWN, &zero);
    }
    COMRAM_CLOSEDEVICE close{0};
    CloseDevice(0, &close);
    if (shutdown)
        S_ForceUnload();
    return 0;
}

// ioperm needs privilege and acts on the calling thread; turnOn 0 withdraws the ports again.
int ComramDriverApi::GrantPorts(unsigned long from, unsigned long count, int turnOn)
{
    return Permissions::GetInstance().WithPrivileges([&] { return DeviceOps().Ioperm(from, count, turnOn); });
}

// Returns 22 for a bad argument, 24 when already open or when the open fails, 18 when a window
// cannot be mapped, otherwise the result of the config request or port grant.
int ComramDriverApi::OpenDevice(int index, COMRAM_OPENDEVICE* record)
{
    if (record == nullptr || index != 0)
        return 22;
    if (m_fd[0] >= 0)
        return 24;
    const int fd = DeviceOps().Open(NodePath(0).c_str(), O_RDWR);
    if (fd < 0)
        return 24;
    // Stored before the steps that can fail, so CloseDevice can still release the descriptor after
    // a partial open.
    m_fd[0] = fd;
    const int config = DeviceOps().Ioctl(fd, IOCTL_COMRAM_GETDEVICECONFIG, &m_config);
    if (config != 0)
        return config;

    // Zone 0 describes the shared RAM, zone 1 the I/O range; for a mapping, the zone's base is
    // passed as the mmap offset.
    const DriverZone& memory = m_config.pZone_X[0];
    const DriverZone& io = m_config.pZone_X[1];
    void* window = MAP_FAILED;
    // Every module indexes the whole 32 KB window: a shorter zone is refused.
    if (memory.Length_U32 >= sizeof(_MMAP_COMRAM))
        window = DeviceOps().Mmap(memory.Length_U32, PROT_READ | PROT_WRITE, MAP_SHARED, fd, memory.Base_U32);
    if (window == MAP_FAILED) {
        ComramProxy::LockedComram lock(*m_proxy);
        lock.Set(nullptr);
        m_window = nullptr;
        LogStep(LOG_ERR, "the shared RAM window cannot be mapped");
        return 18;
    }
    m_window = static_cast<_MMAP_COMRAM*>(window);

    int granted = m_boardType == 0 ? GrantPorts(io.Base_U32, io.Length_U32, 1) : GrantPorts(PcieIoPort, PcieIoCount, 1);
    if (granted != 0 && errno == EPERM) {
        // Without the right the ports read 0xFF; the window still works.
        LogStep(LOG_WARNING, "I/O port access refused (EPERM)");
        granted = 0;
    }
    {
        ComramProxy::LockedComram lock(*m_proxy);
        lock.Set(m_window);
    }
    ZoltSetComramWindow(m_window);
    // Board type 0 is finished here, as it uses ports alone; the others go on to map the I/O
    // window, but only after a grant that succeeded or was refused with EPERM.
    if (m_boardType == 0 || granted != 0)
        return granted;

    // A window of N bytes ends at offset N - 1, hence the length must exceed HighestPort, not just
    // equal it.
    void* ioWindow = MAP_FAILED;
    // The window must reach the highest port the system addresses.
    if (io.Length_U32 > HighestPort)
        ioWindow = DeviceOps().Mmap(io.Length_U32, PROT_READ | PROT_WRITE, MAP_SHARED, fd, io.Base_U32);
    if (ioWindow == MAP_FAILED) {
        m_ioWindow = nullptr;
        LogStep(LOG_ERR, "the I/O window cannot be mapped");
        return 18;
    }
    m_ioWindow = static_cast<volatile uint8_t*>(ioWindow);
    return 0;
}

int ComramDriverApi::CloseDevice(int index, COMRAM_CLOSEDEVICE* record)
{
    if (record == nullptr || index != 0)
        return 22;
    if (m_fd[0] < 0)
        return 24;
    {
        // Taking the lock waits for a reader that still holds the window; later ones find null, so
        // the unmapping below cannot pull memory from under them.
        ComramProxy::LockedComram lock(*m_proxy);
        lock.Set(nullptr);
    }
    // The process-wide pointer is cleared only if it still names this window, leaving one set by
    // someone else alone.
    if (m_window != nullptr) {
        if (ZoltGetComramWindow() == m_window)
            ZoltSetComramWindow(nullptr);
        DeviceOps().Munmap(m_window, m_config.pZone_X[0].Length_U32);
        m_window = nullptr;
    }
    if (m_boardType != 0) {
        if (m_ioWindow != nullptr)
            DeviceOps().Munmap(const_cast<uint8_t*>(m_ioWindow), m_config.pZone_X[1].Length_U32);
        m_ioWindow = nullptr;
    } else if (m_config.pZone_X[1].Length_U32 != 0) {
        GrantPorts(m_config.pZone_X[1].Base_U32, m_config.pZone_X[1].Length_U32, 0);
    }
    DeviceOps().Close(m_fd[0]);
    m_fd[0] = -1;
    return 0;
}

int ComramDriverApi::GetVersion(int index, COMRAM_GETVERSION_IOCTL* record)
{
    return Ioctl(index, IOCTL_COMRAM_GETVERSION, record);
}

int ComramDriverApi::GetConfig(int index, COMRAM_GETDEVICECONFIG_IOCTL* record)
{
    return Ioctl(index, IOCTL_COMRAM_GETDEVICECONFIG, record);
}

int ComramDriverApi::GetInfo(int index, uint8_t* record)
{
    return Ioctl(index, IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, record);
}

int ComramDriverApi::SetTestDebugParam(int index, uint8_t* record)
{
    return Ioctl(index, IOCTL_COMRAM_SETTESTDEBUGPARAM, record);
}

// The time-out argument is ignored; the request goes straight to the node.
int ComramDriverApi::ReadData(int index, unsigned, unsigned length, void* buffer)
{
    return static_cast<int>(ReadNode(index, length, buffer));
}

int ComramDriverApi::WriteData(int index, unsigned, unsigned length, const void* data)
{
    return static_cast<int>(WriteNode(index, length, data));
}

// Errors are negative here because a non-negative result is the new position; whence 0 to 2 are
// SEEK_SET, SEEK_CUR and SEEK_END.
int ComramDriverApi::SetSeekPos(int index, long offset, int whence)
{
    if (index != 0 || whence < 0 || whence > 2)
        return -22;
    if (m_fd[0] < 0)
        return -9;
    return static_cast<int>(DeviceOps().Lseek(m_fd[0], offset, whence));
}

// The pointer is borrowed and dies with CloseDevice.
int ComramDriverApi::GetComramPointer(int index, _MMAP_COMRAM volatile** window)
{
    if (index != 0 || window == nullptr)
        return 22;
    if (m_fd[0] < 0 || m_window == nullptr)
        return 9;
    *window = m_window;
    return 0;
}

// On board type 0 this succeeds with a null pointer, since no I/O window is mapped there; callers
// must check the pointer as well as the result.
int ComramDriverApi::GetBaseIsaIoPointer(int index, unsigned char volatile** ioWindow)
{
    if (index != 0 || ioWindow == nullptr)
        return 22;
    if (m_fd[0] < 0)
        return 9;
    *ioWindow = m_ioWindow;
    return 0;
}

// Returns the status byte of the last round, or 22 or 13 when the call is refused before the
// window is touched. With a status still pending or busy, the time ran out.
int ComramDriverApi::ExecuteCommand(PC_COMMANDS_INTERFACE commandInterface, UCODE_CMD command, unsigned timeoutMs,
                                    unsigned repetitions, unsigned inLength, const unsigned char* inData,
                                    unsigned* replyLength, unsigned char* reply)
{
    if (commandInterface > 2)
        return 22;
    if (m_window == nullptr || repetitions == 0)
        return 13;
    const std::size_t zone = commandInterface == 2 ? COMRAM_ZONE1_OFFSET : COMRAM_MAILBOX_OFFSET;
    const std::size_t dataOffset = commandInterface == 0 ? 2 : 4;
    // Interface 0 has two bytes more room than the others, as its data starts at byte 2 instead of
    // 4.
    const std::size_t room = COMRAM_ZONE_SIZE - dataOffset;
    const bool withInput = inLength != 0 && inData != nullptr;
    // *replyLength is input only: the number of bytes to copy, not updated with what the microcode
    // wrote.
    const bool withReply = reply != nullptr && replyLength != nullptr && *replyLength != 0;
    if ((withInput && inLength > room) || (withReply && *replyLength > room))
        return 22;

    auto* bytes = reinterpret_cast<std::uint8_t*>(m_window);
    std::uint8_t status = 0;
    // Each round is a full exchange whatever the previous status was; a later successful round
    // overwrites the reply.
    for (unsigned round = 0; round < repetitions; ++round) {
        if (withInput)
            std::memcpy(bytes + zone + dataOffset, inData, inLength);
        // The order matters: input, command, pending mark, and the doorbell last, so the microcode
        // is not rung before the request is complete. Marking pending after the doorbell could
        // wipe out a quick answer.
        StoreByte(m_window, zone + COMRAM_ZONE_COMMAND, command);
        StoreByte(m_window, zone + COMRAM_ZONE_STATUS, COMRAM_STATUS_PENDING);
        StoreByte(m_window, COMRAM_DOORBELL_OFFSET, 1);
        const std::uint32_t start = Clock().NowMs();
        status = LoadByte(m_window, zone + COMRAM_ZONE_STATUS);
        // Polls without sleeping; a time-out of 0 means the status is read just once.
        while ((status == COMRAM_STATUS_PENDING || status == COMRAM_STATUS_BUSY) && timeoutMs != 0 &&
               ElapsedMs(start, Clock().NowMs()) < timeoutMs)
            status = LoadByte(m_window, zone + COMRAM_ZONE_STATUS);
        if (status == 0 && withReply)
            std::memcpy(reply, bytes + zone + dataOffset, *replyLength);
    }
    // Command in the high byte, status in the low: command 0x12 with status 0x05 gives 0x1205.
    // Refused calls leave the previous value.
    m_lastCmdAndStatus = static_cast<uint16_t>((command << 8) | status);
    return status;
}
