// The codec management module in the background task: one step of the
// refresh cycle per pass, at most one codec command per pass, the cycle's
// and the commit's periods on the device clock, the module count, the IP
// configuration queue and the counter resets.
#include "CodecTestSupport.h"

#include <SysLogCapture.h>

#include <set>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RefreshCycleTestsCases {

namespace {

using namespace CodecTest;
using Commands = std::vector<std::uint8_t>;

// Runs the singleton through the same background entry point the device uses, with the clock set
// by hand and the codec commands recorded by the simulation. Elapsed time and commands sent are
// therefore exact per pass.
class RefreshCycleTest : public CodecFixture {
protected:
    // Init keeps an instance that already exists, so a case that wants a second one must call
    // Shutdown first. Otherwise this returns the first one with its old settings.
    CVcodecsManagement& Make(CVcodecsManagement::ActiveInterface active, unsigned count, unsigned periodMs = 3000)
    {
        CVcodecsManagement::Init(active, count, periodMs);
        return *CVcodecsManagement::Instance();
    }

    // One background pass; the codec commands it posted.
    Commands Pass()
    {
        // The command log is compared by length: what was appended while the background task ran
        // belongs to this pass. Five entries before and six after give the last one.
        const auto before = CodecCommands();
        cBrzBase::AllBgTask();
        const auto after = CodecCommands();
        // Taking the smaller size keeps the start iterator inside the second list even if that
        // list came back shorter.
        return Commands(after.begin() + static_cast<std::ptrdiff_t>(std::min(before.size(), after.size())), after.end());
    }

    // Starts a cycle at `now` from the wait step.
    void StartCycleAt(std::uint32_t now)
    {
        // A failed ASSERT leaves only this helper, not the calling case. The time given must lie
        // more than one refresh period after the previous cycle's start, or after construction,
        // because the wait step compares strictly.
        ASSERT_EQ(CVcodecsManagement::Instance()->RefreshState(), CVcodecsManagement::StepWait);
        clock.now = now;
        // The pass that leaves the wait step only stamps the start time, so no command is
        // expected. On an IP instance this also needs an empty configuration queue.
        EXPECT_EQ(Pass(), Commands{});
        ASSERT_EQ(CVcodecsManagement::Instance()->RefreshState(), CVcodecsManagement::StepChoose);
    }

    // Passes until the cycle is back in its wait step (bounded).
    unsigned FinishCycle()
    {
        unsigned passes = 0;
        // The limit stops a stuck state machine from hanging the run. Even eight IP modules of
        // sixteen passes plus the commit need only 129.
        while (CVcodecsManagement::Instance()->RefreshState() != CVcodecsManagement::StepWait && passes < 1000) {
            cBrzBase::AllBgTask();
            ++passes;
        }
        return passes;
    }
};

// The codec command of each pass over one IP module, with 0 for a pass that sends none: the choice
// of branch, five reads, four update requests, five publications and the step to the next module,
// sixteen in all.
const Commands IpModule = {0, 216, 219, 218, 220, 221, 215, 215, 215, 215, 0, 0, 0, 0, 0, 0};

TEST_F(RefreshCycleTest, TwoIpModulesTakeSixteenPassesEachThenCommitAndWait)
{
    auto& module = Make(CVcodecsManagement::IP, 2);
    StartCycleAt(100000);
    for (std::uint32_t m = 0; m < 2; ++m) {
        for (std::size_t step = 0; step < IpModule.size(); ++step) {
            SCOPED_TRACE(testing::Message() << "module " << m << " pass " << step);
            // The module index moves only in the sixteenth pass, so it must hold still through the
            // fifteen before it.
            EXPECT_EQ(module.CurrentModule(), m);
            const Commands sent = Pass();
            EXPECT_EQ(sent, IpModule[step] == 0 ? Commands{} : Commands{IpModule[step]});
        }
    }
    // After module 1 the index wraps, (1 + 1) % 2 = 0, and that zero is what sends the cycle to
    // its commit.
    EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepCommit);
    EXPECT_EQ(Pass(), Commands{});
    EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepWait);
    // The requests named the module and the kinds interfaces, audio, video,
    // ancillary data; the last one module 1's.
    EXPECT_EQ(sim->LastRequest(215), (Bytes{0, 0, 0, 1, 3}));
}

