/*
 * Timecode driver of the older board (see timecode_logic.h).
 */
#include "timecode_logic.h"

/* Brings up the timecode board and moves fixed-size records between user space and the board's
   memory window. Timecode_Load identifies the board through I/O ports, hands the window to the
   framework, downloads both FPGAs and only then publishes the context. Timecode_Read,
   Timecode_Write and Timecode_IoControl find their context through the open file and hold the
   mutex of that file's device while they work on shared state. LiveInfo_X links them: a read that
   finds a record refreshes it, and an ioctl reports it and can reset it. */
#define PFX "Tc> "
#define TIMECODE_MAX_COPY 2 /* a third copy of a record that keeps changing fails */

const DriverModule gTimecodeModule = {
    TIMECODE_MAGIC, PFX, "TIMECODE_", "kmd_timecode", WZD_TIMECODE_NAME, "wzd_timecode", 1, 0, NULL,
};

/* Set as the last step of a successful load and cleared first on unload, so it is NULL whenever
   the device is not fully up. */
static TimecodeDeviceContext *gpTimecodeCtx;

TimecodeDeviceContext *Timecode_Context(void) { return gpTimecodeCtx; }

/* Zone 0 is the one zone that Timecode_Load passes to DRIVER_SkelInit, so the address can be used
   only after that call has succeeded. Until then the load works through the I/O ports alone. */
static u8 __iomem *Tc_Window(TimecodeDeviceContext *pCtx)
{
  return (u8 __iomem *)pCtx->Head_X.DriverState_X.ppZoneVirtualAddress[0];
}

static u8 Tc_Inb(TimecodeDeviceContext *pCtx, u16 Port, const char *pDbgFn)
{
  u8 Value = inb(Port);
  if (pCtx->Head_X.DebugIo_U8)
    printk(KERN_DEBUG "DbgIo> %s inb(0x%04X)=0x%02X\n", pDbgFn, Port, Value);
  return Value;
}

/* The trace line comes before the write, while Tc_Inb has to read first to have a value to print.
   Either way each call makes exactly one port access. */
static void Tc_Outb(TimecodeDeviceContext *pCtx, u8 Value, u16 Port, const char *pDbgFn)
{
  if (pCtx->Head_X.DebugIo_U8)
    printk(KERN_DEBUG "DbgIo> %s outb(0x%02X,0x%04X)\n", pDbgFn, Value, Port);
  outb(Value, Port);
}

/* Touches no hardware: it only checks the pointer that Timecode_Load sets. The error is a positive
   EINVAL, unlike the negative codes of the file operations. */
int Timecode_Initialize(TimecodeDeviceContext *pCtx) { return pCtx->Head_X.pDeviceConfig_X ? 0 : EINVAL; }

int Timecode_Shutdown(TimecodeDeviceContext *pCtx) { return pCtx->Head_X.pDeviceConfig_X ? 0 : EINVAL; }

void Timecode_ResetDriverInfo(TimecodeDeviceContext *pCtx)
{
  pCtx->LiveInfo_X.NbSpurious_U32 = 0;
  pCtx->LiveInfo_X.LastStatus_U32 = 0;
  pCtx->LiveInfo_X.NbCopy_U32 = 0;
}

/* Splits the setup word over two byte registers: bits 3 to 10 go to the high one and bits 0 to 2
   to the low one. For example 0x05A3 is written as 0xB4 and 3. Bits 11 to 15 are dropped. */
int Timecode_SetupDevice(TimecodeDeviceContext *pCtx, const TIMECODE_SETUPDEVICE_IOCTL *pSetup)
{
  u8 __iomem *pWin = Tc_Window(pCtx);
  u16 Value = pSetup->Setup_U16;

  writeb((u8)((Value >> 3) & 0xFF), pWin + TIMECODE_OFF_SETUP_HIGH);
  writeb((u8)(Value & 7), pWin + TIMECODE_OFF_SETUP_LOW);
  return 0;
}

/* ---- module load and unload ---- */

