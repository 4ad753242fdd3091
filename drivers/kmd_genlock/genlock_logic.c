/*
 * Genlock driver of the older board (see genlock_logic.h).
 */
#include "genlock_logic.h"
#include "genlock_gv4.h"

/* Drives the genlock hardware through an index/data port pair and a memory window. GENLOCK_Load
   brings the board up, programs a default video standard and publishes the context; later requests
   come in through GENLOCK_IoControl. A line wait programs the line registers, then sleeps until
   GENLOCK_Isr sets IntHasOccured and wakes the queue. RegLock_X is shared with the interrupt
   handler and guards both the port pair and the statistics in LiveInfo_X. */
#define PFX "Glk> "
#define GENLOCK_SPURIOUS_READS 8
#define GENLOCK_STABLE_TRIES 11
#define GENLOCK_MIN_INT_FOR_STATS 8

const DriverModule gGenlockModule = {
    GENLOCK_MAGIC, PFX, "GENLOCK_", "kmd_genlock", WZD_GENLOCK_NAME, "wzd_genlock", 1, 0, NULL,
};

/* Set as the last step of a successful load and cleared first at unload, so it is NULL whenever no
   fully loaded context exists. */
static GenlockDeviceContext *gpGenlockCtx;

GenlockDeviceContext *GENLOCK_Context(void) { return gpGenlockCtx; }


/* ---- register access (callers hold RegLock_X where a pair must not be split) ---- */

static u8 __iomem *Glk_Window(GenlockDeviceContext *pCtx)
{
  return (u8 __iomem *)pCtx->Head_X.DriverState_X.ppZoneVirtualAddress[0];
}

/* Traces the write only when the caller passes a name and DebugIo_U8 is set; passing NULL keeps
   frequent writes out of the log. */
static void Glk_Outb(GenlockDeviceContext *pCtx, u8 Value, u16 Port, const char *pDbgFn)
{
  if (pDbgFn && pCtx->Head_X.DebugIo_U8)
    printk(KERN_DEBUG "DbgIo> %s outb(0x%02X,0x%04X)\n", pDbgFn, Value, Port);
  outb(Value, Port);
}

/* Selects the register through the index port, then writes the data port. Anything that moves the
   index between the two sends the value to another register, so RegLock_X must be held once the
   interrupt handler can run. */
static void Glk_RegWrite(GenlockDeviceContext *pCtx, u8 Reg, u8 Value, const char *pDbgFn)
{
  Glk_Outb(pCtx, Reg, GENLOCK_PORT_INDEX, pDbgFn);
  Glk_Outb(pCtx, Value, GENLOCK_PORT_DATA, pDbgFn);
}

static u8 Glk_RegRead(GenlockDeviceContext *pCtx, u8 Reg)
{
  outb(Reg, GENLOCK_PORT_INDEX);
  return inb(GENLOCK_PORT_DATA);
}

/* Takes RegLock_X with interrupts off, because GENLOCK_Isr moves the same index port. The lock
   does not nest: code that already holds it must call Glk_RegWrite instead. */
static void Glk_RegWriteLocked(GenlockDeviceContext *pCtx, u8 Reg, u8 Value, const char *pDbgFn)
{
  unsigned long Flags;
  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  Glk_RegWrite(pCtx, Reg, Value, pDbgFn);
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
}

/* Callback handed to GENLOCK_Gv4Setup; the cookie is the device context. It takes RegLock_X for
   each write, so the setup must run without that lock. */
static void Glk_Gv4Write(void *pCookie, u8 Reg, u8 Value)
{
  Glk_RegWriteLocked((GenlockDeviceContext *)pCookie, Reg, Value, "GENLOCK_SetupVideoStandard");
}

static void Glk_WinWrite(GenlockDeviceContext *pCtx, unsigned int Offset, u8 Value, const char *pDbgFn)
{
  u8 __iomem *pAddr = Glk_Window(pCtx) + Offset;
  if (pDbgFn && pCtx->Head_X.DebugIo_U8)
    printk(KERN_DEBUG "DbgIo> %s wrtb(0x%02X,0x%p)\n", pDbgFn, Value, pAddr);
  writeb(Value, pAddr);
}

static u8 Glk_WinRead(GenlockDeviceContext *pCtx, unsigned int Offset) { return readb(Glk_Window(pCtx) + Offset); }

/* Microseconds between two time-stamp counter values. */
static u32 Glk_CyclesToUs(u64 Cycles)
{
  /* Kilohertz divided by 1000 gives cycles per microsecond: at 2400000 kHz that is 2400, so 240000
     cycles become 100 us. The division below falls back to 1 when the rate is under 1000 kHz. */
  u32 PerUs = WZD_TSC_KHZ() / 1000;
  return (u32)div_u64(Cycles, PerUs ? PerUs : 1);
}

/* ---- live information ---- */

static void Glk_ResetInfoLocked(GenlockDeviceContext *pCtx)
{
  memset(&pCtx->LiveInfo_X, 0, sizeof(pCtx->LiveInfo_X));
  /* The minimums start at the largest value so that the first sample replaces them; the zeroed
     maximums work the same way from the other end. */
  pCtx->LiveInfo_X.MinPeriod_U32 = 0xFFFFFFFFu;
  pCtx->LiveInfo_X.MinWait_U32 = 0xFFFFFFFFu;
}

