/*
 * Drives the CMonitoring supervisor field by field against a simulated supervision block and
 * checks what it logs, counts and queues. The fixture places the block in the simulated board's
 * common memory, points the supervisor at it and captures log lines in a global list. A test
 * changes words of the block, then calls Field, which advances the simulated microcode before the
 * two real-time steps look at it. Other tests call the line profile, alarm queue, serial timing,
 * lock and report code directly. Statics and global pointers are shared between tests, so set-up
 * and tear-down must restore them.
 */
#include "Monitoring.h"
#include "SystemClock.h"
#include "TimeMeasure.h"

#include "../../SysLog/Tests/TestRoot.h"

#include <HwOsBase/ComramWindow.h>
#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/ProcessRT.h>
#include <ParameterStore/Config.h>
#include <Sim/Board.h>
#include <Sim/ClockPort.h>
#include <Sim/SupervisionBlock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MonitoringTestsCases {

namespace {

// Global because the log sink is a plain function pointer and has no object to write to.
std::vector<std::string> g_logs;
void Capture(unsigned char, unsigned short, const char* text) { g_logs.emplace_back(text); }

// Counts log lines that contain the text, not occurrences, so a line holding it twice still adds
// one.
int Count(const std::string& part)
{
    int n = 0;
    for (const auto& l : g_logs) {
        n += l.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

class MonitoringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_logs.clear();
        CMonitoring::SetLogSink(&Capture);
        // Never the machine's /dev/rtc.
        Qrv::Tavrolix::Clock::SystemClock().SetPort(&clock);
        // These statics outlive a supervisor. A tick or freeze count left by the test before would
        // otherwise carry over into the first fields of the next one.
        CMonitoring::S_LastTick = 0;
        CMonitoring::S_FrozenFields = 0;
        CMonitoring::S_FrozenLogged = false;
        CMonitoring::S_DivergenceCount = 0;
        ZoltSetComramWindow(board.Comram());
        block = std::make_unique<Sim::SupervisionBlock>(board.Comram());
        // With S_LastTick at 0 the first field just takes a reference: the step from 0 to 101
        // counts as no divergence. That is why tests run one Field before they disturb the tick.
        block->SetWord(0, 100);
    }
    void TearDown() override
    {
        // The globals are cleared while the fixture's board and clock still exist, since both are
        // destroyed after this method and must not stay reachable through them.
        GL_pMonitoring_O = nullptr;
        GL_pConfig_O = nullptr;
        ZoltSetComramWindow(nullptr);
        CMonitoring::SetLogSink(nullptr);
        Qrv::Tavrolix::Clock::SystemClock().SetPort(nullptr);
    }
    // One field as the real-time thread runs it.
    void Field(CMonitoring& m)
    {
        // The order matters: the latch that allows one line-exceed alarm per field is cleared
        // first, and the block moves its tick before the blanking step compares it with the last
        // one.
        m.fieldCount.AtomicAdd(1);
        m.exceedLatch = false;
        block->Field();
        m.ProcessRTBlanking();
        m.ProcessRTSendCmd();
    }
    // Outside the startup phase divergences are counted, and with alarm mode 1 alarms are queued
    // as well as logged. A test that needs either calls this first.
    static CMonitoring& Running(CMonitoring& m)
    {
        m.startupPhase = false;
        m.alarmMode = 1;
        return m;
    }
    Sim::ClockPort clock{false};
    Sim::Board board;
    // Declared after the board so that it is destroyed first; it works in the board's memory.
    std::unique_ptr<Sim::SupervisionBlock> block;
};

// Both limits are five seconds of fields: 250 at 50 a second and 300 at 60. The limit itself is
// still silent, and the field after it logs once.
TEST_F(MonitoringTest, FrozenMicrocodeAfterTheFieldLimit)
{
    struct Case {
        unsigned standard;
        int limit;
    };
    for (const Case c : {Case{0, 250}, Case{1, 300}}) {
        SCOPED_TRACE(c.standard);
        CConfig config;
        // The raw store write: this test is about the supervisor, not about
        // what a change of video standard does to the other parameters.
        ASSERT_EQ(static_cast<CConfigModel&>(config).Set(CFG_PARAM_VIDEO_STANDARD, c.standard), 0);
        // Installed before the supervisor is built, because its field rate is expected to follow
        // the video standard straight after construction.
        GL_pConfig_O = &config;
        g_logs.clear();
        CMonitoring::S_LastTick = 0;
        CMonitoring::S_FrozenFields = 0;
        CMonitoring::S_FrozenLogged = false;
        CMonitoring m(true);
        EXPECT_EQ(m.fieldsPerSecond, c.standard == 0 ? 50u : 60u);
        Field(m);
        block->SetScript(Sim::SupervisionBlock::Script::Frozen);
        for (int i = 0; i < c.limit; ++i) {
            Field(m);
        }
        EXPECT_EQ(Count("ERROR - uCode is frozen"), 0);
        Field(m);
        // One field more while still frozen shows that the report is not repeated.
        Field(m);
        EXPECT_EQ(Count("ERROR - uCode is frozen"), 1);
        EXPECT_TRUE(m.ucodeFrozen);
        // A new tick re-arms it.
        block->SetScript(Sim::SupervisionBlock::Script::Steady);
        Field(m);
        block->SetScript(Sim::SupervisionBlock::Script::Frozen);
        for (int i = 0; i <= c.limit; ++i) {
            Field(m);
        }
        EXPECT_EQ(Count("ERROR - uCode is frozen"), 2);
        // The configuration dies at the end of this pass, so the global must let go of it first.
        GL_pConfig_O = nullptr;
    }
}

TEST_F(MonitoringTest, SimulatedFreezeCountsInTestMode)
{
    CConfig config;
    ASSERT_EQ(config.SetParamValue(CFG_PARAM_TEST_DEPARTMENT_MODE, 1u), 0);
    GL_pConfig_O = &config;
    CMonitoring m(true);
    m.simulateFreeze = true;
    // One field for the reference, 250 within the limit and one beyond it make 252, which is just
    // enough for a single report.
    for (int i = 0; i < 252; ++i) {
        Field(m);
    }
    EXPECT_EQ(Count("ERROR - uCode is frozen"), 1);
}

TEST_F(MonitoringTest, DivergenceLogsThenAlarms)
{
    CMonitoring m(true);
    Running(m);
    Field(m);
    Field(m);
    // One skipped field: a potential divergence.
    block->SetWord(0, block->Word(0) + 1);
    Field(m);
    EXPECT_EQ(Count("ALARM - Potential IRQ divergence"), 1);
    EXPECT_EQ(m.irqDivergence, 1);
    // A second in a row: alarm 2, queued with its text.
    block->SetWord(0, block->Word(0) + 1);
    Field(m);
    EXPECT_EQ(Count("ALARM - IRQ divergence                  - Exp"), 1);
    // The queue holds alarm numbers from slot 0, while the text is found at the alarm number less
    // one: alarm 2 has its text at index 1.
    EXPECT_EQ(m.alarmQueue[0], 2u);
    EXPECT_NE(std::string(m.alarmText[1]).find("Exp"), std::string::npos);
    EXPECT_EQ(m.irqDivergence, 2);
    // A third: a potential one again.
    block->SetWord(0, block->Word(0) + 1);
    Field(m);
    EXPECT_EQ(Count("ALARM - Potential IRQ divergence"), 2);
    EXPECT_EQ(m.irqDivergence, 3);
}

// A field skipped and a field repeated are two divergences, never 0: the
// total is the sum of their sizes, whichever way each went.
TEST_F(MonitoringTest, DivergencesAddUpWhicheverWayTheyGo)
{
    struct Case {
        const char* name;
        std::vector<int> steps; // the tick's change at each field (1 is on time)
        std::int32_t total;
    };
    const Case cases[] = {
        {"one ahead, one behind", {1, 2, 0, 1}, 2},
        {"behind twice", {1, 0, 0, 1}, 2},
        {"three ahead at once", {1, 4, 1}, 3},
        {"on time", {1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMonitoring::S_LastTick = 0;
        CMonitoring::S_DivergenceCount = 0;
        CMonitoring m(true);
        Running(m);
        Field(m);
        for (int step : c.steps) {
            // Field itself advances the tick by one, so step - 1 is added beforehand. For step 0
            // this is the largest unsigned value, and the wrapping sum moves the tick back by one,
            // so that Field brings it to the value already seen. The size counted is the distance
            // from 1: step 4 counts 3, step 0 counts 1.
            block->SetWord(0, block->Word(0) + static_cast<std::uint32_t>(step) - 1);
            Field(m);
        }
        EXPECT_EQ(m.irqDivergence, c.total);
    }
}

// A corrupt tick far ahead, over and over, holds the divergence total at its
// bound instead of overflowing it.
TEST_F(MonitoringTest, DivergenceTotalHoldsAtItsBound)
{
    CMonitoring m(true);
    Running(m);
    Field(m);
    // Each pass is 0x40000000 off, so two passes already sum to 0x80000000, one more than
    // INT32_MAX. The remaining two show that the total stays there.
    for (int i = 0; i < 4; ++i) {
        block->SetWord(0, block->Word(0) + 0x40000000u);
        Field(m);
    }
    EXPECT_EQ(m.irqDivergence, INT32_MAX);
}

TEST_F(MonitoringTest, StartupPhaseRaisesNothingAndEndsAfter700Fields)
{
    CMonitoring m(true);
    m.alarmMode = 1;
    Field(m);
    // A jump of five, which would be logged and counted outside the startup phase.
    block->SetWord(0, block->Word(0) + 5);
    Field(m);
    EXPECT_EQ(Count("Potential"), 0);
    EXPECT_EQ(m.irqDivergence, 0);
    // 700 is still inside the phase and 701 ends it. The reset that follows clears the field count
    // but keeps bytesWritten.
    m.fieldCount = 700;
    m.BgTask();
    EXPECT_TRUE(m.startupPhase);
    m.fieldCount = 701;
    m.bytesWritten = 1234;
    m.BgTask();
    EXPECT_FALSE(m.startupPhase);
    EXPECT_EQ(m.fieldCount, 0u);
    EXPECT_EQ(m.bytesWritten, 1234u);
    EXPECT_GE(Count("Monitoring Reset"), 2);
    // The reset asks the microcode to clear its counters.
    EXPECT_EQ(block->Instruction() & 1u, 1u);
}

TEST_F(MonitoringTest, MicrocodeWordsRaiseErrorsAndAlarms)
{
    CMonitoring m(true);
    Running(m);
    Field(m);
    // The field before this left the three words at zero as the reference. Word 7 then raises
    // error 9 and word 9 raises error 11, with the old and new values in the text.
    block->SetWord(7, 3);
    block->SetWord(9, 4);
    block->SetWord(5, 1);
    Field(m);
    EXPECT_EQ(Count("ALARM - UC exception                    - 0 != 3"), 1);
    EXPECT_TRUE(m.GetErrorFlag(9));
    EXPECT_EQ(Count("ALARM - Parity violation                - 0 != 4"), 1);
    EXPECT_TRUE(m.GetErrorFlag(11));
    EXPECT_EQ(Count("ALARM - Freeze on local material"), 1);
    // Once-only alarms stay quiet while their history bit is set.
    block->SetWord(9, 5);
    Field(m);
    EXPECT_EQ(Count("ALARM - Parity violation"), 1);
    // The alarm for word 5 is not one of the once-only ones: each of its two changes, 0 to 1 and 1
    // to 2, gives a line.
    block->SetWord(5, 2);
    Field(m);
    EXPECT_EQ(Count("ALARM - Freeze on local material"), 2);
}

TEST_F(MonitoringTest, StepProfileMarkersWrapAndExceed)
{
    CMonitoring m(true);
    Running(m);
    // FillItLine takes the line first and the step second. The exclusion counter shows the last
    // step as 5000 plus its number, even for a step that is otherwise ignored.
    m.fieldCount = 1;
    for (unsigned short s = 0; s <= 7; ++s) {
        m.FillItLine(static_cast<unsigned short>(10 + s), s);
    }
    EXPECT_EQ(GL_InterruptExclusionCounter_U32, 5007u);
    m.FillItLine(90, 8);
    m.FillItLine(300, 19);
    m.FillItLine(10, 20); // wrapped into the next field: 10 + 312
    EXPECT_EQ(m.line[20], 322u);
    // The delta is taken from the corrected line: 322 - 300 = 22. Without the correction, step 20
    // would seem to come before step 19.
    EXPECT_EQ(m.delta[20], 22u);
    EXPECT_EQ(m.irqExceedCount, 1u);
    EXPECT_EQ(Count("ALARM - IRQ exit line exceed            - Row 20 - 322 > 312"), 1);
    m.FillItLine(5, 8); // the start of the send-command work is never corrected
    EXPECT_EQ(m.line[8], 5u);
    m.FillItLine(20, 51);
    EXPECT_EQ(GL_InterruptExclusionCounter_U32, 5051u);
    EXPECT_EQ(m.irqExceedCount, 1u); // one per field
    m.FillItLine(1, 200);            // ignored, but the marker moves
    EXPECT_EQ(GL_InterruptExclusionCounter_U32, 5200u);

    // From step 40 on, a step-40 delta at or above the threshold raises no alarm.
    struct Case {
        unsigned delta40;
        int alarms;
    };
    for (const Case c : {Case{64, 1}, Case{65, 0}}) {
        g_logs.clear();
        m.exceedLatch = false;
        m.FillItLine(100, 39);
        m.FillItLine(static_cast<unsigned short>(100 + c.delta40), 40);
        m.FillItLine(static_cast<unsigned short>(100 + c.delta40 + 250), 41);
        EXPECT_EQ(Count("IRQ exit line exceed"), c.alarms) << c.delta40;
        EXPECT_EQ(m.FilterIrqExceed(0, 41), c.alarms == 0);
    }
    // Without keepZeroLines a step at line 0 is not measured.
    CMonitoring z(false);
    z.fieldCount = 1;
    z.FillItLine(50, 3);
    z.FillItLine(0, 3);
    EXPECT_EQ(z.maxLine[3], 0u);
}

TEST_F(MonitoringTest, AlarmQueueHoldsTwentyTwoAndNeverIndexesOutside)
{
    CMonitoring m(true);
    Running(m);
    // Valid alarm numbers run from 1 to 21. The values just outside and the very large ones are
    // logged as unknown and leave the queue empty.
    for (unsigned n : {0u, 22u, 23u, 1000u, 0xFFFFFFFFu}) {
        m.SendAlarm(static_cast<MON_ALARM_TYPES>(n), "x");
    }
    EXPECT_EQ(Count("Unknown alarm"), 5);
    EXPECT_EQ(m.alarmQueue[0], 0u);
    for (unsigned n = 1; n <= 21; ++n) {
        m.SendAlarm(static_cast<MON_ALARM_TYPES>(n), "text");
    }
    m.SendAlarm(MON_ALARM_IRQ_EXCEED, "again");
    EXPECT_EQ(m.alarmQueue[21], 0u); // repeats keep one slot
    // Bits 1 to 21 are set, one for each queued alarm number; bit 0 stays unused.
    EXPECT_EQ(m.activeAlarms, 0x3FFFFEu);
    // Alarms leave in the order they came, and each removal moves the next one into slot 0.
    for (unsigned n = 1; n <= 21; ++n) {
        EXPECT_EQ(m.alarmQueue[0], n);
        m.DequeueAlarm();
    }
    EXPECT_EQ(m.activeAlarms, 0u);
    EXPECT_STREQ(m.alarmText[0], "");
    m.DequeueAlarm(); // empty: only zeros move
    EXPECT_EQ(m.alarmQueue[0], 0u);
    // Alarm mode 0: logged only, once-only alarms every time.
    m.Reset();
    m.alarmMode = 0;
    g_logs.clear();
    m.SetErrorFlag(true, 3, "a");
    m.SetErrorFlag(true, 3, "b");
    EXPECT_EQ(Count("Clip op timeout"), 2);
    EXPECT_EQ(m.alarmQueue[0], 0u);
    // Clearing an error drops its current flag but leaves the history bit, which is what keeps
    // once-only alarms quiet in alarm mode 1.
    m.SetErrorFlag(false, 3, "");
    EXPECT_FALSE(m.GetErrorFlag(3));
    EXPECT_TRUE(m.GetErrorFlagHist(3));
}

TEST_F(MonitoringTest, HundredWorstSerialTimings)
{
    CMonitoring m(true);
    // 151 is prime, so us * 37 modulo 151 gives each value from 1 to 150 once, in mixed order. The
    // hundred largest are 51 to 150, kept in rising order with the smallest at index 0.
    for (unsigned us = 1; us <= 150; ++us) {
        m.SerialMeasures((us * 37) % 151);
    }
    EXPECT_EQ(m.serialWorst[99], 150u);
    EXPECT_EQ(m.serialWorst[0], 51u);
    for (int i = 1; i < 100; ++i) {
        EXPECT_LT(m.serialWorst[i - 1], m.serialWorst[i]);
    }
    // Smaller than the least value kept, so it must not push anything out.
    m.SerialMeasures(10);
    EXPECT_EQ(m.serialWorst[0], 51u);
}

TEST_F(MonitoringTest, LockCountsEntriesAndExits)
{
    CMonitoring m(true);
    GL_pMonitoring_O = &m;
    // Taken as a starting point because only the change matters. The lock is entered twice,
    // nested, yet the pair counts as one entry and one exit.
    const std::uint32_t before = m.lockEntries;
    ZoltDisableInterrupt(__FILE__, __LINE__);
    ZoltDisableInterrupt(__FILE__, __LINE__);
    ZoltEnableInterrupt(__FILE__, __LINE__);
    ZoltEnableInterrupt(__FILE__, __LINE__);
    EXPECT_EQ(m.lockEntries - before, 1u);
    EXPECT_EQ(m.lockExits, m.lockEntries);
}

TEST_F(MonitoringTest, ReportEveryFifteenMinutesOfFieldsAndRotation)
{
    TestRoot root;
    CMonitoring m(true);
    Running(m);
    // 50 fields a second for 900 seconds is 45,000. Exactly that many writes no report; one more
    // writes it and sets the count back to zero.
    m.sendCmdCount = 50 * 900;
    m.BgTask();
    EXPECT_TRUE(TestRoot::Read(root.Log("monitoring.log")).empty());
    m.sendCmdCount = 50 * 900 + 1;
    m.SerialMeasures(42);
    m.BgTask();
    EXPECT_EQ(m.sendCmdCount, 0u);
    const std::string text = TestRoot::Read(root.Log("monitoring.log"));
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the file.
    EXPECT_EQ(text.rfind("\r\n" + std::string(100, '-') + "\r\n\r\nMonitoring\r\n", 0), 0u);
    EXPECT_NE(text.find("Tavrolix Version : "), std::string::npos);
    EXPECT_NE(text.find("Extracting File\r\n"), std::string::npos);
    EXPECT_NE(text.find("SDTI          light      / heavy        : Not connected\r\n"), std::string::npos);
    EXPECT_NE(text.find("Blk Start  :  000       000       ---       ---\r\n"), std::string::npos);
    EXPECT_EQ(Count("   01 : 0042 us"), 1);

    // Exactly the limit: appended with the separator; one byte more: rotated.
    TestRoot::Write(root.Log("monitoring.log"), std::string(5242880, 'x'));
    m.Write2File(0, true);
    EXPECT_EQ(TestRoot::Read(root.Log("monitoring.log")).substr(5242880, 4), "\r\n--");
    TestRoot::Write(root.Log("monitoring.log"), std::string(5242881, 'y'));
    m.Write2File(0, true);
    EXPECT_EQ(TestRoot::Read(root.Log("monitoring.bak")).size(), 5242881u);
    const std::string fresh = TestRoot::Read(root.Log("monitoring.log"));
    // After a rotation the new file starts with the title itself, without the separator that
    // opened the first report above.
    EXPECT_EQ(fresh.rfind("Monitoring\r\n", 0), 0u);
    EXPECT_NE(fresh.find("Exiting Tavrolix\r\n"), std::string::npos);
}

} // namespace

}  // namespace MonitoringTestsCases
}  // namespace
