// The feed monitoring in the background task: the multiviewer's seamless
// status and the PTP frame rate published every three seconds on the device
// clock, against the simulated board, the multiviewer stand-in and the
// stand-in configuration service.
#include "CodecTestSupport.h"

#include <BrzMonitoring.h>
#include <FeedMonitoringManagement.h>
#include <SysLogCapture.h>
#include <SysLogServer.h>

#include <IPConfigurationBridge/CfgServerConfigurations.h>
#include <Qrv/Configuration/ConfigurationMerger.hpp>
#include <Qrv/Configuration/URI.hpp>
#include <Sim/PeerBoards/MultiviewerBoard.h>

#include <array>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FeedMonitoringTestsCases {

namespace {

using namespace CodecTest;
using Qrv::Tavrolix::Configuration::CfgServerConfigurations;
using Sim::PeerBoards::MultiviewerBoard;

// The log counts recorders from 0, these keys count inputs from 1: Recorder (0) in a log line
// belongs to input/1 here.
const std::string kRecorder1 = "IP/Multiviewer/input/1/video/videoPresence";
const std::string kRecorder2 = "IP/Multiviewer/input/2/video/videoPresence";
const std::string kStatusError = "[Error] in void CFeedMonitoringManagement::PublishMultiViewerIPVideoStatus() : ";
const std::string kFrameRateError = "[Error] in void CFeedMonitoringManagement::PublishPTPFrameRate() : ";

// The process's running IP configuration, opened on the program's service.
Qrv::Configuration::Configuration& Running()
{
    const char* current = std::getenv("QRV_ROOT");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = current != nullptr ? current : "";
    ::setenv("QRV_ROOT", ServiceEnvironment::Root().c_str(), 1);
    // The variable points at the service's root just for this call. Afterwards it is put back, and
    // a variable that was unset before is unset again rather than left empty.
    auto* merger = CfgServerConfigurations::GetUniqueRunningConfiguration();
    if (current != nullptr)
        ::setenv("QRV_ROOT", saved.c_str(), 1);
    else
        ::unsetenv("QRV_ROOT");
    return merger->GetConfiguration();
}

// Call it before Make() when the master module matters: the module takes that number at
// construction.
void SetRunning(bool multiviewerEnabled, int masterModule)
{
    auto& configuration = Running();
    configuration.GetBooleanParameter(Qrv::Configuration::URI("/multiviewers/enabled"))->SetValue(multiviewerEnabled);
    configuration.GetIntegerParameter(Qrv::Configuration::URI("/liveip/ptp/mastermodule"))->SetValue(masterModule);
}

// An editor source that fails by throwing, which makes the frame rate publication fail before the
// multiviewer is asked.
std::shared_ptr<Qrv::Monitoring::MonitoringEditor> NoEditor()
{
    throw std::runtime_error("The monitoring editor cannot be made");
}

class FeedMonitoringTest : public CodecFixture {
protected:
    void SetUp() override
    {
        CodecFixture::SetUp();
        SetRunning(true, 0);
        CFeedMonitoringManagement::SetMultiviewerEndpoint(
            {"127.0.0.1", static_cast<unsigned short>(multiviewer.Port()), 500});
        // Drops what the setup logged, so that a test's first Logged() starts from an empty log.
        SysLogCapture::DrainLog();
    }
    void TearDown() override
    {
        // The editor source, the module instances and the endpoint are static and outlive the
        // fixture object, so each is undone here to keep it from reaching the next test.
        CFeedMonitoringManagement::SetEditorSourceForTests(nullptr);
        CFeedMonitoringManagement::Shutdown();
        PTPSynchronizationMetadatasGrabber::Shutdown();
        CFeedMonitoringManagement::SetMultiviewerEndpoint({});
        CodecFixture::TearDown();
    }

