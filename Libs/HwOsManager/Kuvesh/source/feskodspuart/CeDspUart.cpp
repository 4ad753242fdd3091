/*
 * Keeps a record for each of eight port numbers and turns opens, closes, transfers and level
 * queries into calls on the DSP serial driver or on a remote link. A read or write asks Route
 * where it goes, and an open link wins over the driver's own port; the level queries make that
 * link check themselves. Ports 0 to 5 exist on the driver, while 6 and 7 carry data only through a
 * link. Data on a driver port needs an earlier OpenPort, because Route tests the flag that
 * OpenPort sets and ClosePort clears.
 */
#include "CeDspUart.h"

#include "IntrSer.h"
#include "SerialRemoteLink.h"

#include <DeviceClock.h>
#include <DspUartDriverApi.h>

#include <algorithm>
#include <cstring>

// OpenPort fills the setup record by byte offset, its last field covering bytes 20 to 23, so any
// size but 24 must stop the build.
static_assert(sizeof(DSPUART_SETUPDEVICE_IOCTL) == 24);
static_assert(sizeof(DSPUART_GETPORTBUFFERSTATUS_IOCTL) == 32);

namespace {

bool Local(unsigned port)
{
    return port < CEDSPUART_NB_LOCAL_PORT;
}

} // namespace

// Expects a port below 8, which the callers check first. Without an open link, port 6 gives
// CEDSPUART_WRONG_STATE while a server exists and CEDSPUART_BAD_ARGUMENT when there is none.
// Remote is 1, a value no status word uses, so callers can compare against it directly.
std::uint32_t CeDspUart::Route(unsigned port) const
{
    if (SerialRemoteLink::ServerExists()) {
        if (SerialRemoteLink::IsLinkOpen(port))
            return Remote;
        if (!Local(port))
            return CEDSPUART_WRONG_STATE;
    }
    if (!Local(port))
        return CEDSPUART_BAD_ARGUMENT;
    if (mpDspUartDriverApi_O == nullptr)
        return CEDSPUART_NO_DEVICE;
    return mpPort_X[port].Open_U8 != 0 ? CEDSPUART_OK : CEDSPUART_WRONG_STATE;
}

// Unlike Route, this does not look at Open_U8, so levels can be asked of a driver port that is not
// open here. The output record is written only on success.
std::uint32_t CeDspUart::LocalBufferStatus(unsigned port, bool reset, DSPUART_GETPORTBUFFERSTATUS_IOCTL& out)
{
    if (!Local(port))
        return SerialRemoteLink::ServerExists() ? CEDSPUART_WRONG_STATE : CEDSPUART_BAD_ARGUMENT;
    if (mpDspUartDriverApi_O == nullptr)
        return CEDSPUART_NO_DEVICE;
    // The driver may answer up to six records; the port's own node gives one.
    DSPUART_GETPORTBUFFERSTATUS_IOCTL records[CEDSPUART_NB_STATUS_RECORD];
    std::memset(records, 0, sizeof records);
    // The first record is both request and answer: the reset flag goes in and the levels come back
    // in the same place.
    records[0].Reset_U32 = reset ? 1 : 0;
    if (mpDspUartDriverApi_O->GetPortBufferStatus(static_cast<int>(port), records) != 0)
        return CEDSPUART_WRONG_STATE;
    out = records[0];
    return CEDSPUART_OK;
}

// The driver is borrowed and may be null; methods that need it then return CEDSPUART_NO_DEVICE or
// CEDSPUART_NO_ENGINE.
CeDspUart::CeDspUart(DspUartDriverApi* driver) : mpDspUartDriverApi_O(driver)
{
    std::memset(mpPort_X, 0, sizeof mpPort_X);
    for (unsigned port = 0; port < CEDSPUART_NB_PORT; ++port)
        mpPort_X[port].Param_X.Port_U32 = port;
}

