/*
 * PCIe I/O board driver: the character devices: the base node, the open and
 * release of the sub-nodes, the genlock's commands, the timecode node and the
 * shared-RAM node (see wm4_logic.h).
 */
#include "wm4_private.h"
#include "genlock_gv4.h"

/* Serves the file operations of a board's base, genlock, timecode and shared-RAM nodes. An open
   finds the board, stores a context pointer in private_data and keeps one board reference, which
   the release gives back. Later reads, writes and commands run between Wm4_Enter and Wm4_Leave, so
   they end with -ENODEV once the board is gone. The workers copy the user's structure in, touch
   registers or live figures, and copy the answer out. The genlock's index/data pair and its
   figures are used under IoAccessLock, while the timecode node has one mutex for each direction. */
#define WM4_GLK_MIN_INT 8

/* ---- base node ---- */

int WM4Base_Open(struct inode *pInode, struct file *pFile)
{
  /* A successful Wm4_OpenBoard leaves two things to undo: the entered state, dropped by Wm4_Leave
     before returning, and the reference, which stays with the file until WM4Base_Release calls
     Wm4_Put. */
  Wm4Board *pBoard = Wm4_OpenBoard(pInode);
  if (!pBoard)
    return -ENODEV;
  pFile->private_data = pBoard;
  Wm4_Leave(pBoard);
  return 0;
}

int WM4Base_Release(struct inode *pInode, struct file *pFile)
{
  Wm4Board *pBoard = (Wm4Board *)pFile->private_data;
  if (!pBoard)
    return -EINVAL;
  /* Cleared before the reference is dropped, because the board may not outlive Wm4_Put and the
     file must not keep a pointer to it. */
  pFile->private_data = NULL;
  Wm4_Put(pBoard);
  return 0;
}

/* Every command ends in -ENOTTY, unless the board is gone, which gives -ENODEV first. A file
   without a board skips both Wm4_Enter and Wm4_Leave, so the two stay paired. */
long WM4Base_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  Wm4Board *pBoard = (Wm4Board *)pFile->private_data;
  if (pBoard && Wm4_Enter(pBoard))
    return -ENODEV;
  /* The base node has no commands. */
  printk(KERN_WARNING PFX "%s : Unknown IOCTL(%.8X)\n", __func__, Cmd);
  if (pBoard)
    Wm4_Leave(pBoard);
  return -ENOTTY;
}

/* ---- sub-node open and release ---- */

static int Sub_Open(struct inode *pInode, struct file *pFile, void *pCtx, Wm4Board *pBoard, unsigned int Minor,
                    const char *pFn)
{
  /* Checks that the inode's minor is the board's first minor plus the node's own offset. With a
     first minor of 16 and an offset of 3, minor 19 gives 0 and is accepted, while minor 20 gives 1
     and is refused. The signed casts let a minor that is too low show as a negative number in the
     message. On failure private_data is left alone, and the caller must drop the board reference. */
  int Diff = (int)iminor(pInode) - (int)MINOR(pBoard->BaseDevice) - (int)Minor;
  if (Diff != 0) {
    printk(KERN_ERR PFX "%s : Invalid Device Nb : %d\n", pFn, Diff);
    return -EINVAL;
  }
  pFile->private_data = pCtx;
  return 0;
}

/* Opens the genlock node and counts the open. The board stays entered until the interrupt source
   has been dealt with, and a refused minor gives the reference back at once, since no release
   follows a failed open. */
int WM4Glk_Open(struct inode *pInode, struct file *pFile)
{
  Wm4Board *pBoard = Wm4_OpenBoard(pInode);
  Wm4GlkContext *pGlk;
  int Sts;

  if (!pBoard)
    return -ENODEV;
  pGlk = &pBoard->Glk_X;
  Sts = Sub_Open(pInode, pFile, pGlk, pBoard, WM4_MINOR_GENLOCK, __func__);
  /* The source is the real-time thread's: on with the first open, off with the last release. */
  if (Sts == 0 && atomic_inc_return(&pGlk->OpenCount) == 1)
    wm4_enable_ints(pBoard, WM4_INT_GENLOCK);
  Wm4_Leave(pBoard);
  if (Sts)
    Wm4_Put(pBoard);
  return Sts;
}

/* Undoes WM4Glk_Open: one count down, then one reference back. The context lies inside the board,
   so pBoard is fetched first and Wm4_Put comes last. */
int WM4Glk_Release(struct inode *pInode, struct file *pFile)
{
  Wm4GlkContext *pGlk = (Wm4GlkContext *)pFile->private_data;
  Wm4Board *pBoard;
  if (!pGlk) {
    printk(KERN_ERR PFX "%s : Cannot retrieve uart context\n", __func__);
    return -EINVAL;
  }
  pBoard = pGlk->pBoard;
  /* The decrement stands first in the test, so the count falls even when the board is gone. Only
     the register work of masking the source is skipped then. */
  if (atomic_dec_return(&pGlk->OpenCount) == 0 && Wm4_Enter(pBoard) == 0) {
    wm4_disable_ints(pBoard, WM4_INT_GENLOCK);
    Wm4_Leave(pBoard);
  }
  pFile->private_data = NULL;
  Wm4_Put(pBoard);
  return 0;
}

