// The toolbox's services of the microcode itself (versions, initialisation,
// system commands), the codec board's switch, the storage controller, the
// hardware monitors and the gigabit board with its co-processor.
#include "BrzToolBoxBytes.h"
#include "BrzToolBoxRecords.h"

#include <DeviceClock.h>
#include <HwOsBase/ComRam.h>
#include <HwOsBase/GlobalIntLock.h>
#include <MMapSerializer.h>
#include <ZgnBaseCmd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using u8 = CBrzToolBox::u8;
using u16 = CBrzToolBox::u16;
using u32 = CBrzToolBox::u32;

constexpr u32 ZoneZero = 0;
constexpr u32 ZoneOne = 1;
constexpr u32 ZoneTwo = 2;
// Read by RetrieveUCodeInitStatus and also polled by FormatStorage, which takes 0 as finished.
constexpr u32 InitProgressOffset = 0x100;
constexpr u32 InitDetailOffset = 0x104;
// Given to the microcode as the place for each log block and used here as the offset in the window
// to read it from, so both sides depend on this one value.
constexpr u32 StorageLogWindow = 0x1C04;
constexpr u32 StorageLogWindowSize = 512;
constexpr u32 StorageInfoOffset = 0x2D24;
// Serves as the progress total alone; the log ends where the microcode reports a length of 0.
constexpr u32 StorageLogTotal = 0x200000;
constexpr u32 FormatPollMs = 60000;
constexpr u32 CustomCommandRoom = 250;
constexpr u32 ZgnImageRoom = 256;

// A record deserialized from byte 4 of a mailbox.
template <typename Record>
void RecordOut(Record& record, const volatile u8* mailbox)
{
    // The bytes are first taken out of the volatile mailbox, so that the serializer works on
    // ordinary memory. The image is as long as the record is in memory.
    u8 image[sizeof(Record)];
    ToolboxBytes::CopyOut(image, mailbox, 4, sizeof image);
    MMapSerializer::FromByte(record, 0, image, sizeof image);
}

} // namespace

// ------------------------------------------------------ microcode system

int CBrzToolBox::GetUCodeVersion(SYSTEM_GET_VERSION_COMMAND_PARAMS* version)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(ExecuteUCodeCommand(1));
    // A null version is allowed and leaves just the status. Six bytes are taken, whatever the size
    // of the record.
    if (status == 0 && version != nullptr)
        ToolboxBytes::CopyOut(version, mailbox, 4, 6);
    return status;
}

// Sends the same command 1 as GetUCodeVersion, but takes the answer from byte 2 of the window
// instead of byte 4 of the mailbox.
int CBrzToolBox::GetUCodeBootloaderVersion(SYSTEM_GET_VERSION_COMMAND_PARAMS* version)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(ExecuteUCodeCommand(1));
    if (status == 0 && version != nullptr)
        ToolboxBytes::CopyOut(version, m_window, 2, 6);
    return status;
}

// Carries no parameters. GetSwitchVersion uses the same number with a selector byte, addressed to
// the switch.
int CBrzToolBox::SwitchUCodeToEnhancedMode()
{
    return static_cast<int>(ExecuteUCodeCommand(2));
}

int CBrzToolBox::GetMaxBlocksManaged(u32& blocks)
{
    volatile u8* mailbox = GetCommandZone();
    // Cleared before the first return, so a failed call leaves 0 rather than the caller's old
    // value.
    blocks = 0;
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(ExecuteUCodeCommand(5));
    if (status == 0)
        blocks = ToolboxBytes::GetLe32(mailbox + 4);
    return status;
}

// The 131 bytes go to the microcode as the caller filled them, and the caller also chooses the
// timeout.
int CBrzToolBox::InitUCode(SYSTEM_INIT_COMMAND_PARAMS& params, u32 timeoutMs)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(
        ExecuteUCodeCommand(81, timeoutMs, [&] { ToolboxBytes::CopyIn(mailbox, 4, &params, sizeof params); }));
}

int CBrzToolBox::SetVideoStandard(UCODE_API_VIDEO_STANDARD_TYPE standard)
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(
        ExecuteUCodeCommand(85, DefaultTimeoutMs, [&] { ToolboxBytes::PutLe32(m_window + 4, standard); }));
}