int Timecode_Load(const struct file_operations *pFops, const char *pUcodeZoltPath, int DebugIo)
{
  static const char *const Fn = "Timecode_Init";
  FpgaDownloadRequest Req;
  TimecodeDeviceContext *pCtx;
  u8 RevLow;
  u8 RevHigh;
  /* 0xFF counts as "no answer yet" in the poll below, so the variable starts there. */
  u8 IoRev = 0xFF;
  int Count = 0;
  int Sts;

  /* From here on a failure must go through Fail, which hands the context and the status to
     DRIVER_SkelLoadFailed; a plain return would skip that. */
  pCtx = (TimecodeDeviceContext *)DRIVER_SkelAllocContext(&gTimecodeModule, sizeof(TimecodeDeviceContext));
  if (!pCtx)
    return ENOMEM;
  pCtx->Head_X.DebugIo_U8 = DebugIo ? 1 : 0;
  pCtx->Config_X.SysIntr_S32 = -1;
  pCtx->Config_X.Zone_X.Base_U32 = TIMECODE_WINDOW_BASE;
  pCtx->Config_X.Zone_X.Length_U32 = TIMECODE_WINDOW_SIZE;
  pCtx->Config_X.Zone_X.IoSpace_U8 = 0;
  pCtx->Config_X.DebugIo_U8 = pCtx->Head_X.DebugIo_U8;
  pCtx->Head_X.pDeviceConfig_X = &pCtx->Config_X;
  DRIVER_SkelPrintConfig(&gTimecodeModule, 0, pCtx->Config_X.SysIntr_S32, 1, &pCtx->Config_X.Zone_X,
                         pCtx->Config_X.DebugIo_U8);

  /* Identify the board; the reset makes the I/O board's revision readable. */
  RevLow = Tc_Inb(pCtx, TIMECODE_PORT_REV_LOW, Fn);
  RevHigh = Tc_Inb(pCtx, TIMECODE_PORT_REV_HIGH, Fn);
  printk(KERN_INFO PFX "Reset device to be able to read genlock id register!\n");
  /* Writing 1 and then 0, 5 ms apart, pulses the reset. This port is the same one that gives the
     low revision byte, so both revision bytes are read before the pulse. */
  Tc_Outb(pCtx, 1, TIMECODE_PORT_REV_LOW, Fn);
  msleep(5);
  Tc_Outb(pCtx, 0, TIMECODE_PORT_REV_LOW, Fn);
  /* Polls every 50 ms and gives up after 20 tries, about one second. Count is kept for the log
     line below. */
  while (Count < 20) {
    msleep(50);
    Count++;
    IoRev = Tc_Inb(pCtx, TIMECODE_PORT_IO_REVISION, Fn);
    if (IoRev != 0xFF)
      break;
  }
  msleep(5);
  /* The revision used from here on is this later read, not the value that ended the loop. */
  IoRev = Tc_Inb(pCtx, TIMECODE_PORT_IO_REVISION, Fn);

  pCtx->SecondVersion_X.Major_U8 = 3;
  pCtx->SecondVersion_X.Minor_U8 = 0;
  pCtx->SecondVersion_X.Build_U16 = 0;
  pCtx->IoBoardRevision_U8 = IoRev;
  pCtx->Gv4Genlock_U8 = (IoRev >> 4) == 0xD;
  /* Packs two nibbles: RevHigh 2 and RevLow 0x15 give 0x25. */
  pCtx->BoardRevision_U8 = (u8)((RevHigh << 4) | (RevLow & 0x0F));
  printk(KERN_INFO PFX "Zolt board revision 0x%02X detected Cpt=%d\n", pCtx->BoardRevision_U8, Count);
  printk(KERN_INFO PFX "Io board revision 0x%02X detected\n", IoRev);
  if (RevLow <= 3 || (IoRev >> 4) < 0xC) {
    printk(KERN_ERR PFX "Unsupported hardware\n");
    /* A positive status, like ENOMEM above. Timecode_ModuleInit passes either sign through
       DRIVER_LoadResult. */
    Sts = EPROTONOSUPPORT;
    goto Fail;
  }

  Sts = DRIVER_SkelInit(&gTimecodeModule, &pCtx->Head_X, pFops, 1, &pCtx->Config_X.Zone_X, -1, NULL);
  if (Sts)
    goto Fail;

  pCtx->FpgaAVersion_U8 = readb(Tc_Window(pCtx) + TIMECODE_OFF_FPGA_A_VERSION);
  pCtx->FpgaBVersion_U8 = readb(Tc_Window(pCtx) + TIMECODE_OFF_FPGA_B_VERSION);
  printk(KERN_INFO PFX "Create virtual FS components (Fpga Ltc A: 0x02%X B:0x02%X\n", pCtx->FpgaAVersion_U8,
         pCtx->FpgaBVersion_U8);

  /* Clears the fields that are not set below as well as both path buffers. */
  memset(&Req, 0, sizeof(Req));
  Sts = DRIVER_SkelUcodePath(&gTimecodeModule, Req.ppPath[0], sizeof(Req.ppPath[0]), pUcodeZoltPath,
                             TIMECODE_FPGA_A_FILE);
  if (!Sts)
    Sts = DRIVER_SkelUcodePath(&gTimecodeModule, Req.ppPath[1], sizeof(Req.ppPath[1]), pUcodeZoltPath,
                               TIMECODE_FPGA_B_FILE);
  if (Sts)
    goto Fail;
  /* One request covers both FPGAs, so there is a single status and both log lines below print the
     same one. */
  Req.NbFpga_U8 = 2;
  Req.ControlPort_U16 = TIMECODE_PORT_FPGA_CONTROL;
  Req.StatusPort_U16 = TIMECODE_PORT_FPGA_STATUS;
  Req.ConfigValue_U8 = 0x10;
  Req.NStatusMask_U8 = 4;
  Req.pDataBit_U8[0] = 1;
  Req.pDataBit_U8[1] = 4;
  Req.ClockBits_U8 = 0x0A;
  Req.ConfDoneMask_U8 = 3;
  Sts = DRIVER_DownloadFpga(&Req);
  printk(KERN_INFO PFX "Download %s (%d)\n", Req.ppPath[0], Sts);
  printk(KERN_INFO PFX "Download %s (%d)\n", Req.ppPath[1], Sts);
  if (Sts)
    goto Fail;

  atomic_set(&pCtx->Head_X.DriverState_X.AtomicIsrDisableAccess, 1);
  /* Published only now, so Timecode_Context never returns a device whose download failed. */
  gpTimecodeCtx = pCtx;
  return 0;

Fail:
  return DRIVER_SkelLoadFailed(&pCtx->Head_X, Sts);
}

