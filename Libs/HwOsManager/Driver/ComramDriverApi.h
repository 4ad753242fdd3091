#pragma once
// Front end of the shared RAM driver: maps the main board's 32 KB window,
// grants the board's I/O ports (older board) or maps the I/O window (PCIe
// board), keeps the window proxy that the log server reads through, and
// runs the synchronous command exchange with the microcode.
#include "DriverFrontEnd.h"

#include <HwOsBase/ComramProxy.h>

#include <cstdint>
#include <memory>

// The microcode command zones: 0 and 1 the mailbox (data from byte 2 and
// from byte 4), 2 the second command zone (data from byte 4).
typedef unsigned PC_COMMANDS_INTERFACE;
typedef unsigned char UCODE_CMD;

class ComramDriverApi : public Qrv::Device::DriverFrontEnd {
public:
    explicit ComramDriverApi(COMRAMDRIVERAPIPARAM* param);
    ~ComramDriverApi() override;

    static ComramDriverApi* S_GetInstance();
    static void S_ReleaseInstance(bool shutdown);
    static int S_ForceUnload();
    static const Qrv::Device::DriverTraits Traits;

    int CloseInstance(bool shutdown);
    int OpenDevice(int index, COMRAM_OPENDEVICE* record);
    int CloseDevice(int index, COMRAM_CLOSEDEVICE* record);

    int GetVersion(int index, COMRAM_GETVERSION_IOCTL* record);
    int GetConfig(int index, COMRAM_GETDEVICECONFIG_IOCTL* record);
    int GetInfo(int index, uint8_t* record);
    int SetTestDebugParam(int index, uint8_t* record);
    int ReadData(int index, unsigned timeoutMs, unsigned length, void* buffer);
    int WriteData(int index, unsigned timeoutMs, unsigned length, const void* data);
    int SetSeekPos(int index, long offset, int whence);

    // 0 with the window; 22 bad argument, 9 when there is no window.
    int GetComramPointer(int index, _MMAP_COMRAM volatile** window);
    int GetBaseIsaIoPointer(int index, unsigned char volatile** ioWindow);
    std::shared_ptr<ComramProxy> GetProxy() const { return m_proxy; }

    int ExecuteCommand(PC_COMMANDS_INTERFACE commandInterface, UCODE_CMD command, unsigned timeoutMs,
                       unsigned repetitions, unsigned inLength, const unsigned char* inData, unsigned* replyLength,
                       unsigned char* reply);
    uint16_t GetLastCmdAndStatus() const { return m_lastCmdAndStatus; }

    static ComramDriverApi* S_mpComramDriverApiInstance_O;
    static bool S_mDoDeviceShutdown_B;

private:
    int GrantPorts(unsigned long from, unsigned long count, int turnOn);

    _MMAP_COMRAM* m_window = nullptr;
    volatile uint8_t* m_ioWindow = nullptr;
    std::shared_ptr<ComramProxy> m_proxy;
    COMRAM_GETDEVICECONFIG_IOCTL m_config{};
    uint16_t m_lastCmdAndStatus = 0;
};
