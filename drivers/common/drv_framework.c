/*
 * Framework shared by the modules of the older board (see drv_framework.h).
 */
#include "drv_framework.h"

#define CM "Cm> "

/* Given by the build (kept out of the code for reproducible objects). */
#ifndef WZD_BUILD_DATE
#define WZD_BUILD_DATE "unknown"
#endif
#ifndef WZD_BUILD_TIME
#define WZD_BUILD_TIME "unknown"
#endif

static const char *ZoneKind(const DriverZone *pZone) { return pZone->IoSpace_U8 ? "I/O" : "MEM"; }

/* Builds everything in a fixed order: device array, chrdev region, class, nodes, zones, interrupt,
   then timer and tasklets. Each finished step leaves a flag, count or pointer in pState, and on
   failure DRIVER_ReleaseResource reads those marks to undo just what was done. Returns 0, a
   positive errno for the checks and allocations made here, or the negative status of the kernel
   call that failed. */
int DRIVER_Init(const DriverDescriptor *pDesc, DriverState *pState)
{
  int Sts = 0;
  unsigned int i;

  if (!pDesc || !pState)
    return EINVAL;
  if (!pDesc->pClassName || !pDesc->pDeviceBaseName || !pDesc->pFileOps || pDesc->NbDevice == 0)
    return EINVAL;

  /* Cleanup relies on these zeros, since a stale flag or pointer would make it release something
     never acquired. It also means that pState must not still hold live resources on entry, as
     their handles would be lost. The EINVAL returns above leave pState untouched. */
  memset(pState, 0, sizeof(*pState));
  pState->pOwnerContext = pDesc->pOwnerContext;
  pState->pClassName = pDesc->pClassName;
  pState->Irq = -1;

  pState->pDriverDeviceState = kzalloc(sizeof(DriverDeviceState) * pDesc->NbDevice, GFP_KERNEL);
  printk(KERN_INFO CM "Allocate device array for %d device(s) at 0x%p\n", pDesc->NbDevice,
         pState->pDriverDeviceState);
  if (!pState->pDriverDeviceState) {
    Sts = ENOMEM;
    goto Fail;
  }

  Sts = alloc_chrdev_region(&pState->FirstDevice, pDesc->FirstMinor, pDesc->NbDevice, pDesc->pDeviceBaseName);
  if (Sts) {
    printk(KERN_ERR CM "Failed to allocate chrdev region (%d)\n", Sts);
    goto Fail;
  }
  pState->ChrdevAllocated_U8 = 1;
  /* Set after the region exists, so a failure before this point leaves a count of 0 and the
     per-device cleanup loop does nothing. */
  pState->NbDevice = pDesc->NbDevice;
  printk(KERN_INFO CM "Alloc %d chrdev for '%s' Id 0x%08X\n", pDesc->NbDevice, pDesc->pDeviceBaseName,
         (u32)pState->FirstDevice);

  pState->pClass = WZD_CLASS_CREATE(pDesc->pClassName);
  if (IS_ERR(pState->pClass)) {
    Sts = (int)PTR_ERR(pState->pClass);
    /* Cleanup tests pClass against NULL, so an encoded error pointer left here would be passed to
       class_destroy. */
    pState->pClass = NULL;
    printk(KERN_ERR CM "failed to register device class (%d)\n", Sts);
    goto Fail;
  }
  printk(KERN_INFO CM "Create class '%s' at 0x%p\n", pDesc->pClassName, pState->pClass);

  for (i = 0; i < pDesc->NbDevice; i++) {
    DriverDeviceState *pDev = &pState->pDriverDeviceState[i];
    pDev->pOwnerContext = pDesc->pOwnerContext;
    /* Minors run consecutively from FirstMinor: with FirstMinor 0 and NbDevice 2, the entries get
       minors 0 and 1 and names ending in 0 and 1. DRIVER_GetDeviceNumberFromFile later recovers
       the index from that suffix. */
    pDev->DeviceNumber = pState->FirstDevice + i;
    pDev->Major = MAJOR(pDev->DeviceNumber);
    pDev->Minor = MINOR(pDev->DeviceNumber);
    mutex_init(&pDev->Mutex_X);
    pDev->MutexInit_U8 = 1;
    snprintf(pDev->pName, sizeof(pDev->pName), "%s%d", pDesc->pDeviceBaseName, i);
    cdev_init(&pDev->Cdev_X, pDesc->pFileOps);
    pDev->Cdev_X.owner = THIS_MODULE;
    printk(KERN_INFO CM "Init cdev[%d] Id 0x%08X Mj %d Mn %d '%s'\n", i, (u32)pDev->DeviceNumber, pDev->Major,
           pDev->Minor, pDev->pName);
    /* The cdev goes live before device_create announces the node, so a program that reacts to the
       new node finds a driver behind it. From here on an open can arrive. */
    Sts = cdev_add(&pDev->Cdev_X, pDev->DeviceNumber, 1);
    printk(KERN_INFO CM "Add cdev[%d] (%d)\n", i, Sts);
    if (Sts)
      goto Fail;
    pDev->CdevAdded_U8 = 1;
    pDev->pDevice = device_create(pState->pClass, NULL, pDev->DeviceNumber, pDesc->pOwnerContext, "%s",
                                  pDev->pName);
    if (IS_ERR(pDev->pDevice)) {
      Sts = (int)PTR_ERR(pDev->pDevice);
      /* As with the class, cleanup treats a non-NULL pDevice as a created device, so the error
         pointer has to go. */
      pDev->pDevice = NULL;
      printk(KERN_ERR CM "Failed to create device (%d)\n", Sts);
      goto Fail;
    }
    printk(KERN_INFO CM "Create device[%d] (0x%p)\n", i, pDev->pDevice);
  }
  printk(KERN_INFO CM "Device context created at 0x%p\n", pDesc->pOwnerContext);

  if (pDesc->NbZone) {
    pState->ppZoneVirtualAddress = kzalloc(sizeof(void *) * pDesc->NbZone, GFP_KERNEL);
    pState->pZone = kzalloc(sizeof(DriverZone) * pDesc->NbZone, GFP_KERNEL);
    /* Either allocation may have failed alone; cleanup frees whichever succeeded. NbZone is still
       0 here, which keeps the unmap loop from indexing a missing array. */
    if (!pState->ppZoneVirtualAddress || !pState->pZone) {
      Sts = ENOMEM;
      goto Fail;
    }
    pState->NbZone = pDesc->NbZone;
    printk(KERN_INFO CM "Map and allocate resource for %d zone\n", pDesc->NbZone);
    for (i = 0; i < pDesc->NbZone; i++) {
      const DriverZone *pZone = &pDesc->pZone[i];
      /* The state keeps its own copy of the zones, so the caller's array need not outlive this
         call; cleanup and DRIVER_SkelMMap work from the copy. */
      pState->pZone[i] = *pZone;
      /* An empty zone keeps its slot with a NULL address, so zone numbers stay the same as in the
         descriptor. */
      if (pZone->Length_U32 == 0)
        continue;
      /* Port ranges have no memory mapping to create: their address entry stays NULL and cleanup
         skips iounmap for them. */
      if (pZone->IoSpace_U8) {
        printk(KERN_INFO CM "Map[%d] 0x%08X %s B from 0x%p in I/O space->MUST be made in api lib\n", i,
               pZone->Length_U32, ZoneKind(pZone), (void *)(uintptr_t)pZone->Base_U32);
        continue;
      }
      pState->ppZoneVirtualAddress[i] = ioremap(pZone->Base_U32, pZone->Length_U32);
      if (!pState->ppZoneVirtualAddress[i]) {
        printk(KERN_ERR CM "Map[%d] 0x%08X %s B from 0x%p ERROR -> 0x%p (%d)\n", i, pZone->Length_U32,
               ZoneKind(pZone), (void *)(uintptr_t)pZone->Base_U32, NULL, ENOMEM);
        Sts = ENOMEM;
        goto Fail;
      }
      printk(KERN_INFO CM "Map[%d] 0x%08X %s B from 0x%p -> 0x%p\n", i, pZone->Length_U32, ZoneKind(pZone),
             (void *)(uintptr_t)pZone->Base_U32, pState->ppZoneVirtualAddress[i]);
    }
  }

  pState->Irq = pDesc->Irq;
  atomic_set(&pState->AtomicIsrDisableAccess, 0);
  if (pDesc->Irq != -1 && pDesc->pIsr) {
    printk(KERN_DEBUG CM "Setup isr for irq %d (%d)\n", pDesc->Irq, pDesc->Irq);
    /* pOwnerContext is the cookie handed to the handler, and free_irq must be given the same
       pointer to find it. Flags of 0 ask for an unshared line. */
    Sts = request_irq((unsigned int)pDesc->Irq, pDesc->pIsr, 0, pDesc->pDeviceBaseName, pDesc->pOwnerContext);
    if (Sts)
      goto Fail;
    pState->IrqRequested_U8 = 1;
  }

  printk(KERN_INFO CM "Init wait queue\n");
  init_waitqueue_head(&pState->DeviceInterruptWaitQueue_X);
  pState->TimerPeriodMs = pDesc->TimerPeriodMs;

  if (pDesc->TimerPeriodMs && pDesc->pTimerHandler) {
    printk(KERN_INFO CM "Init %d ms timer\n", pDesc->TimerPeriodMs);
    /* Prepares the timer without starting it; nothing in this function arms it, and TimerPeriodMs
       is just stored for whoever does. */
    timer_setup(&pState->Timer_X, pDesc->pTimerHandler, 0);
    pState->TimerOn_U8 = 1;
  }
  if (pDesc->pReadTasklet) {
    printk(KERN_INFO CM "Init read tasklet\n");
    tasklet_init(&pState->ReadTasklet_X, pDesc->pReadTasklet, (unsigned long)pDesc->pOwnerContext);
    pState->ReadTaskletOn_U8 = 1;
  }
  if (pDesc->pWriteTasklet) {
    printk(KERN_INFO CM "Init write tasklet\n");
    tasklet_init(&pState->WriteTasklet_X, pDesc->pWriteTasklet, (unsigned long)pDesc->pOwnerContext);
    pState->WriteTaskletOn_U8 = 1;
  }
  return 0;

Fail:
  printk(KERN_ERR CM "Error %d/0x%08X in init process->Cleanup\n", Sts, (u32)Sts);
  DRIVER_ReleaseResource(pState);
  return Sts;
}