/* Takes RegLock_X itself, so a holder of the lock, such as the interrupt handler, uses
   Glk_ResetInfoLocked. The reset also clears the stored phases, the line history and the last time
   stamp. */
void GENLOCK_ResetDriverInfo(GenlockDeviceContext *pCtx)
{
  unsigned long Flags;
  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  printk(KERN_DEBUG PFX "ResetDriverInfo at NbTotalInterrupt %d\n", pCtx->LiveInfo_X.NbTotalInterrupt_U32);
  Glk_ResetInfoLocked(pCtx);
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
}

/* The high nibble of the revision picks the variant: 0xD2 is a GV4 board, 0xC2 is not. Valid only
   after GENLOCK_Load has read HwRevision_U8. */
int GENLOCK_IsGv4Genlock(const GenlockDeviceContext *pCtx) { return (pCtx->HwRevision_U8 >> 4) == 0xD; }

/* ---- interrupt ---- */

irqreturn_t GENLOCK_Isr(int Irq, void *pCookie)
{
  GenlockDeviceContext *pCtx = (GenlockDeviceContext *)pCookie;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL *pInfo;
  DriverState *pState;
  unsigned long Flags;
  int Failed = 0;
  int Wake = 0;
  u8 Sts = 0;

  if (!pCtx || pCtx->Head_X.MagicNumber_U32 != GENLOCK_MAGIC) {
    printk(KERN_DEBUG PFX "GENLOCK_Isr no pDeviceContext_X->MagicNumber_U32\n");
    return IRQ_HANDLED;
  }
  if (!pCtx->Head_X.pDeviceConfig_X) {
    printk(KERN_DEBUG PFX "GENLOCK_Isr no pDeviceConfig_X\n");
    return IRQ_HANDLED;
  }
  pState = &pCtx->Head_X.DriverState_X;
  pInfo = &pCtx->LiveInfo_X;
  /* The handler runs only if it can move the state from 1 to 2, and it puts 1 back at the end. Any
     other value means it is not armed or is already running, and it leaves without touching the
     registers. */
  if (atomic_cmpxchg(&pState->AtomicIsrDisableAccess, 1, 2) != 1) {
    printk(KERN_DEBUG PFX "GENLOCK_Isr invalid state of AtomicIsrDisableAccess NbInt %d\n",
           pInfo->NbTotalInterrupt_U32);
    return IRQ_HANDLED;
  }

  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  /* Bit 7 of register 0 marks a genuine interrupt. It is read up to GENLOCK_SPURIOUS_READS times,
     so a flag that shows up late is still accepted. */
  for (;;) {
    Sts = Glk_RegRead(pCtx, 0);
    if (Sts & 0x80)
      break;
    Failed++;
    if (Failed >= GENLOCK_SPURIOUS_READS)
      break;
    if (Failed > 1)
      printk(KERN_INFO PFX "GENLOCK_Isr spurious re-read %d intSts %X \n", Failed, Sts);
  }
  if (!(Sts & 0x80)) {
    /* A spurious interrupt is counted but wakes nobody and leaves the time stamp alone, so the
       next period still runs from the last genuine interrupt. The extra read below only feeds the
       log. */
    pInfo->NbTotalInterrupt_U32++;
    pInfo->NbSpuriousInterrupt_U32++;
    printk(KERN_INFO PFX "GENLOCK_Isr spurious interrupt %d/%d IntSts 0x%X\n", pInfo->NbSpuriousInterrupt_U32,
           pInfo->NbTotalInterrupt_U32, Sts);
    Sts = Glk_RegRead(pCtx, 0);
    printk(KERN_INFO PFX "GENLOCK_Isr spurious interrupt ->re-read IntSts 0x%X\n", Sts);
  } else {
    u64 Now = WZD_CYCLES();
    if (Failed > 1)
      printk(KERN_INFO PFX "GENLOCK_Isr spurious final read %d is %X\n", Failed, Sts);
    pInfo->NbTotalInterrupt_U32++;
    /* A zero time stamp means first interrupt since a reset: there is no earlier one to measure
       from, so the statistics start again with this one as number 1. */
    if (pInfo->LastIntTimeStamp_U64 == 0) {
      printk(KERN_DEBUG PFX "ResetDriverInfo at NbTotalInterrupt %d\n", pInfo->NbTotalInterrupt_U32);
      Glk_ResetInfoLocked(pCtx);
      pInfo->NbTotalInterrupt_U32 = 1;
    } else {
      u32 Period = Glk_CyclesToUs(Now - pInfo->LastIntTimeStamp_U64);
      pInfo->LastPeriod_U32 = Period;
      /* Early periods are left out of the minimum and maximum: they count only from the ninth
         interrupt on. LastPeriod_U32 is updated regardless. */
      if (pInfo->NbTotalInterrupt_U32 > GENLOCK_MIN_INT_FOR_STATS) {
        if (Period && Period < pInfo->MinPeriod_U32)
          pInfo->MinPeriod_U32 = Period;
        if (Period > pInfo->MaxPeriod_U32) {
          pInfo->MaxPeriod_U32 = Period;
          printk(KERN_DEBUG PFX "GENLOCK_Isr New Max %d uS\n", Period);
        }
      }
    }
    pInfo->LastIntTimeStamp_U64 = Now;
    Wake = 1;
  }
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);

  if (Wake) {
    /* The flag must be set before the wake-up, since a woken waiter tests it and would go back to
       sleep if it were still 0. */
    atomic_set(&pState->IntHasOccured, 1);
    wake_up_interruptible(&pState->DeviceInterruptWaitQueue_X);
  }
  atomic_set(&pState->AtomicIsrDisableAccess, 1);
  return IRQ_HANDLED;
}

