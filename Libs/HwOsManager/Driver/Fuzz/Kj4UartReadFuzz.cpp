// Random receive-status and data sequences into the management UART's read:
// it never stores more than asked and always ends.
#include <DeviceClock.h>
#include <KJ4Management.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QrvFuzz.h"

namespace {

// Port input comes from the fuzz bytes; once they run out every port reads
// 0 (nothing waiting), so only the time-out can end the read.
class BytePorts : public Qrv::Device::IDeviceOps {
public:
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    int Access(const char*, int) override { return -1; }
    int Open(const char*, int) override { return -1; }
    int Close(int) override { return -1; }
    ssize_t Read(int, void*, std::size_t) override { return -1; }
    ssize_t Write(int, const void*, std::size_t) override { return -1; }
    off_t Lseek(int, off_t, int) override { return -1; }
    int Ioctl(int, unsigned long, void*) override { return -1; }
    void* Mmap(std::size_t, int, int, int, off_t) override { return reinterpret_cast<void*>(-1); }
    int Munmap(void*, std::size_t) override { return -1; }
    int Ioperm(unsigned long, unsigned long, int) override { return -1; }
    std::uint8_t InB(std::uint16_t) override
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    void OutB(std::uint16_t, std::uint8_t) override {}
    int SchedSetScheduler(pid_t, int, const sched_param*) override { return -1; }
    int SchedGetScheduler(pid_t) override { return -1; }
    int SchedGetParam(pid_t, sched_param*) override { return -1; }
};

class SteppingClock : public Qrv::Device::IClock {
public:
    std::uint32_t now = 0xFFFFFF00u; // across the wrap as well
    std::uint32_t NowMs() override { return now++; }
    void SleepMs(unsigned ms) override { now += ms; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static BytePorts ports;
    static SteppingClock clock;
    Qrv::Device::InstallDeviceOps(&ports);
    Qrv::Device::InstallClock(&clock);
    const unsigned length = data[0] % 200;
    const unsigned timeout = data[1] % 50;
    ports.data = data + 2;
    ports.size = size - 2;

    std::uint8_t buffer[256 + 16];
    std::memset(buffer, 0xCD, sizeof buffer);
    QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4SwitchUart uart;
    const unsigned got = uart.Read(buffer, length, timeout);
    if (got > length)
        std::abort();
    for (std::size_t i = length; i < sizeof buffer; ++i)
        if (buffer[i] != 0xCD)
            std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Length and time-out, then what the ports read: status bytes with the
    // data-ready bit and data bytes in turn.
    std::vector<std::uint8_t> ready{12, 20};
    for (unsigned i = 0; i < 16; ++i)
        ready.insert(ready.end(), {0x01, static_cast<std::uint8_t>('a' + i)});
    seeds.Add("data", ready);
    seeds.Add("errors", {199, 49, 0x1F, 0x41, 0x8E, 0x42, 0x00, 0x00, 0x01, 0x43, 0x02, 0x44});
    seeds.Add("nothing", {5, 3});
}
