#pragma once
// Microcode API records: blocks of the shared RAM window used outside the command mailbox (console,
// monitoring, log area, clip-operation rings, debug data, record pools, data
// save) and the parameters of the download and debug commands.
//
// Every record is one-byte packed: each field lies at the offset of its byte
// image and the structure size is the image size. Fields are in host order in
// memory; MMapSerializer converts them to and from the big-endian image.
#include <cstdint>

#include <HwOsBase/SysLogData.h>

#pragma pack(push, 1)

struct COMRAM_CONSOLE
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4[65];
    uint8_t consoleBusy;  // non-zero while the microcode updates the console; the PC reads only while it is 0
    uint8_t pcReading;  // the PC sets it to 2 while it takes text and back to 0 afterwards
    uint16_t readPosition;  // position up to which the PC has taken the text, most significant byte first, written by the PC
    uint16_t writePosition;  // position up to which the microcode has written text, most significant byte first
    uint8_t text[949];  // the console text as a ring of 949 bytes; both positions are taken modulo 949 and the text between them wraps from byte 948 to byte 0
};
static_assert(sizeof(COMRAM_CONSOLE) == 1024);

struct DEBUG_READ_MEMORY_SPACE_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(DEBUG_READ_MEMORY_SPACE_COMMAND_PARAMS) == 12);

struct DEBUG_WRITE_MEMORY_SPACE_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(DEBUG_WRITE_MEMORY_SPACE_COMMAND_PARAMS) == 12);

struct UC_MONITORING_DATA
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
    uint32_t f24;
    uint32_t f28;
    uint32_t f32;
    uint32_t f36;
    uint32_t f40;
    uint32_t f44;
    uint32_t f48;
    uint32_t f52;
    uint32_t f56;
    uint32_t f60;
    uint32_t f64;
    uint8_t f68[123];
    uint8_t f191;
};
static_assert(sizeof(UC_MONITORING_DATA) == 192);

// SYSLOG_CMD_CONTROL (12 bytes) is declared with the log area in HwOsBase.
static_assert(sizeof(SYSLOG_CMD_CONTROL) == 12);

// SYSLOG_CHANNEL_CONTROL (16 bytes) is declared with the log area in HwOsBase.
static_assert(sizeof(SYSLOG_CHANNEL_CONTROL) == 16);

// SYSLOG_PACKET (220 bytes) is declared with the log area in HwOsBase.
static_assert(sizeof(SYSLOG_PACKET) == 220);

// SYSLOG_DATA (2048 bytes) is declared with the log area in HwOsBase.
static_assert(sizeof(SYSLOG_DATA) == 2048);

struct PROTECTED_REGISTERS
{
    uint8_t lock;  // 1 while the writer updates the two registers, 0 otherwise
    uint8_t f1;
    uint16_t readPosition;  // byte position up to which the block's writer has consumed the opposite ring
    uint16_t writePosition;  // byte position up to which the block's writer has filled its own ring
};
static_assert(sizeof(PROTECTED_REGISTERS) == 6);

struct CLIP_HANDLER_CONTROL
{
    uint16_t f0;
    uint16_t f2;
    PROTECTED_REGISTERS f4;
    PROTECTED_REGISTERS f10;
    uint8_t f16[1144];
    uint8_t f1160[1144];
};
static_assert(sizeof(CLIP_HANDLER_CONTROL) == 2304);

struct TASK_DETAILS
{
    uint32_t f0;
    uint32_t f4;
};
static_assert(sizeof(TASK_DETAILS) == 8);

struct RUNTIME_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint32_t f4;
};
static_assert(sizeof(RUNTIME_INFOS) == 8);

struct UCODE_DEBUG_INFOS_CONTROL
{
    uint32_t f0;
    uint32_t debugDataId;
};
static_assert(sizeof(UCODE_DEBUG_INFOS_CONTROL) == 8);

struct UCODE_DEBUG_INFOS_DATAS
{
    uint8_t f0[1240];
    uint8_t f1240[32];
};
static_assert(sizeof(UCODE_DEBUG_INFOS_DATAS) == 1272);

struct UCODE_DEBUG_INFOS
{
    UCODE_DEBUG_INFOS_CONTROL f0;
    UCODE_DEBUG_INFOS_DATAS f8;
};
static_assert(sizeof(UCODE_DEBUG_INFOS) == 1280);

struct UCODE_API_RECORD_POOL_INFOS
{
    uint32_t f0;
    uint32_t f4;
};
static_assert(sizeof(UCODE_API_RECORD_POOL_INFOS) == 8);

struct UCODE_API_RECORD_POOLS_INFOS
{
    UCODE_API_RECORD_POOL_INFOS f0;
    UCODE_API_RECORD_POOL_INFOS f8[12];
    uint8_t f104[664];
};
static_assert(sizeof(UCODE_API_RECORD_POOLS_INFOS) == 768);

struct DATA_SAVE_GROUP_CONTROL
{
    uint8_t f0;
    uint8_t f1;
    uint16_t f2;
    uint8_t f4;
    uint8_t f5[3];
    uint8_t f8[1016];
};
static_assert(sizeof(DATA_SAVE_GROUP_CONTROL) == 1024);

struct DOWNLOAD_FLEX_PARAMS
{
    uint16_t fpgaKind;  // which FPGA the packet belongs to
    uint16_t firstPacket;  // 1 for the first packet of an image, 0 for the others
    uint32_t length;  // number of data bytes in the packet; a packet of length 0 is not sent
    uint32_t byteSum;  // sum of the packet's data bytes, computed by the sender
    uint32_t imageSize;  // size of the whole FPGA image in bytes
    uint8_t f16;
    uint8_t f17[11];
    uint8_t f28[16];  // first 16 bytes of the packet's data; the data continues beyond the record, `length` bytes from offset 28
};
static_assert(sizeof(DOWNLOAD_FLEX_PARAMS) == 44);

struct UCODE_RAM_SIZE_PARAMS
{
    uint16_t f0;
    uint16_t f2;
};
static_assert(sizeof(UCODE_RAM_SIZE_PARAMS) == 4);

struct LOAD_BD_PARAMS
{
    uint32_t f0;
    uint32_t f4;
};
static_assert(sizeof(LOAD_BD_PARAMS) == 8);

struct READ_BC_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
};
static_assert(sizeof(READ_BC_PARAMS) == 20);

struct KJX_DOWNLOAD_UCODE_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(KJX_DOWNLOAD_UCODE_PARAMS) == 12);

struct MMAP_GBEPCICOMRAM
{
    uint8_t f0[262144];
};
static_assert(sizeof(MMAP_GBEPCICOMRAM) == 262144);

struct DEBUG_DATA_TRANSFER_DLG
{
    uint8_t f0;
    uint16_t f1;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5[1235];
};
static_assert(sizeof(DEBUG_DATA_TRANSFER_DLG) == 1240);

struct DEBUG_DATA_CONTROL_DLG
{
    uint32_t f0;
    uint8_t f4;
    uint16_t f5;
    uint8_t f7;
    uint8_t f8;
    uint8_t f9[23];
};
static_assert(sizeof(DEBUG_DATA_CONTROL_DLG) == 32);

#pragma pack(pop)
