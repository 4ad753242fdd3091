/*
 * Set-up of the newer genlock (see genlock_gv4.h).
 */
#include "genlock_gv4.h"

#define GENLOCK_PERIOD_50HZ 5400000
#define GENLOCK_PERIOD_5994HZ 4504500

/* Register values for the newer genlock: register 3, register 18, register 6. */
static const u8 gGenlockModeTable[12][3] = {
    {0x40, 0x22, 0x00}, {0x41, 0x23, 0x00}, {0x20, 0x22, 0x00}, {0x21, 0x23, 0x00},
    {0x24, 0x22, 0x00}, {0x25, 0x23, 0x00}, {0xA0, 0x22, 0x00}, {0xA1, 0x23, 0x00},
    {0x00, 0xE2, 0x08}, {0x01, 0xE3, 0x08}, {0x40, 0x32, 0x00}, {0x41, 0x33, 0x00},
};

/* The mode registers go out first, then the phase from its high byte to its low one. The array v
   needs at least nine entries; 0 to 2 are left untouched. */
void GENLOCK_Gv4Setup(const GENLOCK_SETVIDEOSTANDARD_IOCTL *pStd, u32 *v, GenlockRegWriter pWrite, void *pCookie,
                      const char *pPrefix)
{
  const int Is50 = pStd->Is50Hz_U8 != 0;
  const s32 Mode = pStd->GenlockMode_S32;
  /* Each mode has two rows, the odd one for 50 Hz: mode 3 at 50 Hz gives row 5. Modes outside 1 to
     5, negative ones included, fall to rows 10 and 11, so the index stays inside the table. */
  const int Row = (Mode >= 1 && Mode <= 5) ? 2 * (Mode - 1) + Is50 : 10 + Is50;
  const s32 Period = Is50 ? GENLOCK_PERIOD_50HZ : GENLOCK_PERIOD_5994HZ;
  s32 Offset = 0;
  s32 Phase;
  s64 Wide;

  v[3] = gGenlockModeTable[Row][0] | (pStd->ModeFlag_U32 ? 2 : 0);
  pWrite(pCookie, 3, (u8)v[3]);
  v[4] = gGenlockModeTable[Row][1];
  pWrite(pCookie, 18, (u8)v[4]);
  v[5] = gGenlockModeTable[Row][2] | (pStd->PtpMaster_U8 & 7);
  pWrite(pCookie, 6, (u8)v[5]);

  if (Mode != 5) {
    switch (pStd->CodecVideoMode_S32) {
    case 2: Offset = -47; break;
    case 3: Offset = 77; break;
    case 4: Offset = -31; break;
    default: Offset = 0; break;
    }
  }
  printk(KERN_INFO "%sdbg10 Ph %d off %d PhMx %d 50Hz %d\n", pPrefix, pStd->PhaseHd_S32, Offset, Period, Is50);
  /* Widened before the addition, so a phase near the 32-bit limits cannot overflow. */
  Wide = (s64)Offset + pStd->PhaseHd_S32;
  printk(KERN_INFO "%sdbg11-> Ph %lld\n", pPrefix, (long long)Wide);
  /* Any 32-bit phase is brought into [0, period), not only one period away. */
  div_s64_rem(Wide, Period, &Phase);
  /* The remainder keeps the dividend's sign: offset -47 with phase 0 at 50 Hz becomes 5399953
     (0x526591), written as D2, 65, 91. */
  if (Phase < 0)
    Phase += Period;
  v[6] = (((u32)Phase >> 16) & 0x7F) | 0x80;
  v[7] = ((u32)Phase >> 8) & 0xFF;
  v[8] = (u32)Phase & 0xFF;
  printk(KERN_INFO "%sdbg11-> Ph %d/%08X %02X %02X %02X\n", pPrefix, Phase, (u32)Phase, v[6], v[7], v[8]);
  pWrite(pCookie, 2, (u8)v[6]);
  pWrite(pCookie, 1, (u8)v[7]);
  pWrite(pCookie, 0, (u8)v[8]);
}
