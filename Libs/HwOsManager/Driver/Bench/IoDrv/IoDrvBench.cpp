// The output stack and the genlock on the I/O window path: the port bytes
// are a memory block, so the figures are this code's own (the global lock
// and the port primitive per sequence), each beside a plain loop making the
// same port writes.
#include <QrvBench/PrivateFolder.h>
#include <IoOut.h>
#include <PortIo.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

alignas(64) volatile std::uint8_t g_Window[0x1000];

// A stack on the window: genlock board of the older generation, booted;
// files under a temporary file root.
struct Setup {
    Setup()
    {
        root = QrvBench::PrivateFolder("qrv-iodrv-bench");
        setenv("QRV_ROOT", root.c_str(), 1);
        g_Window[0x303] = 0xC1;
        g_Window[0x302] = 0x03;
        GL_pBaseIsaIoAccess_U8 = g_Window;
    }
    ~Setup()
    {
        io.reset();
        GL_pBaseIsaIoAccess_U8 = nullptr;
    }
    CIO& Io()
    {
        if (!io)
            io = std::make_unique<CIO>(0u, 1u, 0u, std::uint8_t{0}, std::uint8_t{0}, std::int16_t{0}, 0u, 24u);
        return *io;
    }
    std::string root;
    std::unique_ptr<CIO> io;
};

Setup& S()
{
    static Setup setup;
    return setup;
}

void Pair(std::uint16_t address, std::uint8_t reg, std::uint8_t value)
{
    g_Window[address] = reg;
    g_Window[address - 1] = value;
}

// Variant 0 in 1080: a cell is the attribute command, the cursor (the SD
// then the HD address, two bytes each) and the character command.
void PlainCell(std::uint16_t address, unsigned cell)
{
    Pair(address, 16, static_cast<std::uint8_t>(0x87));
    for (int i = 0; i < 2; ++i) {
        Pair(address, 12, static_cast<std::uint8_t>(cell));
        Pair(address, 13, static_cast<std::uint8_t>(cell >> 8));
    }
    Pair(address, 16, static_cast<std::uint8_t>('A' + cell % 26));
}

void BM_SendFull288(benchmark::State& state)
{
    CIOOutDorv* out = (S().Io(), CIOOSD::S_pTabDorvOSD_O[0]);
    bool flip = false;
    for (auto _ : state) {
        out->SetPosition(0);
        for (unsigned i = 0; i < 288; ++i)
            out->TgCarTxt(static_cast<char>((flip ? 'a' : 'A') + i % 26));
        flip = !flip;
        out->Send();
    }
}
BENCHMARK(BM_SendFull288);

void BM_SendFull288Plain(benchmark::State& state)
{
    for (auto _ : state) {
        Pair(0x309, 12, 0);
        Pair(0x309, 13, 0);
        for (unsigned i = 0; i < 288; ++i)
            PlainCell(0x309, i);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SendFull288Plain);

void BM_SendOneCell(benchmark::State& state)
{
    CIOOutDorv* out = (S().Io(), CIOOSD::S_pTabDorvOSD_O[0]);
    out->Send();
    bool flip = false;
    for (auto _ : state) {
        out->SetPosition(150);
        out->TgCarTxt(flip ? 'x' : 'y');
        flip = !flip;
        out->Send();
    }
}
BENCHMARK(BM_SendOneCell);

void BM_SendOneCellPlain(benchmark::State& state)
{
    // The walk over the cache is the code's own; the port writes are these.
    for (auto _ : state) {
        Pair(0x309, 12, 150);
        Pair(0x309, 13, 0);
        Pair(0x309, 12, 150);
        Pair(0x309, 13, 0);
        PlainCell(0x309, 150);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SendOneCellPlain);

void BM_ItTaskOneField(benchmark::State& state)
{
    CIO& io = S().Io();
    // Wall time of the loop: the simulated board's own threads would swell a
    // rate taken over the process's CPU time.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        io.ItTask();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perField = elapsed.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["share_of_20ms_field_%"] = perField / 0.020 * 100.0;
}
BENCHMARK(BM_ItTaskOneField);

void BM_GetVcnt(benchmark::State& state)
{
    S().Io();
    for (auto _ : state)
        benchmark::DoNotOptimize(CIO::S_pGlk_O->GetVcnt());
}
BENCHMARK(BM_GetVcnt);

void BM_ProcessRTBlanking(benchmark::State& state)
{
    S().Io();
    for (auto _ : state)
        CIO::S_pGlk_O->ProcessRTBlanking();
}
BENCHMARK(BM_ProcessRTBlanking);

} // namespace

BENCHMARK_MAIN();