// A null total returns 0 without sending the command. The size is the sum of four single bytes at
// the odd offsets 5, 7, 9 and 11, added in 32 bits: four times 128 gives 512.
int CBrzToolBox::GetBrzRamSize(u32* total)
{
    if (total == nullptr)
        return 0;
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(ExecuteUCodeCommand(142));
    *total = static_cast<u32>(m_window[5]) + m_window[7] + m_window[9] + m_window[11];
    return status;
}

int CBrzToolBox::GetUCodeSystemVersion(SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS* version)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    const int status = static_cast<int>(ExecuteUCodeCommand(160));
    if (status == 0 && version != nullptr)
        ToolboxBytes::CopyOut(version, mailbox, 4, sizeof *version);
    return status;
}

int CBrzToolBox::UCodeExecuteCustomCommand(const char* command, ProgressCallback)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    // All 250 bytes are sent, so the zero fill removes what an earlier command left in the
    // mailbox. At most 249 characters are copied, which keeps the last byte as terminator; a
    // longer command is cut.
    u8 text[CustomCommandRoom] = {};
    if (command != nullptr)
        std::memcpy(text, command, strnlen(command, CustomCommandRoom - 1));
    return static_cast<int>(
        ExecuteUCodeCommand(161, 120000, [&] { ToolboxBytes::CopyIn(mailbox, 4, text, sizeof text); }));
}

// Command 162 takes its operation in byte 6: 9 asks for the version here, 1 updates and 10 reboots
// in the two methods below. The answer is text, split into four version numbers (a to d) and three
// date numbers (e to g).
int CBrzToolBox::UCodeQuerySystemVersion(u32& a, u32& b, u32& c, u32& d, u32& e, u32& f, u32& g)
{
    // Set first because text that does not parse still returns status 0; seven zeros are then the
    // sign that no version was read.
    a = b = c = d = e = f = g = 0;
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    const int status =
        static_cast<int>(ExecuteUCodeCommand(162, DefaultTimeoutMs, ZoneZero, [&] { m_window[6] = 9; }));
    if (status != 0)
        return status;
    // One byte longer than what is copied, so that sscanf finds a terminator even when the reply
    // fills the zone to its end.
    char text[COMRAM_ZONE_SIZE - 12 + 1] = {};
    ToolboxBytes::CopyOut(text, m_window, 12, COMRAM_ZONE_SIZE - 12);
    // Parsed into long temporaries: the format's %ld wants them.
    long v[4] = {};
    int date[3] = {};
    if (std::sscanf(text, "%ld.%ld.%ld.%ld %d/%d/%d", &v[0], &v[1], &v[2], &v[3], &date[0], &date[1], &date[2]) ==
        7) {
        a = static_cast<u32>(v[0]);
        b = static_cast<u32>(v[1]);
        c = static_cast<u32>(v[2]);
        d = static_cast<u32>(v[3]);
        e = static_cast<u32>(date[0]);
        f = static_cast<u32>(date[1]);
        g = static_cast<u32>(date[2]);
    }
    return status;
}

int CBrzToolBox::UCodeUpdateSystem()
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    // Operation 1 of command 162, with 125 seconds to answer.
    return static_cast<int>(ExecuteUCodeCommand(162, 125000, ZoneZero, [&] { m_window[6] = 1; }));
}

int CBrzToolBox::UCodeRebootSystem()
{
    if (m_window == nullptr)
        return static_cast<int>(TimedOut);
    // Operation 10 of command 162, with 20 seconds to answer.
    return static_cast<int>(ExecuteUCodeCommand(162, 20000, ZoneZero, [&] { m_window[6] = 10; }));
}

// Reads the shared window directly and sends no command, so it can be called repeatedly to follow
// the initialisation. Without a window both outputs keep their values, and either pointer may be
// null.
void CBrzToolBox::RetrieveUCodeInitStatus(INIT_STATUS* status, u32* detail) const
{
    if (m_window == nullptr)
        return;
    if (status != nullptr)
        *status = static_cast<INIT_STATUS>(S_ReadStableTo_8(m_window + InitProgressOffset));
    if (detail != nullptr) {
        // The word is byte-swapped after it is read: a raw 0x01000000 is handed out as 1.
        const u32 raw = S_ReadStableTo_32(m_window + InitDetailOffset);
        *detail = SwapLong(raw);
    }
}

