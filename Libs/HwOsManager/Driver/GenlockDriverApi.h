/*
 * Declares a front end whose request calls take a node index and a driver record, with 0 as the
 * result for success. Callers share one object through S_GetInstance and give it up with
 * S_ReleaseInstance, or construct their own from a parameter record.
 */
#pragma once
// Front end of the genlock driver: field interrupts, video standard and
// genlock status.
#include "DriverFrontEnd.h"

class GenlockDriverApi : public Qrv::Device::DriverFrontEnd {
public:
    explicit GenlockDriverApi(GENLOCKDRIVERAPIPARAM* param);
    ~GenlockDriverApi() override;

    static GenlockDriverApi* S_GetInstance();
    static void S_ReleaseInstance(bool shutdown);
    static int S_ForceUnload();
    static const Qrv::Device::DriverTraits Traits;

    // With shutdown set this also unloads the driver module, which affects other users of the
    // driver, not just this object.
    int CloseInstance(bool shutdown);
    int OpenDevice(int index, GENLOCK_OPENDEVICE* record);
    int CloseDevice(int index, GENLOCK_CLOSEDEVICE* record);

    int GetVersion(int index, GENLOCK_GETVERSION_IOCTL* record);
    int GetConfig(int index, GENLOCK_GETDEVICECONFIG_IOCTL* record);
    int GetInfo(int index, GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL* record);
    int WaitForGenlockInterrupt(int index, GENLOCK_WAITFORINTERRUPT_IOCTL* record);
    int SetVideoStandard(int index, GENLOCK_SETVIDEOSTANDARD_IOCTL* record);
    int GetHotswapPsuStatus(int index, GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL* record);
    int AccessQuadIoRegister(int index, GENLOCK_ACCESSQUADIOREGISTER_IOCTL* record);
    int GetStatus(int index, GENLOCK_GETSTATUS_IOCTL* record);

    static GenlockDriverApi* S_mpGenlockDriverApiInstance_O;
    static bool S_mDoDeviceShutdown_B;
};
