/*
 * DSP serial-port driver of the older board (see dspuart_logic.h).
 */
#include "dspuart_logic.h"

/* Drives a set of DSPs used as serial ports through one mapped memory window that holds a block
   for each port. The load starts each DSP by writing a bootstrap into its block and sending the
   application through the boot mailbox; later commands use the application mailbox. Written bytes
   go straight into a transmit ring in the block, while received bytes pass from the block through
   DSPUART_Isr into a kfifo that DSPUART_Read empties. Each port's mutex serialises its readers,
   writers and most commands; the interrupt side is coupled through atomic flags and the kfifo. A
   test mode swaps the block for one in memory. */
#define PFX "Uart> "
#define DSPUART_POLL_MS 5
#define DSPUART_TX_INDEX_TRIES 1000 /* reads of the DSP's transmit index before giving up */

static void Uart_FreeOwn(DriverContextHead *pHead);

const DriverModule gDspUartModule = {
    DSPUART_MAGIC, PFX, "DSPUART_", "kmd_dspuart", WZD_DSPUART_NAME, "wzd_dspuart", DSPUART_NB_PORT, 0, Uart_FreeOwn,
};

/* Set at the end of a successful load and cleared at the start of the unload. */
static DspUartDeviceContext *gpDspUartCtx;

DspUartDeviceContext *DSPUART_Context(void) { return gpDspUartCtx; }

/* Gives the bit of the combined interrupt status that belongs to a port. The order is not
   ascending: port 0 has 0x04, port 2 has 0x01 and port 3 has 0x40. A port out of range gives 0,
   which matches no status bit. */
u8 GetDspUartIrqMask(int Port)
{
  static const u8 Mask[DSPUART_NB_PORT] = {0x04, 0x02, 0x01, 0x40, 0x20, 0x10};
  return (Port >= 0 && Port < DSPUART_NB_PORT) ? Mask[Port] : 0;
}

static u8 __iomem *Uart_Window(DspUartDeviceContext *pCtx)
{
  return (u8 __iomem *)pCtx->Head_X.DriverState_X.ppZoneVirtualAddress[0];
}

/* The clock rate in kHz divided by 1000 is the number of cycles in a microsecond: at 2400000 kHz,
   4800 cycles give 2. A rate below 1000 kHz would make the divisor 0, so 1 is used instead. The
   result is cut to 32 bits, which hold about 71 minutes. */
static u32 Uart_CyclesToUs(u64 Cycles)
{
  u32 PerUs = WZD_TSC_KHZ() / 1000;
  return (u32)div_u64(Cycles, PerUs ? PerUs : 1);
}

/* A rate in kHz is already the number of cycles in a millisecond, so no further scaling is needed. */
static u32 Uart_CyclesToMs(u64 Cycles)
{
  u32 PerMs = WZD_TSC_KHZ();
  return (u32)div_u64(Cycles, PerMs ? PerMs : 1);
}

/* Copies with single-byte accesses, so neither the length nor the offset in the block needs any
   alignment. */
static void Uart_WriteBytes(u8 __iomem *pDest, const u8 *pSrc, u32 Length)
{
  u32 i;
  for (i = 0; i < Length; i++)
    writeb(pSrc[i], pDest + i);
}

/* ---- mailbox ---- */

int DSPUART_SendCommand(DspUartDeviceContext *pCtx, int Port, int Mailbox, u32 TimeOutMs, u8 Command,
                        u8 __iomem **ppReply)
{
  /* The result is 0 or positive: the status byte left by the DSP, which callers take as success
     when it is 0, or ETIMEDOUT. Any Mailbox value other than DSPUART_MAILBOX_BOOT selects the
     application mailbox. The function sleeps between polls, so it must not be called from the
     interrupt handler. */
  DspUartPort *pPort = &pCtx->Port_X[Port];
  u8 __iomem *pCmd = pPort->pBlock + (Mailbox == DSPUART_MAILBOX_BOOT ? DSPUART_BLK_BOOT_CMD : DSPUART_BLK_APP_CMD);
  u8 __iomem *pSts = pPort->pBlock + (Mailbox == DSPUART_MAILBOX_BOOT ? DSPUART_BLK_BOOT_STS : DSPUART_BLK_APP_STS);
  u64 Start;

  /* Set before the test-mode return, so a caller that reads the reply has a valid address in that
     mode too; it then points into the simulated block. */
  if (ppReply)
    *ppReply = pPort->pBlock + (Mailbox == DSPUART_MAILBOX_BOOT ? DSPUART_BLK_BOOT_DATA : DSPUART_BLK_APP_REPLY);
  if (pPort->Test_X.InternalTestMode)
    return 0;
  /* The status is marked pending before the command is written. In the other order a quick answer
     could be overwritten, or the status of the previous command be taken for the new one. */
  writeb(DSPUART_MAILBOX_PENDING, pSts);
  writeb(Command, pCmd);
  Start = WZD_CYCLES();
  for (;;) {
    /* The DSP may change the byte while it is being read, so a value counts only when two reads in
       a row agree and it is no longer the pending mark. */
    u8 First = readb(pSts);
    u8 Second = readb(pSts);
    if (First == Second && First != DSPUART_MAILBOX_PENDING)
      return First;
    /* The time is checked after the status, so an answer that is there at the last poll still
       counts. As the check comes once per sleep, the real wait can be somewhat longer than
       TimeOutMs. */
    if (Uart_CyclesToMs(WZD_CYCLES() - Start) > TimeOutMs)
      return ETIMEDOUT;
    msleep(DSPUART_POLL_MS);
  }
}

/* Sends one block through the boot data area: first the data, then its word count and checksum,
   and last the command that makes the DSP take them. Length is in bytes and counts in 24-bit
   words, so 102 bytes are announced as 34 words. A Length of 0 is allowed, and DSPUART_DownloadDsp
   uses it to launch the application. Any failure of the transfer is reported as EMLINK, whatever
   the DSP answered. */
int DSPUART_DoDownloadDsp(DspUartDeviceContext *pCtx, int Port, int Mailbox, u32 Length, const u8 *pData)
{
  u8 __iomem *pBlock = pCtx->Port_X[Port].pBlock;
  u16 Sum = 0;
  u16 Words = (u16)(Length / 3);
  u32 i;
  int Sts;

  if (Length > DSPUART_CHUNK_SIZE)
    return EINVAL;
  /* The checksum is the plain sum of the bytes, kept modulo 65536. */
  for (i = 0; i < Length; i++)
    Sum = (u16)(Sum + pData[i]);
  Uart_WriteBytes(pBlock + DSPUART_BLK_BOOT_DATA, pData, Length);
  /* Both 16-bit values go low byte first: 300 words are stored as 0x2C, 0x01. */
  writeb((u8)(Words & 0xFF), pBlock + DSPUART_BLK_BOOT_WORDS);
  writeb((u8)(Words >> 8), pBlock + DSPUART_BLK_BOOT_WORDS + 1);
  writeb((u8)(Sum & 0xFF), pBlock + DSPUART_BLK_BOOT_SUM);
  writeb((u8)(Sum >> 8), pBlock + DSPUART_BLK_BOOT_SUM + 1);
  Sts = DSPUART_SendCommand(pCtx, Port, Mailbox, 5000, DSPUART_CMD_TRANSFER, NULL);
  return Sts ? EMLINK : 0;
}

/* Works with either mailbox, so the same call checks the bootstrap and later the application. On
   failure the result is ESRCH and *pVersion keeps its previous contents. */
int DSPUART_GetDspCodeVersion(DspUartDeviceContext *pCtx, int Port, int Mailbox, DRIVER_VERSION *pVersion)
{
  u8 __iomem *pReply = NULL;
  u8 pBytes[6];
  int Sts;
  int i;

  printk(KERN_DEBUG PFX "[DSPUART_GetDspCodeVersion] Enter %p,%d,0x%X,%p\r\n", pCtx, Port, Mailbox, pVersion);
  Sts = DSPUART_SendCommand(pCtx, Port, Mailbox, 2000, DSPUART_CMD_VERSION, &pReply);
  if (Sts)
    return ESRCH;
  /* The reply is copied out of the shared block first. Bytes 0 and 1 are the major and minor
     numbers, and bytes 4 and 5 the build, low byte first; bytes 2 and 3 are not used. */
  for (i = 0; i < 6; i++)
    pBytes[i] = readb(pReply + i);
  pVersion->Major_U8 = pBytes[0];
  pVersion->Minor_U8 = pBytes[1];
  pVersion->Build_U16 = (u16)(pBytes[4] | (pBytes[5] << 8));
  return 0;
}

