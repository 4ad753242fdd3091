// Random 32-byte device configurations and mapping outcomes into the shared
// RAM front end's open: it never yields a window shorter than 32 KB or an I/O
// window that misses a port, and never crashes.
#include <ComramDriverApi.h>
#include <DeviceLog.h>
#include <PortIo.h>
#include <Sim/Board.h>

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QrvFuzz.h"

namespace {

class FuzzBoard : public Sim::Board {
public:
    COMRAM_GETDEVICECONFIG_IOCTL config{};
    bool mapMemory = true;
    bool mapIo = true;

    int Ioctl(int fd, unsigned long request, void* record) override
    {
        if (request == IOCTL_COMRAM_GETDEVICECONFIG && record != nullptr) {
            std::memcpy(record, &config, sizeof config);
            return 0;
        }
        return Sim::Board::Ioctl(fd, request, record);
    }
    // Whatever length is asked, the board gives its blocks (as a driver
    // that maps more than the board holds would).
    void* Mmap(std::size_t, int, int, int, off_t offset) override
    {
        if (offset == static_cast<off_t>(config.pZone_X[0].Base_U32))
            return mapMemory ? static_cast<void*>(Comram()) : MAP_FAILED;
        return mapIo ? static_cast<void*>(IoWindow()) : MAP_FAILED;
    }
};

class Silent : public Qrv::Device::ILogSink {
public:
    void Write(int, const char*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(COMRAM_GETDEVICECONFIG_IOCTL) + 1)
        return 0;
    static Silent silent;
    Qrv::Device::InstallLogSink(&silent);
    FuzzBoard board;
    board.SetGeneration((data[0] & 1) != 0 ? Sim::Board::Generation::Pcie : Sim::Board::Generation::Older);
    board.LoadModule("kmd_comram");
    board.mapMemory = (data[0] & 2) == 0;
    board.mapIo = (data[0] & 4) == 0;
    board.RefuseIoperm((data[0] & 8) != 0);
    std::memcpy(&board.config, data + 1, sizeof board.config);
    Qrv::Device::InstallDeviceOps(&board);

    COMRAMDRIVERAPIPARAM param{0};
    {
        ComramDriverApi comram(&param);
        _MMAP_COMRAM volatile* window = nullptr;
        if (comram.GetComramPointer(0, &window) == 0) {
            if (window == nullptr || board.config.pZone_X[0].Length_U32 < sizeof(_MMAP_COMRAM))
                std::abort();
        }
        unsigned char volatile* io = nullptr;
        if (comram.GetBaseIsaIoPointer(0, &io) == 0 && io != nullptr &&
            board.config.pZone_X[1].Length_U32 <= Qrv::Device::HighestPort)
            std::abort();
        if (param.Status_S32 == 0 && window == nullptr)
            std::abort();
    }
    Qrv::Device::InstallDeviceOps(nullptr);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0: generation (bit 0), failed mappings (bits 1, 2), refused port
    // access (bit 3); then the device configuration as each generation's
    // driver reports it, and cut-down windows.
    const auto make = [](std::uint8_t flags, std::uint32_t memory, std::uint32_t memoryLength, std::uint32_t ports,
                         std::uint32_t portCount) {
        COMRAM_GETDEVICECONFIG_IOCTL config{};
        config.SysIntr_S32 = -1;
        config.pZone_X[0] = {memory, memoryLength, 0, {}};
        config.pZone_X[1] = {ports, portCount, 1, {}};
        std::vector<std::uint8_t> bytes{flags};
        QrvFuzz::PutRecord(bytes, config);
        return bytes;
    };
    seeds.Add("older", make(0, 0xD8000, 0x8000, 100, 924));
    seeds.Add("pcie", make(1, 0, 0x8000, 0x10000, 0x1000));
    seeds.Add("short-window", make(0, 0xD8000, 0x7FFF, 100, 10));
    seeds.Add("failed-mappings", make(1 | 2 | 4 | 8, 0, 0x8000, 0x10000, 0x1000));
}
