/*
 * kmd_genlock: module entry points, parameters and file operations of the genlock driver.
 */
#include "genlock_logic.h"

static bool debug;
module_param(debug, bool, 0644);
MODULE_PARM_DESC(debug, "Enable I/O access debug info");

static char *ucodeZoltPath = GENLOCK_DEFAULT_UCODE_PATH;
module_param(ucodeZoltPath, charp, 0644);
MODULE_PARM_DESC(ucodeZoltPath, "Path to the ucode directory");

static const struct file_operations gGenlockFops = {
    .owner = THIS_MODULE,
    .open = GENLOCK_Open,
    .release = GENLOCK_Close,
    .mmap = GENLOCK_MMap,
    .unlocked_ioctl = GENLOCK_IoControl,
#ifdef CONFIG_COMPAT
    /* The records have one layout for 32- and 64-bit callers. */
    .compat_ioctl = GENLOCK_IoControl,
#endif
};

static int __init GENLOCK_ModuleInit(void)
{
  return DRIVER_LoadResult(GENLOCK_Load(&gGenlockFops, ucodeZoltPath, debug));
}

static void __exit GENLOCK_ModuleExit(void) { GENLOCK_Unload(); }

module_init(GENLOCK_ModuleInit);
module_exit(GENLOCK_ModuleExit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Genlock Device Driver");