/* Release of a node that keeps no count of its own (time code, shared RAM). */
static int Sub_Release(struct file *pFile, Wm4Board *pBoard, const char *pFn)
{
  /* This test must come before pBoard is used: the callers pass a NULL board when the file has no
     context. */
  if (!pFile->private_data) {
    printk(KERN_ERR PFX "%s : Cannot retrieve Ltc context\n", pFn);
    return -EINVAL;
  }
  pFile->private_data = NULL;
  Wm4_Put(pBoard);
  return 0;
}

/* Open of a node that keeps no count of its own. */
static int Sub_OpenPlain(struct inode *pInode, struct file *pFile, size_t ContextOffset, unsigned int Minor,
                         const char *pFn)
{
  /* ContextOffset is the place of the node's context inside Wm4Board, so the pointer stored in
     private_data points into the board and stays valid as long as the file's reference does. The
     release and the operations cast it back to the context type, so the offset and the minor given
     here must belong to the same node. */
  Wm4Board *pBoard = Wm4_OpenBoard(pInode);
  int Sts;

  if (!pBoard)
    return -ENODEV;
  Sts = Sub_Open(pInode, pFile, (u8 *)pBoard + ContextOffset, pBoard, Minor, pFn);
  Wm4_Leave(pBoard);
  /* The reference is given back only on failure; after a successful open Sub_Release does it. */
  if (Sts)
    Wm4_Put(pBoard);
  return Sts;
}

int WM4Ltc_Open(struct inode *pInode, struct file *pFile)
{
  return Sub_OpenPlain(pInode, pFile, offsetof(Wm4Board, Ltc_X), WM4_MINOR_TIMECODE, __func__);
}

int WM4Ltc_Release(struct inode *pInode, struct file *pFile)
{
  Wm4LtcContext *pLtc = (Wm4LtcContext *)pFile->private_data;
  /* The board is read from the context here because Sub_Release clears private_data before it
     drops the reference. */
  return Sub_Release(pFile, pLtc ? pLtc->pBoard : NULL, __func__);
}

int WM4Comram_Open(struct inode *pInode, struct file *pFile)
{
  return Sub_OpenPlain(pInode, pFile, offsetof(Wm4Board, Comram_X), WM4_MINOR_COMRAM, __func__);
}

int WM4Comram_Release(struct inode *pInode, struct file *pFile)
{
  Wm4ComramContext *pRam = (Wm4ComramContext *)pFile->private_data;
  return Sub_Release(pFile, pRam ? pRam->pBoard : NULL, __func__);
}

/* ---- genlock commands ---- */

#define COPY_FAIL(Fn, Name, Dir, Res)                                                         \
  do {                                                                                        \
    printk(KERN_ERR PFX "%s " Name ", " Dir " failed, Res:%zd\n", Fn, (ssize_t)(Res));        \
  } while (0)

/* Register write handed to GENLOCK_Gv4Setup as its callback, with the board as cookie. It takes
   IoAccessLock for one index/data pair at a time, so it must not be called with that lock held: a
   spinlock taken twice by the same CPU hangs. */
static void Glk_WriteLocked(void *pCookie, u8 Reg, u8 Value)
{
  Wm4Board *pBoard = (Wm4Board *)pCookie;
  unsigned long Flags;
  spin_lock_irqsave(&pBoard->Glk_X.IoAccessLock, Flags);
  Glk_Write(pBoard, Reg, Value);
  spin_unlock_irqrestore(&pBoard->Glk_X.IoAccessLock, Flags);
}
/* Updates the figures on requested lines; Glk_Wait calls it with IoAccessLock held. Each distinct
   line is kept once, in order of first use. From reset, requests for 10, 10 and 20 give three
   waits, one repeat, two lines, and a history that starts 10, 20. */
static void Glk_NoteLine(Wm4GlkContext *pGlk, u32 Line)
{
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pGlk->LiveInfo_X;
  int i;

  if (Line == pInfo->LastLine_U32)
    pInfo->NbSameLine_U32++;
  pInfo->NbWait_U32++;
  pInfo->LastLine_U32 = Line;
  for (i = 0; i < GENLOCK_NB_LINE_HISTORY; i++)
    if (pInfo->pLine_U32[i] == Line)
      return;
  /* 0xFFFFFFFF marks a free slot, as set by Glk_ResetInfo, and can't clash with a line because
     Glk_Wait accepts only values below 512. Once the history is full, a new line still counts as a
     wait but is no longer recorded. */
  for (i = 0; i < GENLOCK_NB_LINE_HISTORY; i++)
    if (pInfo->pLine_U32[i] == 0xFFFFFFFFu) {
      pInfo->pLine_U32[i] = Line;
      pInfo->NbLine_U32++;
      printk(KERN_INFO GPFX "WM4GlkActivateInterrupt New line value %d total %d: %d %d %d %d\n", Line,
             pInfo->NbLine_U32, pInfo->pLine_U32[0], pInfo->pLine_U32[1], pInfo->pLine_U32[2], pInfo->pLine_U32[3]);
      return;
    }
}