/* ---- line counter ---- */

/* Reads the line counter until two readings agree; 0xFFFF when they never do.
 * The caller decides about locking. */
static u16 Glk_ReadLine(GenlockDeviceContext *pCtx)
{
  int Try;

  /* The line number is spread over two registers and may advance between the reads, so a pair
     counts only when a second pair matches it. Register 1 gives the upper seven bits and register
     0 the lower two: 0x4E and 1 make 78 * 4 + 1 = 313. The result never exceeds 511, which keeps
     0xFFFF free as the failure value. */
  for (Try = 0; Try < GENLOCK_STABLE_TRIES; Try++) {
    u8 R0a = Glk_RegRead(pCtx, 0);
    u8 R1a = Glk_RegRead(pCtx, 1);
    u8 R0b = Glk_RegRead(pCtx, 0);
    u8 R1b = Glk_RegRead(pCtx, 1);
    if ((R0a & 3) == (R0b & 3) && (R1a & 0x7F) == (R1b & 0x7F))
      return (u16)((((R1a & 0x7F) << 2) | (R0a & 3)) & 0x1FF);
  }
  return 0xFFFF;
}

/* Takes no lock: GENLOCK_ActivateInterrupt calls it with RegLock_X held, and locking again here
   would deadlock. */
u16 GENLOCK_FastAndUnsafeGetLine(GenlockDeviceContext *pCtx) { return Glk_ReadLine(pCtx); }

/* Reads the line and the registers under one hold of the lock, so no other locked access comes
   between them. When the line never settles, only Line_U16 is written, as 0xFFFF, and the result
   is EFAULT. */
int GENLOCK_GetStatus(GenlockDeviceContext *pCtx, GENLOCK_GETSTATUS_IOCTL *pStatus)
{
  unsigned long Flags;
  u16 Line;

  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  Line = Glk_ReadLine(pCtx);
  pStatus->Line_U16 = Line;
  if (Line != 0xFFFF) {
    pStatus->Reg2_U8 = Glk_RegRead(pCtx, 2);
    pStatus->Reg3_U8 = Glk_RegRead(pCtx, 3);
    pStatus->Reg6_U8 = Glk_RegRead(pCtx, 6);
    pStatus->Field_U8 = 0;
  }
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
  return Line == 0xFFFF ? EFAULT : 0;
}

/* ---- line interrupts ---- */

int GENLOCK_ActivateInterrupt(GenlockDeviceContext *pCtx, u32 Line)
{
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pCtx->LiveInfo_X;
  unsigned long Flags;
  u32 Known;
  u32 i;
  int Found = 0;

  if (Line >= GENLOCK_NB_LINE)
    return EINVAL;

  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  if (Line == pInfo->LastLine_U32)
    pInfo->NbSameLine_U32++;
  pInfo->NbWait_U32++;
  pInfo->LastLine_U32 = Line;
  /* NbLine_U32 goes on counting after the history is full, so it has to be capped before it serves
     as an array bound. */
  Known = WZD_MIN(pInfo->NbLine_U32, (u32)GENLOCK_NB_LINE_HISTORY);
  for (i = 0; i < Known; i++)
    if (pInfo->pLine_U32[i] == Line)
      Found = 1;
  if (!Found) {
    /* A fifth distinct line and later ones replace the fourth entry. */
    u32 Slot = WZD_MIN(pInfo->NbLine_U32, (u32)(GENLOCK_NB_LINE_HISTORY - 1));
    pInfo->pLine_U32[Slot] = Line;
    pInfo->NbLine_U32++;
    printk(KERN_INFO PFX "ZOLT_ActivateInterrupt New line value %d total %d: %d %d %d %d\n", Line,
           pInfo->NbLine_U32, pInfo->pLine_U32[0], pInfo->pLine_U32[1], pInfo->pLine_U32[2], pInfo->pLine_U32[3]);
  }
  /* A flag left from an earlier interrupt would end the coming wait at once, so it is cleared
     before the new line is programmed. The exchange stands first in the condition, so it clears
     the flag even when too few interrupts have been seen for the messages. */
  if (atomic_cmpxchg(&pCtx->Head_X.DriverState_X.IntHasOccured, 1, 0) == 1 &&
      pInfo->NbTotalInterrupt_U32 > GENLOCK_MIN_INT_FOR_STATS) {
    u16 Now = GENLOCK_FastAndUnsafeGetLine(pCtx);
    printk(KERN_INFO PFX "ZOLT_ActivateInterrupt IntHasOccured already set->CLR IT (%d) !\n", 1);
    printk(KERN_INFO PFX "ZOLT_ActivateInterrupt I'm now on line %d and I want an int at %d !\n", Now, Line);
  }
  /* The line is split into its lowest bit and the rest: 313 gives 1 in register 4 and 156 in
     register 5. The second part fits a byte only for lines below 512. */
  Glk_RegWrite(pCtx, 4, (u8)(Line & 1), NULL);
  Glk_RegWrite(pCtx, 5, (u8)(Line >> 1), NULL);
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
  return 0;
}

