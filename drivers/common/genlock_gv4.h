/*
 * Set-up of the newer genlock (hardware revision 0xDx): mode registers and
 * phase. Shared by the older board's genlock module and the PCIe board's
 * module, which reach the genlock's index/data registers differently.
 */
#ifndef GENLOCK_GV4_H
#define GENLOCK_GV4_H

#include "drv_os.h"
#include "wzd_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes one genlock register (the writer takes its own register lock). */
typedef void (*GenlockRegWriter)(void *pCookie, u8 Reg, u8 Value);

/* Writes registers 3, 18, 6 (mode) and 2, 1, 0 (phase) through pWrite and
 * returns them in pValue[3..8]; messages carry pPrefix. */
void GENLOCK_Gv4Setup(const GENLOCK_SETVIDEOSTANDARD_IOCTL *pStd, u32 *pValue, GenlockRegWriter pWrite, void *pCookie,
                      const char *pPrefix);

#ifdef __cplusplus
}
#endif

#endif /* GENLOCK_GV4_H */
