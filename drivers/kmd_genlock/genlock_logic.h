/*
 * Genlock driver of the older board: line interrupts on IRQ 11, video
 * standard and phase set-up, line counter and status registers, hot-swap
 * power-supply status and the quad I/O registers. Node genlock0.
 */
#ifndef GENLOCK_LOGIC_H
#define GENLOCK_LOGIC_H

#include "drv_framework.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GENLOCK_MAGIC 0x476C6B30u /* "Glk0" */
#define GENLOCK_IRQ 11
#define GENLOCK_WINDOW_BASE 0xD7C00u
#define GENLOCK_WINDOW_SIZE 0x10u
#define GENLOCK_PORT_DATA 0x300
#define GENLOCK_PORT_INDEX 0x301
#define GENLOCK_PORT_FPGA 0x302
#define GENLOCK_PORT_REVISION 0x303
#define GENLOCK_NB_LINE 512
#define GENLOCK_FPGA_FILE "dorv_glk.rbf"
#define GENLOCK_DEFAULT_UCODE_PATH "/mnt/APPS/const/zolt/"

typedef struct GenlockDeviceContext {
  DriverContextHead Head_X;
  GENLOCK_GETDEVICECONFIG_IOCTL Config_X;
  u8 HwRevision_U8;
  /* Guards the index/data register pairs (shared with the interrupt handler)
   * and the live information. */
  spinlock_t RegLock_X;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL LiveInfo_X;
} GenlockDeviceContext;

extern const DriverModule gGenlockModule;

/* Module load and unload; the load returns 0 or a status (either sign). */
int GENLOCK_Load(const struct file_operations *pFops, const char *pUcodeZoltPath, int DebugIo);
void GENLOCK_Unload(void);
GenlockDeviceContext *GENLOCK_Context(void);

irqreturn_t GENLOCK_Isr(int Irq, void *pCookie);
int GENLOCK_ActivateInterrupt(GenlockDeviceContext *pCtx, u32 Line);
int GENLOCK_WaitForInterrupt(GenlockDeviceContext *pCtx, GENLOCK_WAITFORINTERRUPT_IOCTL *pWait);
int GENLOCK_SetupVideoStandard(GenlockDeviceContext *pCtx, GENLOCK_SETVIDEOSTANDARD_IOCTL *pStd);
int GENLOCK_GetStatus(GenlockDeviceContext *pCtx, GENLOCK_GETSTATUS_IOCTL *pStatus);
u16 GENLOCK_FastAndUnsafeGetLine(GenlockDeviceContext *pCtx);
int GENLOCK_GetHotswapPsuStatus(GenlockDeviceContext *pCtx, GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL *pPsu);
int GENLOCK_AccessQuadIoRegister(GenlockDeviceContext *pCtx, GENLOCK_ACCESSQUADIOREGISTER_IOCTL *pQuad);
int GENLOCK_IsGv4Genlock(const GenlockDeviceContext *pCtx);
void GENLOCK_ResetDriverInfo(GenlockDeviceContext *pCtx);
int GENLOCK_Initialize(GenlockDeviceContext *pCtx);
int GENLOCK_Shutdown(GenlockDeviceContext *pCtx);
int GENLOCK_AddToFifo(void *pContext, void *pTarget, const void *pData);
int GENLOCK_ResetFifo(int Arg);

int GENLOCK_Open(struct inode *pInode, struct file *pFile);
int GENLOCK_Close(struct inode *pInode, struct file *pFile);
int GENLOCK_MMap(struct file *pFile, struct vm_area_struct *pVma);
long GENLOCK_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);

#ifdef __cplusplus
}
#endif

#endif /* GENLOCK_LOGIC_H */