TEST_F(RefreshCycleTest, SdiModulesTakeFourPassesAndSendNoIpCommand)
{
    auto& module = Make(CVcodecsManagement::SDI, 3);
    StartCycleAt(100000);
    // The four passes are the choice of branch, the read, the publication and the step to the next
    // module.
    for (std::uint32_t m = 0; m < 3; ++m) {
        EXPECT_EQ(Pass(), Commands{});
        EXPECT_EQ(Pass(), Commands{222});
        EXPECT_EQ(Pass(), Commands{});
        EXPECT_EQ(Pass(), Commands{});
    }
    EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepCommit);
    // The last read names module 2, the highest index of three modules.
    EXPECT_EQ(sim->LastRequest(222), Image(UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS{2, {}}));
}

TEST_F(RefreshCycleTest, ACycleStartsStrictlyAfterItsPeriod)
{
    auto& module = Make(CVcodecsManagement::SDI, 1);
    StartCycleAt(50000);
    FinishCycle();
    // The period runs from cycle start to cycle start: 53000 - 50000 is exactly 3000, which is not
    // more than the period.
    clock.now = 53000;
    EXPECT_EQ(Pass(), Commands{});
    EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepWait);
    clock.now = 53001;
    Pass();
    EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepChoose);
}

TEST_F(RefreshCycleTest, CommitHonoursItsPeriod)
{
    auto& module = Make(CVcodecsManagement::SDI, 1);
    // Sets the clock just before the commit pass, so the commit time is exact however many passes
    // led up to it.
    auto runToCommitAt = [&](std::uint32_t now) {
        while (module.RefreshState() != CVcodecsManagement::StepCommit)
            Pass();
        clock.now = now;
        Pass();
    };
    // The first commit comes long after construction: sent.
    StartCycleAt(200000);
    runToCommitAt(200005);
    EXPECT_EQ(Published().Get("SDI/Module/0/input/0/crc_errors"), "0x00000000");

    // Exactly one period after the last commit: nothing sent.
    sim->SetModuleStatusImage(222, 0, Image(SdiRecord(0, 7, 8)));
    StartCycleAt(203001);
    // 203005 - 200005 is 3000, not more than the period, so this commit step sends nothing
    // although the cycle itself ran.
    runToCommitAt(203005);
    // The publication step has already written the new value locally; only the commit carries it
    // to the published side.
    EXPECT_EQ(Local("SDI/Module/0/input/0/crc_errors"), "0x00000007");
    EXPECT_EQ(Published().Get("SDI/Module/0/input/0/crc_errors"), "0x00000000");

    // A millisecond more at a later cycle's commit: sent.
    StartCycleAt(206002);
    // The skipped commit did not move the reference time, so this one is measured from 200005 and
    // comes 6001 ms later.
    runToCommitAt(206006);
    EXPECT_EQ(Published().Get("SDI/Module/0/input/0/crc_errors"), "0x00000007");
    // The record counts up by one per input, so input 3 holds 8 + 3 = 11, or 0x0b.
    EXPECT_EQ(Published().Get("SDI/Module/0/input/3/pvid_errors"), "0x0000000b");
}

TEST_F(RefreshCycleTest, ModuleCountsOutsideTheCaches)
{
    {
        auto& module = Make(CVcodecsManagement::IP, 0);
        EXPECT_EQ(module.ModuleCount(), 0u);
        for (std::uint32_t now : {10000u, 100000u, 4000000000u}) {
            clock.now = now;
            EXPECT_EQ(Pass(), Commands{});
            EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepWait);
        }
        // Without this the Make below would return the instance with zero modules.
        CVcodecsManagement::Shutdown();
    }
    // Throws away earlier log lines so that the search below sees only what the next construction
    // writes.
    SysLogCapture::DrainLog();
    auto& module = Make(CVcodecsManagement::IP, 9);
    EXPECT_EQ(module.ModuleCount(), 8u);
    bool logged = false;
    for (auto& [channel, text] : SysLogCapture::DrainLog())
        if (channel == 65 && text.find("CdcModule[9] above") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
    StartCycleAt(100000);
    std::set<std::uint32_t> modules;
    // Eight modules of sixteen passes end exactly at the commit step. A ninth module would show up
    // as an extra index in the set.
    for (unsigned pass = 0; pass < 8 * 16; ++pass) {
        modules.insert(module.CurrentModule());
        Pass();
    }
    EXPECT_EQ(modules.size(), 8u);
    EXPECT_EQ(module.RefreshState(), CVcodecsManagement::StepCommit);
    EXPECT_EQ(sim->LastRequest(215), (Bytes{0, 0, 0, 7, 3}));
}

