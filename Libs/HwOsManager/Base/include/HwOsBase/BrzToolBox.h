/*
 * The main board's service toolbox: a per-task object over the shared RAM
 * window with its three command zones (start of the window, 0x2F24 and
 * 0x3024). Any caller makes one for the length of a task; it owns no thread
 * and takes no lock.
 *
 * The class is declared here, below the microcode command interface, so the
 * supervision code can use the two stable-read wrappers (inline) without
 * linking upward; every other member is built in the MicrocodeInterface
 * target. The records the members take are declared by the microcode record
 * serializer and by BrzToolBoxRecords.h next to the toolbox.
 */
#ifndef HWOSBASE_BRZTOOLBOX_H
#define HWOSBASE_BRZTOOLBOX_H

#include "HwOsBase/StableRead.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <type_traits>

struct _MMAP_COMRAM;
/* Appears below only as a reference, in AwaitFinalStatus, so the incomplete type is enough and the
   timer's header is not pulled in here. */
class CTscTimer;

namespace Qrv { namespace Tavrolix { namespace Hardware {
/* Named only as a const reference by ExtractLogFromHardware, which is why a declaration suffices;
   a caller of that member needs the full type to make one. */
class ServerHardware;
/* The boards whose maintenance link the hub checks at start-up. */
enum BoardId : uint32_t
{
  BOARD_ID_CONTROLLER = 0,   /* 169.254.0.6 */
  BOARD_ID_STORAGE = 1,      /* 169.254.0.3 */
  BOARD_ID_CODEC_MODULE = 2, /* 169.254.0.40, the first codec module */
  BOARD_ID_MULTIVIEWER = 3   /* 169.254.0.4 */
};
}}}

/* Board types; 5 asks the constructor to probe the management registers. */
enum SYS_CTL_BOARD_TYPE : uint32_t
{
  SYS_CTL_BOARD_TYPE_0 = 0,
  SYS_CTL_BOARD_TYPE_1 = 1,
  SYS_CTL_BOARD_TYPE_2 = 2,
  SYS_CTL_BOARD_TYPE_3 = 3,
  SYS_CTL_BOARD_TYPE_KJ4 = 4,
  SYS_CTL_BOARD_TYPE_UNKNOWN = 5
};

/* With a fixed underlying type and no enumerators, this is a distinct type that can hold any
   uint32_t value. A plain integer does not convert to it implicitly, so a caller of
   SetVideoStandard has to cast on purpose. */
enum UCODE_API_VIDEO_STANDARD_TYPE : uint32_t
{
};
/* Exactly one byte wide through its underlying type. RetrieveUCodeInitStatus takes a pointer to
   it, so changing the width would change how much memory that pointer covers. */
enum INIT_STATUS : uint8_t
{
};
enum KJ3P_SWITCH_INFO : uint8_t
{
};

/* The records from here on are incomplete types. The members below take them by pointer or
   reference only, which keeps this header free of the record headers; passing one by value, or
   reading a field in an inline member, would need its definition here. */
struct SBrzBoardInfos;
struct SYSTEM_GET_VERSION_COMMAND_PARAMS;
struct SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS;
struct SYSTEM_INIT_COMMAND_PARAMS;
struct SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS;
struct KJ3P_SWITCH_CONFIG;
struct RAID_FORMAT_COMMAND_PARAMS;
struct RAID_GET_VERSION_COMMAND_PARAMS;
struct HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS;
struct HARDWARE_MAC_ADDRESS_COMMAND_PARAMS;
struct UCODE_API_VCODEC_GET_BASE_BOARDS_INFOS_COMMAND_PARAMS;
struct UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS;
struct UCODE_API_VCODEC_NAND_OPERATION_COMMAND_PARAMS;
struct ACODEC_GET_PARAMS_COMMAND_PARAMS;
struct UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS;
struct UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS;
struct UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM;
struct UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM;
struct UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM;
struct UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM;
struct UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM;
struct UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM;
struct UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS;
struct UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS;
struct UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS;
struct UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS;
struct UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS;
struct UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS;
struct UCODE_API_VCODEC_READ_GV4_PTP_STATUS;
struct UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS;
struct UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS;
struct UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS;
struct UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION;
struct UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE;
struct UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS;
struct UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS;
struct UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS;
class CZgnBaseCommand;
namespace QRV { namespace Communication { namespace FileXfer { struct FileInfo; } } }
struct BRZ_TOOLBOX_DATA_TRANSFER;
struct DOWNLOAD_FLEX_PARAMS;
struct SBrzFpgaDownloadInfos;
struct UCODE_BOOT_PARAMS;
struct OS_EXCEPTION_DEBUG_INFOS;

