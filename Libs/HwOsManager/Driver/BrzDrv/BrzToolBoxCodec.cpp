// The toolbox's codec module services: discovery and information, set-up
// and start, the IP streaming records of zone 2, the PTP metadata requests,
// configuration queries and commits, the last-command status, the
// multiviewer and the calibration record.
#include "BrzToolBoxBytes.h"
#include "BrzToolBoxRecords.h"

#include <HwOsBase/ComRam.h>
#include <MMapSerializer.h>

#include <algorithm>
#include <cstring>

namespace {

using u8 = CBrzToolBox::u8;
using u32 = CBrzToolBox::u32;

// Commands sent through Zone2Record all run in this zone. WaitGV4DHCPLease is the one service that
// names ZoneZero; the commands built on GetCommandZone() or Window() name no zone at all.
constexpr u32 ZoneTwo = 2;
constexpr u32 ZoneZero = 0;
// The limit leaves room for the terminator. A name of 127 characters fills mailbox bytes 8 to 134
// and its zero lands on 135, just below the results that VCodecQueryGV4Config reads from byte 136.
constexpr u32 MaxNameLength = 127;
constexpr u32 MaxTextLength = 127;

// Reverses the four bytes of the word at `at`.
void SwapWord(volatile u8* mailbox, u32 at)
{
    // The first two bytes are saved because the next two writes overwrite them. The PC holds
    // 0x11223344 as 44 33 22 11; afterwards the bytes are 11 22 33 44, the same value read
    // big-endian. Swapping a word twice undoes the change, so the ranges in SetupGV4Codec must not
    // overlap.
    const u8 b0 = mailbox[at], b1 = mailbox[at + 1];
    mailbox[at] = mailbox[at + 3];
    mailbox[at + 1] = mailbox[at + 2];
    mailbox[at + 2] = b1;
    mailbox[at + 3] = b0;
}

// A configuration name, zero-terminated, at most 127 characters, at byte 8.
void PutName(volatile u8* mailbox, const char* name)
{
    // A longer name is cut at 127 characters, not refused, and a buffer without a terminator is
    // not read beyond that. A null name counts as empty, so the zero goes to byte 8. Bytes after
    // the zero are not cleared here.
    const u32 n = name == nullptr ? 0 : static_cast<u32>(strnlen(name, MaxNameLength));
    ToolboxBytes::CopyIn(mailbox, 8, name, n);
    mailbox[8 + n] = 0;
}

} // namespace

// Fills the optional status word of a query or commit and passes `result` through unchanged.
// Success stores 0 without another command. Failure issues the last-command status command and
// keeps the first byte of its record, so a first byte of 0x12 gives 18. That extra command uses
// the mailbox again, so after a failure the first reply can no longer be relied on.
int CBrzToolBox::StatusOut(int result, u32* status)
{
    if (status == nullptr)
        return result;
    if (result == 0)
        *status = 0;
    else
        VCodecGetLastCommandStatus(status, 1);
    return result;
}

// Packs a record with MMapSerializer, sends it from byte 4 of the zone and, with `read` set,
// unpacks the reply into the same record. Without a zone or a record nothing is sent and the
// answer is 0, the same value as success. The template is defined in this source file, so services
// that use it have to stay here or be instantiated explicitly.
template <typename Record>
int CBrzToolBox::Zone2Record(u8 command, Record* record, bool read)
{
    volatile u8* zone = GetCommandZoneInterface(ZoneTwo);
    if (zone == nullptr || record == nullptr)
        return 0;
    // Four bytes shorter than a zone because the record starts at byte 4. It is zeroed so that
    // gaps left by the packing go out as 0.
    u8 image[COMRAM_ZONE_SIZE - 4] = {};
    const int packed = MMapSerializer::ToByte(*record, 0, image, sizeof image);
    const int status = static_cast<int>(ExecuteUCodeCommand(
        command, DefaultTimeoutMs, ZoneTwo, [&] { ToolboxBytes::CopyIn(zone, 4, image, static_cast<u32>(packed)); }));
    // A failed command unpacks nothing into the caller's record. The reply is read with the length
    // that packing the request gave, so both directions share one layout.
    if (status == 0 && read) {
        ToolboxBytes::CopyOut(image, zone, 4, static_cast<u32>(packed));
        MMapSerializer::FromByte(*record, 0, image, static_cast<unsigned>(packed));
    }
    return status;
}