/* ---- program download ---- */

/* Reads up to Size bytes (fewer only at the end of the file); a negative kernel error on failure. */
static long Uart_ReadFile(struct file *pFile, u8 *pBuffer, long Size, loff_t *pPos)
{
  long Total = 0;
  /* kernel_read may return less than asked before the end of the file, so the loop goes on until
     the buffer is full or a read gives 0. It also advances *pPos, which lets the next call
     continue where this one stopped. */
  while (Total < Size) {
    ssize_t Got = kernel_read(pFile, pBuffer + Total, (size_t)(Size - Total), pPos);
    if (Got < 0)
      return (long)Got;
    if (Got == 0)
      break;
    Total += Got;
  }
  return Total;
}

/* Run set to 1 lets the DSP run and 0 holds it in reset. The bits are in reverse order: DSP 0 has
   0x20 and DSP 5 has 0x01, so Dsp must be 0 to 5. One port controls all the DSPs, and ResetReg_U8
   remembers the last value written so that the others keep their state. */
static void Uart_SetReset(DspUartDeviceContext *pCtx, int Dsp, int Run)
{
  u8 Bit = (u8)(1u << (5 - Dsp));
  if (Run)
    pCtx->ResetReg_U8 |= Bit;
  else
    pCtx->ResetReg_U8 &= (u8)~Bit;
  if (pCtx->Head_X.DebugIo_U8)
    printk(KERN_DEBUG "DbgIo> %s outb(0x%02X,0x%04X)\n", "DSPUART_DownloadDsp", pCtx->ResetReg_U8,
           DSPUART_PORT_RESET);
  outb(pCtx->ResetReg_U8, DSPUART_PORT_RESET);
}

/* Sends the file to a running bootstrap: a header of fixed size first, then chunks until the end
   of the file. pBuffer is the caller's work buffer and is overwritten. The result may have either
   sign, because a failed open gives the kernel's negative error and later failures give positive
   ones. */
static int Uart_DownloadApplication(DspUartDeviceContext *pCtx, int k, const char *pPath, u8 *pBuffer)
{
  struct file *pFile;
  loff_t Pos = 0;
  long Got;
  int Sts = 0;

  pFile = filp_open(pPath, O_RDONLY, 0);
  printk(KERN_INFO PFX "Bootstrap[%d] open file %p\n", k, pFile);
  if (IS_ERR(pFile))
    return (int)PTR_ERR(pFile);
  Got = Uart_ReadFile(pFile, pBuffer, DSPUART_APP_HEADER_SIZE, &Pos);
  /* A file too short for the header is an error. With Sts set the loop below is skipped, but the
     file is still closed. */
  if (Got != DSPUART_APP_HEADER_SIZE)
    Sts = EIO;
  else
    Sts = DSPUART_DoDownloadDsp(pCtx, k, DSPUART_MAILBOX_BOOT, DSPUART_APP_HEADER_SIZE, pBuffer);
  while (Sts == 0) {
    u32 Length;
    Got = Uart_ReadFile(pFile, pBuffer, DSPUART_CHUNK_SIZE, &Pos);
    if (Got < 0) {
      Sts = EIO;
      break;
    }
    if (Got == 0)
      break;
    /* A last read of 100 bytes, for example, grows to 102, which is 34 words. */
    Length = (u32)Got;
    /* Whole 24-bit words: pad with zero bytes. */
    while (Length % 3)
      pBuffer[Length++] = 0;
    Sts = DSPUART_DoDownloadDsp(pCtx, k, DSPUART_MAILBOX_BOOT, Length, pBuffer);
  }
  filp_close(pFile, NULL);
  printk(KERN_INFO PFX "Bootstrap[%d] down3 end rts %d\n", k, Sts);
  return Sts;
}

/* Brings one DSP from reset to its running application. The steps depend on each other: the
   bootstrap is written while the DSP is held in reset, must answer before it can receive the
   application, and the application must answer in its own mailbox at the end. It sleeps and reads
   files, so it needs process context. As in Uart_DownloadApplication, the status may have either
   sign. */
int DSPUART_DownloadDsp(DspUartDeviceContext *pCtx, const DspDownloadRequest *pReq)
{
  const int k = (int)pReq->DspIndex_U32;
  char pBoot[sizeof(pReq->pBootPath) + 1];
  char pApp[sizeof(pReq->pAppPath) + 1];
  u8 __iomem *pBlock;
  struct file *pFile;
  u8 *pBuffer;
  loff_t Pos = 0;
  long Got;
  int Sts = 0;
  int i;

  /* The unsigned index was converted to int, so a very large value shows up as negative and is
     caught here too. */
  if (k < 0 || k >= DSPUART_NB_PORT)
    return EINVAL;
  /* The paths in the request may fill their fields without a final zero, so the copies are one
     byte longer and always terminated. */
  memcpy(pBoot, pReq->pBootPath, sizeof(pReq->pBootPath));
  pBoot[sizeof(pReq->pBootPath)] = 0;
  memcpy(pApp, pReq->pAppPath, sizeof(pReq->pAppPath));
  pApp[sizeof(pReq->pAppPath)] = 0;
  pBlock = pCtx->Port_X[k].pBlock;
  /* Room for the bootstrap read (512) and a chunk padded to whole words. */
  pBuffer = kzalloc(DSPUART_TX_RING_SIZE + 4, GFP_KERNEL);
  if (!pBuffer)
    return ENOMEM;

  pFile = filp_open(pBoot, O_RDONLY, 0);
  printk(KERN_INFO PFX "Bootstrap[%d] %s pIo %p\n", k, pBoot, pFile);
  if (IS_ERR(pFile)) {
    Sts = (int)PTR_ERR(pFile);
    goto Done;
  }
  Got = Uart_ReadFile(pFile, pBuffer, DSPUART_TX_RING_SIZE, &Pos);
  filp_close(pFile, NULL);
  /* The size must match exactly. This is checked before the reset, so a missing or short file
     leaves the DSP as it was. */
  if (Got != DSPUART_BOOT_SIZE) {
    printk(KERN_ERR PFX "Bootstrap[%d] read sts %d nb %d\n", k, EIO, (int)Got);
    Sts = EIO;
    goto Done;
  }

  /* The DSP must stand still while its bootstrap is written and read back, as both use the start
     of its block. */
  Uart_SetReset(pCtx, k, 0);
  Uart_WriteBytes(pBlock, pBuffer, DSPUART_BOOT_SIZE);
  printk(KERN_INFO PFX "Bootstrap[%d] write finish\n", k);
  /* Reading back proves that the memory took the image. On a mismatch the DSP is left in reset and
     never runs a damaged bootstrap. */
  for (i = 0; i < DSPUART_BOOT_SIZE; i++)
    if (readb(pBlock + i) != pBuffer[i]) {
      Sts = EFAULT;
      break;
    }
  printk(KERN_INFO PFX "Bootstrap[%d] write check %d\n", k, Sts);
  if (Sts)
    goto Done;

  /* The bootstrap starts here; the pause gives it time to come up before it is asked for its
     version. */
  Uart_SetReset(pCtx, k, 1);
  msleep(500);
  Sts = DSPUART_GetDspCodeVersion(pCtx, k, DSPUART_MAILBOX_BOOT, &pCtx->DspVersion_X);
  printk(KERN_INFO PFX "Bootstrap[%d] version %d.%d.%X (%d)\n", k, pCtx->DspVersion_X.Major_U8,
         pCtx->DspVersion_X.Minor_U8, pCtx->DspVersion_X.Build_U16, Sts);
  printk(KERN_INFO PFX "Bootstrap[%d] done %d process with %s\n", k, Sts, pApp);
  /* An empty application path is valid and ends the work with only the bootstrap running. */
  if (Sts || pApp[0] == 0)
    goto Done;

  Sts = Uart_DownloadApplication(pCtx, k, pApp, pBuffer);
  if (Sts)
    goto Done;

  /* A transfer of zero words tells the bootstrap to start what it has received. After a short
     pause, the version request to the application mailbox decides the result. */
  Sts = DSPUART_DoDownloadDsp(pCtx, k, DSPUART_MAILBOX_BOOT, 0, pBuffer);
  printk(KERN_INFO PFX "Launch[%d] %s (%d)\n", k, pApp, Sts);
  msleep(100);
  /* DspVersion_X is one field for all DSPs, so it holds the answer of the last one that replied. */
  Sts = DSPUART_GetDspCodeVersion(pCtx, k, DSPUART_MAILBOX_APP, &pCtx->DspVersion_X);
  printk(KERN_INFO PFX "Application[%d] version %d.%d.%X (%d)\n", k, pCtx->DspVersion_X.Major_U8,
         pCtx->DspVersion_X.Minor_U8, pCtx->DspVersion_X.Build_U16, Sts);

Done:
  kfree(pBuffer);
  return Sts;
}

