/*
 * PCIe board serial ports: seven UART register blocks; dspuart0-dspuart5 for
 * user space, the seventh carries the kernel's crash log (see wm4_logic.h).
 */
#include "wm4_logic.h"

/* Drives the board's UARTs for user space and sends the kernel's log out of the crash port. On
   receive, the interrupt handler notes the ports, the tasklet moves their bytes into a kfifo for
   each port and raises one event shared by the ports, and a read empties the kfifo. Writes go
   straight to the transmit register under locktx. The probe must ready the tasklet, locks and
   kfifos before the nodes appear; the remove stops the dumper and interrupts before tearing them
   down. */
#define PFX "wm4: "
#define WM4_CRASH_WAIT_US 20000 /* longest wait for room in the crash port, per line */
#define WM4_CRASH_POLL_US 10
/* Size of the stack buffer through which Uart_Write takes user data, so a long write needs no
   allocation. */
#define WM4_COPY_CHUNK 64

static u8 Uart_Rd(Wm4UartPort *pPort, u32 Reg) { return readb(pPort->pRegs + Reg); }
static void Uart_Wr(Wm4UartPort *pPort, u32 Reg, u8 Value) { writeb(Value, pPort->pRegs + Reg); }

/* Bytes waiting in the UART, or -1 (status cleared) when it reports an error. */
static int Uart_RxLevel(Wm4UartPort *pPort)
{
  /* Bit 7 of the level register says that the status needs attention; the low seven bits are the
     count. Level 0x85 with status 0x10 writes 0x10 back and returns 5, while status 0x90 is an
     error, so 0xD0 is written and -1 returned. Each call can therefore change the UART's state,
     even when only the level is wanted. */
  u8 Level = Uart_Rd(pPort, WM4_UART_RX_LEVEL);
  if (Level & 0x80) {
    u8 Status = Uart_Rd(pPort, WM4_UART_STATUS);
    if (Status & 0x80) {
      Uart_Wr(pPort, WM4_UART_STATUS, Status | 0x40);
      return -1;
    }
    Uart_Wr(pPort, WM4_UART_STATUS, Status);
  }
  return Level & 0x7F;
}

/* Sets the port's receive limits, then switches its interrupt source on or off. The limits go
   first so that the first interrupt already follows them. Port i uses bit i of the interrupt mask. */
void WM4UartConfigureInt(Wm4UartPort *pPort, int Enable, u8 Threshold, u8 TimeOut)
{
  Uart_Wr(pPort, WM4_UART_RX_TIMEOUT, TimeOut);
  Uart_Wr(pPort, WM4_UART_RX_THRESHOLD, Threshold);
  if (Enable)
    wm4_enable_ints(pPort->pBoard, (u16)(1u << pPort->Index_U32));
  else
    wm4_disable_ints(pPort->pBoard, (u16)(1u << pPort->Index_U32));
}

/* Sets speed, line format and interrupts of a port, and throws away received bytes not yet read.
   It sleeps and takes a mutex, so it must not be called from an interrupt or the tasklet. Baud
   zero is refused before it is used as a divisor. */
int WM4UartConfigure(Wm4UartPort *pPort, u32 Baud, char Parity, u8 LineOption, u8 Threshold, u8 TimeOut,
                     int Enable)
{
  u8 Line;

  if (Baud == 0)
    return -EINVAL;
  /* Adding half the baud rate rounds the divisor to the nearest whole number instead of down. With
     a clock value of 1,000,000 and 115200 baud, 1,057,600 / 115,200 gives 9, where plain division
     would give 8. The result must fit in 16 bits. */
  writew((u16)((Baud / 2 + WM4_UART_CLOCK) / Baud), pPort->pRegs + WM4_UART_DIVISOR);
  /* The base value is 1 or 2, and parity adds 8 for 'E' or 12 for 'O': a set LineOption with 'E'
     gives 10, and a clear one with 'O' gives 13. Any other character, lower case included, means
     no parity. */
  Line = LineOption ? 2 : 1;
  if (Parity == 'E')
    Line += 8;
  else if (Parity == 'O')
    Line += 12;
  Uart_Wr(pPort, WM4_UART_LINE, Line);
  msleep(2);
  Uart_Wr(pPort, WM4_UART_STATUS, 0xFF);
  /* Only the reader's side moves (the tasklet may be filling the FIFO), under the readers' lock. */
  mutex_lock(&pPort->lockrx);
  kfifo_reset_out(&pPort->RxFifo_X);
  mutex_unlock(&pPort->lockrx);
  WM4UartConfigureInt(pPort, Enable, Threshold, TimeOut);
  return 0;
}