// ------------------------------------------------------ switch

int CBrzToolBox::GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS* version)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr || version == nullptr)
        return 0;
    // The record is both input and output: the caller puts the selector in its first byte before
    // the call. It is saved here because the answer later overwrites that byte.
    const u8 which = reinterpret_cast<const u8*>(version)[0];
    const int status = static_cast<int>(ExecuteUCodeCommand(2, 5000, [&] { mailbox[4] = which; }));
    if (status == 0)
        ToolboxBytes::CopyOut(version, mailbox, 4, sizeof *version);
    return status;
}

int CBrzToolBox::ResetSwitch()
{
    return static_cast<int>(ExecuteUCodeCommand(3, 5000));
}

int CBrzToolBox::GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* config, KJ3P_SWITCH_INFO which)
{
    // The default information is exchanged in zone 0, anything else in zone 1. The mailbox and the
    // command must name the same zone, or the selector and the answer would be looked for in the
    // wrong place.
    const u32 zone = which != 0 ? ZoneOne : ZoneZero;
    volatile u8* mailbox = GetCommandZoneInterface(zone);
    if (mailbox == nullptr || config == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(14, 5000, zone, [&] { mailbox[4] = which; }));
    if (status == 0)
        RecordOut(*config, mailbox);
    return status;
}

// Shares command 15 with RestoreSwitchDefaultConfiguration. Bytes 4 and 5 tell them apart: 0 and 1
// with a configuration from byte 6 on, or 1 and 0 with none.
int CBrzToolBox::SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG* config)
{
    volatile u8* mailbox = GetCommandZoneInterface(ZoneOne);
    if (mailbox == nullptr || config == nullptr)
        return 0;
    u8 image[sizeof(KJ3P_SWITCH_CONFIG)];
    // Serialized before the command starts, which leaves plain byte copies to the step that fills
    // the mailbox.
    MMapSerializer::ToByte(*config, 0, image, sizeof image);
    return static_cast<int>(ExecuteUCodeCommand(15, 20000, ZoneOne, [&] {
        mailbox[4] = 0;
        mailbox[5] = 1;
        ToolboxBytes::CopyIn(mailbox, 6, image, sizeof image);
    }));
}

int CBrzToolBox::RestoreSwitchDefaultConfiguration()
{
    volatile u8* mailbox = GetCommandZoneInterface(ZoneOne);
    if (mailbox == nullptr)
        return 0;
    return static_cast<int>(ExecuteUCodeCommand(15, 20000, ZoneOne, [&] {
        // The reverse of the two bytes SetSwitchConfiguration writes; no configuration follows
        // them.
        mailbox[4] = 1;
        mailbox[5] = 0;
    }));
}

int CBrzToolBox::StartStopSwitchMonitoring(bool start)
{
    volatile u8* mailbox = GetCommandZoneInterface(ZoneZero);
    if (mailbox == nullptr)
        return 0;
    return static_cast<int>(ExecuteUCodeCommand(16, 5000, ZoneZero, [&] { mailbox[4] = start ? 1 : 0; }));
}

// ------------------------------------------------------ storage controller

int CBrzToolBox::ReadConfigFile(RAID_FORMAT_COMMAND_PARAMS& params)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(83, 30000));
    // Sixteen bytes are copied, a fixed count and not the size of the record.
    if (status == 0)
        ToolboxBytes::CopyOut(&params, mailbox, 4, 16);
    return status;
}

