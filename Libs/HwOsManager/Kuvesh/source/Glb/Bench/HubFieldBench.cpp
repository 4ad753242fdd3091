// One video field's real-time work of the hub (the blanking work at line 6
// and the command work at line 85, genlock wait excepted) on the simulated
// board with the simulated microcode's modules in place, beside the same two
// works with every module, the remote-access server and the hooks taken
// away and the supervisor switched off: the framework's own cost. The goal
// is a whole field's work under 200 us, 1% of a 20 ms field.
#include "HubFixture.h"

#include <BrzGbe.h>
#include <BrzGlb.h>
#include <IoGlk.h>
#include <Monitoring.h>
#include <MorbServer.h>
#include <TscTimer.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The hub with a switch that takes its modules away and puts them back.
class BenchHub : public HubTest::CountingHub {
public:
    using CountingHub::CountingHub;
    void Strip()
    {
        saved = {m_pBrzGlb_O, m_pBrzGbe_O, m_pIOGlk_O, m_pComRam_X, GL_pMorbServer_O};
        m_pBrzGlb_O = nullptr;
        m_pBrzGbe_O = nullptr;
        m_pIOGlk_O = nullptr;
        m_pComRam_X = nullptr;
        GL_pMorbServer_O = nullptr;
        GL_pMonitoring_O->disabled = true;
    }
    void Restore()
    {
        m_pBrzGlb_O = saved.glb;
        m_pBrzGbe_O = saved.gbe;
        m_pIOGlk_O = saved.glk;
        m_pComRam_X = saved.comram;
        GL_pMorbServer_O = saved.morb;
        GL_pMonitoring_O->disabled = false;
    }

private:
    struct Saved {
        cBrzGlb* glb;
        CBrzGbe* gbe;
        CIOGlk* glk;
        volatile _MMAP_COMRAM* comram;
        MorbServer* morb;
    } saved{};
};

// The tests' fixture, set up once for the program.
class Environment : public HubTest::HubFixture {
public:
    Environment()
    {
        SetUp();
        MakeConfig();
        hub = std::make_unique<BenchHub>(0, false, false, 1000, 0, FFMpegParams{});
        // A line inside the field: both works run on time.
        board.AdvanceLines(40);
    }
    ~Environment() override
    {
        hub.reset();
        TearDown();
    }
    void TestBody() override {}
    BenchHub& Hub() { return *hub; }

private:
    std::unique_ptr<BenchHub> hub;
};

Environment& Env()
{
    static Environment* environment = [] {
        CTscTimer::SetFrequency(1000000000ull);
        return new Environment();
    }();
    return *environment;
}

void Field(CProcessRT* rt)
{
    CProcessRT::S_NumIntr_i = 0;
    rt->RTIntrWork(false);
    CProcessRT::S_NumIntr_i = 1;
    rt->RTIntrWork(false);
}

void BM_FieldWithSimulatorModules(benchmark::State& state)
{
    BenchHub& hub = Env().Hub();
    CProcessRT* rt = hub.ProcessRT();
    for (auto _ : state)
        Field(rt);
}
BENCHMARK(BM_FieldWithSimulatorModules)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_FieldFrameworkOnly(benchmark::State& state)
{
    BenchHub& hub = Env().Hub();
    CProcessRT* rt = hub.ProcessRT();
    hub.Strip();
    for (auto _ : state)
        Field(rt);
    hub.Restore();
}
BENCHMARK(BM_FieldFrameworkOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The environment (board, threads, files) is left to the process's end,
    // but not its shared memories: their names would outlive it.
    QrvTest::RemoveIpcObjects();
    std::_Exit(0);
}
