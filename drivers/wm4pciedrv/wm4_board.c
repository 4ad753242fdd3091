/*
 * PCIe I/O board driver: the module, the PCI probe and removal, the board's
 * lifetime under open nodes and the sub-devices' nodes (see wm4_logic.h).
 */
#include "wm4_private.h"

/* Binds a PCI board to a set of character devices and takes it apart again while nodes may still
   be open. WM4_Load prepares the class, the minors and the node operations, then registers the PCI
   driver, whose probe maps the BAR, opens the interrupt handler and publishes the board in
   gpWm4Board. Opens reach the board through Wm4_OpenBoard, which takes a reference and the read
   side of the use lock. Removal unpublishes the board, sets Gone, takes the write side and drops
   the binding's reference, so whoever lets go last frees the structure. */
#define WM4_REMOVE_TRIES 200    /* 10 ms waits for a running handler at remove */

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
/* First number of the range WM4_Load reserves; a node's number is this one plus its WM4_MINOR_
   value, so genlock0 is base minor + 8. */
static dev_t gWm4Devt;
static Wm4FileOps gWm4Fops;
/* The bound board, found by the nodes' open; NULL once removal began. */
static DEFINE_MUTEX(gWm4BoardLock);
static Wm4Board *gpWm4Board;

/* ---- lifetime under open nodes ---- */

static void Wm4_Free(struct kref *pRef)
{
  /* Runs when the last reference goes, either at the end of removal or at a later release of a
     node. The magic is cleared first because WM4Irq and Wm4_Map use it to recognise a live board. */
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
  /* Gone is tested only with the lock held: a caller that waited behind the removal gets the lock
     after up_write and must still see that the registers are unmapped. On -ENODEV the lock is
     already dropped, so Wm4_Leave must not follow. */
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
  /* The NULL test comes first because the pointer of a sub-device that was not added is NULL too
     and would otherwise match. */
  return pCdev && (pCdev == pBoard->pBaseCdev || pCdev == pBoard->Uart_X.pCdev || pCdev == pBoard->Glk_X.pCdev ||
                   pCdev == pBoard->Ltc_X.pCdev || pCdev == pBoard->Comram_X.pCdev);
}

Wm4Board *Wm4_OpenBoard(struct inode *pInode)
{
  Wm4Board *pBoard;

  /* The lock makes lookup and kref_get one step. Removal clears gpWm4Board under it before
     dropping its own reference, so a board found here still has a count above zero. */
  mutex_lock(&gWm4BoardLock);
  pBoard = gpWm4Board;
  if (pBoard && Wm4_OwnsCdev(pBoard, pInode->i_cdev))
    kref_get(&pBoard->Ref_X);
  else
    pBoard = NULL;
  mutex_unlock(&gWm4BoardLock);
  /* Entered outside the mutex, since down_read can wait for a whole removal. If the board went
     away in between, the reference just taken is returned and the caller gets NULL with nothing
     held; otherwise it owes both a Wm4_Leave and, later, a Wm4_Put. */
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
    /* A cdev that was never added is freed here, and the pointer is reset so that a later
       Wm4_DelCdev finds nothing to delete. */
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
  /* device_create reports failure as an error pointer, not NULL. It is replaced by NULL because
     Sub_RemoveNode takes any other value for a node to destroy. */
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

  /* The state is set up before Sub_AddNode because the board is already published and the node can
     be opened as soon as it is added. */
  pGlk->pBoard = pBoard;
  atomic_set(&pGlk->Event, 0);
  atomic_set(&pGlk->OpenCount, 0);
  init_waitqueue_head(&pGlk->VcntWaitQueue);
  spin_lock_init(&pGlk->IoAccessLock);
  Glk_ResetInfo(pGlk);
  if (Sub_AddNode(pBoard, &pGlk->pCdev, &pGlk->CdevAdded_U8, &pGlk->pNode, gWm4Fops.pGenlock, WM4_MINOR_GENLOCK,
                  WZD_GENLOCK_NAME "0"))
    return -1;
  /* Set last: WM4Irq calls WM4GlkIrq only when this is 1, so the handler never meets an
     uninitialised lock or wait queue. */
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
    /* Probed_U8 stays 0 on this path, so WM4LtcModuleRemove returns early and does not destroy the
       mutexes a second time. */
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
  /* Also serves a probe that stopped halfway: kzalloc left the untouched entries NULL, and they
     are skipped. */
  for (i = 0; i < WM4_NB_BAR; i++)
    if (pBoard->Bar_X[i].pVirt) {
      iounmap(pBoard->Bar_X[i].pVirt);
      pBoard->Bar_X[i].pVirt = NULL;
    }
  pBoard->pRegs = NULL;
}