// The results of ClosePort are ignored, since a port that was not open answers
// CEDSPUART_WRONG_STATE.
CeDspUart::~CeDspUart()
{
    for (unsigned port = 0; port < CEDSPUART_NB_PORT; ++port)
        ClosePort(port);
    // Port objects that still know this manager must not reach it any more.
    if (cIntrSer::S_mpCeDspUart_O == this)
        cIntrSer::S_mpCeDspUart_O = nullptr;
}

// A second open is refused, so line settings change only through ClosePort and a new open. Ports 6
// and 7 skip the driver setup and are just marked open, yet they too are refused when there is no
// driver.
std::uint32_t CeDspUart::OpenPort(unsigned port, unsigned baud, unsigned char dataBits, unsigned char stopBits,
                                  unsigned char parity, unsigned char slave, unsigned char event, unsigned mode,
                                  unsigned modeTicks)
{
    if (port >= CEDSPUART_NB_PORT)
        return CEDSPUART_BAD_ARGUMENT;
    if (mpDspUartDriverApi_O == nullptr)
        return CEDSPUART_NO_DEVICE;
    CEDSPUARTPORT& p = mpPort_X[port];
    if (p.Open_U8 != 0)
        return CEDSPUART_WRONG_STATE;
    if (Local(port)) {
        // The driver's record, by offset: baud 0, parity 4, data bits 5,
        // stop bits 6, the constant 1 at 7, slave 8, event 12, mode 16,
        // ticks for the mode 20.
        std::uint8_t raw[sizeof(DSPUART_SETUPDEVICE_IOCTL)] = {};
        // The event flag is a whole word in the driver's record, so it is widened first; bytes 9
        // to 11 stay zero.
        const std::uint32_t eventWord = event != 0 ? 1u : 0u;
        std::memcpy(raw + 0, &baud, 4);
        raw[4] = parity;
        raw[5] = dataBits;
        raw[6] = stopBits;
        raw[7] = 1;
        raw[8] = slave;
        std::memcpy(raw + 12, &eventWord, 4);
        std::memcpy(raw + 16, &mode, 4);
        std::memcpy(raw + 20, &modeTicks, 4);
        DSPUART_SETUPDEVICE_IOCTL setup;
        std::memcpy(&setup, raw, sizeof setup);
        if (mpDspUartDriverApi_O->SetupDevice(static_cast<int>(port), &setup) != 0)
            return CEDSPUART_WRONG_STATE;
    }
    // Reached only after the driver took the setup, so a refused open leaves the record as it was
    // and can be tried again.
    p.Open_U8 = 1;
    p.OpenTick_U32 = Qrv::Device::Clock().NowMs();
    p.Param_X = {port, baud, dataBits, stopBits, parity, slave, static_cast<std::uint8_t>(event != 0 ? 1 : 0),
                 mode, modeTicks};
    return CEDSPUART_OK;
}

// The link is closed before the local checks, so a port that has only a link is released even
// though the call then returns CEDSPUART_WRONG_STATE.
std::uint32_t CeDspUart::ClosePort(unsigned port)
{
    if (port >= CEDSPUART_NB_PORT)
        return CEDSPUART_BAD_ARGUMENT;
    if (SerialRemoteLink::ServerExists())
        SerialRemoteLink::Close(port);
    if (mpDspUartDriverApi_O == nullptr)
        return CEDSPUART_NO_DEVICE;
    if (mpPort_X[port].Open_U8 == 0)
        return CEDSPUART_WRONG_STATE;
    mpPort_X[port].Open_U8 = 0;
    return CEDSPUART_OK;
}