// ------------------------------------------------------ discovery and information

int CBrzToolBox::LocateVideoModules()
{
    // Waits up to 40 seconds instead of the default, takes no parameters and returns only the
    // command's status.
    return static_cast<int>(ExecuteUCodeCommand(88, 40000));
}

// `infos` may be null: the command still runs and its status is returned. The reply is copied raw
// from byte 4, without a serializer, so the struct's layout has to match the mailbox byte for
// byte.
int CBrzToolBox::GetVideoCodecBaseBoardsInfos(UCODE_API_VCODEC_GET_BASE_BOARDS_INFOS_COMMAND_PARAMS* infos)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(89));
    if (status == 0 && infos != nullptr)
        ToolboxBytes::CopyOut(infos, mailbox, 4, sizeof *infos);
    return status;
}

// The record travels both ways: its contents are sent first and replaced by the reply on success,
// so it must be initialised before the call, as ExtractLogFromGV4 does with a zeroed one. A null
// record therefore stops the command here, unlike in GetVideoCodecBaseBoardsInfos.
int CBrzToolBox::GetVideoCodecModulesInfos(UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS* infos)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr || infos == nullptr)
        return 0;
    const int status = static_cast<int>(
        ExecuteUCodeCommand(95, DefaultTimeoutMs, [&] { ToolboxBytes::CopyIn(mailbox, 4, infos, sizeof *infos); }));
    if (status == 0)
        ToolboxBytes::CopyOut(infos, mailbox, 4, sizeof *infos);
    return status;
}

int CBrzToolBox::RefreshVideoCodecModuleInfos(u8 module)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    return static_cast<int>(ExecuteUCodeCommand(97, DefaultTimeoutMs, [&] { mailbox[4] = module; }));
}

// Sends the whole record but copies back only the data part, whose place depends on the operation.
// Operation 1 has its count at record byte 16 and its data from byte 20; operation 2 has them at
// 12 and 16. Other operations return a status alone.
int CBrzToolBox::VideoCodecNANDOperations(UCODE_API_VCODEC_NAND_OPERATION_COMMAND_PARAMS* params)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr || params == nullptr)
        return 0;
    const int status = static_cast<int>(
        ExecuteUCodeCommand(103, DefaultTimeoutMs, [&] { ToolboxBytes::CopyIn(mailbox, 4, params, sizeof *params); }));
    if (status != 0)
        return status;
    // The count comes from the microcode: never more than the record holds.
    u8* record = reinterpret_cast<u8*>(params);
    // The operation is taken from the caller's record, not from the mailbox, so the reply cannot
    // change which layout is applied.
    if (params->operation == 1) {
        // Record offsets are shifted by the 4 bytes in front of the record: the count is read at
        // mailbox byte 20 and the data from byte 24.
        const u32 count = std::min<u32>(ToolboxBytes::GetLe32(mailbox + 4 + 16), sizeof params->data);
        ToolboxBytes::CopyOut(record + 20, mailbox, 4 + 20, count);
    } else if (params->operation == 2) {
        // The data runs from byte 16 towards the end of the record, so the room is the record's
        // size less 16. A larger reported count is cut to that.
        const u32 count = std::min<u32>(ToolboxBytes::GetLe32(mailbox + 4 + 12), sizeof *params - 16);
        ToolboxBytes::CopyOut(record + 16, mailbox, 4 + 16, count);
    }
    return status;
}

int CBrzToolBox::GetVideoCodecuCodeVersion(u8 module, SYSTEM_GET_VERSION_COMMAND_PARAMS* version)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(225, DefaultTimeoutMs, [&] { mailbox[4] = module; }));
    // Byte 4 carries the module number of the request, so the version is taken from behind it:
    // five bytes, 5 to 9.
    if (status == 0 && version != nullptr)
        ToolboxBytes::CopyOut(version, mailbox, 5, 5);
    return status;
}

int CBrzToolBox::GetAudioCodecParams(ACODEC_GET_PARAMS_COMMAND_PARAMS* params)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(165));
    if (status == 0 && params != nullptr)
        ToolboxBytes::CopyOut(params, mailbox, 4, sizeof *params);
    return status;
}

int CBrzToolBox::ConfigureEdgeEnhancer(u8 value)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    return static_cast<int>(ExecuteUCodeCommand(180, DefaultTimeoutMs, [&] { mailbox[4] = value; }));
}

// ------------------------------------------------------ set-up and start

