/*
 * Main-board driver of the older board (see brz_logic.h).
 */
#include "brz_logic.h"

#define PFX "Brz> "

/* Filled by position, so the order must follow DriverModule; the final NULL means the context owns
   nothing extra to free. */
const DriverModule gBrzModule = {
    BRZ_MAGIC, PFX, "Brz_", "kmd_brz", WZD_BRZ_NAME, "wzd_brz", 1, 0, NULL,
};

static BrzDeviceContext *gpBrzCtx;

BrzDeviceContext *Brz_Context(void) { return gpBrzCtx; }

/* Fills the configuration, lets the skeleton set up the node, then publishes the context. Its own
   failures are returned as positive numbers. */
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
  /* Set before DRIVER_SkelInit, because the context check behind the file operations covers the
     configuration. */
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
  /* Published last, so a failed load leaves no pointer to a freed context. */
  gpBrzCtx = pCtx;
  return 0;

Fail:
  /* This frees pCtx, so only the status may be used afterwards. */
  return DRIVER_SkelLoadFailed(&pCtx->Head_X, Sts);
}

void Brz_Unload(void)
{
  BrzDeviceContext *pCtx = gpBrzCtx;

  /* Cleared before the context is freed; after a failed load it is already NULL, which
     DRIVER_SkelUnload accepts. */
  gpBrzCtx = NULL;
  DRIVER_SkelUnload(&gBrzModule, pCtx ? &pCtx->Head_X : NULL);
}

int Brz_Open(struct inode *pInode, struct file *pFile) { return DRIVER_SkelOpen(&gBrzModule, pInode, pFile); }

int Brz_Close(struct inode *pInode, struct file *pFile) { return DRIVER_SkelClose(&gBrzModule, pInode, pFile); }

int Brz_MMap(struct file *pFile, struct vm_area_struct *pVma)
{
  (void)pFile;
  (void)pVma;
  /* The node has no zone to map, so every request is refused. */
  return -EACCES;
}

/* The shared command code reaches these fields by their byte offsets from the start of the
   context. */
static const DriverBasicNode gBrzNode = {
    "BRZ",
    IOCTL_BRZ_GETDEVICECONFIG,
    offsetof(BrzDeviceContext, Config_X),
    sizeof(BRZ_GETDEVICECONFIG_IOCTL),
    offsetof(BrzDeviceContext, LiveInfo_U8),
    offsetof(BrzDeviceContext, InternalTestMode),
};
/* The shared code expects the interrupt number at the very start of the configuration record. */
WZD_STATIC_ASSERT(offsetof(BRZ_GETDEVICECONFIG_IOCTL, SysIntr_S32) == 0, "SysIntr_S32 first");

long Brz_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  return DRIVER_SkelBasicIoControl(&gBrzModule, &gBrzNode, pFile, Cmd, Arg);
}
