/*
 * Sets up and tears down the process-wide pointers to the shared RAM window and, on a PCIe board,
 * the I/O window, with bounded byte access on top. InitKJ4Helper fills the globals either from the
 * caller's window or by mapping the zones the driver reports, and ShutdownKJ4Helper undoes only
 * the mappings made here. A KJ4ComRAM copies the pointer and the bound when it is built, so build
 * it after init and do not use it past shutdown.
 */
#include "KJ4Management.h"

#include "DeviceOps.h"

#include <HwOsBase/ComRam.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management {

using Qrv::Device::DeviceOps;

volatile std::uint8_t* GL_pComramBaseAddress_U8 = nullptr;
COMRAM_GETDEVICECONFIG_IOCTL GL_ComramDeviceConfig_X = {};
bool S_ExternalApiWzDriverInit_B = false;

namespace {
// Whether this helper mapped the I/O window itself.
bool g_ioWindowMapped = false;
} // namespace

int InitKJ4Helper(volatile unsigned char* ioWindow, volatile unsigned char* window)
{
    std::memset(&GL_ComramDeviceConfig_X, 0, sizeof GL_ComramDeviceConfig_X);
    // The node's presence marks a PCIe board. Without it the I/O pointer becomes null, which sends
    // port access through port instructions.
    const bool pcie = DeviceOps().Access("/dev/wm4_0", F_OK) == 0;
    S_ExternalApiWzDriverInit_B = window != nullptr;
    GL_pBaseIsaIoAccess_U8 = pcie ? ioWindow : nullptr;
    g_ioWindowMapped = false;
    if (window != nullptr) {
        GL_pComramBaseAddress_U8 = window;
        return 0;
    }
    GL_pComramBaseAddress_U8 = nullptr;
    const int fd = DeviceOps().Open("/dev/comram0", O_RDWR);
    if (fd < 0)
        return 24;
    int result = 0;
    if (DeviceOps().Ioctl(fd, IOCTL_COMRAM_GETDEVICECONFIG, &GL_ComramDeviceConfig_X) != 0) {
        // Clearing the record again keeps both zone lengths at zero, so a KJ4ComRAM built after
        // this failure has bound 0.
        std::memset(&GL_ComramDeviceConfig_X, 0, sizeof GL_ComramDeviceConfig_X);
        result = 18;
    }
    const DriverZone& memory = GL_ComramDeviceConfig_X.pZone_X[0];
    const DriverZone& io = GL_ComramDeviceConfig_X.pZone_X[1];
    void* mapped = MAP_FAILED;
    // A zone shorter than the window structure is not mapped at all; `mapped` then keeps
    // MAP_FAILED and ends in the same 18 as a refused mapping.
    if (result == 0 && memory.Length_U32 >= sizeof(_MMAP_COMRAM))
        mapped = DeviceOps().Mmap(memory.Length_U32, PROT_READ | PROT_WRITE, MAP_SHARED, fd, memory.Base_U32);
    GL_pComramBaseAddress_U8 = mapped == MAP_FAILED ? nullptr : static_cast<volatile std::uint8_t*>(mapped);
    if (GL_pComramBaseAddress_U8 == nullptr)
        result = 18;
    if (result == 0 && pcie) {
        void* ioMapped = MAP_FAILED;
        // A port is a byte offset into the window, so reaching port 0x353 takes a length of at
        // least 0x354.
        if (io.Length_U32 > Qrv::Device::HighestPort)
            ioMapped = DeviceOps().Mmap(io.Length_U32, PROT_READ | PROT_WRITE, MAP_SHARED, fd, io.Base_U32);
        if (ioMapped == MAP_FAILED) {
            GL_pBaseIsaIoAccess_U8 = nullptr;
            result = 18;
        } else {
            GL_pBaseIsaIoAccess_U8 = static_cast<volatile std::uint8_t*>(ioMapped);
            g_ioWindowMapped = true;
        }
    }
    // A mapping outlives its descriptor, so the node is closed on success and failure alike.
    DeviceOps().Close(fd);
    return result;
}

int ShutdownKJ4Helper()
{
    // A window given by the caller stays the caller's to unmap; init returned before mapping
    // anything in that case.
    if (S_ExternalApiWzDriverInit_B)
        return 0;
    if (GL_pComramBaseAddress_U8 != nullptr)
        DeviceOps().Munmap(const_cast<std::uint8_t*>(GL_pComramBaseAddress_U8),
                           GL_ComramDeviceConfig_X.pZone_X[0].Length_U32);
    if (g_ioWindowMapped && GL_pBaseIsaIoAccess_U8 != nullptr)
        DeviceOps().Munmap(const_cast<std::uint8_t*>(GL_pBaseIsaIoAccess_U8),
                           GL_ComramDeviceConfig_X.pZone_X[1].Length_U32);
    g_ioWindowMapped = false;
    GL_pComramBaseAddress_U8 = nullptr;
    GL_pBaseIsaIoAccess_U8 = nullptr;
    return 0;
}

KJ4Infos::KJ4Infos(unsigned char boardId, unsigned char pcbVersion, unsigned char jumpers,
                   unsigned char componentsVersion, unsigned char rbfVersion)
    : m_record(new unsigned char[5]{boardId, pcbVersion, jumpers, componentsVersion, rbfVersion})
{
}

// Each object owns its own five-byte array, because the destructor frees it; sharing the pointer
// would free it twice.
KJ4Infos::KJ4Infos(const KJ4Infos& other) : m_record(new unsigned char[5])
{
    std::memcpy(m_record, other.m_record, 5);
}

KJ4Infos& KJ4Infos::operator=(const KJ4Infos& other)
{
    // The array is reused, as its size is fixed, and memmove also allows assignment to itself.
    std::memmove(m_record, other.m_record, 5);
    return *this;
}

KJ4Infos::~KJ4Infos()
{
    delete[] m_record;
}

KJ4ComRAM::KJ4ComRAM()
    : m_window(GL_pComramBaseAddress_U8),
      // A window handed over by the caller is the whole 32 KB window.
      m_bound(S_ExternalApiWzDriverInit_B ? static_cast<unsigned>(sizeof(_MMAP_COMRAM))
                                          : GL_ComramDeviceConfig_X.pZone_X[0].Length_U32)
{
}

unsigned char KJ4ComRAM::read(unsigned offset) const
{
    // An offset outside the window reads as 0, which a caller cannot tell from a stored 0.
    if (m_window == nullptr || offset >= m_bound)
        return 0;
    return m_window[offset];
}

void KJ4ComRAM::write(unsigned offset, unsigned char value)
{
    // A write outside the window is dropped without a report.
    if (m_window == nullptr || offset >= m_bound)
        return;
    m_window[offset] = value;
}

} // namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management
