// The disk module against the Sim's storage microcode: the version read, the
// change-log picture, tray building, the storage log download and the waits
// for a complete picture, on a clock that moves on by itself.
#include "MailboxFixture.h"
#include "TestClock.h"

#include <BrzDisk.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeStorage.h>
#include <TscTimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzDiskTestsCases {

namespace {

namespace fs = std::filesystem;
using Sim::StoragePeer;

std::vector<std::uint8_t> ReadyVersion()
{
    return {1, 2, 5, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}

class DiskTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        microcode = std::make_unique<Sim::Microcode>(board);
        peer = StoragePeer::Attach(*microcode);
        peer->SetVersion(ReadyVersion());
        board.Start();
        keeper = std::make_unique<cBrzBase>(); // the version read of the first module, on the real clock
        ticks = std::make_unique<MicrocodeTest::SteppingTicks>(50000);
        fs::create_directories(root + "/mnt/APPS/data/log");
    }
    void TearDown() override
    {
        disk.reset();
        ticks.reset();
        keeper.reset();
        board.Stop();
        microcode.reset();
        MailboxFixture::TearDown();
    }
    std::uint8_t* Area() { return Window() + 0x2D24; }
    // A batch through the microcode, then one pass of the module over it.
    bool Apply(std::uint8_t state, const std::vector<std::uint8_t>& records)
    {
        const unsigned before = peer->BatchesWritten();
        if (Area()[0] == 0)
            disk->HasChanged(); // acknowledges the log: the microcode may write
        peer->QueueBatch(state, records);
        for (int i = 0; i < 5000 && peer->BatchesWritten() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(peer->BatchesWritten(), before + 1);
        return disk->HasChanged();
    }
    static std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
    {
        std::vector<std::uint8_t> out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    }
    std::vector<std::uint8_t> LogFile()
    {
        std::ifstream in(root + cBrzDisk::LogPath, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool Logged(const std::string& part)
    {
        for (auto& [channel, text] : MicrocodeTest::DrainLog())
            if (channel == 185 && text.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::unique_ptr<Sim::Microcode> microcode;
    std::shared_ptr<StoragePeer> peer;
    std::unique_ptr<cBrzBase> keeper;
    std::unique_ptr<MicrocodeTest::SteppingTicks> ticks;
    std::unique_ptr<cBrzDisk> disk;
};

TEST_F(DiskTest, VersionReadWaitsForALateStorageMicrocode)
{
    peer->NotReadyFor(3);
    disk = std::make_unique<cBrzDisk>();
    EXPECT_EQ(peer->VersionReads(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(disk->Version(), disk->Version() + 15), ReadyVersion());
    EXPECT_EQ(peer->Starts(), 1u);
}

TEST_F(DiskTest, StorageNeverReadyGivesUpAfterFiveSecondsAndStaysQuiet)
{
    peer->NeverReady();
    const auto start = ticks->NowUs();
    disk = std::make_unique<cBrzDisk>();
    EXPECT_GE(ticks->NowUs() - start, 5000000u);
    EXPECT_LT(ticks->NowUs() - start, 6000000u);
    EXPECT_EQ(disk->StorageState(), 0);
    EXPECT_EQ(peer->Starts(), 1u);
    EXPECT_FALSE(disk->HasChanged());
    EXPECT_EQ(Area()[0], 0); // the log is not even acknowledged
    // Nothing changes the picture: the waits only wait, 60 s then 2 s.
    const auto before = ticks->NowUs();
    EXPECT_EQ(disk->GetAllStorageInfo(), 0);
    EXPECT_GE(ticks->NowUs() - before, 62000000u);
    EXPECT_LT(ticks->NowUs() - before, 64000000u);
}

TEST_F(DiskTest, ChangeLogBuildsThePicture)
{
    disk = std::make_unique<cBrzDisk>();
    EXPECT_FALSE(disk->HasChanged()); // state 0: acknowledged only
    EXPECT_EQ(Area()[0], 1);
    EXPECT_FALSE(disk->HasChanged()); // nothing new

    EXPECT_TRUE(Apply(2, Cat({StoragePeer::Record(4, 3, {0, 0, 1, 2}), {0}})));
    EXPECT_EQ(disk->ChangeBits(), 0x10u);
    EXPECT_EQ(disk->Tray(3)[0], 0x02);
    EXPECT_EQ(std::vector<std::uint8_t>(disk->Tray(3) + 1, disk->Tray(3) + 5), (std::vector<std::uint8_t>{0, 0, 1, 2}));
    EXPECT_EQ(Area()[0], 1);

    EXPECT_FALSE(Apply(2, StoragePeer::Record(3, 7, std::vector<std::uint8_t>(39, 0x33))));
    EXPECT_EQ(disk->ChangeBits(), 0x8u);
    EXPECT_EQ(disk->Slot(7)[0], 0x01);
    EXPECT_EQ(disk->Slot(7)[121], 0x33);

    // Every kind once, each to its place; the entry index read big-endian.
    std::vector<std::uint8_t> all;
    for (std::uint8_t kind = 1; kind <= 10; ++kind)
        all = Cat({all, StoragePeer::Record(kind, 9, std::vector<std::uint8_t>(60, kind))});
    all = Cat({all, StoragePeer::Record(11, 0, {0x07, 0x7F, 0xAA})});
    all = Cat({all, StoragePeer::Record(11, 0, {0x07, 0x80, 0xBB})});
    ASSERT_LE(all.size(), 511u);
    EXPECT_TRUE(Apply(2, all));
    EXPECT_EQ(disk->ChangeBits(), 0xFFEu);
    EXPECT_EQ(disk->Slot(9)[0], 0x07);
    EXPECT_EQ(disk->Slot(9)[53], 1);
    EXPECT_EQ(disk->Slot(9)[54], 2);
    EXPECT_EQ(disk->Slot(9)[83], 3);
    EXPECT_EQ(disk->Tray(9)[0], 0x07);
    EXPECT_EQ(disk->Tray(9)[25], 5);
    EXPECT_EQ(disk->Tray(9)[43], 6);
    EXPECT_EQ(disk->Unit(9)[0], 0x06);
    EXPECT_EQ(disk->Unit(9)[47], 7);
    EXPECT_EQ(disk->Unit(9)[53], 8);
    EXPECT_EQ(disk->GlobalFlags(), 0x03);
    EXPECT_EQ(disk->Global1()[15], 9);
    EXPECT_EQ(disk->Global2()[14], 10);
    EXPECT_EQ(disk->Entry(1919)[0], 0x02);
    EXPECT_EQ(disk->Entry(1919)[1], 0x07);
    EXPECT_EQ(disk->Entry(1919)[3], 0xAA);

    // A whole picture follows: all is cleared but the indexed entries.
    EXPECT_FALSE(Apply(3, StoragePeer::Record(6, 1, std::vector<std::uint8_t>(18, 0x66))));
    EXPECT_EQ(disk->Slot(9)[0], 0);
    EXPECT_EQ(disk->Slot(7)[121], 0);
    EXPECT_EQ(disk->Tray(9)[0], 0);
    EXPECT_EQ(disk->Unit(9)[47], 0);
    EXPECT_EQ(disk->GlobalFlags(), 0);
    EXPECT_EQ(disk->Global1()[15], 0);
    EXPECT_EQ(disk->Tray(1)[43], 0x66);
    EXPECT_EQ(disk->Entry(1919)[3], 0xAA);
}

TEST_F(DiskTest, BadRecordsAreSkippedOrEndTheWalk)
{
    disk = std::make_unique<cBrzDisk>();
    // An index out of range is skipped, its length consumed.
    EXPECT_TRUE(Apply(2, Cat({StoragePeer::Record(1, 120, std::vector<std::uint8_t>(53, 1)),
                              StoragePeer::Record(4, 16, {1, 1, 1, 1}), StoragePeer::Record(8, 10, {1}),
                              StoragePeer::Record(5, 2, std::vector<std::uint8_t>(21, 5))})));
    EXPECT_EQ(disk->ChangeBits(), 0x20u);
    EXPECT_EQ(disk->Tray(2)[5], 5);
    // A kind above 11 ends the walk.
    EXPECT_FALSE(Apply(2, Cat({{12, 0, 0, 0}, StoragePeer::Record(4, 4, {9, 9, 9, 9})})));
    EXPECT_EQ(disk->Tray(4)[0], 0);
    // A record that would run past byte 512 ends the walk, nothing taken from it.
    std::vector<std::uint8_t> filler;
    while (filler.size() + 41 <= 500)
        filler = Cat({filler, StoragePeer::Record(3, 0, std::vector<std::uint8_t>(39, 3))});
    const std::size_t room = 511 - filler.size();
    auto cut = StoragePeer::Record(1, 5, std::vector<std::uint8_t>(53, 0x55));
    ASSERT_LT(room, cut.size());
    filler = Cat({filler, std::vector<std::uint8_t>(cut.begin(), cut.begin() + room)});
    EXPECT_FALSE(Apply(2, filler));
    EXPECT_EQ(disk->Slot(5)[0], 0);
    EXPECT_EQ(disk->ChangeBits(), 0x8u);
    EXPECT_EQ(Area()[0], 1);
}

TEST_F(DiskTest, SparesAreTheSlotsMarkedMinusTwo)
{
    disk = std::make_unique<cBrzDisk>();
    std::vector<std::uint8_t> records;
    const std::uint8_t states[] = {0xFE, 0xFD, 0x7E, 0xFE, 0xFF};
    for (std::uint8_t slot = 0; slot < 5; ++slot) {
        std::vector<std::uint8_t> part2(29, 0);
        part2[11] = states[slot]; // slot byte 65
        records = Cat({records, StoragePeer::Record(2, slot, part2)});
    }
    EXPECT_TRUE(Apply(2, records));
    EXPECT_EQ(disk->GetNbSpares(), 2u);
}

TEST_F(DiskTest, TrayBuildingAndItsSimulation)
{
    disk = std::make_unique<cBrzDisk>();
    peer->SetTrayAnswer(0x19, 0x1A);
    EXPECT_EQ(disk->BuildTrays(1, 2, 3, 4, 5, 6), 0);
    ASSERT_EQ(peer->BuildRequests().size(), 1u);
    EXPECT_EQ(peer->BuildRequests()[0], (std::vector<std::uint8_t>{1, 2, 3, 4, 5, Window()[9], Window()[10], 6}));
    std::uint8_t out1 = 0, out2 = 0;
    disk->SimulateTrayBuilding(7, 8, 9, 10, 11, &out1, &out2);
    EXPECT_EQ(out1, 0x19);
    EXPECT_EQ(out2, 0x1A);
    EXPECT_EQ(peer->SimulateRequests()[0], (std::vector<std::uint8_t>{7, 8, 9, 10, 11}));
}

TEST_F(DiskTest, SilentMicrocodeTimesOutAndTheReloadIsBounded)
{
    disk = std::make_unique<cBrzDisk>();
    board.Stop();
    EXPECT_EQ(disk->ExecuteUCodeCommand(176, 5), 0x80);
    // The time-stamp counter runs a millisecond a reading: each exchange
    // gives up at once, and the reload after 5 s of the tick clock.
    CTscTimer::SetCounter([] {
        static std::atomic<std::uint64_t> now{0};
        return now.fetch_add(1000000) + 1000000;
    });
    ticks->SetStep(200000);
    const auto start = ticks->NowUs();
    EXPECT_FALSE(disk->ReloadVersionNumber());
    EXPECT_GE(ticks->NowUs() - start, 5000000u);
    CTscTimer::SetCounter(nullptr);
    board.Start();
    EXPECT_TRUE(disk->ReloadVersionNumber());
}

// A command given up keeps the mailbox while the microcode works on it: the
// next is not written over it, and goes out once the late answer is in.
TEST_F(DiskTest, ACommandGivenUpKeepsTheMailboxUntilItIsAnswered)
{
    disk = std::make_unique<cBrzDisk>();
    board.Stop();
    board.HoldNextAnswer(0);
    // The time-stamp counter runs a millisecond a reading.
    CTscTimer::SetCounter([] {
        static std::atomic<std::uint64_t> now{0};
        return now.fetch_add(1000000) + 1000000;
    });
    EXPECT_EQ(disk->ExecuteUCodeCommand(176, 5), 0x80);
    board.RespondOnce(); // taken, its answer held
    const std::vector<std::uint8_t> before(Window(), Window() + 256);
    EXPECT_EQ(disk->BuildTrays(1, 2, 3, 4, 5, 6), 0xFF);
    EXPECT_EQ(std::vector<std::uint8_t>(Window(), Window() + 256), before);
    EXPECT_TRUE(peer->BuildRequests().empty());
    board.ReleaseAnswer(0);
    board.RespondOnce();
    CTscTimer::SetCounter(nullptr);
    board.Start();
    EXPECT_EQ(disk->BuildTrays(1, 2, 3, 4, 5, 6), 0);
    ASSERT_EQ(peer->BuildRequests().size(), 1u);
    EXPECT_EQ(peer->BuildRequests()[0], (std::vector<std::uint8_t>{1, 2, 3, 4, 5, Window()[9], Window()[10], 6}));
}

TEST_F(DiskTest, LogDownloadThroughTheBackgroundPasses)
{
    std::vector<std::uint8_t> log(1300);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<std::uint8_t>(i * 31 + 7);
    peer->SetLog(log);
    disk = std::make_unique<cBrzDisk>();
    ASSERT_NE(disk->StartLogDownload(), nullptr);
    EXPECT_EQ(disk->LogDownloadState(), 1u);
    peer->FailChunks(5, 1);
    disk->HasChanged();
    EXPECT_EQ(disk->LogBytes(), 0u); // status 5: nothing taken, still running
    EXPECT_EQ(disk->LogDownloadState(), 1u);
    for (int pass = 0; pass < 10 && disk->LogDownloadState() == 1; ++pass)
        disk->HasChanged();
    EXPECT_EQ(disk->LogDownloadState(), 0u);
    EXPECT_EQ(disk->LogBytes(), 1300u);
    EXPECT_EQ(LogFile(), log);
}

TEST_F(DiskTest, LogDownloadEndsOnALengthBeyondTheWindowOrAFailedWrite)
{
    auto& server = CSysLogServer::GetInstance();
    const unsigned char threshold = server.GetThreshold(185);
    server.SetThreshold(185, 1);
    peer->SetLog(std::vector<std::uint8_t>(2000, 0x42));
    disk = std::make_unique<cBrzDisk>();
    MicrocodeTest::DrainLog();
    ASSERT_NE(disk->StartLogDownload(), nullptr);
    disk->DownloadLog();
    EXPECT_EQ(disk->LogBytes(), 512u);
    peer->AnnounceLength(513);
    disk->DownloadLog();
    EXPECT_EQ(disk->LogDownloadState(), 0u);
    EXPECT_EQ(disk->LogBytes(), 512u);
    EXPECT_EQ(LogFile().size(), 512u);
    EXPECT_TRUE(Logged("storage log chunk of 513 bytes refused"));

    const std::string path = root + cBrzDisk::LogPath;
    fs::remove(path);
    fs::create_symlink("/dev/full", path);
    ASSERT_NE(disk->StartLogDownload(), nullptr);
    disk->DownloadLog();
    EXPECT_EQ(disk->LogDownloadState(), 0u);
    EXPECT_EQ(disk->LogBytes(), 0u);
    EXPECT_TRUE(Logged("storage log write failed"));
    fs::remove(path);

    fs::remove_all(root + "/mnt/APPS/data/log");
    EXPECT_EQ(disk->StartLogDownload(), nullptr);
    EXPECT_EQ(disk->LogDownloadState(), 0u);
    server.SetThreshold(185, threshold);
}

TEST_F(DiskTest, AllStorageInfoWaitsForAQuietThenCompletePicture)
{
    disk = std::make_unique<cBrzDisk>();
    std::vector<std::uint8_t> global2(15, 0);
    global2[8] = 1;
    const auto complete = Cat({StoragePeer::Record(9, 0, std::vector<std::uint8_t>(16, 1)),
                               StoragePeer::Record(10, 0, global2),
                               StoragePeer::Record(1, 0, std::vector<std::uint8_t>(53, 1)),
                               StoragePeer::Record(2, 0, std::vector<std::uint8_t>(29, 1))});
    Apply(3, complete);
    auto start = ticks->NowUs();
    EXPECT_EQ(disk->GetAllStorageInfo(), 0);
    // Quiet for 2 s, complete at once.
    EXPECT_GE(ticks->NowUs() - start, 2000000u);
    EXPECT_LT(ticks->NowUs() - start, 3500000u);

    // A slot with one part of two stays incomplete: the full 2 s more.
    Apply(2, StoragePeer::Record(1, 1, std::vector<std::uint8_t>(53, 1)));
    start = ticks->NowUs();
    EXPECT_EQ(disk->GetAllStorageInfo(), 0);
    EXPECT_GE(ticks->NowUs() - start, 4000000u);
    EXPECT_LT(ticks->NowUs() - start, 5500000u);
}

} // namespace

}  // namespace BrzDiskTestsCases
}  // namespace