void Timecode_Unload(void)
{
  TimecodeDeviceContext *pCtx = gpTimecodeCtx;

  /* Cleared before the teardown, so Timecode_Context stops handing out the context first. After a
     failed load the pointer is still NULL and the framework gets NULL. */
  gpTimecodeCtx = NULL;
  DRIVER_SkelUnload(&gTimecodeModule, pCtx ? &pCtx->Head_X : NULL);
}

/* ---- file operations ---- */

int Timecode_Open(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelOpen(&gTimecodeModule, pInode, pFile);
}

int Timecode_Close(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelClose(&gTimecodeModule, pInode, pFile);
}

int Timecode_MMap(struct file *pFile, struct vm_area_struct *pVma)
{
  return DRIVER_SkelMMap(&gTimecodeModule, pFile, pVma);
}

/* Copies the last decoded record through a stack buffer and repeats the copy while the board keeps
   updating it. Fails with -EFAULT for a buffer shorter than one record, -EINVAL when no record is
   ready and -EDOM when the record does not settle. */
ssize_t Timecode_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  TimecodeDeviceContext *pCtx;
  struct mutex *pLock;
  u8 pRecord[TIMECODE_RECORD_SIZE];
  u8 __iomem *pWin;
  int Index = 0;
  int Err = 0;
  u8 Ready;
  u32 i;
  ssize_t Sts;

  pCtx = (TimecodeDeviceContext *)DRIVER_SkelFileContext(&gTimecodeModule, pFile, -ENXIO, &Index, &Err);
  if (!pCtx)
    return Err;
  if (Count < TIMECODE_RECORD_SIZE)
    return -EFAULT;
  pWin = Tc_Window(pCtx);
  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  if (readb(pWin + TIMECODE_OFF_READY) != 1) {
    mutex_unlock(pLock);
    return -EINVAL;
  }
  /* Counts the copies of this read. A flag found set again after the first copy causes a second,
     and after the second a third. That third pass raises the count to 3, above TIMECODE_MAX_COPY,
     and ends in -EDOM whatever the flag says. */
  pCtx->LiveInfo_X.NbCopy_U32 = 0;
  for (;;) {
    /* Clear the flag, copy, re-check: a flag set again means the board wrote meanwhile. */
    writeb(0, pWin + TIMECODE_OFF_READY);
    for (i = 0; i < TIMECODE_RECORD_SIZE; i++)
      pRecord[i] = readb(pWin + TIMECODE_OFF_DECODED + i);
    pCtx->LiveInfo_X.LastStatus_U32 = readw(pWin + TIMECODE_OFF_STATUS);
    /* Read before it is cleared on the next line. A repeated copy overwrites the value, so the
       live information holds the count of the last pass. */
    pCtx->LiveInfo_X.NbSpurious_U32 = readb(pWin + TIMECODE_OFF_SPURIOUS);
    writeb(0, pWin + TIMECODE_OFF_SPURIOUS);
    Ready = readb(pWin + TIMECODE_OFF_READY);
    if (pCtx->LiveInfo_X.NbCopy_U32 == 0) {
      pCtx->LiveInfo_X.NbCopy_U32 = 1;
    } else {
      printk(KERN_DEBUG PFX "Can't get Tc try %d sts 0x%X Flg 0x%X Spur %d\n", pCtx->LiveInfo_X.NbCopy_U32, Ready,
             pCtx->LiveInfo_X.LastStatus_U32, pCtx->LiveInfo_X.NbSpurious_U32);
      pCtx->LiveInfo_X.NbCopy_U32++;
      if (pCtx->LiveInfo_X.NbCopy_U32 > TIMECODE_MAX_COPY) {
        mutex_unlock(pLock);
        return -EDOM;
      }
    }
    if (Ready != 1)
      break;
  }
  mutex_unlock(pLock);
  /* The user copy runs after the unlock and works from the stack buffer, so a slow or faulting
     user page does not hold up other callers. */
  if (copy_to_user(pBuf, pRecord, TIMECODE_RECORD_SIZE))
    return -EFAULT;
  Sts = (ssize_t)Count;
  *pPos += (loff_t)Count;
  return Sts;
}

