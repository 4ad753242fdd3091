/*
 * The one header the driver logic files include for their operating-system
 * calls. Inside the kernel it brings the kernel headers and the few macros
 * that bridge the 4.19 and the newer interfaces; in a user-space build it
 * brings the user-space stand-ins of the same calls (shim/drv_shim.h).
 */
#ifndef DRV_OS_H
#define DRV_OS_H

#if defined(__KERNEL__)

#include <linux/atomic.h>
#include <linux/cdev.h>
#include <linux/delay.h>
#include <linux/device.h>
#include <linux/err.h>
#include <linux/fs.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/jiffies.h>
#include <linux/kfifo.h>
#include <linux/kmsg_dump.h>
#include <linux/kernel.h>
#include <linux/kref.h>
#include <linux/math64.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/pci.h>
#include <linux/rwsem.h>
#include <linux/dma-mapping.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/string.h>
#include <linux/timer.h>
#include <linux/timex.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>
#include <linux/version.h>
#include <linux/wait.h>
#include <asm/tsc.h>

/* access_ok lost its direction argument in 5.0. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 0, 0)
#define WZD_ACCESS_OK(write, addr, size) access_ok(addr, size)
#else
#define WZD_ACCESS_OK(write, addr, size) access_ok((write) ? VERIFY_WRITE : VERIFY_READ, addr, size)
#endif

/* class_create lost its owner argument in 6.4. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 4, 0)
#define WZD_CLASS_CREATE(name) class_create(name)
#else
#define WZD_CLASS_CREATE(name) class_create(THIS_MODULE, name)
#endif

/* vm_flags became read-only in 6.3. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
#define WZD_VM_FLAGS_SET(vma, flags) vm_flags_set(vma, flags)
#else
#define WZD_VM_FLAGS_SET(vma, flags) ((vma)->vm_flags |= (flags))
#endif

/* del_timer_sync was renamed in 6.2 (the old name stays for a while). */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 2, 0)
#define WZD_DEL_TIMER_SYNC(t) timer_delete_sync(t)
#else
#define WZD_DEL_TIMER_SYNC(t) del_timer_sync(t)
#endif

#define WZD_TSC_KHZ() (tsc_khz)
#define WZD_CYCLES() ((u64)get_cycles())

/* The message dumper's reading position moved out of the dumper in 5.13.
 * WZD_KMSG_ITER declares it (with the other declarations), WZD_KMSG_REWIND
 * starts it at the oldest line, WZD_KMSG_GET_LINE reads one line. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 13, 0)
#define WZD_KMSG_ITER(name) struct kmsg_dump_iter name
#define WZD_KMSG_REWIND(name, dumper) kmsg_dump_rewind(&(name))
#define WZD_KMSG_GET_LINE(name, line, size, len) kmsg_dump_get_line(&(name), true, line, size, len)
#else
#define WZD_KMSG_ITER(name) struct kmsg_dumper *name
#define WZD_KMSG_REWIND(name, dumper) ((name) = (dumper), kmsg_dump_rewind(name))
#define WZD_KMSG_GET_LINE(name, line, size, len) kmsg_dump_get_line(name, true, line, size, len)
#endif

typedef struct class wzd_class_t;

/* Frees a character device from cdev_alloc that was never added. */
#define WZD_CDEV_FREE(cdev) kobject_put(&(cdev)->kobj)

#else /* user-space build */

#include "drv_shim.h"

#define WZD_ACCESS_OK(write, addr, size) access_ok(addr, size)
#define WZD_CLASS_CREATE(name) class_create(name)
#define WZD_VM_FLAGS_SET(vma, flags) ((vma)->vm_flags |= (flags))
#define WZD_DEL_TIMER_SYNC(t) del_timer_sync(t)
#define WZD_TSC_KHZ() (tsc_khz)
#define WZD_CYCLES() ((u64)get_cycles())
#define WZD_KMSG_ITER(name) struct kmsg_dump_iter name
#define WZD_KMSG_REWIND(name, dumper) kmsg_dump_rewind(&(name))
#define WZD_KMSG_GET_LINE(name, line, size, len) kmsg_dump_get_line(&(name), true, line, size, len)
#define WZD_CDEV_FREE(cdev) cdev_del(cdev)

#endif

/* Name of the node a file was opened through (last component of its path). */
#define WZD_FILE_NODE_NAME(file) ((const char *)(file)->f_path.dentry->d_name.name)

#define WZD_MIN(a, b) ((a) < (b) ? (a) : (b))

#endif /* DRV_OS_H */
