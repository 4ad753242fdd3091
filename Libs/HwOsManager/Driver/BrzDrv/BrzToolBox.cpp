// The toolbox frame: construction and the board probe, the three command
// zones and the synchronous command, local bus registers, block transfers
// and the small helpers.
#include "BrzBase.h"
#include "BrzToolBoxBytes.h"
#include "BrzToolBoxRecords.h"
#include "GivenUpPosts.h"

#include <DeviceClock.h>
#include <KJ4Management.h>
#include <TscTimer.h>

#include <QRV/Generic/StringHelpers.h>

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

using u8 = CBrzToolBox::u8;
using u16 = CBrzToolBox::u16;
using u32 = CBrzToolBox::u32;
using Registers = QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4Registers<
    QRV::WZ::Hardware::KJ4Helpers::KJ4Management::IOBus::KJ4Management>;

constexpr unsigned TimerCalibrationMs = 200;
constexpr char QrvTag[] = "QRV TAG ";
constexpr u32 QrvTagSize = 128;
constexpr u32 BlockTransferCommand = 10;
constexpr u32 BlockTransferTimeoutMs = 5000;

// The window as the shared RAM front end gives it to every microcode user.
volatile u8* FrontEndWindow()
{
    // The communicator is a temporary, yet the address is kept in m_window for the toolbox's whole
    // life, so the mapping must outlast that object.
    return reinterpret_cast<volatile u8*>(CBrzCommunicator(nullptr).ComRam());
}

std::string DebugLogPath()
{
    std::string path(CBrzToolBox::GetBaseLogDirectory());
    path += "brzdrv.log";
    return QRV::Generic::RootedPath(path);
}

} // namespace

CBrzToolBox::CBrzToolBox(SYS_CTL_BOARD_TYPE type)
    : m_window(FrontEndWindow()), m_boardType(type), m_buffer(new u8[TransferAreaSize]), m_bufferSize(TransferAreaSize)
{
    // A type given by the caller skips the probe, and the board's identity fields keep their
    // initial values. The probe runs for the unknown type and leaves it unknown when the register
    // does not match.
    if (type != SYS_CTL_BOARD_TYPE_UNKNOWN)
        return;
    // The controller board answers with 0xDx in its first management register.
    if ((Registers::read(0) & 0xF0) != 0xD0)
        return;
    m_boardType = SYS_CTL_BOARD_TYPE_KJ4;
    const u8 r0 = Registers::read(0);
    const u8 r1 = Registers::read(1);
    // This register holds two values, one in each half: 0x5A would be passed on as 5 and 10.
    const u8 r2 = Registers::read(2);
    const u8 r3 = Registers::read(3);
    const QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4Infos infos(r0, r1, static_cast<u8>(r2 >> 4),
                                                                        static_cast<u8>(r2 & 0x0F), r3);
    m_boardId = infos.BoardID();
    m_pcbVersion = infos.PCBVersion();
    m_jumpersState = infos.JumpersState();
    m_componentsVersion = infos.ComponentsVersion();
    m_fpgaVersion = infos.RBFVersion();
}

CBrzToolBox::~CBrzToolBox()
{
    delete[] m_buffer;
}

int CBrzToolBox::SetUCodeInterface(u32 zone, int pollingCourtesy)
{
    m_zone = zone;
    // Nonzero makes AwaitFinalStatus sleep 1 ms between reads; zero makes it spin without a pause.
    m_pollingCourtesy = pollingCourtesy != 0 ? 1 : 0;
    return 1;
}

u32 CBrzToolBox::ZoneOffset(u32 zone)
{
    // Zones other than 1 and 2 share the mailbox at the start of the window.
    return zone == 1 ? Zone1Offset : zone == 2 ? Zone2Offset : 0;
}

volatile u8* CBrzToolBox::GetCommandZoneInterface(u32 zone) const
{
    if (m_window == nullptr)
        return nullptr;
    return m_window + ZoneOffset(zone);
}