ssize_t Timecode_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  TimecodeDeviceContext *pCtx;
  struct mutex *pLock;
  u8 pRecord[TIMECODE_RECORD_SIZE];
  u8 __iomem *pWin;
  int Index = 0;
  int Err = 0;
  u32 i;

  pCtx = (TimecodeDeviceContext *)DRIVER_SkelFileContext(&gTimecodeModule, pFile, -ENXIO, &Index, &Err);
  if (!pCtx)
    return Err;
  if (Count < TIMECODE_RECORD_SIZE)
    return -EFAULT;
  /* Fetched before the mutex is taken, so a bad user pointer fails with nothing written to the
     window. */
  if (copy_from_user(pRecord, pBuf, TIMECODE_RECORD_SIZE))
    return -EFAULT;
  pWin = Tc_Window(pCtx);
  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  for (i = 0; i < TIMECODE_RECORD_SIZE; i++)
    writeb(pRecord[i], pWin + TIMECODE_OFF_GENERATE + i);
  mutex_unlock(pLock);
  *pPos += (loff_t)Count;
  return (ssize_t)Count;
}

long Timecode_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  void __user *pArg = (void __user *)Arg;
  TimecodeDeviceContext *pCtx;
  struct mutex *pLock;
  int Index = 0;
  int Err = 0;
  long Sts = 0;

  if (!Arg)
    return -EINVAL;
  pCtx = (TimecodeDeviceContext *)DRIVER_SkelFileContext(&gTimecodeModule, pFile, -EINVAL, &Index, &Err);
  if (!pCtx)
    return Err;

  /* The same mutex that Timecode_Read and Timecode_Write take for this Index. Every case below
     leaves by break, because a return inside the switch would keep it locked. */
  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  switch (Cmd) {
  case IOCTL_TIMECODE_GETVERSION: {
    TIMECODE_GETVERSION_IOCTL Version;
    memset(&Version, 0, sizeof(Version));
    Version.Version_X = pCtx->Head_X.Version_X;
    Version.SecondVersion_X = pCtx->SecondVersion_X;
    Version.BoardRevision_U8 = pCtx->BoardRevision_U8;
    Version.FpgaAVersion_U8 = pCtx->FpgaAVersion_U8;
    Version.FpgaBVersion_U8 = pCtx->FpgaBVersion_U8;
    Version.IoBoardRevision_U8 = pCtx->IoBoardRevision_U8;
    printk(KERN_INFO PFX "IOCTL_TIMECODE_GETVERSION: %d.%d.%d\n", Version.Version_X.Major_U8,
           Version.Version_X.Minor_U8, Version.Version_X.Build_U16);
    Sts = DRIVER_CopyToUser(pArg, &Version, sizeof(Version));
    break;
  }
  case IOCTL_TIMECODE_GETDEVICECONFIG:
    Sts = DRIVER_SkelGetDeviceConfig(&gTimecodeModule, "IOCTL_TIMECODE_GETDEVICECONFIG", pArg, &pCtx->Config_X,
                                     sizeof(pCtx->Config_X), pCtx->Config_X.SysIntr_S32);
    break;
  case IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION: {
    /* The first byte of the caller's buffer is the reset request; the whole structure is then
       written back over it. */
    u8 Reset;
    Sts = DRIVER_CopyFromUser(&Reset, pArg, 1);
    if (Sts)
      break;
    pCtx->LiveInfo_X.Reset_U8 = Reset;
    Sts = DRIVER_CopyToUser(pArg, &pCtx->LiveInfo_X, sizeof(pCtx->LiveInfo_X));
    /* Reset after the copy, so the caller receives the counts from before it. */
    if (Reset)
      Timecode_ResetDriverInfo(pCtx);
    break;
  }
  case IOCTL_TIMECODE_INITIALIZE:
    Sts = DRIVER_SkelWordCommand(&gTimecodeModule, "IOCTL_TIMECODE_INITIALIZE", pArg);
    if (!Sts)
      Sts = Timecode_Initialize(pCtx);
    break;
  case IOCTL_TIMECODE_SETUPDEVICE: {
    TIMECODE_SETUPDEVICE_IOCTL Setup;
    printk(KERN_INFO PFX "IOCTL_TIMECODE_SETUPDEVICE\n");
    Sts = DRIVER_CopyFromUser(&Setup, pArg, sizeof(Setup));
    if (Sts)
      break;
    Sts = Timecode_SetupDevice(pCtx, &Setup);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Setup, sizeof(Setup));
    break;
  }
  case IOCTL_TIMECODE_SHUTDOWN:
    Sts = DRIVER_SkelWordCommand(&gTimecodeModule, "IOCTL_TIMECODE_SHUTDOWN", pArg);
    if (!Sts)
      Sts = Timecode_Shutdown(pCtx);
    break;
  default:
    printk(KERN_WARNING PFX "TIMECODE_IoControl : Unknown IOCTL Cmd 0x08%X Arg 0x08%lX\n", Cmd, Arg);
    Sts = -EINVAL;
    break;
  }
  mutex_unlock(pLock);
  return Sts;
}
