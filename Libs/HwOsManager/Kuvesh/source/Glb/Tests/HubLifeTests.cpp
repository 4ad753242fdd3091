// The hub's construction, configuration step and destruction on the
// simulated board: what each video standard, storage kind and codec
// interface builds and logs, the identity read from the PC board's DMI
// texts, the configuration step's caches, a UDP port already taken, the
// hooks and the shared memory installed and removed, everything deleted
// but the gigabit downloader, and a module that fails at start.
#include "HubFixture.h"

#include <BrzBase.h>
#include <BrzDisk.h>
#include <BrzGbe.h>
#include <BrzMonitoring.h>
#include <FeedMonitoringManagement.h>
#include <IoGlk.h>
#include <Monitoring.h>
#include <MorbHooks.h>
#include <Qrv/Sim/ConfigurationService.hpp>
#include <Sim/MicrocodeStorage.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>
#include <SysLogCapture.h>
#include <TimePointHandler.h>
#include <VcodecsManagement.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HubLifeTestsCases {

namespace {

using namespace HubTest;
using SysLogCapture::DrainLog;

// Keeps the texts logged on channel 65 in their order and drops the channel number. A text logged
// on another channel is left out, so a search in the result fails for it.
std::vector<std::string> Channel65(const SysLogCapture::Lines& lines)
{
    std::vector<std::string> out;
    for (const auto& [channel, text] : lines)
        if (channel == 65)
            out.push_back(text);
    return out;
}

// Matches a piece of a line, not the whole of it. The leading spaces in the searched texts count,
// and an empty list gives false.
bool Has(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class HubLife : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        // Throws away what was logged during the fixture's own setup, so the first drain in a test
        // begins with what that test caused.
        DrainLog();
    }
    // Puts a file where the hub finds it under the test's root. The path must start with a slash
    // and is joined as a string, because the path operator / would drop the root before an
    // absolute path. The stream is a temporary, so the file is written and closed when the call
    // returns.
    void WriteRooted(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = root + path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
};

// One value of the video standard parameter and what the hub must make of it. A rate is a
// fraction: 60000 over 1001 is about 59.94 fields per second.
struct StandardRow {
    unsigned standard;
    Qrv::TimePoints::Rate rate;
    const char* banner; // null: no video line
    unsigned linesPerField;
};

TEST_F(HubLife, VideoStandardSetsRateBannerAndLines)
{
    // Standard 0 alone runs at 50 fields per second. The other three share one rate and one line
    // count, and 3 differs from 1 and 2 only in logging no banner.
    const StandardRow rows[] = {
        {0, {50, 1}, "  Config Video PAL", 312},
        {1, {60000, 1001}, "  Config Video NTSC", 262},
        {2, {60000, 1001}, "  Config Video NTSC", 262},
        {3, {60000, 1001}, nullptr, 262},
    };
    for (const StandardRow& row : rows) {
        SCOPED_TRACE(row.standard);
        MakeConfig({.storage = {}, .vp4z = false, .values = {{CFG_PARAM_VIDEO_STANDARD, row.standard}}});
        Build();
        const auto lines = Channel65(DrainLog());
        EXPECT_EQ(Qrv::Tavrolix::TimePoints::TimePointHandler::Instance().GetRate(), row.rate);
        EXPECT_TRUE(Has(lines, "Creation de l'application : "));
        EXPECT_TRUE(Has(lines, "Linux kernel version      : "));
        // For standard 3 the null banner makes both expected values false, so neither text may
        // appear. For 1 and 2 the first is false and the second true, so the wrong banner is
        // caught as well as a missing one.
        EXPECT_EQ(Has(lines, "  Config Video PAL"), row.banner != nullptr && row.standard == 0);
        EXPECT_EQ(Has(lines, "  Config Video NTSC"), row.banner != nullptr && row.standard != 0);
        EXPECT_TRUE(Has(lines, "  Mode HD") || Has(lines, "  Mode SD"));
        EXPECT_EQ(hub->UartManager()->LinesPerField(), row.linesPerField);
        // 80 ms is four fields of 20 ms. 68 ms is a little over four fields at the other rate, 4 x
        // 16.68 = 66.7 ms.
        EXPECT_EQ(hub->ProcessRT()->WaitLimitMs(), row.standard == 0 ? 80u : 68u);
        // The hub goes before the next row changes the configuration, so each row is read by a
        // newly built one.
        hub.reset();
    }
}

TEST_F(HubLife, StorageKindChoosesDiskModuleOrRefreshThread)
{
    // The storage unit of kind 2 and its link check answer on the board network.
    Sim::PeerBoards::StorageUnitBoard unit;
    ASSERT_GT(unit.Start(QRV::SockApi::Endpoint("tcp://" + BoardAddress(3) + ":7000")), 0);
    AnswerLinkCheck(3);
    // The storage-array board's microcode answers the disk module's version.
    auto storagePeer = Sim::StoragePeer::Attach(microcode);
    // The parentheses matter: this is fifteen bytes of value 1, where braces would give two bytes,
    // 15 and 1.
    storagePeer->SetVersion(std::vector<std::uint8_t>(15, 1));
    struct Row {
        int storage;
        bool disk;
        bool refresh;
    } const rows[] = {{1, true, false}, {2, false, true}, {0, false, false}, {3, false, false}};
    // The disk module and the refresh thread exclude each other: kind 1 has the first, kind 2 the
    // second. Kinds 0 and 3 have neither, and both board flags stay false for them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.storage);
        MakeConfig({.storage = static_cast<Hardware::Storage>(row.storage), .vp4z = false, .values = {}});
        Build();
        EXPECT_EQ(hub->BrzDisk() != nullptr, row.disk);
        EXPECT_EQ(hub->StorageRefreshRunning(), row.refresh);
        EXPECT_EQ(hub->IsSTrvBoard(), row.storage == 1);
        EXPECT_EQ(hub->IsYQ4Board(), row.storage == 2);
        EXPECT_EQ(Has(Channel65(DrainLog()), "Automatic date and time update on YQ4 enabled"), row.storage == 2);
        hub.reset(); // joins the refresh thread
    }
}