/* Programs the line, waits for the flag and records the time taken, timeouts included. EINVAL and
   ETIMEDOUT come back positive while an interrupted sleep gives the kernel's negative code, so
   callers must test for nonzero. A refused line returns before the wait statistics are touched. */
int GENLOCK_WaitForInterrupt(GenlockDeviceContext *pCtx, GENLOCK_WAITFORINTERRUPT_IOCTL *pWait)
{
  DriverState *pState = &pCtx->Head_X.DriverState_X;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pCtx->LiveInfo_X;
  u64 Start = WZD_CYCLES();
  unsigned long Flags;
  int Sts;
  u32 Us;

  Sts = GENLOCK_ActivateInterrupt(pCtx, pWait->Line_U32);
  if (Sts)
    return Sts;
  /* The interrupt may arrive before the sleep starts; the exchange then consumes the flag and no
     sleep is needed. With a timeout of 0 this is the only check made. */
  if (atomic_cmpxchg(&pState->IntHasOccured, 1, 0) != 1) {
    if (pWait->TimeOut_U32) {
      /* The wait condition itself takes the flag from 1 to 0, so one interrupt releases a single
         waiter even if several are woken. */
      long Left = wait_event_interruptible_timeout(pState->DeviceInterruptWaitQueue_X,
                                                   atomic_cmpxchg(&pState->IntHasOccured, 1, 0) == 1,
                                                   msecs_to_jiffies(pWait->TimeOut_U32));
      if (Left == 0) {
        printk(KERN_INFO PFX "GENLOCK_WaitForInterrupt wait_event_interruptible_timeout\n");
        Sts = ETIMEDOUT;
      } else if (Left < 0) {
        Sts = (int)Left;
      }
    } else {
      Sts = ETIMEDOUT;
    }
  }

  Us = Glk_CyclesToUs(WZD_CYCLES() - Start);
  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  pInfo->LastWait_U32 = Us;
  if (Us < pInfo->MinWait_U32)
    pInfo->MinWait_U32 = Us;
  if (Us > pInfo->MaxWait_U32) {
    pInfo->MaxWait_U32 = Us;
    printk(KERN_INFO PFX "GENLOCK_WaitForInterrupt New Max %d\n", Us);
  }
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
  return Sts;
}

/* ---- video standard ---- */

static s32 Glk_Clamp(s32 Value, s32 Low, s32 High) { return Value < Low ? Low : (Value > High ? High : Value); }

static void Glk_PrintDt(const GENLOCK_SETVIDEOSTANDARD_IOCTL *pStd)
{
  u32 v[GENLOCK_NB_SETUP_VALUE];
  memcpy(v, pStd->pValue_U32, sizeof(v));
  printk(KERN_INFO PFX "SetVideoStd Dt %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", v[0], v[1], v[2], v[3],
         v[4], v[5], v[6], v[7], v[8], v[9]);
}

/* Programs the registers for one video standard. Phases outside their range are clamped rather
   than refused, and the clamped values are stored back into pStd, so the caller and the live
   information show what was applied. The values written are also returned in pValue_U32. */
