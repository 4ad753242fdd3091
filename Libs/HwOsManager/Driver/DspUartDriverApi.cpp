/*
 * Sends requests to the DSP driver's serial-port nodes, one descriptor per node in m_fd, and
 * leaves opening nodes and singleton upkeep to the DriverFrontEnd base. The short request calls
 * hand their record to the base's Ioctl, while ReadData and WriteData loop on the descriptor
 * themselves until the bytes or the time run out. Those two return a byte count, so their errors
 * are negative; CloseDevice and Printk report bad arguments as positive numbers. A node must be
 * open before data can pass through it.
 */
#include "DspUartDriverApi.h"

#include "DeviceOps.h"
#include "Permissions.h"
#include "ZoltLinuxTools.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace Qrv::Device;
using Qrv::ZoltLinuxTools::GetTimeInMs;

const DriverTraits DspUartDriverApi::Traits{"DspUartDriverApi", WZD_DSPUART_NAME, "kmd_dspuart", 6, 7, 95, false, false};
DspUartDriverApi* DspUartDriverApi::S_mpDspUartDriverApiInstance_O = nullptr;
// A destructor takes no argument, so ~DspUartDriverApi reads its shutdown choice from this flag.
bool DspUartDriverApi::S_mDoDeviceShutdown_B = false;

DspUartDriverApi::DspUartDriverApi(DSPUARTDRIVERAPIPARAM* param) : DriverFrontEnd(Traits)
{
    Construct(param, IOCTL_DSPUART_INITIALIZE);
}

DspUartDriverApi::~DspUartDriverApi()
{
    CloseInstance(S_mDoDeviceShutdown_B);
}

DspUartDriverApi* DspUartDriverApi::S_GetInstance()
{
    return GetSingleton(S_mpDspUartDriverApiInstance_O, S_mDoDeviceShutdown_B);
}

void DspUartDriverApi::S_ReleaseInstance(bool shutdown)
{
    ReleaseSingleton(S_mpDspUartDriverApiInstance_O, S_mDoDeviceShutdown_B, shutdown);
}

int DspUartDriverApi::S_ForceUnload()
{
    return ForceUnload(Traits);
}

// The shutdown request travels through node 0, so it must go out before the loop closes that node.
// Unloading comes last because a Linux module normally counts as in use while one of its nodes is
// open. If node 0 is not open the request is skipped, but the unload is still tried.
int DspUartDriverApi::CloseInstance(bool shutdown)
{
    if (shutdown && m_fd[0] >= 0) {
        uint32_t zero = 0;
        DeviceOps().Ioctl(m_fd[0], IOCTL_DSPUART_SHUTDOWN, &zero);
    }
    for (int index = 0; index < Traits.nbDevice; ++index) {
        if (m_fd[index] >= 0) {
            uint32_t zero = 0;
            DeviceOps().Ioctl(m_fd[index], IOCTL_DSPUART_CLOSEPORT, &zero);
            CloseNode(index);
        }
    }
    if (shutdown)
        S_ForceUnload();
    return 0;
}

int DspUartDriverApi::OpenDevice(int index, DSPUART_OPENDEVICE* record)
{
    return record == nullptr ? 22 : OpenNode(index);
}

int DspUartDriverApi::CloseDevice(int index, DSPUART_CLOSEDEVICE* record)
{
    if (record == nullptr || !ValidIndex(index))
        return 22;
    if (m_fd[index] < 0)
        return 24;
    // The result of the port close is ignored, so the node is closed even when the driver refuses
    // the request.
    DeviceOps().Ioctl(m_fd[index], IOCTL_DSPUART_CLOSEPORT, record);
    return CloseNode(index);
}

// Makes no check of its own: index and record go unchanged to the base's Ioctl, whose result is
// returned. The requests down to SetTestDebugParam work alike.
int DspUartDriverApi::GetVersion(int index, DSPUART_GETVERSION_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_GETVERSION, record);
}

int DspUartDriverApi::GetConfig(int index, DSPUART_GETDEVICECONFIG_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_GETDEVICECONFIG, record);
}

int DspUartDriverApi::GetInfo(int index, DSPUART_GETDRIVERLIVEINFORMATION_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_GETDRIVERLIVEINFORMATION, record);
}

int DspUartDriverApi::WaitForDspUartInterrupt(int index, DSPUART_WAITFORINTERRUPT_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_WAITFORINTERRUPT, record);
}

