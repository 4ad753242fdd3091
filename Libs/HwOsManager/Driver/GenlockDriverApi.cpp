/*
 * Passes field interrupt, video standard and status requests to the genlock driver through the
 * DriverFrontEnd base. Apart from opening and closing, each request call is a plain hand-over of
 * index and record to the base's Ioctl, whose result comes back unchanged. The static pointer and
 * shutdown flag are shared by the singleton calls, and the destructor reads the flag to choose how
 * to close.
 */
#include "GenlockDriverApi.h"

#include "Permissions.h"

using namespace Qrv::Device;

const DriverTraits GenlockDriverApi::Traits{"GenlockDriverApi", WZD_GENLOCK_NAME, "kmd_genlock", 1, 11, 97, false, false};
GenlockDriverApi* GenlockDriverApi::S_mpGenlockDriverApiInstance_O = nullptr;
bool GenlockDriverApi::S_mDoDeviceShutdown_B = false;

GenlockDriverApi::GenlockDriverApi(GENLOCKDRIVERAPIPARAM* param) : DriverFrontEnd(Traits)
{
    Construct(param, IOCTL_GENLOCK_INITIALIZE);
}

GenlockDriverApi::~GenlockDriverApi()
{
    CloseInstance(S_mDoDeviceShutdown_B);
}

GenlockDriverApi* GenlockDriverApi::S_GetInstance()
{
    return GetSingleton(S_mpGenlockDriverApiInstance_O, S_mDoDeviceShutdown_B);
}

void GenlockDriverApi::S_ReleaseInstance(bool shutdown)
{
    ReleaseSingleton(S_mpGenlockDriverApiInstance_O, S_mDoDeviceShutdown_B, shutdown);
}

int GenlockDriverApi::S_ForceUnload()
{
    return ForceUnload(Traits);
}

int GenlockDriverApi::CloseInstance(bool shutdown)
{
    // Nodes are closed before the unload, since a Linux module normally stays in use while one of
    // its nodes is open.
    CloseAll(shutdown, IOCTL_GENLOCK_SHUTDOWN);
    if (shutdown)
        S_ForceUnload();
    return 0;
}

int GenlockDriverApi::OpenDevice(int index, GENLOCK_OPENDEVICE* record)
{
    // The record is only tested for null; its contents are not used, here or in CloseDevice.
    return record == nullptr ? 22 : OpenNode(index);
}

int GenlockDriverApi::CloseDevice(int index, GENLOCK_CLOSEDEVICE* record)
{
    return record == nullptr ? 22 : CloseNode(index);
}

int GenlockDriverApi::GetVersion(int index, GENLOCK_GETVERSION_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_GETVERSION, record);
}

int GenlockDriverApi::GetConfig(int index, GENLOCK_GETDEVICECONFIG_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_GETDEVICECONFIG, record);
}

int GenlockDriverApi::GetInfo(int index, GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, record);
}

int GenlockDriverApi::WaitForGenlockInterrupt(int index, GENLOCK_WAITFORINTERRUPT_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_WAITFORINTERRUPT, record);
}

int GenlockDriverApi::SetVideoStandard(int index, GENLOCK_SETVIDEOSTANDARD_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_SETVIDEOSTANDARD, record);
}

int GenlockDriverApi::GetHotswapPsuStatus(int index, GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS, record);
}

int GenlockDriverApi::AccessQuadIoRegister(int index, GENLOCK_ACCESSQUADIOREGISTER_IOCTL* record)
{
    return Ioctl(index, IOCTL_GENLOCK_ACCESSQUADIOREGISTER, record);
}

int GenlockDriverApi::GetStatus(int index, GENLOCK_GETSTATUS_IOCTL* record)
{
    // A result other than 0 means the record must not be used; CIOGlk::StatusFromDriver tests for
    // this.
    return Ioctl(index, IOCTL_GENLOCK_GETSTATUS, record);
}