/* Stops the asynchronous sources first (interrupt, timer, tasklets), then removes nodes, class,
   mappings and numbers, and frees the arrays last because the loops above still read them. Each
   mark is cleared once handled, so it copes with a half-built state and a second call finds
   nothing to do. DRIVER_SkelFree depends on this after a failed DRIVER_Init, which has already
   cleaned up once. */
int DRIVER_ReleaseResource(DriverState *pState)
{
  unsigned int i;

  if (!pState)
    return EINVAL;

  if (pState->IrqRequested_U8) {
    int Try = 0;
    int Prev;
    printk(KERN_INFO CM "Leave Isr\n");
    /* The exchange writes 0 if the value was 1 and otherwise just reports what it found. A value
       of 2 makes the loop wait and try again, at most 200 times with sleeps of 10 ms, so about 2
       seconds or somewhat more. After that teardown goes on regardless. The sleeping means this
       must run in process context. */
    Prev = atomic_cmpxchg(&pState->AtomicIsrDisableAccess, 1, 0);
    while (Prev == 2 && Try < 200) {
      Try++;
      printk(KERN_INFO CM "Exit isr try %d\n", Try);
      msleep(10);
      Prev = atomic_cmpxchg(&pState->AtomicIsrDisableAccess, 1, 0);
    }
    printk(KERN_INFO CM "Free interrupt %d handler\n", pState->Irq);
    /* The line is left disabled: enabling a line whose handler is gone starts
     * it up with no handler (kernel warnings); the next request of the line
     * starts it afresh. */
    if (pState->Irq != -1)
      disable_irq((unsigned int)pState->Irq);
    /* free_irq also waits for a handler still running on another CPU, so past this line the
       handler no longer touches the state. */
    free_irq((unsigned int)pState->Irq, pState->pOwnerContext);
    pState->IrqRequested_U8 = 0;
  }

  if (pState->TimerOn_U8) {
    printk(KERN_INFO CM "Delete timer\n");
    WZD_DEL_TIMER_SYNC(&pState->Timer_X);
    pState->TimerOn_U8 = 0;
  }
  if (pState->ReadTaskletOn_U8) {
    printk(KERN_INFO CM "Kill read tasklet\n");
    /* Waits for a scheduled run to finish. The interrupt and timer are shut down earlier so that
       they cannot schedule the tasklet again after this. */
    tasklet_kill(&pState->ReadTasklet_X);
    pState->ReadTaskletOn_U8 = 0;
  }
  if (pState->WriteTaskletOn_U8) {
    printk(KERN_INFO CM "Kill write tasklet\n");
    tasklet_kill(&pState->WriteTasklet_X);
    pState->WriteTaskletOn_U8 = 0;
  }

  if (pState->pDriverDeviceState) {
    for (i = 0; i < pState->NbDevice; i++) {
      DriverDeviceState *pDev = &pState->pDriverDeviceState[i];
      if (pDev->pDevice || pDev->CdevAdded_U8)
        printk(KERN_INFO CM "Destroy and delete device[%d] Id 0x%08X Mj %d Mn %d \n", i, (u32)pDev->DeviceNumber,
               pDev->Major, pDev->Minor);
      /* Undoes creation in reverse: the node goes before its cdev, and the class has to survive
         until the loop has destroyed its last device. */
      if (pDev->pDevice && pState->pClass) {
        device_destroy(pState->pClass, pDev->DeviceNumber);
        pDev->pDevice = NULL;
      }
      if (pDev->CdevAdded_U8) {
        cdev_del(&pDev->Cdev_X);
        pDev->CdevAdded_U8 = 0;
      }
      if (pDev->MutexInit_U8) {
        mutex_destroy(&pDev->Mutex_X);
        pDev->MutexInit_U8 = 0;
      }
    }
  }
  if (pState->pClass) {
    printk(KERN_INFO CM "Unregister class '%s'\n", pState->pClassName ? pState->pClassName : "NULL");
    printk(KERN_INFO CM "Destroy class\n");
    class_destroy(pState->pClass);
    pState->pClass = NULL;
  }

  /* NbZone is nonzero only when both zone arrays were allocated, so indexing them here needs no
     further check. If mapping stopped halfway, the remaining entries are zero and are passed over. */
  for (i = 0; i < pState->NbZone; i++) {
    const DriverZone *pZone = &pState->pZone[i];
    void __iomem *pVirt = pState->ppZoneVirtualAddress[i];
    printk(KERN_INFO CM "Unmap[%d/%d] Add %X:%p\n", i, pState->NbZone, pZone->Length_U32, pVirt);
    if (pZone->Length_U32 && pZone->IoSpace_U8) {
      printk(KERN_INFO CM "Unmap 0x%08X %s B at 0x%p in I/O space->MUST be made in api lib\n", pZone->Length_U32,
             ZoneKind(pZone), (void *)(uintptr_t)pZone->Base_U32);
    } else if (pZone->Length_U32 && pVirt) {
      printk(KERN_INFO CM "Unmap 0x%08X %s B at 0x%p\n", pZone->Length_U32, ZoneKind(pZone), pVirt);
      iounmap(pVirt);
    }
    pState->ppZoneVirtualAddress[i] = NULL;
  }
  pState->NbZone = 0;
  if (pState->ppZoneVirtualAddress) {
    printk(KERN_INFO CM "Free ppZoneVirtualAddress\n");
    kfree(pState->ppZoneVirtualAddress);
    pState->ppZoneVirtualAddress = NULL;
  }
  if (pState->pZone) {
    printk(KERN_INFO CM "Free pZone\n");
    kfree(pState->pZone);
    pState->pZone = NULL;
  }

  /* Must come before NbDevice is reset below, because the region is returned with the same count
     it was allocated with. */
  if (pState->ChrdevAllocated_U8 && pState->NbDevice) {
    printk(KERN_INFO CM "Unregister %d chrdev\n", pState->NbDevice);
    unregister_chrdev_region(pState->FirstDevice, pState->NbDevice);
    pState->ChrdevAllocated_U8 = 0;
  }
  pState->NbDevice = 0;

  if (pState->pDriverDeviceState) {
    printk(KERN_INFO CM "Free pDriverDeviceState\n");
    kfree(pState->pDriverDeviceState);
    pState->pDriverDeviceState = NULL;
  }
  return 0;
}

