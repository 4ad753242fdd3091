/*
 * DSP serial-port driver of the older board: six serial ports, each served by
 * a DSP that shares the 32 KiB window at 0xD0000 with the PC and raises IRQ 7.
 * The module loads the DSPs' programs at load; nodes dspuart0 to dspuart5
 * write into the DSP's transmit ring, read what the interrupt handler moved
 * into a receive FIFO, and set the ports up through the DSP's mailbox.
 */
#ifndef DSPUART_LOGIC_H
#define DSPUART_LOGIC_H

#include "drv_framework.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DSPUART_MAGIC 0x55617274u /* "Uart" */
#define DSPUART_IRQ 7
#define DSPUART_WINDOW_BASE 0xD0000u
#define DSPUART_WINDOW_SIZE 0x8000u
#define DSPUART_PORT_RESET 0x2A2
#define DSPUART_BOOT_FILE "zoltbs.bin"
#define DSPUART_APP_FILE "zoltacia.bin"
#define DSPUART_DEFAULT_UCODE_PATH "/mnt/APPS/const/zolt/"
#define DSPUART_DEFAULT_RXSIZE 4096
#define DSPUART_BOOT_SIZE 504
#define DSPUART_APP_HEADER_SIZE 144
#define DSPUART_CHUNK_SIZE 510
#define DSPUART_TX_RING_SIZE 512
#define DSPUART_RX_RING_SIZE 256
#define DSPUART_TX_RING_FREE_MAX (DSPUART_TX_RING_SIZE - 1)

/* Window offsets. */
#define DSPUART_BLOCK(k) (0x7000u - (unsigned int)(k)*0x800u)
#define DSPUART_OFF_STATUS_HIGH 0x4000u
#define DSPUART_OFF_STATUS_LOW 0x7C00u /* read: status bits 0-3; write: interrupt control */
#define DSPUART_OFF_CONTROL 0x7C00u
#define DSPUART_OFF_TIMER 0x7C07u
#define DSPUART_TIMER_BIT 0x08

/* Offsets in a port's block. */
#define DSPUART_BLK_BOOT_CMD 0x000u
#define DSPUART_BLK_BOOT_STS 0x001u
#define DSPUART_BLK_BOOT_WORDS 0x002u
#define DSPUART_BLK_BOOT_SUM 0x004u
#define DSPUART_BLK_BOOT_DATA 0x010u
#define DSPUART_BLK_RX_RING 0x200u
#define DSPUART_BLK_RX_WRITE 0x300u
#define DSPUART_BLK_RX_READ 0x301u
#define DSPUART_BLK_MSG_TYPE 0x3D0u
#define DSPUART_BLK_MSG_CHAR 0x3D1u
#define DSPUART_BLK_TX_WRITE 0x3D2u
#define DSPUART_BLK_TX_READ 0x3D6u
#define DSPUART_BLK_APP_CMD 0x3E0u
#define DSPUART_BLK_APP_STS 0x3E1u
#define DSPUART_BLK_APP_PARAM 0x3E2u
#define DSPUART_BLK_APP_REPLY 0x3F0u
#define DSPUART_BLK_ACK 0x402u
#define DSPUART_BLOCK_SIZE 0x800u

/* Mailbox commands and their states. */
#define DSPUART_MAILBOX_BOOT 0
#define DSPUART_MAILBOX_APP 1
#define DSPUART_CMD_TRANSFER 1
#define DSPUART_CMD_VERSION 2
#define DSPUART_CMD_LINK 3
#define DSPUART_CMD_ENHANCED 4
#define DSPUART_MAILBOX_PENDING 0xAA

/* Message types written by a DSP at block offset 0x3D0. */
#define DSPUART_MSG_CHAR 0x04
#define DSPUART_MSG_CHAR2 0x0C
#define DSPUART_MSG_DATA 0x84

/* What the load asks of one DSP. */
typedef struct DspDownloadRequest {
  u32 DspIndex_U32;
  char pBootPath[128];
  char pAppPath[128]; /* empty: bootstrap only */
  u8 ResetValue_U8;
} DspDownloadRequest;
WZD_STATIC_ASSERT(sizeof(DspDownloadRequest) == 264, "size of DspDownloadRequest");

