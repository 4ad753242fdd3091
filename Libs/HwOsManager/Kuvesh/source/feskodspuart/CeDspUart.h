#pragma once
// The DSP serial port manager: the state of the eight DSP serial port numbers
// (six ports of the DSP serial driver, and 6 and 7 that exist only as remote
// links), opening with line settings, reads and writes with status words,
// buffer levels, the serial engine status, and the redirection of a port to a
// remote link of the remote-access server.
#include <wzd_ioctl.h>

#include <cstdint>

class DspUartDriverApi;
class cIntrSer;

// Status words of the port manager.
enum : std::uint32_t {
    CEDSPUART_OK = 0,
    CEDSPUART_BAD_ARGUMENT = 0xC0002001,
    CEDSPUART_NO_DEVICE = 0xC0000202,
    CEDSPUART_WRONG_STATE = 0xC0000208,
    CEDSPUART_READ_SHORT = 0xC0000217,
    CEDSPUART_WRITE_SHORT = 0xC0000218,
    CEDSPUART_BAD_RECORD = 0xC0000101,
    CEDSPUART_NO_ENGINE = 0xC0000003,
};

constexpr unsigned CEDSPUART_NB_PORT = 8;       // port numbers 0..7
constexpr unsigned CEDSPUART_NB_LOCAL_PORT = 6; // ports of the driver
constexpr unsigned CEDSPUART_NB_STATUS_RECORD = 6;

struct CEDSPUARTPORTPARAM {
    std::uint32_t Port_U32;
    std::uint32_t BaudRate_U32;
    std::uint8_t DataBits_U8;
    std::uint8_t StopBits_U8;
    std::uint8_t Parity_U8; // 'N', 'O', 'E' or a raw value
    std::uint8_t Slave_U8;
    std::uint8_t Event_U8;
    std::uint32_t Mode_U32;
    std::uint32_t ModeTicks_U32;
};

// One port's record, as the debug screens read it (GetDspUartParam).
struct CEDSPUARTPORT {
    std::uint8_t Open_U8;
    std::uint32_t OpenTick_U32;
    std::uint8_t LastWriteOk_U8;
    std::uint32_t WriteAsked_U32;
    std::int32_t WriteResult_S32;
    std::uint32_t NbWrite_U32;
    std::uint8_t LastReadOk_U8;
    std::uint32_t ReadAsked_U32;
    std::int32_t ReadResult_S32;
    std::uint32_t NbRead_U32;
    CEDSPUARTPORTPARAM Param_X;
};

// The serial engine status. Entries 0-7 are the DSP serial port numbers,
// 8 and 9 the COM ports 1 and 2. It holds pointers, so it is an in-process
// record whose size follows the build.
constexpr unsigned SERIALENGINE_NB_ENTRY = 10;
struct SERIALENGINESTATUSENTRY {
    std::uint8_t Valid_U8;
    std::uint32_t NbBytes_U32;
    cIntrSer* pSer_O;
};
struct SERIALENGINESTATUS {
    SERIALENGINESTATUSENTRY Entry_X[SERIALENGINE_NB_ENTRY];
};

class CeDspUart {
public:
    explicit CeDspUart(DspUartDriverApi* driver);
    // Closes the eight ports.
    ~CeDspUart();
    CeDspUart(const CeDspUart&) = delete;
    CeDspUart& operator=(const CeDspUart&) = delete;

    std::uint32_t OpenPort(unsigned port, unsigned baud, unsigned char dataBits, unsigned char stopBits,
                           unsigned char parity, unsigned char slave, unsigned char event, unsigned mode,
                           unsigned modeTicks);
    std::uint32_t ClosePort(unsigned port);
    // 0 only when every byte was accepted.
    std::uint32_t WriteData(unsigned port, unsigned timeoutMs, unsigned length, const unsigned char* data);
    // *length in: the bytes asked; out: the bytes that came. 0 only when all came.
    std::uint32_t ReadData(unsigned port, unsigned timeoutMs, unsigned* length, unsigned char* data);
    std::uint32_t GetRxBufferStatus(unsigned port, bool resetInterrupt, unsigned* waiting, unsigned* size);
    std::uint32_t GetTxBufferStatus(unsigned port, unsigned* freeBytes, unsigned* capacity);
    bool IsDspPortOpened(unsigned port) const;
    // The whole record of the port; null above 7.
    CEDSPUARTPORT* GetDspUartParam(unsigned port);
    std::uint32_t WaitForSerialInterrupt(unsigned port, unsigned timeoutMs);
    std::uint32_t GetDspSerialEngineStatus(bool resetInterrupt, SERIALENGINESTATUS* status);

    DspUartDriverApi* Driver() const { return mpDspUartDriverApi_O; }

private:
    // Where a read or a write of the port goes: its remote link (Remote),
    // the driver's port (0) or nowhere (the status word).
    static constexpr std::uint32_t Remote = 1;
    std::uint32_t Route(unsigned port) const;
    // The buffer status of a driver port on its own node.
    std::uint32_t LocalBufferStatus(unsigned port, bool reset, DSPUART_GETPORTBUFFERSTATUS_IOCTL& out);

    DspUartDriverApi* mpDspUartDriverApi_O;
    CEDSPUARTPORT mpPort_X[CEDSPUART_NB_PORT];
};