/* ---- port set-up ---- */

int DSPUART_ConfigureLink(DspUartDeviceContext *pCtx, int Port, u32 Baud, char Parity, u8 DataBits, u8 StopBits,
                          u8 IntMask, u8 LineOption)
{
  /* The link record has a fixed order: transmit ring size, baud rate, then the single-byte
     settings, with the wide values low byte first. 115200 baud is 0x1C200 and is stored as 0x00,
     0xC2, 0x01, 0x00. The record must be complete before the command is sent. The result is that
     of DSPUART_SendCommand. */
  u8 __iomem *pParam = pCtx->Port_X[Port].pBlock + DSPUART_BLK_APP_PARAM;
  u8 pLink[11];

  pLink[0] = (u8)(DSPUART_TX_RING_SIZE & 0xFF);
  pLink[1] = (u8)(DSPUART_TX_RING_SIZE >> 8);
  pLink[2] = (u8)(Baud & 0xFF);
  pLink[3] = (u8)((Baud >> 8) & 0xFF);
  pLink[4] = (u8)((Baud >> 16) & 0xFF);
  pLink[5] = (u8)((Baud >> 24) & 0xFF);
  pLink[6] = (u8)Parity;
  pLink[7] = DataBits;
  pLink[8] = StopBits;
  pLink[9] = IntMask;
  pLink[10] = LineOption;
  Uart_WriteBytes(pParam, pLink, sizeof(pLink));
  return DSPUART_SendCommand(pCtx, Port, DSPUART_MAILBOX_APP, 1000, DSPUART_CMD_LINK, NULL);
}

/* Prepares a port for traffic: it drops old input, checks that the application answers, sends the
   settings and clears the ring indices. The port is marked open only when all of that has worked.
   The caller holds the port's mutex. */
int DSPUART_SetupDevice(DspUartDeviceContext *pCtx, int Port, const DSPUART_SETUPDEVICE_IOCTL *pSetup)
{
  DspUartPort *pPort = &pCtx->Port_X[Port];
  u8 __iomem *pReply = NULL;
  u8 Major;
  u8 Minor;
  int Sts;
  int i;

  printk(KERN_INFO PFX "DSPUART_SetupPort[%d] %d,%d,%c,%d\n", Port, pSetup->BaudRate_U32, pSetup->DataBits_U8,
         pSetup->Parity_c, pSetup->StopBits_U8);
  /* The caller holds the port's lock: the only reader. Moving the read side
   * alone is safe while the interrupt handler adds bytes. */
  kfifo_reset_out(&pPort->RxFifo_X);
  writeb(0xFF, pPort->pAck);
  Sts = DSPUART_SendCommand(pCtx, Port, DSPUART_MAILBOX_APP, 1000, DSPUART_CMD_VERSION, &pReply);
  if (Sts)
    return Sts;
  Major = readb(pReply);
  Minor = readb(pReply + 1);
  /* Enhanced mode needs an application that supports it: version 2.1 passes, while 1.9 and 2.0 are
     refused with EBADF before any setting is changed. */
  if (pSetup->EnhancedMode_U32) {
    if (Major < 2 || Minor == 0) {
      printk(KERN_ERR PFX "DSPUART_SetupPort[%d] ENHANCED V %d.%d To %d->Sts %d\n", Port, Major, Minor,
             pSetup->EnhancedValue_U32, EBADF);
      return EBADF;
    }
    /* These two bytes use the same parameter area as the link record, so this command must be
       finished before DSPUART_ConfigureLink writes there. */
    writeb((u8)pSetup->EnhancedMode_U32, pPort->pBlock + DSPUART_BLK_APP_PARAM);
    writeb((u8)pSetup->EnhancedValue_U32, pPort->pBlock + DSPUART_BLK_APP_PARAM + 1);
    Sts = DSPUART_SendCommand(pCtx, Port, DSPUART_MAILBOX_APP, 1000, DSPUART_CMD_ENHANCED, NULL);
    printk(KERN_INFO PFX "DSPUART_SetupPort[%d] ENHANCED V %d.%d To %d->Sts %d\n", Port, Major, Minor,
           pSetup->EnhancedValue_U32, Sts);
    if (Sts)
      return Sts;
  }
  Sts = DSPUART_ConfigureLink(pCtx, Port, pSetup->BaudRate_U32, pSetup->Parity_c, pSetup->DataBits_U8,
                              pSetup->StopBits_U8, pSetup->IntMask_U8, pSetup->LineOption_U8);
  if (Sts)
    return Sts;
  /* The write index is stored as two 16-bit copies, hence four bytes. */
  for (i = 0; i < 4; i++)
    writeb(0, pPort->pBlock + DSPUART_BLK_TX_WRITE + i);
  writeb(0, pPort->pBlock + DSPUART_BLK_RX_READ);
  writeb(0, pCtx->pControl);
  writeb(0x80, pCtx->pControl);
  /* Set last, because Uart_HandleMessage puts received bytes into the FIFO only while this flag is
     set. */
  pPort->Open_U8 = 1;
  return 0;
}

/* Puts the line back to 19200 baud, no parity, 8 data bits and 1 stop bit, with an interrupt mask
   of 0. The port counts as closed even when the DSP does not answer, so later input is dropped in
   either case. */
int DSPUART_ClosePort(DspUartDeviceContext *pCtx, int Port)
{
  int Sts = DSPUART_ConfigureLink(pCtx, Port, 19200, 'N', 8, 1, 0, 1);
  pCtx->Port_X[Port].Open_U8 = 0;
  return Sts;
}

/* ---- transmit ring ---- */

/* The DSP's read index, once both halves of its word agree; -1 when they never do. */
static int Uart_TxReadIndex(DspUartPort *pPort)
{
  /* The DSP keeps its index as two 16-bit copies, and a difference means that an update was under
     way. The number of tries is bounded so that a dead DSP cannot hold the caller here. The mask,
     which needs a ring size that is a power of two, keeps the index inside the ring. */
  int Try;
  for (Try = 0; Try < DSPUART_TX_INDEX_TRIES; Try++) {
    u16 Low = readw(pPort->pBlock + DSPUART_BLK_TX_READ);
    u16 High = readw(pPort->pBlock + DSPUART_BLK_TX_READ + 2);
    if (Low == High)
      return Low & (DSPUART_TX_RING_SIZE - 1);
  }
  return -1;
}

static u32 Uart_TxWriteIndex(DspUartPort *pPort)
{
  return readw(pPort->pBlock + DSPUART_BLK_TX_WRITE) & (DSPUART_TX_RING_SIZE - 1);
}

