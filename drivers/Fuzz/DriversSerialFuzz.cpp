// Feeds arbitrary commands, records, buffers and hardware contents to the DSP
// serial-port driver and to the PCIe board driver (user-space build over the
// shim): DSP window bytes (receive ring and its indices, message types,
// transmit index, status registers), UART levels and errors, timecode flags,
// mapping requests.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "drv_shim_ctl.h"
#include "dspuart_logic.h"
#include "fake_dsp.h"
#include "fake_wm4.h"
#include "wm4_logic.h"

#include "QrvFuzz.h"

namespace {

struct Opened {
  std::string name;
  struct dentry dentry {};
  struct file file {};
  struct inode inode {};
};

struct file_operations gFops {};
Wm4FileOps gWm4Fops{&gFops, &gFops, &gFops, &gFops, &gFops};
drvshim::FakeDspBoard* gDsp;
drvshim::FakeWm4Board* gWm4;
Wm4Board* gBoard;
Opened gUart[DSPUART_NB_PORT];
Opened gWm4Uart[6], gGlk, gLtc, gRam, gBase;

void Write(const std::string& path, size_t n) {
  std::vector<char> data(n, 0x21);
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(n));
}

void OpenWm4(Opened& o, struct cdev* cdev, unsigned minor, int (*open)(struct inode*, struct file*)) {
  o.inode.i_cdev = cdev;
  o.inode.i_rdev = MKDEV(MAJOR(gBoard->BaseDevice), MINOR(gBoard->BaseDevice) + minor);
  if (open(&o.inode, &o.file)) __builtin_trap();
}

bool Setup() {
  drvshim::Reset();
  drvshim::SetSleepDivisor(1000);
  char dir[] = "/tmp/qrv_uart_fuzz_XXXXXX";
  if (!mkdtemp(dir)) __builtin_trap();
  std::string d = std::string(dir) + "/";
  Write(d + DSPUART_BOOT_FILE, DSPUART_BOOT_SIZE);
  Write(d + DSPUART_APP_FILE, DSPUART_APP_HEADER_SIZE + 600);
  gDsp = new drvshim::FakeDspBoard;  // kept: the driver keeps its window
  if (DSPUART_Load(&gFops, d.c_str(), 0, 256)) __builtin_trap();
  unlink((d + DSPUART_BOOT_FILE).c_str());
  unlink((d + DSPUART_APP_FILE).c_str());
  rmdir(dir);
  DspUartDeviceContext* ctx = DSPUART_Context();
  for (int k = 0; k < DSPUART_NB_PORT; ++k) {
    Opened& o = gUart[k];
    o.name = "dspuart" + std::to_string(k);
    o.dentry.d_name.name = reinterpret_cast<const unsigned char*>(o.name.c_str());
    o.file.f_path.dentry = &o.dentry;
    o.inode.i_cdev = &ctx->Head_X.DriverState_X.pDriverDeviceState[k].Cdev_X;
    if (DSPUART_Open(&o.inode, &o.file)) __builtin_trap();
    ctx->Port_X[k].Open_U8 = 1;  // as after a set-up, without the DSP's answer
  }
  // From here on the DSP window is raw memory the fuzzer writes; the PCIe board answers its BAR.
  gWm4 = new drvshim::FakeWm4Board;
  if (WM4_Load(&gWm4Fops) || drvshim::PciPlug(gWm4->Dev())) __builtin_trap();
  gBoard = static_cast<Wm4Board*>(pci_get_drvdata(gWm4->Dev()));
  for (unsigned k = 0; k < 6; ++k) OpenWm4(gWm4Uart[k], gBoard->Uart_X.pCdev, WM4_MINOR_UART + k, WM4DspUart_Open);
  OpenWm4(gGlk, gBoard->Glk_X.pCdev, WM4_MINOR_GENLOCK, WM4Glk_Open);
  OpenWm4(gLtc, gBoard->Ltc_X.pCdev, WM4_MINOR_TIMECODE, WM4Ltc_Open);
  OpenWm4(gRam, gBoard->Comram_X.pCdev, WM4_MINOR_COMRAM, WM4Comram_Open);
  OpenWm4(gBase, gBoard->pBaseCdev, WM4_MINOR_BASE, WM4Base_Open);
  wm4_enable_ints(gBoard, 0x17F);
  return true;
}

