/*
 * Guest side of the boot test of the kernel modules: runs as root inside a
 * small virtual machine booted with the very kernel the modules are built
 * against. For each module it loads it without its files and with
 * placeholder files, checks the nodes, drives every file operation and every
 * ioctl with good and bad arguments and unloads it; then it loads and unloads
 * the five modules of the older board together, as the server does. It plays the parts of the board the machine does not have: the
 * board's memory windows below 1 MiB are plain memory in the machine, so the
 * probe reaches them through /dev/mem and answers the DSP mailboxes there.
 *
 * Every check prints one line; the last line is "N passed, N failed". The
 * kernel log is judged by the host (warnings, oopses, slab reports, taint).
 *
 * Usage: wzd_probe <folder of the .ko files>
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "wzd_ioctl.h"

/* A string literal, so the compiler joins it to its neighbours: UCODE_DIR "zoltbs.bin" becomes
   "/probe/ucode/zoltbs.bin". The closing slash is needed, since nothing else is put between folder
   and file name. The modules get the same folder through ucodeZoltPath. */
#define UCODE_DIR "/probe/ucode/"
/* An address in the never-mapped first page (read at run time, so that the
 * compiler does not judge the calls that get it). */
static void *volatile gBadPointer = (void *)8;
/* The address is not null, so it gets past the null test that the "missing argument" checks
   exercise with -EINVAL, and the copy itself has to fail with -EFAULT. */
#define BAD_POINTER gBadPointer

/* Both counters change only in Report, which runs on the main thread. The helper threads hand
   their results back in a record and the main thread checks them after the join, so no locking is
   needed. */
static int gPassed;
static int gFailed;
/* Set by main before the first probe; Load builds every module path from it. */
static const char *gModulesDir;

/* ---- results ---- */

static void Report(int Ok, const char *pFmt, ...)
{
  va_list Args;
  va_start(Args, pFmt);
  printf("%s ", Ok ? "ok  " : "FAIL");
  vprintf(pFmt, Args);
  printf("\n");
  va_end(Args);
  /* Flushed line by line, so that when the next step brings the kernel down, the output still
     shows the last check that finished. */
  fflush(stdout);
  if (Ok)
    gPassed++;
  else
    gFailed++;
}

/* A result of the kernel: the value, or -errno. */
static long Sys(long Result) { return Result == -1 ? -(long)errno : Result; }

/* Compares for exact equality. Kernel failures arrive as negative errno values, so -EINVAL prints
   as -22; a positive 22 is a different result and does not match it. */
static void Want(const char *pWhat, long Got, long Expected)
{
  Report(Got == Expected, "%s: %ld (expected %ld)", pWhat, Got, Expected);
}

/* Failure of a copy to or from the caller: -EFAULT from every module. */
static void WantFault(const char *pWhat, long Got) { Want(pWhat, Got, -EFAULT); }

/* The monotonic clock does not jump when the time of day is set, so the difference of two readings
   can be held against a limit. */
static long NowMs(void)
{
  struct timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  /* Whole milliseconds, rounded down: 12 s and 345678901 ns give 12000 + 345 = 12345. */
  return (long)Ts.tv_sec * 1000 + Ts.tv_nsec / 1000000;
}

/* ---- modules ---- */

/* Loads a module with its parameters; 0 or -errno. A load slower than
 * LimitMs fails the check. */
static long Load(const char *pName, const char *pParams, long LimitMs)
{
  char pPath[256];
  long Start;
  long Took;
  long Sts;
  int Fd;

  snprintf(pPath, sizeof(pPath), "%s/%s.ko", gModulesDir, pName);
  Fd = open(pPath, O_RDONLY | O_CLOEXEC);
  /* A file that cannot be opened is counted as a failure here as well as returned. Some callers
     expect -ENOENT from the module itself, and without this check a missing .ko would pass for
     that answer. */
  if (Fd < 0) {
    Report(0, "open %s: %s", pPath, strerror(errno));
    return -ENOENT;
  }
  /* The system call returns only when the module's init function is done, so the time taken
     includes its firmware loading and its waits for the hardware. */
  Start = NowMs();
  Sts = Sys(syscall(SYS_finit_module, Fd, pParams, 0));
  Took = NowMs() - Start;
  close(Fd);
  /* Information only: printed without going through Report, so it counts neither as passed nor as
     failed. */
  printf("     load %s '%s' -> %ld in %ld ms\n", pName, pParams, Sts, Took);
  Report(Took <= LimitMs, "load of %s within %ld ms (%ld ms)", pName, LimitMs, Took);
  return Sts;
}

static void Unload(const char *pName, long LimitMs)
{
  long Start = NowMs();
  /* O_NONBLOCK makes the kernel refuse at once when the module is in use. All nodes must be closed
     before this call, or it fails and the module stays loaded, which makes the next load of the
     same name fail too. */
  long Sts = Sys(syscall(SYS_delete_module, pName, O_NONBLOCK));
  long Took = NowMs() - Start;
  Want("unload", Sts, 0);
  Report(Took <= LimitMs, "unload of %s within %ld ms (%ld ms)", pName, LimitMs, Took);
}

/* Each call makes two checks: Load judges the time, this function the result. A load that is meant
   to fail is therefore also held to its time limit. */
static void WantLoad(const char *pName, const char *pParams, long LimitMs, long Expected)
{
  /* Only the label is cut when the parameters are long; Load gets the full string. */
  char pWhat[160];
  snprintf(pWhat, sizeof(pWhat), "load %s '%s'", pName, pParams);
  Want(pWhat, Load(pName, pParams, LimitMs), Expected);
}

/* Gives exactly 0 or 1, because WantNodes compares it with its Present argument by ==. A path that
   does not exist and one that is not a character device both give 0. */
static int IsCharDevice(const char *pPath)
{
  struct stat St;
  return stat(pPath, &St) == 0 && S_ISCHR(St.st_mode);
}

/* Whether a line of a /proc table names Word (as a whole field). */
static int ProcListed(const char *pPath, const char *pWord)
{
  char pLine[512];
  FILE *f = fopen(pPath, "r");
  int Found = 0;
  while (f && !Found && fgets(pLine, sizeof(pLine), f)) {
    /* strtok cuts the line in place at blanks, so only a complete field matches: "comram" is not
       found in a line that holds "comram2". A table that cannot be opened gives 0, like a word
       that is not there. */
    char *pTok = strtok(pLine, " \t\n");
    while (pTok && !Found) {
      Found = strcmp(pTok, pWord) == 0;
      pTok = strtok(NULL, " \t\n");
    }
  }
  if (f)
    fclose(f);
  return Found;
}

/* What a loaded module holds in the kernel's tables, and what an unloaded one
 * must have given back: its class, its device numbers, its interrupt. */
static void WantHeld(const char *pClass, const char *pChrdev, const char *pIrqName, int Held)
{
  char pPath[128];
  struct stat St;
  snprintf(pPath, sizeof(pPath), "/sys/class/%s", pClass);
  /* The comparison yields 0 or 1 and is held against Held, so callers must pass exactly 0 or 1.
     The same holds for ProcListed below. */
  Report((stat(pPath, &St) == 0) == Held, "class %s %s", pClass, Held ? "registered" : "gone");
  Report(ProcListed("/proc/devices", pChrdev) == Held, "device numbers '%s' %s", pChrdev, Held ? "held" : "released");
  /* Modules that use no interrupt pass NULL; the timecode and brz probes also check that such a
     module reports -1 as its interrupt. */
  if (pIrqName)
    Report(ProcListed("/proc/interrupts", pIrqName) == Held, "interrupt '%s' %s", pIrqName,
           Held ? "requested" : "freed");
}

/* Covers First up to First + Count - 1: ("dspuart", 0, 6, 1) wants /dev/dspuart0 to /dev/dspuart5
   present. Nodes beyond that range are not looked at. */
static void WantNodes(const char *pBase, int First, int Count, int Present)
{
  int i;
  for (i = First; i < First + Count; i++) {
    char pPath[64];
    snprintf(pPath, sizeof(pPath), "/dev/%s%d", pBase, i);
    Report(IsCharDevice(pPath) == Present, "%s %s", pPath, Present ? "present" : "absent");
  }
}

/* Counts the open as a check and returns the descriptor, which the caller closes. On failure the
   callers skip the checks that need the node, so one missing node gives one failure instead of a
   long row of them. */
static int OpenNode(const char *pPath)
{
  int Fd = open(pPath, O_RDWR | O_CLOEXEC);
  Report(Fd >= 0, "open %s (%s)", pPath, Fd >= 0 ? "" : strerror(errno));
  return Fd;
}

/* A node of another name on the same device number is refused by name. */
static void WantRefusedAlias(const char *pNode, const char *pAlias, long Expected)
{
  struct stat St;
  long Sts;
  int Fd;

  if (stat(pNode, &St) != 0) {
    Report(0, "stat %s", pNode);
    return;
  }
  /* A leftover from an earlier run would make mknod fail with EEXIST. The new node carries the
     device number of the real one, so the open reaches the same driver and only the name can be
     the reason for a refusal. */
  unlink(pAlias);
  if (mknod(pAlias, S_IFCHR | 0600, St.st_rdev) != 0) {
    Report(0, "mknod %s", pAlias);
    return;
  }
  Fd = open(pAlias, O_RDWR | O_CLOEXEC);
  /* errno is saved before close and unlink, which may overwrite it. */
  Sts = Fd < 0 ? -(long)errno : 0;
  if (Fd >= 0)
    close(Fd);
  unlink(pAlias);
  Want(pAlias, Sts, Expected);
}

/* Goes straight to the system call, so the command word and even a null argument reach the kernel
   as given. Sys converts only -1, so a positive result such as 110 from a module comes through
   unchanged. */
static long Ioctl(int Fd, unsigned long Cmd, void *pArg) { return Sys(syscall(SYS_ioctl, Fd, Cmd, pArg)); }

/* A wait of TimeOutMs that a signal cuts short after 50 ms: the caller sees
 * -EINTR (a handler without SA_RESTART) long before the time-out. */
