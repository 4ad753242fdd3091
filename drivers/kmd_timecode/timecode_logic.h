/*
 * Timecode driver of the older board: the LTC reader and generator behind
 * two FPGAs in the window at 0xD4300. Node timecode0 reads the last decoded
 * 9-byte record and writes the record to generate. No interrupt.
 */
#ifndef TIMECODE_LOGIC_H
#define TIMECODE_LOGIC_H

#include "drv_framework.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TIMECODE_MAGIC 0x54634430u /* "TcD0" */
#define TIMECODE_WINDOW_BASE 0xD4300u
#define TIMECODE_WINDOW_SIZE 0x4000u
#define TIMECODE_PORT_FPGA_STATUS 0x2A1
#define TIMECODE_PORT_FPGA_CONTROL 0x2A3
#define TIMECODE_PORT_REV_LOW 0x2A4 /* also the board's reset */
#define TIMECODE_PORT_REV_HIGH 0x2A5
#define TIMECODE_PORT_IO_REVISION 0x303
#define TIMECODE_FPGA_A_FILE "zolt_tca.rbf"
#define TIMECODE_FPGA_B_FILE "zolt_tcb.rbf"
#define TIMECODE_DEFAULT_UCODE_PATH "/mnt/APPS/const/zolt/"

/* Window offsets. */
#define TIMECODE_OFF_FPGA_A_VERSION 0x00FF
#define TIMECODE_OFF_GENERATE 0x0100
#define TIMECODE_OFF_DECODED 0x3500
#define TIMECODE_OFF_READY 0x350B
#define TIMECODE_OFF_STATUS 0x350C
#define TIMECODE_OFF_SPURIOUS 0x350E
#define TIMECODE_OFF_SETUP_HIGH 0x3905
#define TIMECODE_OFF_SETUP_LOW 0x3906
#define TIMECODE_OFF_FPGA_B_VERSION 0x3CFF

typedef struct TimecodeDeviceContext {
  DriverContextHead Head_X;
  TIMECODE_GETDEVICECONFIG_IOCTL Config_X;
  u8 Gv4Genlock_U8; /* the I/O board carries the newer genlock */
  DRIVER_VERSION SecondVersion_X;
  u8 BoardRevision_U8;
  u8 FpgaAVersion_U8;
  u8 FpgaBVersion_U8;
  u8 IoBoardRevision_U8;
  TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL LiveInfo_X;
} TimecodeDeviceContext;

extern const DriverModule gTimecodeModule;

/* Module load and unload; the load returns 0 or a status (either sign). */
int Timecode_Load(const struct file_operations *pFops, const char *pUcodeZoltPath, int DebugIo);
void Timecode_Unload(void);
TimecodeDeviceContext *Timecode_Context(void);

int Timecode_Initialize(TimecodeDeviceContext *pCtx);
int Timecode_Shutdown(TimecodeDeviceContext *pCtx);
void Timecode_ResetDriverInfo(TimecodeDeviceContext *pCtx);
int Timecode_SetupDevice(TimecodeDeviceContext *pCtx, const TIMECODE_SETUPDEVICE_IOCTL *pSetup);

int Timecode_Open(struct inode *pInode, struct file *pFile);
int Timecode_Close(struct inode *pInode, struct file *pFile);
int Timecode_MMap(struct file *pFile, struct vm_area_struct *pVma);
long Timecode_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);
ssize_t Timecode_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos);
ssize_t Timecode_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos);

#ifdef __cplusplus
}
#endif

#endif /* TIMECODE_LOGIC_H */
