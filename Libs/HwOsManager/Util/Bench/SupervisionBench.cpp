// The global lock uncontended (with and without the supervision hooks) against
// a bare recursive priority-inheriting mutex, the supervisor's work for one
// field against an empty loop of its 59 steps, and a background measure.
#include "Monitoring.h"
#include "SystemClock.h"
#include "TimeMeasure.h"

#include <HwOsBase/ComramWindow.h>
#include <HwOsBase/GlobalIntLock.h>
#include <Sim/Board.h>
#include <Sim/ClockPort.h>
#include <Sim/SupervisionBlock.h>

#include <benchmark/benchmark.h>
#include <pthread.h>

namespace {

// Discards the supervisor's log lines, so the timings leave out the log server.
void Quiet(unsigned char, unsigned short, const char*) {}

// The supervisor's reset reads the system clock: a simulated one, never the
// machine's /dev/rtc.
const bool g_clock = [] {
    // The port is static because the system clock keeps using its address after this lambda
    // returns. The initializer runs before main, so the port is in place for every benchmark.
    static Sim::ClockPort port(false);
    Qrv::Tavrolix::Clock::SystemClock().SetPort(&port);
    return true;
}();

// The baseline for the two global lock benchmarks: one thread, so the mutex is never contended.
void BM_BareRecursivePiMutex(benchmark::State& state)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attr);
    for (auto _ : state) {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
    }
    pthread_mutex_destroy(&mutex);
    pthread_mutexattr_destroy(&attr);
}
BENCHMARK(BM_BareRecursivePiMutex);

void BM_GlobalLockNoHooks(benchmark::State& state)
{
    // Both hook pointers are cleared so that an earlier benchmark cannot leave supervision active
    // here.
    gpMeasure = nullptr;
    GL_pMonitoring_O = nullptr;
    for (auto _ : state) {
        ZoltDisableInterrupt(__FILE__, __LINE__);
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }
}
BENCHMARK(BM_GlobalLockNoHooks);

void BM_GlobalLockWithHooks(benchmark::State& state)
{
    CMonitoring::SetLogSink(&Quiet);
    CTimeMeasure measure;
    CMonitoring monitoring(true);
    gpMeasure = &measure;
    GL_pMonitoring_O = &monitoring;
    for (auto _ : state) {
        ZoltDisableInterrupt(__FILE__, __LINE__);
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }
    // The globals point at locals of this function, so they are cleared before those objects are
    // destroyed.
    gpMeasure = nullptr;
    GL_pMonitoring_O = nullptr;
}
BENCHMARK(BM_GlobalLockWithHooks);

void BM_EmptyFieldLoop(benchmark::State& state)
{
    for (auto _ : state) {
        for (unsigned short step = 0; step < 59; ++step) {
            // Keeps the compiler from removing the otherwise empty loop, whose cost is the
            // reference for BM_SupervisorField.
            benchmark::DoNotOptimize(step);
        }
    }
}
BENCHMARK(BM_EmptyFieldLoop)->Unit(benchmark::kMicrosecond);

void BM_SupervisorField(benchmark::State& state)
{
    CMonitoring::SetLogSink(&Quiet);
    Sim::Board board;
    Sim::SupervisionBlock block(board.Comram());
    // The window is set before the supervisor is built, because its constructor looks the window
    // up and writes an instruction through it.
    ZoltSetComramWindow(board.Comram());
    CMonitoring monitoring(true);
    // SendAlarm returns at once during start-up, so the phase is ended to measure normal
    // operation.
    monitoring.startupPhase = false;
    for (auto _ : state) {
        monitoring.fieldCount.AtomicAdd(1);
        // The latch allows one line overrun per field, so it is cleared for each new one.
        monitoring.exceedLatch = false;
        block.Field();
        monitoring.ProcessRTBlanking();
        for (unsigned short step = 0; step < 59; ++step) {
            // Lines rise from 6 to 238 at step 58, below both the 262 and 312 line limits, so
            // neither the wrap correction nor the overrun path is taken.
            monitoring.FillItLine(static_cast<unsigned short>(6 + step * 4), step);
        }
        monitoring.ProcessRTSendCmd();
    }
    ZoltSetComramWindow(nullptr);
}
BENCHMARK(BM_SupervisorField)->Unit(benchmark::kMicrosecond);

void BM_BackgroundMeasure(benchmark::State& state)
{
    CTimeMeasure measure;
    gpMeasure = &measure;
    measure.ecranKey('O');
    // The "root" section stays open during the loop and is closed by the last endBkg, so each
    // iteration costs one inner start and end.
    measure.startBkg("root", true);
    for (auto _ : state) {
        measure.startBkg("step", false);
        measure.endBkg();
    }
    measure.endBkg();
    gpMeasure = nullptr;
}
BENCHMARK(BM_BackgroundMeasure);

} // namespace

BENCHMARK_MAIN();