/* Programs the line at which the genlock is to interrupt, then waits for the event. Returns 0 when
   the event was taken, -ETIMEDOUT, -ENODEV once the board is gone, or the negative wait result
   after a signal. The time spent is recorded for timeouts and signals too, but not when the board
   has gone. */
static long Glk_Wait(Wm4GlkContext *pGlk, const GENLOCK_WAITFORINTERRUPT_IOCTL *pWait)
{
  Wm4Board *pBoard = pGlk->pBoard;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pGlk->LiveInfo_X;
  unsigned long Flags;
  u64 Start = WZD_CYCLES();
  long Sts = 0;
  u32 PerUs;
  u32 Us;

  /* The line must fit in nine bits, because it is split below into one low bit and eight high
     bits. */
  if (pWait->Line_U32 >= 512)
    return -EINVAL;
  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  Glk_NoteLine(pGlk, pWait->Line_U32);
  /* Takes away an event left from an earlier line, so that it can't satisfy this wait. The
     exchange comes first in the test and therefore happens however few interrupts were counted;
     WM4_GLK_MIN_INT only holds back the messages. */
  if (atomic_cmpxchg(&pGlk->Event, 1, 0) == 1 && pInfo->NbTotalInterrupt_U32 > WM4_GLK_MIN_INT) {
    u8 R1 = Glk_Read(pBoard, 1);
    u8 R0 = Glk_Read(pBoard, 0);
    printk(KERN_INFO GPFX "WM4GlkActivateInterrupt IntHasOccured already set->CLR IT (1) !\n");
    printk(KERN_INFO GPFX "WM4GlkActivateInterrupt I'm now on line %d and I want an int at %d !\n",
           ((R1 & 0x7F) << 2) | (R0 & 3), pWait->Line_U32);
  }
  Glk_Write(pBoard, 4, (u8)(pWait->Line_U32 & 1));
  Glk_Write(pBoard, 5, (u8)(pWait->Line_U32 / 2));
  spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);

  /* The interrupt may come between the unlock and this point, so the flag is tried once before
     sleeping. The exchange from 1 to 0 lets just one waiter have each event. */
  if (atomic_cmpxchg(&pGlk->Event, 1, 0) != 1) {
    long Left = 0;
    /* A timeout of zero means don't sleep: Left stays 0 and the call ends as timed out unless the
       flag was already set. When it does sleep, the condition itself takes the event, so nothing
       has to be cleared afterwards. It also watches Gone, because the caller holds the board's use
       lock throughout the wait. */
    if (pWait->TimeOut_U32)
      Left = wait_event_interruptible_timeout(pGlk->VcntWaitQueue,
                                              atomic_read(&pBoard->Gone) || atomic_cmpxchg(&pGlk->Event, 1, 0) == 1,
                                              msecs_to_jiffies(pWait->TimeOut_U32));
    /* Gone is tested before Left, since a wake-up for a vanished board also returns a positive
       Left and would otherwise pass for an interrupt. */
    if (atomic_read(&pBoard->Gone)) {
      return -ENODEV;
    } else if (Left == 0) {
      printk(KERN_INFO GPFX "GENLOCK_WaitForInterrupt wait_event_interruptible_timeout\n");
      Sts = -ETIMEDOUT;
    } else if (Left < 0) {
      /* A negative Left means a signal broke the sleep; it is passed on unchanged so that the
         kernel can handle the interrupted call. */
      Sts = Left;
    }
  }
  /* The counter rate in kHz divided by 1000 is cycles per microsecond: at 2,400,000 kHz that is
     2400, so 2,400,000 cycles are 1000 us. A rate below 1000 kHz would give zero, and the division
     then uses 1 instead. */
  PerUs = WZD_TSC_KHZ() / 1000;
  Us = (u32)div_u64(WZD_CYCLES() - Start, PerUs ? PerUs : 1);
  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  pInfo->LastWait_U32 = Us;
  /* MinWait_U32 starts at 0xFFFFFFFF after a reset, so the first wait normally becomes the
     minimum. */
  if (Us < pInfo->MinWait_U32)
    pInfo->MinWait_U32 = Us;
  if (Us > pInfo->MaxWait_U32) {
    pInfo->MaxWait_U32 = Us;
    printk(KERN_INFO GPFX "GENLOCK_WaitForInterrupt New Max %d\n", Us);
  }
  spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
  return Sts;
}

/* Applies a video standard through GENLOCK_Gv4Setup and gives the resulting setup values back in
   pStd. The steps are: copy the caller's values, check the hardware revision, run the setup, copy
   the values back, and note the phases in the live figures. */
