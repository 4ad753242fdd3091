#pragma once
// Front end of the DSP serial-port driver: six port nodes, their buffer
// status and interrupt waits, and reads and writes with a time budget.
#include "DriverFrontEnd.h"

class DspUartDriverApi : public Qrv::Device::DriverFrontEnd {
public:
    explicit DspUartDriverApi(DSPUARTDRIVERAPIPARAM* param);
    ~DspUartDriverApi() override;

    static DspUartDriverApi* S_GetInstance();
    static void S_ReleaseInstance(bool shutdown);
    static int S_ForceUnload();
    static const Qrv::Device::DriverTraits Traits;

    int CloseInstance(bool shutdown);
    int OpenDevice(int index, DSPUART_OPENDEVICE* record);
    int CloseDevice(int index, DSPUART_CLOSEDEVICE* record);

    int GetVersion(int index, DSPUART_GETVERSION_IOCTL* record);
    int GetConfig(int index, DSPUART_GETDEVICECONFIG_IOCTL* record);
    int GetInfo(int index, DSPUART_GETDRIVERLIVEINFORMATION_IOCTL* record);
    int WaitForDspUartInterrupt(int index, DSPUART_WAITFORINTERRUPT_IOCTL* record);
    int SetupDevice(int index, DSPUART_SETUPDEVICE_IOCTL* record);
    // `record` is an array of six records; the first carries the request.
    int GetPortBufferStatus(int index, DSPUART_GETPORTBUFFERSTATUS_IOCTL* record);
    int SetTestDebugParam(int index, DSPUART_SETTESTDEBUGPARAM_IOCTL* record);
    // Prints a line in the kernel log through the driver of `index`.
    int Printk(int index, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // At most `size` bytes; the time-out is a budget for the whole call.
    int ReadData(int index, unsigned timeoutMs, unsigned size, void* buffer);
    int WriteData(int index, unsigned timeoutMs, unsigned length, const void* data);

    static DspUartDriverApi* S_mpDspUartDriverApiInstance_O;
    static bool S_mDoDeviceShutdown_B;
};
