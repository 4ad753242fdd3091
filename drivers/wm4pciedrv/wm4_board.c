/*
 * PCIe I/O board driver: module, PCI probe and remove, interrupt dispatch,
 * base node, genlock, timecode and shared-RAM nodes (see wm4_logic.h).
 */
#include "wm4_logic.h"
#include "genlock_gv4.h"

#define PFX "wm4: "
#define GPFX "wm4: Glk> "
#define WM4_IRQ_ROUNDS 16       /* passes of the handler over the pending sources */
#define WM4_REMOVE_TRIES 200    /* 10 ms waits for a running handler at remove */
#define WM4_GLK_MIN_INT 8

static const struct pci_device_id gWm4PciIds[] = {
    {PCI_DEVICE(WM4_VENDOR, WM4_DEVICE_A)},
    {PCI_DEVICE(WM4_VENDOR, WM4_DEVICE_B)},
    {0},
};
MODULE_DEVICE_TABLE(pci, gWm4PciIds);

struct pci_driver gWm4PciDriver = {
    .name = WM4_NAME,
    .id_table = gWm4PciIds,
    .probe = wm4_pci_init,
    .remove = wm4_pci_remove,
    /* The board is bound at load and released at unload. A removed device
     * (sysfs remove, hot unplug) leaves its open nodes answering -ENODEV;
     * the driver offers no bind/unbind files all the same. */
    .driver = {.suppress_bind_attrs = true},
};

/* Module-wide: the class, the 16 minors and the node operations. */
static wzd_class_t *gpWm4Class;
static dev_t gWm4Devt;
static Wm4FileOps gWm4Fops;
/* The bound board, found by the nodes' open; NULL once removal began. */
static DEFINE_MUTEX(gWm4BoardLock);
static Wm4Board *gpWm4Board;

/* ---- lifetime under open nodes ---- */

static void Wm4_Free(struct kref *pRef)
{
  Wm4Board *pBoard = container_of(pRef, Wm4Board, Ref_X);
  pBoard->Magic_U32 = 0;
  kfree(pBoard);
}

void Wm4_Put(Wm4Board *pBoard)
{
  if (pBoard)
    kref_put(&pBoard->Ref_X, Wm4_Free);
}

int Wm4_Enter(Wm4Board *pBoard)
{
  down_read(&pBoard->UseLock_X);
  if (atomic_read(&pBoard->Gone)) {
    up_read(&pBoard->UseLock_X);
    return -ENODEV;
  }
  return 0;
}

void Wm4_Leave(Wm4Board *pBoard) { up_read(&pBoard->UseLock_X); }

static int Wm4_OwnsCdev(const Wm4Board *pBoard, const struct cdev *pCdev)
{
  return pCdev && (pCdev == pBoard->pBaseCdev || pCdev == pBoard->Uart_X.pCdev || pCdev == pBoard->Glk_X.pCdev ||
                   pCdev == pBoard->Ltc_X.pCdev || pCdev == pBoard->Comram_X.pCdev);
}

Wm4Board *Wm4_OpenBoard(struct inode *pInode)
{
  Wm4Board *pBoard;

  mutex_lock(&gWm4BoardLock);
  pBoard = gpWm4Board;
  if (pBoard && Wm4_OwnsCdev(pBoard, pInode->i_cdev))
    kref_get(&pBoard->Ref_X);
  else
    pBoard = NULL;
  mutex_unlock(&gWm4BoardLock);
  if (pBoard && Wm4_Enter(pBoard)) {
    Wm4_Put(pBoard);
    pBoard = NULL;
  }
  return pBoard;
}

int Wm4_AddCdev(struct cdev **ppCdev, u8 *pAdded, const struct file_operations *pFops, dev_t Devt, unsigned int Count)
{
  int Sts;

  *ppCdev = cdev_alloc();
  if (!*ppCdev)
    return -ENOMEM;
  (*ppCdev)->ops = pFops;
  (*ppCdev)->owner = THIS_MODULE;
  Sts = cdev_add(*ppCdev, Devt, Count);
  if (Sts) {
    WZD_CDEV_FREE(*ppCdev);
    *ppCdev = NULL;
    return Sts;
  }
  *pAdded = 1;
  return 0;
}

void Wm4_DelCdev(struct cdev **ppCdev, u8 *pAdded)
{
  if (*ppCdev)
    cdev_del(*ppCdev);
  *ppCdev = NULL;
  *pAdded = 0;
}

/* ---- register access ---- */

static u8 Rd8(Wm4Board *pBoard, u32 Off) { return readb(pBoard->pRegs + Off); }
static void Wr8(Wm4Board *pBoard, u32 Off, u8 Value) { writeb(Value, pBoard->pRegs + Off); }
static u16 Rd16(Wm4Board *pBoard, u32 Off) { return readw(pBoard->pRegs + Off); }
static void Wr16(Wm4Board *pBoard, u32 Off, u16 Value) { writew(Value, pBoard->pRegs + Off); }