typedef struct DspUartPort {
  u8 Open_U8;
  u8 FifoOn_U8;
  u8 __iomem *pBlock;
  u8 __iomem *pAck;
  struct kfifo RxFifo_X;
  DSPUART_SETTESTDEBUGPARAM_IOCTL Test_X; /* Test_X.InternalTestMode: the port talks to pSimBlock */
  u8 pSimBlock[DSPUART_BLOCK_SIZE];
} DspUartPort;

typedef struct DspUartDeviceContext {
  DriverContextHead Head_X;
  DSPUART_GETDEVICECONFIG_IOCTL Config_X;
  DRIVER_VERSION DspVersion_X; /* of the last program started */
  u8 __iomem *pStatusLow;
  u8 __iomem *pStatusHigh;
  u8 __iomem *pControl;
  u8 __iomem *pTimer;
  u8 SimStatusLow_U8; /* the status registers while a port is in test mode */
  u8 SimStatusHigh_U8;
  u8 TimerFlags_U8; /* bit 0 enables the DSP timer interrupt, bit 7 set at each one */
  u8 ResetReg_U8;
  atomic_t TimerHasOccured;
  wait_queue_head_t TimerDeviceInterruptWaitQueue_X;
  DSPUART_GETDRIVERLIVEINFORMATION_IOCTL LiveInfo_X;
  DspUartPort Port_X[DSPUART_NB_PORT];
} DspUartDeviceContext;

extern const DriverModule gDspUartModule;

/* Module load and unload; the load returns 0 or a status (either sign). */
int DSPUART_Load(const struct file_operations *pFops, const char *pUcodeZoltPath, int DebugIo, int RxSize);
void DSPUART_Unload(void);
DspUartDeviceContext *DSPUART_Context(void);

u8 GetDspUartIrqMask(int Port);
int DSPUART_SendCommand(DspUartDeviceContext *pCtx, int Port, int Mailbox, u32 TimeOutMs, u8 Command,
                        u8 __iomem **ppReply);
int DSPUART_DoDownloadDsp(DspUartDeviceContext *pCtx, int Port, int Mailbox, u32 Length, const u8 *pData);
int DSPUART_GetDspCodeVersion(DspUartDeviceContext *pCtx, int Port, int Mailbox, DRIVER_VERSION *pVersion);
int DSPUART_DownloadDsp(DspUartDeviceContext *pCtx, const DspDownloadRequest *pReq);
int DSPUART_ConfigureLink(DspUartDeviceContext *pCtx, int Port, u32 Baud, char Parity, u8 DataBits, u8 StopBits,
                          u8 IntMask, u8 LineOption);
int DSPUART_SetupDevice(DspUartDeviceContext *pCtx, int Port, const DSPUART_SETUPDEVICE_IOCTL *pSetup);
int DSPUART_ClosePort(DspUartDeviceContext *pCtx, int Port);
int DSPUART_GetPortBufferStatus(DspUartDeviceContext *pCtx, int Port, DSPUART_GETPORTBUFFERSTATUS_IOCTL *pRecords,
                                u32 *pNbRecord);
void DSPUART_ResetDriverInfo(DspUartDeviceContext *pCtx, u32 Mask);
int DSPUART_WaitForInterrupt(DspUartDeviceContext *pCtx, const DSPUART_WAITFORINTERRUPT_IOCTL *pWait);
irqreturn_t DSPUART_Isr(int Irq, void *pCookie);

int DSPUART_Open(struct inode *pInode, struct file *pFile);
int DSPUART_Close(struct inode *pInode, struct file *pFile);
int DSPUART_MMap(struct file *pFile, struct vm_area_struct *pVma);
long DSPUART_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);
ssize_t DSPUART_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos);
ssize_t DSPUART_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos);

#ifdef __cplusplus
}
#endif

#endif /* DSPUART_LOGIC_H */