/* Each object has its own current zone, polling setting and buffer pointer, while the window
   behind m_window is common to the toolboxes laid over it. Choosing a zone in one object therefore
   leaves the others' choice alone, but bytes written to a zone are seen by all of them. */
class CBrzToolBox
{
public:
  using u8 = uint8_t;
  using u16 = uint16_t;
  using u32 = uint32_t;
  /* Progress of a download: (done, total); (0, 100) first. */
  using ProgressCallback = void (*)(u32 done, u32 total);

  /* With its 1536 (0x600) bytes the area covers 0x64E4 up to and including 0x6AE3, above the zone
     offsets and below the doorbell. A block of 4000 bytes does not fit in one go: it takes three,
     of 1536, 1536 and 928 bytes. */
  static constexpr u32 TransferAreaOffset = 0x64E4;
  static constexpr u32 TransferAreaSize = 1536;
  /* Zone 1 has 0x100 (256) bytes before zone 2 begins at 0x3024; anything longer written from its
     start would run into the next zone's mailbox. */
  static constexpr u32 Zone1Offset = 0x2F24;
  static constexpr u32 Zone2Offset = 0x3024;
  /* Offset of the last byte in a 32 KiB range, so the window has to span at least 0x8000 bytes for
     it to be reachable. */
  static constexpr u32 DoorbellOffset = 0x7FFF;
  /* A status is read as one byte, 0 to 0xFF, so this value cannot be mistaken for one. The -1 of a
     command that failed without writing is the same number once returned as u32, so a comparison
     with TimedOut matches both cases. */
  static constexpr u32 TimedOut = 0xFFFFFFFFu;
  /* Used by the overload that takes nothing but the command; the other overloads make the caller
     choose a time-out. */
  static constexpr u32 DefaultTimeoutMs = 1000;

  /* Explicit, so a board type passed by mistake where a toolbox is expected does not quietly
     construct one. */
  explicit CBrzToolBox(SYS_CTL_BOARD_TYPE type);
  ~CBrzToolBox();
  /* A copy would hold the same raw m_buffer pointer as its source, with two objects then working
     on one buffer. */
  CBrzToolBox(const CBrzToolBox&) = delete;
  CBrzToolBox& operator=(const CBrzToolBox&) = delete;

  /* ---- Frame ---- */
  void BgTask() {}
  /* Empty like BgTask: calling either changes neither the object nor the window. */
  void ItTask() {}
  int SetUCodeInterface(u32 zone, int pollingCourtesy);
  /* Looks up m_zone at the moment of the call. A pointer obtained earlier does not follow a later
     change of the current zone, so fetch it again after switching. */
  volatile u8* GetCommandZone() const { return GetCommandZoneInterface(m_zone); }
  volatile u8* GetCommandZoneInterface(u32 zone) const;
  /* What a command writes before it is posted (its arguments, in its zone's
     mailbox or at the start of the window, and any block of the transfer
     area): called by the command once the zone holds no earlier post, right
     before the command byte, and not at all when the zone did not settle in
     time. It refers to the caller's callable, which outlives the call. */
  class Request
  {
  public:
    /* Leaves both pointers null, which makes the call operator a no-op. The overloads without a
       request argument pass this for commands that have nothing to write first. */
    Request() = default;
    template <typename Write, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Write>, Request> &&
                                                          std::is_invocable_v<const Write&>>>
    Request(const Write& write)
        : m_write(&write), m_call([](const void* w) { (*static_cast<const Write*>(w))(); })
    {
    }
    /* Goes through m_call, which casts the untyped pointer back to the callable's real type and
       invokes it as const. The null test covers a default-made Request; a wrapped callable always
       has both pointers set. */
    void operator()() const
    {
      if (m_call != nullptr)
        m_call(m_write);
    }