void wm4_enable_ints(Wm4Board *pBoard, u16 Mask) { Wr16(pBoard, WM4_REG_INT_PENDING, Mask); }
void wm4_disable_ints(Wm4Board *pBoard, u16 Mask) { Wr16(pBoard, WM4_REG_INT_DISABLE, Mask); }

/* Genlock index/data pair; the caller holds IoAccessLock. */
static u8 Glk_Read(Wm4Board *pBoard, u8 Reg)
{
  Wr8(pBoard, WM4_REG_GLK_INDEX, Reg);
  return Rd8(pBoard, WM4_REG_GLK_DATA);
}

static void Glk_Write(Wm4Board *pBoard, u8 Reg, u8 Value)
{
  Wr8(pBoard, WM4_REG_GLK_INDEX, Reg);
  Wr8(pBoard, WM4_REG_GLK_DATA, Value);
}

static void Glk_WriteLocked(void *pCookie, u8 Reg, u8 Value)
{
  Wm4Board *pBoard = (Wm4Board *)pCookie;
  unsigned long Flags;
  spin_lock_irqsave(&pBoard->Glk_X.IoAccessLock, Flags);
  Glk_Write(pBoard, Reg, Value);
  spin_unlock_irqrestore(&pBoard->Glk_X.IoAccessLock, Flags);
}

/* ---- interrupt ---- */

void WM4GlkIrq(Wm4Board *pBoard)
{
  Wm4GlkContext *pGlk = &pBoard->Glk_X;
  unsigned long Flags;
  u8 Status;
  int Wake = 0;

  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  Status = Glk_Read(pBoard, 0x14);
  Glk_Write(pBoard, 0x14, Status);
  if (Status & 1) {
    pGlk->LiveInfo_X.NbTotalInterrupt_U32++;
    Wake = 1;
  }
  spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
  if (Wake) {
    atomic_set(&pGlk->Event, 1);
    wake_up_interruptible(&pGlk->VcntWaitQueue);
  }
}

irqreturn_t WM4Irq(int Irq, void *pCookie)
{
  Wm4Board *pBoard = (Wm4Board *)pCookie;
  u16 First;
  u16 Pending;
  int Round;

  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Seen\n", __func__);
  if (!pBoard || pBoard->Magic_U32 != WM4_MAGIC || atomic_cmpxchg(&pBoard->IsrState, 1, 2) != 1)
    return IRQ_NONE;
  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Allowed\n", __func__);
  First = Pending = Rd16(pBoard, WM4_REG_INT_PENDING);
  /* A source that stays pending whatever is acknowledged must not hold the handler. */
  for (Round = 0; Pending && Round < WM4_IRQ_ROUNDS; Round++) {
    Wr16(pBoard, WM4_REG_INT_ACK, Pending);
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: Irq Seen %.8X\n", __func__, Pending);
    if (Pending & WM4_INT_UART_MASK)
      WM4UartIsr(pBoard, Pending & WM4_INT_UART_MASK);
    if ((Pending & WM4_INT_GENLOCK) && pBoard->Glk_X.Probed_U8)
      WM4GlkIrq(pBoard);
    atomic_or(Pending, &pBoard->EventWord);
    wake_up_interruptible(&pBoard->aWaitQueues[WM4_NB_WAITQUEUE - 1]);
    Pending = Rd16(pBoard, WM4_REG_INT_PENDING);
  }
  atomic_set(&pBoard->IsrState, 1);
  return First ? IRQ_HANDLED : IRQ_NONE;
}

/* ---- sub-devices: genlock, timecode, shared RAM ---- */

/* Character device and node of one sub-device; -1 on failure with nothing left behind. */
static int Sub_AddNode(Wm4Board *pBoard, struct cdev **ppCdev, u8 *pAdded, struct device **ppNode,
                       const struct file_operations *pFops, unsigned int Minor, const char *pName)
{
  dev_t Devt = MKDEV(MAJOR(pBoard->BaseDevice), MINOR(pBoard->BaseDevice) + Minor);
  int Sts;

  Sts = Wm4_AddCdev(ppCdev, pAdded, pFops, Devt, 1);
  if (Sts) {
    printk(KERN_ERR PFX "cdev_add failed with :%d\n", Sts);
    return -1;
  }
  *ppNode = device_create(pBoard->pClass, pBoard->pBaseNode, Devt, pBoard, "%s", pName);
  if (IS_ERR(*ppNode)) {
    printk(KERN_ERR PFX "device_create failed");
    *ppNode = NULL;
    Wm4_DelCdev(ppCdev, pAdded);
    return -1;
  }
  return 0;
}