int wm4_pci_init(struct pci_dev *pDev, const struct pci_device_id *pId)
{
  /* The two tables are paired by index and need equal lengths: entry 8 writes 0x40 to offset 0x9,
     that is BAR offset 0x1C009. Offsets 0x3 and 0xB are left out. */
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
  /* dma_set_mask returns 0 on success, so the 32-bit mask is tried only after the 64-bit one is
     refused, and the probe fails only if both are. */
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
    /* The first mapped memory BAR becomes the register window, whatever its number; the count
       below then rejects a device with none or with more than one. */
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

  /* The line is shared, so the handler may be called for another device from here on. IsrState is
     still 0, which makes WM4Irq answer IRQ_NONE without touching the registers. */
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
  /* The read just before pushes the posted setup writes out to the board, so they arrive ahead of
     the reset, which is then held for at least 5 ms. */
  Wr8(pBoard, WM4_REG_IO_RESET, 1);
  msleep(5);
  Wr8(pBoard, WM4_REG_IO_RESET, 0);

  /* Old events are acknowledged while the handler is still closed, so that it does not start on
     sources left from before the reset. */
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
  /* Published only after the last step that can fail the probe. No open can hold a reference yet
     when an error path runs, which is why that path may kfree the board directly. */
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
  /* Sub-devices after a failed one are not tried: without genlock there is no timecode0 or comram0
     either. Their Probed_U8 stays 0, so removal skips them. Returning 0 keeps the device bound, so
     wm4_pci_remove still runs for the rest. */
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

/* The labels fall through and undo the steps in reverse; each jump enters just below the step that
   failed. The interrupt is freed before the BAR is unmapped because the handler reads registers. */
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
  /* Must precede both the wake-ups and the write lock, so that operations entering from now on get
     -ENODEV. */
  atomic_set(&pBoard->Gone, 1);
  /* The wait queue is initialised only by the sub-device's probe, hence the test before waking it. */
  if (pBoard->Glk_X.Probed_U8)
    wake_up_interruptible(&pBoard->Glk_X.VcntWaitQueue);
  if (pBoard->Uart_X.Probed_U8)
    wake_up_interruptible(&pBoard->Uart_X.EventWaitQueue);
  /* Waits until every operation inside Wm4_Enter and Wm4_Leave has ended; from here to up_write no
     node operation touches the board. */
  down_write(&pBoard->UseLock_X);
  WM4ComramModuleRemove(pBoard);
  WM4LtcModuleRemove(pBoard);
  WM4GlkModuleRemove(pBoard);
  WM4UartModuleRemove(pBoard);
  wm4_disable_ints(pBoard, WM4_INT_ALL);
  Wr16(pBoard, WM4_REG_INT_ACK, WM4_INT_ALL);
  /* Closes the handler by moving IsrState from 1 to 0. A result of 2 means it is running, so the
     exchange is retried after a sleep, for about 2 seconds at most (200 x 10 ms); then the state
     is forced to 0. */
  for (Try = 0; atomic_cmpxchg(&pBoard->IsrState, 1, 0) == 2 && Try < WM4_REMOVE_TRIES; Try++)
    msleep(10);
  atomic_set(&pBoard->IsrState, 0);
  Wr16(pBoard, WM4_REG_INT_ACK, WM4_INT_ALL);
  if (pBoard->IrqRequested_U8) {
    /* free_irq waits for a handler still running on another CPU, so it has to come before
       Board_Unmap. */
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
  /* Released before Wm4_Put, which may free the structure that contains this lock. Callers waiting
     in Wm4_Enter now get in, see Gone and leave. */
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
  /* Copied before the driver is registered, because pci_register_driver can call the probe at once
     and the probe hands these tables to the character devices. */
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
  /* NULL tells WM4_Unload that the load did not succeed and there is nothing to undo. */
  gpWm4Class = NULL;
  return Sts;
}

void WM4_Unload(void)
{
  printk(KERN_INFO PFX "unloaded\n");
  if (!gpWm4Class)
    return;
  /* Goes first: it runs wm4_pci_remove for a bound board, which still needs the class and the
     device numbers to destroy its nodes. */
  pci_unregister_driver(&gWm4PciDriver);
  unregister_chrdev_region(gWm4Devt, WM4_NB_MINOR);
  class_destroy(gpWm4Class);
  gpWm4Class = NULL;
}