/* Maps physical memory into a process, but only inside one configured memory zone. The mmap offset
   is taken as the physical address itself, not as an offset into a zone. Returns 0, a positive
   EINVAL when the request is refused, or the negative status of remap_pfn_range; DRIVER_SkelMMap
   evens out the sign. */
int DRIVER_MMap(unsigned int NbZone, const DriverZone *pZone, struct vm_area_struct *pVma)
{
  u64 Phys;
  u64 Size;
  int Found = -1;
  unsigned int i;
  int Sts;

  if (!pVma || (NbZone && !pZone))
    return EINVAL;
  /* Widened before the shift so that no high address bits are lost where unsigned long has 32
     bits. */
  Phys = (u64)pVma->vm_pgoff << PAGE_SHIFT;
  Size = (u64)(pVma->vm_end - pVma->vm_start);
  for (i = 0; i < NbZone; i++) {
    printk(KERN_INFO CM "Check map[%d]: 0x%08X:0x%p TargetPhys 0x%p\n", i, pZone[i].Length_U32,
           (void *)(uintptr_t)pZone[i].Base_U32, (void *)(uintptr_t)Phys);
    /* The first memory zone containing the start address wins. The sum is done in 64 bits because
       a zone may end exactly at 4 GiB: 0xFFFFF000 + 0x1000 would wrap to 0 in 32 bits and match
       nothing. */
    if (pZone[i].Length_U32 && !pZone[i].IoSpace_U8 && Phys >= pZone[i].Base_U32 &&
        Phys < (u64)pZone[i].Base_U32 + pZone[i].Length_U32) {
      Found = (int)i;
      break;
    }
  }
  if (Found < 0) {
    printk(KERN_ERR CM "MEM region is not mapped\n");
    return EINVAL;
  }
  /* The whole range must fit in the zone that holds its start, even if another zone follows
     directly. With base 0xD0000000 and length 0x2000, a start of 0xD0001000 allows 0x1000 bytes;
     asking for 0x2000 would end at 0xD0003000 and is refused. */
  if (Phys + Size > (u64)pZone[Found].Base_U32 + pZone[Found].Length_U32) {
    printk(KERN_ERR CM "Cannot map so much (0x%08X/0x%08X) !!!\n", (u32)Size, pZone[Found].Length_U32);
    return EINVAL;
  }
  /* VM_DONTEXPAND matters for the check above: without it mremap could grow the mapping past the
     size that was verified. VM_IO and VM_DONTDUMP keep core dumps from reading device memory. */
  WZD_VM_FLAGS_SET(pVma, VM_LOCKED | VM_IO | VM_DONTEXPAND | VM_DONTDUMP);
  /* Uncached, so that accesses reach the device rather than a CPU cache line. */
  pVma->vm_page_prot = pgprot_noncached(pVma->vm_page_prot);
  Sts = remap_pfn_range(pVma, pVma->vm_start, (unsigned long)(Phys >> PAGE_SHIFT), (unsigned long)Size,
                        pVma->vm_page_prot);
  printk(KERN_INFO CM "Map(0x%08lX,0x%08lX,0x%08X)->%d\n", pVma->vm_start, pVma->vm_pgoff, (u32)Size, Sts);
  return Sts;
}