int GENLOCK_SetupVideoStandard(GenlockDeviceContext *pCtx, GENLOCK_SETVIDEOSTANDARD_IOCTL *pStd)
{
  static const char *const Fn = "GENLOCK_SetupVideoStandard";
  const int Is50 = pStd->Is50Hz_U8 != 0;
  const s32 Mode = pStd->GenlockMode_S32;
  const int Mode24 = (Mode == 2 || Mode == 4);
  u32 v[GENLOCK_NB_SETUP_VALUE];
  unsigned long Flags;

  memset(v, 0, sizeof(v));
  if (!pCtx->Head_X.pDeviceConfig_X) {
    Glk_PrintDt(pStd);
    return EINVAL;
  }
  printk(KERN_INFO PFX "SetVideoStd 50Hz %s VidMd Cdc %d Glk mode %d PTP master %d TriSync %s\n",
         Is50 ? "true" : "false", pStd->CodecVideoMode_S32, Mode, pStd->PtpMaster_U8,
         pStd->TriLevelSync_U8 ? "true" : "false");
  printk(KERN_INFO PFX "SetVideoStd Phase Sd %d Hd %d HdFin %d\n", pStd->PhaseSd_S16, pStd->PhaseHd_S32,
         pStd->PhaseHdFine_S16);

  /* These three window registers are written for both board variants; the index/data registers
     after them depend on the variant. */
  v[0] = Is50 ? 1 : 0;
  Glk_WinWrite(pCtx, 1, (u8)v[0], Fn);
  v[1] = 3;
  Glk_WinWrite(pCtx, 5, (u8)v[1], Fn);
  v[2] = Is50 ? 1 : 5;
  Glk_WinWrite(pCtx, 6, (u8)v[2], Fn);

  if (GENLOCK_IsGv4Genlock(pCtx)) {
    GENLOCK_Gv4Setup(pStd, v, Glk_Gv4Write, pCtx, PFX);
  } else {
    const s32 LineLength = Is50 ? 1728 : 1716;
    s32 Phase;
    s32 HStart;
    s32 Pos;
    s32 VPhase = 8;
    s32 Base;
    s32 Fine;
    s32 Trunc;
    u16 Setup;
    u8 ModeByte;

    /* With tri-level sync the horizontal start comes from the table and PhaseSd_S16 is ignored.
       Otherwise the start is 0 and the clamped phase alone sets the position. */
    if (pStd->TriLevelSync_U8) {
      Phase = 0;
      HStart = Is50 ? (Mode24 ? 1692 : 1717) : (Mode24 ? 1660 : 1685);
    } else {
      Phase = Glk_Clamp(pStd->PhaseSd_S16, -12000, 15000);
      pStd->PhaseSd_S16 = (s16)Phase;
      HStart = 0;
    }
    Pos = HStart + Phase;
    printk(KERN_INFO PFX "dbg1 Ph %d SdHph0 %d Hph %d Vph %d\n", Phase, HStart, Pos, VPhase);
    /* Brings the position into one line and carries whole lines into the vertical phase. At 50 Hz
       a phase of 2000 becomes position 272 with VPhase 9; a phase of -100 becomes 1628 with VPhase
       7. */
    while (Pos >= LineLength) {
      Pos -= LineLength;
      VPhase++;
    }
    while (Pos < 0) {
      Pos += LineLength;
      VPhase--;
    }
    printk(KERN_INFO PFX "dbg2 Ph %d SdHph0 %d Hph %d Vph %d\n", Phase, HStart, Pos, VPhase);
    /* Rounds down to a multiple of 3, so 272 becomes 270. The two registers then take 270 >> 8 = 1
       and 270 & 0xFF = 14. */
    Trunc = Pos - Pos % 3;
    printk(KERN_INFO PFX "dbg3 Hph %d Dt %d Vph %d\n", Trunc, (Trunc >> 8) & 7, VPhase);
    v[3] = ((u32)Trunc >> 8) & 7;
    Glk_RegWriteLocked(pCtx, 1, (u8)v[3], Fn);
    v[4] = (u32)Trunc & 0xFF;
    Glk_RegWriteLocked(pCtx, 0, (u8)v[4], Fn);
    v[5] = (u32)VPhase & 0xF;
    Glk_RegWriteLocked(pCtx, 2, (u8)v[5], Fn);

    /* Tri-level sync uses the wide PhaseHd_S32 adjustment, the other case the narrow
       PhaseHdFine_S16. Only the one in use is clamped and stored back. */
    if (pStd->TriLevelSync_U8) {
      Base = Is50 ? (Mode24 ? 31321 : 31913) : (Mode24 ? 30787 : 30719);
      Fine = Glk_Clamp(pStd->PhaseHd_S32, -30000, 32000);
      pStd->PhaseHd_S32 = Fine;
    } else {
      Base = Is50 ? (Mode24 ? 30964 : 30896) : (Mode24 ? 30881 : 30813);
      Fine = Glk_Clamp(pStd->PhaseHdFine_S16, -1000, 1000);
      pStd->PhaseHdFine_S16 = (s16)Fine;
    }
    printk(KERN_INFO PFX "dbg4 Hph %d Dt %d Vph %d\n", Trunc, v[5], VPhase);
    /* The clamps keep the sum within 16 bits: the extremes are 30719 - 30000 = 719 and 31913 +
       32000 = 63913. Changing a base or a limit means checking this again. At 60 Hz with mode 0,
       no tri-level sync and no adjustment, 30813 is 0x785D, written as 0x78 and 0x5D. */
    Setup = (u16)(Base + Fine);
    v[6] = Setup >> 8;
    Glk_RegWriteLocked(pCtx, 7, (u8)v[6], Fn);
    v[7] = Setup & 0xFF;
    Glk_RegWriteLocked(pCtx, 6, (u8)v[7], Fn);

    /* Modes other than 1 and 3 add no bit here. Mode 3 with tri-level sync at 50 Hz and
       ModeFlag_U32 clear gives 0x04 | 0x20 | 1 = 0x25. */
    ModeByte = (Mode == 3) ? 0x04 : (Mode == 1 ? 0x40 : 0);
    if (pStd->TriLevelSync_U8)
      ModeByte |= 0x20;
    if (pStd->ModeFlag_U32)
      ModeByte |= 2;
    if (Is50)
      ModeByte |= 1;
    v[8] = ModeByte;
    Glk_RegWriteLocked(pCtx, 3, ModeByte, Fn);
  }

  memcpy(pStd->pValue_U32, v, sizeof(v));
  Glk_PrintDt(pStd);
  /* The interrupt handler can clear LiveInfo_X while this runs, so the three phases are stored
     together under the lock. */
  spin_lock_irqsave(&pCtx->RegLock_X, Flags);
  pCtx->LiveInfo_X.PhaseSd_S16 = pStd->PhaseSd_S16;
  pCtx->LiveInfo_X.PhaseHd_S32 = pStd->PhaseHd_S32;
  pCtx->LiveInfo_X.PhaseHdFine_S16 = pStd->PhaseHdFine_S16;
  spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
  return 0;
}