int CBrzToolBox::SetupGV3Codec(const UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS* params)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr || params == nullptr)
        return 0;
    const u8* record = reinterpret_cast<const u8*>(params);
    return static_cast<int>(ExecuteUCodeCommand(90, DefaultTimeoutMs, [&] {
        // Every field of this record is a 32-bit word for the codec, so all 28 are converted
        // alike, 112 bytes in total. The last one, i = 27, goes from record byte 108 to mailbox
        // bytes 112 to 115. The memcpy reads each word without relying on alignment or breaking
        // the aliasing rules.
        for (u32 i = 0; i < 28; ++i) {
            u32 word = 0;
            std::memcpy(&word, record + 4 * i, 4);
            ToolboxBytes::PutBe32(mailbox + 4 + 4 * i, word);
        }
    }));
}

// The record mixes single bytes with words, so it cannot be converted in one uniform loop as in
// SetupGV3Codec. It is copied whole and chosen words are then reversed in place. The offsets below
// are record offsets, and a change to the record's layout means changing them too.
int CBrzToolBox::SetupGV4Codec(const UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS* params)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr || params == nullptr)
        return 0;
    return static_cast<int>(ExecuteUCodeCommand(91, DefaultTimeoutMs, [&] {
        ToolboxBytes::CopyIn(mailbox, 4, params, sizeof *params);
        // The codec reads most words big-endian; the bytes and the sixteen
        // words from 127 on stay as the PC holds them.
        for (u32 at = 0; at <= 28; at += 4)
            SwapWord(mailbox, 4 + at);
        // Twelve words, covering record bytes 35 to 82; bytes 32 to 34 before them stay as they
        // are. These words are not aligned, which does not matter because SwapWord works byte by
        // byte.
        for (u32 at = 35; at < 83; at += 4)
            SwapWord(mailbox, 4 + at);
        // Listed one by one because the words are not contiguous: byte 118 lies between the words
        // at 114 and 119. The sixteen unswapped words fill 127 to 190, so swapping resumes at 191.
        for (u32 at : {106u, 110u, 114u, 119u, 123u, 191u, 195u})
            SwapWord(mailbox, 4 + at);
    }));
}

int CBrzToolBox::StartGV3Codecs()
{
    return static_cast<int>(ExecuteUCodeCommand(98, 10000));
}

int CBrzToolBox::StartGV4Codecs()
{
    return static_cast<int>(ExecuteUCodeCommand(99, 30000));
}

// ------------------------------------------------------ IP streaming (zone 2)

int CBrzToolBox::ConfigureGV4VideoIPInputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM* r)
{
    // The cast only fits the helper's non-const parameter, which the reading services need. With
    // `read` false nothing is unpacked into the record. The same holds for the other calls that
    // pass false.
    return Zone2Record(209, const_cast<UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM*>(r), false);
}
int CBrzToolBox::ConfigureGV4VideoIPOutputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM* r)
{
    return Zone2Record(210, const_cast<UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM*>(r), false);
}
int CBrzToolBox::ConfigureGV4AudioIPInputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM* r)
{
    return Zone2Record(211, const_cast<UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM*>(r), false);
}
int CBrzToolBox::ConfigureGV4AudioIPOutputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM* r)
{
    return Zone2Record(212, const_cast<UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM*>(r), false);
}
int CBrzToolBox::ConfigureGV4MetadatasIPInputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM* r)
{
    return Zone2Record(213, const_cast<UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM*>(r), false);
}
int CBrzToolBox::ConfigureGV4MetadatasIPOutputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM* r)
{
    return Zone2Record(214, const_cast<UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM*>(r), false);
}
int CBrzToolBox::RefreshGV4IPStatus(const UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS* r)
{
    return Zone2Record(215, const_cast<UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS*>(r), false);
}
int CBrzToolBox::ReadGV4IPInterfacesStatus(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS* r)
{
    // With `read` true the record is request and reply in one: its present contents are packed and
    // sent before the answer replaces them, so callers must initialise it.
    return Zone2Record(216, r, true);
}
int CBrzToolBox::ReadGV4IPInterfacesDHCPStatus(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS* r)
{
    return Zone2Record(217, r, true);
}
int CBrzToolBox::ReadGV4VideoIPInputsStatus(UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS* r)
{
    return Zone2Record(218, r, true);
}
int CBrzToolBox::ReadGV4AudioIPInputsStatus(UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS* r)
{
    return Zone2Record(219, r, true);
}
int CBrzToolBox::ReadGV4MetadatasIPInputsStatus(UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS* r)
{
    return Zone2Record(220, r, true);
}
int CBrzToolBox::ReadGV4PTPStatus(UCODE_API_VCODEC_READ_GV4_PTP_STATUS* r)
{
    return Zone2Record(221, r, true);
}
int CBrzToolBox::ReadVCodecSDIInputsStatus(UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS* r)
{
    return Zone2Record(222, r, true);
}
int CBrzToolBox::RefreshGV4PTPSyncMetadatas(const UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS* r)
{
    return Zone2Record(223, const_cast<UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS*>(r), false);
}
int CBrzToolBox::ReadGV4PTPSyncMetadatas(UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS* r)
{
    return Zone2Record(224, r, true);
}
int CBrzToolBox::RunIpStreamingBatchConfiguration(const UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION* r)
{
    return Zone2Record(228, const_cast<UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION*>(r), false);
}