static void OnAlarm(int Sig) { (void)Sig; }
static void WantInterruptedWait(const char *pWhat, int Fd, unsigned long Cmd, void *pArg, long TimeOutMs)
{
  struct sigaction Act;
  struct itimerval Timer;
  long Start;
  long Sts;

  memset(&Act, 0, sizeof(Act));
  /* The memset above leaves sa_flags at 0, that is without SA_RESTART; with that flag the kernel
     could restart the call and the -EINTR would not be seen. */
  Act.sa_handler = OnAlarm;
  sigaction(SIGALRM, &Act, NULL);
  memset(&Timer, 0, sizeof(Timer));
  /* it_interval stays zero, so the timer fires once, 50 ms after it is set. */
  Timer.it_value.tv_usec = 50000;
  Start = NowMs();
  setitimer(ITIMER_REAL, &Timer, NULL);
  Sts = Ioctl(Fd, Cmd, pArg);
  Want(pWhat, Sts, -EINTR);
  Report(NowMs() - Start < TimeOutMs, "%s returned before its time-out", pWhat);
  signal(SIGALRM, SIG_DFL);
}

/* A module cannot be unloaded while one of its nodes is open (the caller holds one). */
static void WantBusyWhileOpen(const char *pModule)
{
  /* The open descriptor holds a reference on the module, and with O_NONBLOCK the kernel refuses
     instead of waiting. On Linux EWOULDBLOCK is the same number as EAGAIN. */
  Want("unload while a node is open", Sys(syscall(SYS_delete_module, pModule, O_NONBLOCK)), -EWOULDBLOCK);
}

/* Maps Size bytes of a node at byte offset Offset; 0 or -errno (the mapping is undone). */
static long TryMap(int Fd, size_t Size, off_t Offset)
{
  /* Offset must be a multiple of the page size, or the kernel refuses it before the driver is
     asked. The memory is never touched: only the driver's decision on the range is tested. */
  void *p = mmap(NULL, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, Offset);
  if (p == MAP_FAILED)
    return -(long)errno;
  munmap(p, Size);
  return 0;
}

/* A buffer of Size bytes that ends right before a page nobody may touch: a
 * copy of more than Size bytes faults. */
static void *gGuard;
/* With 4096-byte pages and a Size of 100 the result points 3996 bytes into the first page, so byte
   101 is the first of the forbidden page. Size must not exceed one page. All calls share one
   mapping, and each call zeroes it, so a pointer from an earlier call loses its contents. */