    CFeedMonitoringManagement& Make()
    {
        // Init() makes the module if there is none and otherwise leaves the existing one, so a new
        // module needs a Shutdown() first.
        CFeedMonitoringManagement::Init();
        return *CFeedMonitoringManagement::Instance();
    }
    // Moves past the three seconds and runs the two passes that publish.
    void Cycle()
    {
        // The wait must be exceeded, not just reached, hence 3001 and not 3000. The first pass
        // only moves the state from Waiting to PublishAll; the second does the publishing and goes
        // back to Waiting. A failed ASSERT here leaves Cycle() but not the calling test.
        clock.now += 3001;
        cBrzBase::AllBgTask();
        ASSERT_EQ(CFeedMonitoringManagement::Instance()->State(), CFeedMonitoringManagement::PublishAll);
        cBrzBase::AllBgTask();
    }
    // Lines logged on a channel since the last call, those starting with `prefix`.
    std::vector<std::string> Logged(unsigned channel, const std::string& prefix = "")
    {
        std::vector<std::string> out;
        // Draining takes the lines of every channel, and those that do not match are dropped.
        // Asking for one channel therefore also discards what the others had logged until then.
        for (auto& [c, text] : SysLogCapture::DrainLog())
            if (c == channel && text.rfind(prefix, 0) == 0)
                out.push_back(text);
        return out;
    }
    // Needs the grabber to have been made with Init(), since its instance is dereferenced. The
    // grabber's task is called directly and not through AllBgTask(), so the feed module's state
    // does not move although the clock does, and a following Cycle() still starts from Waiting.
    void SetFrameRate(std::uint32_t numerator, std::uint32_t denominator)
    {
        UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS cache{};
        cache.valid = 1;
        cache.defaultSystemFrameRateNumerator = numerator;
        cache.defaultSystemFrameRateDenominator = denominator;
        sim->SetPtpSyncMetadatas(cache);
        // The grabber reads every 5 s: its wait ends, then it reads.
        clock.now += 5001;
        PTPSynchronizationMetadatasGrabber::Instance()->MdlBgTask();
        PTPSynchronizationMetadatasGrabber::Instance()->MdlBgTask();
    }

    // A member of the fixture, so its port is known before SetUp() passes it on, and it still
    // answers while TearDown() shuts the module down.
    MultiviewerBoard multiviewer;
};

TEST_F(FeedMonitoringTest, ConstructionReadsTheMasterModuleAndLogs)
{
    SetRunning(true, 3);
    auto& module = Make();
    EXPECT_EQ(module.PTPMasterModule(), 3);
    const auto lines = Logged(65, "[BrzDrv] Inst[");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("] Module[cFeedMonitoringManagement]"), std::string::npos) << lines[0];
    Cycle();
    EXPECT_EQ(Local("IP/Module/3/PTP/frame_rate"), "unknown") << "no grabber";
    CFeedMonitoringManagement::Init();
    EXPECT_EQ(CFeedMonitoringManagement::Instance(), &module) << "made once";
}

TEST_F(FeedMonitoringTest, PublishesEveryThreeSecondsStrictly)
{
    auto& module = Make();
    // Checks both sides of the limit: 2999 leaves the module waiting, and 2 more, 3001 in total,
    // end the wait.
    clock.now += 2999; // the construction read the clock once as well
    cBrzBase::AllBgTask();
    EXPECT_EQ(module.State(), CFeedMonitoringManagement::Waiting);
    EXPECT_EQ(multiviewer.Count(0x8051), 0u);
    clock.now += 2;
    cBrzBase::AllBgTask();
    EXPECT_EQ(module.State(), CFeedMonitoringManagement::PublishAll);
    EXPECT_EQ(multiviewer.Count(0x8051), 0u) << "the call after the wait publishes";
    cBrzBase::AllBgTask();
    EXPECT_EQ(module.State(), CFeedMonitoringManagement::Waiting);
    EXPECT_EQ(multiviewer.Count(0x8051), 1u);
    // The clock has not moved since the publication, so this pass must send no second request.
    cBrzBase::AllBgTask();
    EXPECT_EQ(multiviewer.Count(0x8051), 1u);
}

TEST_F(FeedMonitoringTest, SeamlessStatusBecomesTwoDigitKeys)
{
    struct Row {
        std::array<std::uint32_t, 6> words; // info, presence, stream per input
        const char* recorder1;
        const char* recorder2;
    };
    // A key is the stream's lowest hex digit followed by the presence as 0 or 1; the info word
    // does not show. In the second row stream 0x1A gives A and presence 5 gives 1, so input 1
    // reads 0xA1. For input 2, stream 0x102 gives 2 and presence 0xFFFFFFFF gives 1, so it reads
    // 0x21.
    const Row rows[] = {
        {{0, 1, 1, 0, 0, 2}, "0x11", "0x20"},
        {{9, 5, 0x1A, 0, 0xFFFFFFFF, 0x102}, "0xA1", "0x21"},
        {{0, 0, 0, 0, 0, 0}, "0x00", "0x00"},
    };
    Make();
    for (const Row& row : rows) {
        multiviewer.SetSeamlessStatus(row.words);
        Cycle();
        EXPECT_EQ(Local(kRecorder1), row.recorder1);
        EXPECT_EQ(Local(kRecorder2), row.recorder2);
    }
    // The command 0x8051 with its high byte first, then two zero bytes: the whole request is four
    // bytes long.
    EXPECT_EQ(multiviewer.Requests().back(), Bytes({0x80, 0x51, 0, 0}));
    // Each byte adds one digit, its low half: 0x1F gives F, 0xF0 gives 0 and 3 gives 3. With no
    // bytes just the prefix remains.
    EXPECT_EQ(CFeedMonitoringManagement::HexToChar({0x1F, 0xF0, 3}), "0xF03");
    EXPECT_EQ(CFeedMonitoringManagement::HexToChar({}), "0x");
}