/* Interrupt half of the receive path: it only notes which ports are pending and leaves the work to
   the tasklet. Before the probe and during the teardown TaskletOn_U8 is 0, and nothing is
   scheduled. */
void WM4UartIsr(Wm4Board *pBoard, u16 Pending)
{
  Wm4UartContext *pUart = &pBoard->Uart_X;
  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Uart Irq\n", __func__);
  if (!pUart->TaskletOn_U8)
    return;
  /* The bits are added, not stored, because several interrupts can come before the tasklet runs
     once, and scheduling it again while it is queued adds no further run. */
  atomic_or(Pending & WM4_INT_UART_MASK, &pUart->PendingPorts);
  tasklet_schedule(&pUart->Tasklet_X);
}

/* Empties the pending ports' UARTs into their kfifos, then wakes the waiters. It is the only
   writer of a kfifo, and readers take turns under lockrx, so the two sides need no common lock. */
void WM4UartTasklet(unsigned long Data)
{
  Wm4Board *pBoard = (Wm4Board *)Data;
  Wm4UartContext *pUart = &pBoard->Uart_X;
  /* Fetches and clears the bits in one step. A port noted after this isn't lost: its interrupt
     schedules the tasklet again. */
  int Pending = atomic_xchg(&pUart->PendingPorts, 0);
  int i;

  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Tasklet seen %u\n", __func__, (unsigned int)Pending);
  for (i = 0; i < WM4_UART_NB_PORT; i++) {
    Wm4UartPort *pPort = &pUart->Port_X[i];
    if (!(Pending & (1 << i)))
      continue;
    pPort->NbInterrupt_U32++;
    for (;;) {
      int Level = Uart_RxLevel(pPort);
      unsigned int n;
      unsigned int k;
      /* Stops at an empty UART and also at an error, for which Uart_RxLevel returns -1. Otherwise
         the level is read again after each burst, so bytes that arrive meanwhile are taken in the
         same run. */
      if (Level <= 0)
        break;
      /* Takes no more than the kfifo can hold: with 100 bytes waiting and 40 free, at most 40 are
         read in this burst. With a full kfifo n is 0 and the rest stays in the UART, since reading
         a byte with nowhere to put it would lose it. */
      n = WZD_MIN((unsigned int)Level, kfifo_avail(&pPort->RxFifo_X));
      n = WZD_MIN(n, (unsigned int)WM4_UART_BURST);
      if (n == 0)
        break;
      for (k = 0; k < n; k++) {
        u8 Ch = Uart_Rd(pPort, WM4_UART_DATA);
        kfifo_put(&pPort->RxFifo_X, Ch);
      }
    }
  }
  /* The flag is set before the wake-up, so a woken waiter finds it in its condition. */
  atomic_set(&pUart->Event, 1);
  wake_up_interruptible(&pUart->EventWaitQueue);
}

/* ---- crash log ---- */

