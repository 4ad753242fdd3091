/*
 * Main-board driver of the older board (see brz_logic.h).
 */
#include "brz_logic.h"

#define PFX "Brz> "

const DriverModule gBrzModule = {
    BRZ_MAGIC, PFX, "Brz_", "kmd_brz", WZD_BRZ_NAME, "wzd_brz", 1, 0, NULL,
};

static BrzDeviceContext *gpBrzCtx;

BrzDeviceContext *Brz_Context(void) { return gpBrzCtx; }

int Brz_Load(const struct file_operations *pFops, int DebugIo)
{
  BrzDeviceContext *pCtx;
  int Sts;

  pCtx = (BrzDeviceContext *)DRIVER_SkelAllocContext(&gBrzModule, sizeof(BrzDeviceContext));
  if (!pCtx)
    return ENOMEM;
  pCtx->Head_X.DebugIo_U8 = DebugIo ? 1 : 0;
  pCtx->Config_X.SysIntr_S32 = -1;
  pCtx->Config_X.DebugIo_U8 = pCtx->Head_X.DebugIo_U8;
  pCtx->Head_X.pDeviceConfig_X = &pCtx->Config_X;
  DRIVER_SkelPrintConfig(&gBrzModule, 1, pCtx->Config_X.SysIntr_S32, 0, NULL, pCtx->Config_X.DebugIo_U8);

  Sts = DRIVER_SkelInit(&gBrzModule, &pCtx->Head_X, pFops, 0, NULL, -1, NULL);
  if (Sts)
    goto Fail;
  printk(KERN_INFO PFX "Create virtual FS components\n");
  if (!DRIVER_SkelCheckMagic(&gBrzModule, &pCtx->Head_X)) {
    Sts = EINVAL;
    goto Fail;
  }
  atomic_set(&pCtx->Head_X.DriverState_X.AtomicIsrDisableAccess, 1);
  gpBrzCtx = pCtx;
  return 0;

Fail:
  return DRIVER_SkelLoadFailed(&pCtx->Head_X, Sts);
}

void Brz_Unload(void)
{
  BrzDeviceContext *pCtx = gpBrzCtx;

  gpBrzCtx = NULL;
  DRIVER_SkelUnload(&gBrzModule, pCtx ? &pCtx->Head_X : NULL);
}

int Brz_Open(struct inode *pInode, struct file *pFile) { return DRIVER_SkelOpen(&gBrzModule, pInode, pFile); }

int Brz_Close(struct inode *pInode, struct file *pFile) { return DRIVER_SkelClose(&gBrzModule, pInode, pFile); }

int Brz_MMap(struct file *pFile, struct vm_area_struct *pVma)
{
  (void)pFile;
  (void)pVma;
  return -EACCES;
}

long Brz_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  void __user *pArg = (void __user *)Arg;
  BrzDeviceContext *pCtx;
  struct mutex *pLock;
  int Index = 0;
  int Err = 0;
  long Sts = 0;

  if (!Arg)
    return -EINVAL;
  pCtx = (BrzDeviceContext *)DRIVER_SkelFileContext(&gBrzModule, pFile, -EINVAL, &Index, &Err);
  if (!pCtx)
    return Err;
  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  switch (Cmd) {
  case IOCTL_BRZ_INITIALIZE:
  case IOCTL_BRZ_SHUTDOWN: {
    u32 Word;
    Sts = (long)copy_from_user(&Word, pArg, sizeof(Word));
    if (Sts)
      break;
    printk(KERN_INFO PFX "%s\n", Cmd == IOCTL_BRZ_INITIALIZE ? "IOCTL_BRZ_INITIALIZE" : "IOCTL_BRZ_SHUTDOWN");
    Sts = pCtx->Head_X.pDeviceConfig_X ? 0 : EINVAL;
    break;
  }
  case IOCTL_BRZ_GETDRIVERLIVEINFORMATION: {
    u8 Reset;
    Sts = (long)copy_from_user(&Reset, pArg, 1);
    if (Sts)
      break;
    pCtx->LiveInfo_U8 = Reset;
    Sts = (long)copy_to_user(pArg, &pCtx->LiveInfo_U8, 1);
    if (pCtx->LiveInfo_U8)
      pCtx->LiveInfo_U8 = 0;
    break;
  }
  case IOCTL_BRZ_GETVERSION: {
    BRZ_GETVERSION_IOCTL Version;
    memset(&Version, 0, sizeof(Version));
    Version.Version_X = pCtx->Head_X.Version_X;
    printk(KERN_INFO PFX "IOCTL_BRZ_GETVERSION: %d.%d.%d\n", Version.Version_X.Major_U8, Version.Version_X.Minor_U8,
           Version.Version_X.Build_U16);
    Sts = (long)copy_to_user(pArg, &Version, sizeof(Version));
    break;
  }
  case IOCTL_BRZ_GETDEVICECONFIG:
    printk(KERN_INFO PFX "IOCTL_BRZ_GETDEVICECONFIG: SysIntr %d\n", pCtx->Config_X.SysIntr_S32);
    Sts = (long)copy_to_user(pArg, &pCtx->Config_X, sizeof(pCtx->Config_X));
    break;
  case IOCTL_BRZ_SETTESTDEBUGPARAM: {
    u8 Mode;
    printk(KERN_INFO PFX "IOCTL_BRZ_SETTESTDEBUGPARAM\n");
    Sts = (long)copy_from_user(&Mode, pArg, 1);
    if (Sts)
      break;
    printk(KERN_INFO PFX "SETTESTDEBUGPARAM InternalTestMode -> %d\n", Mode);
    pCtx->InternalTestMode = Mode;
    break;
  }
  default:
    printk(KERN_WARNING PFX "Brz_IoControl : Unknown IOCTL Cmd 0x08%X Arg 0x08%lX\n", Cmd, Arg);
    Sts = -EINVAL;
    break;
  }
  mutex_unlock(pLock);
  return Sts;
}
