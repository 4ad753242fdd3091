/*
 * kmd_timecode: module entry points, parameters and file operations of the timecode driver.
 */
#include "timecode_logic.h"

static bool debug;
module_param(debug, bool, 0644);
MODULE_PARM_DESC(debug, "Enable I/O access debug info");

static char *ucodeZoltPath = TIMECODE_DEFAULT_UCODE_PATH;
module_param(ucodeZoltPath, charp, 0644);
MODULE_PARM_DESC(ucodeZoltPath, "Path to the ucode directory");

static const struct file_operations gTimecodeFops = {
    .owner = THIS_MODULE,
    .open = Timecode_Open,
    .release = Timecode_Close,
    .read = Timecode_Read,
    .write = Timecode_Write,
    .mmap = Timecode_MMap,
    .unlocked_ioctl = Timecode_IoControl,
#ifdef CONFIG_COMPAT
    /* The records have one layout for 32- and 64-bit callers. */
    .compat_ioctl = Timecode_IoControl,
#endif
};

static int __init Timecode_ModuleInit(void)
{
  return DRIVER_LoadResult(Timecode_Load(&gTimecodeFops, ucodeZoltPath, debug));
}

static void __exit Timecode_ModuleExit(void) { Timecode_Unload(); }

module_init(Timecode_ModuleInit);
module_exit(Timecode_ModuleExit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Timecode Device Driver");
