/*
 * Drives the timecode device through the shared DriverFrontEnd base: it supplies the driver's
 * traits and ioctl numbers, while opening, reading, writing and the life of the single instance
 * are left to base helpers. Callers take the instance from S_GetInstance(), open a node by index,
 * then send records or data to that index. The destructor takes its shutdown choice from a static
 * flag, which S_ReleaseInstance() hands to the release helper together with the caller's choice.
 */
#include "TimecodeDriverApi.h"

#include "Permissions.h"

using namespace Qrv::Device;

const DriverTraits TimecodeDriverApi::Traits{"TimecodeDriverApi", WZD_TIMECODE_NAME, "kmd_timecode", 1, -1, 0, false, true};
TimecodeDriverApi* TimecodeDriverApi::S_mpTimecodeDriverApiInstance_O = nullptr;
bool TimecodeDriverApi::S_mDoDeviceShutdown_B = false;

TimecodeDriverApi::TimecodeDriverApi(TIMECODEDRIVERAPIPARAM* param) : DriverFrontEnd(Traits)
{
    Construct(param, IOCTL_TIMECODE_INITIALIZE);
}

TimecodeDriverApi::~TimecodeDriverApi()
{
    CloseInstance(S_mDoDeviceShutdown_B);
}

TimecodeDriverApi* TimecodeDriverApi::S_GetInstance()
{
    return GetSingleton(S_mpTimecodeDriverApiInstance_O, S_mDoDeviceShutdown_B);
}

void TimecodeDriverApi::S_ReleaseInstance(bool shutdown)
{
    ReleaseSingleton(S_mpTimecodeDriverApiInstance_O, S_mDoDeviceShutdown_B, shutdown);
}

int TimecodeDriverApi::S_ForceUnload()
{
    return ForceUnload(Traits);
}

int TimecodeDriverApi::CloseInstance(bool shutdown)
{
    CloseAll(shutdown, IOCTL_TIMECODE_SHUTDOWN);
    // The nodes are closed first, since a module still held by an open node cannot be unloaded.
    // The unload's result is dropped and 0 returned.
    if (shutdown)
        S_ForceUnload();
    return 0;
}

int TimecodeDriverApi::OpenDevice(int index, TIMECODE_OPENDEVICE* record)
{
    // 22 is EINVAL. The record is only checked for null; the index alone selects the node.
    return record == nullptr ? 22 : OpenNode(index);
}

int TimecodeDriverApi::CloseDevice(int index, TIMECODE_CLOSEDEVICE* record)
{
    return record == nullptr ? 22 : CloseNode(index);
}

int TimecodeDriverApi::GetVersion(int index, TIMECODE_GETVERSION_IOCTL* record)
{
    return Ioctl(index, IOCTL_TIMECODE_GETVERSION, record);
}

int TimecodeDriverApi::GetConfig(int index, TIMECODE_GETDEVICECONFIG_IOCTL* record)
{
    return Ioctl(index, IOCTL_TIMECODE_GETDEVICECONFIG, record);
}

int TimecodeDriverApi::GetInfo(int index, TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL* record)
{
    return Ioctl(index, IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, record);
}

int TimecodeDriverApi::SetupDevice(int index, TIMECODE_SETUPDEVICE_IOCTL* record)
{
    return Ioctl(index, IOCTL_TIMECODE_SETUPDEVICE, record);
}

int TimecodeDriverApi::ReadData(int index, unsigned, unsigned length, void* buffer)
{
    return static_cast<int>(ReadNode(index, length, buffer));
}

int TimecodeDriverApi::WriteData(int index, unsigned, unsigned length, const void* data)
{
    return static_cast<int>(WriteNode(index, length, data));
}