static void Sub_RemoveNode(Wm4Board *pBoard, struct cdev **ppCdev, u8 *pAdded, struct device **ppNode,
                           unsigned int Minor)
{
  if (*ppNode) {
    device_destroy(pBoard->pClass, MKDEV(MAJOR(pBoard->BaseDevice), MINOR(pBoard->BaseDevice) + Minor));
    *ppNode = NULL;
  }
  Wm4_DelCdev(ppCdev, pAdded);
}

static void Glk_ResetInfo(Wm4GlkContext *pGlk)
{
  int i;
  memset(&pGlk->LiveInfo_X, 0, sizeof(pGlk->LiveInfo_X));
  pGlk->LiveInfo_X.MinPeriod_U32 = 0xFFFFFFFFu;
  pGlk->LiveInfo_X.MinWait_U32 = 0xFFFFFFFFu;
  for (i = 0; i < GENLOCK_NB_LINE_HISTORY; i++)
    pGlk->LiveInfo_X.pLine_U32[i] = 0xFFFFFFFFu;
}

static const u32 gGlkCommands[10] = {
    IOCTL_GENLOCK_GETVERSION,          IOCTL_GENLOCK_GETDEVICECONFIG,      IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION,
    IOCTL_GENLOCK_INITIALIZE,          IOCTL_GENLOCK_WAITFORINTERRUPT,     IOCTL_GENLOCK_SETVIDEOSTANDARD,
    IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS, IOCTL_GENLOCK_ACCESSQUADIOREGISTER, IOCTL_GENLOCK_GETSTATUS,
    IOCTL_GENLOCK_SHUTDOWN,
};

static int WM4GlkModuleProbe(Wm4Board *pBoard)
{
  Wm4GlkContext *pGlk = &pBoard->Glk_X;
  int i;

  pGlk->pBoard = pBoard;
  atomic_set(&pGlk->Event, 0);
  atomic_set(&pGlk->OpenCount, 0);
  init_waitqueue_head(&pGlk->VcntWaitQueue);
  spin_lock_init(&pGlk->IoAccessLock);
  Glk_ResetInfo(pGlk);
  if (Sub_AddNode(pBoard, &pGlk->pCdev, &pGlk->CdevAdded_U8, &pGlk->pNode, gWm4Fops.pGenlock, WM4_MINOR_GENLOCK,
                  WZD_GENLOCK_NAME "0"))
    return -1;
  pGlk->Probed_U8 = 1;
  for (i = 0; i < 10; i++)
    printk(KERN_INFO GPFX "IOCTL %.8X\n", gGlkCommands[i]);
  return 0;
}

static void WM4GlkModuleRemove(Wm4Board *pBoard)
{
  Wm4GlkContext *pGlk = &pBoard->Glk_X;
  if (!pGlk->Probed_U8)
    return;
  wm4_disable_ints(pBoard, WM4_INT_GENLOCK);
  Sub_RemoveNode(pBoard, &pGlk->pCdev, &pGlk->CdevAdded_U8, &pGlk->pNode, WM4_MINOR_GENLOCK);
  pGlk->Probed_U8 = 0;
}

static int WM4LtcModuleProbe(Wm4Board *pBoard)
{
  Wm4LtcContext *pLtc = &pBoard->Ltc_X;

  pLtc->pBoard = pBoard;
  mutex_init(&pLtc->LockTCDec);
  mutex_init(&pLtc->LockTCGen);
  memset(&pLtc->LiveInfo_X, 0, sizeof(pLtc->LiveInfo_X));
  if (Sub_AddNode(pBoard, &pLtc->pCdev, &pLtc->CdevAdded_U8, &pLtc->pNode, gWm4Fops.pTimecode,
                  WM4_MINOR_TIMECODE, WZD_TIMECODE_NAME "0")) {
    mutex_destroy(&pLtc->LockTCDec);
    mutex_destroy(&pLtc->LockTCGen);
    return -1;
  }
  pLtc->Probed_U8 = 1;
  return 0;
}

static void WM4LtcModuleRemove(Wm4Board *pBoard)
{
  Wm4LtcContext *pLtc = &pBoard->Ltc_X;
  if (!pLtc->Probed_U8)
    return;
  Sub_RemoveNode(pBoard, &pLtc->pCdev, &pLtc->CdevAdded_U8, &pLtc->pNode, WM4_MINOR_TIMECODE);
  mutex_destroy(&pLtc->LockTCDec);
  mutex_destroy(&pLtc->LockTCGen);
  pLtc->Probed_U8 = 0;
}

static int WM4ComramModuleProbe(Wm4Board *pBoard)
{
  Wm4ComramContext *pRam = &pBoard->Comram_X;

  pRam->pBoard = pBoard;
  pRam->LiveInfo_U8 = 0;
  if (Sub_AddNode(pBoard, &pRam->pCdev, &pRam->CdevAdded_U8, &pRam->pNode, gWm4Fops.pComram, WM4_MINOR_COMRAM,
                  WZD_COMRAM_NAME "0"))
    return -1;
  pRam->Probed_U8 = 1;
  return 0;
}