/* Derives the device index from the name of the opened node: the base name followed by exactly one
   digit below NbDevice. With base "dev" and NbDevice 4, "dev2" gives 2, while "dev4", "dev12" and
   "dev" give -1. Renamed nodes are therefore rejected, and indices above 9 cannot be recognised. */
int DRIVER_GetDeviceNumberFromFile(struct file *pFile, const char *pBaseName, unsigned int NbDevice)
{
  char pName[DRIVER_MAX_NAME];
  size_t BaseLen;
  size_t NameLen;

  if (!pFile || !pBaseName || !pFile->f_path.dentry)
    return -1;
  snprintf(pName, sizeof(pName), "%s", WZD_FILE_NODE_NAME(pFile));
  BaseLen = strlen(pBaseName);
  NameLen = strlen(pName);
  if (NameLen == BaseLen + 1 && strncmp(pName, pBaseName, BaseLen) == 0 && pName[BaseLen] >= '0' &&
      pName[BaseLen] <= '9' && (unsigned int)(pName[BaseLen] - '0') < NbDevice)
    return pName[BaseLen] - '0';
  printk(KERN_WARNING CM "DRIVER_GetDeviceNumberFromFile: '%s' len %d/%d (%d)\n", pName, (int)BaseLen,
         (int)NameLen, -1);
  return -1;
}

/* Reads up to DRIVER_FPGA_MAX_SIZE bytes of a file into pBuffer; returns the count, or a
 * negative kernel error, or -EIO when the file gives nothing. */
static long ReadFpgaFile(const char *pPath, u8 *pBuffer)
{
  struct file *pFile;
  loff_t Pos = 0;
  long Total = 0;

  pFile = filp_open(pPath, O_RDONLY, 0);
  if (IS_ERR(pFile))
    return PTR_ERR(pFile);
  /* A read may return fewer bytes than requested, so it repeats until the buffer is full or a read
     returns nothing or an error; kernel_read advances Pos. */
  while (Total < DRIVER_FPGA_MAX_SIZE) {
    ssize_t Got = kernel_read(pFile, pBuffer + Total, DRIVER_FPGA_MAX_SIZE - Total, &Pos);
    if (Got <= 0)
      break;
    Total += Got;
  }
  filp_close(pFile, NULL);
  return Total > 0 ? Total : -EIO;
}

/* Loads one or two FPGAs bit by bit through a parallel control port. All files are read into
   memory before the first port write, so a missing file leaves the hardware unconfigured rather
   than half loaded. Different errno values tell the stages apart: ENODEV after the config pulse,
   ENOSPC when the status signal drops, EMLINK for conf_done too early and ESPIPE for too late. */
