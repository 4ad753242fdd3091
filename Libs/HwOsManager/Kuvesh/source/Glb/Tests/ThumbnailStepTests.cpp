// The background task's thumbnail step on a probe hub: when thumbnails start
// and stop, which recorders are asked for on each pass, which frames reach
// the handler, and the hub that was built with thumbnails disabled. The
// handler's pipes go to a recording runner.
#include "ProbeHub.h"
#include "RecordingRunner.h"

#include <ParameterStore/ConfigParam.h>
#include <Sim/PeerBoards/DataExchangeBoard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ThumbnailStepTestsCases {

using namespace std::chrono_literals;
using HubTest::LoggedThrough;
using HubTest::ProbeFixture;
using HubTest::ProbeHub;
using HubTest::RecordingRunner;

namespace {

class ThumbnailStep : public ProbeFixture {
protected:
    void SetUp() override
    {
        ProbeFixture::SetUp();
        ThumbnailHandler::ProcessSettings().CloseLimitMs = 300;
        // The frames handed over are seen in their log lines (channel 100, criticity 3).
        threshold = CSysLogServer::GetInstance().GetThreshold(100);
        CSysLogServer::GetInstance().SetThreshold(100, 3);
    }
    void TearDown() override
    {
        // The hub stops its pipes through the recording runner.
        if (hub != nullptr) {
            hub->stopIntr();
            hub.reset();
        }
        QrvPlatform::InstallCommandRunner(&board);
        ThumbnailHandler::ProcessSettings() = ThumbnailSettings{};
        CSysLogServer::GetInstance().SetThreshold(100, threshold);
        ProbeFixture::TearDown();
    }

    ProbeHub& BuildWith(bool enabled, bool thumbnailsDisabled = false)
    {
        HubTest::ServerChoice choice;
        choice.values.emplace_back(CFG_PARAM_CTRL_WXN_ZUB, enabled ? 1 : 0);
        MakeConfig(choice);
        ProbeHub& h = BuildProbe(thumbnailsDisabled, 3000);
        QrvPlatform::InstallCommandRunner(&runner);
        return h;
    }

    // Passes until every recorder's pipe is open (time moves a second a pass).
    void PassUntilStarted(ProbeHub& h)
    {
        for (int i = 0; i < 30 && !h.Thumbnails().IsStarted(); ++i) {
            h.bgTask();
            ticks.AdvanceSeconds(1);
        }
        ASSERT_TRUE(h.Thumbnails().IsStarted());
    }

    static void PutFrame(ProbeHub& h, unsigned recorder, std::uint32_t id)
    {
        GLB_LORES_SLOT& slot = h.m_pLoResSlots_X[recorder];
        slot.FrameId_U32 = id;
        slot.Size_U32 = 1000;
        std::memset(slot.Data_U8, static_cast<int>(recorder + 1), 1000);
    }