// With 10 bytes asked and 7 accepted by the driver, the status is CEDSPUART_WRITE_SHORT, yet
// LastWriteOk_U8 is 1 because it only asks for a positive result.
std::uint32_t CeDspUart::WriteData(unsigned port, unsigned timeoutMs, unsigned length, const unsigned char* data)
{
    if (port >= CEDSPUART_NB_PORT || data == nullptr)
        return CEDSPUART_BAD_ARGUMENT;
    CEDSPUARTPORT& p = mpPort_X[port];
    const std::uint32_t route = Route(port);
    if (route == Remote) {
        // Counted before the link answers, whereas a remote read counts only on success. The asked
        // and result fields keep the last driver write.
        ++p.NbWrite_U32;
        return SerialRemoteLink::Write(port, length, data);
    }
    if (route != CEDSPUART_OK)
        return route;
    const int result = mpDspUartDriverApi_O->WriteData(static_cast<int>(port), timeoutMs, length, data);
    p.WriteAsked_U32 = length;
    p.WriteResult_S32 = result;
    p.LastWriteOk_U8 = result > 0 ? 1 : 0;
    ++p.NbWrite_U32;
    return result >= 0 && static_cast<unsigned>(result) == length ? CEDSPUART_OK : CEDSPUART_WRITE_SHORT;
}

// With 10 bytes asked and 4 received from the driver, *length becomes 4 and the status is
// CEDSPUART_READ_SHORT, so that status does not mean there is no data. The timeout is not used on
// a remote link.
std::uint32_t CeDspUart::ReadData(unsigned port, unsigned timeoutMs, unsigned* length, unsigned char* data)
{
    if (port >= CEDSPUART_NB_PORT || length == nullptr || data == nullptr)
        return CEDSPUART_BAD_ARGUMENT;
    CEDSPUARTPORT& p = mpPort_X[port];
    const std::uint32_t route = Route(port);
    if (route == Remote) {
        const std::uint32_t status = SerialRemoteLink::Read(port, length, data);
        if (status == 0)
            ++p.NbRead_U32;
        return status;
    }
    if (route != CEDSPUART_OK)
        return route;
    const unsigned asked = *length;
    // A request for 0 bytes does not reach the driver and still ends as CEDSPUART_READ_SHORT.
    const int result = asked == 0 ? 0 : mpDspUartDriverApi_O->ReadData(static_cast<int>(port), timeoutMs, asked, data);
    p.ReadAsked_U32 = asked;
    p.ReadResult_S32 = result;
    p.LastReadOk_U8 = result > 0 ? 1 : 0;
    ++p.NbRead_U32;
    // The caller learns what came, so no received byte is lost.
    *length = result > 0 ? std::min(static_cast<unsigned>(result), asked) : 0;
    return asked != 0 && *length == asked ? CEDSPUART_OK : CEDSPUART_READ_SHORT;
}

// Both outputs are zeroed before the checks, so a refused call leaves no stale levels. Over a
// remote link *size stays 0, and callers must not subtract from it blindly.
std::uint32_t CeDspUart::GetRxBufferStatus(unsigned port, bool resetInterrupt, unsigned* waiting, unsigned* size)
{
    if (waiting != nullptr)
        *waiting = 0;
    if (size != nullptr)
        *size = 0;
    if (port >= CEDSPUART_NB_PORT || waiting == nullptr || size == nullptr)
        return CEDSPUART_BAD_ARGUMENT;
    if (SerialRemoteLink::ServerExists() && SerialRemoteLink::IsLinkOpen(port))
        return SerialRemoteLink::RxStatus(port, waiting);
    DSPUART_GETPORTBUFFERSTATUS_IOCTL record{};
    const std::uint32_t status = LocalBufferStatus(port, resetInterrupt, record);
    if (status != CEDSPUART_OK)
        return status;
    *waiting = record.RxFifoLevel_U32;
    *size = record.RxFifoSize_U32;
    return CEDSPUART_OK;
}

std::uint32_t CeDspUart::GetTxBufferStatus(unsigned port, unsigned* freeBytes, unsigned* capacity)
{
    if (freeBytes != nullptr)
        *freeBytes = 0;
    if (capacity != nullptr)
        *capacity = 0;
    if (port >= CEDSPUART_NB_PORT || freeBytes == nullptr || capacity == nullptr)
        return CEDSPUART_BAD_ARGUMENT;
    // A link reports a fixed 65536 bytes free out of 65536, so its send buffer looks empty to
    // callers.
    if (SerialRemoteLink::ServerExists() && SerialRemoteLink::IsLinkOpen(port)) {
        *freeBytes = 0x10000;
        *capacity = 0x10000;
        return CEDSPUART_OK;
    }
    DSPUART_GETPORTBUFFERSTATUS_IOCTL record{};
    const std::uint32_t status = LocalBufferStatus(port, false, record);
    if (status != CEDSPUART_OK)
        return status;
    *freeBytes = record.TxRingFree_U32;
    *capacity = record.TxRingSize_U32;
    return CEDSPUART_OK;
}

