// The hub's background pass: its steps in order with their markers, the
// statistics reset at field 700, an owner mark left behind, the boards' date
// and time, the microcode debug data wanted or not, the temperatures, the
// switch ports and the storage refresh thread.
#include "ProbeHub.h"

#include <BrzBase.h>
#include <Core/System/Os/RootedPath.h>
#include <Debug.h>
#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/ProcessRT.h>
#include <Qrv/Tavrolix/SystemTools/Net/Network.h>
#include <QrvTest/IpcPrefix.h>
#include <QrvTest/TempFolder.h>
#include <RTMonitoring.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>
#include <Switch/Kj3pSwitch.h>
#include <UcodeApiSystemRecords.h>
#include <TimeMeasure.h>
#include <TscTimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BgTaskTestsCases {

using namespace std::chrono_literals;
using HubTest::ProbeFixture;
using HubTest::ProbeHub;
using HubTest::Selection;
using Network = Qrv::Tavrolix::SystemTools::Net::Network;

namespace {

// The toolbox the Kj3p switch asks, answering every configuration read and
// keeping the six port bytes of a shared RAM window of its own.
class FakeSwitchDriver : public Qrv::HwOsManager::IBrzDrv {
public:
    int GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS*) override { return 0; }
    int GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* config, KJ3P_SWITCH_INFO) override
    {
        std::memset(config, 0, sizeof *config);
        return 0;
    }
    int SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG*) override { return 0; }
    int RestoreSwitchDefaultConfiguration() override { return 0; }
    int StartStopSwitchMonitoring(bool) override { return 0; }
    int SwitchDownloadFile(FILE*, unsigned, ProgressCallback) override { return 0; }
    int ResetSwitch() override { return 0; }
    volatile std::uint8_t* ComRam() override { return window; }
    // Runs inside the hub's reads of the port flags.
    std::uint8_t window[0x8000] = {};
};

// A Kj3p switch of the process's network settings driven by the fake, with
// the port-up bytes given (physical ports 0 to 5: Zolt, Vp4, QrvLnk, PC LAN
// 1, PC LAN 2, microcode).
class SwitchPorts {
public:
    SwitchPorts() : driver(std::make_shared<FakeSwitchDriver>())
    {
        Qrv::HwOsManager::Kj3pSwitch::SetTestDriver(driver);
        Network::GetInstance().SetSwitchType(Network::Kj3p);
        Network::GetInstance().GetSwitch()->ReadConfiguration(false);
    }
    ~SwitchPorts()
    {
        Qrv::HwOsManager::Kj3pSwitch::SetTestDriver(nullptr);
        Network::GetInstance().SetSwitchType(Network::Kj3p);
    }
    void Set(std::initializer_list<unsigned> upPorts)
    {
        std::memset(driver->window + Qrv::HwOsManager::Kj3pSwitch::PortUpOffset, 0, 6);
        for (unsigned p : upPorts)
            driver->window[Qrv::HwOsManager::Kj3pSwitch::PortUpOffset + p] = 1;
        Network::GetInstance().GetSwitch()->ReadUpState(false);
    }
    std::shared_ptr<FakeSwitchDriver> driver;
};

void WriteRooted(const std::string& path, const std::string& text)
{
    const std::filesystem::path file = Jvx::Os::RootedPath(path.c_str());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

const char* const TemperatureFiles[7] = {
    "/sys/class/hwmon/hwmon0/temp1_input", "/sys/class/hwmon/hwmon0/temp2_input",
    "/sys/class/hwmon/hwmon0/temp3_input", "/sys/class/hwmon/hwmon0/temp4_input",
    "/sys/class/hwmon/hwmon0/temp5_input", "/sys/class/hwmon/hwmon1/temp1_input",
    "/sys/class/hwmon/hwmon1/temp2_input"};

void WriteTemperatures(const int (&values)[7])
{
    for (int i = 0; i < 7; ++i)
        WriteRooted(TemperatureFiles[i], std::to_string(values[i]) + "\n");
}

} // namespace

class BgTask : public ProbeFixture {};