void WM4KMsgDumper(struct kmsg_dumper *pDumper, enum kmsg_dump_reason Reason)
{
  /* Writes the kernel log line by line to the crash port by polling. It takes no lock and never
     sleeps, as a dump may run in a context where neither is possible. The port has no other
     writer, because WM4DspUart_Open refuses it. */
  Wm4UartContext *pUart = container_of(pDumper, Wm4UartContext, Dumper_X);
  Wm4UartPort *pPort = &pUart->Port_X[WM4_UART_CRASH_PORT];
  char pLine[WM4_CRASH_LINE];
  size_t Len = 0;
  WZD_KMSG_ITER(Iter);

  WZD_KMSG_REWIND(Iter, pDumper);
  while (WZD_KMSG_GET_LINE(Iter, pLine, sizeof(pLine), &Len)) {
    size_t i;
    int Waited = 0;
    /* The kernel is dying: wait a bounded time for room, else drop the line. */
    while ((size_t)Uart_Rd(pPort, WM4_UART_TX_FREE) * 4 <= Len && Waited < WM4_CRASH_WAIT_US) {
      udelay(WM4_CRASH_POLL_US);
      Waited += WM4_CRASH_POLL_US;
    }
    /* The room is read again, as the loop above may have ended by its time limit. A dropped line
       doesn't end the dump; the next one gets its own wait. */
    if ((size_t)Uart_Rd(pPort, WM4_UART_TX_FREE) * 4 <= Len)
      continue;
    for (i = 0; i < Len; i++) {
      if (WM4_DEBUG)
        printk(KERN_DEBUG PFX "%s: %.2X ", "WM4Uartputchar", (u8)pLine[i]);
      Uart_Wr(pPort, WM4_UART_DATA, (u8)pLine[i]);
    }
    Uart_Wr(pPort, WM4_UART_DATA, 0x0D);
  }
}

/* ---- probe and remove ---- */

/* The first device number of the UART nodes. */
static dev_t WM4UartFirstDevice(const Wm4Board *pBoard)
{
  /* Both the probe and the teardown take their numbers from here, so the nodes destroyed are the
     ones created. */
  return MKDEV(MAJOR(pBoard->BaseDevice), MINOR(pBoard->BaseDevice) + WM4_MINOR_UART);
}

/* Undoes what a probe set up (nodes, character device, tasklet, port locks), as far as it got. */
static void WM4UartTearDown(Wm4Board *pBoard)
{
  /* Used by a failed probe and by the remove. Nodes that were never created must be NULL in pNode,
     as they are skipped on that basis. The mutexes need no such test, because the probe sets them
     all up before its first step that can fail. */
  Wm4UartContext *pUart = &pBoard->Uart_X;
  dev_t First = WM4UartFirstDevice(pBoard);
  int i;

  for (i = 0; i < WM4_UART_NB_PORT; i++)
    if (pUart->pNode[i]) {
      device_destroy(pBoard->pClass, First + i);
      pUart->pNode[i] = NULL;
    }
  Wm4_DelCdev(&pUart->pCdev, &pUart->CdevAdded_U8);
  /* Must be cleared before tasklet_kill, or an interrupt could schedule the tasklet again after it
     was stopped. */
  pUart->TaskletOn_U8 = 0;
  tasklet_kill(&pUart->Tasklet_X);
  for (i = 0; i < WM4_UART_NB_PORT; i++) {
    mutex_destroy(&pUart->Port_X[i].locktx);
    mutex_destroy(&pUart->Port_X[i].lockrx);
  }
}

/* Sets up the ports, the character device, the nodes and the crash log, in that order. A failure
   of the device or of a node undoes everything and returns -1, whatever the first error was. */