/* ---- window registers ---- */

int GENLOCK_GetHotswapPsuStatus(GenlockDeviceContext *pCtx, GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL *pPsu)
{
  u8 Value;

  Glk_WinWrite(pCtx, 4, 5, NULL);
  Value = Glk_WinRead(pCtx, 4);
  /* Only the third read is used; each read overwrites the one before. */
  Value = Glk_WinRead(pCtx, 4);
  Value = Glk_WinRead(pCtx, 4);
  pPsu->Status0_U8 = Value & 1;
  pPsu->Status1_U8 = (Value >> 1) & 1;
  return 0;
}

int GENLOCK_AccessQuadIoRegister(GenlockDeviceContext *pCtx, GENLOCK_ACCESSQUADIOREGISTER_IOCTL *pQuad)
{
  switch (pQuad->Operation_U32) {
  case 0: {
    u32 Value = pQuad->RegisterValue_U32;
    /* A direct value of up to 7 bits goes out as one byte. Anything else takes two: the low 7
       bits, then a byte with bit 7 set that carries bits 7 to 9, plus 0x40 when not direct. For
       0x155, not direct, the bytes are 0x55 and 0xC2. */
    if (Value <= 0x7F && pQuad->Direct_U32) {
      Glk_WinWrite(pCtx, 3, (u8)Value, NULL);
    } else {
      Glk_WinWrite(pCtx, 3, (u8)(Value & 0x7F), NULL);
      Glk_WinWrite(pCtx, 3, (u8)(0x80 | (pQuad->Direct_U32 ? 0 : 0x40) | ((Value >> 7) & 7)), NULL);
    }
    return 0;
  }
  case 1:
    pQuad->Value_U8 = Glk_WinRead(pCtx, 2);
    /* The second read replaces the first. The request flag is cleared, so the caller gets it back
       as 0. */
    if (pQuad->ReadTwice_U8) {
      pQuad->Value_U8 = Glk_WinRead(pCtx, 2);
      pQuad->ReadTwice_U8 = 0;
    }
    return 0;
  case 2:
    Glk_WinWrite(pCtx, 2, pQuad->Value_U8, NULL);
    return 0;
  case 3:
    pQuad->Value_U8 = Glk_WinRead(pCtx, 15);
    return 0;
  case 4:
    Glk_WinWrite(pCtx, 15, pQuad->Value_U8, NULL);
    return 0;
  default:
    return EINVAL;
  }
}

int GENLOCK_Initialize(GenlockDeviceContext *pCtx) { return pCtx->Head_X.pDeviceConfig_X ? 0 : EINVAL; }

/* Writes no register and leaves the interrupt enabled. disable_irq waits for a running handler to
   finish, so calling this with RegLock_X held could deadlock against the handler. */
int GENLOCK_Shutdown(GenlockDeviceContext *pCtx)
{
  if (!pCtx->Head_X.pDeviceConfig_X)
    return EINVAL;
  disable_irq(GENLOCK_IRQ);
  printk(KERN_INFO PFX "Interrupt disabled !\n");
  printk(KERN_INFO PFX "Re-enable interrupt\n");
  enable_irq(GENLOCK_IRQ);
  return 0;
}

/* Nothing is ever queued: a valid context with both pointers set gives -ENOSPC, a missing pointer
   -EINVAL, and a bad context -ENXIO. */
int GENLOCK_AddToFifo(void *pContext, void *pTarget, const void *pData)
{
  const GenlockDeviceContext *pCtx = (const GenlockDeviceContext *)pContext;
  if (!pCtx || pCtx->Head_X.MagicNumber_U32 != GENLOCK_MAGIC)
    return -ENXIO;
  if (pTarget && pData)
    return -ENOSPC;
  return -EINVAL;
}

int GENLOCK_ResetFifo(int Arg) { return Arg; }

/* ---- module load and unload ---- */