int DRIVER_DownloadFpga(const FpgaDownloadRequest *pReq)
{
  u8 *ppBuffer[DRIVER_MAX_FPGA] = {NULL, NULL};
  long pLength[DRIVER_MAX_FPGA] = {0, 0};
  long Count = 0;
  int Sts = 0;
  int k;
  long j;
  u8 Status;

  if (!pReq || pReq->NbFpga_U8 < 1 || pReq->NbFpga_U8 > DRIVER_MAX_FPGA)
    return EINVAL;

  for (k = 0; k < pReq->NbFpga_U8; k++) {
    /* Zeroed, so that nothing left in memory can ever reach an FPGA. */
    ppBuffer[k] = vzalloc(DRIVER_FPGA_MAX_SIZE);
    if (!ppBuffer[k]) {
      Sts = -ENOMEM;
      goto Fail;
    }
  }
  for (k = 0; k < pReq->NbFpga_U8; k++) {
    /* The path field may fill its array without a terminator, hence the extra byte and the
       explicit zero. */
    char pPath[sizeof(pReq->ppPath[0]) + 1];
    memcpy(pPath, pReq->ppPath[k], sizeof(pReq->ppPath[0]));
    pPath[sizeof(pReq->ppPath[0])] = 0;
    pLength[k] = ReadFpgaFile(pPath, ppBuffer[k]);
    if (pLength[k] == -EIO) {
      Sts = EIO;
      goto Fail;
    }
    if (pLength[k] < 0) {
      Sts = (int)pLength[k];
      goto Fail;
    }
    /* Either file's length will do, because unequal lengths are refused below before Count is
       used. */
    Count = pLength[k];
  }
  /* The FPGAs are clocked together: bitstreams of different lengths cannot be sent. */
  if (pReq->NbFpga_U8 == 2 && pLength[0] != pLength[1]) {
    printk(KERN_ERR CM "ZOLT_DownloadFpga: bitstreams of different lengths (%ld/%ld)\n", pLength[0], pLength[1]);
    Sts = EINVAL;
    goto Fail;
  }

  /* Repeating the same write holds the port level for a while: first everything low, then the
     config value, which forms the pulse that starts configuration. */
  for (k = 0; k < 10; k++)
    outb(0, pReq->ControlPort_U16);
  for (k = 0; k < 50; k++)
    outb(pReq->ConfigValue_U8, pReq->ControlPort_U16);
  Status = inb(pReq->StatusPort_U16);
  if (!(Status & pReq->NStatusMask_U8)) {
    printk(KERN_ERR CM "ZOLT_DownloadFpga: Status signal not high or conf_done not low after the config pulse "
                       "(0x%X)\n",
           Status);
    Sts = ENODEV;
    goto Fail;
  }

  for (j = 0; j < Count; j++) {
    unsigned int Mask;
    /* Bits go out lowest first: 0x05 is sent as 1,0,1,0,0,0,0,0. With two FPGAs, bit n of both
       bitstreams travels in the same port write, each on its own data line. */
    for (Mask = 1; Mask <= 0x80; Mask <<= 1) {
      u8 Value = pReq->ConfigValue_U8;
      for (k = 0; k < pReq->NbFpga_U8; k++)
        if (ppBuffer[k][j] & Mask)
          Value |= pReq->pDataBit_U8[k];
      outb(Value, pReq->ControlPort_U16);
      /* The data is set up with the clock low, the clock is raised with the data unchanged, then
         lowered again. The config value stays in every write, as dropping it would change the
         config lines in mid-download. */
      outb(Value | pReq->ClockBits_U8, pReq->ControlPort_U16);
      outb(Value, pReq->ControlPort_U16);
    }
    Status = inb(pReq->StatusPort_U16);
    if (!(Status & pReq->NStatusMask_U8)) {
      printk(KERN_ERR CM "ZOLT_DownloadFpga: Nstatus signal not high during the download (0x%X)\n", Status);
      Sts = ENOSPC;
      goto Fail;
    }
    /* Conf_done must be fully high after each of the last three bytes and fully low before them.
       For 100 bytes, indices 0 to 96 need it low and 97 to 99 need it high. Count is signed, so a
       file shorter than three bytes does not wrap the subtraction. */
    if (j >= Count - 3) {
      if ((Status & pReq->ConfDoneMask_U8) != pReq->ConfDoneMask_U8) {
        printk(KERN_ERR CM "ZOLT_DownloadFpga: Conf_done signal not high after the trigger for FPGA A (0x%X)\n",
               Status);
        Sts = ESPIPE;
        goto Fail;
      }
    } else if (Status & pReq->ConfDoneMask_U8) {
      printk(KERN_ERR CM "ZOLT_DownloadFpga: Conf_done signal not low before the trigger for FPGA B (0x%X)\n",
             Status);
      Sts = EMLINK;
      goto Fail;
    }
  }
  for (k = 0; k < DRIVER_MAX_FPGA; k++)
    vfree(ppBuffer[k]);
  return 0;

Fail:
  /* Drops all control lines, so the FPGAs are not left in the middle of a configuration. The
     buffers may be partly allocated here; vfree ignores NULL. */
  outb(0, pReq->ControlPort_U16);
  for (k = 0; k < DRIVER_MAX_FPGA; k++)
    vfree(ppBuffer[k]);
  return Sts;
}

/* Appends hex lines of 16 bytes to the string already in pOut, so pOut must hold a terminated
   string on entry; without a terminator nothing is written. A tail shorter than 16 bytes is left
   out. Returns the address after the last line written, which lets a caller continue from there:
   40 bytes at 0x100 give two lines and return 0x120. */
u32 DRIVER_DumpBuffer(u32 Length, const u8 *pBuffer, u32 DisplayAddress, char *pOut, size_t OutSize)
{
  u32 Offset;
  size_t Used;

  if (!pBuffer || !pOut || OutSize == 0)
    return DisplayAddress;
  Used = strnlen(pOut, OutSize);
  if (Used >= OutSize)
    return DisplayAddress;
  for (Offset = 0; Offset + 16 <= Length; Offset += 16) {
    const u8 *p = pBuffer + Offset;
    char pText[17];
    int i;
    int n;
    for (i = 0; i < 16; i++)
      pText[i] = p[i] < 0x20 ? '?' : (char)p[i];
    pText[16] = 0;
    n = snprintf(pOut + Used, OutSize - Used,
                 "%08X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %s\r\n",
                 DisplayAddress + Offset, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11],
                 p[12], p[13], p[14], p[15], pText);
    /* snprintf returns the length it wanted, so a result equal to the space left already means the
       line was cut, as the terminator needs a byte too. A full line takes 75 characters and hence
       76 bytes. */
    if (n < 0 || (size_t)n >= OutSize - Used) {
      pOut[Used] = 0; /* only whole lines */
      break;
    }
    Used += (size_t)n;
  }
  return DisplayAddress + Offset;
}

/* ---- module skeleton ---- */