static long Glk_SetVideoStandard(Wm4GlkContext *pGlk, GENLOCK_SETVIDEOSTANDARD_IOCTL *pStd)
{
  Wm4Board *pBoard = pGlk->pBoard;
  u32 v[GENLOCK_NB_SETUP_VALUE];
  unsigned long Flags;

  printk(KERN_INFO GPFX "SetVideoStd 50Hz %s VidMd Cdc %d Glk mode %d PTP master %d TriSync %s\n",
         pStd->Is50Hz_U8 ? "true" : "false", pStd->CodecVideoMode_S32, pStd->GenlockMode_S32, pStd->PtpMaster_U8,
         pStd->TriLevelSync_U8 ? "true" : "false");
  printk(KERN_INFO GPFX "SetVideoStd Phase Sd %d Hd %d HdFin %d\n", pStd->PhaseSd_S16, pStd->PhaseHd_S32,
         pStd->PhaseHdFine_S16);
  /* The work is done on a local copy, so a refused revision leaves the caller's table as it was.
     The table must hold GENLOCK_NB_SETUP_VALUE entries, and the messages need at least ten. */
  memcpy(v, pStd->pValue_U32, sizeof(v));
  pGlk->HwRevision_U8 = Rd8(pBoard, WM4_REG_GLK_REVISION);
  /* Only revisions whose high nibble is 0xD are set up: 0xD3 passes, while 0xC3 is refused before
     a genlock register is written. */
  if ((pGlk->HwRevision_U8 >> 4) != 0xD) {
    printk(KERN_INFO GPFX "SetVideoStd Dt %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", v[0], v[1], v[2],
           v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    return -EINVAL;
  }
  /* Entry 2 is forced to zero whatever the caller sent, and must be so before the setup reads the
     table. */
  v[2] = 0;
  /* Called without IoAccessLock, because Glk_WriteLocked takes it for each register. Other users
     of the index/data pair can therefore run between two writes of the setup. */
  GENLOCK_Gv4Setup(pStd, v, Glk_WriteLocked, pBoard, GPFX);
  memcpy(pStd->pValue_U32, v, sizeof(v));
  printk(KERN_INFO GPFX "SetVideoStd Dt %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", v[0], v[1], v[2], v[3],
         v[4], v[5], v[6], v[7], v[8], v[9]);
  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  pGlk->LiveInfo_X.PhaseSd_S16 = pStd->PhaseSd_S16;
  pGlk->LiveInfo_X.PhaseHd_S32 = pStd->PhaseHd_S32;
  pGlk->LiveInfo_X.PhaseHdFine_S16 = pStd->PhaseHdFine_S16;
  spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
  return 0;
}

/* Performs one raw access in the genlock's register window, chosen by Operation_U32: 0 sets the
   register number through offset 3, 1 and 2 read and write offset 2, and 3 and 4 read and write
   offset 15. Another operation gives -EINVAL. What is read goes back through Value_U8. */
static long Glk_Quad(Wm4Board *pBoard, GENLOCK_ACCESSQUADIOREGISTER_IOCTL *pQuad)
{
  u8 __iomem *pWin = pBoard->pRegs + WM4_REG_GENLOCK;
  switch (pQuad->Operation_U32) {
  case 0: {
    u32 Value = pQuad->RegisterValue_U32;
    /* A direct number up to 0x7F needs one write. Otherwise the low seven bits go first, then a
       byte with bit 7 set that carries bits 7 to 9, plus 0x40 when the access isn't direct.
       Non-direct 0x155 is sent as 0x55 then 0xC2; direct, it is 0x55 then 0x82. Bits above bit 9
       are dropped. */
    if (Value <= 0x7F && pQuad->Direct_U32) {
      writeb((u8)Value, pWin + 3);
    } else {
      writeb((u8)(Value & 0x7F), pWin + 3);
      writeb((u8)(0x80 | (pQuad->Direct_U32 ? 0 : 0x40) | ((Value >> 7) & 7)), pWin + 3);
    }
    return 0;
  }
  case 1:
    pQuad->Value_U8 = readb(pWin + 2);
    /* With ReadTwice_U8 set, the second read replaces the first. The flag is then cleared, and the
       caller sees that because the whole structure is copied back. */
    if (pQuad->ReadTwice_U8) {
      pQuad->Value_U8 = readb(pWin + 2);
      pQuad->ReadTwice_U8 = 0;
    }
    return 0;
  case 2: writeb(pQuad->Value_U8, pWin + 2); return 0;
  case 3: pQuad->Value_U8 = readb(pWin + 15); return 0;
  case 4: writeb(pQuad->Value_U8, pWin + 15); return 0;
  default: return -EINVAL;
  }
}

/* Command switch of the genlock node, run by WM4Glk_IoControl with the board entered. Arg must be
   non-zero for every command, including those that don't use it. Each case copies into a local
   structure, so user memory is never touched with the spinlock held. */
static long Glk_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  static const char *const Fn = "WM4Glk_IoControl";
  void __user *pArg = (void __user *)Arg;
  Wm4GlkContext *pGlk = (Wm4GlkContext *)pFile->private_data;
  Wm4Board *pBoard;
  unsigned long Flags;
  long Res;

  if (!Arg) {
    printk(KERN_ERR PFX "%s : invalid param supplied\n", Fn);
    return -EINVAL;
  }
  if (!pGlk || !pGlk->pBoard) {
    printk(KERN_ERR PFX "%s : Cannot retrieve device context\n", Fn);
    return -EINVAL;
  }
  pBoard = pGlk->pBoard;
  switch (Cmd) {
  case IOCTL_GENLOCK_GETVERSION: {
    GENLOCK_GETVERSION_IOCTL Version;
    /* Cleared first so that fields and padding not set below reach user space as zeros instead of
       old stack bytes. */
    memset(&Version, 0, sizeof(Version));
    Version.Version_X.Major_U8 = WM4_VERSION_MAJOR;
    Version.Version_X.Minor_U8 = WM4_VERSION_MINOR;
    Version.Version_X.Build_U16 = WM4_VERSION_BUILD;
    printk(KERN_INFO PFX "GenLock Driver Version: %d.%d.%d\n", WM4_VERSION_MAJOR, WM4_VERSION_MINOR,
           WM4_VERSION_BUILD);
    Res = (long)copy_to_user(pArg, &Version, sizeof(Version));
    /* The user-copy calls return the number of bytes left uncopied, not an error code, so a
       non-zero result is logged and turned into -EFAULT. */
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETVERSION", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_GETDEVICECONFIG: {
    GENLOCK_GETDEVICECONFIG_IOCTL Config;
    memset(&Config, 0, sizeof(Config));
    if (!pBoard->pPciDev) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETDEVICECONFIG", "getDeviceConfig", -EINVAL);
      return -EFAULT;
    }
    Config.SysIntr_S32 = (s32)pBoard->pPciDev->irq;
    Res = (long)copy_to_user(pArg, &Config, sizeof(Config));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETDEVICECONFIG", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION: {
    GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL Info;
    u8 Reset;
    /* Only the first byte of the user's buffer is read, as the reset request; the same buffer is
       then overwritten with the full figures. */
    Res = (long)copy_from_user(&Reset, pArg, 1);
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION", "copy_from_user", Res);
      return -EFAULT;
    }
    spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
    pGlk->LiveInfo_X.Reset_U8 = Reset;
    /* The figures are copied before the reset under the same lock, so the caller gets the values
       up to the reset and no update falls between the two. The copy to user space comes after the
       unlock because it may fault and sleep. */
    Info = pGlk->LiveInfo_X;
    if (Reset)
      Glk_ResetInfo(pGlk);
    spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
    Res = (long)copy_to_user(pArg, &Info, sizeof(Info));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_WAITFORINTERRUPT: {
    GENLOCK_WAITFORINTERRUPT_IOCTL Wait;
    Res = (long)copy_from_user(&Wait, pArg, sizeof(Wait));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_WAITFORINTERRUPT", "copy_from_user", Res);
      return -EFAULT;
    }
    /* The wait's result goes to user space as it is, so a timeout, a signal and a vanished board
       can be told apart. */
    Res = Glk_Wait(pGlk, &Wait);
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: IOCTL_GENLOCK_WAITFORINTERRUPT Res:%zd\n", Fn, (ssize_t)Res);
    return Res;
  }
  case IOCTL_GENLOCK_SETVIDEOSTANDARD: {
    GENLOCK_SETVIDEOSTANDARD_IOCTL Std;
    Res = (long)copy_from_user(&Std, pArg, sizeof(Std));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_SETVIDEOSTANDARD", "copy_from_user", Res);
      return -EFAULT;
    }
    Res = Glk_SetVideoStandard(pGlk, &Std);
    /* The real reason appears only in the log: a refused hardware revision, which is -EINVAL
       inside, reaches the caller as -EFAULT. */
    if (Res) {
      printk(KERN_ERR PFX "%s IOCTL_GENLOCK_SETVIDEOSTANDARD, SetupVideoStandard failed, Res:%zd\n", Fn,
             (ssize_t)Res);
      return -EFAULT;
    }
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: IOCTL_GENLOCK_SETVIDEOSTANDARD Res:%zd\n", Fn, (ssize_t)Res);
    Res = (long)copy_to_user(pArg, &Std, sizeof(Std));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_SETVIDEOSTANDARD", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS: {
    GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL Psu;
    u8 Value = Rd8(pBoard, WM4_REG_HOTSWAP);
    /* Bits 0 and 1 of one register read become the two states, so both belong to the same moment.
       A value of 0x02 gives 0 and 1. */
    Psu.Status0_U8 = Value & 1;
    Psu.Status1_U8 = (Value >> 1) & 1;
    Res = (long)copy_to_user(pArg, &Psu, sizeof(Psu));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_ACCESSQUADIOREGISTER: {
    GENLOCK_ACCESSQUADIOREGISTER_IOCTL Quad;
    Res = (long)copy_from_user(&Quad, pArg, sizeof(Quad));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_ACCESSQUADIOREGISTER", "copy_from_user", Res);
      return -EFAULT;
    }
    Res = Glk_Quad(pBoard, &Quad);
    if (Res) {
      printk(KERN_ERR PFX "%s IOCTL_GENLOCK_ACCESSQUADIOREGISTER, AccessQuadIoRegister failed, Res:%zd\n", Fn,
             (ssize_t)Res);
      return -EFAULT;
    }
    Res = (long)copy_to_user(pArg, &Quad, sizeof(Quad));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_ACCESSQUADIOREGISTER", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_GETSTATUS: {
    GENLOCK_GETSTATUS_IOCTL Status;
    u8 R1;
    u8 R0;
    memset(&Status, 0, sizeof(Status));
    /* All five registers are read under one hold of the lock, since each read first sets the
       shared index and another user could otherwise move it. */
    spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
    R1 = Glk_Read(pBoard, 1);
    R0 = Glk_Read(pBoard, 0);
    Status.Reg2_U8 = Glk_Read(pBoard, 2);
    Status.Reg3_U8 = Glk_Read(pBoard, 3);
    Status.Reg6_U8 = Glk_Read(pBoard, 6);
    spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
    /* Register 1 holds the field in bit 7 and the upper seven bits of the line; register 0 gives
       the lowest two. R1 = 0xCB and R0 = 0x01 give (75 << 2) | 1 = 301 and field 1. */
    Status.Line_U16 = (u16)(((R1 & 0x7F) << 2) | (R0 & 3));
    Status.Field_U8 = (R1 >> 7) & 1;
    Res = (long)copy_to_user(pArg, &Status, sizeof(Status));
    if (Res) {
      printk(KERN_ERR PFX "%s IOCTL_GENLOCK_GETSTATUS, failed, Res:%zd\n", Fn, (ssize_t)Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_GENLOCK_INITIALIZE:
  case IOCTL_GENLOCK_SHUTDOWN:
    return 0;
  default:
    printk(KERN_WARNING PFX "%s : Unknown IOCTL(%.8X)\n", Fn, Cmd);
    return -ENOTTY;
  }
}