int GENLOCK_Load(const struct file_operations *pFops, const char *pUcodeZoltPath, int DebugIo)
{
  GENLOCK_SETVIDEOSTANDARD_IOCTL Std;
  FpgaDownloadRequest Req;
  GenlockDeviceContext *pCtx;
  int Gv4;
  int Sts;

  pCtx = (GenlockDeviceContext *)DRIVER_SkelAllocContext(&gGenlockModule, sizeof(GenlockDeviceContext));
  if (!pCtx)
    return ENOMEM;
  /* The lock must be initialised before the reset below, which takes it. */
  spin_lock_init(&pCtx->RegLock_X);
  GENLOCK_ResetDriverInfo(pCtx);
  pCtx->Head_X.DebugIo_U8 = DebugIo ? 1 : 0;
  pCtx->Config_X.SysIntr_S32 = GENLOCK_IRQ;
  pCtx->Config_X.Zone_X.Base_U32 = GENLOCK_WINDOW_BASE;
  pCtx->Config_X.Zone_X.Length_U32 = GENLOCK_WINDOW_SIZE;
  pCtx->Config_X.Zone_X.IoSpace_U8 = 0;
  pCtx->Config_X.DebugIo_U8 = pCtx->Head_X.DebugIo_U8;
  /* Has to be set before DRIVER_SkelInit is given the interrupt handler: the handler, the video
     setup and GENLOCK_Initialize all refuse to work while this pointer is NULL. */
  pCtx->Head_X.pDeviceConfig_X = &pCtx->Config_X;
  DRIVER_SkelPrintConfig(&gGenlockModule, 0, pCtx->Config_X.SysIntr_S32, 1, &pCtx->Config_X.Zone_X,
                         pCtx->Config_X.DebugIo_U8);

  Sts = DRIVER_SkelInit(&gGenlockModule, &pCtx->Head_X, pFops, 1, &pCtx->Config_X.Zone_X, GENLOCK_IRQ, GENLOCK_Isr);
  if (Sts)
    goto Fail;

  pCtx->HwRevision_U8 = inb(GENLOCK_PORT_REVISION);
  if (pCtx->Head_X.DebugIo_U8)
    printk(KERN_DEBUG "DbgIo> %s inb(0x%04X)=0x%02X\n", "GENLOCK_Init", GENLOCK_PORT_REVISION, pCtx->HwRevision_U8);
  Gv4 = GENLOCK_IsGv4Genlock(pCtx);
  printk(KERN_INFO PFX "Hw Rev 0x%02X -> GV4Glk %s\n", pCtx->HwRevision_U8, Gv4 ? "true" : "false");
  if ((pCtx->HwRevision_U8 >> 4) < 0xC) {
    printk(KERN_ERR PFX "This hardware revision is not supported !!!\n");
    Sts = EAFNOSUPPORT;
    goto Fail;
  }

  printk(KERN_INFO PFX "Create virtual FS components\n");
  if (!DRIVER_SkelCheckMagic(&gGenlockModule, &pCtx->Head_X)) {
    Sts = EINVAL;
    goto Fail;
  }

  memset(&Req, 0, sizeof(Req));
  Sts = DRIVER_SkelUcodePath(&gGenlockModule, Req.ppPath[0], sizeof(Req.ppPath[0]), pUcodeZoltPath,
                             GENLOCK_FPGA_FILE);
  if (Sts)
    goto Fail;
  /* Only boards that are not GV4 get the FPGA program. The path is built for both, because the
     message in the other branch prints it too. */
  if (!Gv4) {
    Req.NbFpga_U8 = 1;
    Req.ControlPort_U16 = GENLOCK_PORT_FPGA;
    Req.StatusPort_U16 = GENLOCK_PORT_FPGA;
    Req.ConfigValue_U8 = 4;
    Req.NStatusMask_U8 = 2;
    Req.pDataBit_U8[0] = 1;
    Req.ClockBits_U8 = 2;
    Req.ConfDoneMask_U8 = 1;
    Sts = DRIVER_DownloadFpga(&Req);
    printk(KERN_INFO PFX "Download %s (%d)\n", Req.ppPath[0], Sts);
    if (Sts)
      goto Fail;
  } else {
    printk(KERN_INFO PFX "GV4Genlock->DO NOT Download %s (%d)\n", Req.ppPath[0], 0);
  }

  disable_irq(GENLOCK_IRQ);
  printk(KERN_INFO PFX "Interrupt disabled!\n");
  memset(&Std, 0, sizeof(Std));
  /* The rest of Std stays zero, so the default is 60 Hz, mode 0, no tri-level sync and no phase
     shift. */
  Std.CodecVideoMode_S32 = Gv4 ? 4 : 1;
  Sts = GENLOCK_SetupVideoStandard(pCtx, &Std);
  printk(KERN_INFO PFX "Setup video standard Rts %d\n", Sts);
  printk(KERN_INFO PFX "Re-enable interrupt\n");
  /* Comes before the status check so that the disable above is balanced on the failure path as
     well. */
  enable_irq(GENLOCK_IRQ);
  if (Sts)
    goto Fail;

  /* Arms the handler, which needs to find 1 here. The context is published only after that, when
     no later step can fail. */
  atomic_set(&pCtx->Head_X.DriverState_X.AtomicIsrDisableAccess, 1);
  gpGenlockCtx = pCtx;
  return 0;

Fail:
  return DRIVER_SkelLoadFailed(&pCtx->Head_X, Sts);
}

void GENLOCK_Unload(void)
{
  GenlockDeviceContext *pCtx = gpGenlockCtx;

  /* The pointer is dropped before the teardown, so GENLOCK_Context stops handing out the context
     first. Without a successful load, DRIVER_SkelUnload receives NULL. */
  gpGenlockCtx = NULL;
  DRIVER_SkelUnload(&gGenlockModule, pCtx ? &pCtx->Head_X : NULL);
}

/* ---- file operations ---- */

int GENLOCK_Open(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelOpen(&gGenlockModule, pInode, pFile);
}

int GENLOCK_Close(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelClose(&gGenlockModule, pInode, pFile);
}

int GENLOCK_MMap(struct file *pFile, struct vm_area_struct *pVma)
{
  return DRIVER_SkelMMap(&gGenlockModule, pFile, pVma);
}

/* Every command needs a non-zero argument. The line wait is served first and returns without the
   mutex; the other commands run one at a time per Index. Results are copied to the caller only
   when the command succeeded, and positive status codes from the functions above are passed on as
   they are. */
