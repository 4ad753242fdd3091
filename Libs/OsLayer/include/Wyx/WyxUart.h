#pragma once
// A PC serial port as a Wyx channel: raw mode, standard or custom baud rates,
// polled reads with a timeout, direct or queued writes through a writer thread.
#include <Wyx/WyxCircularBuffer.h>
#include <Wyx/WyxComChannel.h>
#include <Wyx/WyxThread.h>

#include <cstddef>
#include <cstdint>
#include <memory>

struct termios;

struct WYXUARTPARAM {
    WYXCOMCHANNELPARAM Head_X;
    std::uint32_t PortNumber_U32;
    std::uint32_t BaudRate_U32;
    std::uint8_t DataBits_U8;
    std::uint8_t Parity_U8;
    std::uint8_t StopBits_U8;
    std::uint8_t EventChar_U8;
    bool XonXoff_B;
    bool RtsCts_B;
    bool ExtraOption_B;
    bool Synchronous_B;
    std::uint32_t ThreadPriority_U32;
    std::uint32_t CpuCore_U32;
    std::uint32_t CpuAffinityRequest_U32;
};
static_assert(sizeof(WYXUARTPARAM) == 112);
static_assert(offsetof(WYXUARTPARAM, PortNumber_U32) == 84);
static_assert(offsetof(WYXUARTPARAM, ThreadPriority_U32) == 100);

// The serial devices, numbered from 0; a process may point them elsewhere.
constexpr const char* WYX_UART_DEFAULT_DEVICE_FORMAT = "/dev/ttyS%d";

class WyxUart : public WyxComChannel, public WyxThread {
public:
    explicit WyxUart(WYXUARTPARAM* param);
    // Opens the given device path instead of the numbered serial device.
    WyxUart(WYXUARTPARAM* param, const char* devicePath);
    ~WyxUart() override;

    WyxComChannel* V_Listen(unsigned int, unsigned int, unsigned int*, unsigned char*) override { return nullptr; }
    unsigned int V_Connect(unsigned int timeout, void* target, unsigned int length, unsigned char* data) override;
    unsigned int V_ReadData(unsigned int timeout, unsigned int* size, unsigned char* buffer) override;
    unsigned int V_WriteData(unsigned int timeout, unsigned int* size, const unsigned char* buffer) override;
    unsigned int V_GetStatus(WYXCOMCHANNELSTATUS* status) override;
    unsigned int V_PurgeData(unsigned int timeout) override;
    bool V_IsComChannelAlive() override { return mOpened_B; }
    int V_OnProcessing(unsigned int) override;

    bool WriteSynchronous(const unsigned char* data, unsigned int size);
    bool SetRtsDtrState(bool skip, unsigned char rts, unsigned char dtr);
    int GetDeviceNumber() const { return static_cast<int>(mUartParam_X.PortNumber_U32) - 1; }
    bool SetBaudRateValue(termios* attributes, unsigned int baudRate);
    unsigned int ReadUntilString(unsigned int timeout, unsigned int* size, unsigned char* buffer,
                                 const unsigned char* terminator);
    bool IsOpened() const { return mOpened_B; }
    const char* GetDeviceName() const { return mDeviceName_c; }

    // The divisor of a custom rate and the rate it gives; false (with the
    // closest rate and its error in whole percent) when more than 2 % off.
    static bool S_ComputeCustomDivisor(unsigned int baseRate, unsigned int rate, unsigned int* divisor,
                                       unsigned int* achieved, unsigned int* errorPercent);
    static void S_SetDeviceFormat(const char* format);

private:
    void Open(const char* devicePath);

    WYXUARTPARAM mUartParam_X{};
    int mFd_S32 = -1;
    bool mOpened_B = false;
    WyxRawCircularBuffer* mpTxBuffer_O = nullptr;
    // Used by the writer thread only.
    std::unique_ptr<unsigned char[]> mpWriteBuffer_O;
    bool mTxEvent_B = false;
    char mDeviceName_c[128] = "";
};

// Speed constant of a standard rate, 0 for another rate.
unsigned int GetBaudRateConstantValue(unsigned int baudRate);