/* Bytes waiting in the transmit ring; -1 when the DSP's index cannot be read. */
static int Uart_TxUsed(DspUartPort *pPort)
{
  int Read = Uart_TxReadIndex(pPort);
  if (Read < 0)
    return -1;
  /* Adding the ring size before the modulo handles a write index that has wrapped. In a ring of
     512 bytes, write 10 and read 500 give 22 waiting bytes. Equal indices mean an empty ring, so
     the ring must never be filled completely. */
  return (int)((Uart_TxWriteIndex(pPort) - (u32)Read + DSPUART_TX_RING_SIZE) % DSPUART_TX_RING_SIZE);
}

/* ---- interrupt ---- */

/* One more event at Now: the first (time stamp Ts still 0) starts the statistics;
 * each next one gives the period since Ts into Last, Min (non-zero periods only)
 * and Max. Ts becomes Now. A macro: the fields are members of packed records. */
#define UART_PERIOD(Now, Ts, Last, Min, Max)           \
  do {                                                 \
    if ((Ts) == 0) {                                   \
      (Last) = 0;                                      \
      (Min) = 0xFFFFFFFFu;                             \
      (Max) = 0;                                       \
    } else {                                           \
      u32 Period_ = Uart_CyclesToUs((Now) - (Ts));     \
      (Last) = Period_;                                \
      if (Period_ && Period_ < (Min))                  \
        (Min) = Period_;                               \
      if (Period_ > (Max))                             \
        (Max) = Period_;                               \
    }                                                  \
    (Ts) = (Now);                                      \
  } while (0)

/* Each message raises exactly one counter; a type without a counter of its own goes to
   NbMsgOther_U32. */
static void Uart_CountMessage(DSPUART_PORT_COUNTERS *pCount, u8 Type)
{
  switch (Type) {
  case DSPUART_MSG_DATA: pCount->NbDataBlock_U32++; break;
  case 0x00: pCount->NbMsg00_U32++; break;
  case DSPUART_MSG_CHAR2: pCount->NbMsg0C_U32++; break;
  case DSPUART_MSG_CHAR: pCount->NbMsg04_U32++; break;
  case 0x06: pCount->NbMsg06_U32++; break;
  case 0x02: pCount->NbMsg02_U32++; break;
  default: pCount->NbMsgOther_U32++; break;
  }
}

/* Handles port k's message; returns the number of bytes it added to the FIFO. */
static u32 Uart_HandleMessage(DspUartDeviceContext *pCtx, int k)
{
  DspUartPort *pPort = &pCtx->Port_X[k];
  u8 __iomem *pBlock = pPort->pBlock;
  u32 Added = 0;
  u8 Type;

  /* The interrupt is acknowledged first, before the message is looked at. */
  writeb(0xFF, pPort->pAck);
  Type = readb(pBlock + DSPUART_BLK_MSG_TYPE);
  Uart_CountMessage(&pCtx->LiveInfo_X.Counter_X[k], Type);
  /* A single-character message carries its byte in a cell of its own and does not touch the
     receive ring. */
  if (Type == DSPUART_MSG_CHAR || Type == DSPUART_MSG_CHAR2) {
    u8 Ch = readb(pBlock + DSPUART_BLK_MSG_CHAR);
    if (pPort->Open_U8 && !kfifo_is_full(&pPort->RxFifo_X))
      Added += kfifo_put(&pPort->RxFifo_X, Ch);
  } else if (Type == DSPUART_MSG_DATA) {
    u8 Read = readb(pBlock + DSPUART_BLK_RX_READ);
    u8 Write = readb(pBlock + DSPUART_BLK_RX_WRITE);
    /* The indices are bytes, so the ring has 256 places: Read 254 and Write 2 take places 254,
       255, 0 and 1. The loop stops early when the FIFO is full or the port is closed. */
    while (Read != Write && pPort->Open_U8 && !kfifo_is_full(&pPort->RxFifo_X)) {
      u8 Ch = readb(pBlock + DSPUART_BLK_RX_RING + Read);
      Added += kfifo_put(&pPort->RxFifo_X, Ch);
      Read = (u8)(Read + 1); /* wraps at 256 */
    }
    /* The read index jumps to Write, so bytes that were not taken are dropped and the ring is
       empty for the DSP again. */
    writeb(Write, pBlock + DSPUART_BLK_RX_READ);
  }
  /* The type cell is overwritten only after the message's data has been taken out. */
  writeb(1, pBlock + DSPUART_BLK_MSG_TYPE);
  return Added;
}

/* Reads the combined status once, updates the statistics, handles each signalled port and then
   wakes the waiters. It takes no mutex and does not sleep, so Uart_LoopBack can also call it
   directly while holding a port's mutex. The control register gets 0 on entry and 0x80 on the way
   out. */
irqreturn_t DSPUART_Isr(int Irq, void *pCookie)
{
  DspUartDeviceContext *pCtx = (DspUartDeviceContext *)pCookie;
  DSPUART_GETDRIVERLIVEINFORMATION_IOCTL *pInfo;
  DriverState *pState;
  int TimerEvent = 0;
  int DataEvent = 0;
  u8 Status;
  u64 Now;
  int k;

  if (!pCtx || pCtx->Head_X.MagicNumber_U32 != DSPUART_MAGIC)
    return IRQ_HANDLED;
  pState = &pCtx->Head_X.DriverState_X;
  pInfo = &pCtx->LiveInfo_X;
  writeb(0, pCtx->pControl);
  /* The state is 1 when the handler may run and 2 while it runs; the load sets it to 1 at its end.
     The atomic exchange admits one run at a time, which matters because the loop-back calls this
     function outside a hardware interrupt. */
  if (atomic_cmpxchg(&pState->AtomicIsrDisableAccess, 1, 2) != 1) {
    if (pCtx->Head_X.DebugIo_U8)
      printk(KERN_DEBUG PFX "DSPUART_Isr invalid state of AtomicIsrDisableAccess 0x%Xshould be 0x%X\n",
             atomic_read(&pState->AtomicIsrDisableAccess), 1);
    writeb(0x80, pCtx->pControl);
    return IRQ_HANDLED;
  }

  pInfo->NbTotalInterrupt_U32++;
  /* Each register supplies four bits. High 0x4 and low 0x1 make 0x41, which means ports 3 and 2. */
  Status = (u8)((readb(pCtx->pStatusHigh) << 4) | (readb(pCtx->pStatusLow) & 0x0F));
  if (!(pCtx->TimerFlags_U8 & 1))
    Status &= (u8)~DSPUART_TIMER_BIT;
  /* Bit 7 has no source assigned and is ignored. Spurious interrupts are counted but leave the
     time stamps alone, so they do not distort the periods. */
  if (!(Status & 0x7F)) {
    pInfo->NbSpuriousInterrupt_U32++;
    if (pCtx->Head_X.DebugIo_U8)
      printk(KERN_DEBUG PFX "DSPUART_Isr spurious interrupt %d/%d\n", pInfo->NbSpuriousInterrupt_U32,
             pInfo->NbTotalInterrupt_U32);
    goto Out;
  }

  Now = WZD_CYCLES();
  /* A time stamp of 0 marks fresh statistics, and the total restarts with this interrupt as number
     1. This must come before UART_PERIOD, which sets the stamp. */
  if (pInfo->LastIntTimeStamp_U64 == 0)
    pInfo->NbTotalInterrupt_U32 = 1;
  UART_PERIOD(Now, pInfo->LastIntTimeStamp_U64, pInfo->LastPeriod_U32, pInfo->MinPeriod_U32, pInfo->MaxPeriod_U32);
  if (Status & DSPUART_TIMER_BIT) {
    UART_PERIOD(Now, pInfo->LastTimerTimeStamp_U64, pInfo->LastTimerPeriod_U32, pInfo->MinTimerPeriod_U32,
                pInfo->MaxTimerPeriod_U32);
    pCtx->TimerFlags_U8 |= 0x80;
    writeb(pCtx->TimerFlags_U8, pCtx->pTimer);
    TimerEvent = 1;
  }
  /* One interrupt can report several ports, so all of them are checked, and all share the time
     taken above. */
  for (k = 0; k < DSPUART_NB_PORT; k++) {
    DSPUART_PORT_TIMING *pTiming = &pInfo->Port_X[k];
    if (!(Status & GetDspUartIrqMask(k)))
      continue;
    UART_PERIOD(Now, pTiming->LastIntTimeStamp_U64, pTiming->LastPeriod_U32, pTiming->MinPeriod_U32,
                pTiming->MaxPeriod_U32);
    /* Only bytes that reached a FIFO count as a data event; messages for a closed port or a full
       FIFO wake nobody. */
    if (Uart_HandleMessage(pCtx, k))
      DataEvent = 1;
  }
  if (TimerEvent) {
    atomic_set(&pCtx->TimerHasOccured, 1);
    wake_up_interruptible(&pCtx->TimerDeviceInterruptWaitQueue_X);
  }
  /* The flag is set before the wake-up, because a woken waiter tests it and would go back to sleep
     if it were still 0. */
  if (DataEvent) {
    atomic_set(&pState->IntHasOccured, 1);
    wake_up_interruptible(&pState->DeviceInterruptWaitQueue_X);
  }

Out:
  /* The state goes back to 1 before the control register is written; otherwise an interrupt raised
     at once could find state 2 and be turned away. */
  atomic_set(&pState->AtomicIsrDisableAccess, 1);
  writeb(0x80, pCtx->pControl);
  return IRQ_HANDLED;
}