/* An operation of an open node: -ENODEV once the board is gone; else it runs
 * with the board's use lock held. */
#define WM4_ENTERED(pBoard, Type, Call)                                                                            \
  do {                                                                                                             \
    Wm4Board *pEntered_ = (pBoard);                                                                                \
    Type Res_;                                                                                                     \
    if (pEntered_ && Wm4_Enter(pEntered_))                                                                         \
      return -ENODEV;                                                                                              \
    Res_ = (Call);                                                                                                 \
    if (pEntered_)                                                                                                 \
      Wm4_Leave(pEntered_);                                                                                        \
    return Res_;                                                                                                   \
  } while (0)

long WM4Glk_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  Wm4GlkContext *pGlk = (Wm4GlkContext *)pFile->private_data;
  /* WM4_ENTERED returns from the function by itself, so nothing may follow it. Without a context
     it passes NULL, the board isn't entered, and Glk_IoControl reports the error. */
  WM4_ENTERED(pGlk ? pGlk->pBoard : NULL, long, Glk_IoControl(pFile, Cmd, Arg));
}

/* ---- timecode node ---- */

static ssize_t Ltc_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  /* Writes one timecode record to the generator registers. The return value is the record size
     however large Count was, so a caller with more data sees a short write. */
  Wm4LtcContext *pLtc = (Wm4LtcContext *)pFile->private_data;
  u8 pRecord[TIMECODE_RECORD_SIZE];
  int i;

  if (!pLtc)
    return -EINVAL;
  if (Count <= 8) {
    printk(KERN_ERR PFX "%s : Invalid buffer size supplied\n", __func__);
    return -EINVAL;
  }
  if (copy_from_user(pRecord, pBuf, TIMECODE_RECORD_SIZE)) {
    printk(KERN_ERR PFX "%s : copy_from_user failed\n", __func__);
    return -EIO;
  }
  /* LockTCGen keeps two writers from mixing the bytes of their records. It is taken after the user
     copy, so a page fault there doesn't hold up another writer. */
  if (mutex_lock_interruptible(&pLtc->LockTCGen)) {
    printk(KERN_ERR PFX "%s : mutex_lock_interruptible has been interrupted\n", __func__);
    return -EINTR;
  }
  for (i = 0; i < TIMECODE_RECORD_SIZE; i++)
    Wr8(pLtc->pBoard, WM4_REG_TC_GENERATE + i, pRecord[i]);
  mutex_unlock(&pLtc->LockTCGen);
  return TIMECODE_RECORD_SIZE;
}

