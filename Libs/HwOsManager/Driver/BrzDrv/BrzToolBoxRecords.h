#pragma once
// Records the toolbox alone exchanges with the microcode or its callers.
// They travel through the mailbox as the bytes stand (one-byte packed,
// fixed-width fields, each field's byte order stated where it matters).
#include <HwOsBase/BrzToolBox.h>

#include <UcodeApiRecords.h>

#include <cstdint>

#pragma pack(push, 1)

// Board identity as GetBoardInfos hands it out.
struct SBrzBoardInfos
{
    uint32_t boardType;
    uint8_t boardId;
    uint8_t pcbVersion;
    uint8_t jumpersState;
    uint8_t componentsVersion;
    uint32_t fpgaVersion;
};
static_assert(sizeof(SBrzBoardInfos) == 12);

// Command 95: the number of modules first, then what the microcode reports
// of them.
struct UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS
{
    uint32_t moduleCount;
    uint8_t modules[248];
};
static_assert(sizeof(UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS) == 252);

// Command 103: operation 1 answers `readCount` bytes into `data`; operation
// 2 answers `count2` bytes from `readCount` on (the 132 bytes from 16).
struct UCODE_API_VCODEC_NAND_OPERATION_COMMAND_PARAMS
{
    uint32_t operation;
    uint32_t f4;
    uint32_t f8;
    uint32_t count2;
    uint32_t readCount;
    uint8_t data[128];
};
static_assert(sizeof(UCODE_API_VCODEC_NAND_OPERATION_COMMAND_PARAMS) == 148);

// Command 81: passed to the microcode unchanged.
struct SYSTEM_INIT_COMMAND_PARAMS
{
    uint8_t bytes[131];
};
static_assert(sizeof(SYSTEM_INIT_COMMAND_PARAMS) == 131);

// Command 2 on the codec board's switch: seven words, a short and a byte, in
// the PC's byte order. The first byte is also the request's selector.
struct SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS
{
    uint32_t words[7];
    uint16_t f28;
    uint8_t f30;
};
static_assert(sizeof(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS) == 31);

// Twelve words the microcode takes as its boot parameters.
struct UCODE_BOOT_PARAMS
{
    int32_t words[12];
};
static_assert(sizeof(UCODE_BOOT_PARAMS) == 48);

// The microcode's exception report as ExceptionRaised hands it out: the
// report head, the core-dump kind (PC order) and the kind's part.
struct OS_EXCEPTION_DEBUG_INFOS
{
    uint8_t head[256];
    uint32_t kind;
    uint8_t part[1020];
};
static_assert(sizeof(OS_EXCEPTION_DEBUG_INFOS) == 1280);

#pragma pack(pop)

// An FPGA image to download: its path, kind (0 main, 1 CDL) and the image
// size the board is told.
struct SBrzFpgaDownloadInfos
{
    char path[128];
    uint8_t kind;
    uint32_t imageSize;
};

// One block of the checksummed transfer, as the caller describes it (not a
// shared-RAM record: the mailbox layout is written field by field).
struct BRZ_TOOLBOX_DATA_TRANSFER
{
    uint32_t fileType;
    uint32_t offset;
    uint32_t length;         // upload: room given, then length received
    uint8_t* data;
    uint32_t direction;      // non-zero: PC to board
    uint32_t parameter;      // downloads
    uint32_t announcedTotal; // downloads
    char name[128];          // board-side name, zero-padded
    uint8_t extra;           // downloads
    uint32_t boardTotal;     // uploads, out
    uint32_t lastBlock;      // uploads, out
};
