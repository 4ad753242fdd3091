/*
 * The 32 KB shared RAM window between the control PC and the main board's
 * microcode, addressed by byte offsets. Areas not yet described here are
 * reserved bytes; each area keeps its owner's byte order.
 */
#ifndef HWOSBASE_COMRAM_H
#define HWOSBASE_COMRAM_H

#include "HwOsBase/SysLogData.h"

#include <cstddef>
#include <cstdint>

#define COMRAM_SIZE 0x8000u

#define COMRAM_ZONE_SIZE 0x0100u

#pragma pack(push, 1)

/* The window as the board lays it out. Each area is named at its offset; its
   contents belong to the subsystem that owns it, which lays its own records
   over the bytes (never by moving an offset of this table). */
struct _MMAP_COMRAM
{
  uint8_t Mailbox[COMRAM_ZONE_SIZE];   /* 0x0000: command mailbox (command, status, data) */
  uint8_t InfDiv[0x0B90 - 0x0100];     /* 0x0100: miscellaneous microcode information */
  uint8_t DspEffects[48 * 24];         /* 0x0B90: DSP effect records */
  uint8_t reserved0[0x1290 - 0x1010];  /* 0x1010 */
  uint8_t SdtiInfos[0x2304 - 0x1290];  /* 0x1290: SDTI information */
  uint8_t Console[0x2F24 - 0x2304];    /* 0x2304: microcode console text */
  uint8_t CmdZone1[COMRAM_ZONE_SIZE];  /* 0x2F24: second command zone */
  uint8_t CmdZone2[COMRAM_ZONE_SIZE];  /* 0x3024: third command zone */
  uint8_t UcActivity[0x33E4 - 0x3124]; /* 0x3124: microcode supervision block */
  uint8_t ClipHandler[2304];           /* 0x33E4: clip-operation area */
  uint8_t GbeArea[0x4CE4 - 0x3CE4];    /* 0x3CE4: gigabit-board area */
  uint8_t Area4CE4[0x6AE4 - 0x4CE4];   /* 0x4CE4: SDTI exchange area */
  uint8_t Area6AE4[0x70E4 - 0x6AE4];   /* 0x6AE4: real-time debug and exception report */
  SYSLOG_DATA SysLog;                  /* 0x70E4: microcode log area */
  uint8_t reserved1[0x78E8 - 0x78E4];  /* 0x78E4 */
  uint8_t GenlockValue;                /* 0x78E8: written by the real-time thread every field */
  uint8_t reserved2[0x78F8 - 0x78E9];  /* 0x78E9 */
  uint8_t DebugMailbox[1280];          /* 0x78F8: microcode debug mailbox */
  uint8_t reserved3[0x7FFD - 0x7DF8];  /* 0x7DF8 */
  uint8_t ResetCpu;                    /* 0x7FFD: 1 holds the board processor in reset */
  uint8_t reserved4;                   /* 0x7FFE */
  uint8_t Doorbell;                    /* 0x7FFF: 1 after a command was posted */
};

#pragma pack(pop)

static_assert(sizeof(_MMAP_COMRAM) == 32768);
static_assert(offsetof(_MMAP_COMRAM, Mailbox) == 0x0000);
static_assert(offsetof(_MMAP_COMRAM, InfDiv) == 0x0100);
static_assert(offsetof(_MMAP_COMRAM, DspEffects) == 0x0B90);
static_assert(offsetof(_MMAP_COMRAM, SdtiInfos) == 0x1290);
static_assert(offsetof(_MMAP_COMRAM, Console) == 0x2304);
static_assert(offsetof(_MMAP_COMRAM, CmdZone1) == 0x2F24);
static_assert(offsetof(_MMAP_COMRAM, CmdZone2) == 0x3024);
static_assert(offsetof(_MMAP_COMRAM, UcActivity) == 0x3124);
static_assert(offsetof(_MMAP_COMRAM, ClipHandler) == 0x33E4);
static_assert(offsetof(_MMAP_COMRAM, GbeArea) == 0x3CE4);
static_assert(offsetof(_MMAP_COMRAM, Area4CE4) == 0x4CE4);
static_assert(offsetof(_MMAP_COMRAM, Area6AE4) == 0x6AE4);
static_assert(offsetof(_MMAP_COMRAM, SysLog) == 0x70E4);
static_assert(offsetof(_MMAP_COMRAM, SysLog) + offsetof(SYSLOG_DATA, pipe) == 0x7100);
static_assert(offsetof(_MMAP_COMRAM, GenlockValue) == 0x78E8);
static_assert(offsetof(_MMAP_COMRAM, DebugMailbox) == 0x78F8);
static_assert(offsetof(_MMAP_COMRAM, ResetCpu) == 0x7FFD);
static_assert(offsetof(_MMAP_COMRAM, Doorbell) == 0x7FFF);

/* Byte offsets of the command zones and of their fields. */
constexpr size_t COMRAM_MAILBOX_OFFSET = offsetof(_MMAP_COMRAM, Mailbox);
constexpr size_t COMRAM_ZONE1_OFFSET = offsetof(_MMAP_COMRAM, CmdZone1);
constexpr size_t COMRAM_ZONE2_OFFSET = offsetof(_MMAP_COMRAM, CmdZone2);
constexpr size_t COMRAM_RESET_OFFSET = offsetof(_MMAP_COMRAM, ResetCpu);
constexpr size_t COMRAM_DOORBELL_OFFSET = offsetof(_MMAP_COMRAM, Doorbell);
constexpr size_t COMRAM_ZONE_COMMAND = 0;
constexpr size_t COMRAM_ZONE_STATUS = 1;
constexpr uint8_t COMRAM_STATUS_PENDING = 0x80;
constexpr uint8_t COMRAM_STATUS_BUSY = 0xFF;

/* A byte or a 32-bit word of the window at a byte offset, reached as the
   board sees it (volatile, never cached). The window is page-aligned, so a
   word at an offset that is a multiple of 4 is aligned. */
inline volatile uint8_t* ComramByte(_MMAP_COMRAM* base, size_t offset)
{
  return reinterpret_cast<volatile uint8_t*>(base) + offset;
}

inline volatile uint32_t* ComramWord(_MMAP_COMRAM* base, size_t offset)
{
  return reinterpret_cast<volatile uint32_t*>(reinterpret_cast<volatile uint8_t*>(base) + offset);
}

#endif
