/*
 * Main-board driver of the older board: node brz0, no window and no
 * interrupt; version, configuration, live information and test mode only.
 */
#ifndef BRZ_LOGIC_H
#define BRZ_LOGIC_H

#include "drv_framework.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BRZ_MAGIC 0x42727A30u /* "Brz0" */

typedef struct BrzDeviceContext {
  DriverContextHead Head_X;
  BRZ_GETDEVICECONFIG_IOCTL Config_X;
  u8 LiveInfo_U8;
  u8 InternalTestMode; /* kept, used by nothing */
} BrzDeviceContext;

extern const DriverModule gBrzModule;

int Brz_Load(const struct file_operations *pFops, int DebugIo);
void Brz_Unload(void);
BrzDeviceContext *Brz_Context(void);

int Brz_Open(struct inode *pInode, struct file *pFile);
int Brz_Close(struct inode *pInode, struct file *pFile);
int Brz_MMap(struct file *pFile, struct vm_area_struct *pVma);
long Brz_IoControl(struct file *pFile, unsigned int Cmd, unsigned long Arg);

#ifdef __cplusplus
}
#endif

#endif /* BRZ_LOGIC_H */