  private:
    /* Only the address of the callable is kept, with no copy and no allocation. A lambda written
       directly in the ExecuteUCodeCommand argument list lives until that full expression ends,
       which covers the call; a Request variable built from a temporary lambda would point at a
       dead object on the next line. */
    const void* m_write = nullptr;
    /* A captureless lambda made in the constructor converts to this plain function pointer. It is
       the only place that remembers the type behind m_write, so the two must be set as a pair. */
    void (*m_call)(const void*) = nullptr;
  };
  /* A post given up on a zone (no final status in time) may still be taken
     or answered by the microcode: until that zone's status is seen final
     again, a command in the zone first waits for it, as it waits for its
     answer and for as long as its own time-out, before it writes anything,
     and fails (-1) without writing when it does not come. */
  u32 ExecuteUCodeCommand(u8 command, u32 timeoutMs, u32 zone, const Request& request);
  /* Names the zone for this one command and leaves m_zone as it is, so a single post in zone 2
     needs no switch there and back. */
  u32 ExecuteUCodeCommand(u8 command, u32 timeoutMs, u32 zone)
  {
    return ExecuteUCodeCommand(command, timeoutMs, zone, Request());
  }
  /* The third argument decides between this overload and the one above: a number is a zone, a
     callable is a request. An integer is not invocable, so the constraint on Request's constructor
     keeps it from converting and the choice stays unambiguous. A mutable lambda is refused too,
     because it cannot be called through a const reference. */
  u32 ExecuteUCodeCommand(u8 command, u32 timeoutMs, const Request& request)
  {
    return ExecuteUCodeCommand(command, timeoutMs, m_zone, request);
  }
  /* Reads m_zone when called, so the same line of caller code posts in another zone once the
     current zone has changed. */
  u32 ExecuteUCodeCommand(u8 command, u32 timeoutMs)
  {
    return ExecuteUCodeCommand(command, timeoutMs, m_zone, Request());
  }
  u32 ExecuteUCodeCommand(u8 command) { return ExecuteUCodeCommand(command, DefaultTimeoutMs, m_zone, Request()); }
  int GetBoardInfos(SBrzBoardInfos* infos) const;
  /* Ends with a slash, so a file name can be appended directly. The text is a literal and must not
     be freed. */
  static const char* GetBaseLogDirectory() { return "/mnt/APPS/data/log/"; }
  static int SkipQrvTag(FILE* file, u32* payloadSize);
  SYS_CTL_BOARD_TYPE GetBoardType() const { return m_boardType; }
  u32 GetCurrentZone() const { return m_zone; }
  /* Const here protects the object and not the board's memory: the returned pointer allows writes
     even through a const toolbox. */
  volatile u8* Window() const { return m_window; }

  int ReadByte(u32 address, u8* value);
  int WriteByte(u32 address, u8 value);
  int BS_ReadByte(u32 address, u8* value);
  int BS_ReadShort(u32 address, u16* value);
  int BS_ReadLong(u32 address, u32* value);
  int BS_WriteByte(u32 address, u8 value);
  int BS_WriteShort(u32 address, u16 value);
  int BS_WriteLong(u32 address, u32 value);

  /* One routine serves both ways, selected by direction: 0 in HbufToCpu, 1 in CpuToHbuf. That is
     why buffer is not const even when it is only the source. It must cover length bytes in either
     case. */
  int HbufPcTransfer(u8* buffer, u32 boardAddress, u32 length, u32 direction);
  int HbufToCpu(u8* buffer, u32 boardAddress, u32 length) { return HbufPcTransfer(buffer, boardAddress, length, 0); }
  int CpuToHbuf(u8* buffer, u32 boardAddress, u32 length) { return HbufPcTransfer(buffer, boardAddress, length, 1); }