/* Reads one decoded timecode record, followed by a zero byte. Returns the record size plus one, or
   0 when no record is ready or none could be read undisturbed in three tries. LockTCDec is held to
   the end, so two readers can't acknowledge each other's record. */
static ssize_t Ltc_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  Wm4LtcContext *pLtc = (Wm4LtcContext *)pFile->private_data;
  Wm4Board *pBoard;
  u8 pRecord[TIMECODE_RECORD_SIZE + 1];
  ssize_t Sts = 0;
  int Try;
  int i;

  if (!pLtc)
    return -EINVAL;
  pBoard = pLtc->pBoard;
  /* The buffer must have room for the added zero byte too. */
  if (Count < TIMECODE_RECORD_SIZE + 1) {
    printk(KERN_ERR PFX "%s : Invalid buffer size supplied\n", __func__);
    return -EINVAL;
  }
  if (mutex_lock_interruptible(&pLtc->LockTCDec)) {
    printk(KERN_ERR PFX "%s : mutex_lock_interruptible has been interrupted\n", __func__);
    return -EINTR;
  }
  if (!(Rd8(pBoard, WM4_REG_TC_READY) & 1))
    goto Out;
  for (Try = 1; Try <= 3; Try++) {
    u8 Spurious;
    /* Acknowledges the ready bit before the bytes are read. If the bit is set again after the
       copy, a new record came in meanwhile and the bytes may be a mix of both, so the loop tries
       again. Acknowledging after the copy would hide that. */
    Wr8(pBoard, WM4_REG_TC_READY, 1);
    for (i = 0; i < TIMECODE_RECORD_SIZE; i++)
      pRecord[i] = Rd8(pBoard, WM4_REG_TC_DECODED + i);
    pRecord[TIMECODE_RECORD_SIZE] = 0;
    pLtc->LiveInfo_X.LastStatus_U32 = Rd16(pBoard, WM4_REG_TC_STATUS);
    Spurious = Rd8(pBoard, WM4_REG_TC_SPURIOUS);
    /* The hardware's count is added up and then zeroed on each try, so failed tries count too and
       nothing is added twice. */
    pLtc->LiveInfo_X.NbSpurious_U32 += Spurious;
    Wr8(pBoard, WM4_REG_TC_SPURIOUS, 0);
    if (!(Rd8(pBoard, WM4_REG_TC_READY) & 1)) {
      if (copy_to_user(pBuf, pRecord, sizeof(pRecord))) {
        printk(KERN_ERR PFX "%s : copy_to_user failed\n", __func__);
        Sts = -EIO;
      } else {
        Sts = sizeof(pRecord);
      }
      goto Out;
    }
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: Tc> Can't get Tc try %d sts 0x%X Flg 0x%X Spur %u\n", __func__, Try,
             pLtc->LiveInfo_X.LastStatus_U32, 1, Spurious);
  }
  /* After three disturbed tries the ready bit is acknowledged and Sts is still 0, so the reader
     gets no data, and the next read waits for a fresh record. */
  Wr8(pBoard, WM4_REG_TC_READY, 1);
