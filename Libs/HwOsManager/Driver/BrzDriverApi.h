#pragma once
// Front end of the main video I/O board's driver: its node, the microcode
// version query and the reset of the board processor, both through the
// shared RAM front end it holds.
#include "DriverFrontEnd.h"

#include <HwOsBase/ComRam.h>

struct SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS;
class ComramDriverApi;

class BrzDriverApi : public Qrv::Device::DriverFrontEnd {
public:
    explicit BrzDriverApi(BRZDRIVERAPIPARAM* param);
    ~BrzDriverApi() override;

    // Also takes the shared RAM front end and its window; null when any of
    // the three is missing.
    static BrzDriverApi* S_GetInstance();
    // Releases the shared RAM front end with the same flag, then itself.
    static void S_ReleaseInstance(bool shutdown);
    static int S_ForceUnload();
    static const Qrv::Device::DriverTraits Traits;

    int CloseInstance(bool shutdown);
    int OpenDevice(int index, BRZ_OPENDEVICE* record);
    int CloseDevice(int index, BRZ_CLOSEDEVICE* record);

    int GetVersion(int index, BRZ_GETVERSION_IOCTL* record);
    int GetConfig(int index, BRZ_GETDEVICECONFIG_IOCTL* record);
    int GetInfo(int index, uint8_t* record);
    int SetTestDebugParam(int index, uint8_t* record);
    int ReadData(int index, unsigned timeoutMs, unsigned length, void* buffer);
    int WriteData(int index, unsigned timeoutMs, unsigned length, const void* data);

    // Microcode command 160: the 168-byte system version record.
    int GetuCodeVersion(SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS* record);
    // Holds the board processor in reset for 40 ms, then lets it run and
    // waits 100 ms. 0 after the reset, 13 when the window is unknown.
    int ResetBrzCpu();
    uint8_t CommandInterface() const { return m_commandInterface; }

    static BrzDriverApi* S_mpBrzDriverApiInstance_O;
    static bool S_mDoDeviceShutdown_B;
    static ComramDriverApi* S_mpComramDriverApiInstance_O;
    static _MMAP_COMRAM volatile* S_mpBaseComramMemory_X;

protected:
    int OpenNode(int index) override;

private:
    BRZ_GETDEVICECONFIG_IOCTL m_config{};
    uint8_t m_commandInterface = 0;
};
