/*
 * kmd_comram: module entry points and file operations of the shared-RAM driver.
 */
#include "comram_logic.h"

static bool debug;
module_param(debug, bool, 0644);
MODULE_PARM_DESC(debug, "Enable I/O access debug info");

static const struct file_operations gComramFops = {
    .owner = THIS_MODULE,
    .open = Comram_Open,
    .release = Comram_Close,
    .llseek = Comram_Seek,
    .read = Comram_Read,
    .write = Comram_Write,
    .mmap = Comram_MMap,
    .unlocked_ioctl = Comram_IoControl,
#ifdef CONFIG_COMPAT
    /* The records have one layout for 32- and 64-bit callers. */
    .compat_ioctl = Comram_IoControl,
#endif
};

static int __init Comram_ModuleInit(void) { return DRIVER_LoadResult(Comram_Load(&gComramFops, debug)); }

static void __exit Comram_ModuleExit(void) { Comram_Unload(); }

module_init(Comram_ModuleInit);
module_exit(Comram_ModuleExit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Comram Device Driver");