int WM4UartModuleProbe(Wm4Board *pBoard, const struct file_operations *pFops)
{
  Wm4UartContext *pUart = &pBoard->Uart_X;
  dev_t First = WM4UartFirstDevice(pBoard);
  int Sts;
  int i;

  /* The event, tasklet, locks and kfifos come before the character device, since a node can be
     opened and used as soon as it exists. */
  atomic_set(&pUart->PendingPorts, 0);
  atomic_set(&pUart->Event, 0);
  init_waitqueue_head(&pUart->EventWaitQueue);
  tasklet_init(&pUart->Tasklet_X, WM4UartTasklet, (unsigned long)pBoard);
  pUart->TaskletOn_U8 = 1;
  for (i = 0; i < WM4_UART_NB_PORT; i++) {
    Wm4UartPort *pPort = &pUart->Port_X[i];
    pPort->pBoard = pBoard;
    pPort->Index_U32 = (u32)i;
    pPort->NbInterrupt_U32 = 0;
    mutex_init(&pPort->locktx);
    mutex_init(&pPort->lockrx);
    INIT_KFIFO(pPort->RxFifo_X);
    pPort->pRegs = pBoard->pRegs + WM4_REG_UART(i);
  }
  Sts = Wm4_AddCdev(&pUart->pCdev, &pUart->CdevAdded_U8, pFops, First, WM4_UART_NB_PORT);
  if (Sts) {
    printk(KERN_ERR PFX "cdev_add failed with :%d\n", Sts);
    goto Fail;
  }
  for (i = 0; i < WM4_UART_NB_PORT; i++) {
    pUart->pNode[i] = device_create(pBoard->pClass, pBoard->pBaseNode, First + i, pBoard, "%s%d", WZD_DSPUART_NAME, i);
    if (IS_ERR(pUart->pNode[i])) {
      /* device_create reports failure with an error pointer, not NULL. The entry is cleared so
         that WM4UartTearDown doesn't take it for a created node. */
      pUart->pNode[i] = NULL;
      printk(KERN_ERR PFX "device_create failed");
      goto Fail;
    }
  }
  /* The crash port is set to 115200 baud without parity, and with its interrupt off because it is
     only written to. This comes before the dumper is registered, so a dump finds the port ready. */
  WM4UartConfigure(&pUart->Port_X[WM4_UART_CRASH_PORT], 115200, 'N', 0, 0, 0, 0);
  pUart->Dumper_X.dump = WM4KMsgDumper;
  /* A failed registration doesn't fail the probe: the ports work without the crash log, and
     DumperOn_U8 tells the remove whether there is something to unregister. */
  if (kmsg_dump_register(&pUart->Dumper_X) == 0)
    pUart->DumperOn_U8 = 1;
  pUart->Probed_U8 = 1;
  return 0;

Fail:
  WM4UartTearDown(pBoard);
  return -1;
}

/* Takes down a completed probe. Probed_U8 makes the call harmless after a failed probe, which has
   already cleaned up after itself, and on a second call. */
void WM4UartModuleRemove(Wm4Board *pBoard)
{
  Wm4UartContext *pUart = &pBoard->Uart_X;
  int i;

  if (!pUart->Probed_U8)
    return;
  if (pUart->DumperOn_U8) {
    /* The dumper goes first, so that no dump writes to the port while the rest is taken down. */
    kmsg_dump_unregister(&pUart->Dumper_X);
    pUart->DumperOn_U8 = 0;
  }
  /* The interrupt sources are switched off before the teardown, while the port registers and the
     tasklet are still in place. */
  for (i = 0; i < WM4_UART_NB_PORT; i++)
    WM4UartConfigureInt(&pUart->Port_X[i], 0, 0, 0);
  WM4UartTearDown(pBoard);
  pUart->Probed_U8 = 0;
}

/* ---- file operations ---- */

int WM4DspUart_Open(struct inode *pInode, struct file *pFile)
{
  /* Opens one of the user ports and stores it in private_data. The board stays entered only during
     the open, while the reference is kept until WM4DspUart_Release. The line isn't configured
     here; IOCTL_DSPUART_SETUPDEVICE does that. */
  Wm4Board *pBoard = Wm4_OpenBoard(pInode);
  int Port;

  if (!pBoard)
    return -ENODEV;
  Port = (int)iminor(pInode) - (int)MINOR(pBoard->BaseDevice) - WM4_MINOR_UART;
  /* The crash port and numbers above it are refused, although the probe creates a node for that
     port too. As no release follows a failed open, both the entry and the reference are undone
     here. */
  if (Port < 0 || Port >= WM4_UART_CRASH_PORT) {
    printk(KERN_ERR PFX "%s : Invalid Device Nb : %d\n", __func__, Port);
    Wm4_Leave(pBoard);
    Wm4_Put(pBoard);
    return -EINVAL;
  }
  pFile->private_data = &pBoard->Uart_X.Port_X[Port];
  Wm4_Leave(pBoard);
  return 0;
}

