/*
 * PCIe I/O board driver: one PCI device (0x1172:0x5680 or 0x2480) whose one
 * memory BAR holds the shared RAM, an image of the older board's I/O ports,
 * the genlock and timecode registers, seven UARTs and the interrupt
 * controller. Nodes: wm4_0 (register windows), dspuart0-dspuart6, genlock0,
 * timecode0 and comram0, in class "qrv_wm4" on one major with 16 minors.
 *
 * The board may be removed (PCI remove, hot unplug) while nodes are open:
 * each open node holds a reference of the board structure (kref), every
 * operation runs under the board's use lock (read side), and removal marks
 * the board gone, wakes the waiters, waits for the running operations and
 * unmaps; later operations on the open nodes answer -ENODEV and the last
 * release frees the structure. The character devices are allocated on
 * their own (cdev_alloc), so the kernel keeps each one as long as a file
 * uses it.
 */
#ifndef WM4_LOGIC_H
#define WM4_LOGIC_H

#include "drv_os.h"
#include "wzd_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WM4_NAME "wm4"
#define WM4_CLASS "qrv_wm4"
#define WM4_VERSION_TEXT "1.2.7"
#define WM4_DATE_TEXT "29.3.21"
#define WM4_VERSION_MAJOR 1
#define WM4_VERSION_MINOR 2
#define WM4_VERSION_BUILD 7
#define WM4_VENDOR 0x1172
#define WM4_DEVICE_A 0x5680
#define WM4_DEVICE_B 0x2480
#define WM4_NB_MINOR 16
#define WM4_NB_BAR 6
#define WM4_NB_WAITQUEUE 8
#define WM4_MAGIC 0x574D3442u /* "WM4B" */

/* Compile-time switch of the detailed messages (off). */
#ifndef WM4_DEBUG
#define WM4_DEBUG 0
#endif

/* Minor numbers. */
#define WM4_MINOR_BASE 0
#define WM4_MINOR_UART 1 /* dspuart0-dspuart6: 1-7 */
#define WM4_MINOR_GENLOCK 8
#define WM4_MINOR_TIMECODE 9
#define WM4_MINOR_COMRAM 10

/* Register window (offsets in the BAR). */
#define WM4_REG_COMRAM 0x00000u
#define WM4_COMRAM_SIZE 0x8000u
#define WM4_REG_GENLOCK 0x19000u
#define WM4_REG_UART(i) (0x1A000u + 32u * (unsigned int)(i))
#define WM4_REG_IO 0x1B000u
#define WM4_IO_SIZE 0x1000u
#define WM4_REG_IO_RESET (WM4_REG_IO + 0x2A4u)
#define WM4_REG_GLK_DATA (WM4_REG_IO + 0x300u)
#define WM4_REG_GLK_INDEX (WM4_REG_IO + 0x301u)
#define WM4_REG_GLK_REVISION (WM4_REG_IO + 0x303u)
#define WM4_REG_SETUP 0x1C000u
#define WM4_REG_REVID 0x1F000u
#define WM4_REG_REVID_EXT 0x1F001u
#define WM4_REG_FPGA_REV 0x1F002u
#define WM4_REG_PCB_REV 0x1F003u
#define WM4_REG_HOTSWAP 0x1F006u
#define WM4_REG_TC_GENERATE 0x1F100u
#define WM4_REG_TC_DECODED 0x1F200u
#define WM4_REG_TC_READY 0x1F20Bu
#define WM4_REG_TC_STATUS 0x1F20Cu
#define WM4_REG_TC_SPURIOUS 0x1F20Eu
#define WM4_REG_INT_ACK 0x1F400u
#define WM4_REG_INT_PENDING 0x1F402u /* read: pending; write: enable */
#define WM4_REG_INT_DISABLE 0x1F404u
#define WM4_SPECIAL_WINDOW 0x80000000u
#define WM4_FIRST_WINDOW_SIZE 0x10000u

/* Interrupt sources. */
#define WM4_INT_UART_MASK 0x007Fu
#define WM4_INT_GENLOCK 0x0100u
#define WM4_INT_ALL 0xFFFFu