TEST_F(RefreshCycleTest, QueuedCommandsLeaveOnePerPassInOrder)
{
    auto& module = Make(CVcodecsManagement::IP, 1);
    UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM videoIn{};
    videoIn.f0 = 1;
    // Eight different bytes, so that a shifted or cut copy of the record would show in the
    // comparison of the images below.
    videoIn.f1 = 0x0102030405060708ull;
    UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM videoOut{};
    videoOut.f9 = 0xAABBCCDD;
    UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION batch{};
    batch.f0 = 1;
    batch.f1 = 42;
    module.ConfigureVideoIPInput(videoIn);
    module.ConfigureVideoIPOutput(videoOut);
    module.RunBatchConfiguration(batch);
    EXPECT_EQ(module.QueuedCommands(), 3u);
    // The cycle waits: each pass sends one queued command.
    clock.now = 1000;
    EXPECT_EQ(Pass(), Commands{209});
    clock.now = 1000;
    EXPECT_EQ(Pass(), Commands{210});
    // A refused command is not retried.
    sim->SetCodecStatus(228, 9);
    clock.now = 1000;
    EXPECT_EQ(Pass(), Commands{228});
    clock.now = 1000;
    EXPECT_EQ(Pass(), Commands{});
    EXPECT_EQ(module.QueuedCommands(), 0u);
    EXPECT_EQ(sim->LastRequest(209), Image(videoIn));
    EXPECT_EQ(sim->LastRequest(210), Image(videoOut));
    EXPECT_EQ(sim->LastRequest(228), Image(batch));
}

TEST_F(RefreshCycleTest, EveryRecordTypeGoesOutThroughItsCommand)
{
    auto& module = Make(CVcodecsManagement::IP, 1);
    module.ConfigureAudioIPInput({});
    module.ConfigureAudioIPOutput({});
    module.ConfigureMetadatasIPInput({});
    module.ConfigureMetadatasIPOutput({});
    // Draining the queue directly, without background passes, keeps the refresh cycle's own
    // commands out of the log.
    while (module.ProcessIPConfigurationCommandsDispatch()) {
    }
    EXPECT_EQ(CodecCommands(), (Commands{211, 212, 213, 214}));
}

TEST_F(RefreshCycleTest, QueueAcceptsCommandsFromOtherThreads)
{
    auto& module = Make(CVcodecsManagement::IP, 1);
    std::thread producer([&] {
        for (int i = 0; i < 50; ++i)
            module.RunBatchConfiguration({});
    });
    unsigned sent = 0;
    // Sends while the producer is still adding, so both sides use the queue at once. The number of
    // tries is bounded because an empty queue also returns false.
    for (int i = 0; i < 5000 && sent < 50; ++i)
        sent += module.ProcessIPConfigurationCommandsDispatch() ? 1 : 0;
    producer.join();
    // What the loop above left behind is drained after the join, so the total is 50 however the
    // threads interleaved.
    while (module.ProcessIPConfigurationCommandsDispatch())
        ++sent;
    EXPECT_EQ(sent, 50u);
}