TEST_F(HubLife, WithoutIpCodecsOnlyCodecManagementAndTemperatures)
{
    // With the dual mode at 0 the two PTP grabbers and the feed monitoring are not built, so no
    // configuration service is needed here. With 7, as in the tests below, they are.
    MakeConfig({.storage = {}, .vp4z = false, .values = {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}}});
    Build();
    EXPECT_NE(CVcodecsManagement::Instance(), nullptr);
    EXPECT_NE(CTemperaturesMonitoring::Instance(), nullptr);
    EXPECT_EQ(PTPClockGrabber::Instance(), nullptr);
    EXPECT_EQ(PTPSynchronizationMetadatasGrabber::Instance(), nullptr);
    EXPECT_EQ(CFeedMonitoringManagement::Instance(), nullptr);
    // These instances are reached through static functions, so one left behind would be seen by
    // the next hub in the process. Both must read null once the hub is gone.
    hub.reset();
    EXPECT_EQ(CVcodecsManagement::Instance(), nullptr);
    EXPECT_EQ(CTemperaturesMonitoring::Instance(), nullptr);
}

// The running IP configuration is one per process, bound on first use.
bool g_runningConfigurationBound = false;

// Needs a process in which no running IP configuration was bound yet. In declaration order it runs
// before the test that binds one; in a repeated or shuffled run it may come later, and is then
// skipped.
TEST_F(HubLife, AModuleThatFailsAtStartReachesTheCallerWithNothingLeft)
{
    // IP codecs, but no running IP configuration for the feed monitoring.
    if (g_runningConfigurationBound)
        GTEST_SKIP() << "this process already has a running IP configuration";
    MakeConfig({.storage = {}, .vp4z = false, .values = {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7}}});
    // Taken before the build, so the check after the failure compares with this count and does not
    // depend on what earlier tests left.
    const std::uint16_t modules = cBrzBase::NbInst;
    try {
        Build();
        ADD_FAILURE() << "no exception";
    } catch (const GlbStartError& e) {
        EXPECT_EQ(e.Module(), "CFeedMonitoringManagement");
        // Searching backwards from position 0 can only match at the start, so this asks that the
        // message begin with the module's name.
        EXPECT_EQ(std::string(e.what()).rfind("CFeedMonitoringManagement: ", 0), 0u) << e.what();
    }
    // C++ runs no destructor for an object whose constructor threw. Whatever was built before the
    // failing module must therefore be undone by the construction itself, which the null globals
    // and the module count below show.
    EXPECT_EQ(hub, nullptr);
    EXPECT_EQ(GL_pMonitoring_O, nullptr);
    EXPECT_EQ(GL_pMorbServer_O, nullptr);
    EXPECT_EQ(GL_pProcessRT_O, nullptr);
    EXPECT_EQ(GL_pProcessClocked_O, nullptr);
    EXPECT_EQ(GL_pDspUartManager_O, nullptr);
    EXPECT_EQ(CVcodecsManagement::Instance(), nullptr);
    EXPECT_EQ(PTPClockGrabber::Instance(), nullptr);
    EXPECT_EQ(cBrzBase::NbInst, modules);
    // A hub can be built again afterwards.
    MakeConfig({.storage = {}, .vp4z = false, .values = {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}}});
    Build();
    EXPECT_NE(GL_pMonitoring_O, nullptr);
}

