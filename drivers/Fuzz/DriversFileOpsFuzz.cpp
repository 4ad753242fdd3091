// Feeds arbitrary commands, records, positions, mapping requests and node
// names to the file operations of the shared-RAM, main-board and genlock
// drivers (user-space build over the shim).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "brz_logic.h"
#include "comram_logic.h"
#include "drv_shim_ctl.h"
#include "genlock_logic.h"

#include "QrvFuzz.h"

namespace {

// Holds the kernel objects one open node needs, linked to each other by Open. The dentry points
// into the string's own storage and the file points to the member dentry, so an Opened must stay
// where it is once Open has run: a copy would still refer to the first object.
struct Opened {
  std::string name;
  struct dentry dentry {};
  struct file file {};
  struct inode inode {};
  void Open(const char* n, DriverState& state) {
    name = n;
    dentry.d_name.name = reinterpret_cast<const unsigned char*>(name.c_str());
    file.f_path.dentry = &dentry;
    inode.i_cdev = &state.pDriverDeviceState[0].Cdev_X;
  }
};

// These arrays stand in for the physical windows and live as long as the process, so what one
// input writes is still there for the next.
std::array<uint8_t, COMRAM_WINDOW_SIZE> gRam;
std::array<uint8_t, GENLOCK_WINDOW_SIZE> gGenlockWindow;
struct file_operations gFops {};
Opened gComram, gBrz, gGenlock;

bool Setup() {
  drvshim::Reset();
  drvshim::MapPhysical(COMRAM_WINDOW_BASE, COMRAM_WINDOW_SIZE, gRam.data());
  drvshim::MapPhysical(GENLOCK_WINDOW_BASE, GENLOCK_WINDOW_SIZE, gGenlockWindow.data());
  // A newer genlock (no FPGA to load) whose registers read back a stable line.
  drvshim::SetPorts([](uint16_t port) -> uint8_t { return port == GENLOCK_PORT_REVISION ? 0xD0 : 0x81; },
                    [](uint16_t, uint8_t) {});
  // A nonzero result traps at once, since the Open calls below take their cdev from the device
  // state of each loaded driver.
  if (Comram_Load(&gFops, 0) || Brz_Load(&gFops, 0) || GENLOCK_Load(&gFops, "/nonexistent/", 0)) __builtin_trap();
  gComram.Open("comram0", Comram_Context()->Head_X.DriverState_X);
  gBrz.Open("brz0", Brz_Context()->Head_X.DriverState_X);
  gGenlock.Open("genlock0", GENLOCK_Context()->Head_X.DriverState_X);
  if (Comram_Open(&gComram.inode, &gComram.file) || Brz_Open(&gBrz.inode, &gBrz.file) ||
      GENLOCK_Open(&gGenlock.inode, &gGenlock.file))
    __builtin_trap();
  return true;
}

// The table mixes the commands of all three drivers, and the node is drawn separately, so a driver
// also receives commands meant for another.
const uint32_t kCommands[] = {
    IOCTL_COMRAM_GETVERSION,          IOCTL_COMRAM_GETDEVICECONFIG,       IOCTL_COMRAM_GETDRIVERLIVEINFORMATION,
    IOCTL_COMRAM_INITIALIZE,          IOCTL_COMRAM_SHUTDOWN,              IOCTL_COMRAM_SETTESTDEBUGPARAM,
    IOCTL_BRZ_GETDEVICECONFIG,        IOCTL_GENLOCK_GETVERSION,           IOCTL_GENLOCK_GETDEVICECONFIG,
    IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION, IOCTL_GENLOCK_INITIALIZE,    IOCTL_GENLOCK_WAITFORINTERRUPT,
    IOCTL_GENLOCK_SETVIDEOSTANDARD,   IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS,  IOCTL_GENLOCK_ACCESSQUADIOREGISTER,
    IOCTL_GENLOCK_GETSTATUS,          IOCTL_GENLOCK_SHUTDOWN,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initializer loads and opens the drivers once per process. Their state carries over
  // between inputs, so a result may depend on the inputs run before.
  static bool ready = Setup();
  (void)ready;
  FuzzedDataProvider in(data, size);
  std::vector<uint8_t> record(512);
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: {  // an ioctl on one of the three nodes
        uint32_t cmd = in.ConsumeBool() ? in.PickValueInArray(kCommands) : in.ConsumeIntegral<uint32_t>();
        auto bytes = in.ConsumeBytes<uint8_t>(record.size());
        // Clearing first keeps bytes of an earlier step out of a short record: with 100 bytes
        // left, 100 are copied and the other 412 are zero.
        std::fill(record.begin(), record.end(), 0);
        std::copy(bytes.begin(), bytes.end(), record.begin());
        if (cmd == IOCTL_GENLOCK_WAITFORINTERRUPT) std::memset(record.data(), 0, 4);  // never sleep
        // Once the record has used up the input, later draws return the low end of their range,
        // which here gives a null argument and then the first node.
        unsigned long arg = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? 0 : reinterpret_cast<unsigned long>(record.data());
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
          case 0: Comram_IoControl(&gComram.file, cmd, arg); break;
          case 1: Brz_IoControl(&gBrz.file, cmd, arg); break;
          default: GENLOCK_IoControl(&gGenlock.file, cmd, arg); break;
        }
        break;
      }
      case 1:
        Comram_Seek(&gComram.file, in.ConsumeIntegral<int64_t>(), in.ConsumeIntegralInRange<int>(-1, 4));
        break;
      case 2:
      case 3: {
        std::vector<char> buf(in.ConsumeIntegralInRange<size_t>(0, COMRAM_WINDOW_SIZE + 64));
        // Positions run from 2 below the window to 2 past its end, to cover both edges. The buffer
        // above can be empty or up to 64 bytes longer than the window.
        loff_t pos = in.ConsumeIntegralInRange<int64_t>(-2, COMRAM_WINDOW_SIZE + 2);
        if (in.ConsumeBool())
          Comram_Read(&gComram.file, buf.data(), buf.size(), &pos);
        else
          Comram_Write(&gComram.file, buf.data(), buf.size(), &pos);
        break;
      }
      case 4: {
        struct vm_area_struct vma {};
        vma.vm_start = 0x40000000;
        // The length is 0 to 16 MiB and need not be a whole number of pages; the end is never
        // below the start.
        vma.vm_end = vma.vm_start + in.ConsumeIntegralInRange<unsigned long>(0, 1ul << 24);
        vma.vm_pgoff = in.ConsumeIntegral<uint32_t>();
        if (in.ConsumeBool())
          Comram_MMap(&gComram.file, &vma);
        else
          GENLOCK_MMap(&gGenlock.file, &vma);
        break;
      }
      case 5: {
        Opened other;
        std::string name = in.ConsumeRandomLengthString(200);
        // Going through c_str cuts the name at its first zero byte, so the driver may see fewer
        // characters than were drawn.
        other.Open(name.c_str(), Comram_Context()->Head_X.DriverState_X);
        DRIVER_GetDeviceNumberFromFile(&other.file, "comram", 1);
        break;
      }
      case 6: {
        auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 200));
        // The output size is drawn independently of the input size, so the text may not fit, but
        // there is at least one byte.
        std::vector<char> out(in.ConsumeIntegralInRange<size_t>(1, 600), 0);
        DRIVER_DumpBuffer(static_cast<u32>(bytes.size()), bytes.data(), in.ConsumeIntegral<uint32_t>(), out.data(),
                          out.size());
        break;
      }
      default: {
        GENLOCK_SETVIDEOSTANDARD_IOCTL std{};
        auto bytes = in.ConsumeBytes<uint8_t>(sizeof std);
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes. A short draw leaves the remaining fields zero.
        if (!bytes.empty())
            std::memcpy(&std, bytes.data(), bytes.size());
        GENLOCK_SetupVideoStandard(GENLOCK_Context(), &std);
        break;
      }
    }
  }
  // Only the shim's records are dropped here, so they don't pile up over a long run; the drivers
  // stay loaded and open.
  drvshim::ClearLog();
  drvshim::ClearWindowWrites();
  return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The provider takes its choices from the end and its records from the
    // front: inputs of several lengths and patterns.
    const std::size_t sizes[] = {64, 300, 1200, 4000};
    // Each length is used twice with different patterns: seeds 1 and 5 both give 300 bytes.
    for (std::uint32_t seed = 0; seed < 8; ++seed)
        seeds.Add("pattern-" + std::to_string(seed), QrvFuzz::PatternBytes(sizes[seed % 4], seed));
}
