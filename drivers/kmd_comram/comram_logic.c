/*
 * Shared-RAM driver of the older board (see comram_logic.h).
 */
#include "comram_logic.h"

/* Serves a fixed memory window to user programs by read, write, seek and mmap, and leaves the
   module, node and ioctl work to the shared DRIVER_Skel functions. The load fills one context,
   registers it and publishes it in gpComramCtx once nothing can fail any more; the unload takes it
   back. Seek, read and write first get the context from the file. Read and write then meet in
   Comram_Transfer, which works on the window or on a kernel test buffer under the node's mutex. */
#define PFX "Comram> "

static void Comram_FreeOwn(DriverContextHead *pHead);

const DriverModule gComramModule = {
    COMRAM_MAGIC, PFX, "Comram_", "kmd_comram", WZD_COMRAM_NAME, "wzd_comram", 1, 0, Comram_FreeOwn,
};

static ComramDeviceContext *gpComramCtx;

ComramDeviceContext *Comram_Context(void) { return gpComramCtx; }

static int Comram_CreateFs(ComramDeviceContext *pCtx)
{
  return DRIVER_SkelCheckMagic(&gComramModule, &pCtx->Head_X) ? 0 : EINVAL;
}

/* The cast holds because Head_X is the first member of the context. kfree accepts NULL, so no test
   is needed. */
static void Comram_FreeOwn(DriverContextHead *pHead)
{
  kfree(((ComramDeviceContext *)pHead)->pTestBuffer_U8);
}

int Comram_Load(const struct file_operations *pFops, int DebugIo)
{
  ComramDeviceContext *pCtx;
  int Sts;

  pCtx = (ComramDeviceContext *)DRIVER_SkelAllocContext(&gComramModule, sizeof(ComramDeviceContext));
  if (!pCtx)
    return ENOMEM;
  pCtx->Head_X.DebugIo_U8 = DebugIo ? 1 : 0;
  /* -1 stands for no interrupt; DRIVER_SkelInit below likewise gets -1 and no handler. */
  pCtx->Config_X.SysIntr_S32 = -1;
  pCtx->Config_X.pZone_X[0].Base_U32 = COMRAM_WINDOW_BASE;
  pCtx->Config_X.pZone_X[0].Length_U32 = COMRAM_WINDOW_SIZE;
  pCtx->Config_X.pZone_X[0].IoSpace_U8 = 0;
  /* The last port is 1023, since 100 + 924 = 1024 is the first one past the range. */
  pCtx->Config_X.pZone_X[1].Base_U32 = 100;
  pCtx->Config_X.pZone_X[1].Length_U32 = 924;
  pCtx->Config_X.pZone_X[1].IoSpace_U8 = 1;
  pCtx->Config_X.DebugIo_U8 = pCtx->Head_X.DebugIo_U8;
  pCtx->Head_X.pDeviceConfig_X = &pCtx->Config_X;
  DRIVER_SkelPrintConfig(&gComramModule, 1, pCtx->Config_X.SysIntr_S32, COMRAM_NB_ZONE, pCtx->Config_X.pZone_X,
                         pCtx->Config_X.DebugIo_U8);

  Sts = DRIVER_SkelInit(&gComramModule, &pCtx->Head_X, pFops, COMRAM_NB_ZONE, pCtx->Config_X.pZone_X, -1, NULL);
  if (Sts)
    goto Fail;
  printk(KERN_INFO PFX "Create virtual FS components\n");
  Sts = Comram_CreateFs(pCtx);
  if (Sts)
    goto Fail;
  atomic_set(&pCtx->Head_X.DriverState_X.AtomicIsrDisableAccess, 1);
  pCtx->pTestBuffer_U8 = kzalloc(COMRAM_WINDOW_SIZE, GFP_KERNEL);
  if (!pCtx->pTestBuffer_U8) {
    printk(KERN_ERR PFX "kzalloc failed->Cannot allocate device testdebug buffer\n");
    Sts = ENOMEM;
    goto Fail;
  }
  /* Published last, so a failed load never sets the global pointer. */
  gpComramCtx = pCtx;
  return 0;

Fail:
  return DRIVER_SkelLoadFailed(&pCtx->Head_X, Sts);
}

void Comram_Unload(void)
{
  ComramDeviceContext *pCtx = gpComramCtx;

  /* Cleared before the teardown, so that Comram_Context no longer hands out a context that is
     being taken down. */
  gpComramCtx = NULL;
  DRIVER_SkelUnload(&gComramModule, pCtx ? &pCtx->Head_X : NULL);
}

int Comram_Open(struct inode *pInode, struct file *pFile) { return DRIVER_SkelOpen(&gComramModule, pInode, pFile); }

int Comram_Close(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelClose(&gComramModule, pInode, pFile);
}

int Comram_MMap(struct file *pFile, struct vm_area_struct *pVma)
{
  return DRIVER_SkelMMap(&gComramModule, pFile, pVma);
}

static ComramDeviceContext *Comram_FileContext(struct file *pFile, int BadErr, int *pIndex, int *pErr)
{
  return (ComramDeviceContext *)DRIVER_SkelFileContext(&gComramModule, pFile, BadErr, pIndex, pErr);
}

