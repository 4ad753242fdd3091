/*
 * wm4pciedrv: module entry points, information and file operations of the PCIe I/O board driver.
 */
#include "wm4_logic.h"

/* Ties the module to the kernel: one operations table per kind of node, handed to WM4_Load at
   module load, with WM4_Unload undoing it at exit. The owner field in each table keeps the module
   loaded while a node is open. */
static const struct file_operations gWm4BaseFops = {
    .owner = THIS_MODULE,
    .open = WM4Base_Open,
    .release = WM4Base_Release,
    .unlocked_ioctl = WM4Base_IoControl,
    .mmap = WM4BasePCIE_mmap,
};

static const struct file_operations gWm4UartFops = {
    .owner = THIS_MODULE,
    .open = WM4DspUart_Open,
    .release = WM4DspUart_Release,
    .read = WM4DspUart_Read,
    .write = WM4DspUart_Write,
    .unlocked_ioctl = WM4DspUart_IoControl,
#ifdef CONFIG_COMPAT
    /* The records have one layout for 32- and 64-bit callers. */
    .compat_ioctl = WM4DspUart_IoControl,
#endif
};

static const struct file_operations gWm4GlkFops = {
    .owner = THIS_MODULE,
    .open = WM4Glk_Open,
    .release = WM4Glk_Release,
    .unlocked_ioctl = WM4Glk_IoControl,
#ifdef CONFIG_COMPAT
    .compat_ioctl = WM4Glk_IoControl,
#endif
};

static const struct file_operations gWm4LtcFops = {
    .owner = THIS_MODULE,
    .open = WM4Ltc_Open,
    .release = WM4Ltc_Release,
    .read = WM4Ltc_Read,
    .write = WM4Ltc_Write,
    .unlocked_ioctl = WM4Ltc_IoControl,
#ifdef CONFIG_COMPAT
    .compat_ioctl = WM4Ltc_IoControl,
#endif
};

/* The mapping of this node goes through Wm4_Map without the special windows, unlike that of the
   base node. */
static const struct file_operations gWm4ComramFops = {
    .owner = THIS_MODULE,
    .open = WM4Comram_Open,
    .release = WM4Comram_Release,
    .mmap = WM4Comram_mmap,
    .unlocked_ioctl = WM4Comram_IoControl,
#ifdef CONFIG_COMPAT
    .compat_ioctl = WM4Comram_IoControl,
#endif
};

static int __init WM4_ModuleInit(void)
{
  /* Filled by position, so the order must follow Wm4FileOps: base, UART, genlock, timecode, shared
     RAM. All members have one type, and the compiler would accept a swap. */
  static const Wm4FileOps Fops = {&gWm4BaseFops, &gWm4UartFops, &gWm4GlkFops, &gWm4LtcFops, &gWm4ComramFops};
  return WM4_Load(&Fops);
}

static void __exit WM4_ModuleExit(void) { WM4_Unload(); }

module_init(WM4_ModuleInit);
module_exit(WM4_ModuleExit);
MODULE_VERSION(WM4_VERSION_TEXT);
MODULE_DESCRIPTION("WM4 PCIE driver");
MODULE_ALIAS(WM4_NAME);
/* The kernel offers GPL-only symbols, device_create among them, only to modules that declare a
   compatible licence. */
MODULE_LICENSE("GPL");
