// The serial thread's costs beside plain loops doing the least of the same
// work: one engine pass of 2,048 received bytes through the virtual receive
// handler, one timer pass over 32 sets of 4 running slots, and the panel
// decoder's throughput.
#include <DeviceOps.h>
#include <IntrSer.h>
#include <MorbDeviceProtocol.h>
#include <Sim/Board.h>
#include <Sim/SerialMachine.h>
#include <TimerManagerInterrupt.h>
#include <Wyx/WyxTime.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The cheapest handler that still has an effect: each byte is added to sum, so the handler's own
// work stays close to nothing and the compiler has a result it must keep.
class Counting : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    std::uint32_t sum = 0;
    void handleRcv(unsigned char byte) override { sum += byte; }
};

// The DSP serial driver reduced to what an engine pass asks of it (buffer
// status and reads of port 1), with none of the simulated board's
// bookkeeping, so the pass measures the serial layer itself. The board
// builds the front ends; this one answers once they are open.
class LeanDriver : public Qrv::Device::IDeviceOps {
public:
    std::vector<std::uint8_t> rx;
    // Index of the next unread byte. It never passes rx.size(), because Read clamps to what is
    // left, so the unsigned subtraction rx.size() - head cannot wrap.
    std::size_t head = 0;
    int Access(const char*, int) override { return -1; }
    int Open(const char*, int) override { return -1; }
    int Close(int) override { return 0; }
    // Hands out what is left, up to length, and moves head on. With 2,048 bytes waiting, a request
    // for 4,096 returns 2,048 and the next one returns 0.
    ssize_t Read(int, void* buffer, std::size_t length) override
    {
        const std::size_t n = std::min(length, rx.size() - head);
        std::memcpy(buffer, rx.data() + head, n);
        head += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t Write(int, const void*, std::size_t length) override { return static_cast<ssize_t>(length); }
    off_t Lseek(int, off_t, int) override { return -1; }
    int Ioctl(int, unsigned long request, void* record) override
    {
        // Every other request reports success without touching the record, so a caller cannot
        // count on output from it.
        if (request != IOCTL_DSPUART_GETPORTBUFFERSTATUS)
            return 0;
        // Only the first record is filled, and its record count of 1 says so. At the start of a
        // pass the level is 2,048 - 0 = 2,048 bytes in a FIFO of 4,096.
        auto* r = static_cast<DSPUART_GETPORTBUFFERSTATUS_IOCTL*>(record);
        r[0].Port_U32 = 1;
        r[0].RxFifoLevel_U32 = static_cast<std::uint32_t>(rx.size() - head);
        r[0].RxFifoSize_U32 = 4096;
        r[0].NbRecord_U32 = 1;
        return 0;
    }
    void* Mmap(std::size_t, int, int, int, off_t) override { return nullptr; }
    int Munmap(void*, std::size_t) override { return 0; }
    int Ioperm(unsigned long, unsigned long, int) override { return -1; }
    std::uint8_t InB(std::uint16_t) override { return 0xFF; }
    void OutB(std::uint16_t, std::uint8_t) override {}
    int SchedSetScheduler(pid_t, int, const sched_param*) override { return -1; }
    int SchedGetScheduler(pid_t) override { return -1; }
    int SchedGetParam(pid_t, sched_param*) override { return -1; }
};

// A simulated board with DSP port 1 open for a counting protocol.
struct Machine {
    // Declaration order matters: kernel takes a reference to board, and the port is opened in the
    // constructor body when both exist. Destruction runs the other way, so the port goes first.
    Sim::Board board;
    Sim::SerialMachine kernel{board};
    std::unique_ptr<Counting> port;
    Machine()
    {
        port = std::make_unique<Counting>(0x91);
        if (!kernel.Ok() || port->OpenSerialPort("bench", 38400, 0, 1, 0, 0, 3, false) != 0)
            std::abort();
    }
};

// Built on the first call and kept until exit. The first call has to come before another driver is
// installed, because the port is opened through the board's operations.
Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

void EnginePass2048(benchmark::State& state)
{
    // Fetched before the lean driver goes in: LeanDriver answers Open with -1, so the port has to
    // be open already.
    Machine& m = TheMachine();
    LeanDriver driver;
    driver.rx.assign(2048, 0x21);
    Qrv::Device::InstallDeviceOps(&driver);
    for (auto _ : state) {
        // Without the rewind, the second iteration would find a level of 0 and have nothing to
        // deliver.
        driver.head = 0; // 2,048 bytes wait again
        SERIALENGINESTATUS status;
        cIntrSer::GetSerialEngineStatus(true, &status);
        unsigned total = 0;
        for (SERIALENGINESTATUSENTRY& entry : status.Entry_X)
            if (entry.Valid_U8 != 0)
                total += cIntrSer::ReadAndProcessSerialData(&entry);
        if (total != 2048)
            state.SkipWithError("short pass");
    }
    // driver is a local, so the board must be put back before returning or the installed pointer
    // would outlive its object.
    Qrv::Device::InstallDeviceOps(&m.board);
    benchmark::DoNotOptimize(m.port->sum);
    // The byte count assumes 2,048 per iteration, which is why the loop compares each pass's total
    // with that figure.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(EnginePass2048);

void PlainVirtualLoop2048(benchmark::State& state)
{
    Counting port(0x81);
    cIntrSer* handler = &port;
    // Hides the pointer's origin from the optimizer, which could otherwise see that it is a
    // Counting and replace the virtual call with a direct one.
    benchmark::DoNotOptimize(handler);
    const std::vector<std::uint8_t> bytes(2048, 0x21);
    for (auto _ : state) {
        for (std::uint8_t b : bytes)
            handler->RxFctRD(b);
        // Forces sum out to memory after each pass, so that passes cannot be merged into one.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(port.sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(PlainVirtualLoop2048);

void TimerPass32x4(benchmark::State& state)
{
    std::vector<std::unique_ptr<CTimer>> sets;
    for (int i = 0; i < TimerManagerInterrupt::NbTimerSet; ++i) {
        sets.push_back(std::make_unique<CTimer>());
        for (unsigned short s = 0; s < CTimer::NbSlot; ++s) {
            // AddTimer takes a non-const char pointer, hence the cast. StartTimer(s) relies on a
            // new set handing out its slots in order from 0.
            sets.back()->AddTimer(const_cast<char*>("bench"), 3600000, true);
            sets.back()->StartTimer(s);
        }
    }
    for (auto _ : state)
        TimerManagerInterrupt::S_TimerInterrupt();
}
BENCHMARK(TimerPass32x4);

// The least work for 128 running timers: one clock read per pass, then a subtraction, a compare
// and a store for each.
void PlainCounterLoop128(benchmark::State& state)
{
    std::uint32_t start[128], remaining[128];
    const std::uint32_t t0 = Wyx_GetTickCount();
    for (unsigned i = 0; i < 128; ++i)
        start[i] = t0;
    for (auto _ : state) {
        const std::uint32_t now = Wyx_GetTickCount();
        for (unsigned i = 0; i < 128; ++i) {
            // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0
            // and a now of 0x10 give 0x20, 32 ticks.
            const std::uint32_t elapsed = now - start[i];
            // Clamped at 0 so an expired timer does not wrap to a huge value; 250 elapsed ticks
            // leave 3,599,750.
            remaining[i] = elapsed < 3600000 ? 3600000 - elapsed : 0;
        }
        benchmark::DoNotOptimize(remaining);
    }
}
BENCHMARK(PlainCounterLoop128);

std::vector<std::uint8_t> MixedStream()
{
    std::vector<std::uint8_t> s;
    // The size is tested only between rounds, so no frame is cut. A round adds 26 bytes, so the
    // loop stops after 2,521 rounds with 65,546 bytes.
    for (int i = 0; s.size() < 65536; ++i) {
        // Wraps every 256 rounds. Round 300 gives k = 44, and from it 44 % 30 = 14, 44 % 8 = 4 and
        // 44 % 36 = 8.
        const std::uint8_t k = static_cast<std::uint8_t>(i);
        const std::vector<std::vector<std::uint8_t>> frames = {
            {'$', static_cast<std::uint8_t>(k % 30), k, 0},
            {'(', 0x28, 0x10},
            {')', 8, 'H', 'e', 'l', 'l', 'o', ' ', '4', '0'},
            {'3', k, 4, static_cast<std::uint8_t>(k % 8), static_cast<std::uint8_t>(k % 36)},
            {'/'},
            {'#', k},
            {'P'},
        };
        for (const auto& f : frames)
            s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

void DecodeMixedStream(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = MixedStream();
    auto panel = std::make_unique<_MORB_REMOTE_PROTOCOL_STATE>();
    // Cleared once, outside the timed loop: the panel state carries over from one iteration to the
    // next.
    std::memset(panel.get(), 0, sizeof *panel);
    MorbDeviceProtocol decoder(nullptr);
    // Sized for the longest answer the whole stream can produce, so nothing is allocated while the
    // decoder is timed.
    std::vector<std::uint8_t> answer(stream.size() * MORB_PANEL_ANSWER_PER_BYTE);
    for (auto _ : state) {
        std::int32_t changed = 0;
        std::uint32_t length = 0;
        decoder.DecodeDeviceProtocol(static_cast<unsigned>(stream.size()), stream.data(), panel.get(), &changed,
                                     &length, answer.data());
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(DecodeMixedStream);

void PlainLoopOverTheStream(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = MixedStream();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint8_t b : stream) {
            sum += b;
            // Applied to every byte, this keeps the loop at one addition at a time; otherwise the
            // compiler could vectorize it or drop it.
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(PlainLoopOverTheStream);

} // namespace

BENCHMARK_MAIN();