/* UART registers (offsets in a port's block). */
#define WM4_UART_DATA 0
#define WM4_UART_RX_LEVEL 8
#define WM4_UART_STATUS 9
#define WM4_UART_RX_TIMEOUT 10
#define WM4_UART_RX_THRESHOLD 11
#define WM4_UART_TX_FREE 12
#define WM4_UART_LINE 13
#define WM4_UART_DIVISOR 14
#define WM4_UART_NB_PORT 7
#define WM4_UART_CRASH_PORT 6
#define WM4_UART_FIFO_SIZE 4096
#define WM4_UART_TX_SIZE 1020
#define WM4_UART_CLOCK 125000000u
#define WM4_UART_BURST 32
#define WM4_CRASH_LINE 128

struct Wm4Board;

typedef struct Wm4Bar {
  void __iomem *pVirt;
  u64 Phys_U64;
  u64 Length_U64;
} Wm4Bar;

typedef struct Wm4UartPort {
  struct Wm4Board *pBoard;
  u8 __iomem *pRegs;
  u32 Index_U32;
  struct mutex locktx;
  struct mutex lockrx;
  u32 NbInterrupt_U32;
  DECLARE_KFIFO(RxFifo_X, unsigned char, WM4_UART_FIFO_SIZE);
} Wm4UartPort;

typedef struct Wm4UartContext {
  atomic_t PendingPorts;
  struct tasklet_struct Tasklet_X;
  u8 TaskletOn_U8;
  atomic_t Event;
  wait_queue_head_t EventWaitQueue;
  Wm4UartPort Port_X[WM4_UART_NB_PORT];
  struct cdev *pCdev;
  u8 CdevAdded_U8;
  struct device *pNode[WM4_UART_NB_PORT];
  struct kmsg_dumper Dumper_X;
  u8 DumperOn_U8;
  u8 Probed_U8;
} Wm4UartContext;

typedef struct Wm4GlkContext {
  struct Wm4Board *pBoard;
  struct cdev *pCdev;
  u8 CdevAdded_U8;
  struct device *pNode;
  atomic_t Event;
  wait_queue_head_t VcntWaitQueue;
  spinlock_t IoAccessLock;
  atomic_t OpenCount; /* the interrupt source is on while the node is open */
  u8 HwRevision_U8;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL LiveInfo_X;
  u8 Probed_U8;
} Wm4GlkContext;

typedef struct Wm4LtcContext {
  struct Wm4Board *pBoard;
  struct cdev *pCdev;
  u8 CdevAdded_U8;
  struct device *pNode;
  struct mutex LockTCDec;
  struct mutex LockTCGen;
  TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL LiveInfo_X;
  u8 Probed_U8;
} Wm4LtcContext;

typedef struct Wm4ComramContext {
  struct Wm4Board *pBoard;
  struct cdev *pCdev;
  u8 CdevAdded_U8;
  struct device *pNode;
  u8 LiveInfo_U8;
  u8 Probed_U8;
} Wm4ComramContext;

typedef struct Wm4Board {
  u32 Magic_U32;
  struct pci_dev *pPciDev;
  wzd_class_t *pClass;
  dev_t BaseDevice;
  struct cdev *pBaseCdev;
  u8 BaseCdevAdded_U8;
  struct device *pBaseNode;
  u8 RevId_U8;
  u8 RevIdExtended_U8;
  u8 FpgaRevision_U8;
  u8 PcbRevision_U8;
  u8 PciRevision_U8;
  u8 IrqRequested_U8;
  atomic_t IsrState; /* 0 closed, 1 open, 2 handler running */
  atomic_t EventWord;
  wait_queue_head_t aWaitQueues[WM4_NB_WAITQUEUE];
  Wm4Bar Bar_X[WM4_NB_BAR];
  u8 __iomem *pRegs; /* the one BAR */
  struct kref Ref_X;            /* one for the PCI binding, one per open node */
  struct rw_semaphore UseLock_X; /* read: an operation of a node; write: removal */
  atomic_t Gone;                /* 1 once removal began */
  Wm4UartContext Uart_X;
  Wm4GlkContext Glk_X;
  Wm4LtcContext Ltc_X;
  Wm4ComramContext Comram_X;
} Wm4Board;