TEST_F(FeedMonitoringTest, DisabledMultiviewerIsNotAsked)
{
    SetRunning(false, 0);
    auto& server = CSysLogServer::GetInstance();
    const unsigned char threshold = server.GetThreshold(65);
    // Lets debug lines through, so that finding no SEAMLESS line below means none was written, not
    // that it was filtered out. The server is shared by the process, hence the restore after the
    // cycle.
    server.SetThreshold(65, 3);
    Make();
    Cycle();
    server.SetThreshold(65, threshold);
    // A disabled multiviewer still has its keys published, as zeros, without a request being sent.
    EXPECT_EQ(Local(kRecorder1), "0x00");
    EXPECT_EQ(Local(kRecorder2), "0x00");
    EXPECT_EQ(multiviewer.Count(0x8051), 0u);
    EXPECT_TRUE(Logged(65, "SEAMLESS").empty());
    EXPECT_TRUE(Logged(260).empty());
}

TEST_F(FeedMonitoringTest, EachChangeIsLoggedOnce)
{
    // What was last logged lives for the process: start from values no other
    // test uses. The lines are of the debug level.
    auto& server = CSysLogServer::GetInstance();
    const unsigned char threshold = server.GetThreshold(65);
    server.SetThreshold(65, 3);
    Make();
    multiviewer.SetSeamlessStatus({0, 1, 7, 0, 1, 8});
    Cycle();
    EXPECT_EQ(Logged(65, "SEAMLESS"),
              (std::vector<std::string>{"SEAMLESS STATUS: Recorder (0) Current Stream (7) Video Presence (1)",
                                        "SEAMLESS STATUS: Recorder (1) Current Stream (8) Video Presence (1)"}));
    Cycle();
    EXPECT_TRUE(Logged(65, "SEAMLESS").empty());
    // Only the second input's presence changes, from 1 to 0, so one line is expected and Recorder
    // (0) stays quiet.
    multiviewer.SetSeamlessStatus({0, 1, 7, 0, 0, 8});
    Cycle();
    EXPECT_EQ(Logged(65, "SEAMLESS"),
              std::vector<std::string>{"SEAMLESS STATUS: Recorder (1) Current Stream (8) Video Presence (0)"});
    // A recreated module remembers what was logged.
    CFeedMonitoringManagement::Shutdown();
    Make();
    Cycle();
    EXPECT_TRUE(Logged(65, "SEAMLESS").empty());
    server.SetThreshold(65, threshold);
}

TEST_F(FeedMonitoringTest, FrameRateOfTheMasterModule)
{
    SetRunning(true, 2);
    // Made for the same module number as the configured master module, and before the first
    // SetFrameRate(), which uses the instance.
    PTPSynchronizationMetadatasGrabber::Init(2);
    Make();
    Cycle();
    EXPECT_EQ(Local("IP/Module/2/PTP/frame_rate"), "unknown") << "nothing grabbed yet";
    struct Rate {
        std::uint32_t numerator, denominator;
        const char* text;
    };
    // Full and halved rates share a name: 50/1 and 25/1 both give fps25, and 60000/1001, about
    // 59.94, gives fps29_97 just as 30000/1001 does. 25/2 is 12.5 and matches none, and a zero
    // denominator must end in not_supported as well.
    const Rate rates[] = {{50, 1, "fps25"},          {25, 1, "fps25"},          {60000, 1001, "fps29_97"},
                          {30000, 1001, "fps29_97"}, {24, 1, "not_supported"}, {25, 2, "not_supported"},
                          {0, 0, "not_supported"}};
    for (const Rate& r : rates) {
        SetFrameRate(r.numerator, r.denominator);
        Cycle();
        EXPECT_EQ(Local("IP/Module/2/PTP/frame_rate"), r.text) << r.numerator << "/" << r.denominator;
    }
}

