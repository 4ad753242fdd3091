// The port byte primitive: on the window path (the PCIe board's I/O window,
// the real-time path of the genlock and the display controllers) beside a
// plain loop of volatile byte writes to the same block, and on the
// simulated port bus.
#include <PortIo.h>
#include <Sim/Board.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint16_t FirstPort = 0x300;
constexpr std::uint16_t PortCount = 0x54; // 0x300 to 0x353

void PlainVolatileWrites(benchmark::State& state)
{
    std::vector<std::uint8_t> block(0x1000);
    volatile std::uint8_t* window = block.data();
    std::uint8_t value = 0;
    for (auto _ : state) {
        for (std::uint16_t port = FirstPort; port < FirstPort + PortCount; ++port)
            window[port] = value++;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PortCount);
}
BENCHMARK(PlainVolatileWrites);

void PortPrimitiveOnTheWindow(benchmark::State& state)
{
    std::vector<std::uint8_t> block(0x1000);
    GL_pBaseIsaIoAccess_U8 = block.data();
    std::uint8_t value = 0;
    for (auto _ : state) {
        for (std::uint16_t port = FirstPort; port < FirstPort + PortCount; ++port)
            Qrv::Device::ZoltOutPortByte(port, value++);
        benchmark::ClobberMemory();
    }
    GL_pBaseIsaIoAccess_U8 = nullptr;
    state.SetItemsProcessed(state.iterations() * PortCount);
}
BENCHMARK(PortPrimitiveOnTheWindow);

void PortPrimitiveOnTheSimulatedBus(benchmark::State& state)
{
    Sim::Board board;
    Qrv::Device::InstallDeviceOps(&board);
    std::uint8_t value = 0;
    for (auto _ : state) {
        Qrv::Device::ZoltOutPortByte(0x351, 0x10);
        Qrv::Device::ZoltOutPortByte(0x350, value++);
        benchmark::DoNotOptimize(Qrv::Device::ZoltInPortByte(0x350));
    }
    Qrv::Device::InstallDeviceOps(nullptr);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(PortPrimitiveOnTheSimulatedBus);

} // namespace

BENCHMARK_MAIN();
