// The hub's threads on the simulated board, driven field by field: the work
// of each target line and the next target after a late work, the
// background task's liveness, the watchdog on an injected clock, the quit
// word, the owner mark of the interrupt-exclusion lock, starting the
// real-time thread with and without a genlock, a refused scheduling policy,
// and the video line a new command maximum records.
#include "HubFixture.h"
#include "ProbeHub.h"

#include <BrzBase.h>
#include <BrzGlb.h>
#include <CeDspUart.h>
#include <IntrSer.h>
#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/GlobalReference.h>
#include <Monitoring.h>
#include <NqzTimer.h>
#include <RTMonitoring.h>
#include <Screen.h>
#include <QrvTest/Cancellation.h>
#include <QrvTest/OtherThread.h>
#include <QrvTest/ThreadFaults.h>
#include <SysLogCapture.h>
#include <TestClock.h>
#include <Wyx/WyxTime.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HubThreadsTestsCases {

namespace {

using namespace HubTest;
using Qrv::Tavrolix::Monitoring::RTMonitoring;
using SysLogCapture::DrainLog;

bool Logged(const SysLogCapture::Lines& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.second.find(text) != std::string::npos; });
}

// A tick clock the test moves (microseconds).
class ManualTicks : public ITickGenerator {
public:
    ManualTicks() { GL_NqzTimer_O.SetTickGenerator(this); }
    ~ManualTicks() { GL_NqzTimer_O.SetTickGenerator(nullptr); }
    unsigned long long GetCurrentTick() override { return now.load(); }
    unsigned long long GetCpuFrequency() override { return 1000000; }
    unsigned long long GetTimerResolution() override { return ~0ull; }
    void AdvanceMs(unsigned ms) { now += 1000ull * ms; }
    std::atomic<unsigned long long> now{1000000};
};