const uint32_t kUartCommands[] = {
    IOCTL_DSPUART_GETVERSION,       IOCTL_DSPUART_GETDEVICECONFIG,     IOCTL_DSPUART_GETDRIVERLIVEINFORMATION,
    IOCTL_DSPUART_INITIALIZE,       IOCTL_DSPUART_WAITFORINTERRUPT,    IOCTL_DSPUART_SHUTDOWN,
    IOCTL_DSPUART_SETUPDEVICE,      IOCTL_DSPUART_GETPORTBUFFERSTATUS, IOCTL_DSPUART_CLOSEPORT,
    IOCTL_DSPUART_SETTESTDEBUGPARAM, IOCTL_DSPUART_PRINTK,
};
const uint32_t kBoardCommands[] = {
    IOCTL_GENLOCK_GETVERSION,         IOCTL_GENLOCK_GETDEVICECONFIG,      IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION,
    IOCTL_GENLOCK_WAITFORINTERRUPT,   IOCTL_GENLOCK_SETVIDEOSTANDARD,     IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS,
    IOCTL_GENLOCK_ACCESSQUADIOREGISTER, IOCTL_GENLOCK_GETSTATUS,          IOCTL_TIMECODE_GETVERSION,
    IOCTL_TIMECODE_GETDEVICECONFIG,   IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION, IOCTL_TIMECODE_SETUPDEVICE,
    IOCTL_COMRAM_GETVERSION,          IOCTL_COMRAM_GETDEVICECONFIG,       IOCTL_COMRAM_GETDRIVERLIVEINFORMATION,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  FuzzedDataProvider in(data, size);
  std::vector<uint8_t> record(512);
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
      case 1: {  // an ioctl on a serial node of either board
        bool older = in.ConsumeBool();
        uint32_t cmd = in.ConsumeBool() ? in.PickValueInArray(kUartCommands) : in.ConsumeIntegral<uint32_t>();
        auto bytes = in.ConsumeBytes<uint8_t>(record.size());
        std::fill(record.begin(), record.end(), 0);
        std::copy(bytes.begin(), bytes.end(), record.begin());
        if (cmd == IOCTL_DSPUART_WAITFORINTERRUPT) std::memset(record.data(), 0, 4);  // never sleep
        // No DSP answers the mailbox here: commands that wait for it would only time out.
        if (older && (cmd == IOCTL_DSPUART_SETUPDEVICE || cmd == IOCTL_DSPUART_CLOSEPORT)) break;
        unsigned long arg = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? 0 : reinterpret_cast<unsigned long>(record.data());
        int k = in.ConsumeIntegralInRange<int>(0, 5);
        if (older)
          DSPUART_IoControl(&gUart[k].file, cmd, arg);
        else
          WM4DspUart_IoControl(&gWm4Uart[k].file, cmd, arg);
        break;
      }
      case 2: {  // a DSP writes its block and raises the interrupt
        int k = in.ConsumeIntegralInRange<int>(0, 5);
        uint8_t* block = gDsp->Block(k);
        for (int n = in.ConsumeIntegralInRange<int>(0, 8); n > 0; --n) {
          size_t off = in.ConsumeIntegralInRange<size_t>(0x200, 0x3DF);
          block[off] = in.ConsumeIntegral<uint8_t>();
        }
        gDsp->Window()[DSPUART_OFF_STATUS_LOW] = in.ConsumeIntegral<uint8_t>();
        gDsp->Window()[DSPUART_OFF_STATUS_HIGH] = in.ConsumeIntegral<uint8_t>();
        drvshim::RaiseIrq(DSPUART_IRQ);
        break;
      }
      case 3: {  // read or write a serial node of either board
        bool older = in.ConsumeBool();
        int k = in.ConsumeIntegralInRange<int>(0, 5);
        std::vector<char> buf(in.ConsumeIntegralInRange<size_t>(0, 1100));
        loff_t pos = 0;
        if (in.ConsumeBool()) {
          if (older)
            DSPUART_Read(&gUart[k].file, buf.data(), buf.size(), &pos);
          else
            WM4DspUart_Read(&gWm4Uart[k].file, buf.data(), buf.size(), &pos);
        } else {
          if (older)
            DSPUART_Write(&gUart[k].file, buf.data(), buf.size(), &pos);
          else
            WM4DspUart_Write(&gWm4Uart[k].file, buf.data(), buf.size(), &pos);
        }
        break;
      }
      case 4: {  // a UART of the PCIe board receives, maybe with its error flags, and the tasklet runs
        int k = in.ConsumeIntegralInRange<int>(0, 6);
        auto& u = gWm4->Port(k);
        u.errorLevel = in.ConsumeBool();
        u.status = in.ConsumeIntegral<uint8_t>();
        u.txFreeUnits = in.ConsumeIntegral<uint8_t>();
        auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 300));
        gWm4->Receive(k, bytes);
        if (in.ConsumeBool()) gWm4->GenlockInterrupt();
        drvshim::RunTasklets();
        u.rx.clear();
        break;
      }
      case 5: {  // genlock, timecode and shared-RAM commands of the PCIe board
        uint32_t cmd = in.ConsumeBool() ? in.PickValueInArray(kBoardCommands) : in.ConsumeIntegral<uint32_t>();
        auto bytes = in.ConsumeBytes<uint8_t>(record.size());
        std::fill(record.begin(), record.end(), 0);
        std::copy(bytes.begin(), bytes.end(), record.begin());
        if (cmd == IOCTL_GENLOCK_WAITFORINTERRUPT) std::memset(record.data(), 0, 4);
        gWm4->At(WM4_REG_GLK_REVISION) = in.ConsumeBool() ? 0xD1 : in.ConsumeIntegral<uint8_t>();
        unsigned long arg = reinterpret_cast<unsigned long>(record.data());
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
          case 0: WM4Glk_IoControl(&gGlk.file, cmd, arg); break;
          case 1: WM4Ltc_IoControl(&gLtc.file, cmd, arg); break;
          case 2: WM4Comram_IoControl(&gRam.file, cmd, arg); break;
          default: WM4Base_IoControl(&gBase.file, cmd, arg); break;
        }
        break;
      }
      case 6: {  // timecode read or write with the board's flag
        gWm4->At(WM4_REG_TC_READY) = in.ConsumeIntegral<uint8_t>();
        gWm4->SetTimecodeRewrites(in.ConsumeIntegralInRange<int>(0, 4));
        std::vector<char> buf(in.ConsumeIntegralInRange<size_t>(0, 40));
        if (in.ConsumeBool())
          WM4Ltc_Read(&gLtc.file, buf.data(), buf.size(), nullptr);
        else
          WM4Ltc_Write(&gLtc.file, buf.data(), buf.size(), nullptr);
        break;
      }
      default: {  // mapping requests
        struct vm_area_struct vma {};
        vma.vm_start = 0x40000000;
        vma.vm_end = vma.vm_start + in.ConsumeIntegralInRange<unsigned long>(0, 1ul << 24);
        vma.vm_pgoff = in.ConsumeIntegral<uint32_t>();
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
          case 0: WM4BasePCIE_mmap(&gBase.file, &vma); break;
          case 1: WM4Comram_mmap(&gRam.file, &vma); break;
          default: DSPUART_MMap(&gUart[0].file, &vma); break;
        }
        break;
      }
    }
  }
  drvshim::ClearLog();
  drvshim::ClearWindowWrites();
  return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The provider takes its choices from the end and its records from the
    // front: inputs of several lengths and patterns.
    const std::size_t sizes[] = {64, 300, 1200, 4000};
    for (std::uint32_t seed = 0; seed < 8; ++seed)
        seeds.Add("pattern-" + std::to_string(seed), QrvFuzz::PatternBytes(sizes[seed % 4], seed + 100));
}