// Differs from Zone2Record in its zone, in moving the full size of the record both ways, and in a
// timeout that follows the wait asked for in the record.
int CBrzToolBox::WaitGV4DHCPLease(UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE* record)
{
    volatile u8* zone = GetCommandZoneInterface(ZoneZero);
    if (zone == nullptr || record == nullptr)
        return 0;
    u8 image[sizeof *record] = {};
    MMapSerializer::ToByte(*record, 0, image, sizeof image);
    // The requested wait plus 5 seconds of margin, so the command does not time out before the
    // wait itself ends: 30 seconds give 35000 ms. The sum is formed in 64 bits because from
    // 4294963 seconds on it exceeds 32 bits; it is then capped at 0xFFFFFFFF instead of wrapping
    // to a short timeout.
    const uint64_t timeout = static_cast<uint64_t>(record->waitSeconds) * 1000u + 5000u;
    const int status = static_cast<int>(
        ExecuteUCodeCommand(226, timeout > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(timeout), ZoneZero,
                            [&] { ToolboxBytes::CopyIn(zone, 4, image, sizeof image); }));
    if (status == 0) {
        ToolboxBytes::CopyOut(image, zone, 4, sizeof image);
        MMapSerializer::FromByte(*record, 0, image, sizeof image);
    }
    return status;
}

// ------------------------------------------------------ queries and commits

int CBrzToolBox::TextQuery(u8 command, u32 module, char* text, u32 size)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int status =
        static_cast<int>(ExecuteUCodeCommand(command, DefaultTimeoutMs, [&] { mailbox[4] = static_cast<u8>(module); }));
    // Size 0 must be excluded: size - 1 would wrap, the minimum would become 127 and the copy
    // would overrun the buffer. On failure `text` is left untouched.
    if (status == 0 && text != nullptr && size > 0) {
        // One byte is kept for the terminator. A size of 32 copies 31 characters and sets
        // text[31]; a size of 256 copies 127 and sets text[127]. The text starts at byte 5, behind
        // the module number.
        const u32 n = std::min<u32>(size - 1, MaxTextLength);
        ToolboxBytes::CopyOut(text, mailbox, 5, n);
        text[n] = '\0';
    }
    return status;
}

int CBrzToolBox::VCodecQueryGV4ImageType(u32 module, char* text, u32 size)
{
    return TextQuery(197, module, text, size);
}

int CBrzToolBox::VCodecQueryGV4SystemVersion(u32 module, char* text, u32 size)
{
    return TextQuery(189, module, text, size);
}

int CBrzToolBox::VCodecQueryGV4Config(const char* name, u32 value, u32* first, u32* second, u32* status)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int result = static_cast<int>(ExecuteUCodeCommand(187, DefaultTimeoutMs, [&] {
        ToolboxBytes::PutBe32(mailbox + 4, value);
        PutName(mailbox, name);
    }));
    // Both results are big-endian, like the value sent, and either pointer may be null. They are
    // written on success only.
    if (result == 0) {
        if (first != nullptr)
            *first = ToolboxBytes::GetBe32(mailbox + 136);
        if (second != nullptr)
            *second = ToolboxBytes::GetBe32(mailbox + 140);
    }
    return StatusOut(result, status);
}