    RecordingRunner runner;
    unsigned char threshold = 0;
};

TEST_F(ThumbnailStep, StartAndStopFollowTheParameterAtMostEvery10Seconds)
{
    ProbeHub& h = BuildWith(true);
    h.bgTask(); // within 10 s of the gate's start
    EXPECT_FALSE(h.m_ThumbnailCallback);
    ticks.AdvanceSeconds(10);
    h.bgTask();
    EXPECT_TRUE(h.m_ThumbnailCallback);
    EXPECT_TRUE(h.Thumbnails().IsStarting());
    EXPECT_EQ(runner.Piped().size(), 1u); // recorder 0 in the same pass
    EXPECT_EQ(h.Thumbnails().Extension(), "jpeg"); // the third chip's codec choice (0) of the server
    PassUntilStarted(h);
    EXPECT_EQ(runner.OpenPipes(), 6u); // the server's six recorders

    Set(CFG_PARAM_CTRL_WXN_ZUB, 0);
    h.bgTask();
    EXPECT_TRUE(h.m_ThumbnailCallback) << "stopped within 10 s of the start";
    ticks.AdvanceSeconds(10);
    h.bgTask();
    EXPECT_FALSE(h.m_ThumbnailCallback);
    EXPECT_FALSE(h.Thumbnails().IsStarted());
    EXPECT_EQ(runner.OpenPipes(), 0u);

    Set(CFG_PARAM_CTRL_WXN_ZUB, 1);
    h.bgTask();
    EXPECT_FALSE(h.m_ThumbnailCallback) << "started within 10 s of the stop";
    ticks.AdvanceSeconds(10);
    h.bgTask();
    EXPECT_TRUE(h.m_ThumbnailCallback);
    EXPECT_EQ(Count(LoggedThrough("[Thumbnails] Pipe processing starting...", 65, 2),
                    "[Thumbnails] Pipe processing starting..."),
              2);
}

TEST_F(ThumbnailStep, RecordersAreAskedForInPairsAndEachNewFrameIsHandedOverOnce)
{
    ProbeHub& h = BuildWith(true);
    ASSERT_NE(h.UdpExchange(), nullptr);
    Sim::PeerBoards::DataExchangeBoard board6;
    ASSERT_TRUE(
        board6.Start(BoardAddress(6).c_str(), 60100, BoardAddress(1).c_str(), h.UdpExchange()->GetLocalPort()));
    board6.ServeFrames(); // no frames of its own: it records the requests
    ticks.AdvanceSeconds(10);
    PassUntilStarted(h);
    for (unsigned r = 0; r < 4; ++r)
        PutFrame(h, r, 0x100 + r);
    Logged(100);

    struct Pass {
        std::uint32_t maskAfter;
        long handedOver;
    } const passes[] = {
        {12, 2},          // asks for 0 and 1; hands over 0 and 1
        {48, 2},          // asks for 2 and 3; 0 and 1 are unchanged, 2 and 3 go
        {0xFFFFFFFFu, 0}, // asks for 4 and 5; nothing new
        {0xFFFFFFFFu, 0}, // within the request period: nothing asked
    };
    for (const Pass& p : passes) {
        h.bgTask();
        EXPECT_EQ(h.m_RecorderMask_U32, p.maskAfter);
        const auto lines = p.handedOver != 0 ? LoggedThrough("Received LoRes frame", 100, p.handedOver) : Logged(100);
        EXPECT_EQ(Count(lines, "Received LoRes frame"), p.handedOver) << p.maskAfter;
    }
    PutFrame(h, 1, 0x201);
    ticks.AdvanceSeconds(1); // the first minute's request period
    h.bgTask();
    EXPECT_EQ(h.m_RecorderMask_U32, 12u);
    const std::vector<std::string> lines = LoggedThrough("Received LoRes frame", 100);
    ASSERT_EQ(Count(lines, "Received LoRes frame"), 1);
    EXPECT_EQ(Count(lines, "<1>Received LoRes frame 201 (1000 bytes)"), 1);

    ASSERT_TRUE(board6.WaitForFrameRequests(4, 10s));
    EXPECT_EQ(board6.FrameRequests(), (std::vector<std::uint32_t>{3, 12, 48, 3}));
    EXPECT_EQ(h.Thumbnails().FrameRequestPeriod(), 1000u);
    EXPECT_EQ(h.Thumbnails().TranscodingPhase(), 1u);
    // A minute on, the period is the hub's own.
    ticks.AdvanceSeconds(60);
    h.bgTask();
    EXPECT_EQ(h.Thumbnails().FrameRequestPeriod(), 3000u);
    EXPECT_EQ(h.Thumbnails().TranscodingPhase(), 2u);
}

TEST_F(ThumbnailStep, AtMostTwoFramesAPass)
{
    ProbeHub& h = BuildWith(true);
    ticks.AdvanceSeconds(10);
    PassUntilStarted(h);
    for (unsigned r = 0; r < 6; ++r)
        PutFrame(h, r, 7);
    Logged(100);
    for (long expected : {2, 2, 2, 0}) {
        h.bgTask();
        const auto lines = expected != 0 ? LoggedThrough("Received LoRes frame", 100, expected) : Logged(100);
        EXPECT_EQ(Count(lines, "Received LoRes frame"), expected);
    }
}

// A recorder's first frame is boosted a slice a pass: the passes that
// follow go on with it whether a new frame comes or not.
TEST_F(ThumbnailStep, ABoostGoesOnAtEveryPassWithoutNewFrames)
{
    ProbeHub& h = BuildWith(true);
    ticks.AdvanceSeconds(10);
    PassUntilStarted(h);
    GLB_LORES_SLOT& slot = h.m_pLoResSlots_X[0];
    slot.FrameId_U32 = 9;
    slot.Size_U32 = sizeof slot.Data_U8;
    std::memset(slot.Data_U8, 0x5A, sizeof slot.Data_U8);
    h.bgTask();
    std::uint32_t left = h.Thumbnails().BoostCopiesLeft(0);
    EXPECT_GT(left, 0u) << "the whole boost went in one pass";
    unsigned passes = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (left != 0 && std::chrono::steady_clock::now() < until) {
        h.bgTask(); // the frame is the one handed over already
        ++passes;
        left = h.Thumbnails().BoostCopiesLeft(0);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(left, 0u) << "after " << passes << " passes";
    EXPECT_EQ(h.Thumbnails().Stats().WriteErrors_S32[0], 0);
}

TEST_F(ThumbnailStep, AHubBuiltWithThumbnailsDisabledNeverStartsThem)
{
    ProbeHub& h = BuildWith(true, true);
    for (int i = 0; i < 5; ++i) {
        ticks.AdvanceSeconds(10);
        h.bgTask();
    }
    EXPECT_FALSE(h.m_ThumbnailCallback);
    EXPECT_FALSE(h.Thumbnails().IsStarting() || h.Thumbnails().IsStarted());
    EXPECT_TRUE(runner.Piped().empty());
}

} // namespace

}  // namespace ThumbnailStepTestsCases
}  // namespace