static void WM4ComramModuleRemove(Wm4Board *pBoard)
{
  Wm4ComramContext *pRam = &pBoard->Comram_X;
  if (!pRam->Probed_U8)
    return;
  Sub_RemoveNode(pBoard, &pRam->pCdev, &pRam->CdevAdded_U8, &pRam->pNode, WM4_MINOR_COMRAM);
  pRam->Probed_U8 = 0;
}

/* ---- probe and remove ---- */

static void Board_Unmap(Wm4Board *pBoard)
{
  int i;
  for (i = 0; i < WM4_NB_BAR; i++)
    if (pBoard->Bar_X[i].pVirt) {
      iounmap(pBoard->Bar_X[i].pVirt);
      pBoard->Bar_X[i].pVirt = NULL;
    }
  pBoard->pRegs = NULL;
}

int wm4_pci_init(struct pci_dev *pDev, const struct pci_device_id *pId)
{
  static const u32 SetupOffset[] = {0x0, 0x1, 0x2, 0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0xA, 0xC, 0xD, 0xE, 0xF};
  static const u8 SetupValue[] = {0x04, 0x1D, 0x29, 0x04, 0x1B, 0x1D, 0x29, 0x04, 0x40, 0xD2, 0x04, 0x3E, 0x40, 0xD2};
  Wm4Board *pBoard = NULL;
  int NbBar = 0;
  int Sts;
  int i;

  Sts = pci_enable_device(pDev);
  if (Sts) {
    printk(KERN_ERR PFX "pci_enable_device failed with :%d\n", Sts);
    return Sts;
  }
  pci_set_master(pDev);
  Sts = pci_request_regions(pDev, WM4_NAME);
  if (Sts) {
    printk(KERN_ERR PFX "pci_request_regions failed with :%d\n", Sts);
    goto FailDisable;
  }
  if (dma_set_mask(&pDev->dev, DMA_BIT_MASK(64)) && dma_set_mask(&pDev->dev, DMA_BIT_MASK(32))) {
    printk(KERN_ERR PFX "no usable DMA configuration\n");
    Sts = -EIO;
    goto FailRegions;
  }
  pBoard = kzalloc(sizeof(*pBoard), GFP_KERNEL);
  if (!pBoard) {
    printk(KERN_ERR PFX "kzalloc failed->cannot allocate device context\n");
    Sts = -ENOMEM;
    goto FailRegions;
  }
  pBoard->Magic_U32 = WM4_MAGIC;
  pBoard->pPciDev = pDev;
  pBoard->pClass = gpWm4Class;
  pBoard->BaseDevice = gWm4Devt;
  atomic_set(&pBoard->IsrState, 0);
  atomic_set(&pBoard->EventWord, 0);
  kref_init(&pBoard->Ref_X);
  init_rwsem(&pBoard->UseLock_X);
  atomic_set(&pBoard->Gone, 0);

  for (i = 0; i < WM4_NB_BAR; i++) {
    u64 Phys = pci_resource_start(pDev, i);
    u64 Len = pci_resource_len(pDev, i);
    if (!Phys || !(pci_resource_flags(pDev, i) & IORESOURCE_MEM))
      continue;
    printk(KERN_INFO PFX "Found Bar%d, Phys : 0x%llX, Len : %lu\n", i, (unsigned long long)Phys,
           (unsigned long)Len);
    pBoard->Bar_X[i].Phys_U64 = Phys;
    pBoard->Bar_X[i].Length_U64 = Len;
    pBoard->Bar_X[i].pVirt = ioremap(Phys, (size_t)Len);
    if (!pBoard->Bar_X[i].pVirt) {
      Sts = -ENOMEM;
      goto FailUnmap;
    }
    if (!pBoard->pRegs)
      pBoard->pRegs = (u8 __iomem *)pBoard->Bar_X[i].pVirt;
    NbBar++;
  }
  if (NbBar != 1) {
    printk(KERN_ERR PFX "Only one bar was expected\n");
    Sts = -ENODEV;
    goto FailUnmap;
  }
  pci_set_drvdata(pDev, pBoard);

  Sts = request_irq(pDev->irq, WM4Irq, IRQF_SHARED, WM4_NAME, pBoard);
  if (Sts) {
    printk(KERN_ERR PFX "Request_irq failed : %d\n", Sts);
    goto FailUnmap;
  }
  pBoard->IrqRequested_U8 = 1;

  pBoard->RevId_U8 = Rd8(pBoard, WM4_REG_REVID);
  pBoard->RevIdExtended_U8 = Rd8(pBoard, WM4_REG_REVID_EXT);
  pBoard->FpgaRevision_U8 = Rd8(pBoard, WM4_REG_FPGA_REV);
  pBoard->PcbRevision_U8 = Rd8(pBoard, WM4_REG_PCB_REV);
  printk(KERN_INFO PFX "ZOLT RevId: %.2X, RevId Extended: %.2X, Fpga Rev: %.2X, Pcb Rev: %.2X\n", pBoard->RevId_U8,
         pBoard->RevIdExtended_U8, pBoard->FpgaRevision_U8, pBoard->PcbRevision_U8);

  for (i = 0; i < (int)ARRAY_SIZE(SetupOffset); i++)
    Wr8(pBoard, WM4_REG_SETUP + SetupOffset[i], SetupValue[i]);

  (void)Rd8(pBoard, WM4_REG_REVID);
  Wr8(pBoard, WM4_REG_IO_RESET, 1);
  msleep(5);
  Wr8(pBoard, WM4_REG_IO_RESET, 0);

  Wr16(pBoard, WM4_REG_INT_ACK, WM4_INT_ALL);
  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Enable Ints\n", __func__);
  atomic_set(&pBoard->IsrState, 1);
  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: IsrDisableAccess : %d\n", __func__, atomic_read(&pBoard->IsrState));
  wm4_disable_ints(pBoard, WM4_INT_ALL);
  wm4_enable_ints(pBoard, 0);
  pBoard->PciRevision_U8 = pDev->revision;
  for (i = 0; i < WM4_NB_WAITQUEUE; i++)
    init_waitqueue_head(&pBoard->aWaitQueues[i]);
  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Init WM4 Int\n", __func__);

  Sts = Wm4_AddCdev(&pBoard->pBaseCdev, &pBoard->BaseCdevAdded_U8, gWm4Fops.pBase, pBoard->BaseDevice, 1);
  if (Sts) {
    printk(KERN_ERR PFX "cdev_add failed with :%d\n", Sts);
    goto FailIrq;
  }
  pBoard->pBaseNode = device_create(pBoard->pClass, &pDev->dev, pBoard->BaseDevice, pBoard, "%s_%d", WM4_NAME, 0);
  if (IS_ERR(pBoard->pBaseNode)) {
    Sts = (int)PTR_ERR(pBoard->pBaseNode);
    pBoard->pBaseNode = NULL;
    printk(KERN_ERR PFX "device_create failed");
    goto FailCdev;
  }
  mutex_lock(&gWm4BoardLock);
  if (!gpWm4Board)
    gpWm4Board = pBoard;
  mutex_unlock(&gWm4BoardLock);

  /* A failing sub-device leaves the board and those before it working. */
  Sts = WM4UartModuleProbe(pBoard, gWm4Fops.pUart);
  if (Sts) {
    printk(KERN_ERR PFX "WM4UartModuleProbe failed with :%d\n", Sts);
    return 0;
  }
  Sts = WM4GlkModuleProbe(pBoard);
  if (Sts) {
    printk(KERN_ERR PFX "WM4GlkModuleProbe failed with :%d\n", Sts);
    return 0;
  }
  Sts = WM4LtcModuleProbe(pBoard);
  if (Sts) {
    printk(KERN_ERR PFX "WM4LtcModuleProbe failed with :%d\n", Sts);
    return 0;
  }
  Sts = WM4ComramModuleProbe(pBoard);
  if (Sts)
    printk(KERN_ERR PFX "WM4ComramModuleProbe failed with :%d\n", Sts);
  return 0;

FailCdev:
  Wm4_DelCdev(&pBoard->pBaseCdev, &pBoard->BaseCdevAdded_U8);
FailIrq:
  wm4_disable_ints(pBoard, WM4_INT_ALL);
  atomic_set(&pBoard->IsrState, 0);
  free_irq(pDev->irq, pBoard);
  pBoard->IrqRequested_U8 = 0;
FailUnmap:
  Board_Unmap(pBoard);
  pci_set_drvdata(pDev, NULL);
  kfree(pBoard);
FailRegions:
  pci_release_regions(pDev);
FailDisable:
  pci_disable_device(pDev);
  return Sts;
}