// Reflects OpenPort alone; a remote link on its own does not make this true.
bool CeDspUart::IsDspPortOpened(unsigned port) const
{
    return port < CEDSPUART_NB_PORT && mpPort_X[port].Open_U8 != 0;
}

CEDSPUARTPORT* CeDspUart::GetDspUartParam(unsigned port)
{
    return port < CEDSPUART_NB_PORT ? &mpPort_X[port] : nullptr;
}

// The driver's int result is passed on as the status word, so a result of -1 reaches the caller as
// 0xFFFFFFFF.
std::uint32_t CeDspUart::WaitForSerialInterrupt(unsigned port, unsigned timeoutMs)
{
    if (port >= CEDSPUART_NB_PORT)
        return CEDSPUART_BAD_RECORD;
    if (mpDspUartDriverApi_O == nullptr)
        return CEDSPUART_NO_ENGINE;
    DSPUART_WAITFORINTERRUPT_IOCTL wait{};
    wait.TimeOut_U32 = timeoutMs;
    return static_cast<std::uint32_t>(mpDspUartDriverApi_O->WaitForDspUartInterrupt(static_cast<int>(port), &wait));
}

// Linked ports are filled in one by one, while the other driver ports are gathered into a mask and
// asked in a single call. With a link open on port 2 the mask is 0x3B. Entries 8 and 9 are not
// touched here.
std::uint32_t CeDspUart::GetDspSerialEngineStatus(bool resetInterrupt, SERIALENGINESTATUS* status)
{
    if (status == nullptr)
        return CEDSPUART_BAD_RECORD;
    if (mpDspUartDriverApi_O == nullptr)
        return CEDSPUART_NO_ENGINE;
    std::uint32_t mask = 0;
    std::uint32_t remote = CEDSPUART_OK;
    const bool server = SerialRemoteLink::ServerExists();
    for (unsigned port = 0; port < CEDSPUART_NB_PORT; ++port) {
        SERIALENGINESTATUSENTRY& entry = status->Entry_X[port];
        entry = {};
        if (server && SerialRemoteLink::IsLinkOpen(port)) {
            unsigned waiting = 0;
            remote = SerialRemoteLink::RxStatus(port, &waiting);
            entry.NbBytes_U32 = waiting;
            entry.Valid_U8 = remote == 0 ? 1 : 0;
        } else if (Local(port)) {
            mask |= 1u << port;
        }
    }
    if (remote != CEDSPUART_OK)
        return remote;
    // Each driver port has an open link, so there is nothing to ask the driver.
    if (mask == 0)
        return CEDSPUART_OK;
    DSPUART_GETPORTBUFFERSTATUS_IOCTL records[CEDSPUART_NB_STATUS_RECORD];
    std::memset(records, 0, sizeof records);
    records[0].PortMask_U32 = mask;
    records[0].Reset_U32 = resetInterrupt ? 1 : 0;
    if (mpDspUartDriverApi_O->GetPortBufferStatus(0, records) != 0)
        return CEDSPUART_WRONG_STATE;
    // The driver's answer is outside input: never more records than there is
    // room for, and never a port number outside the eight entries.
    const std::uint32_t count = std::min<std::uint32_t>(records[0].NbRecord_U32, CEDSPUART_NB_STATUS_RECORD);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t port = records[i].Port_U32;
        if (port >= CEDSPUART_NB_PORT)
            continue;
        status->Entry_X[port].Valid_U8 = 1;
        status->Entry_X[port].NbBytes_U32 = records[i].RxFifoLevel_U32;
    }
    return CEDSPUART_OK;
}
