/*
 * Shared-RAM driver of the older board: node comram0 gives the 32 KiB shared
 * RAM (map, read, write, seek) and describes the board's I/O ports 100-1023.
 */
#ifndef COMRAM_LOGIC_H
#define COMRAM_LOGIC_H

#include "drv_framework.h"

#ifdef __cplusplus
extern "C" {
#endif

#define COMRAM_MAGIC 0x436F6D52u /* "ComR" */
#define COMRAM_WINDOW_BASE 0xD8000u
#define COMRAM_WINDOW_SIZE 0x8000u

typedef struct ComramDeviceContext {
  DriverContextHead Head_X;
  COMRAM_GETDEVICECONFIG_IOCTL Config_X;
  u8 LiveInfo_U8;
  u8 InternalTestMode;
  u8 *pTestBuffer_U8; /* as long as the shared RAM; used while InternalTestMode is set */
} ComramDeviceContext;

extern const DriverModule gComramModule;

/* Module load and unload; the load returns 0 or a status (either sign). */
int Comram_Load(const struct file_operations *pFops, int DebugIo);
void Comram_Unload(void);
ComramDeviceContext *Comram_Context(void);

int Comram_Open(struct inode *pInode, struct file *pFile);
int Comram_Close(struct inode *pInode, struct file *pFile);
int Comram_MMap(struct file *pFile, struct vm_area_struct *pVma);
long Comram_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);
loff_t Comram_Seek(struct file *pFile, loff_t Offset, int Whence);
ssize_t Comram_Read(struct file *pFile, char __user *pBuf, size_t Count, loff_t *pPos);
ssize_t Comram_Write(struct file *pFile, const char __user *pBuf, size_t Count, loff_t *pPos);

#ifdef __cplusplus
}
#endif

#endif /* COMRAM_LOGIC_H */