Out:
  mutex_unlock(&pLtc->LockTCDec);
  return Sts;
}

/* Command switch of the timecode node, run with the board entered. As on the genlock node, a zero
   Arg is refused before the command is looked at. */
static long Ltc_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  static const char *const Fn = "WM4Ltc_IoControl";
  void __user *pArg = (void __user *)Arg;
  Wm4LtcContext *pLtc = (Wm4LtcContext *)pFile->private_data;
  Wm4Board *pBoard;
  long Res;

  if (!Arg) {
    printk(KERN_ERR PFX "%s : invalid param supplied\n", Fn);
    return -EINVAL;
  }
  if (!pLtc || !pLtc->pBoard) {
    printk(KERN_ERR PFX "%s : Cannot retrieve device context\n", Fn);
    return -EINVAL;
  }
  pBoard = pLtc->pBoard;
  switch (Cmd) {
  case IOCTL_TIMECODE_GETVERSION: {
    TIMECODE_GETVERSION_IOCTL Version;
    memset(&Version, 0, sizeof(Version));
    Version.Version_X.Major_U8 = WM4_VERSION_MAJOR;
    Version.Version_X.Minor_U8 = WM4_VERSION_MINOR;
    Version.Version_X.Build_U16 = WM4_VERSION_BUILD;
    Version.SecondVersion_X.Major_U8 = 4;
    /* Packs two revision numbers into one byte, the extended one in the high nibble: 2 and 0x13
       give 0x23. The cast drops what doesn't fit in eight bits. */
    Version.BoardRevision_U8 = (u8)((pBoard->RevIdExtended_U8 << 4) | (pBoard->RevId_U8 & 0x0F));
    Version.FpgaAVersion_U8 = pBoard->FpgaRevision_U8;
    Version.FpgaBVersion_U8 = pBoard->PcbRevision_U8;
    Version.IoBoardRevision_U8 = Rd8(pBoard, WM4_REG_GLK_REVISION);
    printk(KERN_INFO PFX "LTC Driver Version: %d.%d.%d\n", WM4_VERSION_MAJOR, WM4_VERSION_MINOR, WM4_VERSION_BUILD);
    Res = (long)copy_to_user(pArg, &Version, sizeof(Version));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_TIMECODE_GETVERSION", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_TIMECODE_GETDEVICECONFIG: {
    TIMECODE_GETDEVICECONFIG_IOCTL Config;
    memset(&Config, 0, sizeof(Config));
    Config.SysIntr_S32 = (s32)pBoard->pPciDev->irq;
    Res = (long)copy_to_user(pArg, &Config, sizeof(Config));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_TIMECODE_GETDEVICECONFIG", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION: {
    u8 Reset;
    Res = (long)copy_from_user(&Reset, pArg, 1);
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION", "copy_from_user", Res);
      return -EFAULT;
    }
    Res = (long)copy_to_user(pArg, &pLtc->LiveInfo_X, sizeof(pLtc->LiveInfo_X));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION", "copy_to_user", Res);
      return -EFAULT;
    }
    /* The reset comes after the copy has succeeded, so a caller whose buffer can't be written
       doesn't lose the figures. */
    if (Reset)
      memset(&pLtc->LiveInfo_X, 0, sizeof(pLtc->LiveInfo_X));
    return 0;
  }
  case IOCTL_TIMECODE_SETUPDEVICE: {
    /* The setup is copied in and back out unchanged; no register is written for it. */
    TIMECODE_SETUPDEVICE_IOCTL Setup;
    Res = (long)copy_from_user(&Setup, pArg, sizeof(Setup));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_TIMECODE_SETUPDEVICE", "copy_from_user", Res);
      return -EFAULT;
    }
    Res = (long)copy_to_user(pArg, &Setup, sizeof(Setup));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_TIMECODE_SETUPDEVICE", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_TIMECODE_INITIALIZE:
  case IOCTL_TIMECODE_SHUTDOWN:
    return 0;
  default:
    printk(KERN_WARNING PFX "%s : Unknown IOCTL(%.8X)\n", Fn, Cmd);
    return -ENOTTY;
  }
}