static const DriverBasicNode gComramNode = {
    "COMRAM",
    IOCTL_COMRAM_GETDEVICECONFIG,
    offsetof(ComramDeviceContext, Config_X),
    sizeof(COMRAM_GETDEVICECONFIG_IOCTL),
    offsetof(ComramDeviceContext, LiveInfo_U8),
    offsetof(ComramDeviceContext, InternalTestMode),
};
WZD_STATIC_ASSERT(offsetof(COMRAM_GETDEVICECONFIG_IOCTL, SysIntr_S32) == 0, "SysIntr_S32 first");

long Comram_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  return DRIVER_SkelBasicIoControl(&gComramModule, &gComramNode, pFile, Cmd, Arg);
}

/* The new position must lie in 0 to 32767; on an error f_pos keeps its old value. With Whence 2,
   Offset 1 gives 32767, the last byte, while Offset 0 gives 32768 and so -EFAULT. */
loff_t Comram_Seek(struct file *pFile, loff_t Offset, int Whence)
{
  ComramDeviceContext *pCtx;
  int Err = 0;
  loff_t Pos;

  pCtx = Comram_FileContext(pFile, -ENXIO, NULL, &Err);
  if (!pCtx)
    return Err;
  /* Offsets far outside the window give the same answer as the nearest
   * bound; holding them there keeps the sums below from overflowing. */
  if (Offset > 2 * (loff_t)COMRAM_WINDOW_SIZE)
    Offset = 2 * (loff_t)COMRAM_WINDOW_SIZE;
  else if (Offset < -2 * (loff_t)COMRAM_WINDOW_SIZE)
    Offset = -2 * (loff_t)COMRAM_WINDOW_SIZE;
  switch (Whence) {
  case 0:
    Pos = Offset;
    break;
  case 1:
    Pos = pFile->f_pos + Offset;
    break;
  case 2:
    /* Counts back from the end of the window. */
    Pos = (loff_t)COMRAM_WINDOW_SIZE - Offset;
    break;
  default:
    return -EINVAL;
  }
  if (Pos < 0)
    return -EINVAL;
  if (Pos >= (loff_t)COMRAM_WINDOW_SIZE)
    return -EFAULT;
  pFile->f_pos = Pos;
  return Pos;
}

/* Copies between the caller and the window (or the test buffer) at *pPos. */
static ssize_t Comram_Transfer(struct file *pFile, char __user *pUser, size_t Count, loff_t *pPos, int Write)
{
  ComramDeviceContext *pCtx;
  struct mutex *pLock;
  u8 __iomem *pWindow;
  size_t Done = 0;
  int Index = 0;
  int Err = 0;
  loff_t Pos;

  pCtx = Comram_FileContext(pFile, -ENXIO, &Index, &Err);
  if (!pCtx)
    return Err;
  if (!pPos)
    return -EINVAL;
  Pos = *pPos;
  if (Pos < 0 || Pos >= (loff_t)COMRAM_WINDOW_SIZE)
    return -EFAULT;
  /* A request past the end comes back short: 100 bytes asked at position 32700 become 68. */
  Count = WZD_MIN(Count, (size_t)(COMRAM_WINDOW_SIZE - Pos));
  if (Count && !WZD_ACCESS_OK(!Write, pUser, Count))
    return -EFAULT;

  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  if (pCtx->InternalTestMode) {
    u8 *pTest = pCtx->pTestBuffer_U8 + Pos;
    /* The user copies return the number of bytes not copied, so the bytes moved before a fault
       still count. */
    unsigned long Left = Write ? copy_from_user(pTest, pUser, Count) : copy_to_user(pUser, pTest, Count);
    Done = Count - Left;
  } else {
    /* The window needs the I/O copy functions and user memory may fault, so the data passes
       through a small stack buffer. 300 bytes go as 128, 128 and 44. */
    u8 pBounce[128];
    pWindow = (u8 __iomem *)pCtx->Head_X.DriverState_X.ppZoneVirtualAddress[0] + Pos;
    while (Done < Count) {
      size_t Chunk = WZD_MIN(Count - Done, sizeof(pBounce));
      if (Write) {
        /* A chunk that faults is dropped whole before it reaches the window; Done counts the
           complete chunks before it. */
        if (copy_from_user(pBounce, pUser + Done, Chunk))
          break;
        memcpy_toio(pWindow + Done, pBounce, Chunk);
      } else {
        memcpy_fromio(pBounce, pWindow + Done, Chunk);
        if (copy_to_user(pUser + Done, pBounce, Chunk))
          break;
      }
      Done += Chunk;
    }
  }
  mutex_unlock(pLock);
  /* An error is returned only when nothing was moved. After a partial copy the caller gets the
     shorter count, and *pPos advances by the same amount. */
  if (Done == 0 && Count != 0)
    return -EFAULT;
  *pPos = Pos + (loff_t)Done;
  return (ssize_t)Done;
}

ssize_t Comram_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  return Comram_Transfer(pFile, pBuf, Count, pPos, 0);
}

ssize_t Comram_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  return Comram_Transfer(pFile, (char __user *)pBuf, Count, pPos, 1);
}