/* File operations of the five kinds of node, given by the module at load. */
typedef struct Wm4FileOps {
  const struct file_operations *pBase;
  const struct file_operations *pUart;
  const struct file_operations *pGenlock;
  const struct file_operations *pTimecode;
  const struct file_operations *pComram;
} Wm4FileOps;

/* ---- module, probe and removal (wm4_board.c) ---- */
int WM4_Load(const Wm4FileOps *pFops);
void WM4_Unload(void);
int wm4_pci_init(struct pci_dev *pDev, const struct pci_device_id *pId);
void wm4_pci_remove(struct pci_dev *pDev);
extern struct pci_driver gWm4PciDriver;

/* ---- interrupts (wm4_irq.c) ---- */
irqreturn_t WM4Irq(int Irq, void *pCookie);
void wm4_enable_ints(Wm4Board *pBoard, u16 Mask);
void wm4_disable_ints(Wm4Board *pBoard, u16 Mask);
void WM4GlkIrq(Wm4Board *pBoard);

/* Lifetime of the board under open nodes (wm4_board.c). Enter: 0 with the
 * use lock held, or -ENODEV (no lock) once the board is gone. */
int Wm4_Enter(Wm4Board *pBoard);
void Wm4_Leave(Wm4Board *pBoard);
/* The board of a node being opened, referenced and entered; NULL when gone. */
Wm4Board *Wm4_OpenBoard(struct inode *pInode);
/* Drops a reference; the last one frees the board. */
void Wm4_Put(Wm4Board *pBoard);
/* Character device of a node kind: allocated, added at Devt for Count minors. */
int Wm4_AddCdev(struct cdev **ppCdev, u8 *pAdded, const struct file_operations *pFops, dev_t Devt, unsigned int Count);
void Wm4_DelCdev(struct cdev **ppCdev, u8 *pAdded);

/* ---- the character devices (wm4_nodes.c; the mappings in wm4_map.c) ---- */
int WM4Base_Open(struct inode *pInode, struct file *pFile);
int WM4Base_Release(struct inode *pInode, struct file *pFile);
long WM4Base_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);
int WM4BasePCIE_mmap(struct file *pFile, struct vm_area_struct *pVma);

int WM4Glk_Open(struct inode *pInode, struct file *pFile);
int WM4Glk_Release(struct inode *pInode, struct file *pFile);
long WM4Glk_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);

int WM4Ltc_Open(struct inode *pInode, struct file *pFile);
int WM4Ltc_Release(struct inode *pInode, struct file *pFile);
ssize_t WM4Ltc_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos);
ssize_t WM4Ltc_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos);
long WM4Ltc_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);

int WM4Comram_Open(struct inode *pInode, struct file *pFile);
int WM4Comram_Release(struct inode *pInode, struct file *pFile);
int WM4Comram_mmap(struct file *pFile, struct vm_area_struct *pVma);
long WM4Comram_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);

/* ---- serial ports (wm4_uart.c) ---- */
int WM4UartModuleProbe(Wm4Board *pBoard, const struct file_operations *pFops);
void WM4UartModuleRemove(Wm4Board *pBoard);
void WM4UartIsr(Wm4Board *pBoard, u16 Pending);
void WM4UartTasklet(unsigned long Data);
int WM4UartConfigure(Wm4UartPort *pPort, u32 Baud, char Parity, u8 LineOption, u8 Threshold, u8 TimeOut,
                     int Enable);
void WM4UartConfigureInt(Wm4UartPort *pPort, int Enable, u8 Threshold, u8 TimeOut);
void WM4KMsgDumper(struct kmsg_dumper *pDumper, enum kmsg_dump_reason Reason);

int WM4DspUart_Open(struct inode *pInode, struct file *pFile);
int WM4DspUart_Release(struct inode *pInode, struct file *pFile);
ssize_t WM4DspUart_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos);
ssize_t WM4DspUart_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos);
long WM4DspUart_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);

#ifdef __cplusplus
}
#endif

#endif /* WM4_LOGIC_H */