TEST_F(HubLife, WithIpCodecsThePtpAndFeedModulesToo)
{
    // Set before the service starts, so the failing-start test is skipped afterwards even if this
    // test stops halfway.
    g_runningConfigurationBound = true;
    // The running IP configuration comes from the configuration service.
    Qrv::Sim::ConfigurationService service(
        {root + "/tmp/configuration.ipc", root + "/tmp/configuration_events.ipc", ""});
    // The service must answer before the hub is built, because the feed monitoring module fails at
    // its start without a running configuration.
    service.Start();
    MakeConfig({.storage = {}, .vp4z = false, .values = {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7}}});
    Build();
    EXPECT_NE(CVcodecsManagement::Instance(), nullptr);
    EXPECT_NE(PTPClockGrabber::Instance(), nullptr);
    EXPECT_NE(PTPSynchronizationMetadatasGrabber::Instance(), nullptr);
    EXPECT_NE(CFeedMonitoringManagement::Instance(), nullptr);
    EXPECT_NE(CTemperaturesMonitoring::Instance(), nullptr);
    // The hub is destroyed here while the service, a local of this test, is still alive.
    hub.reset();
    EXPECT_EQ(PTPClockGrabber::Instance(), nullptr);
    EXPECT_EQ(CFeedMonitoringManagement::Instance(), nullptr);
}

// The texts of the three files and the identity expected from them. A null file is absent while an
// empty string makes an empty file; for the BIOS both end as "Unknown".
struct DmiRow {
    const char* name;
    const char* boardVendor; // null: file missing
    const char* sysVendor;   // null: file missing
    const char* bios;        // null: file missing
    const char* vendorText;
    const char* biosText;
};