long GENLOCK_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  void __user *pArg = (void __user *)Arg;
  GenlockDeviceContext *pCtx;
  struct mutex *pLock;
  int Index = 0;
  int Err = 0;
  long Sts = 0;

  if (!Arg)
    return -EINVAL;
  pCtx = (GenlockDeviceContext *)DRIVER_SkelFileContext(&gGenlockModule, pFile, -EINVAL, &Index, &Err);
  if (!pCtx)
    return Err;

  /* The wait sleeps for up to a field: it keeps no command lock; its register
   * writes are guarded by the register lock. */
  if (Cmd == IOCTL_GENLOCK_WAITFORINTERRUPT) {
    GENLOCK_WAITFORINTERRUPT_IOCTL Wait;
    Sts = DRIVER_CopyFromUser(&Wait, pArg, sizeof(Wait));
    if (Sts)
      return Sts;
    Sts = GENLOCK_WaitForInterrupt(pCtx, &Wait);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Wait, sizeof(Wait));
    return Sts;
  }

  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  switch (Cmd) {
  case IOCTL_GENLOCK_GETVERSION: {
    GENLOCK_GETVERSION_IOCTL Version;
    memset(&Version, 0, sizeof(Version));
    Version.Version_X = pCtx->Head_X.Version_X;
    Version.HwRevision_U8 = pCtx->HwRevision_U8;
    printk(KERN_INFO PFX "IOCTL_GENLOCK_GETVERSION: %d.%d.%d\n", Version.Version_X.Major_U8,
           Version.Version_X.Minor_U8, Version.Version_X.Build_U16);
    Sts = DRIVER_CopyToUser(pArg, &Version, sizeof(Version));
    break;
  }
  case IOCTL_GENLOCK_GETDEVICECONFIG:
    Sts = DRIVER_SkelGetDeviceConfig(&gGenlockModule, "IOCTL_GENLOCK_GETDEVICECONFIG", pArg, &pCtx->Config_X,
                                     sizeof(pCtx->Config_X), pCtx->Config_X.SysIntr_S32);
    break;
  case IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION: {
    GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL Info;
    unsigned long Flags;
    u8 Reset;
    /* Only the first byte of the caller's record is read, as the reset request. The snapshot is
       taken under the lock but copied out after its release, because copying to user space may
       sleep. */
    Sts = DRIVER_CopyFromUser(&Reset, pArg, 1);
    if (Sts)
      break;
    spin_lock_irqsave(&pCtx->RegLock_X, Flags);
    pCtx->LiveInfo_X.Reset_U8 = Reset;
    Info = pCtx->LiveInfo_X;
    spin_unlock_irqrestore(&pCtx->RegLock_X, Flags);
    Sts = DRIVER_CopyToUser(pArg, &Info, sizeof(Info));
    /* The reset follows the copy, so the caller gets the figures from before it. It is carried out
       even when the copy failed. */
    if (Reset)
      GENLOCK_ResetDriverInfo(pCtx);
    break;
  }
  case IOCTL_GENLOCK_INITIALIZE:
    Sts = DRIVER_SkelWordCommand(&gGenlockModule, "IOCTL_GENLOCK_INITIALIZE", pArg);
    if (!Sts)
      Sts = GENLOCK_Initialize(pCtx);
    break;
  case IOCTL_GENLOCK_SETVIDEOSTANDARD: {
    GENLOCK_SETVIDEOSTANDARD_IOCTL Std;
    printk(KERN_INFO PFX "IOCTL_GENLOCK_SETVIDEOSTANDARD\n");
    Sts = DRIVER_CopyFromUser(&Std, pArg, sizeof(Std));
    if (Sts)
      break;
    Sts = GENLOCK_SetupVideoStandard(pCtx, &Std);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Std, sizeof(Std));
    break;
  }
  case IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS: {
    GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL Psu;
    Sts = GENLOCK_GetHotswapPsuStatus(pCtx, &Psu);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Psu, sizeof(Psu));
    break;
  }
  case IOCTL_GENLOCK_ACCESSQUADIOREGISTER: {
    GENLOCK_ACCESSQUADIOREGISTER_IOCTL Quad;
    Sts = DRIVER_CopyFromUser(&Quad, pArg, sizeof(Quad));
    if (Sts)
      break;
    Sts = GENLOCK_AccessQuadIoRegister(pCtx, &Quad);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Quad, sizeof(Quad));
    break;
  }
  case IOCTL_GENLOCK_GETSTATUS: {
    GENLOCK_GETSTATUS_IOCTL Status;
    /* Cleared first, so that fields GENLOCK_GetStatus does not set reach the caller as zero. */
    memset(&Status, 0, sizeof(Status));
    Sts = GENLOCK_GetStatus(pCtx, &Status);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Status, sizeof(Status));
    break;
  }
  case IOCTL_GENLOCK_SHUTDOWN:
    Sts = DRIVER_SkelWordCommand(&gGenlockModule, "IOCTL_GENLOCK_SHUTDOWN", pArg);
    if (!Sts)
      Sts = GENLOCK_Shutdown(pCtx);
    break;
  default:
    printk(KERN_WARNING PFX "GENLOCK_IoControl : Unknown IOCTL Cmd 0x08%X Arg 0x08%lX\n", Cmd, Arg);
    Sts = -EINVAL;
    break;
  }
  mutex_unlock(pLock);
  return Sts;
}
