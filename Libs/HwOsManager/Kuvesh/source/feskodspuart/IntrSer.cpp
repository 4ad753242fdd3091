/*
 * Gives a serial port object the same open, close, read, write and level calls whether it sits on
 * a DSP port or a COM port. The code byte picks the kind in Decode, and the transfer methods
 * branch on it, towards the shared CeDspUart or the object's own WyxUart. An open links the object
 * with an entry of a static table shared by the port objects, and Close breaks that link again.
 * Received bytes are pulled in by ReadSerialData or ReadAndProcessSerialData and handed singly to
 * RxFctRD, which in cIntrSerCom leads to handleRcv. cIntrSerCom also builds checksummed command
 * frames before writing.
 */
#include "IntrSer.h"

#include <Monitoring.h>
#include <SysLogServer.h>
#include <WzDriverApi.h>
#include <Wyx/WyxUart.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

// An entry is free when Open_U8 is 0. It points at the port object that holds it but does not own
// that object.
CESERIALDEVICE GL_mpCeSerialDeviceList_X[SERIALDEVICE_NB_ENTRY] = {};
// Filled in by the first constructor that finds a manager and set back to null by that manager's
// destructor, so it can vanish while port objects live on.
CeDspUart* cIntrSer::S_mpCeDspUart_O = nullptr;