// Posts one command and waits for its answer. The arguments come as a callback, not written by the
// caller beforehand, because they may go into the window only once an earlier, given-up post has
// finished with it. The result is the microcode's status, 0 being success to the callers here, or
// TimedOut when there is no window or no answer in time.
u32 CBrzToolBox::ExecuteUCodeCommand(u8 command, u32 timeoutMs, u32 zone, const Request& request)
{
    CTscTimer timer(TimerCalibrationMs);
    volatile u8* mailbox = GetCommandZoneInterface(zone);
    if (mailbox == nullptr)
        return TimedOut;
    // The product is checked in 64 bits, because 32 bits overflow above 4,294,967 ms. Longer
    // timeouts are capped at 0xFFFFFFFF us, about 71 minutes, instead of wrapping to a short wait.
    const unsigned timeoutUs = static_cast<unsigned>(
        static_cast<uint64_t>(timeoutMs) * 1000u > 0xFFFFFFFFu ? 0xFFFFFFFFu : timeoutMs * 1000u);
    if (CGivenUpPosts::Marked(zone)) {
        // An earlier post here was given up: its late answer would be taken
        // for this one's, and its request or answer mixed with this one's.
        u8 standing = 0;
        // The late answer may already be there, in which case no wait is needed. Otherwise it gets
        // a full timeout of its own; if that passes too, nothing is posted and the mark stays for
        // the next call.
        if (!ReadFinalStatus(mailbox, standing)) {
            timer.reset(timeoutUs);
            if (AwaitFinalStatus(mailbox, timer) == TimedOut)
                return TimedOut;
        }
        CGivenUpPosts::Clear(zone);
    }
    // The time starts afresh for the new command, so a call that also waited for an old answer can
    // last about twice timeoutMs.
    timer.reset(timeoutUs);
    // The order matters: arguments, then command, then status byte, and the doorbell last, so that
    // the microcode is not called to a half-written request. Byte 1 is also what ReadFinalStatus
    // reads, so the previous command's status has to be overwritten before the wait starts.
    request();
    mailbox[0] = command;
    mailbox[1] = 0x80;
    // Zones 1 and 2 are polled by the microcode: no flag byte, no doorbell.
    if (zone != 1 && zone != 2) {
        mailbox[3] = 1;
        m_window[DoorbellOffset] = 1;
    }
    const u32 status = AwaitFinalStatus(mailbox, timer);
    if (status == TimedOut)
        CGivenUpPosts::Mark(zone);
    return status;
}

// status is written even when the result is false, so it may be used only after true.
bool CBrzToolBox::ReadFinalStatus(const volatile u8* mailbox, u8& status)
{
    // A stable read, confirmed by one more: a value that moved between the
    // two counts as busy.
    status = S_ReadStableTo_8(mailbox + 1);
    const u8 confirm = QRV::Ucode::Api::Read_8(mailbox + 1);
    return MailboxPoll::Decide(status, confirm, false) == MailboxPoll::Outcome::Final;
}

u32 CBrzToolBox::AwaitFinalStatus(const volatile u8* mailbox, const CTscTimer& timer) const
{
    for (;;) {
        // The clock is looked at before the status, so one more read follows the moment the time
        // runs out. An answer that came while this thread was asleep is still found, and even a
        // timeout of 0 reads once.
        const bool elapsed = timer.isTimedOut();
        u8 status = 0;
        if (ReadFinalStatus(mailbox, status))
            return status;
        if (m_pollingCourtesy != 0)
            Qrv::Device::Clock().SleepMs(1);
        if (elapsed)
            return TimedOut;
    }
}

int CBrzToolBox::GetBoardInfos(SBrzBoardInfos* infos) const
{
    // The return value is 0 either way; a null infos simply receives nothing.
    if (infos == nullptr)
        return 0;
    infos->boardType = m_boardType;
    infos->boardId = m_boardId;
    infos->pcbVersion = m_pcbVersion;
    infos->jumpersState = m_jumpersState;
    infos->componentsVersion = m_componentsVersion;
    infos->fpgaVersion = m_fpgaVersion;
    return 0;
}

// Leaves the file at the first payload byte and gives the payload's length. A tagged file of 1128
// bytes ends up at position 128 with 1000 bytes; an untagged one at 0 with its full length.
int CBrzToolBox::SkipQrvTag(FILE* file, u32* payloadSize)
{
    if (file == nullptr)
        return 1;
    char head[QrvTagSize] = {};
    std::fseek(file, 0, SEEK_SET);
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    // A failed ftell gives -1 and counts as an empty file.
    const u32 size = length > 0 ? static_cast<u32>(length) : 0;
    const bool tagged = got >= 8 && std::memcmp(head, QrvTag, 8) == 0;
    if (tagged && size >= QrvTagSize) {
        std::fseek(file, QrvTagSize, SEEK_SET);
        if (payloadSize != nullptr)
            *payloadSize = size - QrvTagSize;
    } else {
        // A header shorter than its 128 bytes is not a header.
        std::fseek(file, 0, SEEK_SET);
        if (payloadSize != nullptr)
            *payloadSize = size;
    }
    return 0;
}

// ------------------------------------------------------------ local bus

int CBrzToolBox::ReadByte(u32 address, u8* value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(ExecuteUCodeCommand(244, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutBe32(m_window + 4, address);
        // These two commands take big-endian words, the BS_ ones little-endian. The answer is read
        // from byte 15, the last of the word at 12, which is also where WriteByte's big-endian
        // value lands.
        ToolboxBytes::PutBe32(m_window + 8, 2);
    }));
    // The value is only meaningful when the microcode answered.
    if (status == 0 && value != nullptr)
        *value = m_window[15];
    return status;
}

int CBrzToolBox::WriteByte(u32 address, u8 value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(ExecuteUCodeCommand(245, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutBe32(m_window + 4, address);
        ToolboxBytes::PutBe32(m_window + 8, 2);
        ToolboxBytes::PutBe32(m_window + 12, value);
    }));
}