int DspUartDriverApi::SetupDevice(int index, DSPUART_SETUPDEVICE_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_SETUPDEVICE, record);
}

int DspUartDriverApi::GetPortBufferStatus(int index, DSPUART_GETPORTBUFFERSTATUS_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_GETPORTBUFFERSTATUS, record);
}

int DspUartDriverApi::SetTestDebugParam(int index, DSPUART_SETTESTDEBUGPARAM_IOCTL* record)
{
    return Ioctl(index, IOCTL_DSPUART_SETTESTDEBUGPARAM, record);
}

int DspUartDriverApi::Printk(int index, const char* format, ...)
{
    if (format == nullptr || !ValidIndex(index))
        return 22;
    if (m_fd[index] < 0)
        return 9;
    // Zeroed so that no stale stack bytes follow the text; vsnprintf cuts a longer line and keeps
    // the final zero.
    char text[DSPUART_PRINTK_SIZE] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return DeviceOps().Ioctl(m_fd[index], IOCTL_DSPUART_PRINTK, text);
}

int DspUartDriverApi::ReadData(int index, unsigned timeoutMs, unsigned size, void* buffer)
{
    if (!ValidIndex(index) || size == 0 || buffer == nullptr)
        return -22;
    if (m_fd[index] < 0)
        return -9;
    auto* out = static_cast<unsigned char*>(buffer);
    // Without a time-out there is one read and no wait, and a failed read counts as 0 bytes.
    if (timeoutMs == 0) {
        const ssize_t got = DeviceOps().Read(m_fd[index], out, size);
        return got < 0 ? 0 : static_cast<int>(got);
    }
    unsigned total = 0;
    long long remaining = timeoutMs;
    do {
        const std::uint32_t start = GetTimeInMs();
        DSPUART_GETPORTBUFFERSTATUS_IOCTL status[DSPUART_NB_PORT];
        std::memset(status, 0, sizeof status);
        if (DeviceOps().Ioctl(m_fd[index], IOCTL_DSPUART_GETPORTBUFFERSTATUS, status) != 0)
            break;
        // Waits only when nothing is queued, and for no longer than what is left of the budget. A
        // failed wait ends the loop, and the bytes read so far are still returned.
        if (remaining > 0 && status[0].RxFifoLevel_U32 == 0) {
            DSPUART_WAITFORINTERRUPT_IOCTL wait{};
            wait.TimeOut_U32 = static_cast<uint32_t>(remaining);
            if (DeviceOps().Ioctl(m_fd[index], IOCTL_DSPUART_WAITFORINTERRUPT, &wait) != 0)
                break;
        }
        // The unsigned difference holds across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // The signed 64-bit remainder may drop below zero, which ends the loop after one last
        // read.
        remaining -= static_cast<std::uint32_t>(GetTimeInMs() - start);
        // Only what is still missing, so the caller's buffer is never overrun.
        const ssize_t got = DeviceOps().Read(m_fd[index], out + total, size - total);
        if (got > 0)
            total += static_cast<unsigned>(got);
    } while (remaining > 0 && total < size);
    return static_cast<int>(total);
}

int DspUartDriverApi::WriteData(int index, unsigned timeoutMs, unsigned length, const void* data)
{
    if (!ValidIndex(index) || length == 0 || data == nullptr)
        return -22;
    if (m_fd[index] < 0)
        return -9;
    // While the transmit ring is full, a tick's sleep between tries: the
    // driver gives no wait for room.
    constexpr auto kFullRingTick = std::chrono::milliseconds(1);
    const auto* in = static_cast<const unsigned char*>(data);
    const std::uint32_t start = GetTimeInMs();
    unsigned total = 0;
    for (;;) {
        // Goes on after the bytes already taken: if 60 of 100 went out, the next try offers the
        // last 40.
        const ssize_t put = DeviceOps().Write(m_fd[index], in + total, length - total);
        if (put > 0)
            total += static_cast<unsigned>(put);
        if (timeoutMs == 0)
            return total == 0 ? -1 : static_cast<int>(total);
        // Checked after a write, so even a tiny time-out gets one try; a late or partial write
        // returns its true count.
        if (total >= length || static_cast<std::uint32_t>(GetTimeInMs() - start) >= timeoutMs)
            return static_cast<int>(total);
        if (put <= 0)
            std::this_thread::sleep_for(kFullRingTick);
    }
}