TEST_F(RefreshCycleTest, SdiServerDropsConfigurationAndIpResets)
{
    auto& module = Make(CVcodecsManagement::SDI, 1);
    // On an SDI instance the record is dropped before it reaches the queue.
    module.ConfigureVideoIPInput({});
    module.RunBatchConfiguration({});
    EXPECT_EQ(module.QueuedCommands(), 0u);
    sim->SetModuleStatusImage(222, 0, Image(SdiRecord(0, 10, 20)));
    StartCycleAt(100000);
    FinishCycle();
    module.ResetIPInterfacesCounters();
    EXPECT_EQ(module.SDIStatusCache().SDIInputCRCErrors(0, 0), 10u);
    module.ResetSDIInterfacesCounters();
    EXPECT_EQ(module.SDIStatusCache().SDIInputCRCErrors(0, 0), 0u);
    // The one SDI read is the only command of the whole case: neither the dropped records nor the
    // resets reach the microcode.
    EXPECT_EQ(CodecCommands(), (Commands{222}));
}

TEST_F(RefreshCycleTest, IpServerIgnoresTheSdiReset)
{
    auto& module = Make(CVcodecsManagement::IP, 1);
    sim->SetModuleStatusImage(216, 0, Image(Interfaces(0, 50)));
    StartCycleAt(100000);
    FinishCycle();
    module.ResetSDIInterfacesCounters();
    EXPECT_EQ(module.IPStatusCache().SFPInterfaceCRCErrors(0, 0), 50u);
    module.ResetIPInterfacesCounters();
    EXPECT_EQ(module.IPStatusCache().SFPInterfaceCRCErrors(0, 0), 0u);
    // A reset moves the reference and leaves the raw count alone: 50 - 50 shows 0 while raw stays
    // 50.
    EXPECT_EQ(module.IPStatusCache().SFPInterfaceCRCErrorsRaw(0, 0), 50u);
}

// What a cycle reads was asked for by the previous cycle's requests.
TEST_F(RefreshCycleTest, ValuesReadWereRequestedTheCycleBefore)
{
    auto& module = Make(CVcodecsManagement::IP, 1);
    sim->SetModuleStatusImage(216, 0, Image(Interfaces(0, 10)));
    // This image takes the place of the first once an update is requested. The first cycle reads
    // before it requests, so it still sees 10.
    sim->PrepareNextStatusImage(216, 0, Image(Interfaces(0, 20)));
    StartCycleAt(100000);
    FinishCycle();
    EXPECT_EQ(module.IPStatusCache().SFPInterfaceCRCErrors(0, 0), 10u);
    StartCycleAt(200000);
    FinishCycle();
    EXPECT_EQ(module.IPStatusCache().SFPInterfaceCRCErrors(0, 0), 20u);
}

TEST_F(RefreshCycleTest, InitKeepsOneInstanceAndShutdownUnlinksIt)
{
    SysLogCapture::DrainLog();
    CVcodecsManagement::Init(CVcodecsManagement::IP, 2, 3000);
    CVcodecsManagement* first = CVcodecsManagement::Instance();
    ASSERT_NE(first, nullptr);
    // The interface, count and period of this call are ignored because an instance exists.
    CVcodecsManagement::Init(CVcodecsManagement::SDI, 4, 100);
    EXPECT_EQ(CVcodecsManagement::Instance(), first);
    EXPECT_EQ(first->GetActiveInterface(), CVcodecsManagement::IP);
    cBrzBase witness;
    EXPECT_TRUE(witness.IsRegistered(first));
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "[BrzDrv] Inst[%03d] Module[CVCodecsManagement] CdcModule[2] Refresh[3000]",
                  static_cast<int>(first->InstanceNumber()));
    unsigned lines = 0;
    for (auto& [channel, text] : SysLogCapture::DrainLog())
        if (channel == 65 && text.find(expected) != std::string::npos)
            ++lines;
    // One line shows that the second Init constructed nothing, since the constructor writes it.
    EXPECT_EQ(lines, 1u);

    // Taken after the witness was made, so the difference of one below is due to the deleted
    // instance alone.
    const auto modules = cBrzBase::NbInst;
    CVcodecsManagement::Shutdown();
    EXPECT_EQ(CVcodecsManagement::Instance(), nullptr);
    EXPECT_EQ(cBrzBase::NbInst, modules - 1);
    EXPECT_FALSE(witness.IsRegistered(first));
    // A background pass no longer reaches it.
    clock.now = 1000000;
    EXPECT_EQ(Pass(), Commands{});
}

} // namespace

}  // namespace RefreshCycleTestsCases
}  // namespace