// Starts the format and then waits for the progress byte of the window to become 0. Returns 0 when
// it did, 1 when it is still non-zero after 60 seconds, and the command's own status when the
// command failed.
int CBrzToolBox::FormatStorage(u32 a, u32 b, u8 c, int d)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(84, DefaultTimeoutMs, [&] {
        // The order in the mailbox differs from that of the arguments: c comes first, widened to
        // 32 bits, then a and b. Any non-zero d is sent as 1.
        ToolboxBytes::PutLe32(mailbox + 4, c);
        ToolboxBytes::PutLe32(mailbox + 8, a);
        ToolboxBytes::PutLe32(mailbox + 12, b);
        ToolboxBytes::PutLe32(mailbox + 16, d != 0 ? 1 : 0);
    }));
    if (status != 0)
        return status;
    Qrv::Device::IClock& clock = Qrv::Device::Clock();
    const std::uint32_t start = clock.NowMs();
    // Polls without a pause, testing the byte before the clock. At the limit the byte is read once
    // more, so a format that ends just then still counts as done.
    for (;;) {
        if (S_ReadStableTo_8(m_window + InitProgressOffset) == 0)
            return 0;
        if (Qrv::Device::ElapsedMs(start, clock.NowMs()) >= FormatPollMs)
            return S_ReadStableTo_8(m_window + InitProgressOffset) != 0 ? 1 : 0;
    }
}

// Fetches the log in blocks of up to 512 bytes and appends them to the file until the microcode
// answers with a length of 0. Returns 0 at that point, 1 without a mailbox or file, 2 for an
// oversized block or a failed write, else the command's status.
int CBrzToolBox::GetStorageLog(FILE* file, ProgressCallback progress)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr || file == nullptr)
        return 1;
    u32 offset = 0;
    u8 block[StorageLogWindowSize];
    for (;;) {
        // Held until the length has been read back, because the length is in the mailbox, where a
        // further command would write its own parameters.
        ZoltDisableInterrupt(__FILE__, __LINE__);
        const int status = static_cast<int>(ExecuteUCodeCommand(143, DefaultTimeoutMs, [&] {
            ToolboxBytes::PutLe32(mailbox + 4, StorageLogWindow);
            ToolboxBytes::PutLe32(mailbox + 8, offset);
            // Byte 12 works both ways: it goes out as the room in the window and comes back as the
            // length delivered.
            ToolboxBytes::PutLe32(mailbox + 12, StorageLogWindowSize);
        }));
        const u32 length = ToolboxBytes::GetLe32(mailbox + 12);
        // Comes before the checks below, so that no return leaves interrupts disabled.
        ZoltEnableInterrupt(__FILE__, __LINE__);
        if (status != 0)
            return status;
        if (length == 0)
            return 0;
        // The microcode names the length; never read past its 512-byte window.
        if (length > StorageLogWindowSize) {
            DebugLog("GetStorageLog: block length %u at offset %u is beyond the %u-byte log window", length, offset,
                     StorageLogWindowSize);
            return 2;
        }
        ToolboxBytes::CopyOut(block, m_window, StorageLogWindow, length);
        if (std::fwrite(block, 1, length, file) != length)
            return 2;
        // Advances by the length received, not by the block size: blocks of 512, 512 and 100 bytes
        // put the next request at offset 1124.
        offset += length;
        if (progress != nullptr)
            progress(offset, StorageLogTotal);
    }
}

// An existing file is emptied on opening, and what was written before an error stays in it. A null
// path and a file that does not open both give 1.
int CBrzToolBox::GetStorageLog(const char* path, ProgressCallback progress)
{
    if (path == nullptr)
        return 1;
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr)
        return 1;
    const int result = GetStorageLog(file, progress);
    std::fclose(file);
    return result;
}

int CBrzToolBox::ResetStorage()
{
    const int status = static_cast<int>(ExecuteUCodeCommand(175, 120000));
    // The two-second pause follows a failed reset as well as a successful one; the command's
    // status is returned after it.
    Qrv::Device::Clock().SleepMs(2000);
    return status;
}

int CBrzToolBox::GetStorageVersion(RAID_GET_VERSION_COMMAND_PARAMS* version)
{
    if (version == nullptr)
        return 1;
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(176));
    // The two copies are adjacent on both sides: 12 bytes from mailbox byte 4, then 3 from byte
    // 16, which makes 15 bytes in a row.
    ToolboxBytes::CopyOut(version, mailbox, 4, 12);
    ToolboxBytes::CopyOut(reinterpret_cast<u8*>(version) + 12, mailbox, 16, 3);
    return status;
}