/* Gives the board for WM4_ENTERED, or NULL for a file without a context; the worker then returns
   -EINVAL itself. */
static Wm4Board *Ltc_Board(struct file *pFile)
{
  Wm4LtcContext *pLtc = (Wm4LtcContext *)pFile->private_data;
  return pLtc ? pLtc->pBoard : NULL;
}

ssize_t WM4Ltc_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  WM4_ENTERED(Ltc_Board(pFile), ssize_t, Ltc_Write(pFile, pBuf, Count, pPos));
}

ssize_t WM4Ltc_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  WM4_ENTERED(Ltc_Board(pFile), ssize_t, Ltc_Read(pFile, pBuf, Count, pPos));
}

long WM4Ltc_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  WM4_ENTERED(Ltc_Board(pFile), long, Ltc_IoControl(pFile, Cmd, Arg));
}

/* ---- shared-RAM node ---- */

static long Comram_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  /* Command switch of the shared-RAM node, run with the board entered. It touches no registers: it
     reports the layout, answers with zeros for the version, and keeps one byte of live
     information. */
  static const char *const Fn = "WM4Comram_IoControl";
  void __user *pArg = (void __user *)Arg;
  Wm4ComramContext *pRam = (Wm4ComramContext *)pFile->private_data;
  long Res;

  if (!Arg) {
    printk(KERN_ERR PFX "%s : invalid param supplied\n", Fn);
    return -EINVAL;
  }
  if (!pRam || !pRam->pBoard) {
    printk(KERN_ERR PFX "%s : Cannot retrieve device context\n", Fn);
    return -EINVAL;
  }
  switch (Cmd) {
  case IOCTL_COMRAM_GETVERSION: {
    COMRAM_GETVERSION_IOCTL Version;
    memset(&Version, 0, sizeof(Version));
    printk(KERN_INFO PFX "Comram Driver Version: %d.%d.%d\n", 0, 0, 0);
    Res = (long)copy_to_user(pArg, &Version, sizeof(Version));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_COMRAM_GETVERSION", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_COMRAM_GETDEVICECONFIG: {
    COMRAM_GETDEVICECONFIG_IOCTL Config;
    memset(&Config, 0, sizeof(Config));
    /* This node has no interrupt to offer, so it reports -1 where the other nodes give the PCI
       device's irq. The two zones give the base and length of the shared RAM and of the I/O area. */
    Config.SysIntr_S32 = -1;
    Config.pZone_X[0].Base_U32 = WM4_REG_COMRAM;
    Config.pZone_X[0].Length_U32 = WM4_COMRAM_SIZE;
    Config.pZone_X[1].Base_U32 = WM4_REG_IO;
    Config.pZone_X[1].Length_U32 = WM4_IO_SIZE;
    Res = (long)copy_to_user(pArg, &Config, sizeof(Config));
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_COMRAM_GETDEVICECONFIG", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_COMRAM_GETDRIVERLIVEINFORMATION: {
    u8 Reset;
    Res = (long)copy_from_user(&Reset, pArg, 1);
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_COMRAM_GETDRIVERLIVEINFORMATION", "copy_from_user", Res);
      return -EFAULT;
    }
    /* The byte from the user is stored first and then sent back, so the caller reads its own
       value, not the previous one. */
    pRam->LiveInfo_U8 = Reset;
    Res = (long)copy_to_user(pArg, &pRam->LiveInfo_U8, 1);
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_COMRAM_GETDRIVERLIVEINFORMATION", "copy_to_user", Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_COMRAM_INITIALIZE:
  case IOCTL_COMRAM_SHUTDOWN:
  case IOCTL_COMRAM_SETTESTDEBUGPARAM:
    return 0;
  default:
    printk(KERN_WARNING PFX "%s : Unknown IOCTL(%.8X)\n", Fn, Cmd);
    return -ENOTTY;
  }
}

long WM4Comram_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  Wm4ComramContext *pRam = (Wm4ComramContext *)pFile->private_data;
  /* The context is looked up outside the worker only to find the board to enter; Comram_IoControl
     checks it again and reports a missing one. */
  WM4_ENTERED(pRam ? pRam->pBoard : NULL, long, Comram_IoControl(pFile, Cmd, Arg));
}