void wm4_pci_remove(struct pci_dev *pDev)
{
  Wm4Board *pBoard = (Wm4Board *)pci_get_drvdata(pDev);
  int Try;

  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: wm4_pci_remove", __func__);
  if (!pBoard)
    return;
  /* No open finds the board any more; waiters wake and leave; running
   * operations end before anything is taken down. */
  mutex_lock(&gWm4BoardLock);
  if (gpWm4Board == pBoard)
    gpWm4Board = NULL;
  mutex_unlock(&gWm4BoardLock);
  atomic_set(&pBoard->Gone, 1);
  if (pBoard->Glk_X.Probed_U8)
    wake_up_interruptible(&pBoard->Glk_X.VcntWaitQueue);
  if (pBoard->Uart_X.Probed_U8)
    wake_up_interruptible(&pBoard->Uart_X.EventWaitQueue);
  down_write(&pBoard->UseLock_X);
  WM4ComramModuleRemove(pBoard);
  WM4LtcModuleRemove(pBoard);
  WM4GlkModuleRemove(pBoard);
  WM4UartModuleRemove(pBoard);
  wm4_disable_ints(pBoard, WM4_INT_ALL);
  Wr16(pBoard, WM4_REG_INT_ACK, WM4_INT_ALL);
  for (Try = 0; atomic_cmpxchg(&pBoard->IsrState, 1, 0) == 2 && Try < WM4_REMOVE_TRIES; Try++)
    msleep(10);
  atomic_set(&pBoard->IsrState, 0);
  Wr16(pBoard, WM4_REG_INT_ACK, WM4_INT_ALL);
  if (pBoard->IrqRequested_U8) {
    free_irq(pDev->irq, pBoard);
    pBoard->IrqRequested_U8 = 0;
  }
  pci_disable_device(pDev);
  Board_Unmap(pBoard);
  pci_release_regions(pDev);
  if (pBoard->pBaseNode) {
    device_destroy(pBoard->pClass, pBoard->BaseDevice);
    pBoard->pBaseNode = NULL;
  }
  Wm4_DelCdev(&pBoard->pBaseCdev, &pBoard->BaseCdevAdded_U8);
  pBoard->pPciDev = NULL;
  up_write(&pBoard->UseLock_X);
  pci_set_drvdata(pDev, NULL);
  /* The binding's reference; open nodes keep the structure until released. */
  Wm4_Put(pBoard);
}