/* ---- wait, statistics, buffer status ---- */

int DSPUART_WaitForInterrupt(DspUartDeviceContext *pCtx, const DSPUART_WAITFORINTERRUPT_IOCTL *pWait)
{
  /* Waits for a timer event when Event_U8 is set, otherwise for received data. The data flag is
     common to all ports, so a return of 0 does not tell which port has input. The status is 0, a
     positive ETIMEDOUT, or the negative value of a sleep broken by a signal. */
  DriverState *pState = &pCtx->Head_X.DriverState_X;
  DSPUART_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pCtx->LiveInfo_X;
  wait_queue_head_t *pQueue;
  atomic_t *pFlag;
  u64 Start = WZD_CYCLES();
  int Sts = 0;
  u32 Us;

  if (pWait->Event_U8) {
    pFlag = &pCtx->TimerHasOccured;
    pQueue = &pCtx->TimerDeviceInterruptWaitQueue_X;
  } else {
    pFlag = &pState->IntHasOccured;
    pQueue = &pState->DeviceInterruptWaitQueue_X;
  }
  /* Testing and clearing the flag in one atomic step gives each event to a single waiter. Events
     that arrive before anyone waits merge into one. An event already noted is returned without
     sleeping. */
  if (atomic_cmpxchg(pFlag, 1, 0) != 1) {
    if (pWait->TimeOut_U32) {
      long Left = wait_event_interruptible_timeout(*pQueue, atomic_cmpxchg(pFlag, 1, 0) == 1,
                                                   msecs_to_jiffies(pWait->TimeOut_U32));
      if (Left == 0)
        Sts = ETIMEDOUT;
      else if (Left < 0)
        Sts = (int)Left;
    } else {
      /* A time-out of 0 is a pure poll. */
      Sts = ETIMEDOUT;
    }
  }
  Us = Uart_CyclesToUs(WZD_CYCLES() - Start);
  pInfo->LastWait_U32 = Us;
  if (Us < pInfo->MinWait_U32)
    pInfo->MinWait_U32 = Us;
  if (Us > pInfo->MaxWait_U32)
    pInfo->MaxWait_U32 = Us;
  return Sts;
}

/* Bit 31 of Mask clears the general figures, bit 30 the timer figures, and bit k those of port k
   together with its unread input. The caller must not hold a port's mutex, since it is taken here
   and cannot be taken twice. */
void DSPUART_ResetDriverInfo(DspUartDeviceContext *pCtx, u32 Mask)
{
  DSPUART_GETDRIVERLIVEINFORMATION_IOCTL *pInfo = &pCtx->LiveInfo_X;
  int k;

  if (Mask & 0x80000000u) {
    pInfo->LastIntTimeStamp_U64 = 0;
    pInfo->LastPeriod_U32 = 0;
    /* Minimum values start at the largest number, so that the first measured period replaces them. */
    pInfo->MinPeriod_U32 = 0xFFFFFFFFu;
    pInfo->MaxPeriod_U32 = 0;
    pInfo->MinWait_U32 = 0xFFFFFFFFu;
  }
  if (Mask & 0x40000000u) {
    pInfo->LastTimerTimeStamp_U64 = 0;
    pInfo->LastTimerPeriod_U32 = 0;
    pInfo->MinTimerPeriod_U32 = 0xFFFFFFFFu;
    pInfo->MaxTimerPeriod_U32 = 0;
  }
  for (k = 0; k < DSPUART_NB_PORT; k++) {
    if (!(Mask & (1u << k)))
      continue;
    memset(&pInfo->Port_X[k], 0, sizeof(pInfo->Port_X[k]));
    pInfo->Port_X[k].MinPeriod_U32 = 0xFFFFFFFFu;
    memset(&pInfo->Counter_X[k], 0, sizeof(pInfo->Counter_X[k]));
    /* Under the port's lock, so that no reader of that port runs meanwhile. */
    mutex_lock(&pCtx->Head_X.DriverState_X.pDriverDeviceState[k].Mutex_X);
    /* The mutex does not stop the interrupt handler. disable_irq waits for a running handler to
       end and holds off the next one while the FIFO is emptied. */
    disable_irq(DSPUART_IRQ);
    kfifo_reset_out(&pCtx->Port_X[k].RxFifo_X);
    enable_irq(DSPUART_IRQ);
    mutex_unlock(&pCtx->Head_X.DriverState_X.pDriverDeviceState[k].Mutex_X);
  }
}

/* An unreadable transmit index is reported as no free space, so a caller does not try to write.
   The receive size is the one asked for at load; the kfifo rounds its real size to a power of two. */
static void Uart_FillRecord(DspUartDeviceContext *pCtx, int Port, u32 Index, DSPUART_GETPORTBUFFERSTATUS_IOCTL *pRec)
{
  DspUartPort *pPort = &pCtx->Port_X[Port];
  int Used = Uart_TxUsed(pPort);

  pRec->Port_U32 = Index;
  pRec->RxFifoLevel_U32 = kfifo_len(&pPort->RxFifo_X);
  pRec->RxFifoSize_U32 = (u32)pCtx->Config_X.RxFifoSize_S32;
  pRec->TxRingFree_U32 = Used < 0 ? 0 : (u32)(DSPUART_TX_RING_FREE_MAX - Used);
  pRec->TxRingSize_U32 = DSPUART_TX_RING_FREE_MAX;
}

/* pRecords needs room for one record per port, and its first record is also the request. The
   records are packed: a mask of 0x05 fills records 0 and 1 with ports 0 and 2, and both carry a
   count of 2 and the mask 0x05. Bits beyond the last port are ignored, so a mask with only such
   bits gives a count of 0. */
int DSPUART_GetPortBufferStatus(DspUartDeviceContext *pCtx, int Port, DSPUART_GETPORTBUFFERSTATUS_IOCTL *pRecords,
                                u32 *pNbRecord)
{
  /* Saved first, because filling record 0 overwrites the request. */
  const u32 AskMask = pRecords[0].PortMask_U32;
  const u32 Reset = pRecords[0].Reset_U32 ? 1 : 0;
  u32 Count = 0;
  u32 Returned = 0;
  u32 i;
  int k;

  if (AskMask == 0) {
    /* The node's own port, reported at index 0. */
    Uart_FillRecord(pCtx, Port, 0, &pRecords[0]);
    Returned = 1;
    Count = 1;
  } else {
    for (k = 0; k < DSPUART_NB_PORT; k++) {
      if (!(AskMask & (1u << k)))
        continue;
      Uart_FillRecord(pCtx, k, (u32)k, &pRecords[Count]);
      Returned |= 1u << k;
      Count++;
    }
  }
  for (i = 0; i < Count; i++) {
    pRecords[i].NbRecord_U32 = Count;
    pRecords[i].PortMask_U32 = Returned;
    pRecords[i].Reset_U32 = Reset;
  }
  if (Reset) {
    printk(KERN_INFO PFX "Status[%d] Reset dsp int\n", Port);
    writeb(0, pCtx->pControl);
    writeb(0x80, pCtx->pControl);
  }
  *pNbRecord = Count;
  return 0;
}