int CBrzToolBox::RestartStorageInfoDownload()
{
    return static_cast<int>(ExecuteUCodeCommand(194));
}

int CBrzToolBox::TestStorageDpram()
{
    return static_cast<int>(ExecuteUCodeCommand(246, 60000));
}

// The flag is reduced to its low byte, so 256 would be sent as 0. The command has five minutes to
// answer.
int CBrzToolBox::FlashStrvFirmware(uint64_t value, int flag)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    return static_cast<int>(ExecuteUCodeCommand(249, 300000, [&] {
        mailbox[4] = 0;
        mailbox[5] = 0;
        mailbox[6] = static_cast<u8>(flag);
        // Least significant byte first: 0x0102 puts 02 in byte 8, 01 in byte 9 and zeros up to
        // byte 15.
        for (u32 i = 0; i < 8; ++i)
            mailbox[8 + i] = static_cast<u8>(value >> (8 * i));
    }));
}

// Hands out a pointer into the shared window, not a copy, so it can be used no longer than the
// window is mapped. It is null when there is no window.
volatile CBrzToolBox::u8* CBrzToolBox::GetStorageInfoPtr() const
{
    return m_window == nullptr ? nullptr : m_window + StorageInfoOffset;
}

// ------------------------------------------------------ hardware monitors

int CBrzToolBox::ReadTemperatures(HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS* record)
{
    volatile u8* zone = GetCommandZoneInterface(ZoneTwo);
    if (zone == nullptr)
        return 0;
    // Runs in zone 2, the zone the answer is then read from; GetMacAddresses below follows the
    // same pattern with command 146.
    const int status = static_cast<int>(ExecuteUCodeCommand(145, DefaultTimeoutMs, ZoneTwo));
    if (status == 0 && record != nullptr)
        RecordOut(*record, zone);
    return status;
}

int CBrzToolBox::GetMacAddresses(HARDWARE_MAC_ADDRESS_COMMAND_PARAMS* record)
{
    volatile u8* zone = GetCommandZoneInterface(ZoneTwo);
    if (zone == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(146, DefaultTimeoutMs, ZoneTwo));
    if (status == 0 && record != nullptr)
        RecordOut(*record, zone);
    return status;
}

// ------------------------------------------------------ gigabit board

int CBrzToolBox::GbeRead(u32 address, u8* destination, u32 length, u8 bus)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    // The data pass through the transfer area of the window, so a longer read has to be split by
    // the caller.
    if (length > TransferAreaSize)
        return -2;
    const int status = static_cast<int>(ExecuteUCodeCommand(106, DefaultTimeoutMs, [&] {
        // Byte 4 selects the operation of command 106: 0 writes, 1 reads, and 2 to 4 are the
        // queries further down. Address and length follow unaligned at 5 and 9, and the bus at 13.
        mailbox[4] = 1;
        ToolboxBytes::PutLe32(mailbox + 5, address);
        ToolboxBytes::PutLe32(mailbox + 9, length);
        mailbox[13] = bus;
    }));
    // The mailbox holds the parameters alone; the bytes read are in the transfer area. A null
    // destination performs the read and drops the data.
    if (status == 0 && destination != nullptr)
        ToolboxBytes::CopyOut(destination, m_window, TransferAreaOffset, length);
    return status;
}

int CBrzToolBox::GbeWrite(u32 address, const u8* source, u32 length, u8 bus)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    // A null source is accepted for a length of 0, where nothing is copied.
    if (length > TransferAreaSize || (source == nullptr && length != 0))
        return -2;
    return static_cast<int>(ExecuteUCodeCommand(106, DefaultTimeoutMs, [&] {
        // Copied in the same step as the parameters, so data and request belong to the same
        // command.
        ToolboxBytes::CopyIn(m_window, TransferAreaOffset, source, length);
        mailbox[4] = 0;
        ToolboxBytes::PutLe32(mailbox + 5, address);
        ToolboxBytes::PutLe32(mailbox + 9, length);
        mailbox[13] = bus;
    }));
}