int DRIVER_SkelCheckMagic(const DriverModule *pMod, const DriverContextHead *pHead)
{
  return pMod && pHead && pHead->MagicNumber_U32 == pMod->Magic_U32;
}

/* Common entry check for close, mmap and ioctl: turns a file back into its driver context and
   device index. BadContextErr lets the caller choose the error for a wrong or unconfigured
   context. pErr must be valid and is set on all paths; pDevIndex may be NULL. */
DriverContextHead *DRIVER_SkelFileContext(const DriverModule *pMod, struct file *pFile, int BadContextErr,
                                          int *pDevIndex, int *pErr)
{
  DriverContextHead *pHead;
  int Index;

  if (!pFile) {
    *pErr = -EINVAL;
    return NULL;
  }
  pHead = (DriverContextHead *)pFile->private_data;
  if (!DRIVER_SkelCheckMagic(pMod, pHead) || !pHead->pDeviceConfig_X) {
    *pErr = BadContextErr;
    return NULL;
  }
  Index = DRIVER_GetDeviceNumberFromFile(pFile, pMod->pBaseName, pMod->NbDevice);
  /* The index is checked against the live state as well as the module's count, because
     DRIVER_ReleaseResource clears both the array and NbDevice. */
  if (Index < 0 || !pHead->DriverState_X.pDriverDeviceState || (unsigned int)Index >= pHead->DriverState_X.NbDevice) {
    *pErr = -EACCES;
    return NULL;
  }
  if (pDevIndex)
    *pDevIndex = Index;
  *pErr = 0;
  return pHead;
}

/* Finds the context through the cdev embedded in the device entry, since private_data is not set
   yet, and stores it there for the later calls. Opening fails with -ENXIO until the module has
   filled in pDeviceConfig_X. */
int DRIVER_SkelOpen(const DriverModule *pMod, struct inode *pInode, struct file *pFile)
{
  DriverDeviceState *pNode;
  DriverContextHead *pHead;
  int Index;
  int Count;

  if (!pInode || !pFile || !pInode->i_cdev)
    return -EINVAL;
  pNode = container_of(pInode->i_cdev, DriverDeviceState, Cdev_X);
  pHead = (DriverContextHead *)pNode->pOwnerContext;
  if (!DRIVER_SkelCheckMagic(pMod, pHead) || !pHead->pDeviceConfig_X) {
    printk(KERN_ERR "%sOpen: instance %d created Sts %d\n", pMod->pPrefix, 0, -ENXIO);
    return -ENXIO;
  }
  Index = DRIVER_GetDeviceNumberFromFile(pFile, pMod->pBaseName, pMod->NbDevice);
  if (Index < 0) {
    printk(KERN_ERR "%sOpen: instance %d created Sts %d\n", pMod->pPrefix, atomic_read(&pHead->DriverState_X.OpenCount),
           -EACCES);
    return -EACCES;
  }
  pNode = &pHead->DriverState_X.pDriverDeviceState[Index];
  /* Records the first opener atomically. A second open is merely warned about and still succeeds,
     leaving the mark with the first file. */
  if (cmpxchg(&pNode->pInUseBy, NULL, (void *)pFile) != NULL)
    printk(KERN_WARNING "%sAnother process is accessing the device (pDev 0x%p)\n", pMod->pPrefix, pHead);
  pFile->private_data = pHead;
  Count = atomic_inc_return(&pHead->DriverState_X.OpenCount);
  if (pMod->OpenInfoLevel)
    printk(KERN_INFO "%sOpen: instance %d created Sts %d\n", pMod->pPrefix, Count, 0);
  else
    printk(KERN_DEBUG "%sOpen: instance %d created Sts %d\n", pMod->pPrefix, Count, 0);
  return 0;
}

/* Gives back what DRIVER_SkelOpen took. The in-use mark is cleared only if this file holds it:
   when A and then B open the node, closing B leaves A's mark in place. */
int DRIVER_SkelClose(const DriverModule *pMod, struct inode *pInode, struct file *pFile)
{
  DriverContextHead *pHead;
  DriverDeviceState *pNode;
  int Index = 0;
  int Err = 0;
  int Count;

  (void)pInode;
  pHead = DRIVER_SkelFileContext(pMod, pFile, -ENXIO, &Index, &Err);
  if (!pHead)
    return Err;
  pNode = &pHead->DriverState_X.pDriverDeviceState[Index];
  Count = atomic_dec_return(&pHead->DriverState_X.OpenCount);
  (void)cmpxchg(&pNode->pInUseBy, (void *)pFile, NULL);
  printk(KERN_DEBUG "%sClose: %d instance remains Sts %d\n", pMod->pPrefix, Count, 0);
  return 0;
}

int DRIVER_SkelMMap(const DriverModule *pMod, struct file *pFile, struct vm_area_struct *pVma)
{
  DriverContextHead *pHead;
  int Err = 0;
  int Sts;

  pHead = DRIVER_SkelFileContext(pMod, pFile, -ENXIO, NULL, &Err);
  if (!pHead)
    return Err;
  Sts = DRIVER_MMap(pHead->DriverState_X.NbZone, pHead->DriverState_X.pZone, pVma);
  /* The kernel takes a positive number from mmap as success: give it the negative form. */
  return Sts > 0 ? -Sts : Sts;
}

void DRIVER_SkelPrintConfig(const DriverModule *pMod, int WithFileName, int Irq, unsigned int NbZone,
                            const DriverZone *pZone, u8 DebugIo)
{
  unsigned int i;

  printk(KERN_INFO "%sSizeOf U8 %d U16 %d U32 %d U64 %d Ct %d/%d\n", pMod->pPrefix, (int)sizeof(u8),
         (int)sizeof(u16), (int)sizeof(u32), (int)sizeof(u64), 4, 4);
  if (WithFileName)
    printk(KERN_INFO "%sConfig values of %s:\n", pMod->pPrefix, pMod->pFileName);
  else
    printk(KERN_INFO "%sConfig values:\n", pMod->pPrefix);
  printk(KERN_INFO "%sInt      %03d\n", pMod->pPrefix, Irq);
  for (i = 0; i < NbZone; i++)
    printk(KERN_INFO "%s%s Base 0x%p Length 0x%08X\n", pMod->pPrefix, ZoneKind(&pZone[i]),
           (void *)(uintptr_t)pZone[i].Base_U32, pZone[i].Length_U32);
  printk(KERN_INFO "%sDebugIo    %s\n", pMod->pPrefix, DebugIo ? "True" : "False");
}

