/*
 * kmd_brz: module entry points and file operations of the main-board driver.
 */
#include "brz_logic.h"

static bool debug;
module_param(debug, bool, 0644);
MODULE_PARM_DESC(debug, "Enable I/O access debug info");

static const struct file_operations gBrzFops = {
    .owner = THIS_MODULE,
    .open = Brz_Open,
    .release = Brz_Close,
    .mmap = Brz_MMap,
    .unlocked_ioctl = Brz_IoControl,
#ifdef CONFIG_COMPAT
    /* The records have one layout for 32- and 64-bit callers. */
    .compat_ioctl = Brz_IoControl,
#endif
};

static int __init Brz_ModuleInit(void) { return DRIVER_LoadResult(Brz_Load(&gBrzFops, debug)); }

static void __exit Brz_ModuleExit(void) { Brz_Unload(); }

module_init(Brz_ModuleInit);
module_exit(Brz_ModuleExit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Brz Device Driver");