// The width is answered in byte 14. A return of 0 stands for a missing mailbox or a failed
// command.
CBrzToolBox::u32 CBrzToolBox::GbeGetPciWidth(u32 x)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const u32 status = ExecuteUCodeCommand(106, DefaultTimeoutMs, [&] {
        mailbox[4] = 2;
        mailbox[13] = static_cast<u8>(x);
    });
    return status == 0 ? mailbox[14] : 0;
}

int CBrzToolBox::GbeTestPciIrq(u32 x)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const u32 status = ExecuteUCodeCommand(106, DefaultTimeoutMs, [&] {
        mailbox[4] = 3;
        mailbox[13] = static_cast<u8>(x);
    });
    // Answers 1 for success and 0 for failure, the reverse of the status codes most methods here
    // return.
    return status == 0 ? 1 : 0;
}

int CBrzToolBox::GbeGetInterfaceType()
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return -1;
    const u32 status = ExecuteUCodeCommand(106, DefaultTimeoutMs, [&] {
        mailbox[4] = 4;
        // The answer replaces this byte. If the microcode leaves it alone, the caller gets 255,
        // which differs from the -1 of a failed command.
        mailbox[13] = 0xFF;
    });
    return status == 0 ? mailbox[13] : -1;
}

int CBrzToolBox::GbeSetPcieClock(u32 clock)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return static_cast<int>(TimedOut);
    return static_cast<int>(
        ExecuteUCodeCommand(107, DefaultTimeoutMs, [&] { ToolboxBytes::PutLe32(mailbox + 4, clock); }));
}

bool CBrzToolBox::GbeBoardIsPresent()
{
    u8 head[32] = {};
    if (GbeRead(0, head, sizeof head, 0) != 0)
        return false;
    // The board counts as present when the first four of the 32 bytes at address 0 of bus 0 are
    // 0x1B, Q, R, V. A failed read counts as absent.
    return head[0] == 0x1B && head[1] == 'Q' && head[2] == 'R' && head[3] == 'V';
}

// Writes the serialized command to address 0 of bus 1 and polls the same bytes, feeding each reply
// to the command object until it reports itself done. Returns false if it does not within the
// timeout, or if it serializes to nothing.
bool CBrzToolBox::ZgnSendCommand(CZgnBaseCommand* command, ProgressCallback progress, u32 timeoutMs)
{
    if (command == nullptr)
        return false;
    // Reset before the first poll, so that a command object used before does not appear finished
    // through its old flag.
    command->SetDoneFlag(false);
    command->SetStatus(255);
    u8 image[ZgnImageRoom] = {};
    const u32 n = command->ToByte(0, image, sizeof image);
    if (n == 0)
        return false;
    // The command id goes last: writing it hands the record over.
    if (n > 1)
        GbeWrite(1, image + 1, n - 1, 1);
    GbeWrite(0, image, 1, 1);
    const u8 id = image[0];
    // The top bit marks a reply, so it is masked off: 0x05 and 0x85 both count as command 5, whose
    // byte 2 carries a progress value.
    const bool ftp = (id & 0x7F) == 5;
    // Starts from the value sent, so the callback is first called when the board changes it.
    u8 lastProgress = ftp ? image[2] : 0;
    Qrv::Device::IClock& clock = Qrv::Device::Clock();
    std::uint32_t since = clock.NowMs();
    for (;;) {
        u8 reply[ZgnImageRoom] = {};
        // A failed read is not final; the loop tries again until the timeout.
        if (GbeRead(0, reply, n, 1) == 0) {
            // An id of 0 in the reply is replaced by the sent id with the top bit set, 0x05
            // becoming 0x85, before the command parses it.
            if (reply[0] == 0)
                reply[0] = static_cast<u8>(id | 0x80);
            command->FromByte(0, reply, n);
            if (ftp && progress != nullptr && reply[2] != lastProgress) {
                lastProgress = reply[2];
                progress(lastProgress, 100);
                // Each change of progress restarts the timeout, so a long transfer may exceed it
                // as long as it advances. This needs a callback; without one, and for the other
                // commands, the limit runs from the start of polling.
                since = clock.NowMs();
            }
            if (command->IsDone())
                return true;
        }
        if (Qrv::Device::ElapsedMs(since, clock.NowMs()) >= timeoutMs)
            return command->IsDone();
    }
}
