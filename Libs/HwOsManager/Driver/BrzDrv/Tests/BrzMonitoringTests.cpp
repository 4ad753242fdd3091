// The monitoring singletons and the PTP metadata against the simulated
// microcode, on the test clock.
#include "ToolboxFixture.h"

#include <BrzMonitoring.h>
#include <KJ4CDLFPGADatasFeeder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzMonitoringTestsCases {

namespace {

using MonitoringTest = MicrocodeTest::ToolboxFixture;
using QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas;

// The ring starts zeroed, so the genlock time of a fresh grabber is the bare period. Each later
// result is the entry at the position plus that period, which spans the six fields held.
TEST(PtpClockGrabber, RingOfSixGrabsAndThePhase)
{
    struct Row {
        bool fifty;
        // Six fields of 20000000 make 120000000; six fields at 60000/1001 per second make
        // 100100000.
        unsigned long long period;
    } rows[] = {{true, 120000000ull}, {false, 100100000ull}};
    for (const Row& row : rows) {
        PTPClockGrabber::Init(row.fifty);
        PTPClockGrabber* grabber = PTPClockGrabber::Instance();
        ASSERT_NE(grabber, nullptr);
        EXPECT_EQ(grabber->GenlockTime(), row.period);
        // Exactly six values, so the position wraps to the entry holding 1000. The seventh value,
        // 7000, overwrites it and leaves 2000 as the oldest.
        for (unsigned long long t = 1000; t <= 6000; t += 1000)
            grabber->Pipeline(t);
        // Back at the first entry: the one the next grab replaces.
        EXPECT_EQ(grabber->PipelineEnd(), 1000u);
        EXPECT_EQ(grabber->GenlockTime(), 1000u + row.period);
        grabber->Pipeline(7000);
        EXPECT_EQ(grabber->PipelineEnd(), 2000u);
        PTPClockGrabber::Init(!row.fifty); // a second Init keeps the first
        EXPECT_EQ(PTPClockGrabber::Instance(), grabber);
        // The instance must go before the next row, since Init does nothing while one exists and
        // the other period would not be taken.
        PTPClockGrabber::Shutdown();
        EXPECT_EQ(PTPClockGrabber::Instance(), nullptr);
    }

    // The expected phase is the signed distance to the nearest multiple of 40000000: 40000001
    // gives 1 and 39999999 gives -1. The period of 120000000 is three such multiples and does not
    // shift it; the last row adds up to 680000000, which is 17 of them.
    struct Phase {
        unsigned long long t;
        int phase;
    } phases[] = {{40000001ull, 1}, {39999999ull, -1}, {0, 0}, {120000000ull * 5 + 80000000ull, 0}};
    for (const Phase& p : phases) {
        PTPClockGrabber::Init(true);
        PTPClockGrabber* grabber = PTPClockGrabber::Instance();
        // All six entries get the same time, so the result does not depend on which one the
        // position points at.
        for (int i = 0; i < 6; ++i)
            grabber->Pipeline(p.t);
        EXPECT_EQ(grabber->GenlockPhaseDeducedFromGenlockTime(), p.phase) << p.t;
        PTPClockGrabber::Shutdown();
    }
}

// GenlockPhaseRequested stores with an argument and reads without one. SetCustomOffset keeps the
// flag and the offset together, and a negative phase must keep its sign.
TEST(PtpClockGrabber, SettingsAreKept)
{
    PTPClockGrabber::Init(true);
    PTPClockGrabber* grabber = PTPClockGrabber::Instance();
    grabber->GenlockPhaseRequested(-12);
    grabber->SetCustomOffset(true, 37);
    EXPECT_EQ(grabber->GenlockPhaseRequested(), -12);
    EXPECT_TRUE(grabber->UsingCustomOffset());
    EXPECT_EQ(grabber->CurrentLocalCustomOffset(), 37);
    PTPClockGrabber::Shutdown();
}

TEST(FrameRateTypes, Families)
{
    using Check = SynchronizationMetadatas::checkFrameRateType;
    // Both parts of the fraction count: 25/1001 is in neither family although its numerator is 25,
    // and 30/1 is not taken for 30000/1001. Doubled rates belong to the family of their half, as
    // 50/1 and 60000/1001 show.
    struct Row {
        int n, d;
        bool fps25, fps2997;
    } rows[] = {{25, 1, true, false},      {50, 1, true, false},      {25, 1001, false, false},
                {30000, 1001, false, true}, {60000, 1001, false, true}, {30, 1, false, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(Check::IsFPS25({row.n, row.d}), row.fps25) << row.n << "/" << row.d;
        EXPECT_EQ(Check::IsFPS29_97({row.n, row.d}), row.fps2997) << row.n << "/" << row.d;
    }
}

TEST_F(MonitoringTest, GrabberFollowsTheMicrocodesGenlockTime)
{
    // The board's field rate and the flag given to Init must agree, or the period added by the
    // grabber would not match the fields the board counts.
    board.SetFieldRate(true);
    PTPClockGrabber::Init(true);
    PTPClockGrabber* grabber = PTPClockGrabber::Instance();
    for (int field = 1; field <= 8; ++field) {
        // The board's time has to move by one whole field before each grab. The grabber is fed
        // through cBrzBase::ItGrabAllInf here, not by a direct Pipeline call.
        board.AdvanceLines(board.LinesPerField());
        cBrzBase::ItGrabAllInf();
    }
    // Eight fields grabbed; the entry at the position is field 3's.
    EXPECT_EQ(grabber->PipelineEnd(), 3u * 20000000u);
    EXPECT_EQ(grabber->GenlockTime(), 3u * 20000000u + 120000000u);
    PTPClockGrabber::Shutdown();
}

// The background task reads the temperatures only when the test clock has passed the period.
// Between reads, and when a read fails, the getters return what was last stored.
TEST_F(MonitoringTest, TemperaturesRefreshEveryFiveSecondsAndKeepOldValuesOnFailure)
{
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS record{};
    record.kjxBoardTemp = 40;
    record.kjxCpuTemp = 50;
    record.kjxMemoryTemp = 45;
    record.qb10xModuleTemp[3] = 33;
    record.storageTemp = 28;
    sim->SetTemperatures(record);
    board.Start();
    CTemperaturesMonitoring::Init();
    CTemperaturesMonitoring* monitor = CTemperaturesMonitoring::Instance();
    ASSERT_NE(monitor, nullptr);

    monitor->MdlBgTask(); // within the first period: nothing read
    EXPECT_EQ(monitor->GetKJXBoardTemp(), 0u);
    // The clock counts milliseconds; 5001 is just past the five seconds.
    clock.now += 5001;
    monitor->MdlBgTask();
    EXPECT_EQ(monitor->GetKJXBoardTemp(), 40u);
    EXPECT_EQ(monitor->GetKJXCPUTemp(), 50u);
    EXPECT_EQ(monitor->GetKJXMemoryTemp(), 45u);
    EXPECT_EQ(monitor->GetQB10XModuleTemp(3), 33u);
    // Only module 3 was given a temperature, and index 8 reads 0.
    EXPECT_EQ(monitor->GetQB10XModuleTemp(8), 0u);
    EXPECT_EQ(monitor->GetStorageTemp(), 28u);

    // The new value of 60 is ready on the board from here on, so a getter still returning 40
    // proves that no read was taken over.
    record.kjxBoardTemp = 60;
    sim->SetTemperatures(record);
    clock.now += 1000;
    monitor->MdlBgTask(); // too early
    EXPECT_EQ(monitor->GetKJXBoardTemp(), 40u);

    // The microcode refuses: the last values stay.
    board.SetCommandHandler(145, [](std::size_t, const std::vector<std::uint8_t>&) {
        Sim::Board::Reply reply;
        reply.status = 3;
        return reply;
    });
    // The period has run out again, so this call does attempt the read and meets the refusal,
    // instead of being skipped as too early.
    clock.now += 5001;
    monitor->MdlBgTask();
    EXPECT_EQ(monitor->GetKJXBoardTemp(), 40u);

    // Index 9 must be accepted without harm; index 7 is the one read back. The setter changes the
    // stored value directly, with no microcode command.
    monitor->SetQB10XModuleTemp(9, 1);
    monitor->SetQB10XModuleTemp(7, 70);
    EXPECT_EQ(monitor->GetQB10XModuleTemp(7), 70u);
    monitor->ClearValues();
    EXPECT_EQ(monitor->GetQB10XModuleTemp(7), 0u);
    EXPECT_EQ(monitor->GetKJXBoardTemp(), 0u);
    CTemperaturesMonitoring::Shutdown();
    EXPECT_EQ(CTemperaturesMonitoring::Instance(), nullptr);

    bool logged = false;
    // Other messages can be in the log as well, so the module's line is searched for on channel 65
    // and not expected at a fixed position.
    for (auto& [channel, text] : MicrocodeTest::DrainLog())
        logged = logged || (channel == 65 && text.find("Module[CTemperatureMonitoring]") != std::string::npos);
    EXPECT_TRUE(logged);
}

// The task works in steps, one per call: wait for the period, read the cache, then ask the
// microcode for a refresh. A caller that needs fresh data must therefore run it several times
// after the clock moves.
TEST_F(MonitoringTest, MetadataGrabberReadsTheCacheEveryFiveSeconds)
{
    UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS cache{};
    cache.valid = 1;
    cache.defaultSystemFrameRateNumerator = 30000;
    cache.defaultSystemFrameRateDenominator = 1001;
    cache.masterLockingStatus = 7;
    cache.timeAddressFlags = 3;
    cache.currentLocalOffset = 37;
    cache.jumpSeconds = -1;
    cache.timeOfNextJump = 0x0102030405060708ull;
    cache.timeOfNextJam = 11;
    cache.timeOfPreviousJam = 12;
    cache.previousJamLocalOffset = 36;
    cache.daylightSaving = 1;
    cache.leapSecondJump = 1;
    sim->SetPtpSyncMetadatas(cache);
    board.Start();
    // The 2 given here comes back in the refresh request as its four parameter bytes, most
    // significant first.
    PTPSynchronizationMetadatasGrabber::Init(2);
    PTPSynchronizationMetadatasGrabber* grabber = PTPSynchronizationMetadatasGrabber::Instance();
    SynchronizationMetadatas metadatas;
    // However often the task runs, it stays at the waiting step while the clock stands still, so
    // there is no record to give yet.
    for (int i = 0; i < 5; ++i)
        grabber->MdlBgTask();
    EXPECT_FALSE(grabber->GetMetadatas(metadatas));

    clock.now += 5001;
    grabber->MdlBgTask(); // step 0 -> 1
    grabber->MdlBgTask(); // read
    ASSERT_TRUE(grabber->GetMetadatas(metadatas));
    // The raw status 7 is reported as NotLocked.
    EXPECT_EQ(metadatas.getMasterLockingStatus(), SynchronizationMetadatas::NotLocked);
    EXPECT_EQ(metadatas.getDefaultSystemFrameRate().numerator, 30000);
    EXPECT_TRUE(SynchronizationMetadatas::checkFrameRateType::IsFPS29_97(metadatas.getDefaultSystemFrameRate()));
    EXPECT_EQ(metadatas.getTimeAddressFlags(), 3);
    EXPECT_EQ(metadatas.getCurrentLocalOffset(), 37);
    EXPECT_EQ(metadatas.getJumpSeconds(), -1);
    EXPECT_EQ(metadatas.getTimeOfNextJump(), 0x0102030405060708ull);
    EXPECT_EQ(metadatas.getTimeOfNextJam(), 11u);
    EXPECT_EQ(metadatas.getTimeOfPreviousJam(), 12u);
    EXPECT_EQ(metadatas.getPreviousJamLocalOffset(), 36);
    EXPECT_EQ(metadatas.getDaylightSaving(), 1);
    EXPECT_EQ(metadatas.getLeapSecondJump(), 1);
    // Reading and refreshing are separate steps, so no request has gone out until the next call.
    EXPECT_EQ(sim->PtpRefreshes(), 0u);
    grabber->MdlBgTask(); // refresh request
    EXPECT_EQ(sim->PtpRefreshes(), 1u);
    EXPECT_EQ(sim->LastRequest(223), (std::vector<std::uint8_t>{0, 0, 0, 2}));

    // An invalid cache leaves the kept record.
    cache.valid = 0;
    cache.currentLocalOffset = 99;
    sim->SetPtpSyncMetadatas(cache);
    // The refresh ended the first round, so the period must pass again before two calls reach the
    // read step.
    clock.now += 5001;
    grabber->MdlBgTask();
    grabber->MdlBgTask();
    // The grab still succeeds after the invalid read, and gives the earlier offset 37 instead of
    // 99.
    ASSERT_TRUE(grabber->GetMetadatas(metadatas));
    EXPECT_EQ(metadatas.getCurrentLocalOffset(), 37);
    PTPSynchronizationMetadatasGrabber::Shutdown();
}

// A global, because the feeder takes a plain function pointer that cannot carry a reference to a
// local list.
std::vector<std::pair<unsigned, unsigned>> g_feed;
void FeedProgress(unsigned done, unsigned total)
{
    g_feed.emplace_back(done, total);
}

TEST_F(MonitoringTest, FeederGivesEveryByteWithProgress)
{
    const std::string path = root + "/cdl.rbf";
    // The temporary stream is closed at the end of this statement, so all three bytes are in the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << "abc";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Emptied before the feeder exists, so that only this feeder's reports are compared.
    g_feed.clear();
    KJ4CDLFPGADatasFeeder feeder(file, &FeedProgress);
    std::string got;
    while (!feeder.Empty())
        got.push_back(static_cast<char>(feeder.Pop()));
    EXPECT_EQ(got, "abc");
    // One report for each byte popped, counting the byte just given, so the last one has done
    // equal to total.
    const std::vector<std::pair<unsigned, unsigned>> expected = {{1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(g_feed, expected);
    // Popping an empty feeder gives 0, which is also a possible data byte; Empty is what tells the
    // end.
    EXPECT_EQ(feeder.Pop(), 0);
    // The test opened the file and closes it itself.
    std::fclose(file);
}

} // namespace

}  // namespace BrzMonitoringTestsCases
}  // namespace