TEST_F(HubLife, IdentityFromTheBoardsDmiTexts)
{
    // A known maker is replaced by its short name, and another vendor is kept as read with its
    // newline. The "To be filled" text sends the search on to the system vendor: a known one gives
    // its name, another gives "Unknown", and a missing file leaves the text empty.
    const DmiRow rows[] = {
        {"congatec", "congatec AG\n", nullptr, "1.23\n", "Congatec", "1.23\n"},
        {"adlink", "To be filled by O.E.M.\n", "ADLINK Technology\n", "", "ADLINK", "Unknown"},
        {"to be filled, other", "To be filled by O.E.M.\n", "Someone\n", nullptr, "Unknown", "Unknown"},
        {"to be filled, no system file", "To be filled by O.E.M.\n", nullptr, nullptr, "", "Unknown"},
        {"other vendor as read", "Maker Inc.\n", nullptr, "X\n", "Maker Inc.\n", "X\n"},
        {"missing files", nullptr, nullptr, nullptr, "Unknown", "Unknown"},
    };
    const std::string dir = "/sys/devices/virtual/dmi/id/";
    for (const DmiRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this a row with a null file would still find the one the row before it wrote.
        std::filesystem::remove_all(root + dir);
        if (row.boardVendor != nullptr)
            WriteRooted(dir + "board_vendor", row.boardVendor);
        if (row.sysVendor != nullptr)
            WriteRooted(dir + "sys_vendor", row.sysVendor);
        if (row.bios != nullptr)
            WriteRooted(dir + "bios_version", row.bios);
        Build();
        EXPECT_STREQ(hub->BoardVendor(), row.vendorText);
        EXPECT_STREQ(hub->BiosVersion(), row.biosText);
        EXPECT_GT(std::strlen(hub->KernelRelease()), 0u);
        EXPECT_LE(std::strlen(hub->KernelRelease()), 32u);
        hub.reset();
    }
    // A vendor line longer than the text keeps its first 78 characters.
    WriteRooted(dir + "board_vendor", std::string(200, 'v') + "\n");
    Build();
    // The newline after the 200 letters falls beyond the cut, so the text ends on a letter.
    EXPECT_EQ(std::string(hub->BoardVendor()), std::string(78, 'v'));
}

TEST_F(HubLife, ConfigurationStepAppliesOnceThenOnlyChanges)
{
    MakeConfig({.storage = {}, .vp4z = false, .values = {{CFG_PARAM_LIPSYNC_VALUE, 3}, {CFG_PARAM_SYNC_MODE, 1}}});
    Build();
    DrainLog();
    // -1 stands for no value applied yet. It differs from the configured 3, so the first step has
    // something to apply.
    EXPECT_EQ(hub->m_LipSync_S16, -1);
    hub->setModuleConfig(true);
    auto lines = Channel65(DrainLog());
    EXPECT_TRUE(Has(lines, "  LipSync 3"));
    EXPECT_TRUE(Has(lines, "  SynchronizedInput 1"));
    // Nothing changed in the configuration, so neither pass may log the values again.
    for (int i = 0; i < 2; ++i) {
        hub->setModuleConfig(false);
        lines = Channel65(DrainLog());
        EXPECT_FALSE(Has(lines, "LipSync")) << i;
        EXPECT_FALSE(Has(lines, "SynchronizedInput")) << i;
    }
    // Only this value moves, from 3 to 5. The other line must stay away, which shows that each
    // value is compared with its own cache.
    Set(CFG_PARAM_LIPSYNC_VALUE, 5);
    hub->setModuleConfig(false);
    lines = Channel65(DrainLog());
    EXPECT_TRUE(Has(lines, "  LipSync 5"));
    EXPECT_FALSE(Has(lines, "SynchronizedInput"));
}

TEST_F(HubLife, UdpPortInUseIsLoggedAndTheHubGoesOn)
{
    const int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    // The port stays 0 from the braces, so bind picks a free one. The getsockname call then reads
    // it back, in network byte order.
    a.sin_family = AF_INET;
    inet_pton(AF_INET, BoardAddress(1).c_str(), &a.sin_addr);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &length);
    const unsigned port = ntohs(a.sin_port);
    CGlb::ProcessSettings().UdpLocalPort = port;
    // The blocker keeps the port for the whole build. Closed any earlier, it would let the hub
    // open the port and there would be no failure to see.
    Build();
    ::close(blocker);
    EXPECT_EQ(hub->UdpExchange(), nullptr);
    EXPECT_TRUE(Has(Channel65(DrainLog()), "Could not create UDP listener/sender on port " + std::to_string(port)));
    EXPECT_EQ(GL_pGlb_O, hub.get());
    // The runtime still works without it.
    hub->setModuleConfig(true);
    // One work called directly on the test's thread, without starting the real-time thread, so
    // exactly one blanking is counted.
    hub->ProcessRT()->RTIntrWork(false);
    EXPECT_EQ(hub->BlankingCount(), 1u);
}