/* Shuts the port down and gives the board reference back. When the board is already gone, the
   register writes are skipped but the reference must still be dropped, or the board would never be
   freed. */
int WM4DspUart_Release(struct inode *pInode, struct file *pFile)
{
  Wm4UartPort *pPort = (Wm4UartPort *)pFile->private_data;
  Wm4Board *pBoard;
  if (!pPort) {
    printk(KERN_ERR PFX "%s : Cannot retrieve uart context\n", __func__);
    return -EINVAL;
  }
  pBoard = pPort->pBoard;
  if (Wm4_Enter(pBoard) == 0) {
    Uart_Wr(pPort, WM4_UART_LINE, 0);
    wm4_disable_ints(pBoard, (u16)(1u << pPort->Index_U32));
    Wm4_Leave(pBoard);
  }
  pFile->private_data = NULL;
  Wm4_Put(pBoard);
  return 0;
}

/* An operation of an open port: -ENODEV once the board is gone; else it runs
 * with the board's use lock held. */
#define UART_ENTERED(pFile, Type, Call)                                                                            \
  do {                                                                                                             \
    Wm4UartPort *pEnteredPort_ = (Wm4UartPort *)(pFile)->private_data;                                            \
    Wm4Board *pEntered_ = pEnteredPort_ ? pEnteredPort_->pBoard : NULL;                                            \
    Type Res_;                                                                                                     \
    if (pEntered_ && Wm4_Enter(pEntered_))                                                                         \
      return -ENODEV;                                                                                              \
    Res_ = (Call);                                                                                                 \
    if (pEntered_)                                                                                                 \
      Wm4_Leave(pEntered_);                                                                                        \
    return Res_;                                                                                                   \
  } while (0)

/* Sends the whole buffer or, when the transmitter lacks room, nothing at all: with 20 units free,
   which is 80 bytes, a write of 81 gets -ENOSPC. It doesn't wait for room, so the caller must try
   again. */
static ssize_t Uart_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  Wm4UartPort *pPort = (Wm4UartPort *)pFile->private_data;
  u8 pChunk[WM4_COPY_CHUNK];
  size_t Done = 0;

  if (!pPort)
    return -EINVAL;
  if (!WZD_ACCESS_OK(0, pBuf, Count)) {
    printk(KERN_ERR PFX "%s : Invalid user pointer supplied\n", __func__);
    return -EFAULT;
  }
  if (mutex_lock_interruptible(&pPort->locktx)) {
    printk(KERN_ERR PFX "Uart> %s : mutex_lock_interruptible has been interrupted\n", __func__);
    return -EINTR;
  }
  /* The check holds for the whole write because locktx keeps other writers out, and the UART
     itself can only free more room. */
  if ((size_t)Uart_Rd(pPort, WM4_UART_TX_FREE) * 4 < Count) {
    mutex_unlock(&pPort->locktx);
    printk(KERN_ERR PFX "%s(%u) : not enough space\n", __func__, pPort->Index_U32);
    return -ENOSPC;
  }
  while (Done < Count) {
    size_t n = WZD_MIN(Count - Done, (size_t)WM4_COPY_CHUNK);
    size_t i;
    if (copy_from_user(pChunk, pBuf + Done, n)) {
      mutex_unlock(&pPort->locktx);
      /* Bytes of earlier chunks have already gone out, so their number is returned as a short
         write; only a fault in the first chunk gives -EFAULT. A write of 150 bytes goes as 64, 64
         and 22. */
      return Done ? (ssize_t)Done : -EFAULT;
    }
    for (i = 0; i < n; i++) {
      if (WM4_DEBUG)
        printk(KERN_DEBUG PFX "%s: %.2X ", "WM4Uartputchar", pChunk[i]);
      Uart_Wr(pPort, WM4_UART_DATA, pChunk[i]);
    }
    Done += n;
  }
  mutex_unlock(&pPort->locktx);
  return (ssize_t)Count;
}