/* ---- test mode ---- */

static void Uart_PointPort(DspUartDeviceContext *pCtx, int k, int Simulated)
{
  /* Switches a port between its block in the window and its simulated copy in memory. The rest of
     the code goes through these pointers and needs no test of its own. The status pointers exist
     once for all ports, so the latest call decides where the handler reads the status. */
  DspUartPort *pPort = &pCtx->Port_X[k];
  u8 __iomem *pWin = Uart_Window(pCtx);

  if (Simulated) {
    pPort->pBlock = (u8 __iomem *)pPort->pSimBlock;
    pCtx->pStatusLow = (u8 __iomem *)&pCtx->SimStatusLow_U8;
    pCtx->pStatusHigh = (u8 __iomem *)&pCtx->SimStatusHigh_U8;
  } else {
    pPort->pBlock = pWin + DSPUART_BLOCK(k);
    pCtx->pStatusLow = pWin + DSPUART_OFF_STATUS_LOW;
    pCtx->pStatusHigh = pWin + DSPUART_OFF_STATUS_HIGH;
  }
  /* The acknowledge address is derived from the block and has to follow each change of pBlock. */
  pPort->pAck = pPort->pBlock + DSPUART_BLK_ACK;
}

static int Uart_SetTestParam(DspUartDeviceContext *pCtx, int Port, const DSPUART_SETTESTDEBUGPARAM_IOCTL *pTest)
{
  DspUartPort *pPort = &pCtx->Port_X[Port];

  printk(KERN_INFO PFX "IOCTL_DSPUART_SETTESTDEBUGPARAM\n");
  printk(KERN_INFO PFX "InternalTestMode -> %d Nb2Ins %d: %02X %02X %02X %02X\n", pTest->InternalTestMode,
         pTest->Nb2Ins_U32, pTest->pData_U8[0], pTest->pData_U8[1], pTest->pData_U8[2], pTest->pData_U8[3]);
  /* Three requests share this record: test mode on, insert bytes into the receive FIFO, or, with
     both fields 0, back to the hardware. */
  if (pTest->InternalTestMode) {
    Uart_PointPort(pCtx, Port, 1);
  } else if (pTest->Nb2Ins_U32) {
    u32 n = WZD_MIN(pTest->Nb2Ins_U32, (u32)sizeof(pTest->pData_U8));
    u32 i;
    /* A kfifo without a lock allows one writer at a time. The interrupt handler is the usual one,
       so it is held off during the insertion. Bytes that no longer fit are left out. */
    disable_irq(DSPUART_IRQ);
    for (i = 0; i < n && !kfifo_is_full(&pPort->RxFifo_X); i++)
      kfifo_put(&pPort->RxFifo_X, pTest->pData_U8[i]);
    enable_irq(DSPUART_IRQ);
  } else {
    Uart_PointPort(pCtx, Port, 0);
  }
  pPort->Test_X = *pTest;
  return 0;
}

/* The test mode's loop-back: the bytes come back as a data-block message. */
static void Uart_LoopBack(DspUartDeviceContext *pCtx, int Port, const u8 *pData, u32 Count)
{
  DspUartPort *pPort = &pCtx->Port_X[Port];
  u8 *pSim = pPort->pSimBlock;
  u8 Write = pSim[DSPUART_BLK_RX_WRITE];
  u8 Mask = GetDspUartIrqMask(Port);
  u32 i;

  for (i = 0; i < Count; i++) {
    pSim[DSPUART_BLK_RX_RING + Write] = pData[i];
    Write = (u8)(Write + 1);
  }
  pSim[DSPUART_BLK_RX_WRITE] = Write;
  pSim[DSPUART_BLK_MSG_TYPE] = DSPUART_MSG_DATA;
  /* The port's bit is split the way the handler puts it together: port 3 with mask 0x40 gives low
     0 and high 4. */
  pCtx->SimStatusLow_U8 = Mask & 0x0F;
  pCtx->SimStatusHigh_U8 = Mask >> 4;
  printk(KERN_INFO PFX "Write[%d]: InternalTestMode Call isr NbCh=%d IntSts %02X\n", Port, Count, Mask);
  /* The handler runs here in the writer's context, and the bytes are in the FIFO when it returns,
     provided the port is open and the FIFO has room. */
  DSPUART_Isr(DSPUART_IRQ, pCtx);
}

/* ---- module load and unload ---- */

/* The receive FIFOs, once the interrupt is released. */
static void Uart_FreeOwn(DriverContextHead *pHead)
{
  DspUartDeviceContext *pCtx = (DspUartDeviceContext *)pHead;
  int k;

  for (k = 0; k < DSPUART_NB_PORT; k++) {
    DspUartPort *pPort = &pCtx->Port_X[k];
    /* The flag marks the FIFOs that were really allocated, so a load that failed halfway frees
       only those. */
    if (!pPort->FifoOn_U8)
      continue;
    printk(KERN_INFO PFX "Dsp[%d] free Rx kfifo at 0x%p\n", k, &pPort->RxFifo_X);
    kfifo_free(&pPort->RxFifo_X);
    pPort->FifoOn_U8 = 0;
  }
}

/* Builds the context, registers it, allocates the FIFOs, sets up the register pointers and then
   starts the DSPs one after the other. Statuses are kept positive where this function makes them,
   and each failure after the allocation of the context leaves through DRIVER_SkelLoadFailed. */
