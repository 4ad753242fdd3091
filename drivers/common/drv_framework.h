/*
 * Framework shared by the modules of the older board: device class, number
 * region, nodes, uncached windows, interrupt, wait queue, timer, tasklets,
 * process mappings, node-name check, FPGA download and hex dump; plus the
 * module skeleton every module builds its file operations on.
 * Status convention: 0 for success, positive error numbers for our own
 * failures; numbers that come from the kernel are kept as they are.
 */
#ifndef DRV_FRAMEWORK_H
#define DRV_FRAMEWORK_H

#include "drv_os.h"
#include "wzd_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies of command records to and from the caller: 0, or -EFAULT when any
 * byte could not be copied (the kernel's convention for a bad address). */
static inline long DRIVER_CopyToUser(void __user *pTo, const void *pFrom, unsigned long Size)
{
  return copy_to_user(pTo, pFrom, Size) ? -EFAULT : 0;
}

static inline long DRIVER_CopyFromUser(void *pTo, const void __user *pFrom, unsigned long Size)
{
  return copy_from_user(pTo, pFrom, Size) ? -EFAULT : 0;
}

#define DRIVER_MAX_NAME 128
#define DRIVER_MAX_FPGA 2
#define DRIVER_FPGA_MAX_SIZE 65536

/* Input of DRIVER_Init, filled by the module at load. */
typedef struct DriverDescriptor {
  void *pOwnerContext;
  const char *pClassName;
  const char *pDeviceBaseName;
  unsigned int NbDevice;
  unsigned int FirstMinor;
  const struct file_operations *pFileOps;
  unsigned int NbZone;
  const DriverZone *pZone;
  int Irq; /* -1: none */
  irq_handler_t pIsr;
  unsigned int TimerPeriodMs; /* 0: none */
  void (*pTimerHandler)(struct timer_list *);
  void (*pReadTasklet)(unsigned long);
  void (*pWriteTasklet)(unsigned long);
} DriverDescriptor;

/* One device node. */
typedef struct DriverDeviceState {
  struct mutex Mutex_X;  /* serialises the commands given to this node */
  void *pInUseBy;        /* the open file that marked the node in use (open policy) */
  void *pOwnerContext;
  dev_t DeviceNumber;
  unsigned int Major;
  unsigned int Minor;
  struct device *pDevice;
  struct cdev Cdev_X;
  u8 CdevAdded_U8;
  u8 MutexInit_U8;
  char pName[DRIVER_MAX_NAME];
} DriverDeviceState;

typedef struct DriverState {
  atomic_t OpenCount;
  void *pOwnerContext;
  int Irq;
  unsigned int NbZone;
  void __iomem **ppZoneVirtualAddress;
  DriverZone *pZone;
  const char *pClassName;
  wzd_class_t *pClass;
  unsigned int NbDevice;
  dev_t FirstDevice;
  u8 ChrdevAllocated_U8;
  DriverDeviceState *pDriverDeviceState;
  u8 IrqRequested_U8;
  wait_queue_head_t DeviceInterruptWaitQueue_X;
  atomic_t IntHasOccured;          /* 1 set by the handler, consumed 1 -> 0 by a waiter */
  atomic_t AtomicIsrDisableAccess; /* 0 closed, 1 open, 2 handler running */
  u8 ReadTaskletOn_U8;
  struct tasklet_struct ReadTasklet_X;
  u8 WriteTaskletOn_U8;
  struct tasklet_struct WriteTasklet_X;
  u8 TimerOn_U8;
  struct timer_list Timer_X;
  unsigned int TimerPeriodMs;
} DriverState;

/* Passive-serial download of one or two FPGAs. */
typedef struct WZD_PACKED FpgaDownloadRequest {
  u8 NbFpga_U8;
  char ppPath[DRIVER_MAX_FPGA][128];
  u8 Pad_U8;
  u16 ControlPort_U16;
  u16 StatusPort_U16;
  u8 ConfigValue_U8;
  u8 NStatusMask_U8;
  u8 pDataBit_U8[8];
  u8 ClockBits_U8;
  u8 ConfDoneMask_U8;
} FpgaDownloadRequest;
WZD_CHECK_SIZE(FpgaDownloadRequest, 274);
WZD_CHECK_OFFSET(FpgaDownloadRequest, ControlPort_U16, 258);
WZD_CHECK_OFFSET(FpgaDownloadRequest, pDataBit_U8, 264);
WZD_CHECK_OFFSET(FpgaDownloadRequest, ConfDoneMask_U8, 273);

int DRIVER_Init(const DriverDescriptor *pDesc, DriverState *pState);
int DRIVER_ReleaseResource(DriverState *pState);
int DRIVER_MMap(unsigned int NbZone, const DriverZone *pZone, struct vm_area_struct *pVma);
int DRIVER_GetDeviceNumberFromFile(struct file *pFile, const char *pBaseName, unsigned int NbDevice);
int DRIVER_DownloadFpga(const FpgaDownloadRequest *pReq);
/* Appends whole 16-byte lines to pOut (at most OutSize bytes with the final zero);
 * returns DisplayAddress plus the length of the lines written. */
u32 DRIVER_DumpBuffer(u32 Length, const u8 *pBuffer, u32 DisplayAddress, char *pOut, size_t OutSize);

/* ---- module skeleton ---- */

struct DriverContextHead;

/* Constant description of one module. */
typedef struct DriverModule {
  u32 Magic_U32;
  const char *pPrefix;   /* "Glk> " */
  const char *pOpPrefix; /* "GENLOCK_" */
  const char *pFileName; /* "kmd_genlock" */
  const char *pBaseName; /* "genlock" */
  const char *pClassName;
  unsigned int NbDevice;
  int OpenInfoLevel; /* open message at information level (else debug) */
  /* Frees what the module added to its context (NULL: nothing); called on unload
   * or a failed load, after the framework's resources and before the context. */
  void (*pFreeOwn)(struct DriverContextHead *pHead);
} DriverModule;

/* First fields of every module's device context. */
typedef struct DriverContextHead {
  u32 MagicNumber_U32;
  const DriverModule *pModule;
  DriverState DriverState_X;
  DRIVER_VERSION Version_X;
  const void *pDeviceConfig_X;
  u8 DebugIo_U8;
} DriverContextHead;

/* The context behind a file, checked (magic, configuration, node name).
 * On failure returns NULL with *pErr set to the file operation's result. */
DriverContextHead *DRIVER_SkelFileContext(const DriverModule *pMod, struct file *pFile, int BadContextErr,
                                          int *pDevIndex, int *pErr);
int DRIVER_SkelOpen(const DriverModule *pMod, struct inode *pInode, struct file *pFile);
int DRIVER_SkelClose(const DriverModule *pMod, struct inode *pInode, struct file *pFile);
int DRIVER_SkelMMap(const DriverModule *pMod, struct file *pFile, struct vm_area_struct *pVma);
void DRIVER_SkelPrintConfig(const DriverModule *pMod, int WithFileName, int Irq, unsigned int NbZone,
                            const DriverZone *pZone, u8 DebugIo);
int DRIVER_SkelCheckMagic(const DriverModule *pMod, const DriverContextHead *pHead);
/* Module load, first steps: banner, context (zeroed, Size bytes, head first), magic, version. */
DriverContextHead *DRIVER_SkelAllocContext(const DriverModule *pMod, size_t Size);
/* Fills a descriptor with the module's defaults (the test timer and read tasklet
 * of the skeleton included) and calls DRIVER_Init. */
int DRIVER_SkelInit(const DriverModule *pMod, DriverContextHead *pHead, const struct file_operations *pFops,
                    unsigned int NbZone, const DriverZone *pZone, int Irq, irq_handler_t pIsr);
/* Releases the framework's resources, the module's own (pFreeOwn) and the context. */
void DRIVER_SkelFree(DriverContextHead *pHead);
/* End of a failed load: reports Status, frees the context; returns Status. */
int DRIVER_SkelLoadFailed(DriverContextHead *pHead, int Status);
/* Module unload: the farewell, then the context (if any) is freed. */
void DRIVER_SkelUnload(const DriverModule *pMod, DriverContextHead *pHead);
/* The path of a microcode file: folder (may be NULL) then file name, in pOut.
 * ENAMETOOLONG when it does not fit, reported under pMod's prefix (pMod NULL:
 * not reported). */
int DRIVER_SkelUcodePath(const DriverModule *pMod, char *pOut, size_t Size, const char *pDir, const char *pFile);

/* Commands that carry one 32-bit word: reads it and reports the command by
 * name; returns 0 or what the copy left. */
long DRIVER_SkelWordCommand(const DriverModule *pMod, const char *pCmdName, void __user *pArg);
/* Gives the caller the node's configuration record, reporting its interrupt. */
long DRIVER_SkelGetDeviceConfig(const DriverModule *pMod, const char *pCmdName, void __user *pArg,
                                const void *pConfig, size_t Size, int SysIntr);

/* Where the shared-RAM and main-board nodes keep what their common command
 * set ('n': version, configuration, live byte, test mode) reads and writes. */
typedef struct DriverBasicNode {
  const char *pIoctlName;          /* "BRZ": commands are reported as IOCTL_BRZ_... */
  unsigned int GetDeviceConfigCmd; /* its code carries the size of the record */
  size_t ConfigOffset;             /* the configuration record, SysIntr_S32 first */
  size_t ConfigSize;
  size_t LiveInfoOffset; /* u8 */
  size_t TestModeOffset; /* u8 */
} DriverBasicNode;

/* The file operation of that command set, on the context behind the file. */
long DRIVER_SkelBasicIoControl(const DriverModule *pMod, const DriverBasicNode *pNode, struct file *pFile,
                               unsigned int Cmd, unsigned long Arg);

/* What a failed load gives the kernel: a negative, conventional error number
 * for what went wrong (the module's own status stays in its log line).
 * Numbers from the kernel (a missing file is -ENOENT) are kept. */
static inline int DRIVER_LoadResult(int Status)
{
  switch (Status) {
  case ENODEV:          /* an FPGA that does not answer its configuration pulse */
  case EFAULT:          /* DSP memory that does not hold what was written */
  case EAFNOSUPPORT:    /* a genlock of a revision not supported */
  case EPROTONOSUPPORT: /* a board or I/O board not supported */
    return -ENODEV;
  case EIO:       /* a bitstream or DSP program that cannot be read */
  case ENOSPC:    /* nSTATUS low during an FPGA download */
  case ESPIPE:    /* CONF_DONE not high at the end of it */
  case EMLINK:    /* CONF_DONE high before the end (or a refused DSP transfer) */
  case ETIMEDOUT: /* a DSP that does not answer its mailbox */
  case ESRCH:     /* a DSP program that does not give its version */
    return -EIO;
  default:
    return Status > 0 ? -Status : Status;
  }
}

#ifdef __cplusplus
}
#endif

#endif /* DRV_FRAMEWORK_H */