/* Gets from the embedded timer to its DriverState and from there to the owner context. It does not
   re-arm itself, so it fires once per arming. */
static void DRIVER_SkelTimer(struct timer_list *pTimer)
{
  DriverState *pState = from_timer(pState, pTimer, Timer_X);
  const DriverContextHead *pHead = (const DriverContextHead *)pState->pOwnerContext;
  const DriverModule *pMod = pHead ? pHead->pModule : NULL;

  if (DRIVER_SkelCheckMagic(pMod, pHead))
    printk(KERN_INFO "%s%sDeviceTimerTimeOutHandler TEST->DO NOT RE-ARM IT\n", pMod->pPrefix, pMod->pOpPrefix);
}

static void DRIVER_SkelReadTasklet(unsigned long Data)
{
  /* Data is the pOwnerContext that DRIVER_Init passed to tasklet_init. */
  const DriverContextHead *pHead = (const DriverContextHead *)Data;
  const DriverModule *pMod = pHead ? pHead->pModule : NULL;

  if (DRIVER_SkelCheckMagic(pMod, pHead))
    printk(KERN_INFO "%s%sReadDeviceTasklet\n", pMod->pPrefix, pMod->pOpPrefix);
}

/* Size covers the module's whole context, which must begin with a DriverContextHead. The zeroed
   memory lets DRIVER_SkelFree run at any later point, even before DRIVER_SkelInit. The caller owns
   the result and gives it back through DRIVER_SkelFree; NULL means out of memory. */
DriverContextHead *DRIVER_SkelAllocContext(const DriverModule *pMod, size_t Size)
{
  DriverContextHead *pHead;

  printk(KERN_INFO "%sVersion   (v) %d.%d.%d built %s %s\n", pMod->pPrefix, 1, 0, 0, WZD_BUILD_DATE,
         WZD_BUILD_TIME);
  pHead = kzalloc(Size, GFP_KERNEL);
  if (!pHead) {
    printk(KERN_ERR "%skzalloc failed->Cannot allocate device context\n", pMod->pPrefix);
    return NULL;
  }
  pHead->MagicNumber_U32 = pMod->Magic_U32;
  pHead->pModule = pMod;
  pHead->Version_X.Major_U8 = 1;
  pHead->Version_X.Minor_U8 = 0;
  pHead->Version_X.Build_U16 = 0;
  printk(KERN_INFO "%sDevice context at 0x%p Magic is 0x%08X\n", pMod->pPrefix, pHead, pHead->MagicNumber_U32);
  return pHead;
}

/* Fills a temporary descriptor from the module's constants and runs DRIVER_Init. The class name is
   kept by pointer, so pMod must outlive the context. On failure the resources are already released
   but pHead is not freed; that is left to DRIVER_SkelLoadFailed. */
int DRIVER_SkelInit(const DriverModule *pMod, DriverContextHead *pHead, const struct file_operations *pFops,
                    unsigned int NbZone, const DriverZone *pZone, int Irq, irq_handler_t pIsr)
{
  DriverDescriptor Desc;
  int Sts;

  memset(&Desc, 0, sizeof(Desc));
  Desc.pOwnerContext = pHead;
  Desc.pClassName = pMod->pClassName;
  Desc.pDeviceBaseName = pMod->pBaseName;
  Desc.NbDevice = pMod->NbDevice;
  Desc.FirstMinor = 0;
  Desc.pFileOps = pFops;
  Desc.NbZone = NbZone;
  Desc.pZone = pZone;
  Desc.Irq = Irq;
  Desc.pIsr = pIsr;
  Desc.TimerPeriodMs = 1000;
  Desc.pTimerHandler = DRIVER_SkelTimer;
  Desc.pReadTasklet = DRIVER_SkelReadTasklet;
  Sts = DRIVER_Init(&Desc, &pHead->DriverState_X);
  printk(KERN_INFO "%sDriver %s initialized (%d)\n", pMod->pPrefix, pMod->pBaseName, Sts);
  return Sts;
}

void DRIVER_SkelFree(DriverContextHead *pHead)
{
  const DriverModule *pMod = pHead->pModule;

  /* Comes first so that the interrupt handler, timer and tasklets have stopped before the module's
     own data and the context disappear. pFreeOwn must not free pHead itself, as that happens
     below. */
  DRIVER_ReleaseResource(&pHead->DriverState_X);
  if (pMod->pFreeOwn)
    pMod->pFreeOwn(pHead);
  printk(KERN_INFO "%sFree device context at 0x%p\n", pMod->pPrefix, pHead);
  kfree(pHead);
}

/* Frees the context and hands Status back unchanged, so a load routine can return the result
   directly. pHead is invalid afterwards. */
int DRIVER_SkelLoadFailed(DriverContextHead *pHead, int Status)
{
  printk(KERN_ERR "%sError %d/0x%08X in init process->Cleanup\n", pHead->pModule->pPrefix, Status, (u32)Status);
  DRIVER_SkelFree(pHead);
  return Status;
}

void DRIVER_SkelUnload(const DriverModule *pMod, DriverContextHead *pHead)
{
  printk(KERN_INFO "%sGoodbye cruel world ...\n", pMod->pPrefix);
  if (pHead)
    DRIVER_SkelFree(pHead);
}