int DSPUART_Load(const struct file_operations *pFops, const char *pUcodeZoltPath, int DebugIo, int RxSize)
{
  DspUartDeviceContext *pCtx;
  DspDownloadRequest *pReq = NULL;
  int Sts;
  int k;

  pCtx = (DspUartDeviceContext *)DRIVER_SkelAllocContext(&gDspUartModule, sizeof(DspUartDeviceContext));
  if (!pCtx)
    return ENOMEM;
  pCtx->Head_X.DebugIo_U8 = DebugIo ? 1 : 0;
  pCtx->Config_X.SysIntr_S32 = DSPUART_IRQ;
  pCtx->Config_X.Zone_X.Base_U32 = DSPUART_WINDOW_BASE;
  pCtx->Config_X.Zone_X.Length_U32 = DSPUART_WINDOW_SIZE;
  pCtx->Config_X.Zone_X.IoSpace_U8 = 0;
  pCtx->Config_X.DebugIo_U8 = pCtx->Head_X.DebugIo_U8;
  pCtx->Config_X.RxFifoSize_S32 = RxSize;
  pCtx->Head_X.pDeviceConfig_X = &pCtx->Config_X;
  /* All six reset bits start as set, so the first Uart_SetReset changes the bit of its own DSP
     only. */
  pCtx->ResetReg_U8 = 0x3F;
  DSPUART_ResetDriverInfo(pCtx, 0);
  pCtx->LiveInfo_X.MinPeriod_U32 = 0xFFFFFFFFu;
  pCtx->LiveInfo_X.MinWait_U32 = 0xFFFFFFFFu;
  pCtx->LiveInfo_X.MinTimerPeriod_U32 = 0xFFFFFFFFu;
  for (k = 0; k < DSPUART_NB_PORT; k++)
    pCtx->LiveInfo_X.Port_X[k].MinPeriod_U32 = 0xFFFFFFFFu;
  DRIVER_SkelPrintConfig(&gDspUartModule, 0, pCtx->Config_X.SysIntr_S32, 1, &pCtx->Config_X.Zone_X,
                         pCtx->Config_X.DebugIo_U8);

  Sts = DRIVER_SkelInit(&gDspUartModule, &pCtx->Head_X, pFops, 1, &pCtx->Config_X.Zone_X, DSPUART_IRQ, DSPUART_Isr);
  if (Sts)
    goto Fail;

  printk(KERN_INFO PFX "Create virtual FS components\n");
  for (k = 0; k < DSPUART_NB_PORT; k++) {
    DspUartPort *pPort = &pCtx->Port_X[k];
    /* A size too large to allocate fails the load (-ENOMEM), not the kernel's warning. */
    Sts = RxSize > 1 ? kfifo_alloc(&pPort->RxFifo_X, (unsigned int)RxSize, GFP_KERNEL | __GFP_NOWARN) : -EINVAL;
    printk(KERN_INFO PFX "Dsp[%d] Setup Rx kfifo at 0x%p (%d)\n", k, &pPort->RxFifo_X, Sts);
    /* kfifo_alloc returns a negative error; the sign is turned to match the other statuses here. */
    if (Sts) {
      Sts = -Sts;
      goto Fail;
    }
    pPort->FifoOn_U8 = 1;
    Uart_PointPort(pCtx, k, 0);
    printk(KERN_INFO PFX "Dsp[%d] pDspComRam 0x%p pRstDsp 0x%p\n", k, pPort->pBlock, pPort->pAck);
  }

  pCtx->pStatusLow = Uart_Window(pCtx) + DSPUART_OFF_STATUS_LOW;
  pCtx->pStatusHigh = Uart_Window(pCtx) + DSPUART_OFF_STATUS_HIGH;
  pCtx->pControl = Uart_Window(pCtx) + DSPUART_OFF_CONTROL;
  pCtx->pTimer = Uart_Window(pCtx) + DSPUART_OFF_TIMER;
  pCtx->TimerFlags_U8 = 0;
  writeb(0, pCtx->pTimer);
  writeb(0, pCtx->pControl);
  atomic_set(&pCtx->TimerHasOccured, 0);
  init_waitqueue_head(&pCtx->TimerDeviceInterruptWaitQueue_X);

  /* The request holds two whole path fields, so it is taken from the heap and not from the
     kernel's small stack. */
  pReq = kzalloc(sizeof(*pReq), GFP_KERNEL);
  if (!pReq) {
    Sts = ENOMEM;
    goto Fail;
  }
  /* The download polls the mailboxes and needs no interrupt. The line stays off until the loop has
     ended, on failure too, so that the disable and enable calls stay paired. */
  disable_irq(DSPUART_IRQ);
  printk(KERN_INFO PFX "Interrupt disabled !\n");
  for (k = 0; k < DSPUART_NB_PORT; k++) {
    memset(pReq, 0, sizeof(*pReq));
    pReq->DspIndex_U32 = (u32)k;
    pReq->ResetValue_U8 = 0x3F;
    Sts = DRIVER_SkelUcodePath(NULL, pReq->pBootPath, sizeof(pReq->pBootPath), pUcodeZoltPath, DSPUART_BOOT_FILE);
    if (!Sts)
      Sts = DRIVER_SkelUcodePath(NULL, pReq->pAppPath, sizeof(pReq->pAppPath), pUcodeZoltPath, DSPUART_APP_FILE);
    if (!Sts)
      Sts = DSPUART_DownloadDsp(pCtx, pReq);
    printk(KERN_INFO PFX "DSPUART_Initialize: Download Dsp[%d] err %d\n", k, Sts);
    /* One DSP that fails ends the whole load; the remaining ones are not tried. */
    if (Sts)
      break;
  }
  printk(KERN_INFO PFX "Re-enable interrupt\n");
  enable_irq(DSPUART_IRQ);
  kfree(pReq);
  if (Sts)
    goto Fail;

  /* From here on the interrupt handler does its work. The context is published last, so a failed
     load never sets the global pointer. */
  atomic_set(&pCtx->Head_X.DriverState_X.AtomicIsrDisableAccess, 1);
  gpDspUartCtx = pCtx;
  return 0;

Fail:
  return DRIVER_SkelLoadFailed(&pCtx->Head_X, Sts);
}

void DSPUART_Unload(void)
{
  DspUartDeviceContext *pCtx = gpDspUartCtx;

  gpDspUartCtx = NULL;
  DRIVER_SkelUnload(&gDspUartModule, pCtx ? &pCtx->Head_X : NULL);
}

/* ---- file operations ---- */

/* The context and port behind a file; a bad context or node name is -ENXIO here. */
static DspUartDeviceContext *Uart_File(struct file *pFile, int *pPort, int *pErr)
{
  DspUartDeviceContext *pCtx =
      (DspUartDeviceContext *)DRIVER_SkelFileContext(&gDspUartModule, pFile, -ENXIO, pPort, pErr);
  if (!pCtx)
    *pErr = -ENXIO;
  return pCtx;
}

int DSPUART_Open(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelOpen(&gDspUartModule, pInode, pFile);
}

int DSPUART_Close(struct inode *pInode, struct file *pFile)
{
  return DRIVER_SkelClose(&gDspUartModule, pInode, pFile);
}

int DSPUART_MMap(struct file *pFile, struct vm_area_struct *pVma)
{
  return DRIVER_SkelMMap(&gDspUartModule, pFile, pVma);
}

/* Does not wait: an empty FIFO gives 0, and a caller that wants to sleep uses the wait command
   first. The mutex makes this the FIFO's only reader, while the interrupt handler may go on adding
   bytes at the same time. */
ssize_t DSPUART_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos)
{
  DspUartDeviceContext *pCtx;
  DspUartPort *pPort;
  struct mutex *pLock;
  unsigned int Copied = 0;
  int Port = 0;
  int Err = 0;
  int Sts;

  pCtx = Uart_File(pFile, &Port, &Err);
  if (!pCtx)
    return Err;
  pPort = &pCtx->Port_X[Port];
  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Port].Mutex_X;
  mutex_lock(pLock);
  Sts = kfifo_to_user(&pPort->RxFifo_X, pBuf, (unsigned int)WZD_MIN(Count, (size_t)0x7FFFFFFF), &Copied);
  mutex_unlock(pLock);
  if (pPort->Test_X.InternalTestMode || pPort->Test_X.Nb2Ins_U32)
    printk(KERN_INFO PFX "Read[%d]: InternalTestMode %d or test insert %d Sts %d Rts %d\n", Port,
           pPort->Test_X.InternalTestMode, pPort->Test_X.Nb2Ins_U32, Sts, Copied);
  if (Sts)
    return Sts;
  *pPos += Copied;
  return (ssize_t)Copied;
}

/* Takes the whole request or nothing: if the bytes do not all fit in the free part of the ring,
   the result is -ENOSPC and nothing is sent. The mutex keeps two writers from using the same write
   index. */
ssize_t DSPUART_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos)
{
  DspUartDeviceContext *pCtx;
  DspUartPort *pPort;
  struct mutex *pLock;
  u8 pData[DSPUART_TX_RING_SIZE];
  u32 Write;
  u32 i;
  int Used;
  int Port = 0;
  int Err = 0;

  pCtx = Uart_File(pFile, &Port, &Err);
  if (!pCtx)
    return Err;
  pPort = &pCtx->Port_X[Port];
  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Port].Mutex_X;
  mutex_lock(pLock);
  Used = Uart_TxUsed(pPort);
  if (Used < 0) {
    mutex_unlock(pLock);
    printk(KERN_ERR PFX "Write[%d]: transmit index never stable\n", Port);
    return -EIO;
  }
  /* This test must come before the copy, because it also limits Count to what the stack buffer can
     hold. */
  if (Count > (size_t)(DSPUART_TX_RING_FREE_MAX - Used)) {
    mutex_unlock(pLock);
    return -ENOSPC;
  }
  if (copy_from_user(pData, pBuf, Count)) {
    mutex_unlock(pLock);
    return -EFAULT;
  }
  Write = Uart_TxWriteIndex(pPort);
  /* The transmit ring begins at the start of the block, so the index is used directly as the
     offset. */
  for (i = 0; i < Count; i++) {
    writeb(pData[i], pPort->pBlock + Write);
    Write = (Write + 1) % DSPUART_TX_RING_SIZE;
  }
  /* The index moves only after the data is in place, so the DSP does not see bytes that are not
     written yet. It is stored twice, like the DSP's own index, so that a half-finished update can
     be recognised. */
  writew((u16)Write, pPort->pBlock + DSPUART_BLK_TX_WRITE);
  writew((u16)Write, pPort->pBlock + DSPUART_BLK_TX_WRITE + 2);
  if (pPort->Test_X.InternalTestMode)
    Uart_LoopBack(pCtx, Port, pData, (u32)Count);
  mutex_unlock(pLock);
  *pPos += (loff_t)Count;
  return (ssize_t)Count;
}