  /* The three pointer forms dereference value without a test, so it must not be null. They hand on
     the bool of the stable read, which tells the caller whether the value settled. */
  static bool S_ReadStable_8(const volatile void* p, u8* value) { return QRV::Ucode::Api::ReadStable_8(p, *value); }
  static bool S_ReadStable_16(const volatile void* p, u16* value) { return QRV::Ucode::Api::ReadStable_16(p, *value); }
  static bool S_ReadStable_32(const volatile void* p, u32* value) { return QRV::Ucode::Api::ReadStable_32(p, *value); }
  /* The forms returning the value directly carry no sign of disagreement: when a location keeps
     changing, the pair loop gives up after 200 pairs and returns the last pair's first read. Where
     that matters, use the bool forms above. These calls are unqualified, so they also need the
     names visible outside QRV::Ucode::Api. */
  static unsigned char S_ReadStableTo_8(const volatile void* p) { return ReadStableTo_8(p); }
  static unsigned short S_ReadStableTo_16(const volatile void* p) { return ReadStableTo_16(p); }
  static uint32_t S_ReadStableTo_32(const volatile void* p) { return ReadStableTo_32(p); }

  /* Reverses the four bytes: 0x11223344 becomes 0x11 | 0x2200 | 0x330000 | 0x44000000, which is
     0x44332211. Applying it twice gives the original value back, so one function serves both
     directions. */
  static u32 SwapLong(u32 value)
  {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
  }
  /* The length is 16 bits wide, so one call covers at most 65535 bytes; a larger count would be
     cut to its low 16 bits on the way in. */
  static u16 CalculateCrc16Inverted(const u8* data, u16 length);
  /* Unlike the 16-bit form, takes a 32-bit length and lets the caller supply the start value. */
  static u32 CalculateCrc32Inverted(const u8* data, u32 length, u32 start);
  static int GetShift(u32 value);
  /* The attribute lets the compiler check the arguments against the format. Its positions 1 and 2
     hold because the member is static; as a non-static member the hidden this would count as the
     first, and they would have to be 2 and 3. */
  static void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static int DebugLogsEmpty();

  /* ---- Codec modules ---- */
  int LocateVideoModules();
  int GetVideoCodecBaseBoardsInfos(UCODE_API_VCODEC_GET_BASE_BOARDS_INFOS_COMMAND_PARAMS* infos);
  int GetVideoCodecModulesInfos(UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS* infos);
  int RefreshVideoCodecModuleInfos(u8 module);
  int VideoCodecNANDOperations(UCODE_API_VCODEC_NAND_OPERATION_COMMAND_PARAMS* params);
  int GetVideoCodecuCodeVersion(u8 module, SYSTEM_GET_VERSION_COMMAND_PARAMS* version);
  int GetAudioCodecParams(ACODEC_GET_PARAMS_COMMAND_PARAMS* params);
  int ConfigureEdgeEnhancer(u8 value);
  int SetupGV3Codec(const UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS* params);
  int SetupGV4Codec(const UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS* params);
  int StartGV3Codecs();
  int StartGV4Codecs();