namespace {

// The format attribute has the compiler check the arguments against the format string; it needs a
// declaration of its own because GCC does not take it there on a definition.
void Log(unsigned channel, unsigned char criticity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Log(unsigned channel, unsigned char criticity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(channel, criticity, 0, 0, 0, format, args);
    va_end(args);
}

} // namespace

// ---- cIntrSer -------------------------------------------------------------

cIntrSer::cIntrSer(unsigned char code, unsigned char, unsigned short)
{
    Decode(code);
    // The lookup runs only while no manager is known. If it fails the object is still usable for a
    // COM port, DSP opens are refused by GetFreeSerialDevice, and the next object made tries
    // again.
    if (S_mpCeDspUart_O != nullptr)
        return;
    WzDriverApi* aggregate = WzDriverApi::S_GetInstance(0);
    if (aggregate == nullptr)
        return;
    WZDRIVER_FESKOINTERFACE fesko{};
    // The table is cleared when a port manager is taken, not at every port
    // made without one: that would free the entries of open COM ports.
    if (aggregate->GetWzDriverInterface(&fesko) == 0 && fesko.pCeDspUart_O != nullptr) {
        S_mpCeDspUart_O = fesko.pCeDspUart_O;
        std::memset(GL_mpCeSerialDeviceList_X, 0, sizeof GL_mpCeSerialDeviceList_X);
    }
}

// Without this the table entry would keep pointing at a destroyed object, which
// GetSerialEngineStatus would then call.
cIntrSer::~cIntrSer()
{
    Close();
}

// Bits 0 to 3 are the port, any of bits 4 to 6 selects the DSP, and a clear bit 7 means slave. So
// 0x13 is DSP port 3 as slave, and 0x82 is COM port 2 with the slave flag at 0.
void cIntrSer::Decode(unsigned char code)
{
    mPort_U8 = code & 0x0F;
    mDsp_U8 = (code & 0x70) != 0 ? 1 : 0;
    mSlave_U8 = (code & 0x80) == 0 ? 1 : 0;
}

// Returns null when the table is full, or for a DSP port without a manager. The entry is not
// reserved here; OpenSerialPort marks it once the open has worked. The scan goes on after a free
// entry is found, because a later entry may still hold the same port and must be closed.
CESERIALDEVICE* cIntrSer::GetFreeSerialDevice()
{
    if (mDsp_U8 != 0 && S_mpCeDspUart_O == nullptr)
        return nullptr;
    int chosen = -1;
    for (unsigned i = 0; i < SERIALDEVICE_NB_ENTRY; ++i) {
        CESERIALDEVICE& e = GL_mpCeSerialDeviceList_X[i];
        Log(LogChannel, 1, "[cIntrSer]: [%d] Open %d Name %s Port %d\r\n", static_cast<int>(i), e.Open_U8, e.pName_c,
            e.Open_U8 != 0 && e.pSer_O != nullptr ? e.pSer_O->mPort_U8 : -1);
        // The kind is compared as well as the number, since DSP port 1 and COM port 1 are
        // different ports.
        if (e.Open_U8 != 0 && e.pSer_O != nullptr && e.pSer_O->mPort_U8 == mPort_U8 &&
            e.pSer_O->mDsp_U8 == mDsp_U8) {
            cIntrSer* other = e.pSer_O;
            Log(LogChannel, 1, "[cIntrSer]: [%d] Sts %d Port %d/%d Mode %d/%d Slave %d\r\n", static_cast<int>(i),
                e.Open_U8, other->mPort_U8, mPort_U8, other->mDsp_U8, mDsp_U8, other->mSlave_U8);
            Log(LogChannel, 1, "[cIntrSer]: Close duplicate id on entry %d (Port %d Mode %d Slave %d)\r\n",
                static_cast<int>(i), mPort_U8, mDsp_U8, mSlave_U8);
            other->Close();
        }
        // Tested after the duplicate was closed, so the entry it just gave up can be chosen in the
        // same pass.
        if (e.Open_U8 == 0 && chosen < 0) {
            chosen = static_cast<int>(i);
            Log(LogChannel, 1, "[cIntrSer]: Select free entry %d (Port %d Mode %d Slave %d)\r\n", chosen, mPort_U8,
                mDsp_U8, mSlave_U8);
        }
    }
    Log(LogChannel, 1, "[cIntrSer]: Return free entry %d (Port %d Mode %d Slave %d)\r\n", chosen, mPort_U8, mDsp_U8,
        mSlave_U8);
    return chosen < 0 ? nullptr : &GL_mpCeSerialDeviceList_X[chosen];
}

unsigned short cIntrSer::OpenSerialPort(const char* name, unsigned char code, unsigned baud, unsigned char parity,
                                        unsigned char event, unsigned char mode, unsigned char modeTicks,
                                        unsigned char dataLength, bool flowControl)
{
    Decode(code);
    return OpenSerialPort(name, baud, parity, event, mode, modeTicks, dataLength, flowControl);
}

// Returns 0 on success and 0xFFFF otherwise. A baud rate of 0 is refused, but an older holder of
// the port has already been closed by then.
unsigned short cIntrSer::OpenSerialPort(const char* name, unsigned baud, unsigned char parity, unsigned char event,
                                        unsigned char mode, unsigned char modeTicks, unsigned char dataLength,
                                        bool flowControl)
{
    unsigned short result = 0xFFFF;
    CESERIALDEVICE* entry = GetFreeSerialDevice();
    if (entry != nullptr && baud != 0) {
        // Open_U8 stays 0 until the port is really open, so a failed open leaves the entry free
        // with nothing to undo.
        std::memset(entry, 0, sizeof *entry);
        mpUart_O = nullptr;
        mBaud_U32 = baud;
        if (mDsp_U8 != 0) {
            // Values 0, 1 and 2 become the letters the port manager expects; anything else, such
            // as a letter already, passes unchanged.
            mParity_U8 = parity == 0 ? 'N' : parity == 1 ? 'O' : parity == 2 ? 'E' : parity;
            mDataBits_U8 = 8;
            mEvent_U8 = event != 0 ? 1 : 0;
            mMode_U32 = mode;
            // Mode 0 forces the ticks to 0 and any other mode needs at least 1, so mode 2 with 0
            // ticks is opened with 1.
            mModeTicks_U32 = mode != 0 ? std::max<unsigned>(modeTicks, 1) : 0;
            // The four-bit port number can reach 15, beyond the manager's eight ports. The manager
            // pointer needs no test here, because GetFreeSerialDevice gives a DSP port no entry
            // without it. The DSP line is fixed at 8 data bits and 1 stop bit, whatever dataLength
            // says.
            if (mPort_U8 < CEDSPUART_NB_PORT &&
                S_mpCeDspUart_O->OpenPort(mPort_U8, mBaud_U32, 8, 1, mParity_U8, mSlave_U8, mEvent_U8, mMode_U32,
                                          mModeTicks_U32) == CEDSPUART_OK) {
                Log(LogChannel, 1, "[cIntrSer]: DSP Opened TRUE for port %d mode %d Slv %d Evnt %d Enh %d\r\n",
                    mPort_U8, static_cast<int>(mMode_U32), mSlave_U8, mEvent_U8, static_cast<int>(mModeTicks_U32));
                result = 0;
            }
        } else if (mPort_U8 == 1 || mPort_U8 == 2) {
            mMode_U32 = 0;
            mModeTicks_U32 = 0;
            mEvent_U8 = event != 0 ? 1 : 0;
            mParity_U8 = parity;
            // A dataLength of 3 selects 8 data bits; other values, such as 7, are passed on as
            // they are.
            mDataBits_U8 = dataLength == 3 ? 8 : dataLength;
            WYXUARTPARAM p{};
            p.PortNumber_U32 = mPort_U8;
            p.BaudRate_U32 = mBaud_U32;
            p.DataBits_U8 = mDataBits_U8;
            p.Parity_U8 = mParity_U8;
            p.StopBits_U8 = 0;
            p.RtsCts_B = flowControl;
            p.Head_X.RcvBufferSize_U32 = ComBufferSize;
            p.Head_X.SndBufferSize_U32 = ComBufferSize;
            p.ThreadPriority_U32 = ComThreadPriority;
            auto* uart = new WyxUart(&p);
            // The outcome of the constructor is read from the parameter record, so a failed
            // WyxUart still exists as an object and has to be deleted.
            if (p.Head_X.Status_U32 != 0) {
                delete uart;
            } else {
                mpUart_O = uart;
                Log(LogChannel, 1, "[cIntrSer]: SER Opened TRUE for port %d\r\n", mPort_U8);
                result = 0;
            }
        }
        if (result == 0) {
            // From here the entry and the object point at each other. SetUartName comes last
            // because it returns -1 as long as mpEntry_X is null.
            entry->Open_U8 = 1;
            entry->pSer_O = this;
            mpEntry_X = entry;
            SetUartName(name);
        }
    }
    Log(LogChannel, 1, "[cIntrSer]: OpenSerialPort(%s) Port %d Mode %d Slave %d Bd %d Dat %d Par %d->%d\r\n",
        name != nullptr ? name : "NULL", mPort_U8, mDsp_U8, mSlave_U8, static_cast<int>(baud), mDataBits_U8,
        mParity_U8, result);
    return result;
}

// The entry is released whatever the port manager answers. A second call finds no entry, changes
// nothing and returns 0xFFFF.
unsigned short cIntrSer::Close()
{
    unsigned short status = 0xFFFF;
    if (mpEntry_X != nullptr) {
        if (mDsp_U8 != 0) {
            const std::uint32_t sts =
                S_mpCeDspUart_O != nullptr ? S_mpCeDspUart_O->ClosePort(mPort_U8) : CEDSPUART_NO_DEVICE;
            // Only the low half of the status word survives: CEDSPUART_WRONG_STATE, 0xC0000208,
            // comes back as 0x0208.
            status = static_cast<unsigned short>(sts & 0xFFFF);
        } else {
            delete mpUart_O;
            mpUart_O = nullptr;
            status = 0;
        }
        // Logged before the release below, since the name is read through mpEntry_X.
        Log(LogChannel, 1, "[cIntrSer]: Close(%s) Port %d Mode %d Slave %d->%d This %p pCeSer %p->NULL\r\n",
            mpEntry_X->pName_c, mPort_U8, mDsp_U8, mSlave_U8, status, static_cast<void*>(this),
            static_cast<void*>(mpEntry_X));
        // The entry forgets its owner too: a port object may go while its
        // entry stays in the table.
        mpEntry_X->Open_U8 = 0;
        mpEntry_X->pSer_O = nullptr;
        mpEntry_X = nullptr;
    }
    Log(LogChannel, 1, "[cIntrSer]: Close sts %d Port %d Mode %d Slave %d->%d\r\n", status, mPort_U8, mDsp_U8,
        mSlave_U8, status);
    return status;
}

// The pointer alone is not enough: a constructor that takes a manager clears the whole table, and
// an object may still point at its wiped entry.
bool cIntrSer::IsPortOpen() const
{
    return mpEntry_X != nullptr && mpEntry_X->Open_U8 != 0;
}

// A longer name is cut. Clearing the array and copying one byte less than its size keeps the
// terminating zero that strncpy would not add.
int cIntrSer::SetUartName(const char* name)
{
    if (mpEntry_X == nullptr)
        return -1;
    std::memset(mpEntry_X->pName_c, 0, sizeof mpEntry_X->pName_c);
    std::strncpy(mpEntry_X->pName_c, name != nullptr ? name : "UNKN", sizeof mpEntry_X->pName_c - 1);
    return 0;
}

int cIntrSer::SetRtsDtrState(bool skip, unsigned char rts, unsigned char dtr)
{
    if (mDsp_U8 != 0 || !IsPortOpen() || mpUart_O == nullptr)
        return -1;
    return mpUart_O->SetRtsDtrState(skip, rts, dtr) ? 0 : -1;
}

// Every failure becomes -1 here, whereas WriteStr passes on the status of the layer below.
int cIntrSer::Write(unsigned char byte)
{
    if (!IsPortOpen())
        return -1;
    if (mDsp_U8 != 0)
        return S_mpCeDspUart_O != nullptr && S_mpCeDspUart_O->WriteData(mPort_U8, 0, 1, &byte) == 0 ? 0 : -1;
    unsigned size = 1;
    return mpUart_O != nullptr && mpUart_O->V_WriteData(0, &size, &byte) == 0 ? 0 : -1;
}

// Test the result against 0 only: besides -1 it can be a status word turned into an int, such as
// CEDSPUART_WRITE_SHORT, which comes out as another negative number.
int cIntrSer::WriteStr(unsigned short length, const unsigned char* data)
{
    if (!IsPortOpen())
        return -1;
    if (mDsp_U8 != 0) {
        if (S_mpCeDspUart_O == nullptr)
            return -1;
        return static_cast<int>(S_mpCeDspUart_O->WriteData(mPort_U8, 0, length, data));
    }
    if (mpUart_O == nullptr)
        return -1;
    unsigned size = length;
    return static_cast<int>(mpUart_O->V_WriteData(0, &size, data));
}

// The caller supplies the checksum. It goes out as a second write, and only after the whole body
// was accepted, so a cut body is not followed by its checksum.
int cIntrSer::WriteStrCS(unsigned short length, const unsigned char* data, unsigned char checksum)
{
    if (!IsPortOpen())
        return -1;
    const int body = WriteStr(length, data);
    if (body != 0)
        return -1;
    return Write(checksum) == 0 ? 0 : -1;
}

// A DSP read that brings 3 of 8 bytes returns CEDSPUART_READ_SHORT with *got at 3, so there can be
// data to use despite a nonzero status.
std::uint32_t cIntrSer::ReadStr(unsigned char* data, unsigned length, unsigned* got)
{
    if (got != nullptr)
        *got = 0;
    if (!IsPortOpen() || data == nullptr || got == nullptr)
        return CEDSPUART_BAD_ARGUMENT;
    unsigned count = length;
    std::uint32_t status;
    if (mDsp_U8 != 0)
        status = S_mpCeDspUart_O != nullptr ? S_mpCeDspUart_O->ReadData(mPort_U8, 1000, &count, data)
                                            : CEDSPUART_NO_DEVICE;
    else
        status = mpUart_O != nullptr ? mpUart_O->V_ReadData(1000, &count, data) : CEDSPUART_NO_DEVICE;
    *got = std::min(count, length);
    return status;
}

// Asks first how many bytes wait and reads no more than that, capped at MaxReadSerialData; what is
// left over stays for the next call. Returns the number of bytes handed to RxFctRD.
unsigned cIntrSer::ReadSerialData()
{
    if (!IsPortOpen())
        return 0;
    unsigned waiting = 0;
    if (mDsp_U8 != 0) {
        unsigned size = 0;
        // The true asks the driver to reset the interrupt along with the level query. RxLevels
        // passes false, so merely looking at the level does not request that.
        if (S_mpCeDspUart_O == nullptr || S_mpCeDspUart_O->GetRxBufferStatus(mPort_U8, true, &waiting, &size) != 0)
            return 0;
    } else {
        WYXCOMCHANNELSTATUS st{};
        if (mpUart_O == nullptr || mpUart_O->V_GetStatus(&st) != 0)
            return 0;
        waiting = st.NbIn_U32;
    }
    unsigned char buffer[MaxReadSerialData];
    unsigned count = std::min(waiting, MaxReadSerialData);
    if (count == 0)
        return 0;
    // The status is not tested, because a short read reports an error although count tells how
    // many bytes arrived.
    if (mDsp_U8 != 0)
        S_mpCeDspUart_O->ReadData(mPort_U8, 100, &count, buffer);
    else
        mpUart_O->V_ReadData(100, &count, buffer);
    // Every byte that came is handed on, also when fewer came than waited.
    count = std::min(count, MaxReadSerialData);
    for (unsigned i = 0; i < count; ++i)
        RxFctRD(buffer[i]);
    return count;
}

// On failure both levels are 0 and the result is false. A COM port's room is worked out from
// ComBufferSize, the receive size asked for at the open.
bool cIntrSer::RxLevels(unsigned& waiting, unsigned& freeBytes)
{
    waiting = 0;
    freeBytes = 0;
    if (!IsPortOpen())
        return false;
    if (mDsp_U8 != 0) {
        unsigned size = 0;
        if (S_mpCeDspUart_O == nullptr || S_mpCeDspUart_O->GetRxBufferStatus(mPort_U8, false, &waiting, &size) != 0) {
            waiting = 0;
            return false;
        }
        // A remote link reports a size of 0; without the comparison, 0 minus 5 waiting bytes would
        // wrap to a huge unsigned number.
        freeBytes = size >= waiting ? size - waiting : 0;
        return true;
    }
    WYXCOMCHANNELSTATUS st{};
    if (mpUart_O == nullptr || mpUart_O->V_GetStatus(&st) != 0)
        return false;
    waiting = st.NbIn_U32;
    freeBytes = st.NbIn_U32 < ComBufferSize ? ComBufferSize - st.NbIn_U32 : 0;
    return true;
}

// The result of RxLevels can be ignored because it leaves zeros on failure, so 0 means either an
// empty buffer or a port that could not be asked.
unsigned cIntrSer::BfInNbBytes()
{
    unsigned waiting = 0, freeBytes = 0;
    RxLevels(waiting, freeBytes);
    return waiting;
}

unsigned cIntrSer::BfInFreeBytes()
{
    unsigned waiting = 0, freeBytes = 0;
    RxLevels(waiting, freeBytes);
    return freeBytes;
}

// The DSP side reports free room and capacity, so the used part is the difference: 4096 in all
// with 4000 free gives 96. The COM side reports the used part, and the free room is derived from
// ComBufferSize.
bool cIntrSer::TxLevels(unsigned& used, unsigned& freeBytes)
{
    used = 0;
    freeBytes = 0;
    if (!IsPortOpen())
        return false;
    if (mDsp_U8 != 0) {
        unsigned capacity = 0;
        if (S_mpCeDspUart_O == nullptr || S_mpCeDspUart_O->GetTxBufferStatus(mPort_U8, &freeBytes, &capacity) != 0)
            return false;
        used = capacity >= freeBytes ? capacity - freeBytes : 0;
        return true;
    }
    WYXCOMCHANNELSTATUS st{};
    if (mpUart_O == nullptr || mpUart_O->V_GetStatus(&st) != 0)
        return false;
    used = st.NbOut_U32;
    freeBytes = st.NbOut_U32 < ComBufferSize ? ComBufferSize - st.NbOut_U32 : 0;
    return true;
}

unsigned cIntrSer::BfOutNbBytes()
{
    unsigned used = 0, freeBytes = 0;
    TxLevels(used, freeBytes);
    return used;
}

// A closed port gives 0, just as a full buffer does, so a caller waiting for room should check
// IsPortOpen too.
unsigned cIntrSer::BfOutFreeBytes()
{
    unsigned used = 0, freeBytes = 0;
    TxLevels(used, freeBytes);
    return freeBytes;
}

std::uint32_t cIntrSer::WaitForDspSerialInterrupt(unsigned timeoutMs)
{
    if (mDsp_U8 == 0 || S_mpCeDspUart_O == nullptr)
        return CEDSPUART_NO_ENGINE;
    return S_mpCeDspUart_O->WaitForSerialInterrupt(mPort_U8, timeoutMs);
}

// The port manager reports first, then each open port object adds its level and its pointer.
// Without a manager or a driver the call ends before the COM ports are looked at.
std::uint32_t cIntrSer::GetSerialEngineStatus(bool resetInterrupt, SERIALENGINESTATUS* status)
{
    if (status == nullptr)
        return CEDSPUART_BAD_RECORD;
    std::memset(status, 0, sizeof *status);
    if (S_mpCeDspUart_O == nullptr || S_mpCeDspUart_O->Driver() == nullptr)
        return CEDSPUART_NO_ENGINE;
    // Must run before the loop below, as it clears entries 0 to 7 and would wipe the pointers set
    // there.
    const std::uint32_t sts = S_mpCeDspUart_O->GetDspSerialEngineStatus(resetInterrupt, status);
    if (sts != 0)
        return sts;
    for (CESERIALDEVICE& e : GL_mpCeSerialDeviceList_X) {
        if (e.Open_U8 == 0 || e.pSer_O == nullptr)
            continue;
        cIntrSer* ser = e.pSer_O;
        // DSP ports keep their number, while COM 1 and COM 2 land on entries 8 and 9.
        const unsigned index = ser->mDsp_U8 != 0 ? ser->mPort_U8 : ser->mPort_U8 + 7u;
        // A four-bit port number can give an index as high as 22, past the end of the ten entries.
        if (index >= SERIALENGINE_NB_ENTRY)
            continue;
        status->Entry_X[index].Valid_U8 = e.Open_U8;
        status->Entry_X[index].NbBytes_U32 = ser->BfInNbBytes();
        status->Entry_X[index].pSer_O = ser;
    }
    return 0;
}

// Takes an entry filled by GetSerialEngineStatus and reads up to the level noted there, with a
// timeout of 0. The entry only borrows its port object, so it must not be used after that object
// is gone. Entries without an object are passed over.
unsigned cIntrSer::ReadAndProcessSerialData(SERIALENGINESTATUSENTRY* entry)
{
    if (entry == nullptr || entry->pSer_O == nullptr)
        return 0;
    cIntrSer* ser = entry->pSer_O;
    if (!ser->IsPortOpen())
        return 0;
    unsigned char buffer[MaxEngineRead];
    unsigned count = std::min(entry->NbBytes_U32, MaxEngineRead);
    if (count == 0)
        return 0;
    if (ser->mDsp_U8 != 0) {
        if (S_mpCeDspUart_O == nullptr)
            return 0;
        S_mpCeDspUart_O->ReadData(ser->mPort_U8, 0, &count, buffer);
    } else {
        if (ser->mpUart_O == nullptr)
            return 0;
        ser->mpUart_O->V_ReadData(0, &count, buffer);
    }
    // Every byte that came is handed on, also when fewer came than asked.
    count = std::min(count, MaxEngineRead);
    for (unsigned i = 0; i < count; ++i)
        ser->RxFctRD(buffer[i]);
    return count;
}

// ---- cIntrSerCom ----------------------------------------------------------

cIntrSerCom::cIntrSerCom(unsigned char code, unsigned char flag, unsigned short unused)
    : cIntrSer(code, flag, unused), mFlag_U8(flag != 0 ? 1 : 0), mCode_U8(code)
{
}

cIntrSerCom::~cIntrSerCom() = default;

// The measure is validated before the byte is handled, so a reply sent through writeStr from
// handleRcv would stop the measure only afterwards.
void cIntrSerCom::RxFctRD(unsigned char byte)
{
    if (CMonitoring* monitoring = GL_pMonitoring_O)
        monitoring->ValidateSerialMeasure();
    handleRcv(byte);
}

// Opens the port already decoded from the constructor's code or set by changePortComm, with flow
// control off.
unsigned short cIntrSerCom::OpenPort(const char* name, unsigned baud, unsigned char parity, unsigned char event,
                                     unsigned char mode, unsigned char modeTicks, unsigned char dataLength)
{
    Log(LogChannel, 3, "cIntrSerCom::Open Bd %ld Pa %x Evt:%d Mode%ld NbTicks:%d Lg %X", static_cast<long>(baud),
        parity, event, static_cast<long>(mode), modeTicks, dataLength);
    return OpenSerialPort(name, baud, parity, event, mode, modeTicks, dataLength, false);
}

// Stops the running measure before the bytes leave; the base class's WriteStr and Write do not, so
// a direct call to them bypasses the measure.
int cIntrSerCom::writeStr(unsigned short length, const unsigned char* data)
{
    if (CMonitoring* monitoring = GL_pMonitoring_O)
        monitoring->StopSerialMeasure();
    return WriteStr(length, data);
}

// Sends the command followed by the low 8 bits of its byte sum. The bytes 90 81 (hex) add up to
// 111, so the frame is 90 81 11. The length limit keeps one byte of the frame buffer for the sum.
int cIntrSerCom::writeSonyCmd(unsigned short length, const unsigned char* command)
{
    if (length > FrameSize - 1 || (length != 0 && command == nullptr))
        return RefusedFrame;
    unsigned char sum = 0;
    for (unsigned i = 0; i < length; ++i) {
        mpFrame_U8[i] = command[i];
        sum = static_cast<unsigned char>(sum + command[i]);
    }
    mpFrame_U8[length] = sum;
    return writeStr(static_cast<unsigned short>(length + 1), mpFrame_U8);
}

// The frame is 02, the length, the body and the negated body sum, so body and checksum add up to 0
// modulo 256. A body of 10 20 (hex) gives 02 02 10 20 D0. The length must fit its single byte,
// hence the limit of 255, and it is not part of the sum.
int cIntrSerCom::writeLouthCmd(unsigned short length, const unsigned char* body)
{
    if (length > 255 || (length != 0 && body == nullptr))
        return RefusedFrame;
    unsigned char sum = 0;
    mpFrame_U8[0] = 0x02;
    mpFrame_U8[1] = static_cast<unsigned char>(length);
    for (unsigned i = 0; i < length; ++i) {
        mpFrame_U8[2 + i] = body[i];
        sum = static_cast<unsigned char>(sum + body[i]);
    }
    mpFrame_U8[2 + length] = static_cast<unsigned char>(-sum);
    return writeStr(static_cast<unsigned short>(length + 3), mpFrame_U8);
}

// Changes only bit 0 of the stored flags and leaves the other bits alone.
void cIntrSerCom::Dtr(short on)
{
    if (on != 0)
        mDtrRts_U8 |= 1;
    else
        mDtrRts_U8 &= static_cast<std::uint8_t>(~1u);
}

// Only the low four bits count, so 0x13 selects port 3; the kind and the slave flag from the last
// Decode stay as they are.
unsigned char cIntrSerCom::changePortComm(unsigned char code)
{
    mPort_U8 = code & 0x0F;
    return mPort_U8;
}
