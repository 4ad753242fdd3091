#pragma once
// Serial control ports: one port object per DSP serial port or COM port,
// with its entry in the process-wide port table, byte and string writes,
// reception byte by byte into a virtual receive handler, buffer levels and
// the engine status the serial thread reads; and the base of the controller
// protocols with Sony 9-pin and Louth framing.
#include "CeDspUart.h"

#include <cstdint>

class WyxUart;
class cIntrSer;

// One entry of the port table.
constexpr unsigned SERIALDEVICE_NB_ENTRY = 10;
constexpr unsigned SERIALDEVICE_NAME_SIZE = 16; // at most 15 characters kept
struct CESERIALDEVICE {
    std::uint8_t Open_U8;
    char pName_c[SERIALDEVICE_NAME_SIZE];
    cIntrSer* pSer_O;
};
extern CESERIALDEVICE GL_mpCeSerialDeviceList_X[SERIALDEVICE_NB_ENTRY];

class cIntrSer {
public:
    static constexpr unsigned LogChannel = 98;
    static constexpr unsigned MaxEngineRead = 2048;
    static constexpr unsigned MaxReadSerialData = 1024;
    static constexpr unsigned ComBufferSize = 1024;
    static constexpr unsigned ComThreadPriority = 78;

    // code: bits 0-3 the port number; bits 4-6 not all 0 a DSP serial port,
    // else a COM port; bit 7 clear a slave port.
    cIntrSer(unsigned char code, unsigned char unused1 = 0, unsigned short unused2 = 0);
    virtual void RxFctRD(unsigned char) {}
    virtual ~cIntrSer();
    cIntrSer(const cIntrSer&) = delete;
    cIntrSer& operator=(const cIntrSer&) = delete;

    // 0 on success, 0xFFFF on failure.
    unsigned short OpenSerialPort(const char* name, unsigned baud, unsigned char parity, unsigned char event,
                                  unsigned char mode, unsigned char modeTicks, unsigned char dataLength,
                                  bool flowControl);
    unsigned short OpenSerialPort(const char* name, unsigned char code, unsigned baud, unsigned char parity,
                                  unsigned char event, unsigned char mode, unsigned char modeTicks,
                                  unsigned char dataLength, bool flowControl);
    unsigned short Close();
    bool IsPortOpen() const;
    int SetUartName(const char* name);
    int SetRtsDtrState(bool skip, unsigned char rts, unsigned char dtr);

    int Write(unsigned char byte);
    int WriteStr(unsigned short length, const unsigned char* data);
    int WriteStrCS(unsigned short length, const unsigned char* data, unsigned char checksum);
    // Reads with a 1 s time-out; *got is the count that came.
    std::uint32_t ReadStr(unsigned char* data, unsigned length, unsigned* got);
    // Reads what waits (at most 1,024 bytes, 100 ms) and feeds every byte
    // that came to RxFctRD; returns the count fed.
    unsigned ReadSerialData();

    unsigned BfInNbBytes();
    unsigned BfInFreeBytes();
    unsigned BfOutNbBytes();
    unsigned BfOutFreeBytes();

    std::uint32_t WaitForDspSerialInterrupt(unsigned timeoutMs);
    static std::uint32_t GetSerialEngineStatus(bool resetInterrupt, SERIALENGINESTATUS* status);
    // Reads what the entry says waits (at most 2,048 bytes, no time-out) and
    // feeds every byte that came to its port's RxFctRD; returns the count.
    static unsigned ReadAndProcessSerialData(SERIALENGINESTATUSENTRY* entry);

    bool IsDsp() const { return mDsp_U8 != 0; }
    unsigned char Port() const { return mPort_U8; }
    bool IsSlave() const { return mSlave_U8 != 0; }
    bool HasEvent() const { return mEvent_U8 != 0; }
    unsigned Baud() const { return mBaud_U32; }
    unsigned char Parity() const { return mParity_U8; }
    unsigned char DataBits() const { return mDataBits_U8; }
    unsigned Mode() const { return mMode_U32; }
    CESERIALDEVICE* Entry() const { return mpEntry_X; }

    static CeDspUart* S_mpCeDspUart_O;

protected:
    void Decode(unsigned char code);
    CESERIALDEVICE* GetFreeSerialDevice();
    // Bytes received and not read yet, and room left for more; false (both
    // 0) when unknown.
    bool RxLevels(unsigned& waiting, unsigned& freeBytes);
    // Bytes waiting to go out and room left; false (both 0) when unknown.
    bool TxLevels(unsigned& used, unsigned& freeBytes);

    std::uint8_t mDsp_U8 = 0;
    std::uint8_t mPort_U8 = 0;
    std::uint8_t mSlave_U8 = 0;
    WyxUart* mpUart_O = nullptr;
    std::uint32_t mModeTicks_U32 = 0;
    std::uint32_t mMode_U32 = 0;
    std::uint8_t mEvent_U8 = 0;
    std::uint32_t mBaud_U32 = 0;
    std::uint8_t mParity_U8 = 0;
    std::uint8_t mDataBits_U8 = 0;
    CESERIALDEVICE* mpEntry_X = nullptr;
};

// The base of the controller protocols; the application derives its
// protocols from it and implements handleRcv.
class cIntrSerCom : public cIntrSer {
public:
    static constexpr unsigned LogChannel = 65;
    static constexpr unsigned FrameSize = 260;
    static constexpr int RefusedFrame = -3;

    cIntrSerCom(unsigned char code, unsigned char flag = 0, unsigned short unused = 0);
    void RxFctRD(unsigned char byte) override;
    ~cIntrSerCom() override;
    virtual void handleRcv(unsigned char) {}

    unsigned short OpenPort(const char* name, unsigned baud, unsigned char parity, unsigned char event,
                            unsigned char mode, unsigned char modeTicks, unsigned char dataLength);
    unsigned short ClosePort() { return cIntrSer::Close(); }

    // Stops the supervisor's serial measure, then writes.
    int writeStr(unsigned short length, const unsigned char* data);
    // The bytes and their sum modulo 256; -3 (nothing sent) above 259 bytes.
    int writeSonyCmd(unsigned short length, const unsigned char* command);
    // STX, count, body, two's complement of the body's sum; -3 (nothing
    // sent) above 255 bytes, which the count byte could not hold.
    int writeLouthCmd(unsigned short length, const unsigned char* body);

    int BaseWrite(unsigned char byte) { return Write(byte); }
    int BaseWriteStr(unsigned short length, const unsigned char* data) { return WriteStr(length, data); }
    int BaseWriteStrCS(unsigned short length, const unsigned char* data, unsigned char checksum)
    {
        return WriteStrCS(length, data, checksum);
    }
    unsigned BaseBfOutNbBytes() { return BfOutNbBytes(); }
    unsigned BaseBfOutFreeBytes() { return BfOutFreeBytes(); }

    void Dtr(short on);
    unsigned char DtrState() const { return mDtrRts_U8; }
    // The port number becomes the low four bits of code; the kind stays.
    unsigned char changePortComm(unsigned char code);
    unsigned char Code() const { return mCode_U8; }

protected:
    std::uint8_t mFlag_U8 = 0;
    std::uint8_t mDtrRts_U8 = 0;
    std::uint8_t mCode_U8 = 0;
    std::uint8_t mpFrame_U8[FrameSize] = {};
};
