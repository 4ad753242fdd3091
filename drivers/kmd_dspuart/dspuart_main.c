/*
 * kmd_dspuart: module entry points, parameters and file operations of the DSP serial-port driver.
 */
#include "dspuart_logic.h"

/* Ties the driver to the kernel: loading the module hands the file operations and the three
   parameters to DSPUART_Load, and removing it calls DSPUART_Unload. */
static bool debug;
module_param(debug, bool, 0644);
MODULE_PARM_DESC(debug, "Enable I/O access debug info");

static char *ucodeZoltPath = DSPUART_DEFAULT_UCODE_PATH;
module_param(ucodeZoltPath, charp, 0644);
MODULE_PARM_DESC(ucodeZoltPath, "Path to the ucode directory");

/* Mode 0644 keeps the parameter writable in sysfs, but the value is handed over once, at load. */
static int rxsize = DSPUART_DEFAULT_RXSIZE;
module_param(rxsize, int, 0644);
MODULE_PARM_DESC(rxsize, "Receive buffer size");

static const struct file_operations gDspUartFops = {
    .owner = THIS_MODULE,
    .open = DSPUART_Open,
    .release = DSPUART_Close,
    .read = DSPUART_Read,
    .write = DSPUART_Write,
    .mmap = DSPUART_MMap,
    .unlocked_ioctl = DSPUART_IoControl,
#ifdef CONFIG_COMPAT
    /* The records have one layout for 32- and 64-bit callers. */
    .compat_ioctl = DSPUART_IoControl,
#endif
};

static int __init DSPUART_ModuleInit(void)
{
  /* DSPUART_Load may return a status of either sign, so its result goes through DRIVER_LoadResult
     before the kernel sees it. */
  return DRIVER_LoadResult(DSPUART_Load(&gDspUartFops, ucodeZoltPath, debug, rxsize));
}

static void __exit DSPUART_ModuleExit(void) { DSPUART_Unload(); }

module_init(DSPUART_ModuleInit);
module_exit(DSPUART_ModuleExit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("DspUart Device Driver");
