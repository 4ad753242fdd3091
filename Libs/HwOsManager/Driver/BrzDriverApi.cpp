/*
 * Keeps one front end for the board's driver node and, beside it, the shared RAM front end and a
 * pointer to its window, all in static members. S_GetInstance takes them in that order and
 * S_ReleaseInstance gives up the shared RAM first. The record calls go to the driver as ioctls on
 * a node, while the version query goes through the shared RAM mailbox and the reset writes a byte
 * of the window. Those two therefore need S_GetInstance to have succeeded and return 13 without
 * it.
 */
#include "BrzDriverApi.h"

#include "ComramDriverApi.h"
#include "DeviceClock.h"
#include "DeviceOps.h"
#include "Permissions.h"

#include <atomic>

using namespace Qrv::Device;

const DriverTraits BrzDriverApi::Traits{"BrzDriverApi", WZD_BRZ_NAME, "kmd_brz", 1, -1, 0, true, false};
BrzDriverApi* BrzDriverApi::S_mpBrzDriverApiInstance_O = nullptr;
bool BrzDriverApi::S_mDoDeviceShutdown_B = false;
ComramDriverApi* BrzDriverApi::S_mpComramDriverApiInstance_O = nullptr;
_MMAP_COMRAM volatile* BrzDriverApi::S_mpBaseComramMemory_X = nullptr;

namespace {
constexpr UCODE_CMD SystemVersionCommand = 160;
constexpr unsigned SystemVersionLength = 168;
// The record of command 160 is read from byte 4 of the mailbox, as the
// microcode command interface reads it: the mailbox with data from byte 4.
constexpr PC_COMMANDS_INTERFACE SystemVersionInterface = 1;
} // namespace

BrzDriverApi::BrzDriverApi(BRZDRIVERAPIPARAM* param) : DriverFrontEnd(Traits)
{
    Construct(param, IOCTL_BRZ_INITIALIZE);
}

BrzDriverApi::~BrzDriverApi()
{
    // A destructor takes no argument, so the choice to shut the device down comes from the static
    // flag that is also handed to GetSingleton and ReleaseSingleton.
    CloseInstance(S_mDoDeviceShutdown_B);
}

BrzDriverApi* BrzDriverApi::S_GetInstance()
{
    if (S_mpBrzDriverApiInstance_O != nullptr)
        return S_mpBrzDriverApiInstance_O;
    if (GetSingleton(S_mpBrzDriverApiInstance_O, S_mDoDeviceShutdown_B) == nullptr)
        return nullptr;
    S_mpComramDriverApiInstance_O = ComramDriverApi::S_GetInstance();
    _MMAP_COMRAM volatile* window = nullptr;
    // A front end without its window is not handed out: both are released with the shutdown flag
    // set and the caller gets null.
    if (S_mpComramDriverApiInstance_O == nullptr || S_mpComramDriverApiInstance_O->GetComramPointer(0, &window) != 0) {
        S_ReleaseInstance(true);
        return nullptr;
    }
    // Published only after GetComramPointer returned 0, so ResetBrzCpu does not see a pointer from
    // a failed call.
    S_mpBaseComramMemory_X = window;
    return S_mpBrzDriverApiInstance_O;
}

void BrzDriverApi::S_ReleaseInstance(bool shutdown)
{
    ComramDriverApi::S_ReleaseInstance(shutdown);
    // Cleared along with the release, so a later GetuCodeVersion returns 13 instead of calling a
    // released object.
    S_mpComramDriverApiInstance_O = nullptr;
    ReleaseSingleton(S_mpBrzDriverApiInstance_O, S_mDoDeviceShutdown_B, shutdown);
    S_mpBaseComramMemory_X = nullptr;
}

int BrzDriverApi::S_ForceUnload()
{
    return ForceUnload(Traits);
}

int BrzDriverApi::CloseInstance(bool shutdown)
{
    // The nodes are closed before the unload, because a kernel module is normally not removable
    // while in use. The unload's result is dropped and 0 is returned either way.
    CloseAll(shutdown, IOCTL_BRZ_SHUTDOWN);
    if (shutdown)
        S_ForceUnload();
    return 0;
}

int BrzDriverApi::OpenNode(int index)
{
    const int opened = DriverFrontEnd::OpenNode(index);
    if (opened != 0)
        return opened;
    // Each successful open refreshes m_config, and the result of that query becomes the result of
    // the open.
    return DeviceOps().Ioctl(m_fd[index], IOCTL_BRZ_GETDEVICECONFIG, &m_config);
}

int BrzDriverApi::OpenDevice(int index, BRZ_OPENDEVICE* record)
{
    // The record is only tested for null, which gives 22 (EINVAL); nothing is read from it or
    // written to it.
    return record == nullptr ? 22 : OpenNode(index);
}

int BrzDriverApi::CloseDevice(int index, BRZ_CLOSEDEVICE* record)
{
    return record == nullptr ? 22 : CloseNode(index);
}

int BrzDriverApi::GetVersion(int index, BRZ_GETVERSION_IOCTL* record)
{
    return Ioctl(index, IOCTL_BRZ_GETVERSION, record);
}

int BrzDriverApi::GetConfig(int index, BRZ_GETDEVICECONFIG_IOCTL* record)
{
    return Ioctl(index, IOCTL_BRZ_GETDEVICECONFIG, record);
}

int BrzDriverApi::GetInfo(int index, uint8_t* record)
{
    return Ioctl(index, IOCTL_BRZ_GETDRIVERLIVEINFORMATION, record);
}

int BrzDriverApi::SetTestDebugParam(int index, uint8_t* record)
{
    return Ioctl(index, IOCTL_BRZ_SETTESTDEBUGPARAM, record);
}

int BrzDriverApi::ReadData(int index, unsigned, unsigned length, void* buffer)
{
    return static_cast<int>(ReadNode(index, length, buffer));
}

int BrzDriverApi::WriteData(int index, unsigned, unsigned length, const void* data)
{
    return static_cast<int>(WriteNode(index, length, data));
}

int BrzDriverApi::GetuCodeVersion(SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS* record)
{
    if (record == nullptr)
        return 22;
    if (S_mpComramDriverApiInstance_O == nullptr)
        return 13;
    // Passed by address, so it has to be a variable and not the constant itself.
    unsigned length = SystemVersionLength;
    return S_mpComramDriverApiInstance_O->ExecuteCommand(SystemVersionInterface, SystemVersionCommand, 500, 3, 0,
                                                         nullptr, &length, reinterpret_cast<unsigned char*>(record));
}

int BrzDriverApi::ResetBrzCpu()
{
    if (S_mpBaseComramMemory_X == nullptr)
        return 13;
    auto* bytes = const_cast<std::uint8_t*>(reinterpret_cast<volatile std::uint8_t*>(S_mpBaseComramMemory_X));
    // The atomic reference is made on a plain byte, so volatile is cast away and the release
    // stores do the writing.
    std::atomic_ref<std::uint8_t> reset(bytes[COMRAM_RESET_OFFSET]);
    reset.store(1, std::memory_order_release);
    Clock().SleepMs(40);
    reset.store(0, std::memory_order_release);
    Clock().SleepMs(100);
    m_commandInterface = 0;
    return 0;
}