TEST_F(BgTask, StepsRunInOrderBetweenTheirMarkers)
{
    ProbeHub& h = BuildProbe();
    // The time measure records the labels of the steps in the order met.
    CTimeMeasure measure;
    measure.ecranKey('O');
    ASSERT_TRUE(measure.Measuring());
    CTimeMeasure* const previous = gpMeasure;
    gpMeasure = &measure;
    ASSERT_EQ(CProcessRT::S_NumIntr_i, 0);
    measure.startBkg("BgTask", true);
    const auto passes = h.m_Stats.BgPassesTotal_U64.load();
    h.bgTask();
    measure.endBkg();
    gpMeasure = previous;

    EXPECT_EQ(h.m_Stats.BgPassesTotal_U64.load(), passes + 1);
    EXPECT_GE(h.m_Stats.BgPasses_U32.load(), 1u);
    EXPECT_EQ(Qrv::Tavrolix::Monitoring::RTMonitoring::S_DebugMemoryBgTask2_c, '@');

    std::vector<std::string> labels;
    const auto& table = measure.Background();
    for (int i = 0; i < table.count; ++i) {
        const std::string name = table.records[i].name;
        if (name == "CMorbServer::bgTask" || name == "CMonit::bgTask" || name == "DSG::bgTask" ||
            name.rfind("CGlb::", 0) == 0)
            labels.push_back(name);
    }
    const std::vector<std::string> expected = {"CMorbServer::bgTask", "CMonit::bgTask",        "DSG::bgTask",
                                               "CGlb::others",        "CGlb::Thumbnail",       "CGlb::FetchUCodeData",
                                               "CGlb::Temperatures"};
    EXPECT_EQ(labels, expected);
}

TEST_F(BgTask, StatisticsAreResetOnlyWhileTheBlankingCountIs700)
{
    ProbeHub& h = BuildProbe();
    for (std::uint32_t count : {699u, 700u, 701u, 700u}) {
        h.m_BlankingCount_U32 = count;
        h.m_Stats.CountersReset_B = false;
        cBrzBase::S_mpCommandsProcessTimeMax_U32[0x21] = 10;
        h.bgTask();
        const bool reset = count == 700;
        EXPECT_EQ(h.m_Stats.CountersReset_B.load(), reset) << count;
        EXPECT_EQ(cBrzBase::S_mpCommandsProcessTimeMax_U32[0x21], reset ? 0u : 10u) << count;
    }
}

// A mark left behind by a holder that ended without clearing it (nobody
// holds the lock): counted once by its owner, the serial thread's apart from
// any other, with the last one seen, and cleared.
TEST_F(BgTask, AnOwnerMarkLeftBehindIsCountedOnceByItsOwner)
{
    ProbeHub& h = BuildProbe();
    struct Step {
        std::uint32_t mark;
        std::uint32_t serial, other, lastSerial, lastOther;
    } const steps[] = {{0, 0, 0, 0, 0}, {2, 1, 0, 2, 0}, {5051, 1, 1, 2, 5051}, {1, 1, 2, 2, 1}, {2, 2, 2, 2, 1}};
    for (const Step& s : steps) {
        GL_InterruptExclusionCounter_U32 = s.mark;
        for (int pass = 0; pass < 2; ++pass) {
            h.bgTask();
            EXPECT_EQ(h.m_Stats.ExclusionErrors_U32[2].load(), s.serial) << s.mark << " pass " << pass;
            EXPECT_EQ(h.m_Stats.ExclusionErrors_U32[3].load(), s.other) << s.mark << " pass " << pass;
            EXPECT_EQ(h.m_Stats.ExclusionLastMark_U32[2].load(), s.lastSerial) << s.mark;
            EXPECT_EQ(h.m_Stats.ExclusionLastMark_U32[3].load(), s.lastOther) << s.mark;
            EXPECT_EQ(GL_InterruptExclusionCounter_U32, 0u) << s.mark;
        }
    }
}

TEST_F(BgTask, DebugKeysCountPassesAndSlowThemDown)
{
    ProbeHub& h = BuildProbe();
    h.m_SchedulingItCpt_U32 = 0;
    h.m_SchedulingFlag_U32 = 0x1; // as built: bit 3 clear
    h.bgTask();
    EXPECT_EQ(h.m_SchedulingItCpt_U32.load(), 0u);
    h.m_SchedulingFlag_U32 = 0x9;
    for (int i = 0; i < 3; ++i)
        h.bgTask();
    EXPECT_EQ(h.m_SchedulingItCpt_U32.load(), 3u);

    // The counter in nanoseconds, as the preset frequency says it runs.
    CTscTimer::SetCounter([]() -> std::uint64_t {
        return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    });
    h.m_SchedulingFlag_U32 = 0x1;
    h.m_BgTaskDelayUs_U32 = 30000;
    const auto start = std::chrono::steady_clock::now();
    h.bgTask();
    const auto took = std::chrono::steady_clock::now() - start;
    h.m_BgTaskDelayUs_U32 = 0;
    CTscTimer::SetCounter(nullptr);
    EXPECT_GE(took, 30ms);
}