/* Two commands are handled before the port's mutex is taken, and the others run under it. Statuses
   are passed on as they come, so a DSP's status byte or ETIMEDOUT returns as a positive number,
   while kernel errors are negative. */
long DSPUART_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg)
{
  void __user *pArg = (void __user *)Arg;
  DspUartDeviceContext *pCtx;
  struct mutex *pLock;
  int Port = 0;
  int Err = 0;
  long Sts = 0;

  if (!Arg)
    return -EINVAL;
  pCtx = Uart_File(pFile, &Port, &Err);
  if (!pCtx)
    return Err;

  /* The wait sleeps: it keeps no command lock. */
  if (Cmd == IOCTL_DSPUART_WAITFORINTERRUPT) {
    DSPUART_WAITFORINTERRUPT_IOCTL Wait;
    Sts = DRIVER_CopyFromUser(&Wait, pArg, sizeof(Wait));
    if (Sts)
      return Sts;
    Sts = DSPUART_WaitForInterrupt(pCtx, &Wait);
    if (Sts == 0)
      Sts = DRIVER_CopyToUser(pArg, &Wait, sizeof(Wait));
    return Sts;
  }

  /* The statistics are read without a lock; the reset takes each port's lock itself. */
  if (Cmd == IOCTL_DSPUART_GETDRIVERLIVEINFORMATION) {
    DSPUART_GETDRIVERLIVEINFORMATION_IOCTL *pInfo;
    u32 Mask;
    int k;
    /* The first word of the caller's record is the reset mask on input; the full record is written
       back over it. */
    Sts = DRIVER_CopyFromUser(&Mask, pArg, sizeof(Mask));
    if (Sts)
      return Sts;
    /* The record is copied into heap memory first, so the user copy works on a snapshot and not on
       figures that the handler is changing. */
    pInfo = kmalloc(sizeof(*pInfo), GFP_KERNEL);
    if (!pInfo)
      return -ENOMEM;
    pCtx->LiveInfo_X.ResetMask_U32 = Mask;
    for (k = 0; k < DSPUART_NB_PORT; k++) {
      int Used = Uart_TxUsed(&pCtx->Port_X[k]);
      pCtx->LiveInfo_X.Level_X[k].RxFifoLevel_U32 = kfifo_len(&pCtx->Port_X[k].RxFifo_X);
      pCtx->LiveInfo_X.Level_X[k].TxRingLevel_U32 = Used < 0 ? 0 : (u32)Used;
    }
    memcpy(pInfo, &pCtx->LiveInfo_X, sizeof(*pInfo));
    Sts = DRIVER_CopyToUser(pArg, pInfo, sizeof(*pInfo));
    kfree(pInfo);
    /* The reset follows the copy, so the caller gets the old figures and clears them in one
       command. It happens even if the copy to the caller failed. */
    if (Mask)
      DSPUART_ResetDriverInfo(pCtx, Mask);
    return Sts;
  }

  pLock = &pCtx->Head_X.DriverState_X.pDriverDeviceState[Port].Mutex_X;
  mutex_lock(pLock);
  switch (Cmd) {
  case IOCTL_DSPUART_GETVERSION: {
    DSPUART_GETVERSION_IOCTL Version;
    /* Clears the whole record, padding included, so that no old stack contents reach the caller. */
    memset(&Version, 0, sizeof(Version));
    Version.Version_X = pCtx->Head_X.Version_X;
    Version.DspVersion_X = pCtx->DspVersion_X;
    printk(KERN_INFO PFX "IOCTL_DSPUART_GETVERSION: %d.%d.%d\n", Version.Version_X.Major_U8,
           Version.Version_X.Minor_U8, Version.Version_X.Build_U16);
    Sts = DRIVER_CopyToUser(pArg, &Version, sizeof(Version));
    break;
  }
  case IOCTL_DSPUART_GETDEVICECONFIG:
    Sts = DRIVER_SkelGetDeviceConfig(&gDspUartModule, "IOCTL_DSPUART_GETDEVICECONFIG", pArg, &pCtx->Config_X,
                                     sizeof(pCtx->Config_X), pCtx->Config_X.SysIntr_S32);
    break;
  case IOCTL_DSPUART_INITIALIZE:
    Sts = DRIVER_SkelWordCommand(&gDspUartModule, "IOCTL_DSPUART_INITIALIZE", pArg);
    if (!Sts)
      Sts = pCtx->Head_X.pDeviceConfig_X ? 0 : EINVAL;
    break;
  case IOCTL_DSPUART_SHUTDOWN:
    Sts = DRIVER_SkelWordCommand(&gDspUartModule, "IOCTL_DSPUART_SHUTDOWN", pArg);
    break;
  case IOCTL_DSPUART_SETUPDEVICE: {
    DSPUART_SETUPDEVICE_IOCTL Setup;
    printk(KERN_INFO PFX "IOCTL_DSPUART_SETUPEVICE\n");
    Sts = DRIVER_CopyFromUser(&Setup, pArg, sizeof(Setup));
    if (Sts)
      break;
    Sts = DSPUART_SetupDevice(pCtx, Port, &Setup);
    break;
  }
  case IOCTL_DSPUART_CLOSEPORT:
    Sts = DRIVER_SkelWordCommand(&gDspUartModule, "IOCTL_DSPUART_CLOSEPORT", pArg);
    if (!Sts)
      Sts = DSPUART_ClosePort(pCtx, Port);
    break;
  case IOCTL_DSPUART_GETPORTBUFFERSTATUS: {
    DSPUART_GETPORTBUFFERSTATUS_IOCTL pRecords[DSPUART_NB_PORT];
    u32 Count = 0;
    memset(pRecords, 0, sizeof(pRecords));
    /* Only the first record is read, but up to one per port is written back, so the caller's
       buffer needs room for each port it asks for. */
    Sts = DRIVER_CopyFromUser(&pRecords[0], pArg, sizeof(pRecords[0]));
    if (Sts)
      break;
    DSPUART_GetPortBufferStatus(pCtx, Port, pRecords, &Count);
    if (Count * sizeof(pRecords[0]) > sizeof(pRecords)) {
      printk(KERN_WARNING "Buffer overflow detected (%d < %lu)!\n", (int)sizeof(pRecords),
             (unsigned long)(Count * sizeof(pRecords[0])));
      break;
    }
    Sts = DRIVER_CopyToUser(pArg, pRecords, Count * sizeof(pRecords[0]));
    break;
  }
  case IOCTL_DSPUART_SETTESTDEBUGPARAM: {
    DSPUART_SETTESTDEBUGPARAM_IOCTL Test;
    Sts = DRIVER_CopyFromUser(&Test, pArg, sizeof(Test));
    if (Sts)
      break;
    Sts = Uart_SetTestParam(pCtx, Port, &Test);
    break;
  }
  case IOCTL_DSPUART_PRINTK: {
    char pText[DSPUART_PRINTK_SIZE];
    Sts = DRIVER_CopyFromUser(pText, pArg, sizeof(pText));
    if (Sts)
      break;
    /* The text may arrive without an end, so the last byte is forced to zero. Printing it through
       %s keeps percent signs in it from being taken as formats. */
    pText[sizeof(pText) - 1] = 0;
    printk(KERN_DEBUG "%s\n", pText);
    break;
  }
  default:
    printk(KERN_WARNING PFX "DSPUART_IoControl : Unknown IOCTL Cmd 0x08%X Arg 0x08%lX\n", Cmd, Arg);
    Sts = -EINVAL;
    break;
  }
  mutex_unlock(pLock);
  return Sts;
}