int CBrzToolBox::VCodecCommitGV3Config(u32 a, u32 b, u32* status)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    // The words go out little-endian, unlike those of the GV4 commit, and `b` precedes `a` in the
    // mailbox although the parameters come the other way round.
    const int result = static_cast<int>(ExecuteUCodeCommand(184, 10000, [&] {
        ToolboxBytes::PutLe32(mailbox + 4, b);
        ToolboxBytes::PutLe32(mailbox + 8, a);
        ToolboxBytes::PutLe32(mailbox + 12, 255);
    }));
    return StatusOut(result, status);
}

int CBrzToolBox::VCodecCommitGV4Config(const char* name, u32 value, u32* status)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    // Same request layout as VCodecQueryGV4Config, with the value at byte 4 and the name from byte
    // 8, but no results are read back and the wait is 25 seconds.
    const int result = static_cast<int>(ExecuteUCodeCommand(188, 25000, [&] {
        ToolboxBytes::PutBe32(mailbox + 4, value);
        PutName(mailbox, name);
    }));
    return StatusOut(result, status);
}

// Can block its caller for up to 125 seconds, as can VP4ZUpdateSystem.
int CBrzToolBox::VCodecUpdateGV4System(u32 value, u32* status)
{
    volatile u8* mailbox = GetCommandZone();
    if (mailbox == nullptr)
        return 0;
    const int result =
        static_cast<int>(ExecuteUCodeCommand(190, 125000, [&] { ToolboxBytes::PutBe32(mailbox + 4, value); }));
    return StatusOut(result, status);
}

// A null record gives 1 even when there is no mailbox, because it is tested first. A missing
// mailbox gives 0 and leaves the record as the caller set it.
int CBrzToolBox::VCodecGetLastCommandStatus(UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS* record)
{
    volatile u8* mailbox = GetCommandZone();
    if (record == nullptr)
        return 1;
    if (mailbox == nullptr)
        return 0;
    ExecuteUCodeCommand(185);
    ToolboxBytes::CopyOut(record, mailbox, 4, sizeof *record);
    return 0;
}

int CBrzToolBox::VCodecGetLastCommandStatus(u32* values, u32 count)
{
    if (values == nullptr)
        return 1;
    // Zeroed so that the values come out as 0 when there is no mailbox to fill the record.
    UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS record{};
    const int result = VCodecGetLastCommandStatus(&record);
    const u8* bytes = reinterpret_cast<const u8*>(&record);
    // Each record byte is widened to a word of its own, so values[0] is byte 0. Entries beyond the
    // record become 0, which lets `count` exceed its size.
    for (u32 i = 0; i < count; ++i)
        values[i] = i < sizeof record ? bytes[i] : 0;
    return result;
}

// ------------------------------------------------------ multiviewer and calibration

int CBrzToolBox::VP4ZUpdateSystem()
{
    return static_cast<int>(ExecuteUCodeCommand(191, 125000));
}

int CBrzToolBox::VP4ZSetupIP()
{
    return static_cast<int>(ExecuteUCodeCommand(192, 5000));
}

int CBrzToolBox::VP4ZStartApplication()
{
    return static_cast<int>(ExecuteUCodeCommand(193));
}

int CBrzToolBox::VP4ZRetrieveHardwareInfos(UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS& infos)
{
    if (Window() == nullptr)
        return 0;
    const int status = static_cast<int>(ExecuteUCodeCommand(198));
    if (status == 0) {
        // The reply is first copied out of the shared window and then decoded from ordinary
        // memory, so `infos` changes only after a status of 0.
        u8 image[sizeof infos];
        ToolboxBytes::CopyOut(image, Window(), 4, sizeof image);
        MMapSerializer::FromByte(infos, 0, image, sizeof image);
    }
    return status;
}

// Unlike VP4ZRetrieveHardwareInfos, this packs the caller's values and sends them with the
// command, then replaces them with the reply on success. `infos` must hold meaningful values on
// entry.
int CBrzToolBox::GV4GetCalibrationInfos(UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS& infos)
{
    if (Window() == nullptr)
        return 0;
    u8 image[sizeof infos];
    MMapSerializer::ToByte(infos, 0, image, sizeof image);
    const int status = static_cast<int>(
        ExecuteUCodeCommand(199, DefaultTimeoutMs, [&] { ToolboxBytes::CopyIn(Window(), 4, image, sizeof image); }));
    if (status == 0) {
        ToolboxBytes::CopyOut(image, Window(), 4, sizeof image);
        MMapSerializer::FromByte(infos, 0, image, sizeof image);
    }
    return status;
}