static void *ShortBuffer(size_t Size)
{
  long Page = sysconf(_SC_PAGESIZE);
  if (!gGuard) {
    gGuard = mmap(NULL, (size_t)Page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    mprotect((char *)gGuard + Page, (size_t)Page, PROT_NONE);
  }
  memset(gGuard, 0, (size_t)Page);
  return (char *)gGuard + Page - Size;
}

/* Fills the file with a repeatable pattern: Seed 1 gives the bytes 1, 32, 63 and so on, modulo
   256. An existing file is truncated first, which lets the probes swap a long bitstream for a
   short one. UCODE_DIR must exist already; main creates it. */
static void WriteFile(const char *pPath, size_t Size, unsigned Seed)
{
  FILE *f = fopen(pPath, "wb");
  size_t i;
  for (i = 0; f && i < Size; i++)
    fputc((int)((i * 31 + Seed) & 0xFF), f);
  if (f)
    fclose(f);
}

static void WriteText(const char *pPath, const char *pText)
{
  /* Used on sysfs files, where one write is one command, so the text goes out in a single call.
     There is no O_CREAT: a file the kernel does not offer is a failure. Success is not counted as
     a check. */
  int Fd = open(pPath, O_WRONLY | O_CLOEXEC);
  if (Fd < 0 || write(Fd, pText, strlen(pText)) != (ssize_t)strlen(pText))
    Report(0, "write %s: %s", pPath, strerror(errno));
  if (Fd >= 0)
    close(Fd);
}

/* ---- the board's memory below 1 MiB ---- */

static volatile uint8_t *gLowMem; /* 0xC0000-0xDFFFF */
#define LOW_BASE 0xC0000u
#define LOW_SIZE 0x20000u
/* Turns a board address into a byte of the mapping, for reading or writing: LOW(0xD8000) is
   gLowMem[0x18000]. The address must lie in 0xC0000-0xDFFFF, and gLowMem must be mapped, so
   callers test it first. */
#define LOW(addr) (gLowMem[(addr)-LOW_BASE])

/* The machine's firmware leaves 0xC0000-0xEFFFF read-only or unmapped; the
 * host bridge's PAM registers (0x91-0x96) make it plain read/write memory,
 * where the board's windows are. */
static int OpenLowMemoryForWriting(void)
{
  /* Each register governs two blocks of 16 KiB, one per half byte, and the value 3 turns on both
     reading and writing. Six registers make 12 blocks, 192 KiB, which is exactly 0xC0000-0xEFFFF. */
  static const uint8_t ReadWrite[6] = {0x33, 0x33, 0x33, 0x33, 0x33, 0x33};
  uint16_t Id[2] = {0, 0};
  int Fd = open("/sys/bus/pci/devices/0000:00:00.0/config", O_RDWR | O_CLOEXEC);
  int Sts = 0;

  if (Fd < 0)
    return -errno;
  /* Vendor and device number are compared before anything is written, since offset 0x91 may mean
     something quite different on another host bridge. */
  if (pread(Fd, Id, sizeof(Id), 0) != (ssize_t)sizeof(Id) || Id[0] != 0x8086 || Id[1] != 0x29C0)
    Sts = -ENODEV; /* not the host bridge this test knows */
  else if (pwrite(Fd, ReadWrite, sizeof(ReadWrite), 0x91) != (ssize_t)sizeof(ReadWrite))
    Sts = -errno;
  close(Fd);
  return Sts;
}

static int MapLowMemory(void)
{
  int Fd = open("/dev/mem", O_RDWR | O_SYNC | O_CLOEXEC);
  void *p;
  if (Fd < 0)
    return -errno;
  p = mmap(NULL, LOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, LOW_BASE);
  close(Fd);
  if (p == MAP_FAILED)
    return -errno;
  /* Stays null when the mapping failed. The probes then leave out their looks into the board's
     memory, and main skips the two probes that cannot work without answered mailboxes. The mapping
     outlives the closed descriptor and is kept until the program ends. */
  gLowMem = (volatile uint8_t *)p;
  return 0;
}

/* ---- the board's interrupt lines ---- */

/* The machine has a plain UART on each of the board's interrupt lines (7 and
 * 11); enabling its transmitter-empty interrupt gives the line one edge. */
#define IRQ7_UART 0x3E8
#define IRQ11_UART 0x2E8

static int RaiseIrq(uint16_t Uart)
{
  /* Asked for on every call because the right belongs to the calling thread, and RaiseIrqLater
     raises the line from a thread of its own. */
  if (ioperm(Uart, 8, 1) != 0) /* per thread */
    return -errno;
  /* Up and straight down again: the line may be level-triggered, and nothing
   * in the handlers acknowledges this UART. */
  outb(0x00, Uart + 1);
  /* The transmitter is idle, hence empty, so setting this enable bit raises the interrupt at once.
     The write of 0 before it makes sure that the bit really goes from off to on. */
  outb(0x02, Uart + 1);
  outb(0x00, Uart + 1);
  return 0;
}

/* Order and result of one delayed interrupt. It lives in the starter's stack frame, so the thread
   must be joined before that frame is left. */
typedef struct LaterIrq {
  pthread_t Thread;
  uint16_t Uart;
  int DelayMs;
  /* 0 or -errno from RaiseIrq; to be read only after the join. */
  int Result;
} LaterIrq;

static void *RaiseIrqLater(void *pArg)
{
  LaterIrq *p = (LaterIrq *)pArg;
  /* The delay gives the main thread time to enter its wait before the line is raised. */
  usleep((useconds_t)p->DelayMs * 1000);
  p->Result = RaiseIrq(p->Uart);
  return NULL;
}

/* ---- the DSPs of the serial ports ---- */

#define DSP_WINDOW 0xD0000u
/* The blocks run downwards, 0x800 bytes each: DSP 0 is at 0xD7000, DSP 1 at 0xD6800, DSP 5 at
   0xD4800. */
#define DSP_BLOCK(k) (DSP_WINDOW + 0x7000u - (unsigned)(k)*0x800u)
/* Tells the responder thread to go on; set and cleared by the main thread only. It is volatile so
   that the loop reads it afresh on each pass. */
static volatile int gDspRun;

/* Answers the bootstrap and application mailboxes of the six DSPs. */
static void *DspResponder(void *pArg)
{
  (void)pArg;
  while (gDspRun) {
    int k;
    for (k = 0; k < 6; k++) {
      uint32_t b = DSP_BLOCK(k);
      /* Byte 0x001 holds 0xAA while a request waits and byte 0x000 holds the command. Command 2
         gets version bytes for an answer; any other command is just acknowledged. */
      if (LOW(b + 0x001) == 0xAA) {
        if (LOW(b + 0x000) == 2) { /* bootstrap version 1.0.1 */
          LOW(b + 0x010) = 1;
          LOW(b + 0x011) = 0;
          LOW(b + 0x014) = 1;
          LOW(b + 0x015) = 0;
        }
        /* Cleared last: whoever waits for the request byte to drop must find the answer bytes
           already complete. The application mailbox below keeps the same order. */
        LOW(b + 0x001) = 0;
      }
      if (LOW(b + 0x3E1) == 0xAA) {
        if (LOW(b + 0x3E0) == 2) { /* application version 2.1.7 */
          /* This 2 is the major number that ProbeDspUart expects back from GETVERSION; change the
             two together. */
          LOW(b + 0x3F0) = 2;
          LOW(b + 0x3F1) = 1;
          LOW(b + 0x3F4) = 7;
          LOW(b + 0x3F5) = 0;
        }
        LOW(b + 0x3E1) = 0;
      }
    }
    usleep(1000);
  }
  return NULL;
}

static pthread_t gDspThread;
static void StartDspResponder(void)
{
  /* A second start does nothing. ProbeDspUart leaves the thread running, and ProbeAllTogether
     calls this again and stops it at its end. */
  if (!gDspRun) {
    /* Set before the thread is created, otherwise the thread could see 0 and end at once. */
    gDspRun = 1;
    pthread_create(&gDspThread, NULL, DspResponder, NULL);
  }
}

static void StopDspResponder(void)
{
  if (gDspRun) {
    /* The thread sees the 0 after its current pass, so the join returns within milliseconds; from
       then on nothing answers the mailboxes. */
    gDspRun = 0;
    pthread_join(gDspThread, NULL);
  }
}

/* Shared by both probes that load the module. The value of rxsize is checked again through
   GETDEVICECONFIG, which must report 1000. */
#define DSPUART_PARAMS "debug=1 rxsize=1000 ucodeZoltPath=" UCODE_DIR

static void ProbeDspUart(void)
{
  const char *pParams = DSPUART_PARAMS;
  DSPUART_GETVERSION_IOCTL Version;
  DSPUART_GETDEVICECONFIG_IOCTL Config;
  DSPUART_SETUPDEVICE_IOCTL Setup;
  DSPUART_WAITFORINTERRUPT_IOCTL Wait;
  DSPUART_GETPORTBUFFERSTATUS_IOCTL Status[6];
  DSPUART_SETTESTDEBUGPARAM_IOCTL Test;
  static DSPUART_GETDRIVERLIVEINFORMATION_IOCTL Live;
  char pText[DSPUART_PRINTK_SIZE];
  char pBuf[600];
  uint32_t Word = 0;
  int Fd;

  printf("== kmd_dspuart\n");
  /* Without its files; then with its files and DSPs that never answer. */
  WantLoad("kmd_dspuart", "", 3000, -ENOENT);
  WriteFile(UCODE_DIR "zoltbs.bin", 504, 1);
  WriteFile(UCODE_DIR "zoltacia.bin", 144 + 600, 2);
  /* This load must come before StartDspResponder: its -EIO depends on nobody answering the
     mailboxes. */
  WantLoad("kmd_dspuart", pParams, 6000, -EIO);
  /* A load that fails halfway must have undone its own work: no nodes, class, device numbers or
     interrupt may remain. */
  WantNodes("dspuart", 0, 6, 0);
  WantHeld("wzd_dspuart", "dspuart", "dspuart", 0);

  /* Parameters out of range: no receive FIFO, one too large to allocate, a
   * folder whose paths do not fit. */
  WantLoad("kmd_dspuart", "rxsize=0", 3000, -EINVAL);
  WantLoad("kmd_dspuart", "rxsize=2000000000", 3000, -ENOMEM);
  WantLoad("kmd_dspuart",
           "ucodeZoltPath=/probe/ucode/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/",
           3000, -ENAMETOOLONG);

  /* With DSPs that answer. */
  StartDspResponder();
  WantLoad("kmd_dspuart", pParams, 15000, 0);
  WantNodes("dspuart", 0, 6, 1);
  WantHeld("wzd_dspuart", "dspuart", "dspuart", 1);

  Fd = OpenNode("/dev/dspuart2");
  if (Fd >= 0) {
    Want("GETVERSION", Ioctl(Fd, IOCTL_DSPUART_GETVERSION, &Version), 0);
    Want("DSP program major", Version.DspVersion_X.Major_U8, 2);
    Want("GETDEVICECONFIG", Ioctl(Fd, IOCTL_DSPUART_GETDEVICECONFIG, &Config), 0);
    Want("interrupt", Config.SysIntr_S32, 7);
    Want("rxsize", Config.RxFifoSize_S32, 1000);
    WantFault("GETVERSION to a bad pointer", Ioctl(Fd, IOCTL_DSPUART_GETVERSION, BAD_POINTER));
    Want("INITIALIZE", Ioctl(Fd, IOCTL_DSPUART_INITIALIZE, &Word), 0);

    /* This record is used again for port 3 below, so its values have to stay as they are until
       then. */
    memset(&Setup, 0, sizeof(Setup));
    Setup.BaudRate_U32 = 38400;
    Setup.Parity_c = 'N';
    Setup.DataBits_U8 = 8;
    Setup.StopBits_U8 = 1;
    Setup.IntMask_U8 = 1;
    Want("SETUPDEVICE", Ioctl(Fd, IOCTL_DSPUART_SETUPDEVICE, &Setup), 0);
    WantFault("SETUPDEVICE from a bad pointer", Ioctl(Fd, IOCTL_DSPUART_SETUPDEVICE, BAD_POINTER));

    memset(pBuf, 'x', sizeof(pBuf));
    Want("write from a bad pointer", Sys(write(Fd, BAD_POINTER, 10)), -EFAULT);
    /* The next three writes depend on their order. A write that does not fit is refused whole, so
       after the refused 512 bytes the ring is still empty and takes 511; then not even one more
       byte fits. DspResponder takes no transmit data, so nothing drains the ring meanwhile. */
    Want("write of 512 bytes", Sys(write(Fd, pBuf, 512)), -ENOSPC);
    Want("write 511 bytes", Sys(write(Fd, pBuf, 511)), 511);
    Want("write into a full ring", Sys(write(Fd, pBuf, 1)), -ENOSPC);
    Want("read of an empty FIFO", Sys(read(Fd, pBuf, 10)), 0);

    memset(&Wait, 0, sizeof(Wait));
    Wait.TimeOut_U32 = 20;
    /* This module returns the time-out as a positive 110, the number of ETIMEDOUT, as an ordinary
       ioctl result. The PCIe driver is expected to give -ETIMEDOUT for the same case. */
    Want("WAITFORINTERRUPT times out", Ioctl(Fd, IOCTL_DSPUART_WAITFORINTERRUPT, &Wait), 110);
    Wait.Event_U8 = 1;
    Want("timer WAITFORINTERRUPT times out", Ioctl(Fd, IOCTL_DSPUART_WAITFORINTERRUPT, &Wait), 110);
    Wait.Event_U8 = 0;
    Wait.TimeOut_U32 = 5000;
    WantInterruptedWait("WAITFORINTERRUPT cut by a signal", Fd, IOCTL_DSPUART_WAITFORINTERRUPT, &Wait, 5000);
    WantBusyWhileOpen("kmd_dspuart");

    memset(Status, 0, sizeof(Status));
    /* 0x3F sets bits 0 to 5, one per port, and the answer fills one record per port. The array
       must therefore have six entries; the record count is read from the last one to show that all
       were written. */
    Status[0].PortMask_U32 = 0x3F;
    Status[0].Reset_U32 = 1;
    Want("GETPORTBUFFERSTATUS of six ports", Ioctl(Fd, IOCTL_DSPUART_GETPORTBUFFERSTATUS, Status), 0);
    Want("records", Status[5].NbRecord_U32, 6);
    {
      /* Room for exactly one record, with the forbidden page right behind it: copying the second
         port's record has to fault. The pointer is good only until the next ShortBuffer call. */
      DSPUART_GETPORTBUFFERSTATUS_IOCTL *pOne = ShortBuffer(sizeof(*pOne));
      pOne->PortMask_U32 = 0x3F;
      WantFault("GETPORTBUFFERSTATUS of six ports into one record",
                Ioctl(Fd, IOCTL_DSPUART_GETPORTBUFFERSTATUS, pOne));
      pOne->PortMask_U32 = 0xFFFFFFC0u; /* no port in range */
      Ioctl(Fd, IOCTL_DSPUART_GETPORTBUFFERSTATUS, pOne);
      /* The result itself is not judged, so this line passes whenever it is reached: the point is
         that the call comes back at all. */
      Report(1, "GETPORTBUFFERSTATUS of ports out of range returned");
    }

    memset(&Live, 0, sizeof(Live));
    Live.ResetMask_U32 = 0xC000003Fu;
    Want("GETDRIVERLIVEINFORMATION with reset", Ioctl(Fd, IOCTL_DSPUART_GETDRIVERLIVEINFORMATION, &Live), 0);
    WantFault("GETDRIVERLIVEINFORMATION into a short buffer",
              Ioctl(Fd, IOCTL_DSPUART_GETDRIVERLIVEINFORMATION, ShortBuffer(100)));

    /* Loop-back through the simulated DSP of the test mode. */
    memset(&Test, 0, sizeof(Test));
    Test.InternalTestMode = 1;
    Want("SETTESTDEBUGPARAM on", Ioctl(Fd, IOCTL_DSPUART_SETTESTDEBUGPARAM, &Test), 0);
    Want("test-mode write", Sys(write(Fd, "hello", 5)), 5);
    memset(pBuf, 0, sizeof(pBuf));
    /* Asks for 600 bytes and gets the 5 that were written, so a read returns what is there and
       does not wait to fill the buffer. */
    Want("test-mode read back", Sys(read(Fd, pBuf, sizeof(pBuf))), 5);
    Report(memcmp(pBuf, "hello", 5) == 0, "test-mode bytes");
    Test.InternalTestMode = 0;
    Test.Nb2Ins_U32 = 1000; /* at most 64 are taken */
    Want("SETTESTDEBUGPARAM insert", Ioctl(Fd, IOCTL_DSPUART_SETTESTDEBUGPARAM, &Test), 0);
    Want("inserted bytes", Sys(read(Fd, pBuf, sizeof(pBuf))), 64);
    /* Back to 0, so that switching the test mode off does not insert another batch into the FIFO. */
    Test.Nb2Ins_U32 = 0;
    Want("SETTESTDEBUGPARAM off", Ioctl(Fd, IOCTL_DSPUART_SETTESTDEBUGPARAM, &Test), 0);

    {
      /* Port 3's DSP reports one character (status bit 0x40 = high part 0x04)
       * and raises the line: the handler moves it into the port's FIFO. */
      int Fd3 = OpenNode("/dev/dspuart3");
      if (Fd3 >= 0) {
        uint32_t Block = DSP_BLOCK(3);
        Want("SETUPDEVICE of port 3", Ioctl(Fd3, IOCTL_DSPUART_SETUPDEVICE, &Setup), 0);
        /* Character and status byte are in place before the line is raised, because the handler
           may run before RaiseIrq has returned. */
        LOW(Block + 0x3D0) = 0x04;
        LOW(Block + 0x3D1) = 'Z';
        LOW(DSP_WINDOW + 0x4000) = 0x04;
        Want("interrupt raised", RaiseIrq(IRQ7_UART), 0);
        memset(&Wait, 0, sizeof(Wait));
        Wait.TimeOut_U32 = 3000;
        /* The handler may well have run before this wait begins, so the wait has to succeed on
           data already received and not only on an interrupt still to come. */
        Want("WAITFORINTERRUPT sees the data", Ioctl(Fd3, IOCTL_DSPUART_WAITFORINTERRUPT, &Wait), 0);
        memset(pBuf, 0, sizeof(pBuf));
        Want("read of the character", Sys(read(Fd3, pBuf, sizeof(pBuf))), 1);
        Want("character", pBuf[0], 'Z');
        /* The probe wrote 0x04 here; the 1 shows that the interrupt handler has worked on the
           message. */
        Want("message handled", LOW(Block + 0x3D0), 1);
        LOW(DSP_WINDOW + 0x4000) = 0;
        close(Fd3);
      }
    }

    memset(pText, 'A', sizeof(pText)); /* not terminated */
    Want("PRINTK", Ioctl(Fd, IOCTL_DSPUART_PRINTK, pText), 0);
    Want("CLOSEPORT", Ioctl(Fd, IOCTL_DSPUART_CLOSEPORT, &Word), 0);
    Want("SHUTDOWN", Ioctl(Fd, IOCTL_DSPUART_SHUTDOWN, &Word), 0);
    /* A well-formed command word by the Linux encoding, with a four-byte argument and the number
       0xFF, so the refusal has to come from the module's own choice of commands. */
    Want("unknown command", Ioctl(Fd, 0xC0046DFFu, &Word), -EINVAL);
    Want("missing argument", Ioctl(Fd, IOCTL_DSPUART_GETVERSION, NULL), -EINVAL);

    /* The window is 0x8000 bytes, 0xD0000 to 0xD7FFF, and the offset given to mmap is the board
       address. The next call asks for one page too many, the one after starts behind the window. */
    Want("mmap of the DSP window", TryMap(Fd, 0x8000, DSP_WINDOW), 0);
    Want("mmap past the window", TryMap(Fd, 0x9000, DSP_WINDOW), -EINVAL);
    Want("mmap outside the window", TryMap(Fd, 0x1000, 0xE0000), -EINVAL);
    {
      int Fd2 = OpenNode("/dev/dspuart2"); /* a second opener is only warned */
      if (Fd2 >= 0)
        close(Fd2);
    }
    close(Fd);
  }
  WantRefusedAlias("/dev/dspuart0", "/dev/uart0", -EACCES);
  WantRefusedAlias("/dev/dspuart0", "/dev/dspuart7", -EACCES);
  Unload("kmd_dspuart", 3000);
  WantNodes("dspuart", 0, 6, 0);
  WantHeld("wzd_dspuart", "dspuart", "dspuart", 0);
}

/* ---- genlock ---- */

static void ProbeGenlock(void)
{
  const char *pParams = "debug=1 ucodeZoltPath=" UCODE_DIR;
  GENLOCK_GETVERSION_IOCTL Version;
  GENLOCK_GETDEVICECONFIG_IOCTL Config;
  GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL Live;
  GENLOCK_WAITFORINTERRUPT_IOCTL Wait;
  GENLOCK_SETVIDEOSTANDARD_IOCTL Std;
  GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL Psu;
  GENLOCK_ACCESSQUADIOREGISTER_IOCTL Quad;
  GENLOCK_GETSTATUS_IOCTL Status;
  uint32_t Word = 0;
  int i;
  int Fd;

  printf("== kmd_genlock\n");
  /* The machine answers the I/O board's revision (an older genlock) but has no
   * FPGA: its status port reads all ones, CONF_DONE high from the start. A
   * bitstream of three bytes is all trigger and completes; a longer one sees
   * CONF_DONE too early and fails. */
  unlink(UCODE_DIR "dorv_glk.rbf");
  WantLoad("kmd_genlock", "", 2000, -ENOENT);
  WriteFile(UCODE_DIR "dorv_glk.rbf", 64, 3);
  WantLoad("kmd_genlock", pParams, 2000, -EIO);
  WantNodes("genlock", 0, 1, 0);
  WantHeld("wzd_genlock", "genlock", "genlock", 0);
  /* The three-byte file stays in the folder; ProbeAllTogether loads the module with it again and
     so has to run after this probe. */
  WriteFile(UCODE_DIR "dorv_glk.rbf", 3, 3);
  WantLoad("kmd_genlock", pParams, 2000, 0);
  WantNodes("genlock", 0, 1, 1);
  WantHeld("wzd_genlock", "genlock", "genlock", 1);

  Fd = OpenNode("/dev/genlock0");
  if (Fd >= 0) {
    Want("GETVERSION", Ioctl(Fd, IOCTL_GENLOCK_GETVERSION, &Version), 0);
    Want("hardware revision", Version.HwRevision_U8, 0xC5);
    Want("GETDEVICECONFIG", Ioctl(Fd, IOCTL_GENLOCK_GETDEVICECONFIG, &Config), 0);
    Want("interrupt", Config.SysIntr_S32, 11);
    Want("INITIALIZE", Ioctl(Fd, IOCTL_GENLOCK_INITIALIZE, &Word), 0);

    memset(&Wait, 0, sizeof(Wait));
    /* Lines fit in nine bits, so 511 is the highest and 512 the first to be refused. The module
       answers with a positive 22, the number of EINVAL. */
    Wait.Line_U32 = 512;
    Want("WAITFORINTERRUPT line 512", Ioctl(Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &Wait), 22);
    for (i = 0; i < 5; i++) {
      Wait.Line_U32 = 100 + (uint32_t)i;
      /* Only the first round waits, for 20 ms; the others have a time-out of 0 and come back at
         once. The five different lines, 100 to 104, matter for the statistics checked below. */
      Wait.TimeOut_U32 = i == 0 ? 20 : 0;
      Want("WAITFORINTERRUPT times out", Ioctl(Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &Wait), 110);
    }
    WantFault("WAITFORINTERRUPT from a bad pointer", Ioctl(Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, BAD_POINTER));
    Wait.Line_U32 = 100;
    Wait.TimeOut_U32 = 5000;
    WantInterruptedWait("WAITFORINTERRUPT cut by a signal", Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &Wait, 5000);
    WantBusyWhileOpen("kmd_genlock");

    memset(&Std, 0, sizeof(Std));
    Std.Is50Hz_U8 = 1;
    Std.GenlockMode_S32 = 2;
    /* Out of range on purpose. The module limits the value and writes the record back, so the next
       check reads -12000 from the same variable. */
    Std.PhaseSd_S16 = -20000;
    Want("SETVIDEOSTANDARD", Ioctl(Fd, IOCTL_GENLOCK_SETVIDEOSTANDARD, &Std), 0);
    Want("phase SD clamped", Std.PhaseSd_S16, -12000);
    WantFault("SETVIDEOSTANDARD from a short buffer",
              Ioctl(Fd, IOCTL_GENLOCK_SETVIDEOSTANDARD, ShortBuffer(40)));

    Want("GETHOTSWAPPSUSTATUS", Ioctl(Fd, IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS, &Psu), 0);
    memset(&Quad, 0, sizeof(Quad));
    /* Operations 0 to 4 are accepted; 5 is the first one refused, again with a positive 22. */
    for (i = 0; i <= 4; i++) {
      Quad.Operation_U32 = (uint32_t)i;
      Quad.ReadTwice_U8 = 1;
      Quad.RegisterValue_U32 = 0x2A5;
      Want("ACCESSQUADIOREGISTER", Ioctl(Fd, IOCTL_GENLOCK_ACCESSQUADIOREGISTER, &Quad), 0);
    }
    Quad.Operation_U32 = 5;
    Want("ACCESSQUADIOREGISTER operation 5", Ioctl(Fd, IOCTL_GENLOCK_ACCESSQUADIOREGISTER, &Quad), 22);
    /* No genlock answers the index/data pair: the reading is all ones, stable. */
    Want("GETSTATUS", Ioctl(Fd, IOCTL_GENLOCK_GETSTATUS, &Status), 0);
    /* All ones cut down to the nine bits of a line number: 511. */
    Want("line", Status.Line_U16, 0x1FF);

    memset(&Live, 0, sizeof(Live));
    Want("GETDRIVERLIVEINFORMATION", Ioctl(Fd, IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &Live), 0);
    Want("waits counted", Live.NbWait_U32, 6);
    Want("distinct lines", Live.NbLine_U32, 5);
    Live.Reset_U8 = 1;
    Want("GETDRIVERLIVEINFORMATION with reset", Ioctl(Fd, IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &Live), 0);
    WantFault("GETDRIVERLIVEINFORMATION to a bad pointer",
              Ioctl(Fd, IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, BAD_POINTER));

    {
      /* A line interrupt while the caller waits: the handler runs in the
       * interrupt's context and wakes it. */
      LaterIrq Irq = {0, IRQ11_UART, 100, 0};
      long Start = NowMs();
      /* Fires 100 ms from now, well inside the 3000 ms the wait below allows; the two must stay
         far apart for the check to mean anything. */
      pthread_create(&Irq.Thread, NULL, RaiseIrqLater, &Irq);
      Wait.TimeOut_U32 = 3000;
      Want("WAITFORINTERRUPT ended by the interrupt", Ioctl(Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &Wait), 0);
      Report(NowMs() - Start < 3000, "the interrupt came before the time-out");
      /* Joined before Irq.Result is read and before Irq goes out of scope. */
      pthread_join(Irq.Thread, NULL);
      Want("interrupt raised", Irq.Result, 0);
    }
    memset(&Live, 0, sizeof(Live));
    Want("GETDRIVERLIVEINFORMATION", Ioctl(Fd, IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, &Live), 0);
    /* At least one and not exactly one: on a level-triggered line the handler can run more than
       once for a single pulse. */
    Report(Live.NbTotalInterrupt_U32 >= 1, "interrupts counted: %u", Live.NbTotalInterrupt_U32);
    Want("SHUTDOWN", Ioctl(Fd, IOCTL_GENLOCK_SHUTDOWN, &Word), 0);
    Want("unknown command", Ioctl(Fd, 0xC0046CFFu, &Word), -EINVAL);
    Want("missing argument", Ioctl(Fd, IOCTL_GENLOCK_GETVERSION, NULL), -EINVAL);
    /* The 16-byte window lies inside a page that begins outside it. */
    Want("mmap of the genlock page", TryMap(Fd, 0x1000, 0xD7000), -EINVAL);
    close(Fd);
  }
  WantRefusedAlias("/dev/genlock0", "/dev/genlock1", -EACCES);
  Unload("kmd_genlock", 3000);
  WantNodes("genlock", 0, 1, 0);
  WantHeld("wzd_genlock", "genlock", "genlock", 0);
}

/* ---- timecode ---- */

#define TC_WINDOW 0xD4300u

static void ProbeTimecode(void)
{
  const char *pParams = "debug=1 ucodeZoltPath=" UCODE_DIR;
  TIMECODE_GETVERSION_IOCTL Version;
  TIMECODE_GETDEVICECONFIG_IOCTL Config;
  TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL Live;
  TIMECODE_SETUPDEVICE_IOCTL Setup;
  uint8_t pRecord[16];
  uint32_t Word = 0;
  int i;
  int Fd;

  printf("== kmd_timecode\n");
  unlink(UCODE_DIR "zolt_tca.rbf");
  unlink(UCODE_DIR "zolt_tcb.rbf");
  WantLoad("kmd_timecode", "", 3000, -ENOENT);
  WriteFile(UCODE_DIR "zolt_tca.rbf", 64, 4);
  WriteFile(UCODE_DIR "zolt_tcb.rbf", 64, 5);
  WantLoad("kmd_timecode", pParams, 3000, -EIO);
  WriteFile(UCODE_DIR "zolt_tca.rbf", 3, 4);
  WriteFile(UCODE_DIR "zolt_tcb.rbf", 4, 5);
  WantLoad("kmd_timecode", pParams, 3000, -EINVAL); /* bitstreams of different lengths */
  WantNodes("timecode", 0, 1, 0);
  /* Equal lengths again, and short enough to complete. Both files stay as they are for
     ProbeAllTogether. */
  WriteFile(UCODE_DIR "zolt_tcb.rbf", 3, 5);
  WantLoad("kmd_timecode", pParams, 3000, 0);
  WantNodes("timecode", 0, 1, 1);
  WantHeld("wzd_timecode", "timecode", NULL, 1);

  Fd = OpenNode("/dev/timecode0");
  if (Fd >= 0) {
    WantBusyWhileOpen("kmd_timecode");
    Want("GETVERSION", Ioctl(Fd, IOCTL_TIMECODE_GETVERSION, &Version), 0);
    Want("second triple", Version.SecondVersion_X.Major_U8, 3);
    Want("GETDEVICECONFIG", Ioctl(Fd, IOCTL_TIMECODE_GETDEVICECONFIG, &Config), 0);
    Want("interrupt", Config.SysIntr_S32, -1);
    Want("INITIALIZE", Ioctl(Fd, IOCTL_TIMECODE_INITIALIZE, &Word), 0);
    /* All eleven bits set. The module splits them over two registers: 0x07FF >> 3 is 0xFF for the
       first and 0x07FF & 7 is 0x07 for the second. */
    Setup.Setup_U16 = 0x07FF;
    Want("SETUPDEVICE", Ioctl(Fd, IOCTL_TIMECODE_SETUPDEVICE, &Setup), 0);
    if (gLowMem) {
      Want("set-up bits 3-10", LOW(TC_WINDOW + 0x3905), 0xFF);
      Want("set-up bits 0-2", LOW(TC_WINDOW + 0x3906), 0x07);
    }

    /* Reading: nothing ready, a short buffer, then a record the board left. */
    if (gLowMem)
      LOW(TC_WINDOW + 0x350B) = 0;
    Want("read with nothing ready", Sys(read(Fd, pRecord, sizeof(pRecord))), -EINVAL);
    /* The pointer is good here; the length alone is refused, and this module reports that as
       -EFAULT too. */
    Want("read into 8 bytes", Sys(read(Fd, pRecord, 8)), -EFAULT);
    if (gLowMem) {
      for (i = 0; i < 9; i++)
        LOW(TC_WINDOW + 0x3500 + (unsigned)i) = (uint8_t)(0x10 + i);
      /* Set after the nine bytes, so that the flag never announces a half-written record. */
      LOW(TC_WINDOW + 0x350B) = 1;
      memset(pRecord, 0, sizeof(pRecord));
      /* The record handed out is 16 bytes long although the probe placed only nine, 0x10 to 0x18;
         so the ninth byte read must be 0x18. */
      Want("read of a ready record", Sys(read(Fd, pRecord, sizeof(pRecord))), 16);
      Report(pRecord[0] == 0x10 && pRecord[8] == 0x18, "record bytes");
      Want("ready flag taken", LOW(TC_WINDOW + 0x350B), 0);
      /* The successful read has taken the flag, so it is set again; otherwise the next read would
         stop at "nothing ready" and never reach the copy that has to fault. */
      LOW(TC_WINDOW + 0x350B) = 1;
      WantFault("read into a bad pointer", Sys(read(Fd, BAD_POINTER, 16)));
    }
    Want("write of 8 bytes", Sys(write(Fd, pRecord, 8)), -EFAULT);
    /* Nine bytes is the length this write accepts. They are 1 to 9 in order, so the first and last
       in the board's memory show that the whole record arrived. */
    Want("write of a record", Sys(write(Fd, "\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)), 9);
    if (gLowMem)
      Report(LOW(TC_WINDOW + 0x0100) == 1 && LOW(TC_WINDOW + 0x0108) == 9, "record to generate");
    WantFault("write from a bad pointer", Sys(write(Fd, BAD_POINTER, 9)));

    memset(&Live, 0, sizeof(Live));
    Live.Reset_U8 = 1;
    Want("GETDRIVERLIVEINFORMATION", Ioctl(Fd, IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, &Live), 0);
    WantFault("GETDRIVERLIVEINFORMATION into a short buffer",
              Ioctl(Fd, IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, ShortBuffer(8)));
    Want("SHUTDOWN", Ioctl(Fd, IOCTL_TIMECODE_SHUTDOWN, &Word), 0);
    Want("unknown command", Ioctl(Fd, 0xC0046BFFu, &Word), -EINVAL);
    Want("missing argument", Ioctl(Fd, IOCTL_TIMECODE_GETVERSION, NULL), -EINVAL);

    /* The window starts at 0xD4300, in the middle of a page, so 0xD5000 is the first page wholly
       inside it. 0x3000 bytes reach 0xD7FFF; one page more would run into the shared RAM at
       0xD8000. */
    Want("mmap from the first whole page", TryMap(Fd, 0x3000, 0xD5000), 0);
    Want("mmap past the window", TryMap(Fd, 0x4000, 0xD5000), -EINVAL);
    Want("mmap of the page the window starts in", TryMap(Fd, 0x1000, 0xD4000), -EINVAL);
    close(Fd);
  }
  Unload("kmd_timecode", 3000);
  WantNodes("timecode", 0, 1, 0);
  WantHeld("wzd_timecode", "timecode", NULL, 0);
}

/* ---- shared RAM and main board ---- */

#define COMRAM_WINDOW 0xD8000u

static void ProbeComram(void)
{
  COMRAM_GETVERSION_IOCTL Version;
  COMRAM_GETDEVICECONFIG_IOCTL Config;
  uint8_t pBuf[128];
  uint8_t Byte;
  uint32_t Word = 0;
  volatile uint8_t *pMap;
  int Fd;

  printf("== kmd_comram\n");
  /* Loaded and unloaded once without parameters, so that the load below also shows that nothing of
     the first was left behind. */
  WantLoad("kmd_comram", "", 2000, 0);
  Unload("kmd_comram", 3000);
  WantLoad("kmd_comram", "debug=1", 2000, 0);
  WantNodes("comram", 0, 1, 1);
  WantHeld("wzd_comram", "comram", NULL, 1);
  Fd = OpenNode("/dev/comram0");
  if (Fd >= 0) {
    WantBusyWhileOpen("kmd_comram");
    Want("GETVERSION", Ioctl(Fd, IOCTL_COMRAM_GETVERSION, &Version), 0);
    Want("version", Version.Version_X.Major_U8, 1);
    Want("GETDEVICECONFIG", Ioctl(Fd, IOCTL_COMRAM_GETDEVICECONFIG, &Config), 0);
    Want("I/O zone", Config.pZone_X[1].Length_U32, 924);
    WantFault("GETDEVICECONFIG into a short buffer", Ioctl(Fd, IOCTL_COMRAM_GETDEVICECONFIG, ShortBuffer(16)));
    Want("INITIALIZE", Ioctl(Fd, IOCTL_COMRAM_INITIALIZE, &Word), 0);
    Byte = 1;
    Want("GETDRIVERLIVEINFORMATION", Ioctl(Fd, IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, &Byte), 0);

    /* From the end this module counts backwards: 16 gives 0x8000 - 16 = 0x7FF0. On an ordinary
       file the same call would go past the end. */
    Want("seek to 16 from the end", Sys(lseek(Fd, 16, SEEK_END)), 0x7FF0);
    Want("read at the end is cut", Sys(read(Fd, pBuf, 100)), 16);
    /* The read before this one left the position at 0x8000. This module reports the end as
       -EFAULT, not as a read of 0 bytes. */
    Want("read at the end", Sys(read(Fd, pBuf, 1)), -EFAULT);
    Want("seek to 0x8000", Sys(lseek(Fd, 0x8000, SEEK_SET)), -EFAULT);
    Want("seek before the start", Sys(lseek(Fd, -1, SEEK_SET)), -EINVAL);
    Want("seek whence 3", Sys(lseek(Fd, 0, 3)), -EINVAL);
    Want("seek to 0x100", Sys(lseek(Fd, 0x100, SEEK_SET)), 0x100);
    Want("write", Sys(write(Fd, "comram", 6)), 6);
    if (gLowMem)
      Report(memcmp((const void *)&LOW(COMRAM_WINDOW + 0x100), "comram", 6) == 0, "bytes in the shared RAM");
    /* The write moved the position on by six bytes, so it is put back before the next accesses. */
    Want("seek back", Sys(lseek(Fd, 0x100, SEEK_SET)), 0x100);
    WantFault("read into a bad pointer", Sys(read(Fd, BAD_POINTER, 6)));
    WantFault("write from a bad pointer", Sys(write(Fd, BAD_POINTER, 6)));

    Byte = 1;
    Want("SETTESTDEBUGPARAM on", Ioctl(Fd, IOCTL_COMRAM_SETTESTDEBUGPARAM, &Byte), 0);
    /* Same place as "comram" above: if the test mode let the write through to the board, the
       comparison below would see it. */
    Want("seek", Sys(lseek(Fd, 0x100, SEEK_SET)), 0x100);
    Want("test-mode write", Sys(write(Fd, "TESTTE", 6)), 6);
    if (gLowMem)
      Report(memcmp((const void *)&LOW(COMRAM_WINDOW + 0x100), "comram", 6) == 0, "shared RAM untouched");
    Byte = 0;
    Want("SETTESTDEBUGPARAM off", Ioctl(Fd, IOCTL_COMRAM_SETTESTDEBUGPARAM, &Byte), 0);

    /* The offset is the address of the window, 0xD8000, not a position within the RAM; offset 0 is
       refused a few lines down. The PCIe driver's comram node takes 0 instead. */
    pMap = mmap(NULL, 0x8000, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, COMRAM_WINDOW);
    Report(pMap != MAP_FAILED, "mmap of the shared RAM");
    if (pMap != MAP_FAILED) {
      Report(memcmp((const void *)(pMap + 0x100), "comram", 6) == 0, "shared RAM seen through the mapping");
      munmap((void *)pMap, 0x8000);
    }
    Want("mmap past the window", TryMap(Fd, 0x9000, COMRAM_WINDOW), -EINVAL);
    Want("mmap of the I/O zone", TryMap(Fd, 0x1000, 0), -EINVAL);
    Want("SHUTDOWN", Ioctl(Fd, IOCTL_COMRAM_SHUTDOWN, &Word), 0);
    Want("unknown command", Ioctl(Fd, 0xC0046EFFu, &Word), -EINVAL);
    Want("missing argument", Ioctl(Fd, IOCTL_COMRAM_GETVERSION, NULL), -EINVAL);
    close(Fd);
  }
  WantRefusedAlias("/dev/comram0", "/dev/comram10", -EACCES);
  Unload("kmd_comram", 3000);
  WantNodes("comram", 0, 1, 0);
  WantHeld("wzd_comram", "comram", NULL, 0);
}

static void ProbeBrz(void)
{
  BRZ_GETVERSION_IOCTL Version;
  BRZ_GETDEVICECONFIG_IOCTL Config;
  uint8_t Byte = 3;
  uint32_t Word = 0;
  int Fd;

  printf("== kmd_brz\n");
  WantLoad("kmd_brz", "", 2000, 0);
  WantNodes("brz", 0, 1, 1);
  Fd = OpenNode("/dev/brz0");
  if (Fd >= 0) {
    WantBusyWhileOpen("kmd_brz");
    Want("GETVERSION", Ioctl(Fd, IOCTL_BRZ_GETVERSION, &Version), 0);
    Want("GETDEVICECONFIG", Ioctl(Fd, IOCTL_BRZ_GETDEVICECONFIG, &Config), 0);
    Want("interrupt", Config.SysIntr_S32, -1);
    Want("GETDRIVERLIVEINFORMATION", Ioctl(Fd, IOCTL_BRZ_GETDRIVERLIVEINFORMATION, &Byte), 0);
    Want("SETTESTDEBUGPARAM", Ioctl(Fd, IOCTL_BRZ_SETTESTDEBUGPARAM, &Byte), 0);
    Want("INITIALIZE", Ioctl(Fd, IOCTL_BRZ_INITIALIZE, &Word), 0);
    Want("SHUTDOWN", Ioctl(Fd, IOCTL_BRZ_SHUTDOWN, &Word), 0);
    WantFault("SHUTDOWN from a bad pointer", Ioctl(Fd, IOCTL_BRZ_SHUTDOWN, BAD_POINTER));
    Want("unknown command", Ioctl(Fd, 0xC0046EFFu, &Word), -EINVAL);
    /* -EACCES has to come from the module itself: for a node with no mmap operation the kernel
       answers -ENODEV. */
    Want("mmap refused", TryMap(Fd, 0x1000, 0), -EACCES);
    /* The kernel gives this answer for a node whose driver has no read operation. */
    Want("read not offered", Sys(read(Fd, &Byte, 1)), -EINVAL);
    close(Fd);
  }
  Unload("kmd_brz", 3000);
  WantNodes("brz", 0, 1, 0);
  WantHeld("wzd_brz", "brz", NULL, 0);
}

/* ---- the older board's modules together, as the server loads them ---- */

static void ProbeAllTogether(void)
{
  /* One node of each module, so that all five are in use at the same time before any is unloaded. */
  static const char *const pNode[] = {"/dev/comram0", "/dev/brz0", "/dev/genlock0", "/dev/timecode0", "/dev/dspuart5"};
  int pFd[5];
  int i;

  printf("== the five modules of the older board together\n");
  /* The firmware files are the ones the earlier probes left in UCODE_DIR, in the sizes that load,
     so those probes have to run first. */
  StartDspResponder();
  WantLoad("kmd_comram", "", 2000, 0);
  WantLoad("kmd_brz", "debug=1", 2000, 0);
  WantLoad("kmd_genlock", "ucodeZoltPath=" UCODE_DIR, 2000, 0);
  WantLoad("kmd_timecode", "ucodeZoltPath=" UCODE_DIR, 3000, 0);
  WantLoad("kmd_dspuart", DSPUART_PARAMS, 15000, 0);
  for (i = 0; i < 5; i++)
    pFd[i] = OpenNode(pNode[i]);
  Report(ProcListed("/proc/interrupts", "genlock") && ProcListed("/proc/interrupts", "dspuart"),
         "both interrupts requested");
  /* All nodes are closed before the first unload, or the modules would refuse as busy. A node that
     did not open has a negative entry and is passed over. */
  for (i = 0; i < 5; i++)
    if (pFd[i] >= 0)
      close(pFd[i]);
  /* Unloaded in the reverse of the load order. */
  Unload("kmd_dspuart", 3000);
  Unload("kmd_timecode", 3000);
  Unload("kmd_genlock", 3000);
  Unload("kmd_brz", 3000);
  Unload("kmd_comram", 3000);
  /* Kept running until kmd_dspuart is gone, so mailbox requests are answered for as long as the
     module could make any. */
  StopDspResponder();
  WantHeld("wzd_dspuart", "dspuart", "dspuart", 0);
  WantHeld("wzd_genlock", "genlock", "genlock", 0);
  WantHeld("wzd_timecode", "timecode", NULL, 0);
  WantHeld("wzd_comram", "comram", NULL, 0);
  WantHeld("wzd_brz", "brz", NULL, 0);
}

/* ---- PCIe I/O board ---- */

/* The machine's PCI test device stands in for the board: one memory BAR, on
 * which the byte and 16-bit accesses of the driver read zero and write
 * nothing, as on a board whose FPGA is not configured. */
#define STANDIN_PCI_ID "1234 11e8"

/* One command of a node, given a zeroed record, and its result. */
typedef struct NodeCommand {
  const char *pNode;
  const char *pName;
  unsigned long Cmd;
  /* The exact ioctl result, 0 or -errno. With a zeroed record a wait has a time-out of 0, which is
     why the table's WAITFORINTERRUPT entry expects -ETIMEDOUT at once. */
  long Expected;
} NodeCommand;

/* The commands of the board's nodes not driven one by one below. */
static const NodeCommand gWm4Commands[] = {
    {"/dev/dspuart1", "GETVERSION", IOCTL_DSPUART_GETVERSION, 0},
    {"/dev/dspuart1", "GETDEVICECONFIG", IOCTL_DSPUART_GETDEVICECONFIG, 0},
    {"/dev/dspuart1", "INITIALIZE", IOCTL_DSPUART_INITIALIZE, 0},
    {"/dev/dspuart1", "SHUTDOWN", IOCTL_DSPUART_SHUTDOWN, 0},
    {"/dev/dspuart1", "SETTESTDEBUGPARAM", IOCTL_DSPUART_SETTESTDEBUGPARAM, 0},
    {"/dev/dspuart1", "PRINTK", IOCTL_DSPUART_PRINTK, 0},
    {"/dev/dspuart1", "WAITFORINTERRUPT without waiting", IOCTL_DSPUART_WAITFORINTERRUPT, -ETIMEDOUT},
    {"/dev/genlock0", "GETDEVICECONFIG", IOCTL_GENLOCK_GETDEVICECONFIG, 0},
    {"/dev/genlock0", "GETDRIVERLIVEINFORMATION", IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, 0},
    {"/dev/genlock0", "INITIALIZE", IOCTL_GENLOCK_INITIALIZE, 0},
    {"/dev/genlock0", "GETHOTSWAPPSUSTATUS", IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS, 0},
    {"/dev/genlock0", "ACCESSQUADIOREGISTER", IOCTL_GENLOCK_ACCESSQUADIOREGISTER, 0},
    {"/dev/genlock0", "SHUTDOWN", IOCTL_GENLOCK_SHUTDOWN, 0},
    {"/dev/timecode0", "GETDEVICECONFIG", IOCTL_TIMECODE_GETDEVICECONFIG, 0},
    {"/dev/timecode0", "GETDRIVERLIVEINFORMATION", IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, 0},
    {"/dev/timecode0", "INITIALIZE", IOCTL_TIMECODE_INITIALIZE, 0},
    {"/dev/timecode0", "SETUPDEVICE", IOCTL_TIMECODE_SETUPDEVICE, 0},
    {"/dev/timecode0", "SHUTDOWN", IOCTL_TIMECODE_SHUTDOWN, 0},
    {"/dev/comram0", "GETDEVICECONFIG", IOCTL_COMRAM_GETDEVICECONFIG, 0},
    {"/dev/comram0", "GETDRIVERLIVEINFORMATION", IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, 0},
    {"/dev/comram0", "INITIALIZE", IOCTL_COMRAM_INITIALIZE, 0},
    {"/dev/comram0", "SHUTDOWN", IOCTL_COMRAM_SHUTDOWN, 0},
    {"/dev/comram0", "SETTESTDEBUGPARAM", IOCTL_COMRAM_SETTESTDEBUGPARAM, 0},
};

static void ProbeWm4Commands(void)
{
  /* Must be at least as large as the biggest record that a command of the table copies. It is
     cleared for every command, because the one before may have written its answer into it. */
  static uint8_t pRecord[512];
  size_t i;
  for (i = 0; i < sizeof(gWm4Commands) / sizeof(gWm4Commands[0]); i++) {
    const NodeCommand *c = &gWm4Commands[i];
    char pWhat[96];
    /* Each command gets an open and a close of its own. A node that does not open shows up as a
       wrong result for that command, and the loop goes on. */
    int Fd = open(c->pNode, O_RDWR | O_CLOEXEC);
    memset(pRecord, 0, sizeof(pRecord));
    snprintf(pWhat, sizeof(pWhat), "%s %s", c->pNode, c->pName);
    Want(pWhat, Fd < 0 ? -errno : Ioctl(Fd, c->Cmd, pRecord), c->Expected);
    if (Fd >= 0)
      close(Fd);
  }
}

static void ProbeWm4Nodes(void)
{
  DSPUART_SETUPDEVICE_IOCTL Setup;
  DSPUART_WAITFORINTERRUPT_IOCTL Wait;
  DSPUART_GETPORTBUFFERSTATUS_IOCTL Status;
  GENLOCK_WAITFORINTERRUPT_IOCTL GlkWait;
  GENLOCK_GETSTATUS_IOCTL GlkStatus;
  GENLOCK_SETVIDEOSTANDARD_IOCTL Std;
  GENLOCK_GETVERSION_IOCTL GlkVersion;
  TIMECODE_GETVERSION_IOCTL TcVersion;
  COMRAM_GETVERSION_IOCTL RamVersion;
  uint8_t pBuf[64];
  uint32_t Word = 0;
  int Fd;

  Fd = OpenNode("/dev/wm4_0");
  if (Fd >= 0) {
    /* This driver answers an unknown command with -ENOTTY; the older modules give -EINVAL. */
    Want("base ioctl", Ioctl(Fd, 0x40046E10u, &Word), -ENOTTY);
    Want("mmap of the I/O-port image", TryMap(Fd, 0x1000, 0x80000000L + 0x1B000), 0);
    Want("mmap of two pages of a one-page window", TryMap(Fd, 0x2000, 0x80000000L + 0x1B000), -EINVAL);
    Want("mmap of an unknown special window", TryMap(Fd, 0x1000, 0x80000000L + 0x18000), -EINVAL);
    Want("mmap of the first 64 KiB", TryMap(Fd, 0x10000, 0x80000000L), 0);
    /* Offsets from 0x80000000 up select special windows, and lower ones are taken as positions in
       the BAR. This is the last page below that border, far behind the end of the BAR. */
    Want("mmap beyond the BAR", TryMap(Fd, 0x1000, 0x7FFFF000L), -EINVAL);
    close(Fd);
  }
  /* The node exists, as ProbeWm4 wants seven of them, but the open has to be refused. OpenNode
     would count that refusal as a failure, so open is called directly. */
  Fd = open("/dev/dspuart6", O_RDWR | O_CLOEXEC);
  Want("open dspuart6", Fd < 0 ? -errno : 0, -EINVAL);
  if (Fd >= 0)
    close(Fd);
  Fd = OpenNode("/dev/dspuart0");
  if (Fd >= 0) {
    memset(&Setup, 0, sizeof(Setup));
    Setup.BaudRate_U32 = 9600;
    Setup.Parity_c = 'E';
    Want("SETUPDEVICE without IntMask", Ioctl(Fd, IOCTL_DSPUART_SETUPDEVICE, &Setup), -EINVAL);
    Setup.IntMask_U8 = 1;
    Setup.EnhancedMode_U32 = 2;
    Setup.EnhancedValue_U32 = 16;
    Want("SETUPDEVICE", Ioctl(Fd, IOCTL_DSPUART_SETUPDEVICE, &Setup), 0);
    Want("SETUPDEVICE from a bad pointer", Ioctl(Fd, IOCTL_DSPUART_SETUPDEVICE, BAD_POINTER), -EFAULT);
    /* The transmit free level reads 0. */
    Want("write with no room", Sys(write(Fd, "abc", 3)), -ENOSPC);
    /* The room is looked at before the copy. With none free, the bad pointer is never touched and
       the answer is -ENOSPC instead of -EFAULT. */
    Want("write from a bad pointer", Sys(write(Fd, BAD_POINTER, 3)), -ENOSPC);
    Want("read with nothing received", Sys(read(Fd, pBuf, 10)), 0);
    memset(&Wait, 0, sizeof(Wait));
    Wait.TimeOut_U32 = 20;
    Want("WAITFORINTERRUPT times out", Ioctl(Fd, IOCTL_DSPUART_WAITFORINTERRUPT, &Wait), -ETIMEDOUT);
    Wait.TimeOut_U32 = 5000;
    WantInterruptedWait("WAITFORINTERRUPT cut by a signal", Fd, IOCTL_DSPUART_WAITFORINTERRUPT, &Wait, 5000);
    WantBusyWhileOpen("wm4pciedrv");
    memset(&Status, 0, sizeof(Status));
    Status.PortMask_U32 = 0x3F;
    Want("GETPORTBUFFERSTATUS", Ioctl(Fd, IOCTL_DSPUART_GETPORTBUFFERSTATUS, &Status), 0);
    Want("GETDRIVERLIVEINFORMATION into a short buffer",
         Ioctl(Fd, IOCTL_DSPUART_GETDRIVERLIVEINFORMATION, ShortBuffer(100)), -EFAULT);
    Want("CLOSEPORT", Ioctl(Fd, IOCTL_DSPUART_CLOSEPORT, &Word), 0);
    Want("unknown command", Ioctl(Fd, 0xC0046DFFu, &Word), -ENOTTY);
    Want("missing argument", Ioctl(Fd, IOCTL_DSPUART_GETVERSION, NULL), -EINVAL);
    /* The kernel's own answer for a node without an mmap operation. */
    Want("mmap not offered", TryMap(Fd, 0x1000, 0), -ENODEV);
    close(Fd);
  }
  Fd = OpenNode("/dev/genlock0");
  if (Fd >= 0) {
    Want("GETVERSION", Ioctl(Fd, IOCTL_GENLOCK_GETVERSION, &GlkVersion), 0);
    Want("version", GlkVersion.Version_X.Build_U16, 7);
    memset(&GlkWait, 0, sizeof(GlkWait));
    GlkWait.Line_U32 = 512;
    Want("WAITFORINTERRUPT line 512", Ioctl(Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &GlkWait), -EINVAL);
    GlkWait.Line_U32 = 20;
    GlkWait.TimeOut_U32 = 20;
    Want("WAITFORINTERRUPT times out", Ioctl(Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &GlkWait), -ETIMEDOUT);
    GlkWait.TimeOut_U32 = 5000;
    WantInterruptedWait("WAITFORINTERRUPT cut by a signal", Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &GlkWait, 5000);
    Want("GETSTATUS", Ioctl(Fd, IOCTL_GENLOCK_GETSTATUS, &GlkStatus), 0);
    memset(&Std, 0, sizeof(Std));
    /* The revision register reads 0: not the newer genlock. */
    Want("SETVIDEOSTANDARD", Ioctl(Fd, IOCTL_GENLOCK_SETVIDEOSTANDARD, &Std), -EFAULT);
    Want("GETSTATUS to a bad pointer", Ioctl(Fd, IOCTL_GENLOCK_GETSTATUS, BAD_POINTER), -EFAULT);
    Want("unknown command", Ioctl(Fd, 0xC0046CFFu, &Word), -ENOTTY);
    close(Fd);
  }
  Fd = OpenNode("/dev/timecode0");
  if (Fd >= 0) {
    Want("GETVERSION", Ioctl(Fd, IOCTL_TIMECODE_GETVERSION, &TcVersion), 0);
    /* Ten bytes is the least this node accepts for a read, and with nothing ready it gives 0. The
       older timecode module wants a longer buffer and answers -EINVAL when nothing is ready. */
    Want("read into 9 bytes", Sys(read(Fd, pBuf, 9)), -EINVAL);
    Want("read with nothing ready", Sys(read(Fd, pBuf, 10)), 0);
    Want("write of 8 bytes", Sys(write(Fd, pBuf, 8)), -EINVAL);
    Want("write of a record", Sys(write(Fd, pBuf, 9)), 9);
    Want("write from a bad pointer", Sys(write(Fd, BAD_POINTER, 9)), -EIO);
    close(Fd);
  }
  Fd = OpenNode("/dev/comram0");
  if (Fd >= 0) {
    Want("GETVERSION", Ioctl(Fd, IOCTL_COMRAM_GETVERSION, &RamVersion), 0);
    Want("version", RamVersion.Version_X.Major_U8, 0);
    Want("mmap of the shared RAM", TryMap(Fd, 0x8000, 0), 0);
    Want("mmap beyond the BAR", TryMap(Fd, 0x1000, 0x7FFFF000L), -EINVAL);
    close(Fd);
  }
}

/* The PCI address of the device bound to the board driver; 0 when none. */
static int BoundWm4Device(char *pOut, size_t Size)
{
  DIR *pDir = opendir("/sys/bus/pci/drivers/wm4");
  struct dirent *pEntry;
  int Found = 0;
  while (pDir && !Found && (pEntry = readdir(pDir)) != NULL)
    if (strncmp(pEntry->d_name, "0000:", 5) == 0) {
      /* The driver's folder holds control files such as new_id beside the bound devices. Only a
         device entry starts with the PCI domain "0000:"; the first one found is taken. */
      snprintf(pOut, Size, "%s", pEntry->d_name);
      Found = 1;
    }
  if (pDir)
    closedir(pDir);
  return Found;
}

/* Shared between ProbeWm4Removal and its waiting thread. Fd is filled in before the thread starts,
   and Result may be read only after the join. */
typedef struct GlkWaiter {
  int Fd;
  long Result;
} GlkWaiter;

static void *WaitOnGenlock(void *pArg)
{
  GlkWaiter *pWaiter = (GlkWaiter *)pArg;
  GENLOCK_WAITFORINTERRUPT_IOCTL Wait;
  memset(&Wait, 0, sizeof(Wait));
  Wait.Line_U32 = 20;
  /* Longer than the 5 s allowed for the removal, so a wait that simply ran out could not pass for
     one ended by the removal. */
  Wait.TimeOut_U32 = 10000;
  pWaiter->Result = Ioctl(pWaiter->Fd, IOCTL_GENLOCK_WAITFORINTERRUPT, &Wait);
  return NULL;
}

/* The device is removed (sysfs remove) with every kind of node open and a
 * genlock wait in progress: the wait ends, every later operation answers
 * -ENODEV, the closes succeed; a rescan brings the board back. */
static void ProbeWm4Removal(void)
{
  GENLOCK_GETSTATUS_IOCTL Status;
  DSPUART_GETVERSION_IOCTL Version;
  GlkWaiter Waiter;
  pthread_t Thread;
  char pAddress[256];
  char pPath[320];
  uint8_t pBuf[16];
  int Base, Uart, Ltc, Ram;
  long Start;

  printf("-- removal with open nodes\n");
  if (!BoundWm4Device(pAddress, sizeof(pAddress))) {
    Report(0, "the board's PCI address");
    return;
  }
  Base = OpenNode("/dev/wm4_0");
  Uart = OpenNode("/dev/dspuart0");
  Waiter.Fd = OpenNode("/dev/genlock0");
  /* Neither 0 nor a negative errno, so it cannot be mistaken for an answer of the driver. */
  Waiter.Result = 1;
  Ltc = OpenNode("/dev/timecode0");
  Ram = OpenNode("/dev/comram0");
  if (Base < 0 || Uart < 0 || Waiter.Fd < 0 || Ltc < 0 || Ram < 0)
    return;
  if (pthread_create(&Thread, NULL, WaitOnGenlock, &Waiter) != 0) {
    Report(0, "genlock waiter started");
    return;
  }
  usleep(200000); /* the waiter is asleep by now (a late one is refused the same way) */
  Start = NowMs();
  snprintf(pPath, sizeof(pPath), "/sys/bus/pci/devices/%s/remove", pAddress);
  /* The write returns when the kernel has taken the device away from the driver, so the nodes can
     be checked right afterwards. */
  WriteText(pPath, "1");
  pthread_join(Thread, NULL);
  Want("genlock wait ended by the removal", Waiter.Result, -ENODEV);
  Report(NowMs() - Start < 5000, "removal within 5 s (%ld ms)", NowMs() - Start);
  Report(!IsCharDevice("/dev/genlock0"), "removed: no /dev/genlock0");
  Want("genlock GETSTATUS", Ioctl(Waiter.Fd, IOCTL_GENLOCK_GETSTATUS, &Status), -ENODEV);
  Want("dspuart GETVERSION", Ioctl(Uart, IOCTL_DSPUART_GETVERSION, &Version), -ENODEV);
  Want("dspuart read", Sys(read(Uart, pBuf, 1)), -ENODEV);
  Want("dspuart write", Sys(write(Uart, "a", 1)), -ENODEV);
  Want("timecode read", Sys(read(Ltc, pBuf, 10)), -ENODEV);
  Want("timecode GETDEVICECONFIG", Ioctl(Ltc, IOCTL_TIMECODE_GETDEVICECONFIG, pBuf), -ENODEV);
  Want("comram GETDRIVERLIVEINFORMATION", Ioctl(Ram, IOCTL_COMRAM_GETDRIVERLIVEINFORMATION, pBuf), -ENODEV);
  Want("comram mmap", TryMap(Ram, 0x1000, 0), -ENODEV);
  Want("base mmap", TryMap(Base, 0x1000, 0x80000000L + 0x1B000), -ENODEV);
  /* The device is gone but these descriptors are not: what the driver keeps for an open node has
     to last until its last close. */
  Want("close genlock0", Sys(close(Waiter.Fd)), 0);
  Want("close dspuart0", Sys(close(Uart)), 0);
  Want("close timecode0", Sys(close(Ltc)), 0);
  Want("close comram0", Sys(close(Ram)), 0);
  Want("close wm4_0", Sys(close(Base)), 0);
  /* The ID written to new_id stays with the loaded driver, so the rescan binds the board again
     without a second write. */
  WriteText("/sys/bus/pci/rescan", "1");
  Report(IsCharDevice("/dev/wm4_0"), "rescan: /dev/wm4_0 back");
  Report(IsCharDevice("/dev/genlock0"), "rescan: /dev/genlock0 back");
}

static void ProbeWm4(void)
{
  const char *pNewId = "/sys/bus/pci/drivers/wm4/new_id";
  int Round;

  printf("== wm4pciedrv\n");
  /* First without a board: the driver does not know the test device's ID by itself, so it loads
     but makes no nodes. */
  WantLoad("wm4pciedrv", "", 2000, 0);
  Report(!IsCharDevice("/dev/wm4_0"), "no board: no /dev/wm4_0");
  Unload("wm4pciedrv", 3000);
  for (Round = 0; Round < 2; Round++) {
    WantLoad("wm4pciedrv", "", 2000, 0);
    /* Adding the ID makes the kernel bind the matching device within this write, so the nodes are
       looked for straight away. The ID goes with the driver at unload, which is why each round
       writes it again. */
    WriteText(pNewId, STANDIN_PCI_ID);
    Report(IsCharDevice("/dev/wm4_0"), "board: /dev/wm4_0");
    WantNodes("dspuart", 0, 7, 1);
    WantNodes("genlock", 0, 1, 1);
    WantNodes("timecode", 0, 1, 1);
    WantNodes("comram", 0, 1, 1);
    WantHeld("qrv_wm4", "wm4", "wm4", 1);
    Report(access("/sys/bus/pci/drivers/wm4/unbind", F_OK) != 0, "no unbind file for the board");
    /* The second round only loads, looks and unloads, to show that the first one, with its removal
       and rescan, left nothing behind. The removal comes last in the first round because it takes
       the nodes away for a while. */
    if (Round == 0) {
      ProbeWm4Nodes();
      ProbeWm4Commands();
      ProbeWm4Removal();
    }
    Unload("wm4pciedrv", 3000);
    Report(!IsCharDevice("/dev/wm4_0"), "unloaded: no /dev/wm4_0");
    WantNodes("dspuart", 0, 7, 0);
    WantHeld("qrv_wm4", "wm4", "wm4", 0);
  }
}

/* Gives -1 when the file cannot be read. For the taint this means all bits set, so an unreadable
   value fails the check in main and does not pass as clean. */
static long ReadLong(const char *pPath)
{
  char pText[64] = {0};
  int Fd = open(pPath, O_RDONLY | O_CLOEXEC);
  if (Fd < 0 || read(Fd, pText, sizeof(pText) - 1) < 0)
    return -1;
  close(Fd);
  return strtol(pText, NULL, 10);
}

int main(int Argc, char **pArgv)
{
  long Taint;

  if (Argc != 2) {
    fprintf(stderr, "usage: wzd_probe <folder of the .ko files>\n");
    return 2;
  }
  gModulesDir = pArgv[1];
  setvbuf(stdout, NULL, _IOLBF, 0);
  /* The result is not looked at, since the folder may exist already; the folder above it has to be
     there. */
  mkdir(UCODE_DIR, 0755);
  Want("memory below 1 MiB made writable", OpenLowMemoryForWriting(), 0);
  Want("/dev/mem below 1 MiB", MapLowMemory(), 0);
  if (gLowMem) {
    /* Reads back a written byte, because a mapping can succeed over memory that ignores writes.
       The address is the start of the shared RAM window. */
    LOW(0xD8000) = 0x5A;
    Want("memory below 1 MiB holds a byte", LOW(0xD8000), 0x5A);
  }

  ProbeComram();
  ProbeBrz();
  ProbeGenlock();
  ProbeTimecode();
  /* The serial module loads only when its mailboxes are answered through this mapping. The probes
     above run without it and merely skip their looks into the memory. */
  if (gLowMem) {
    ProbeDspUart();
    ProbeAllTogether(); /* each module's second load and unload */
  }
  ProbeWm4();

  /* Out-of-tree (O, 4096) and unsigned (E, 8192) are expected; nothing else. */
  Taint = ReadLong("/proc/sys/kernel/tainted");
  /* The kernel keeps these flags until it restarts, so one reading at the end covers all the
     loads. 4096 + 8192 = 12288 passes; a kernel warning adds 512, and 12800 fails. */
  Report((Taint & ~(4096L | 8192L)) == 0, "kernel taint %ld has no flag but O and E", Taint);
  printf("%d passed, %d failed\n", gPassed, gFailed);
  /* The exit status says whether anything failed, not how often; the counts are in the line
     printed before. */
  return gFailed ? 1 : 0;
}
