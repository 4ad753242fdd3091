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

#pragma pack(push, 1)

struct _MMAP_COMRAM
{
  uint8_t reserved0[SYSLOG_DATA_OFFSET];                           /* 0x0000 to 0x70E3 */
  SYSLOG_DATA SysLog;                                              /* 0x70E4: microcode log area */
  uint8_t reserved1[COMRAM_SIZE - static_cast<uint32_t>(SYSLOG_DATA_OFFSET) - sizeof(SYSLOG_DATA)]; /* 0x78E4 to 0x7FFF */
};

#pragma pack(pop)

static_assert(sizeof(_MMAP_COMRAM) == 32768);
static_assert(offsetof(_MMAP_COMRAM, SysLog) == 0x70E4);
static_assert(offsetof(_MMAP_COMRAM, SysLog) + offsetof(SYSLOG_DATA, pipe) == 0x7100);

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