/* ---- module ---- */

int WM4_Load(const Wm4FileOps *pFops)
{
  int Sts;

  printk(KERN_INFO PFX "Version v%s.%s\n", WM4_VERSION_TEXT, WM4_DATE_TEXT);
  gWm4Fops = *pFops;
  gpWm4Class = WZD_CLASS_CREATE(WM4_CLASS);
  if (IS_ERR(gpWm4Class)) {
    Sts = (int)PTR_ERR(gpWm4Class);
    gpWm4Class = NULL;
    printk(KERN_ERR PFX "class_create failed");
    return Sts;
  }
  Sts = alloc_chrdev_region(&gWm4Devt, 0, WM4_NB_MINOR, WM4_NAME);
  if (Sts) {
    printk(KERN_ERR PFX "alloc_chrdev_region failed");
    goto FailClass;
  }
  Sts = pci_register_driver(&gWm4PciDriver);
  if (Sts)
    goto FailRegion;
  return 0;

FailRegion:
  unregister_chrdev_region(gWm4Devt, WM4_NB_MINOR);
FailClass:
  class_destroy(gpWm4Class);
  gpWm4Class = NULL;
  return Sts;
}

void WM4_Unload(void)
{
  printk(KERN_INFO PFX "unloaded\n");
  if (!gpWm4Class)
    return;
  pci_unregister_driver(&gWm4PciDriver);
  unregister_chrdev_region(gWm4Devt, WM4_NB_MINOR);
  class_destroy(gpWm4Class);
  gpWm4Class = NULL;
}

/* ---- base node ---- */

int WM4Base_Open(struct inode *pInode, struct file *pFile)
{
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
  pFile->private_data = NULL;
  Wm4_Put(pBoard);
  return 0;
}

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

/* Maps a window of the BAR; WithSpecial allows the windows selected by bit 31 of the offset. */
static int Wm4_Map(Wm4Board *pBoard, struct vm_area_struct *pVma, int WithSpecial)
{
  u64 Offset = (u64)pVma->vm_pgoff << PAGE_SHIFT;
  u64 Size = (u64)(pVma->vm_end - pVma->vm_start);
  u64 BarLen = 0;
  u64 Phys = 0;
  u64 Start;
  u64 Window;
  int i;

  if (!pBoard || pBoard->Magic_U32 != WM4_MAGIC) {
    printk(KERN_ERR PFX "Cannot retrieve Device Context\n");
    return -EINVAL;
  }
  if (!pBoard->pRegs) {
    printk(KERN_ERR PFX "Bar0 not Mapped\n");
    return -EINVAL;
  }
  for (i = 0; i < WM4_NB_BAR; i++)
    if (pBoard->Bar_X[i].pVirt) {
      BarLen = pBoard->Bar_X[i].Length_U64;
      Phys = pBoard->Bar_X[i].Phys_U64;
      break;
    }
  if (WithSpecial && (Offset & WM4_SPECIAL_WINDOW)) {
    u64 Low = Offset & ~(u64)WM4_SPECIAL_WINDOW;
    if (Low == 0) {
      Start = 0;
      Window = WM4_FIRST_WINDOW_SIZE;
    } else if (Low >= 0x19000 && Low <= 0x1F000 && (Low & 0xFFF) == 0) {
      Start = Low;
      Window = PAGE_SIZE;
    } else {
      printk(KERN_ERR PFX "Bad Offset supplied\n");
      return -EINVAL;
    }
    /* The windows lie in the board's registers; never beyond the BAR. */
    if (Start + Window > BarLen) {
      printk(KERN_ERR PFX "Bad Offset supplied\n");
      return -EINVAL;
    }
  } else {
    if (Offset >= BarLen) {
      printk(KERN_ERR PFX "Bad Offset supplied\n");
      return -EINVAL;
    }
    Start = Offset;
    Window = BarLen - Offset;
  }
  if (Size > Window) {
    printk(KERN_ERR PFX "Cannot map so much !!!\n");
    return -EINVAL;
  }
  WZD_VM_FLAGS_SET(pVma, VM_IO | VM_DONTEXPAND | VM_DONTDUMP);
  pVma->vm_page_prot = pgprot_noncached(pVma->vm_page_prot);
  return remap_pfn_range(pVma, pVma->vm_start, (unsigned long)((Phys + Start) >> PAGE_SHIFT), (unsigned long)Size,
                         pVma->vm_page_prot);
}