  int ConfigureGV4VideoIPInputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM* record);
  int ConfigureGV4VideoIPOutputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM* record);
  int ConfigureGV4AudioIPInputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM* record);
  int ConfigureGV4AudioIPOutputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM* record);
  int ConfigureGV4MetadatasIPInputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM* record);
  int ConfigureGV4MetadatasIPOutputStream(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM* record);
  /* The record is const, so it carries input only and nothing comes back in it. The Read members
     that follow take a writable record because the reply is stored there. */
  int RefreshGV4IPStatus(const UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS* record);
  int ReadGV4IPInterfacesStatus(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS* record);
  int ReadGV4IPInterfacesDHCPStatus(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS* record);
  int ReadGV4VideoIPInputsStatus(UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS* record);
  int ReadGV4AudioIPInputsStatus(UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS* record);
  int ReadGV4MetadatasIPInputsStatus(UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS* record);
  int ReadGV4PTPStatus(UCODE_API_VCODEC_READ_GV4_PTP_STATUS* record);
  int ReadVCodecSDIInputsStatus(UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS* record);
  int RefreshGV4PTPSyncMetadatas(const UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS* record);
  int ReadGV4PTPSyncMetadatas(UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS* record);
  int RunIpStreamingBatchConfiguration(const UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION* record);
  int WaitGV4DHCPLease(UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE* record);

  int VCodecQueryGV4ImageType(u32 module, char* text, u32 size);
  int VCodecQueryGV4SystemVersion(u32 module, char* text, u32 size);
  int VCodecQueryGV4Config(const char* name, u32 value, u32* first, u32* second, u32* status);
  int VCodecCommitGV3Config(u32 a, u32 b, u32* status);
  int VCodecCommitGV4Config(const char* name, u32 value, u32* status);
  int VCodecUpdateGV4System(u32 value, u32* status);
  int VCodecGetLastCommandStatus(UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS* record);
  int VCodecGetLastCommandStatus(u32* values, u32 count);
  /* The VP4Z text queries are the GV4 ones with module 7, so a change to VCodecQueryGV4ImageType
     or VCodecQueryGV4SystemVersion changes these as well. */
  int VP4ZQueryImageType(char* text, u32 size) { return VCodecQueryGV4ImageType(7, text, size); }
  int VP4ZQuerySystemVersion(char* text, u32 size) { return VCodecQueryGV4SystemVersion(7, text, size); }
  int VP4ZUpdateSystem();
  int VP4ZSetupIP();
  int VP4ZStartApplication();
  int VP4ZRetrieveHardwareInfos(UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS& infos);
  int GV4GetCalibrationInfos(UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS& infos);

  /* ---- System, switch, storage, monitors, gigabit board ---- */
  int GetUCodeVersion(SYSTEM_GET_VERSION_COMMAND_PARAMS* version);
  int GetUCodeBootloaderVersion(SYSTEM_GET_VERSION_COMMAND_PARAMS* version);
  int SwitchUCodeToEnhancedMode();
  int GetMaxBlocksManaged(u32& blocks);
  /* Takes its time-out from the caller, with no default to fall back on. */
  int InitUCode(SYSTEM_INIT_COMMAND_PARAMS& params, u32 timeoutMs);
  int SetVideoStandard(UCODE_API_VIDEO_STANDARD_TYPE standard);
  int GetBrzRamSize(u32* total);
  int GetUCodeSystemVersion(SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS* version);
  int UCodeExecuteCustomCommand(const char* command, ProgressCallback progress);
  int UCodeQuerySystemVersion(u32& a, u32& b, u32& c, u32& d, u32& e, u32& f, u32& g);
  int UCodeUpdateSystem();
  int UCodeRebootSystem();
  void RetrieveUCodeInitStatus(INIT_STATUS* status, u32* detail) const;

  int GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS* version);
  int ResetSwitch();
  int GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* config, KJ3P_SWITCH_INFO which);
  int SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG* config);
  int RestoreSwitchDefaultConfiguration();
  int StartStopSwitchMonitoring(bool start);

  int ReadConfigFile(RAID_FORMAT_COMMAND_PARAMS& params);
  int FormatStorage(u32 a, u32 b, u8 c, int d);
  int GetStorageLog(FILE* file, ProgressCallback progress);
  int GetStorageLog(const char* path, ProgressCallback progress);
  int ResetStorage();
  int GetStorageVersion(RAID_GET_VERSION_COMMAND_PARAMS* version);
  int RestartStorageInfoDownload();
  int TestStorageDpram();
  int FlashStrvFirmware(uint64_t value, int flag);
  /* The bytes are volatile, so two reads of the same location may differ; the S_ReadStable members
     repeat a read until it agrees. */
  volatile u8* GetStorageInfoPtr() const;

  int ReadTemperatures(HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS* record);
  int GetMacAddresses(HARDWARE_MAC_ADDRESS_COMMAND_PARAMS* record);

  int GbeRead(u32 address, u8* destination, u32 length, u8 bus);
  /* Separate read and write members let the source here be const, which the shared HbufPcTransfer
     cannot offer. */
  int GbeWrite(u32 address, const u8* source, u32 length, u8 bus);
  u32 GbeGetPciWidth(u32 x);
  int GbeTestPciIrq(u32 x);
  int GbeGetInterfaceType();
  int GbeSetPcieClock(u32 clock);
  bool GbeBoardIsPresent();
  /* Returns a bool where many neighbours return an int code. A success test written for one does
     not carry over to the other: a code of -1 converts to true. */
  bool ZgnSendCommand(CZgnBaseCommand* command, ProgressCallback progress, u32 timeoutMs);

  /* ---- Data transfer and file downloads ---- */
  int TransferDataPacket(BRZ_TOOLBOX_DATA_TRANSFER* transfer);
  int GenericFileDownload(FILE* file, u32 type, u32 parameter, u32 announcedTotal, const char* name,
                          ProgressCallback progress);
  int GenericFileUpload(FILE* file, u32 type, const char* name, ProgressCallback progress);
  /* The download members come in pairs, one for a stream the caller has already opened and one for
     a path. A bare nullptr as first argument fits both pointer types equally and does not compile,
     so it would need a cast. */
  int RaidDownloadCode(FILE* file, ProgressCallback progress);
  int RaidDownloadCode(const char* path, ProgressCallback progress);
  int RaidDownloadFpga(FILE* file, ProgressCallback progress);
  int RaidDownloadFpga(const char* path, ProgressCallback progress);
  int RaidDownloadDevice(FILE* file, ProgressCallback progress);
  int RaidDownloadDevice(const char* path, ProgressCallback progress);
  int RaidUploadLog(FILE* file, ProgressCallback progress);
  int RaidUploadLog(const char* path, ProgressCallback progress);
  /* The status pointer defaults to null in this group, so null has to remain an accepted value for
     callers that want only the return code. The network downloads further down have no default and
     make the caller pass something. */
  int VCodecDownloadGV4UpdatePackage(FILE* file, u32 parameter, ProgressCallback progress, u32* status = nullptr);
  int VCodecDownloadGV4UpdatePackage(const char* path, u32 parameter, ProgressCallback progress,
                                     u32* status = nullptr);
  int VP4ZDownloadUpdatePackage(FILE* file, ProgressCallback progress, u32* status = nullptr);
  int VP4ZDownloadUpdatePackage(const char* path, ProgressCallback progress, u32* status = nullptr);
  int ACodecDownloadBootstrap(FILE* file, ProgressCallback progress);
  int ACodecDownloadBootstrap(const char* path, ProgressCallback progress);
  int ACodecDownloadFpga(FILE* file, ProgressCallback progress);
  int ACodecDownloadFpga(const char* path, ProgressCallback progress);
  int ACodecDownloadCode(FILE* file, ProgressCallback progress);
  int ACodecDownloadCode(const char* path, ProgressCallback progress);
  int ACodecDownloadNF3Fpga(FILE* file, ProgressCallback progress);
  int ACodecDownloadNF3Fpga(const char* path, ProgressCallback progress);
  int ACodecDownloadNF3Code(FILE* file, ProgressCallback progress);
  int ACodecDownloadNF3Code(const char* path, ProgressCallback progress);
  int GbeDownloadCode(FILE* file, ProgressCallback progress);
  int GbeDownloadCode(const char* path, ProgressCallback progress);
  int GbeDownloadFpga(FILE* file, ProgressCallback progress);
  int GbeDownloadFpga(const char* path, ProgressCallback progress);
  int ZgnLogUpload(FILE* file, ProgressCallback progress);
  int ZgnLogUpload(const char* path, ProgressCallback progress);
  /* Source first, then destination: the local path leads here and the board name leads in
     UCodeUploadFile. Both are plain char pointers, so the compiler does not notice a swap. */
  int UCodeDownloadFile(const char* localPath, const char* boardName, ProgressCallback progress);
  int UCodeUploadFile(const char* boardName, const char* localPath, ProgressCallback progress);
  int SwitchDownloadFile(FILE* file, u32 parameter, ProgressCallback progress);
  int SwitchDownloadUCode(const char* path, ProgressCallback progress);
  int SwitchDownloadBootloader(const char* path, ProgressCallback progress);
  /* Prepare an audio codec image into `prepared` (no download); the results
     of the path forms without the download's. */
  static int PrepareNF3Code(const char* source, const char* prepared);
  /* Static like the code form, so an image can be prepared without constructing a toolbox on the
     window. */
  static int PrepareNF3Fpga(const char* source, const char* prepared);

  /* ---- Boot downloads over the mailbox ---- */
  int DownloadFPGAPacket(DOWNLOAD_FLEX_PARAMS* packet, const u8* data);
  int DownloadFPGA(SBrzFpgaDownloadInfos* infos, ProgressCallback progress);
  int DownloadBrzxFPGA(const char* path, ProgressCallback progress);
  int DownloadKJ3FPGA(const char* path, ProgressCallback progress);
  int DownloadKJ3CDLFPGA(const char* path, ProgressCallback progress);
  int DownloadKJ4CDLFPGA(const char* path, ProgressCallback progress);
  int DownloadUCodePacket(const u8* data, u32 length, int first);
  int DownloadUCode(const char* path, ProgressCallback progress);
  int StartOnBoardUCode(int useDownloaded);
  int ExecuteBrzUCode(int useDownloaded);
  int UCodeDownloadUpdatePackage(const char* path, ProgressCallback progress);
  int BootParametersWrite(const UCODE_BOOT_PARAMS* params);
  /* Can be passed where no progress is wanted. It has to stay static, since only then does its
     address convert to the plain function pointer ProgressCallback. */
  static void DummyProgressionCallBack(u32, u32) {}

  /* ---- Wake-up and diagnostics ---- */
  int BoardWakeUp(u32 attempts);
  bool ResetPulse();
  /* Counts in seconds, whereas the command time-outs are in milliseconds: 1000 means one second to
     ExecuteUCodeCommand but 16 minutes 40 seconds here. */
  int WaitDPRAMAvailable(u32 seconds);
  int WaitBootstrapAvailable(u32 seconds);
  int MCF547xI2CReset();
  int I2CService(u8 device, u32 writeLength, const u8* writeData, u32 readLength, u8* readData);
  bool ExceptionRaised(OS_EXCEPTION_DEBUG_INFOS* infos);
  u32 GetCoreDumpGenerationStatus() const;
  void DumpUCodeConsoleToFile(FILE* file);

  /* ---- Network file downloads and server files ---- */
  static constexpr u32 FileServerClientValue = 10000;
  int GenericIpFileDownload(FILE* file, u32 id, u32 parameter, u32 announcedTotal, const char* name,
                            ProgressCallback progress, u32 clientValue);
  int VCodecDownloadMvpCode(FILE* file, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadMvpCode(const char* path, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadMvpFpga(FILE* file, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadMvpFpga(const char* path, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadGV3Fpga(FILE* file, u32 variant, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadGV3Fpga(const char* path, u32 variant, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadGV3FpgaE(const char* path, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadGV3FpgaM(const char* path, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadGV3FpgaG(const char* path, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadGV4Fpga(FILE* file, u32 parameter, const char* name, ProgressCallback progress, u32* status);
  int VCodecDownloadGV4Fpga(const char* path, u32 parameter, const char* name, ProgressCallback progress,
                            u32* status);
  int VCodecDownloadUCode(FILE* file, u32 parameter, ProgressCallback progress, u32* status);
  int VCodecDownloadUCode(const char* path, u32 parameter, ProgressCallback progress, u32* status);
  int ADspDownloadCode(FILE* file, ProgressCallback progress);
  int ADspDownloadCode(const char* path, ProgressCallback progress);
  int ADspDownloadSweepTables(FILE* file, ProgressCallback progress);
  int ADspDownloadSweepTables(const char* path, ProgressCallback progress);
  int GbeDownloadInstaller(FILE* file, ProgressCallback progress);
  int GbeDownloadInstaller(const char* path, ProgressCallback progress);
  /* The answer arrives through present, apart from the return value, so the two have to be looked
     at separately. */
  int ServerFileCheckPresence(const char* name, int* present);
  int ServerFilesGroup(char** names, u32 count, const char* groupName);
  int ServerFileUpload(FILE* file, const char* serverName, ProgressCallback progress);
  /* The file to send comes first and the server name second, the reverse of the name order in
     UCodeUploadFile. */
  int ServerFileUpload(const char* path, const char* serverName, ProgressCallback progress);
  /* Static, so it can be handed over as an ordinary function pointer with no toolbox object behind
     it. */
  static unsigned S_IpServerListener(QRV::Communication::FileXfer::FileInfo& info);

  /* ---- Log extraction and peer boards ---- */
  using ExtractProgress = std::function<void(u32 done, u32 total)>;
  /* ExtractProgress is a std::function and accepts lambdas with captures, which the
     ProgressCallback pointer used by the downloads does not. Being taken by value, it is the
     callee's own copy; calling an empty one throws std::bad_function_call. */
  static bool ExtractLogFromHardware(ExtractProgress progress, const Qrv::Tavrolix::Hardware::ServerHardware& hardware);
  static bool ExtractLogFromYQ4(ExtractProgress progress);
  static bool ExtractLogFromKJ4(ExtractProgress progress);
  static bool ExtractLogFromVP4Z(ExtractProgress progress);
  static bool ExtractLogFromYondIP(ExtractProgress progress);
  static bool ExtractLogFromGV4(ExtractProgress progress);
  static bool ExtractLogFromKJ3P(ExtractProgress progress);
  static bool ExtractLogFromSTRV(ExtractProgress progress);
  static bool ExtractLogFromZgn(ExtractProgress progress);
  static bool CheckIpLink(Qrv::Tavrolix::Hardware::BoardId id);
  static void SetCurrentDateTimeOnBoards();
  static int GetKJ4_4S_BoardVersion(u8* version);

private:
  int WakeUpByPower();
  int CodecNetworkDownload(FILE* file, u32 id, u32 parameter, u32 total, const char* name,
                           ProgressCallback progress, u32* status);
  /* Zone 0 is the start of the window, and zones 1 and 2 begin at the two offset constants above.
     Static, as the layout is the same for every object. */
  static u32 ZoneOffset(u32 zone);
  /* One look at a zone's status, as the command's wait reads it: true when
     it is final (the value in `status`). */
  static bool ReadFinalStatus(const volatile u8* mailbox, u8& status);
  /* The command's wait on its zone's status: the final status, or TimedOut
     once the timer ran out without one. */
  u32 AwaitFinalStatus(const volatile u8* mailbox, const CTscTimer& timer) const;
  /* One zone-2 exchange of a serialized record: request, and the reply
     deserialized back when `read` is set. */
  template <typename Record>
  int Zone2Record(u8 command, Record* record, bool read);
  int TextQuery(u8 command, u32 module, char* text, u32 size);
  int StatusOut(int result, u32* status);

  /* Has no initializer here, nor do m_boardType, m_buffer and m_bufferSize, so a constructor must
     set all four. Members are initialized in declaration order: the board type's initializer may
     use the window, but not the other way round. */
  volatile u8* m_window;
  SYS_CTL_BOARD_TYPE m_boardType;
  /* This and the next four bytes start at 0, so a 0 by itself does not tell a real reading from a
     field not filled yet. */
  u8 m_boardId = 0;
  u8 m_pcbVersion = 0;
  u8 m_jumpersState = 0;
  u8 m_componentsVersion = 0;
  u8 m_fpgaVersion = 0;
  /* A raw pointer carries no length, so m_bufferSize has to change together with it. */
  u8* m_buffer;
  u32 m_bufferSize;
  /* The zone used by the overloads that name none; a new object starts with zone 0, at the
     beginning of the window. */
  u32 m_zone = 0;
  u32 m_pollingCourtesy = 0;
};

#endif