TEST_F(BgTask, DateAndTimeGoToTheBoardsWhenForcedAndEvery1800Seconds)
{
    ProbeHub& h = BuildProbe();
    auto sent = [&] {
        h.bgTask();
        return Count(Logged(), "Send date/time to boards");
    };
    EXPECT_EQ(sent(), 0);
    ticks.AdvanceSeconds(1000);
    h.m_ForceDateTime_B = true;
    EXPECT_EQ(sent(), 1);
    EXPECT_FALSE(h.m_ForceDateTime_B.load());
    EXPECT_EQ(sent(), 0);
    ticks.AdvanceSeconds(1799); // the next send comes 1,800 s after the forced one
    EXPECT_EQ(sent(), 0);
    ticks.AdvanceSeconds(2);
    EXPECT_EQ(sent(), 1);
    EXPECT_EQ(sent(), 0);
}

TEST_F(BgTask, MicrocodeDebugDataAreReadOnlyForScreensThatShowThem)
{
    ProbeHub& h = BuildProbe();
    Selection keep;
    Selection::Select(false, 0, 0, 0);
    h.bgTask(); // whatever an earlier pass left
    Logged();
    struct Row {
        bool on;
        unsigned type, category, number;
        bool wanted;
    } const rows[] = {
        {true, 7, 3, 2, true},    // a gigabit page
        {true, 0, 15, 1, false},  // "Syslog Messages"
        {true, 0, 15, 14, false}, // "Performance Monitoring"
        {true, 0, 15, 0, true},   // "Interruptions"
        {true, 0, 2, 1, true},    // a microcode page
        {false, 7, 3, 2, false},  // the console shows no screen
        {true, 1, 15, 7, false},  // "DataSaveGrp"
        {true, 7, 0, 0, true},
        {true, 7, 0, 1, true},    // no change: nothing logged
    };
    bool active = false;
    for (const Row& r : rows) {
        Selection::Select(r.on, r.type, r.category, r.number);
        h.bgTask();
        const auto lines = Logged();
        const long on = Count(lines, "uCode debug data reading : active");
        const long off = Count(lines, "uCode debug data reading : inactive");
        EXPECT_EQ(on, r.wanted && !active ? 1 : 0) << r.type << "," << r.category << "," << r.number;
        EXPECT_EQ(off, !r.wanted && active ? 1 : 0) << r.type << "," << r.category << "," << r.number;
        active = r.wanted;
    }
    Selection::Select(false, 0, 0, 0);
    h.bgTask();
}

TEST_F(BgTask, TemperaturesAreLoggedWhenOneMovesMoreThanTwoDegrees)
{
    ProbeHub& h = BuildProbe();
    auto pass = [&](const int (&values)[7]) {
        WriteTemperatures(values);
        ticks.AdvanceSeconds(901);
        h.ZoltTemperatureMonitoring();
        return Logged();
    };
    pass({45000, 40000, 40000, 40000, 40000, 30000, 30000}); // whatever came before
    EXPECT_TRUE(pass({46999, 40000, 40000, 40000, 40000, 30000, 30000}).empty());
    EXPECT_TRUE(pass({45000, 40000, 40000, 40000, 40000, 30000, 31999}).empty());
    const auto lines = pass({47001, 40000, 40000, 40000, 40000, 30000, 30000});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ZOLT temperatures [ Cores ] 1: 47001 | 2: 40000 3: 40000 4: 40000 5: 40000");
    EXPECT_EQ(lines[1], "                  [ACPI TZ] 1: 30000   2: 30000");

    // Nothing is read before 900 s have passed.
    WriteTemperatures({60000, 40000, 40000, 40000, 40000, 30000, 30000});
    ticks.AdvanceSeconds(800);
    h.ZoltTemperatureMonitoring();
    EXPECT_TRUE(Logged().empty());
    ticks.AdvanceSeconds(101);
    h.ZoltTemperatureMonitoring();
    EXPECT_EQ(Logged().size(), 2u);

    // A file that goes away is not compared; its 0 is logged with the next change.
    std::filesystem::remove(Jvx::Os::RootedPath(TemperatureFiles[2]));
    ticks.AdvanceSeconds(901);
    h.ZoltTemperatureMonitoring();
    EXPECT_TRUE(Logged().empty());
    std::filesystem::remove(Jvx::Os::RootedPath(TemperatureFiles[0]));
    WriteRooted(TemperatureFiles[6], "36000 garbage after the token\n");
    ticks.AdvanceSeconds(901);
    h.ZoltTemperatureMonitoring();
    const auto moved = Logged();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], "ZOLT temperatures [ Cores ] 1:     0 | 2: 40000 3:     0 4: 40000 5: 40000");
    EXPECT_EQ(moved[1], "                  [ACPI TZ] 1: 30000   2: 36000");

    // A value no sensor gives is held at a billion, never overflowing the comparison.
    WriteRooted(TemperatureFiles[5], "-99999999999999\n");
    WriteRooted(TemperatureFiles[6], "99999999999999\n");
    ticks.AdvanceSeconds(901);
    h.ZoltTemperatureMonitoring();
    const auto wild = Logged();
    ASSERT_EQ(wild.size(), 2u);
    EXPECT_EQ(wild[1], "                  [ACPI TZ] 1:-1000000000   2:1000000000");
    ticks.AdvanceSeconds(901);
    h.ZoltTemperatureMonitoring();
    EXPECT_TRUE(Logged().empty());
}