/* Returns exactly the number of bytes asked for, or 0 while fewer are waiting. With 10 bytes in
   the kfifo a read of 16 gets 0, and a read of 8 gets 8 and leaves 2. It never sleeps for data;
   callers can use IOCTL_DSPUART_WAITFORINTERRUPT for that. */
static ssize_t Uart_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  Wm4UartPort *pPort = (Wm4UartPort *)pFile->private_data;
  unsigned int Copied = 0;
  int Sts;

  if (!pPort)
    return -EINVAL;
  if (!WZD_ACCESS_OK(1, pBuf, Count)) {
    printk(KERN_ERR PFX "%s : Invalid user pointer supplied\n", __func__);
    return -EFAULT;
  }
  if (mutex_lock_interruptible(&pPort->lockrx)) {
    printk(KERN_ERR PFX "Uart> %s(%u) : mutex_lock_interruptible has been interrupted\n", __func__,
           pPort->Index_U32);
    return -EINTR;
  }
  /* The level can't fall after this check, since lockrx keeps other readers out and the tasklet
     only adds bytes. */
  if (kfifo_len(&pPort->RxFifo_X) < Count) {
    mutex_unlock(&pPort->lockrx);
    return 0;
  }
  Sts = kfifo_to_user(&pPort->RxFifo_X, pBuf, (unsigned int)Count, &Copied);
  mutex_unlock(&pPort->lockrx);
  if (Sts) {
    printk(KERN_ERR PFX "%s(%u) : kfifo_to_user failed\n", __func__, pPort->Index_U32);
    return Sts;
  }
  return (ssize_t)Copied;
}

/* Waits until the tasklet has run since the event was last taken. The flag is one for the whole
   board and says nothing about which port has data, and each event is taken by a single waiter. A
   timeout of zero only polls the flag. */
static long Uart_Wait(Wm4UartContext *pUart, const DSPUART_WAITFORINTERRUPT_IOCTL *pWait)
{
  Wm4Board *pBoard = container_of(pUart, Wm4Board, Uart_X);
  long Left;

  if (atomic_cmpxchg(&pUart->Event, 1, 0) == 1)
    return 0;
  if (!pWait->TimeOut_U32)
    return -ETIMEDOUT;
  Left = wait_event_interruptible_timeout(pUart->EventWaitQueue,
                                          atomic_read(&pBoard->Gone) || atomic_cmpxchg(&pUart->Event, 1, 0) == 1,
                                          msecs_to_jiffies(pWait->TimeOut_U32));
  /* Comes before Left is judged, because a wake-up for a vanished board also leaves a positive
     Left. */
  if (atomic_read(&pBoard->Gone))
    return -ENODEV;
  if (Left < 0)
    return Left; /* a signal: the caller's call is restarted, never taken as data */
  return Left ? 0 : -ETIMEDOUT;
}

#define UART_COPY_FAIL(Fn, Name, Dir, Port, Res)                                                                  \
  printk(KERN_ERR PFX "%s " Name " dspuart_%u, " Dir " failed, Res:%zd\n", Fn, (Port), (ssize_t)(Res))

/* Command switch of the serial nodes, run with the board entered. Arg must be non-zero for every
   command. Most cases concern the file's own port, but the wait and the live information cover the
   board's ports together. */