class HubThreads : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        CProcessRT::S_NumIntr_i = 0;
    }
    void TearDown() override
    {
        StopFields();
        GlbSetPolicyRequest(nullptr);
        HubFixture::TearDown();
    }
    // The board's genlock stepped on a thread of its own, the hub's
    // interrupts started and its first command works done.
    void StartFields()
    {
        m_genlock = std::thread([this] {
            while (!m_stopFields) {
                board.AdvanceLines(8);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        ASSERT_TRUE(hub->startIntr());
        WaitForSendsPast(0);
    }
    void StopFields()
    {
        if (!m_genlock.joinable())
            return;
        hub->stopIntr();
        m_stopFields = true;
        m_genlock.join();
    }
    // Until five command works past `count` ended (bounded).
    void WaitForSendsPast(std::uint32_t count)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (hub->sendCmdEnd.load() < count + 5 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Moves the board's genlock to `line` of the current field, or of the
    // next one when it is already past it.
    void GoToLine(unsigned line)
    {
        const unsigned lines = board.LinesPerField();
        const unsigned now = board.CurrentLine();
        board.AdvanceLines(line >= now ? line - now : lines - now + line);
    }
    unsigned Work(unsigned line)
    {
        GoToLine(line);
        hub->ProcessRT()->RTIntrWork(false);
        return static_cast<unsigned>(CProcessRT::S_NumIntr_i);
    }
    // One background pass as the host makes it: supervised as task 9.
    void BackgroundPass()
    {
        RTMonitoring::OnTaskStart(Qrv::Tavrolix::Monitoring::BgTask);
        hub->bgTask();
        RTMonitoring::OnTaskStop(Qrv::Tavrolix::Monitoring::BgTask);
    }
    // After the real-time thread ended inside its locked work: another
    // thread takes the lock within a bound, the owner mark is 0, and a
    // background pass counts no exclusion error.
    void ExpectTheLockAndItsMarkGivenBack()
    {
        const bool free = QrvTest::EndsOnAnotherThread([] {
            ZoltDisableInterrupt(__FILE__, __LINE__);
            ZoltEnableInterrupt(__FILE__, __LINE__);
        });
        EXPECT_TRUE(free) << "the global lock is still held by the ended thread";
        if (!free)
            return; // a background pass would wait for the lock for ever
        EXPECT_EQ(GL_InterruptExclusionCounter_U32, 0u);
        GLB_STATISTICS& stats = hub->Statistics();
        std::uint32_t before[4];
        for (unsigned kind = 0; kind < 4; ++kind)
            before[kind] = stats.ExclusionErrors_U32[kind].load();
        BackgroundPass();
        for (unsigned kind = 0; kind < 4; ++kind)
            EXPECT_EQ(stats.ExclusionErrors_U32[kind].load(), before[kind]) << "exclusion errors of kind " << kind;
    }
    std::vector<std::string> WatchdogLines()
    {
        std::vector<std::string> out;
        for (const std::string& line : board.PrintkLines())
            if (line.find("BgTask not running") != std::string::npos ||
                line.find("BgTask running again") != std::string::npos)
                out.push_back(line);
        return out;
    }

private:
    std::thread m_genlock;
    std::atomic<bool> m_stopFields{false};
};

TEST_F(HubThreads, EachLineDoesItsWorkAndALateWorkKeepsItsTarget)
{
    Build();
    // On time: line 6 then line 85, hooks in order.
    EXPECT_EQ(Work(6), 1);
    EXPECT_EQ(hub->blanking.load(), 1u);
    EXPECT_EQ(hub->BlankingCount(), 1u);
    EXPECT_EQ(Work(85), 0);
    EXPECT_EQ(hub->sendCmd.load(), 1u);
    EXPECT_EQ(hub->sendCmdEnd.load(), 1u);
    EXPECT_EQ(GL_pMonitoring_O->intrTooLate[0] + GL_pMonitoring_O->intrTooLate[1], 0u);

    // A blanking work that ends at line 90 keeps line 6: this field's
    // command work is skipped.
    hub->onBlanking = [this] { board.AdvanceLines(84); };
    EXPECT_EQ(Work(6), 0);
    EXPECT_EQ(GL_pMonitoring_O->intrTooLate[0], 1u);
    hub->onBlanking = nullptr;
    EXPECT_EQ(Work(6), 1);

    // A command work that ends at line 10 of the next field keeps line 85.
    hub->onSendCmd = [this] { GoToLine(10); };
    EXPECT_EQ(Work(85), 1);
    EXPECT_EQ(GL_pMonitoring_O->intrTooLate[1], 1u);
    hub->onSendCmd = nullptr;
    EXPECT_EQ(Work(85), 0);
    EXPECT_EQ(hub->blanking.load(), 3u);
    EXPECT_EQ(hub->sendCmd.load(), 3u);
}

TEST_F(HubThreads, AnUnreadableVerticalCounterNeverMakesTheWorkLate)
{
    Build();
    genlockModel.SetUnstableReadings(100000);
    EXPECT_EQ(Work(6), 1);
    EXPECT_EQ(Work(85), 0);
    EXPECT_EQ(Work(6), 1);
    EXPECT_EQ(GL_pMonitoring_O->intrTooLate[0] + GL_pMonitoring_O->intrTooLate[1], 0u);
    EXPECT_EQ(hub->sendCmd.load(), 1u);
}

TEST_F(HubThreads, BackgroundLivenessPerField)
{
    Build();
    GLB_STATISTICS& stats = hub->Statistics();
    Work(6);
    Work(85);
    Work(6);
    Work(85);
    EXPECT_TRUE(hub->BgTaskLate());
    EXPECT_EQ(stats.BgMissedTotal_U32.load(), 2u);
    EXPECT_EQ(stats.BgMissedConsecutive_U32.load(), 2u);
    EXPECT_EQ(stats.BgMissedConsecutiveMax_U32.load(), 2u);
    BackgroundPass();
    Work(6);
    Work(85);
    EXPECT_FALSE(hub->BgTaskLate());
    EXPECT_EQ(stats.BgMissedConsecutive_U32.load(), 0u);
    EXPECT_EQ(stats.BgMissedConsecutiveMax_U32.load(), 2u);
    EXPECT_EQ(stats.BgPasses_U32.load(), 0u); // the command work starts the count again
}

// The watchdog on the injected clock, step by step: a stall is counted from
// its detection, a progress within 750 ms of that keeps it a stall (printed
// again only after 5 s), and a progress later than that ends it.
TEST_F(HubThreads, WatchdogReportsAStallOnceAndTheRecovery)
{
    ManualTicks ticks;
    Build();
    CProcessRT* rt = hub->ProcessRT();
    CMonitoring* monitor = GL_pMonitoring_O;

    // Before 2,000 activations a stall is never reported.
    monitor->intrCount = 1000;
    rt->MonitorRTTasks();
    ticks.AdvanceMs(5000);
    rt->MonitorRTTasks();
    EXPECT_TRUE(WatchdogLines().empty());

    // Armed: a progress at the start.
    monitor->intrCount = 2001;
    for (int pass = 0; pass < 3; ++pass)
        BackgroundPass();
    rt->MonitorRTTasks();

    struct Step {
        const char* what;
        unsigned advanceMs;
        int passes;
        const char* line; // null: nothing printed
        int elapsedMs;
    };
    const Step steps[] = {
        {"400 ms without a pass", 400, 0, nullptr, 0},
        {"760 ms: the stall, counted from now", 360, 0, "BgTask not running (or very slow)", 0},
        {"still stalled", 100, 0, nullptr, 0},
        {"a progress 200 ms into the stall", 100, 3, nullptr, 0},
        {"two passes are no progress", 100, 2, nullptr, 0},
        {"5 s after the first line: printed again", 5000, 0, "BgTask not running (or very slow)", 5300},
        {"a progress past 750 ms of stall", 100, 3, "BgTask running again", 5400},
        {"a second stall", 760, 0, "BgTask not running (or very slow)", 0},
        {"its end after 800 ms", 800, 3, "BgTask running again", 800},
    };
    std::size_t printed = 0;
    for (const Step& step : steps) {
        ticks.AdvanceMs(step.advanceMs);
        for (int pass = 0; pass < step.passes; ++pass)
            BackgroundPass();
        rt->MonitorRTTasks();
        const auto lines = WatchdogLines();
        if (step.line == nullptr) {
            EXPECT_EQ(lines.size(), printed) << step.what;
            continue;
        }
        ASSERT_EQ(lines.size(), printed + 1) << step.what;
        const std::string& line = lines.back();
        EXPECT_NE(line.find(step.line), std::string::npos) << step.what << ": " << line;
        EXPECT_NE(line.find("Elapsed " + std::to_string(step.elapsedMs) + " ms"), std::string::npos)
            << step.what << ": " << line;
        printed = lines.size();
    }

    // While quitting (gQuit_S16 0) the watchdog is silent.
    gQuit_S16 = 0;
    ticks.AdvanceMs(2000);
    rt->MonitorRTTasks();
    ticks.AdvanceMs(2000);
    rt->MonitorRTTasks();
    EXPECT_EQ(WatchdogLines().size(), printed);
}

TEST_F(HubThreads, QuitWordMinusOneStopsTheWorkZeroLetsItRun)
{
    Build();
    CProcessRT* rt = hub->ProcessRT();
    gQuit_S16 = -1;
    GoToLine(6);
    rt->V_OnProcessing(0);
    hub->ProcessClocked()->V_OnProcessing(0);
    EXPECT_EQ(hub->blanking.load(), 0u);
    EXPECT_EQ(hub->clocked.load(), 0u);
    // The serial thread stays in its wait: its calls stop growing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const unsigned calls = hub->Statistics().SerialIoCalls_U32[1].load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(hub->Statistics().SerialIoCalls_U32[1].load(), calls);

    gQuit_S16 = 0;
    hub->ProcessClocked()->V_OnProcessing(0);
    EXPECT_EQ(hub->clocked.load(), 1u);
    rt->RTIntrWork(false);
    EXPECT_EQ(hub->blanking.load(), 1u);
}

TEST_F(HubThreads, OwnerMarkOfTheExclusionLock)
{
    Build();
    GLB_STATISTICS& stats = hub->Statistics();
    // The supervisor's trace marks of the work's own last step are accepted.
    Work(6);
    Work(85);
    EXPECT_EQ(stats.ExclusionErrors_U32[0].load(), 0u);
    EXPECT_EQ(GL_InterruptExclusionCounter_U32, 0u);
    // Someone else's mark found on taking the lock is counted.
    GL_InterruptExclusionCounter_U32 = 2;
    Work(6);
    EXPECT_EQ(stats.ExclusionErrors_U32[0].load(), 1u);
    EXPECT_EQ(stats.ExclusionLastMark_U32[0].load(), 2u);
    EXPECT_EQ(GL_InterruptExclusionCounter_U32, 0u);
}

// The hub's threads run their fields while the background passes run on
// another processor, as the host runs them: a pass never counts the marks
// that the real-time work and its supervisor leave while they hold the
// lock, so a healthy idle server counts no exclusion error. A mark left by a
// holder that ended without clearing it is counted once, by whoever takes
// the lock next.
TEST_F(HubThreads, AnIdleServerCountsNoExclusionErrorAndALeftMarkOnce)
{
    Build();
    GLB_STATISTICS& stats = hub->Statistics();
    auto errors = [&stats] {
        std::uint32_t total = 0;
        for (const auto& count : stats.ExclusionErrors_U32)
            total += count.load();
        return total;
    };
    // Passes until `fields` more command works ended (bounded).
    auto passesFor = [&](std::uint32_t fields) {
        const std::uint32_t until = hub->sendCmdEnd.load() + fields;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        unsigned passes = 0;
        while (hub->sendCmdEnd.load() < until && std::chrono::steady_clock::now() < limit) {
            BackgroundPass();
            ++passes;
        }
        EXPECT_GE(hub->sendCmdEnd.load(), until) << "the fields ran within the bound";
        return passes;
    };
    ASSERT_NO_FATAL_FAILURE(StartFields());
    const unsigned passes = passesFor(300);
    EXPECT_GT(passes, 300u);
    for (unsigned kind = 0; kind < 4; ++kind)
        EXPECT_EQ(stats.ExclusionErrors_U32[kind].load(), 0u)
            << "exclusion errors of kind " << kind << " (last mark " << stats.ExclusionLastMark_U32[kind].load()
            << ") in " << passes << " passes";

    // A holder that faulted: its mark stays once it gave the lock back.
    ASSERT_TRUE(QrvTest::EndsOnAnotherThread([] {
        ZoltDisableInterrupt(__FILE__, __LINE__);
        GL_InterruptExclusionCounter_U32 = 2;
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }));
    passesFor(50);
    StopFields();
    EXPECT_EQ(errors(), 1u);
    EXPECT_EQ(GL_InterruptExclusionCounter_U32, 0u);
    EXPECT_TRUE(stats.ExclusionLastMark_U32[0].load() == 2 || stats.ExclusionLastMark_U32[2].load() == 2);
}

// Work of the real-time thread that lets an exception out under the global
// lock: the thread stops, the fault told once under its name, the lock and
// its owner mark given back, and the interrupts still stop in order.
TEST_F(HubThreads, RealTimeWorkThatThrowsStopsItsThreadAndGivesTheLockBack)
{
    Build();
    std::atomic<bool> armed{false};
    hub->onSendCmd = [&armed] {
        if (armed.load())
            throw std::runtime_error("scripted fault");
    };
    const QrvTest::ThreadFaults faults;
    ASSERT_NO_FATAL_FAILURE(StartFields());
    armed = true;
    faults.WaitForOne();
    EXPECT_EQ(faults.Faults(), std::vector<std::string>{"ItRTPrc: scripted fault"});
    ExpectTheLockAndItsMarkGivenBack();

    const auto stopping = std::chrono::steady_clock::now();
    StopFields();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    EXPECT_FALSE(hub->ProcessRT()->IsThreadRunning());
    EXPECT_EQ(faults.Faults().size(), 1u);
}

// Work of the real-time thread still inside the global lock when the stop's
// grace is over: the stop cancels the thread, and its unwind gives the lock
// and its owner mark back. A cancellation is no fault of the work.
TEST_F(HubThreads, RealTimeWorkCancelledByTheStopGivesTheLockBack)
{
    Build();
    std::atomic<bool> armed{false};
    std::atomic<bool> inside{false};
    hub->onSendCmd = [&armed, &inside] {
        if (!armed.load())
            return;
        inside = true;
        QrvTest::WaitForCancellation();
    };
    const QrvTest::ThreadFaults faults;
    ASSERT_NO_FATAL_FAILURE(StartFields());
    armed = true;
    ASSERT_TRUE(WaitFor([&inside] { return inside.load(); }, std::chrono::seconds(20)));
    StopFields();
    EXPECT_FALSE(hub->ProcessRT()->IsThreadRunning());
    EXPECT_TRUE(faults.Faults().empty());
    ExpectTheLockAndItsMarkGivenBack();
}

// A controller protocol that keeps what it received and the owner mark of
// the interrupt-exclusion lock it found meanwhile.
class MarkRecordingPort : public cIntrSerCom {
public:
    using cIntrSerCom::cIntrSerCom;
    void handleRcv(unsigned char byte) override
    {
        received.push_back(byte);
        marks.push_back(GL_InterruptExclusionCounter_U32);
        if (onByte)
            onByte();
    }
    std::vector<std::uint8_t> received;
    std::vector<std::uint32_t> marks;
    std::function<void()> onByte;
};

TEST_F(HubThreads, SerialIoPathsSplitThePortsByTheirInterruptFlag)
{
    Build();
    // The test runs the serial path itself.
    hub->UartManager()->StopThread();
    CeDspUart engine(dspUart);
    cIntrSer::S_mpCeDspUart_O = &engine;
    std::memset(GL_mpCeSerialDeviceList_X, 0, sizeof GL_mpCeSerialDeviceList_X);
    {
        MarkRecordingPort polled(0x91);      // DSP port 1, no interrupt
        MarkRecordingPort interrupting(0x92); // DSP port 2, on its interrupt
        ASSERT_EQ(polled.OpenPort("polled", 9600, 0, 0, 0, 0, 3), 0);
        ASSERT_EQ(interrupting.OpenPort("irq", 9600, 0, 1, 0, 0, 3), 0);
        board.PushSerial(1, {1, 2, 3});
        board.PushSerial(2, {4, 5});

        // The real-time path serves the polled port only.
        EXPECT_EQ(hub->ProcessSerialIo(true), 3);
        EXPECT_EQ(polled.received, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_TRUE(interrupting.received.empty());
        // The serial thread's path serves the other under the lock, mark 2.
        EXPECT_EQ(hub->ProcessSerialIo(false), 2);
        EXPECT_EQ(interrupting.received, (std::vector<std::uint8_t>{4, 5}));
        EXPECT_EQ(interrupting.marks, (std::vector<std::uint32_t>{2, 2}));
        EXPECT_EQ(GL_InterruptExclusionCounter_U32, 0u);
        GLB_STATISTICS& stats = hub->Statistics();
        EXPECT_EQ(stats.SerialIoItems_U32[0].load(), 3u);
        EXPECT_EQ(stats.SerialIoItems_U32[1].load(), 2u);
        EXPECT_EQ(stats.ExclusionErrors_U32[1].load(), 0u);

        // A mark found on taking the lock is an exclusion error of the path.
        board.PushSerial(2, {6});
        GL_InterruptExclusionCounter_U32 = 1;
        EXPECT_EQ(hub->ProcessSerialIo(false), 1);
        EXPECT_EQ(stats.ExclusionErrors_U32[1].load(), 1u);
        EXPECT_EQ(stats.ExclusionLastMark_U32[1].load(), 1u);
        polled.ClosePort();
        interrupting.ClosePort();
    }
    cIntrSer::S_mpCeDspUart_O = nullptr;
}

// Each serial pass records its entry and its exit line per path, and the
// serial page of "Interruptions" shows both (minimum, last, maximum).
TEST_F(HubThreads, SerialIoRecordsItsEntryAndExitLines)
{
    Build();
    hub->UartManager()->StopThread();
    CeDspUart engine(dspUart);
    cIntrSer::S_mpCeDspUart_O = &engine;
    std::memset(GL_mpCeSerialDeviceList_X, 0, sizeof GL_mpCeSerialDeviceList_X);
    {
        MarkRecordingPort polled(0x91);
        MarkRecordingPort interrupting(0x92);
        ASSERT_EQ(polled.OpenPort("polled", 9600, 0, 0, 0, 0, 3), 0);
        ASSERT_EQ(interrupting.OpenPort("irq", 9600, 0, 1, 0, 0, 3), 0);
        // Each byte takes ten lines of the field.
        polled.onByte = interrupting.onByte = [&] { board.AdvanceLines(10); };
        GoToLine(100);
        board.PushSerial(1, {1, 2, 3});
        EXPECT_EQ(hub->ProcessSerialIo(true), 3); // lines 100 to 130
        GoToLine(40);
        board.PushSerial(1, {4});
        EXPECT_EQ(hub->ProcessSerialIo(true), 1); // lines 40 to 50
        GoToLine(200);
        board.PushSerial(2, {5, 6});
        EXPECT_EQ(hub->ProcessSerialIo(false), 2); // lines 200 to 220
        GLB_STATISTICS& stats = hub->Statistics();
        EXPECT_EQ(stats.SerialIoExitLast_U32[0].load(), 50u);
        EXPECT_EQ(stats.SerialIoExitMin_U32[0].load(), 50u);
        EXPECT_EQ(stats.SerialIoExitMax_U32[0].load(), 130u);
        EXPECT_EQ(stats.SerialIoExitLast_U32[1].load(), 220u);

        HubTest::Selection selection;
        HubTest::Selection::Select(true, 0, 15, 0);
        for (int page = 0; page < 3; ++page)
            hub->v_key('+');
        CScreen::getInstance().clear();
        hub->v_debugScreen(true);
        std::string serial, fast;
        for (int r = 1; r <= CScreen::Rows; ++r) {
            const std::string row = HubTest::RowText(r);
            if (row.find("Slw In") != std::string::npos)
                serial = row;
            if (row.find("Fst In") != std::string::npos)
                fast = row;
        }
        EXPECT_NE(serial.find("Slw In 200/200/200 Out 220/220/220"), std::string::npos) << serial;
        EXPECT_NE(fast.find("Fst In 040/040/100 Out 050/050/130"), std::string::npos) << fast;
        polled.ClosePort();
        interrupting.ClosePort();
    }
    cIntrSer::S_mpCeDspUart_O = nullptr;
}

// The wait of an activation is measured from the tick count recorded before
// it (by the previous activation, or by startIntr for the first one).
TEST_F(HubThreads, TheFirstWaitIsMeasuredFromTheRecordedTick)
{
    Build();
    CProcessRT* rt = hub->ProcessRT();
    CMonitoring* monitor = GL_pMonitoring_O;
    rt->RecordTickCount();
    const std::uint32_t recorded = Wyx_GetTickCount();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Wyx_GetTickCount() - recorded < 30 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Work(CProcessRT::BlankingLine);
    EXPECT_GE(monitor->waitCur[0], 30u);
    EXPECT_EQ(monitor->waitMax[0], monitor->waitCur[0]);
}

TEST_F(HubThreads, SerialIoWithoutAnEngineProcessesNothing)
{
    Build();
    GLB_STATISTICS& stats = hub->Statistics();
    const unsigned before = stats.SerialIoCalls_U32[0].load();
    EXPECT_EQ(hub->ProcessSerialIo(true), 0);
    EXPECT_EQ(hub->ProcessSerialIo(true), 0);
    EXPECT_EQ(stats.SerialIoCalls_U32[0].load(), before + 2);
    EXPECT_EQ(stats.SerialIoItems_U32[0].load(), 0u);
}

TEST_F(HubThreads, StartWithoutGenlockFailsWithinItsLimit)
{
    CGlb::ProcessSettings().StartIntrLimitMs = 300;
    Build();
    DrainLog();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(hub->startIntr());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_FALSE(hub->ProcessRT()->IsThreadRunning());
    EXPECT_TRUE(Logged(DrainLog(), "genlock interrupt never came"));
}

TEST_F(HubThreads, StartWithGenlockRunsFieldsAndTheClockedCycle)
{
    Build();
    DrainLog();
    std::atomic<bool> stop{false};
    std::thread genlock([&] {
        while (!stop) {
            board.AdvanceLines(8);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const std::uint32_t reference = GlobalReference.load();
    const bool started = hub->startIntr();
    hub->startClocked();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((hub->clocked.load() < 2 || hub->sendCmdEnd.load() < 10) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool clockedRunning = hub->ProcessClocked()->IsThreadRunning();
    const unsigned cycles = hub->Statistics().ClockedCycles_U32.load();
    hub->stopIntr();
    stop = true;
    genlock.join();
    EXPECT_TRUE(clockedRunning);
    EXPECT_GE(cycles, 2u);
    EXPECT_TRUE(started);
    EXPECT_GE(GlobalReference.load() - reference, 5u);
    EXPECT_GE(hub->clocked.load(), 2u);
    EXPECT_GE(hub->sendCmdEnd.load(), 10u);
    const auto lines = DrainLog();
    EXPECT_TRUE(Logged(lines, "Glb::ProcessRT started at IRQ #"));
    EXPECT_TRUE(Logged(lines, "Glb::ProcessClocked started at IRQ #"));
    EXPECT_TRUE(Logged(lines, "Stop ProcessRT, ProcessClocked and UartManager"));
    EXPECT_FALSE(hub->ProcessRT()->IsThreadRunning());
    EXPECT_FALSE(hub->ProcessClocked()->IsThreadRunning());
    EXPECT_FALSE(hub->UartManager()->IsThreadRunning());
    // The destructor's call after the application's: nothing more is said.
    hub->stopIntr();
    EXPECT_FALSE(Logged(DrainLog(), "Stop ProcessRT, ProcessClocked and UartManager"));
}

// The supervisor is reset (under the global lock) and its figures read (as
// the screens read them, without it) while the real-time thread runs its
// fields, counting some of them before it takes the lock: every figure is
// shared as a relaxed atomic (the thread checker sees no plain one), and a
// reset is never undone by a count that read the value before it.
TEST_F(HubThreads, SupervisorResetAndReadWhileTheFieldsRun)
{
    Build();
    ASSERT_NO_FATAL_FAILURE(StartFields());
    CMonitoring* monitor = GL_pMonitoring_O;
    ASSERT_NE(monitor, nullptr);
    unsigned undone = 0;
    std::uint64_t seen = 0;
    for (int round = 0; round < 30; ++round) {
        const std::uint32_t before = hub->sendCmdEnd.load();
        monitor->Reset();
        // At most the works that ended since, and the one in progress.
        const std::uint32_t counted = monitor->intrCountByKind[1];
        if (counted > hub->sendCmdEnd.load() - before + 1)
            ++undone;
        seen += monitor->intrCount + monitor->latencyBefore[0].sum + monitor->latencyBefore[1].sum +
                monitor->itTaskMax[2] + monitor->line[0] + monitor->fieldCount;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopFields();
    EXPECT_EQ(undone, 0u);
    (void)seen;
}

// The background task resets the supervisor's field count (with the debug
// counters) and its count of command works (once the report is written),
// without the global lock, while the real-time thread counts both: each
// count is one atomic step, so a reset is never undone by a count that read
// the value before it. After each reset a count is at most what was counted
// since, and the one in progress. (With a count that reads and then stores,
// the thread checker reports the reset meeting it.)
TEST_F(HubThreads, FieldAndCommandCountsResetWhileTheFieldsRun)
{
    Build();
    CMonitoring* monitor = GL_pMonitoring_O;
    ASSERT_NE(monitor, nullptr);
    // The report, and the command count's reset, at every pass that finds a
    // command counted; no end of the start-up phase meanwhile.
    monitor->fieldsPerSecond = 0;
    monitor->startupPhase = false;
    ASSERT_NO_FATAL_FAILURE(StartFields());
    unsigned fieldsOver = 0, commandsOver = 0, commandResets = 0;
    // At least 40 rounds, and on until five of them found a command counted
    // (a loaded machine may run few fields in 40 rounds), within a bound only
    // a real fault reaches.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; (round < 40 || commandResets < 5) && std::chrono::steady_clock::now() < until;
         ++round) {
        const std::uint32_t fieldsBefore = hub->blanking.load();
        const std::uint32_t commandsBefore = hub->sendCmdEnd.load();
        hub->ResetDebugCounters();
        if (monitor->fieldCount > hub->blanking.load() - fieldsBefore + 1)
            ++fieldsOver;
        const bool counted = monitor->sendCmdCount != 0;
        monitor->BgTask();
        if (counted) {
            ++commandResets;
            if (monitor->sendCmdCount > hub->sendCmdEnd.load() - commandsBefore + 1)
                ++commandsOver;
        }
        // Counts of a few fields between resets, and resets in the middle of one.
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 7)));
    }
    StopFields();
    EXPECT_EQ(fieldsOver, 0u);
    EXPECT_EQ(commandsOver, 0u);
    EXPECT_GE(commandResets, 5u) << "the command count was reset while the fields ran";
}

// The background task's performance reset (once the start-up fields are
// done, or the 'r' key) clears the command timings while the real-time
// thread sends commands and writes them: both under the global lock (the
// thread checker shows it).
TEST_F(HubThreads, PerformanceResetWhileTheFieldsSendCommands)
{
    Build();
    ASSERT_NO_FATAL_FAILURE(StartFields());
    const std::uint32_t before = hub->sendCmdEnd.load();
    for (int round = 0; round < 30; ++round) {
        hub->ResetPerfTracketVariable();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    WaitForSendsPast(before);
    StopFields();
    EXPECT_GE(hub->sendCmdEnd.load(), before + 5);
}

TEST_F(HubThreads, ARefusedPolicyIsOneWarningAndTheThreadRuns)
{
    GlbSetPolicyRequest([](WyxThread&, int, int) { return false; });
    DrainLog();
    Build();
    ASSERT_TRUE(hub->UartManager()->Started());
    EXPECT_TRUE(hub->UartManager()->IsThreadRunning());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    SysLogCapture::Lines lines;
    while (!Logged(lines, "DspUart: scheduling policy 1 priority 86 refused") &&
           std::chrono::steady_clock::now() < until) {
        auto more = DrainLog();
        lines.insert(lines.end(), more.begin(), more.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto refusals = std::count_if(lines.begin(), lines.end(),
                                        [](const auto& l) { return l.second.find("refused") != std::string::npos; });
    EXPECT_EQ(refusals, 1);
}

TEST_F(HubThreads, ANewCommandMaximumRecordsTheVideoLine)
{
    MicrocodeTest::SteppingTicks ticks(7);
    Build();
    cBrzBase::S_mpCommandsProcessTimeMax_U32[23] = 0;
    cBrzBase::S_mpCommandsProcessTimeMaxLine_S16[23] = 0;
    GoToLine(100);
    hub->BrzGlb()->SystemStop();
    hub->BrzGlb()->RTSendCmd();
    EXPECT_GT(cBrzBase::S_mpCommandsProcessTimeMax_U32[23], 0u);
    EXPECT_EQ(cBrzBase::S_mpCommandsProcessTimeMaxLine_S16[23], 100);
}

} // namespace

}  // namespace HubThreadsTestsCases
}  // namespace