TEST_F(HubLife, DestructionDeletesWhatItOwnsAndKeepsTheDownloader)
{
    // Both counts are taken before the build and compared again after the destruction, so
    // instances from elsewhere in the process do not matter.
    const std::uint16_t modules = cBrzBase::NbInst;
    const std::uint16_t outputs = CIODetect::S_NbIODetectInstance_U16;
    Build();
    EXPECT_EQ(GL_pGlb_O, hub.get());
    EXPECT_NE(GL_pMonitoring_O, nullptr);
    EXPECT_NE(GL_pMorbServer_O, nullptr);
    EXPECT_NE(GL_pProcessRT_O, nullptr);
    EXPECT_NE(GL_pProcessClocked_O, nullptr);
    ASSERT_NE(GL_pDspUartManager_O, nullptr);
    // The serial thread already runs after construction. The real-time and clocked ones do not, as
    // nothing has called startIntr or startClocked.
    EXPECT_TRUE(GL_pDspUartManager_O->Started());
    EXPECT_TRUE(GL_pDspUartManager_O->IsThreadRunning());
    EXPECT_FALSE(GL_pProcessRT_O->IsThreadRunning());
    EXPECT_FALSE(GL_pProcessClocked_O->IsThreadRunning());
    ASSERT_NE(GL_pTheGbeDownloader_O, nullptr);
    EXPECT_GT(cBrzBase::NbInst, modules);
    EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, outputs + 2);
    // The "Syslog Messages" and "DataSaveGrp" pages are the hub's.
    EXPECT_EQ(CDebug::Screen(0, 15, 1), static_cast<CDebug*>(hub.get()));
    EXPECT_EQ(CDebug::Screen(1, 15, 7), static_cast<CDebug*>(hub.get()));
    // The microcode was stopped (command 23) while the hub was built.
    const auto commands = ZoneZeroCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), 23), commands.end());

    // Kept aside to show after the destruction that the global still holds this same object.
    CBrzGbeDownloader* downloader = GL_pTheGbeDownloader_O;
    hub.reset();
    EXPECT_EQ(GL_pMonitoring_O, nullptr);
    EXPECT_EQ(GL_pMorbServer_O, nullptr);
    EXPECT_EQ(GL_pProcessRT_O, nullptr);
    EXPECT_EQ(GL_pProcessClocked_O, nullptr);
    EXPECT_EQ(GL_pDspUartManager_O, nullptr);
    EXPECT_EQ(cBrzBase::NbInst, modules);
    EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, outputs);
    EXPECT_EQ(CDebug::Screen(0, 15, 1), nullptr);
    EXPECT_EQ(CDebug::Screen(1, 15, 7), nullptr);
    EXPECT_EQ(GL_pTheGbeDownloader_O, downloader);
    EXPECT_EQ(GL_pGlb_O, nullptr);
    // The command timing log was written on the way out.
    EXPECT_TRUE(std::filesystem::exists(root + "/mnt/APPS/data/log/timings_uCode.log"));
    // A new hub replaces the downloader the old one left.
    Build();
    EXPECT_NE(GL_pTheGbeDownloader_O, nullptr);
}

TEST_F(HubLife, RemoteAccessHookAndSnmpInstalledThenRemoved)
{
    Build();
    MORB_IPADDRESS address{};
    // Plays the server's part by calling the installed hook with the hub, which must pass it on to
    // the counter.
    MorbNotifyTcpClientDisconnected(hub.get(), address);
    EXPECT_EQ(hub->disconnected.load(), 1u);
    EXPECT_NE(GL_pSnmpVarLayout_X.load(), nullptr);
    hub.reset();
    EXPECT_EQ(GL_pSnmpVarLayout_X.load(), nullptr);
    Build();
    MorbNotifyTcpClientDisconnected(hub.get(), address);
    // The second hub counts from zero, so 1 means that its build installed the hook again and that
    // one call reached it once.
    EXPECT_EQ(hub->disconnected.load(), 1u);
}

} // namespace

}  // namespace HubLifeTestsCases
}  // namespace
