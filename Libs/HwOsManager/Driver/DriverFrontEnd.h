#pragma once
// What every driver front end shares: its device nodes ("/dev/<name><index>"),
// loading its kernel module when the node is missing, raising the driver's
// interrupt thread, the checked ioctl, read and write wrappers, and the
// singleton's life (a failed construction is released with shutdown).
#include <wzd_ioctl.h>

#include <sys/types.h>

#include <cstdint>
#include <string>

// The parameter record of every front end: the construction status (output).
struct DRIVERAPIPARAM {
    int32_t Status_S32;
};
static_assert(sizeof(DRIVERAPIPARAM) == 4);
typedef DRIVERAPIPARAM GENLOCKDRIVERAPIPARAM;
typedef DRIVERAPIPARAM TIMECODEDRIVERAPIPARAM;
typedef DRIVERAPIPARAM DSPUARTDRIVERAPIPARAM;
typedef DRIVERAPIPARAM BRZDRIVERAPIPARAM;
typedef DRIVERAPIPARAM COMRAMDRIVERAPIPARAM;

// The records of OpenDevice and CloseDevice: one 32-bit word (the DSP serial
// front end hands its close record to the driver's CLOSEPORT).
struct DRIVER_DEVICE_RECORD {
    uint32_t Value_U32;
};
static_assert(sizeof(DRIVER_DEVICE_RECORD) == 4);
typedef DRIVER_DEVICE_RECORD GENLOCK_OPENDEVICE, GENLOCK_CLOSEDEVICE;
typedef DRIVER_DEVICE_RECORD TIMECODE_OPENDEVICE, TIMECODE_CLOSEDEVICE;
typedef DRIVER_DEVICE_RECORD DSPUART_OPENDEVICE, DSPUART_CLOSEDEVICE;
typedef DRIVER_DEVICE_RECORD BRZ_OPENDEVICE, BRZ_CLOSEDEVICE;
typedef DRIVER_DEVICE_RECORD COMRAM_OPENDEVICE, COMRAM_CLOSEDEVICE;

namespace Qrv::Device {

// How a front end finds its driver.
struct DriverTraits {
    const char* className;  // for the log lines: "Enter In <className>()" ...
    const char* deviceName; // node name without index
    const char* module;     // kernel module of the older board
    int nbDevice;           // indexes 0 .. nbDevice - 1
    int irq;                // interrupt of the thread to raise, or -1
    unsigned priority;      // its priority on the older board
    bool loadsOnPcie;       // loads its module on either board
    bool opensWhenUnloadable; // opens the node even when it cannot load the module
};

class DriverFrontEnd {
public:
    static constexpr int MaxDevice = 6;

    DriverFrontEnd(const DriverFrontEnd&) = delete;
    DriverFrontEnd& operator=(const DriverFrontEnd&) = delete;

    int GetBoardType() const { return m_boardType; }
    int ConstructionStatus() const { return m_status; }
    bool IsOpen(int index) const;

    // Unloads the module when node 0 exists and this run loaded it; the
    // unload's result, 0 when the module was there before this run (it stays),
    // that of access when the node is missing, -1 when root cannot be taken.
    static int ForceUnload(const DriverTraits& traits);

protected:
    explicit DriverFrontEnd(const DriverTraits& traits);
    virtual ~DriverFrontEnd() = default;

    std::string NodePath(int index) const;
    // The construction steps of the front ends: logs, node test, module
    // load, interrupt thread, open of every node and INITIALIZE.
    void Construct(DRIVERAPIPARAM* param, unsigned long initializeRequest);
    virtual int OpenNode(int index);
    int CloseNode(int index);
    int Ioctl(int index, unsigned long request, void* record);
    ssize_t ReadNode(int index, std::size_t length, void* buffer);
    ssize_t WriteNode(int index, std::size_t length, const void* data);
    // The SHUTDOWN ioctl on node 0 when asked, then every node closed.
    void CloseAll(bool shutdown, unsigned long shutdownRequest);
    bool ValidIndex(int index) const { return index >= 0 && index < m_traits.nbDevice; }

    void Log(int level, const char* text) const;
    void LogStep(int level, const char* text) const;

    const DriverTraits& m_traits;
    int m_boardType;
    int m_status = 9;
    int m_fd[MaxDevice] = {-1, -1, -1, -1, -1, -1};

private:
    int RaiseInterruptThread(bool olderBoardName);
};

// The singleton pattern of the front ends: S_GetInstance builds with a
// record whose status is 0 and releases a failed construction with shutdown.
template <typename Api>
Api* GetSingleton(Api*& instance, bool& doShutdown)
{
    if (instance != nullptr)
        return instance;
    DRIVERAPIPARAM param{0};
    instance = new Api(&param);
    if (param.Status_S32 != 0) {
        doShutdown = true;
        delete instance;
        instance = nullptr;
    }
    return instance;
}

template <typename Api>
void ReleaseSingleton(Api*& instance, bool& doShutdown, bool shutdown)
{
    doShutdown = shutdown;
    delete instance;
    instance = nullptr;
}

} // namespace Qrv::Device