static long Uart_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  static const char *const Fn = "WM4DspUart_IoControl";
  void __user *pArg = (void __user *)Arg;
  Wm4UartPort *pPort = (Wm4UartPort *)pFile->private_data;
  Wm4UartContext *pUart;
  long Res;

  if (!Arg) {
    printk(KERN_ERR PFX "%s : invalid param supplied\n", Fn);
    return -EINVAL;
  }
  if (!pPort || !pPort->pBoard) {
    printk(KERN_ERR PFX "%s : Cannot retrieve device context\n", Fn);
    return -EINVAL;
  }
  pUart = &pPort->pBoard->Uart_X;
  switch (Cmd) {
  case IOCTL_DSPUART_GETVERSION: {
    DSPUART_GETVERSION_IOCTL Version;
    memset(&Version, 0, sizeof(Version));
    Version.Version_X.Major_U8 = WM4_VERSION_MAJOR;
    Version.Version_X.Minor_U8 = WM4_VERSION_MINOR;
    Version.Version_X.Build_U16 = WM4_VERSION_BUILD;
    printk(KERN_INFO PFX "Uart> DspUart Driver Version: %d.%d.%d\n", WM4_VERSION_MAJOR, WM4_VERSION_MINOR,
           WM4_VERSION_BUILD);
    Res = (long)copy_to_user(pArg, &Version, sizeof(Version));
    if (Res) {
      printk(KERN_ERR PFX "%s: IOCTL_DSPUART_GETVERSION, copy_to_user failed, Res:%zd\n", Fn, (ssize_t)Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_DSPUART_GETDEVICECONFIG: {
    DSPUART_GETDEVICECONFIG_IOCTL Config;
    memset(&Config, 0, sizeof(Config));
    Config.SysIntr_S32 = (s32)pPort->pBoard->pPciDev->irq;
    Res = (long)copy_to_user(pArg, &Config, sizeof(Config));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_GETDEVICECONFIG", "copy_to_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: IOCTL_DSPUART_GETDEVICECONFIG dspuart_%u, Irq: %u\n", Fn, pPort->Index_U32,
             pPort->pBoard->pPciDev->irq);
    return 0;
  }
  case IOCTL_DSPUART_GETDRIVERLIVEINFORMATION: {
    DSPUART_GETDRIVERLIVEINFORMATION_IOCTL *pInfo;
    u32 Mask;
    int k;
    Res = (long)copy_from_user(&Mask, pArg, sizeof(Mask));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_GETDRIVERLIVEINFORMATION", "copy_from_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    /* The answer is taken from the heap instead of the stack, and zeroed so that unset bytes don't
       carry old kernel memory to user space. It is freed right after the copy, before the result
       is checked, so both ways out are covered. */
    pInfo = kzalloc(sizeof(*pInfo), GFP_KERNEL);
    if (!pInfo) {
      printk(KERN_ERR PFX "%s IOCTL_DSPUART_GETDRIVERLIVEINFORMATION dspuart_%u, getLiveInformation failed, "
                          "Res:%zd\n",
             Fn, pPort->Index_U32, (ssize_t)-ENOMEM);
      return -ENOMEM;
    }
    for (k = 0; k < DSPUART_NB_PORT; k++) {
      Wm4UartPort *pOne = &pUart->Port_X[k];
      /* This query isn't purely a read: Uart_RxLevel also acknowledges a pending status on each
         port it asks. A port that reports an error shows as level 0. */
      int Level = Uart_RxLevel(pOne);
      pInfo->Level_X[k].RxFifoLevel_U32 = kfifo_len(&pOne->RxFifo_X);
      pInfo->Level_X[k].TxRingLevel_U32 = Level < 0 ? 0 : (u32)Level;
    }
    Res = (long)copy_to_user(pArg, pInfo, sizeof(*pInfo));
    kfree(pInfo);
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_GETDRIVERLIVEINFORMATION", "copy_to_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_DSPUART_WAITFORINTERRUPT: {
    DSPUART_WAITFORINTERRUPT_IOCTL Wait;
    Res = (long)copy_from_user(&Wait, pArg, sizeof(Wait));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_WAITFORINTERRUPT", "copy_from_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    return Uart_Wait(pUart, &Wait);
  }
  case IOCTL_DSPUART_SETUPDEVICE: {
    DSPUART_SETUPDEVICE_IOCTL Setup;
    /* By default an interrupt is asked for at the first byte, with no timeout. Mode 1 uses only
       the timeout and mode 2 only the threshold, each with the other set to 0. The value is cut to
       eight bits, so 300 becomes 44. */
    u8 Threshold = 1;
    u8 TimeOut = 0;
    Res = (long)copy_from_user(&Setup, pArg, sizeof(Setup));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_SETUPDEVICE", "copy_from_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    if (Setup.IntMask_U8 != 1) {
      printk(KERN_ERR PFX "%s IntMask_U8 is not 0x1\n", Fn);
      return -EINVAL;
    }
    if (Setup.EnhancedMode_U32 == 1) {
      TimeOut = (u8)Setup.EnhancedValue_U32;
      Threshold = 0;
    } else if (Setup.EnhancedMode_U32 == 2) {
      Threshold = (u8)Setup.EnhancedValue_U32;
      TimeOut = 0;
    }
    Res = WM4UartConfigure(pPort, Setup.BaudRate_U32, Setup.Parity_c, Setup.LineOption_U8, Threshold, TimeOut, 1);
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: IOCTL_DSPUART_SETUPDEVICE dspuart_%u Res: %zd\n", Fn, pPort->Index_U32,
             (ssize_t)Res);
    return Res;
  }
  case IOCTL_DSPUART_CLOSEPORT:
    /* Only the interrupt and its limits are switched off. The line setting stays until the
       release, and another IOCTL_DSPUART_SETUPDEVICE starts the port again. */
    WM4UartConfigureInt(pPort, 0, 0, 0);
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: IOCTL_DSPUART_CLOSEPORT dspuart_%u Res: %zd\n", Fn, pPort->Index_U32, (ssize_t)0);
    return 0;
  case IOCTL_DSPUART_GETPORTBUFFERSTATUS: {
    DSPUART_GETPORTBUFFERSTATUS_IOCTL Status;
    Res = (long)copy_from_user(&Status, pArg, sizeof(Status));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_GETPORTBUFFERSTATUS", "copy_from_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    /* The caller's port number is overwritten: the answer is for the port this file was opened on.
       The levels are a snapshot taken without a lock and may have changed by the time they are
       read. */
    Status.Port_U32 = pPort->Index_U32;
    Status.RxFifoLevel_U32 = kfifo_len(&pPort->RxFifo_X);
    Status.RxFifoSize_U32 = WM4_UART_FIFO_SIZE;
    Status.TxRingFree_U32 = (u32)Uart_Rd(pPort, WM4_UART_TX_FREE) * 4;
    Status.TxRingSize_U32 = WM4_UART_TX_SIZE;
    Status.NbRecord_U32 = 1;
    Res = (long)copy_to_user(pArg, &Status, sizeof(Status));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_GETPORTBUFFERSTATUS", "copy_to_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    return 0;
  }
  case IOCTL_DSPUART_PRINTK: {
    char pText[DSPUART_PRINTK_SIZE];
    Res = (long)copy_from_user(pText, pArg, sizeof(pText));
    if (Res) {
      UART_COPY_FAIL(Fn, "IOCTL_DSPUART_PRINTK", "copy_from_user", pPort->Index_U32, Res);
      return -EFAULT;
    }
    /* The user's text needn't be terminated, so the last byte is forced to zero before it is
       printed with %s. The full DSPUART_PRINTK_SIZE bytes are always copied, so the caller's
       buffer must be readable to that length. */
    pText[sizeof(pText) - 1] = 0;
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: %s\n", Fn, pText);
    return 0;
  }
  case IOCTL_DSPUART_INITIALIZE:
  case IOCTL_DSPUART_SHUTDOWN:
  case IOCTL_DSPUART_SETTESTDEBUGPARAM:
    return 0;
  default:
    printk(KERN_WARNING PFX "%s : Unknown IOCTL(%.8X)\n", Fn, Cmd);
    return -ENOTTY;
  }
}

ssize_t WM4DspUart_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  /* UART_ENTERED contains the return statements, so no code may follow it. A file without a port
     goes on to the worker without entering a board and gets -EINVAL there. */
  UART_ENTERED(pFile, ssize_t, Uart_Write(pFile, pBuf, Count, pPos));
}

ssize_t WM4DspUart_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  UART_ENTERED(pFile, ssize_t, Uart_Read(pFile, pBuf, Count, pPos));
}

long WM4DspUart_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  UART_ENTERED(pFile, long, Uart_IoControl(pFile, Cmd, Arg));
}