/* A mapping made before a removal stays in the caller's address space; no
 * new one is made once the board is gone. */
static int Wm4_MapEntered(Wm4Board *pBoard, struct vm_area_struct *pVma, int WithSpecial)
{
  int Sts;
  if (!pBoard)
    return Wm4_Map(NULL, pVma, WithSpecial);
  Sts = Wm4_Enter(pBoard);
  if (Sts)
    return Sts;
  Sts = Wm4_Map(pBoard, pVma, WithSpecial);
  Wm4_Leave(pBoard);
  return Sts;
}

int WM4BasePCIE_mmap(struct file *pFile, struct vm_area_struct *pVma)
{
  return Wm4_MapEntered((Wm4Board *)pFile->private_data, pVma, 1);
}

/* ---- sub-node open and release ---- */

static int Sub_Open(struct inode *pInode, struct file *pFile, void *pCtx, Wm4Board *pBoard, unsigned int Minor,
                    const char *pFn)
{
  int Diff = (int)iminor(pInode) - (int)MINOR(pBoard->BaseDevice) - (int)Minor;
  if (Diff != 0) {
    printk(KERN_ERR PFX "%s : Invalid Device Nb : %d\n", pFn, Diff);
    return -EINVAL;
  }
  pFile->private_data = pCtx;
  return 0;
}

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

int WM4Glk_Release(struct inode *pInode, struct file *pFile)
{
  Wm4GlkContext *pGlk = (Wm4GlkContext *)pFile->private_data;
  Wm4Board *pBoard;
  if (!pGlk) {
    printk(KERN_ERR PFX "%s : Cannot retrieve uart context\n", __func__);
    return -EINVAL;
  }
  pBoard = pGlk->pBoard;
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
  Wm4Board *pBoard = Wm4_OpenBoard(pInode);
  int Sts;

  if (!pBoard)
    return -ENODEV;
  Sts = Sub_Open(pInode, pFile, (u8 *)pBoard + ContextOffset, pBoard, Minor, pFn);
  Wm4_Leave(pBoard);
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

int WM4Comram_mmap(struct file *pFile, struct vm_area_struct *pVma)
{
  Wm4ComramContext *pRam = (Wm4ComramContext *)pFile->private_data;
  return Wm4_MapEntered(pRam ? pRam->pBoard : NULL, pVma, 0);
}

/* ---- genlock commands ---- */

#define COPY_FAIL(Fn, Name, Dir, Res)                                                         \
  do {                                                                                        \
    printk(KERN_ERR PFX "%s " Name ", " Dir " failed, Res:%zd\n", Fn, (ssize_t)(Res));        \
  } while (0)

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
  for (i = 0; i < GENLOCK_NB_LINE_HISTORY; i++)
    if (pInfo->pLine_U32[i] == 0xFFFFFFFFu) {
      pInfo->pLine_U32[i] = Line;
      pInfo->NbLine_U32++;
      printk(KERN_INFO GPFX "WM4GlkActivateInterrupt New line value %d total %d: %d %d %d %d\n", Line,
             pInfo->NbLine_U32, pInfo->pLine_U32[0], pInfo->pLine_U32[1], pInfo->pLine_U32[2], pInfo->pLine_U32[3]);
      return;
    }
}

