/*
 * Fixes the memory layout of the channel routing and storage controller parameter blocks; there is
 * no executable code here. Larger records are built by nesting smaller ones, so resizing an inner
 * record shifts what follows it in the outer one. The size check after each structure stops the
 * build when the total changes, but it cannot notice two fields of equal size being swapped. An fN
 * name carries the field's decimal byte offset, so a field that moves needs a new name too.
 */
#pragma once
// Microcode API records: channel manager routing commands and the records of the storage
// controller behind the main board microcode.
//
// Every record is one-byte packed: each field lies at the offset of its byte
// image and the structure size is the image size. Fields are in host order in
// memory; MMapSerializer converts them to and from the big-endian image.
#include <cstdint>

#pragma pack(push, 1)

struct CHNL_MGR_CLOSE_DSP_COMMAND_PARAMS
{
    uint8_t entryCount;
    uint8_t f1[48];
    uint8_t f49[48];
    uint8_t f97[48];
};
static_assert(sizeof(CHNL_MGR_CLOSE_DSP_COMMAND_PARAMS) == 145);

struct CHNL_MGR_PLAY_TO_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1[4];
    uint8_t f5;
    uint8_t f6[8];
    uint8_t f14[32];
    // Lies behind the arrays at offset 46 (1 + 4 + 1 + 8 + 32), so resizing an array moves it.
    uint8_t destinationCount;
};
static_assert(sizeof(CHNL_MGR_PLAY_TO_COMMAND_PARAMS) == 47);

struct CHNL_MGR_REC_FROM_COMMAND_PARAMS
{
    uint32_t f0[16];
    uint8_t f64[8];
    // Here the channel sits at offset 72 (16 * 4 + 8), not at 0 as in the play record, so the two
    // cannot be read through a common prefix.
    uint8_t channel;
    uint8_t f73;
};
static_assert(sizeof(CHNL_MGR_REC_FROM_COMMAND_PARAMS) == 74);

struct RCTL_RAID_TRAY_STATUS
{
    uint8_t f0[5];
    uint8_t f5;
    // Not 4-byte aligned: in an array, element 1 starts at 23 and this field at 29. Access it
    // through the structure, not through a plain uint32_t pointer.
    uint32_t f6;
    uint32_t f10;
    uint8_t f14[5];
    uint8_t f19;
    uint8_t f20;
    uint8_t f21;
    uint8_t f22;
};
static_assert(sizeof(RCTL_RAID_TRAY_STATUS) == 23);

struct RAID_INFORMATION
{
    RCTL_RAID_TRAY_STATUS f0[7];
    uint8_t f161;
    uint8_t f162;
    uint8_t f163;
    uint8_t f164;
    uint32_t f165;
    uint8_t f169;
    // Fills the block to 512 bytes: 7 * 23 + 4 + 4 + 1 = 170, and 512 - 170 = 342. One byte more
    // per tray record would take seven from here.
    uint8_t f170[342];
};
static_assert(sizeof(RAID_INFORMATION) == 512);

struct RAID_PC_DPRAM_ACCESS
{
    uint16_t f0;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5[11];
    uint32_t f16;
    uint8_t f20;
    uint8_t f21;
    uint16_t f22;
    uint8_t f24[232];
    uint8_t f256[256];
};
static_assert(sizeof(RAID_PC_DPRAM_ACCESS) == 512);

struct RAID_LOG
{
    uint8_t f0[1024];
};
static_assert(sizeof(RAID_LOG) == 1024);

// Several records hold a single 32-bit word but remain distinct types, so the compiler rejects one
// passed in place of another.
struct RAID_READ_MAPDISK_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(RAID_READ_MAPDISK_COMMAND_PARAMS) == 4);

struct RAID_RESTART_INFO_DOWNLOAD_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(RAID_RESTART_INFO_DOWNLOAD_COMMAND_PARAMS) == 4);

struct RAID_TEST_DPRAM_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(RAID_TEST_DPRAM_COMMAND_PARAMS) == 4);

struct RAID_RESET_BOARD_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(RAID_RESET_BOARD_COMMAND_PARAMS) == 4);

struct RAID_FORMAT_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
};
static_assert(sizeof(RAID_FORMAT_COMMAND_PARAMS) == 16);

struct RAID_CHECK_SAS_PRESENCE_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(RAID_CHECK_SAS_PRESENCE_PARAMS) == 1);

struct RAID_GET_VERSION_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
    uint8_t f6;
    uint8_t f7;
    uint8_t f8;
    uint8_t f9;
    uint8_t f10;
    uint8_t f11;
    uint8_t f12;
    uint8_t f13;
    uint8_t f14;
};
static_assert(sizeof(RAID_GET_VERSION_COMMAND_PARAMS) == 15);

struct RAID_BUILD_TRAY_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
    uint8_t f6;
    uint8_t f7;
};
static_assert(sizeof(RAID_BUILD_TRAY_COMMAND_PARAMS) == 8);

struct RAID_ERASE_FLASH_SECTOR_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(RAID_ERASE_FLASH_SECTOR_COMMAND_PARAMS) == 4);

struct RAID_READ_WRITE_FLASH_COMMAND_PARAMS
{
    uint32_t f0;
    uint16_t f4;
    uint8_t f6[6];
    uint8_t f12[200];
};
static_assert(sizeof(RAID_READ_WRITE_FLASH_COMMAND_PARAMS) == 212);

struct RAID_FIRMWARE_FLASH_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    // Starts at offset 4 only because of the packing; with usual 8-byte alignment it would move to
    // 8 and the record would grow to 16 bytes.
    uint64_t f4;
};
static_assert(sizeof(RAID_FIRMWARE_FLASH_COMMAND_PARAMS) == 12);

// Has the same 12-byte size as the firmware flash record, so size alone cannot tell them apart.
struct RAID_LOG_DOWNLOAD_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(RAID_LOG_DOWNLOAD_COMMAND_PARAMS) == 12);

#pragma pack(pop)