TEST_F(BgTask, SwitchPortsAreLoggedWhenAFlagChanges)
{
    ProbeHub& h = BuildProbe();
    SwitchPorts ports;
    ports.Set({});
    ticks.AdvanceSeconds(2);
    h.KjxSwitchPortsMonitoring(); // whatever came before
    Logged();
    ports.Set({3}); // PC LAN 1
    h.KjxSwitchPortsMonitoring();
    EXPECT_TRUE(Logged().empty()) << "read again before 1 s";
    ticks.AdvanceSeconds(1);
    h.KjxSwitchPortsMonitoring();
    auto lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Switch ports : PCLan1[1] PCLan2[0] Vp4[0] UCode[0] QrvLnk[0] STRV[0] GV41[0] GV42[0]");
    EXPECT_EQ(lines[1], "               Zolt[0] ZoltPortCabled[0] DualPCLanEnabled[0] RedundancyEnabled[0]");
    ticks.AdvanceSeconds(1);
    h.KjxSwitchPortsMonitoring();
    EXPECT_TRUE(Logged().empty()) << "unchanged";
    ports.Set({0, 1, 5});
    ticks.AdvanceSeconds(1);
    h.KjxSwitchPortsMonitoring();
    lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Switch ports : PCLan1[0] PCLan2[0] Vp4[1] UCode[1] QrvLnk[0] STRV[0] GV41[0] GV42[0]");
    EXPECT_EQ(lines[1], "               Zolt[1] ZoltPortCabled[1] DualPCLanEnabled[0] RedundancyEnabled[0]");
    ports.Set({});
    ticks.AdvanceSeconds(1);
    h.KjxSwitchPortsMonitoring();
    Logged();
}

TEST_F(BgTask, StorageRefreshThreadStopsAndJoinsWithinABound)
{
    HubTest::ServerChoice choice;
    choice.storage = HubTest::Hardware::YQ4;
    MakeConfig(choice);
    CGlb::ProcessSettings().StorageRefreshPeriodMs = 20;
    Sim::PeerBoards::StorageUnitBoard unit;
    ASSERT_GT(unit.Start("tcp://" + BoardAddress(3) + ":7000"), 0);
    ProbeHub& h = BuildProbe();
    EXPECT_TRUE(h.StorageRefreshRunning());
    std::this_thread::sleep_for(100ms); // a few refreshes
    const auto start = std::chrono::steady_clock::now();
    hub.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// The first switch-port step compares with false: it logs when one of the
// flags is true and logs nothing when all are. The step's memory is the
// process's, so each case runs in a fresh process of its own.
TEST_F(BgTask, FirstSwitchPortStepLogsOnlyWhenAFlagIsTrue)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends without the fixture's teardown: its root, made in this
    // test's root, goes with it.
    const QrvTest::TemporaryFolderIn childRoots(root);
    for (const bool oneUp : {false, true}) {
        EXPECT_EXIT(
            {
                ProbeHub& h = BuildProbe();
                SwitchPorts ports;
                ports.Set(oneUp ? std::initializer_list<unsigned>{4} : std::initializer_list<unsigned>{});
                Logged();
                h.KjxSwitchPortsMonitoring();
                const auto lines = Logged();
                const bool expected =
                    oneUp ? lines.size() == 2 &&
                                lines[0] == "Switch ports : PCLan1[0] PCLan2[1] Vp4[0] UCode[0] QrvLnk[0] STRV[0] "
                                            "GV41[0] GV42[0]"
                          : lines.empty();
                hub.reset();
                // The child's own shared memories, made under its prefix:
                // it ends without the fixture's teardown.
                QrvTest::RemoveIpcObjects();
                std::_Exit(expected ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (oneUp ? "PC LAN 2 up" : "all down");
    }
}

}  // namespace BgTaskTestsCases
}  // namespace