int CBrzToolBox::BS_ReadByte(u32 address, u8* value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(
        ExecuteUCodeCommand(134, DefaultTimeoutMs, [&] { ToolboxBytes::PutLe32(m_window + 2, address); }));
    // Unlike in ReadByte, the value is copied whatever the status, so a caller must check the
    // status before using it. This also makes the window check above necessary. The BS_ calls
    // share one layout: address at 2, value at 6, and the command number selects the width.
    if (value != nullptr)
        *value = m_window[6];
    return status;
}

int CBrzToolBox::BS_ReadShort(u32 address, u16* value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(
        ExecuteUCodeCommand(135, DefaultTimeoutMs, [&] { ToolboxBytes::PutLe32(m_window + 2, address); }));
    // Read with the byte helpers because offset 6 is not aligned for every width used here.
    if (value != nullptr)
        *value = ToolboxBytes::GetLe16(m_window + 6);
    return status;
}

int CBrzToolBox::BS_ReadLong(u32 address, u32* value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(
        ExecuteUCodeCommand(136, DefaultTimeoutMs, [&] { ToolboxBytes::PutLe32(m_window + 2, address); }));
    if (value != nullptr)
        *value = ToolboxBytes::GetLe32(m_window + 6);
    return status;
}

int CBrzToolBox::BS_WriteByte(u32 address, u8 value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(ExecuteUCodeCommand(128, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutLe32(m_window + 2, address);
        m_window[6] = value;
    }));
}

int CBrzToolBox::BS_WriteShort(u32 address, u16 value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(ExecuteUCodeCommand(129, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutLe32(m_window + 2, address);
        ToolboxBytes::PutLe16(m_window + 6, value);
    }));
}

int CBrzToolBox::BS_WriteLong(u32 address, u32 value)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(ExecuteUCodeCommand(130, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutLe32(m_window + 2, address);
        ToolboxBytes::PutLe32(m_window + 6, value);
    }));
}

// Moves length bytes between buffer and board in blocks of at most TransferAreaSize. Direction 0
// goes to the board, other values come from it. One byte more than the area holds makes two
// blocks, the second of one byte. A null buffer gives -2 even for length 0.
int CBrzToolBox::HbufPcTransfer(u8* buffer, u32 boardAddress, u32 length, u32 direction)
{
    if (buffer == nullptr)
        return -2;
    if (length == 0)
        return 0;
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    volatile u8* area = m_window + TransferAreaOffset;
    for (u32 done = 0; done < length;) {
        const u32 block = length - done < TransferAreaSize ? length - done : TransferAreaSize;
        // The block goes into the transfer area with the request, once no
        // earlier post may still read or fill the area.
        const int status =
            static_cast<int>(ExecuteUCodeCommand(BlockTransferCommand, BlockTransferTimeoutMs, [&] {
                ToolboxBytes::PutLe32(m_window + 4, boardAddress + done);
                ToolboxBytes::PutLe32(m_window + 8, block);
                ToolboxBytes::PutLe32(m_window + 12, direction);
                if (direction == 0)
                    QRV::Ucode::Api::CopyBytes(area, buffer + done, block);
            }));
        if (direction != 0)
            QRV::Ucode::Api::CopyBytes(buffer + done, area, block);
        // The first failing block ends the transfer. Earlier blocks have been moved by then, and
        // the result does not say how many.
        if (status != 0)
            return status;
        done += block;
    }
    return 0;
}

// ------------------------------------------------------------ helpers

u16 CBrzToolBox::CalculateCrc16Inverted(const u8* data, u16 length)
{
    // Reflected CRC-16 with polynomial 0xA001, as in Modbus, with no final inversion: the ASCII
    // digits 1 to 9 give 0x4B37. Null or empty data gives 0xFFFF.
    u16 crc = 0xFFFF;
    for (u16 i = 0; data != nullptr && i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = static_cast<u16>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

u32 CBrzToolBox::CalculateCrc32Inverted(const u8* data, u32 length, u32 start)
{
    // The running value goes in as start and comes out uninverted, so data can be summed in pieces
    // by passing each result to the next call. Null or empty data returns start.
    u32 crc = start;
    for (u32 i = 0; data != nullptr && i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

int CBrzToolBox::GetShift(u32 value)
{
    if (value == 0)
        return -1;
    // The position of the highest set bit: 1 gives 0 and 0x50 gives 6. Zero is turned away above
    // because __builtin_clz is undefined for it.
    return 31 - __builtin_clz(value);
}

void CBrzToolBox::DebugLog(const char* format, ...)
{
    char text[1024];
    // Keeps the text valid for a null format, which then logs an empty line. Longer messages are
    // cut to 1023 characters.
    text[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // Opened and closed for each message, so the log can be removed between two calls and starts
    // anew with the next one.
    FILE* file = std::fopen(DebugLogPath().c_str(), "ae");
    if (file == nullptr)
        return;
    std::fputs(text, file);
    std::fputc('\n', file);
    std::fflush(file);
    std::fclose(file);
}

int CBrzToolBox::DebugLogsEmpty()
{
    // A log that does not exist also gives -1.
    return std::remove(DebugLogPath().c_str()) == 0 ? 0 : -1;
}