TEST_F(FeedMonitoringTest, SilentOrRefusingMultiviewerKeepsTheValues)
{
    Make();
    multiviewer.SetSeamlessStatus({0, 1, 2, 0, 1, 1});
    Cycle();
    ASSERT_EQ(Local(kRecorder1), "0x21");
    // Called for its effect: it empties the log, so the error counts below start from nothing.
    Logged(260);

    // The board now holds zeros while the keys hold 0x21 and 0x11. If a failed exchange published
    // anyway, the keys would change and the checks would show it.
    multiviewer.SetSeamlessStatus({0, 0, 0, 0, 0, 0});
    multiviewer.Silence();
    Cycle();
    auto errors = Logged(260);
    ASSERT_EQ(errors.size(), 1u);
    // Compared as a prefix because the message may go on after these words; the other two errors
    // are compared whole.
    EXPECT_EQ(errors[0].rfind(kStatusError + "No reply from the multiviewer", 0), 0u) << errors[0];
    EXPECT_EQ(Local(kRecorder1), "0x21");
    EXPECT_EQ(Local(kRecorder2), "0x11");

    multiviewer.Refuse(5);
    Cycle();
    EXPECT_EQ(Logged(260), std::vector<std::string>{kStatusError + "Cmd NACK, Status 5"});
    EXPECT_EQ(Local(kRecorder1), "0x21");

    // Ten bytes cannot hold the six 32-bit status words, which take 24, so reading the reply runs
    // out of data.
    multiviewer.CutTo(10);
    Cycle();
    EXPECT_EQ(Logged(260), std::vector<std::string>{kStatusError + "No more data to read in the buffer"});

    // Nothing is reset before this cycle, so the cut must have applied to one reply only. The
    // exchange now succeeds and the zeros set earlier reach the keys.
    Cycle();
    EXPECT_EQ(Local(kRecorder1), "0x00");
    EXPECT_TRUE(Logged(260).empty());
}

TEST_F(FeedMonitoringTest, FailedFrameRateStaysInsideTheBackgroundTask)
{
    Make();
    multiviewer.SetSeamlessStatus({0, 1, 1, 0, 1, 2});
    CFeedMonitoringManagement::SetEditorSourceForTests(&NoEditor);
    // The steps of Cycle() are written out because the publishing pass itself has to be checked
    // for exceptions.
    clock.now += 3001;
    cBrzBase::AllBgTask();
    ASSERT_NO_THROW(cBrzBase::AllBgTask());
    // The frame rate goes first, and its failure ends the pass before any request, hence the count
    // of 0. The state remembers that the multiviewer's part is still due.
    EXPECT_EQ(CFeedMonitoringManagement::Instance()->State(), CFeedMonitoringManagement::PublishMultiviewerOnly);
    EXPECT_EQ(Logged(260), std::vector<std::string>{kFrameRateError + "The monitoring editor cannot be made"});
    EXPECT_EQ(multiviewer.Count(0x8051), 0u);

    // The next pass publishes the multiviewer's status.
    CFeedMonitoringManagement::SetEditorSourceForTests(nullptr);
    // The clock is not moved: the pending part is done on the very next pass, without another
    // three-second wait.
    cBrzBase::AllBgTask();
    EXPECT_EQ(CFeedMonitoringManagement::Instance()->State(), CFeedMonitoringManagement::Waiting);
    EXPECT_EQ(multiviewer.Count(0x8051), 1u);
    EXPECT_EQ(Local(kRecorder1), "0x11");
    EXPECT_EQ(Local(kRecorder2), "0x21");
    EXPECT_TRUE(Logged(260).empty());
}

// With the codec management module: its next commit carries the feed keys
// to the service.
TEST_F(FeedMonitoringTest, CodecManagementCommitsTheFeedKeys)
{
    SetRunning(true, 1);
    PTPSynchronizationMetadatasGrabber::Init(1);
    SetFrameRate(50, 1);
    multiviewer.SetSeamlessStatus({0, 1, 2, 0, 0, 1});
    CVcodecsManagement::Init(CVcodecsManagement::IP, 2, 3000);
    Make();
    // Looks at what the service holds, through Published(), where the other tests read the values
    // through Local(). All three keys must have arrived.
    auto published = [] {
        auto data = Published();
        return data.Get("IP/Module/1/PTP/frame_rate") == "fps25" && data.Get(kRecorder1) == "0x21" &&
               data.Get(kRecorder2) == "0x10";
    };
    bool done = false;
    // Each pass adds half a second, so the feed module's wait is over at the seventh, at 3500. The
    // limit of 400 passes, 200 seconds on the device clock, makes a commit that does not come fail
    // the test instead of hanging it.
    for (int pass = 0; pass < 400 && !done; ++pass) {
        clock.now += 500;
        cBrzBase::AllBgTask();
        done = published();
    }
    EXPECT_TRUE(done);
}

} // namespace

}  // namespace FeedMonitoringTestsCases
}  // namespace
