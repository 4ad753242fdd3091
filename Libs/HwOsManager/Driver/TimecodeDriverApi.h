/*
 * Declares the single-instance front end of the timecode driver: static members obtain, release or
 * unload it, and the per-device calls take the index of a node.
 */
#pragma once
// Front end of the longitudinal timecode driver.
#include "DriverFrontEnd.h"

class TimecodeDriverApi : public Qrv::Device::DriverFrontEnd {
public:
    explicit TimecodeDriverApi(TIMECODEDRIVERAPIPARAM* param);
    ~TimecodeDriverApi() override;

    static TimecodeDriverApi* S_GetInstance();
    static void S_ReleaseInstance(bool shutdown);
    static int S_ForceUnload();
    static const Qrv::Device::DriverTraits Traits;

    int CloseInstance(bool shutdown);
    int OpenDevice(int index, TIMECODE_OPENDEVICE* record);
    int CloseDevice(int index, TIMECODE_CLOSEDEVICE* record);

    int GetVersion(int index, TIMECODE_GETVERSION_IOCTL* record);
    int GetConfig(int index, TIMECODE_GETDEVICECONFIG_IOCTL* record);
    int GetInfo(int index, TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL* record);
    int SetupDevice(int index, TIMECODE_SETUPDEVICE_IOCTL* record);
    // Plain read and write of timecode records; the time-out is not used.
    int ReadData(int index, unsigned timeoutMs, unsigned length, void* buffer);
    int WriteData(int index, unsigned timeoutMs, unsigned length, const void* data);

    // The single instance and the shutdown choice its destructor reads; a destructor takes no
    // arguments, so the choice has to be stored before the delete.
    static TimecodeDriverApi* S_mpTimecodeDriverApiInstance_O;
    static bool S_mDoDeviceShutdown_B;
};
