/*
 * What the PCIe I/O board driver's own files share: the message prefixes,
 * register access and the genlock's index/data pair (see wm4_logic.h).
 */
#ifndef WM4_PRIVATE_H
#define WM4_PRIVATE_H

#include "wm4_logic.h"

#define PFX "wm4: "
#define GPFX "wm4: Glk> "

/* ---- register access ---- */

static inline u8 Rd8(Wm4Board *pBoard, u32 Off) { return readb(pBoard->pRegs + Off); }
static inline void Wr8(Wm4Board *pBoard, u32 Off, u8 Value) { writeb(Value, pBoard->pRegs + Off); }
static inline u16 Rd16(Wm4Board *pBoard, u32 Off) { return readw(pBoard->pRegs + Off); }
static inline void Wr16(Wm4Board *pBoard, u32 Off, u16 Value) { writew(Value, pBoard->pRegs + Off); }

/* Genlock index/data pair; the caller holds IoAccessLock. */
static inline u8 Glk_Read(Wm4Board *pBoard, u8 Reg)
{
  Wr8(pBoard, WM4_REG_GLK_INDEX, Reg);
  return Rd8(pBoard, WM4_REG_GLK_DATA);
}

static inline void Glk_Write(Wm4Board *pBoard, u8 Reg, u8 Value)
{
  Wr8(pBoard, WM4_REG_GLK_INDEX, Reg);
  Wr8(pBoard, WM4_REG_GLK_DATA, Value);
}

/* The genlock's figures as at probe: no interrupt, no line seen. */
static inline void Glk_ResetInfo(Wm4GlkContext *pGlk)
{
  int i;
  memset(&pGlk->LiveInfo_X, 0, sizeof(pGlk->LiveInfo_X));
  pGlk->LiveInfo_X.MinPeriod_U32 = 0xFFFFFFFFu;
  pGlk->LiveInfo_X.MinWait_U32 = 0xFFFFFFFFu;
  for (i = 0; i < GENLOCK_NB_LINE_HISTORY; i++)
    pGlk->LiveInfo_X.pLine_U32[i] = 0xFFFFFFFFu;
}

#endif /* WM4_PRIVATE_H */