static long Glk_Wait(Wm4GlkContext *pGlk, const GENLOCK_WAITFORINTERRUPT_IOCTL *pWait)
{
  Wm4Board *pBoard = pGlk->pBoard;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pGlk->LiveInfo_X;
  unsigned long Flags;
  u64 Start = WZD_CYCLES();
  long Sts = 0;
  u32 PerUs;
  u32 Us;

  if (pWait->Line_U32 >= 512)
    return -EINVAL;
  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  Glk_NoteLine(pGlk, pWait->Line_U32);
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

  if (atomic_cmpxchg(&pGlk->Event, 1, 0) != 1) {
    long Left = 0;
    if (pWait->TimeOut_U32)
      Left = wait_event_interruptible_timeout(pGlk->VcntWaitQueue,
                                              atomic_read(&pBoard->Gone) || atomic_cmpxchg(&pGlk->Event, 1, 0) == 1,
                                              msecs_to_jiffies(pWait->TimeOut_U32));
    if (atomic_read(&pBoard->Gone)) {
      return -ENODEV;
    } else if (Left == 0) {
      printk(KERN_INFO GPFX "GENLOCK_WaitForInterrupt wait_event_interruptible_timeout\n");
      Sts = -ETIMEDOUT;
    } else if (Left < 0) {
      Sts = Left;
    }
  }
  PerUs = WZD_TSC_KHZ() / 1000;
  Us = (u32)div_u64(WZD_CYCLES() - Start, PerUs ? PerUs : 1);
  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  pInfo->LastWait_U32 = Us;
  if (Us < pInfo->MinWait_U32)
    pInfo->MinWait_U32 = Us;
  if (Us > pInfo->MaxWait_U32) {
    pInfo->MaxWait_U32 = Us;
    printk(KERN_INFO GPFX "GENLOCK_WaitForInterrupt New Max %d\n", Us);
  }
  spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
  return Sts;
}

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
  memcpy(v, pStd->pValue_U32, sizeof(v));
  pGlk->HwRevision_U8 = Rd8(pBoard, WM4_REG_GLK_REVISION);
  if ((pGlk->HwRevision_U8 >> 4) != 0xD) {
    printk(KERN_INFO GPFX "SetVideoStd Dt %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", v[0], v[1], v[2],
           v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    return -EINVAL;
  }
  v[2] = 0;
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

static long Glk_Quad(Wm4Board *pBoard, GENLOCK_ACCESSQUADIOREGISTER_IOCTL *pQuad)
{
  u8 __iomem *pWin = pBoard->pRegs + WM4_REG_GENLOCK;
  switch (pQuad->Operation_U32) {
  case 0: {
    u32 Value = pQuad->RegisterValue_U32;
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
    memset(&Version, 0, sizeof(Version));
    Version.Version_X.Major_U8 = WM4_VERSION_MAJOR;
    Version.Version_X.Minor_U8 = WM4_VERSION_MINOR;
    Version.Version_X.Build_U16 = WM4_VERSION_BUILD;
    printk(KERN_INFO PFX "GenLock Driver Version: %d.%d.%d\n", WM4_VERSION_MAJOR, WM4_VERSION_MINOR,
           WM4_VERSION_BUILD);
    Res = (long)copy_to_user(pArg, &Version, sizeof(Version));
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
    Res = (long)copy_from_user(&Reset, pArg, 1);
    if (Res) {
      COPY_FAIL(Fn, "IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION", "copy_from_user", Res);
      return -EFAULT;
    }
    spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
    pGlk->LiveInfo_X.Reset_U8 = Reset;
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
    spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
    R1 = Glk_Read(pBoard, 1);
    R0 = Glk_Read(pBoard, 0);
    Status.Reg2_U8 = Glk_Read(pBoard, 2);
    Status.Reg3_U8 = Glk_Read(pBoard, 3);
    Status.Reg6_U8 = Glk_Read(pBoard, 6);
    spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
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
  WM4_ENTERED(pGlk ? pGlk->pBoard : NULL, long, Glk_IoControl(pFile, Cmd, Arg));
}

/* ---- timecode node ---- */

static ssize_t Ltc_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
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
  if (mutex_lock_interruptible(&pLtc->LockTCGen)) {
    printk(KERN_ERR PFX "%s : mutex_lock_interruptible has been interrupted\n", __func__);
    return -EINTR;
  }
  for (i = 0; i < TIMECODE_RECORD_SIZE; i++)
    Wr8(pLtc->pBoard, WM4_REG_TC_GENERATE + i, pRecord[i]);
  mutex_unlock(&pLtc->LockTCGen);
  return TIMECODE_RECORD_SIZE;
}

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
    Wr8(pBoard, WM4_REG_TC_READY, 1);
    for (i = 0; i < TIMECODE_RECORD_SIZE; i++)
      pRecord[i] = Rd8(pBoard, WM4_REG_TC_DECODED + i);
    pRecord[TIMECODE_RECORD_SIZE] = 0;
    pLtc->LiveInfo_X.LastStatus_U32 = Rd16(pBoard, WM4_REG_TC_STATUS);
    Spurious = Rd8(pBoard, WM4_REG_TC_SPURIOUS);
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
  Wr8(pBoard, WM4_REG_TC_READY, 1);
Out:
  mutex_unlock(&pLtc->LockTCDec);
  return Sts;
}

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
    if (Reset)
      memset(&pLtc->LiveInfo_X, 0, sizeof(pLtc->LiveInfo_X));
    return 0;
  }
  case IOCTL_TIMECODE_SETUPDEVICE: {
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
  WM4_ENTERED(pRam ? pRam->pBoard : NULL, long, Comram_IoControl(pFile, Cmd, Arg));
}