/* Joins directory and file without adding a separator, so pDir must bring its own: "/lib/fw/" and
   "a.bin" make 13 characters and need a Size of at least 14. Returns a positive ENAMETOOLONG when
   the result does not fit. */
int DRIVER_SkelUcodePath(const DriverModule *pMod, char *pOut, size_t Size, const char *pDir, const char *pFile)
{
  int n = snprintf(pOut, Size, "%s%s", pDir ? pDir : "", pFile);
  if (n < 0 || (size_t)n >= Size) {
    if (pMod)
      printk(KERN_ERR "%sPath of %s too long\n", pMod->pPrefix, pFile);
    return ENAMETOOLONG;
  }
  return 0;
}

/* The word is read and discarded; copying it merely proves that the argument is readable before
   the command is logged. */
long DRIVER_SkelWordCommand(const DriverModule *pMod, const char *pCmdName, void __user *pArg)
{
  u32 Word;
  long Sts = DRIVER_CopyFromUser(&Word, pArg, sizeof(Word));

  if (!Sts)
    printk(KERN_INFO "%s%s\n", pMod->pPrefix, pCmdName);
  return Sts;
}

long DRIVER_SkelGetDeviceConfig(const DriverModule *pMod, const char *pCmdName, void __user *pArg,
                                const void *pConfig, size_t Size, int SysIntr)
{
  printk(KERN_INFO "%s%s: SysIntr %d\n", pMod->pPrefix, pCmdName, SysIntr);
  return DRIVER_CopyToUser(pArg, pConfig, Size);
}

/* Serves the commands common to the modules. pNode gives byte offsets from the start of the
   context, so one routine can reach fields whose place differs per module. The device entry's
   mutex is held throughout, so commands on one node run one at a time; branches set Sts and fall
   through to the single unlock instead of returning. */
long DRIVER_SkelBasicIoControl(const DriverModule *pMod, const DriverBasicNode *pNode, struct file *pFile,
                               unsigned int Cmd, unsigned long Arg)
{
  void __user *pArg = (void __user *)Arg;
  DriverContextHead *pHead;
  struct mutex *pLock;
  u8 *pLiveInfo;
  u8 *pTestMode;
  const u8 *pConfig;
  char pCmdName[48];
  s32 SysIntr;
  int Index = 0;
  int Err = 0;
  long Sts = 0;

  if (!Arg)
    return -EINVAL;
  pHead = DRIVER_SkelFileContext(pMod, pFile, -EINVAL, &Index, &Err);
  if (!pHead)
    return Err;
  pConfig = (const u8 *)pHead + pNode->ConfigOffset;
  pLiveInfo = (u8 *)pHead + pNode->LiveInfoOffset;
  pTestMode = (u8 *)pHead + pNode->TestModeOffset;
  pLock = &pHead->DriverState_X.pDriverDeviceState[Index].Mutex_X;
  mutex_lock(pLock);
  if (Cmd == IOCTL_COMRAM_INITIALIZE || Cmd == IOCTL_COMRAM_SHUTDOWN) {
    snprintf(pCmdName, sizeof(pCmdName), "IOCTL_%s_%s", pNode->pIoctlName,
             Cmd == IOCTL_COMRAM_INITIALIZE ? "INITIALIZE" : "SHUTDOWN");
    Sts = DRIVER_SkelWordCommand(pMod, pCmdName, pArg);
    if (!Sts)
      Sts = pHead->pDeviceConfig_X ? 0 : EINVAL;
  } else if (Cmd == IOCTL_COMRAM_GETDRIVERLIVEINFORMATION) {
    u8 Reset;
    Sts = DRIVER_CopyFromUser(&Reset, pArg, 1);
    if (!Sts) {
      *pLiveInfo = Reset;
      Sts = DRIVER_CopyToUser(pArg, pLiveInfo, 1);
      if (*pLiveInfo)
        *pLiveInfo = 0;
    }
  } else if (Cmd == IOCTL_COMRAM_GETVERSION) {
    COMRAM_GETVERSION_IOCTL Version;
    /* Clears padding and unused fields too, since the whole structure is copied to user space and
       would otherwise carry stale stack bytes. */
    memset(&Version, 0, sizeof(Version));
    Version.Version_X = pHead->Version_X;
    printk(KERN_INFO "%sIOCTL_%s_GETVERSION: %d.%d.%d\n", pMod->pPrefix, pNode->pIoctlName,
           Version.Version_X.Major_U8, Version.Version_X.Minor_U8, Version.Version_X.Build_U16);
    Sts = DRIVER_CopyToUser(pArg, &Version, sizeof(Version));
  } else if (Cmd == pNode->GetDeviceConfigCmd) {
    /* The configuration must begin with a 32-bit value, which is picked out for the log; memcpy
       avoids any assumption about alignment. */
    memcpy(&SysIntr, pConfig, sizeof(SysIntr));
    snprintf(pCmdName, sizeof(pCmdName), "IOCTL_%s_GETDEVICECONFIG", pNode->pIoctlName);
    Sts = DRIVER_SkelGetDeviceConfig(pMod, pCmdName, pArg, pConfig, pNode->ConfigSize, SysIntr);
  } else if (Cmd == IOCTL_COMRAM_SETTESTDEBUGPARAM) {
    u8 Mode;
    printk(KERN_INFO "%sIOCTL_%s_SETTESTDEBUGPARAM\n", pMod->pPrefix, pNode->pIoctlName);
    Sts = DRIVER_CopyFromUser(&Mode, pArg, 1);
    if (!Sts) {
      printk(KERN_INFO "%sSETTESTDEBUGPARAM InternalTestMode -> %d\n", pMod->pPrefix, Mode);
      *pTestMode = Mode;
    }
  } else {
    printk(KERN_WARNING "%s%sIoControl : Unknown IOCTL Cmd 0x08%X Arg 0x08%lX\n", pMod->pPrefix, pMod->pOpPrefix, Cmd,
           Arg);
    Sts = -EINVAL;
  }
  mutex_unlock(pLock);
  return Sts;
}
