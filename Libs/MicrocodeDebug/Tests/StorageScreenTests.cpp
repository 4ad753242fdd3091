// The storage screen over the disk module's picture, filled through the
// simulated storage microcode's change log, and its command-block window
// answered by the simulated controller.
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenStorage.h"

#include <BrzDisk.h>
#include <HwOsBase/GlobalReference.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeStorage.h>
#include <Sim/StorageCommandBlocks.h>
#include <Tests/MailboxFixture.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StorageScreenTestsCases {

using namespace MicrocodeDebugTest;
namespace L = StorageRecordLayout;

namespace {
constexpr unsigned PgUp = 274, PgDn = 276, CtrlUp = 0x210D, CtrlDown = 0x210E, CtrlLeft = 0x210F, CtrlRight = 0x2110;

struct Drive {
    unsigned slot;      // record index
    std::uint8_t tray;  // 254 spare, 255 bad
    std::uint8_t state = 0x2A;
    std::string vendor = "VENDOR";
    std::string serial = "SERIAL";
};

// Stores the value with its high byte first, as the storage records hold their 32-bit fields.
void Put32(std::vector<std::uint8_t>& r, unsigned o, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[o + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

class Storage : public MicrocodeTest::MailboxFixture {
protected:
    void Start(std::uint8_t storageState = 5)
    {
        // The simulated peer and its version are in place before the board starts, and the disk
        // module is built only after that. The state is the third version byte: with 3 the screen
        // draws nothing, with 5 it draws its pages.
        microcode = std::make_unique<Sim::Microcode>(board);
        peer = Sim::StoragePeer::Attach(*microcode);
        peer->SetVersion({1, 2, storageState, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        board.Start();
        std::filesystem::create_directories(root + "/mnt/APPS/data/log");
        disk = std::make_unique<cBrzDisk>();
        window = reinterpret_cast<std::uint8_t*>(board.Comram());
        CUCodeDebugScreen::S_Init(&console, in, out);
        screen = std::make_unique<CUCodeDebugScreenStorage>(disk.get(), window);
        CScreen::getInstance().setColor(7, 0);
        CScreen::getInstance().clear();
    }
    void TearDown() override
    {
        // The screen goes first because it holds the disk module and the window. S_Init then drops
        // the pointers to this fixture's buffers, and the simulated microcode is destroyed only
        // after the board has stopped.
        screen.reset();
        CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
        disk.reset();
        board.Stop();
        microcode.reset();
        MailboxFixture::TearDown();
    }
    // The whole picture, batch after batch through the change log.
    void Picture(const std::vector<std::vector<std::uint8_t>>& records)
    {
        std::vector<std::uint8_t> batch;
        // The first batch goes out with state 3 and each later one with state 2, which flush sets
        // once a batch is sent.
        std::uint8_t state = 3;
        auto flush = [&] {
            if (batch.empty())
                return;
            Apply(state, batch);
            state = 2;
            batch.clear();
        };
        for (const auto& r : records) {
            // A batch holds at most 511 bytes and a record is not split between two, so the
            // pending records are sent before one that would not fit.
            if (batch.size() + r.size() > 511)
                flush();
            batch.insert(batch.end(), r.begin(), r.end());
        }
        flush();
    }
    void Apply(std::uint8_t state, const std::vector<std::uint8_t>& records)
    {
        // Read before the batch is queued. The count is raised by the simulated peer, so reading
        // it later could miss the change and wait for nothing.
        const unsigned before = peer->BatchesWritten();
        if (window[cBrzDisk::ChangeLogOffset] == 0)
            disk->HasChanged();
        peer->QueueBatch(state, records);
        // Waits in steps of one millisecond, for 5000 steps at most, so a peer that stops
        // answering fails the check below instead of hanging the test.
        for (int i = 0; i < 5000 && peer->BatchesWritten() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(peer->BatchesWritten(), before + 1);
        // Takes the written batch into the disk module's picture. Without this call the screen
        // would still draw the earlier state.
        disk->HasChanged();
    }
    static void Slot(std::vector<std::vector<std::uint8_t>>& out, const Drive& d)
    {
        std::vector<std::uint8_t> s(cBrzDisk::SlotSize, 0);
        // The copy stops at the field's width, so a longer text is cut and does not run into the
        // next field. A shorter one is followed by the zeros of the new record.
        std::memcpy(&s[L::Vendor], d.vendor.data(), std::min<std::size_t>(d.vendor.size(), L::VendorWidth));
        std::memcpy(&s[L::Product], "PRODUCT", 7);
        std::memcpy(&s[L::Revision], "R1", 2);
        std::memcpy(&s[L::Serial], d.serial.data(), std::min<std::size_t>(d.serial.size(), L::SerialWidth));
        Put32(s, L::IdHigh, 0x5000C500);
        // The slot is part of the id, which lets a test recognise a drive by it: slot 12 shows
        // 5000C5000000010C.
        Put32(s, L::IdLow, 0x100 + d.slot);
        s[L::SlotNumber] = static_cast<std::uint8_t>(d.slot);
        s[L::State] = d.state;
        s[L::TrayNumber] = d.tray;
        // Idle time, not use: 90 here is drawn as an overall usage of 10%.
        s[L::UsageIdle] = 90;
        s[L::Capacity + 3] = 0x01; // 2^32: 4 GB
        Put32(s, L::ReadCount, 1234);
        s[L::ReadTimings + 1] = 15; // 1.5
        // A slot travels as three records, kinds 1 to 3, for bytes 1 to 53, 54 to 82 and 83 to the
        // end. Byte 0 is not sent. The cuts must meet exactly, or part of the slot would stay
        // unset.
        out.push_back(Sim::StoragePeer::Record(1, static_cast<std::uint8_t>(d.slot),
                                               std::vector<std::uint8_t>(s.begin() + 1, s.begin() + 54)));
        out.push_back(Sim::StoragePeer::Record(2, static_cast<std::uint8_t>(d.slot),
                                               std::vector<std::uint8_t>(s.begin() + 54, s.begin() + 83)));
        out.push_back(Sim::StoragePeer::Record(3, static_cast<std::uint8_t>(d.slot),
                                               std::vector<std::uint8_t>(s.begin() + 83, s.end())));
    }
    static void Tray(std::vector<std::vector<std::uint8_t>>& out, unsigned tray, std::uint8_t drives)
    {
        std::vector<std::uint8_t> t(cBrzDisk::TraySize, 0);
        t[L::TrayDrives] = drives;
        Put32(t, L::TrayBlockDevices, 200);
        Put32(t, L::TrayToRebuild, 50);
        Put32(t, L::TrayReads, 77);
        // The pairs of iterators in braces build a vector from that range. The tray is cut into
        // bytes 1 to 4, 5 to 25 and the rest, again without byte 0.
        out.push_back(Sim::StoragePeer::Record(4, static_cast<std::uint8_t>(tray), {t.begin() + 1, t.begin() + 5}));
        out.push_back(Sim::StoragePeer::Record(5, static_cast<std::uint8_t>(tray), {t.begin() + 5, t.begin() + 26}));
        out.push_back(Sim::StoragePeer::Record(6, static_cast<std::uint8_t>(tray), {t.begin() + 26, t.end()}));
    }
    static void Globals(std::vector<std::vector<std::uint8_t>>& out, std::uint8_t trays, std::uint8_t usage,
                        std::uint32_t bad)
    {
        std::vector<std::uint8_t> g1(cBrzDisk::Global1Size, 0);
        g1[L::GlobalTrays] = trays;
        g1[L::GlobalBoardUsage] = 40;
        g1[L::GlobalDiskUsage] = usage;
        Put32(g1, L::GlobalBadDrives, bad);
        // Low byte of a 16-bit width. With buckets of 10 the histogram shows ranges such as [ 80;
        // 90[.
        g1[L::GlobalBucketWidth + 1] = 10;
        std::vector<std::uint8_t> g2(cBrzDisk::Global2Size, 0);
        g2[L::FirmwareMajor] = 3;
        g2[L::FirmwareMinor] = 7;
        g2[L::FirmwareDay] = 18;
        g2[L::FirmwareMonth] = 12;
        g2[L::FirmwareYear] = 26;
        g2[8] = 1;
        out.push_back(Sim::StoragePeer::Record(9, 0, g1));
        out.push_back(Sim::StoragePeer::Record(10, 0, g2));
    }
    // Two trays (nine drives in tray 0, two in tray 1), one spare, one bad.
    void StandardPicture(std::uint8_t trays = 2, std::uint8_t usage = 30)
    {
        std::vector<std::vector<std::uint8_t>> r;
        Globals(r, trays, usage, 1);
        Tray(r, 0, 9);
        Tray(r, 1, 2);
        // Record indexes run on across the trays: 0 to 8 in tray 0, 9 and 10 in tray 1, 11 the
        // spare and 12 the bad drive. A drive belongs to a tray by its tray number, not by its
        // index.
        for (unsigned i = 0; i < 9; ++i)
            Slot(r, {i, 0});
        Slot(r, {9, 1});
        Slot(r, {10, 1});
        Slot(r, {11, L::Spare, 0xFE});
        Slot(r, {12, L::Bad, 0x25});
        Picture(r);
    }
    Grid Draw(int full)
    {
        CUCodeDebugScreen::S_Refresh(3, full);
        return Grid::Snapshot();
    }

    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    std::unique_ptr<Sim::Microcode> microcode;
    std::shared_ptr<Sim::StoragePeer> peer;
    std::unique_ptr<cBrzDisk> disk;
    std::unique_ptr<CUCodeDebugScreenStorage> screen;
    std::uint8_t* window = nullptr;
};
} // namespace

TEST_F(Storage, NotYetInitialisedDrawsNothing)
{
    // The third version byte is 3, so the page stays empty and byte 8 of the buffer out is left at
    // 0, where the tray page writes 1.
    Start(3);
    const Grid g = Draw(1);
    EXPECT_EQ(g.Text(), std::string(25, '\n'));
    EXPECT_EQ(out[8], 0);
}

TEST_F(Storage, TrayPageWithHeaderDrivesAndUsage)
{
    Start();
    StandardPicture(2, 95);
    const Grid g = Draw(1);
    EXPECT_EQ(g.At(2, 3, 8), "Tray 0/2");
    EXPECT_EQ(g.Attr(2, 3), CScreen::color(15, 2));
    EXPECT_EQ(g.At(2, 55, 24), "BRZ/Disk usage  40%/ 95%");
    EXPECT_EQ(g.Attr(2, 55), CScreen::color(15, 4)) << "95 % turns the usage white on red";
    EXPECT_EQ(g.At(3, 3, 24), "#disks  9/0     #BD 200 ");
    // 50 block devices to rebuild out of 200 make 25%.
    EXPECT_EQ(g.At(4, 18, 15), "50       ( 25%)");
    EXPECT_EQ(g.Row(25), "SAS Version 03.07  18/12/26");
    EXPECT_EQ(g.Attr(25, 60), CScreen::color(14, 5));
    // Four drive blocks from row 8; the first is selected.
    EXPECT_EQ(g.At(8, 2, 1), "0");
    EXPECT_EQ(g.Attr(8, 2), CScreen::color(15, 5));
    EXPECT_EQ(g.At(9, 3, 19), "VENDOR       SERIAL");
    EXPECT_EQ(g.At(10, 3, 12), "PRODUCT   R1");
    // The first drive block, starting with the two id words put together. The capacity byte set in
    // Slot is worth 2^32 bytes, drawn as 4GB.
    EXPECT_EQ(g.At(8, 25, 35), "5000C50000000100    4GB P0      G0 ");
    EXPECT_EQ(g.At(9, 25, 22), "Read  1234        1.5 ");
    EXPECT_EQ(g.At(11, 25, 24), "Usage -> Overall  10% Re");
    EXPECT_EQ(g.Attr(8, 30), CScreen::color(14, 3));
    EXPECT_EQ(g.Attr(12, 30), CScreen::color(14, 2));
    EXPECT_EQ(out[8], 1);
    EXPECT_EQ(Be32At(out + 9), 0u) << "the selected drive's record index";
    EXPECT_EQ(Be32At(out + 13), 0u);
}

TEST_F(Storage, PageNavigationBothWays)
{
    Start();
    StandardPicture();
    struct Step {
        unsigned key;
        unsigned page, subPage, tray;
    };
    // Four drives fit on a sub-page, so the nine of tray 0 need three and the two of tray 1 need
    // one. The spare and bad pages follow, then four sub-pages of command blocks and page 4, where
    // a further PgDn changes nothing. Going up enters page 3 at its last sub-page but tray 0 at
    // its first.
    const Step steps[] = {
        {PgDn, 0, 1, 0}, {PgDn, 0, 2, 0}, {PgDn, 0, 0, 1}, {PgDn, 1, 0, 254}, {PgDn, 2, 0, 255}, {PgDn, 3, 0, 255},
        {PgDn, 3, 1, 255}, {PgDn, 3, 2, 255}, {PgDn, 3, 3, 255}, {PgDn, 4, 0, 255}, {PgDn, 4, 0, 255},
        {PgUp, 3, 3, 255}, {PgUp, 3, 2, 255}, {PgUp, 3, 1, 255}, {PgUp, 3, 0, 255}, {PgUp, 2, 0, 255},
        {PgUp, 1, 0, 254}, {PgUp, 0, 0, 1}, {PgUp, 0, 0, 0}, {PgUp, 0, 0, 0},
    };
    window[CUCodeDebugScreenStorage::WindowFlag] = 0;
    for (const Step& s : steps) {
        screen->Key(s.key);
        EXPECT_EQ(screen->Page(), s.page) << "after key " << s.key;
        EXPECT_EQ(screen->SubPage(), s.subPage);
        EXPECT_EQ(screen->TrayShown(), s.tray);
        EXPECT_EQ(Be32At(out), s.key) << "every key also goes to the microcode";
    }
    // Tray 0 has nine drives: three sub-pages, the third with one block.
    screen->Key(PgDn);
    screen->Key(PgDn);
    const Grid g = Draw(1);
    EXPECT_EQ(g.At(8, 2, 1), "8");
    EXPECT_EQ(g.Row(12), "") << "one drive block on the last sub-page";
}

TEST_F(Storage, SpareAndBadPages)
{
    Start();
    StandardPicture();
    // Four presses: two more sub-pages of tray 0, then tray 1, then the spare page.
    screen->Key(PgDn);
    screen->Key(PgDn);
    screen->Key(PgDn);
    screen->Key(PgDn);
    ASSERT_EQ(screen->Page(), 1u);
    Grid g = Draw(1);
    EXPECT_EQ(g.At(2, 3, 9), "Spare (1)");
    EXPECT_EQ(g.At(3, 2, 1), "1");
    screen->Key(PgDn);
    g = Draw(1);
    EXPECT_EQ(g.At(2, 3, 7), "Bad (1)");
    EXPECT_EQ(g.At(6, 7, 8), "Unusable");
    EXPECT_EQ(g.At(4, 25, 16), "5000C5000000010C");
    EXPECT_EQ(g.Attr(4, 25), CScreen::color(7, 0));
}

TEST_F(Storage, DetailModesAndSelection)
{
    Start();
    StandardPicture();
    // The mode stops at 0 on the left but wraps from 4 to 0 on the right. The selection stays
    // between 0 and 3, the four blocks of a sub-page, and changing the mode does not move it.
    const struct {
        unsigned key, mode, selected;
    } steps[] = {{CtrlLeft, 0, 0}, {CtrlRight, 1, 0}, {CtrlRight, 2, 0}, {CtrlRight, 3, 0}, {CtrlRight, 4, 0},
                 {CtrlRight, 0, 0}, {CtrlUp, 0, 0},   {CtrlDown, 0, 1},  {CtrlDown, 0, 2},  {CtrlDown, 0, 3},
                 {CtrlDown, 0, 3},  {CtrlLeft, 0, 3}, {CtrlRight, 1, 3}, {CtrlRight, 2, 3}, {CtrlRight, 3, 3},
                 {CtrlRight, 4, 3}};
    for (const auto& s : steps) {
        screen->Key(s.key);
        EXPECT_EQ(screen->Mode(), s.mode);
        EXPECT_EQ(screen->Selected(), s.selected);
    }
    const Grid g = Draw(1);
    EXPECT_EQ(g.At(20, 25, 5), "Write");
    EXPECT_EQ(g.At(20, 30, 10), "[ 80;  90[");
    EXPECT_EQ(g.At(22, 75, 3), "+++");
    // Drive blocks are four rows high from row 8, so the fourth starts at 8 + 3 * 4 = 20.
    EXPECT_EQ(g.Attr(20, 2), CScreen::color(15, 5)) << "the fourth drive is selected";
    EXPECT_EQ(Be32At(out + 9), 3u);
    EXPECT_EQ(Be32At(out + 17), 3u);
}

TEST_F(Storage, BoundsOfThePicture)
{
    Start();
    std::vector<std::vector<std::uint8_t>> r;
    // Announces 40 trays, although the disk module holds 16. The page count and the navigation
    // must both keep to 16.
    Globals(r, 40, 30, 0);
    Slot(r, {0, 15, 0x2A, "ABCDEFGHIJKL", "0123456789ABCDEF"});
    Tray(r, 15, 1);
    Picture(r);
    // Trays 0 to 14 have no drives here and take one page each, so 15 presses lead to tray 15. The
    // next one leaves the trays for the spare page.
    for (int i = 0; i < 15; ++i)
        screen->Key(PgDn);
    EXPECT_EQ(screen->TrayShown(), 15u);
    const Grid g = Draw(1);
    EXPECT_EQ(g.At(2, 3, 10), "Tray 15/16") << "the tray count is clamped to the records held";
    EXPECT_EQ(g.At(9, 3, 21), "ABCDEFGH 0123456789AB") << "texts end at their widths";
    screen->Key(PgDn);
    EXPECT_EQ(screen->Page(), 1u);
}

TEST_F(Storage, CommandBlocksThroughTheControllerWindow)
{
    Start();
    StandardPicture();
    Sim::StorageCommandBlocks controller(window);
    // Command blocks are 128 bytes apart: CCB1 at 0, CCB2 at 128, CCB3 at 256 and CCB4 at 384. A
    // sub-page shows two of them, so it needs 256 bytes from the controller.
    std::vector<std::uint8_t> area(1024, 0);
    area[0] = 0x01;
    area[4] = 0x00;
    area[5] = 0x00;
    area[6] = 0x12;
    area[7] = 0x34;
    area[128] = 0xC2;
    area[132] = 0xAB;
    area[136] = 5;
    area[256] = 0x06;
    area[384] = 0x03;
    area[388] = 0x02;
    area[389] = 0x01;
    area[391] = 0x28;
    // The dump has 16 bytes a row, so byte 16 opens the second one. The text column leaves a gap
    // after four characters, hence "Hell o.".
    std::memcpy(&area[16], "Hello", 5);
    controller.SetArea(area);
    // These 192 bytes of the same window belong to something other than the command blocks. The
    // copy is compared after the draw to show that the exchange did not touch them.
    std::vector<std::uint8_t> supervision(window + 0x3124, window + 0x31E4);
    for (int i = 0; i < 6; ++i)
        screen->Key(PgDn);
    ASSERT_EQ(screen->Page(), 3u);

    ManualTicks ticks;
    // The screen reads the clock while it waits, and each read lets the simulated controller look
    // at the window. It can therefore answer inside the same Draw call, with no thread of its own.
    ticks.onRead = [&controller] { controller.Poll(); };
    Grid g = Draw(1);
    ASSERT_EQ(controller.Requests().size(), 1u);
    EXPECT_EQ(controller.Requests()[0], 0u);
    EXPECT_EQ(window[CUCodeDebugScreenStorage::WindowZero], 0);
    EXPECT_EQ(window[CUCodeDebugScreenStorage::WindowCode], 2);
    EXPECT_EQ(window[CUCodeDebugScreenStorage::WindowFlag], 0) << "reset on the way out";
    EXPECT_EQ(std::vector<std::uint8_t>(window + 0x3124, window + 0x31E4), supervision);
    EXPECT_EQ(g.At(2, 3, 7), "Mailbox");
    EXPECT_EQ(g.At(3, 2, 4), "CCB1");
    EXPECT_EQ(g.At(3, 11, 4), "0000");
    EXPECT_EQ(g.At(3, 18, 17), "01000000 00001234");
    EXPECT_EQ(g.At(4, 58, 7), "Hell o.");
    EXPECT_EQ(g.At(12, 5, 45), "Last command: Write             BD#0x00001234");
    EXPECT_EQ(g.At(14, 2, 4), "CCB2");
    EXPECT_EQ(g.At(14, 11, 4), "0080");
    EXPECT_EQ(g.At(23, 19, 35), "Read  done        LBA#0xAB000000(5)");
    EXPECT_EQ(g.Attr(23, 19), CScreen::color(4, 1));

    screen->Key(PgDn);
    g = Draw(1);
    // The second sub-page asks for the area from byte 256, the start of CCB3.
    EXPECT_EQ(controller.Requests().back(), 256u);
    EXPECT_EQ(g.At(3, 2, 4), "CCB3");
    EXPECT_EQ(g.At(12, 19, 40), "Retrieving disk temperatures in progress");
    EXPECT_EQ(g.At(14, 2, 4), "CCB4");
    EXPECT_EQ(g.At(23, 19, 27), "SCSI Select (01-02) Read   ");
}

TEST_F(Storage, SilentControllerWaitIsBounded)
{
    Start();
    StandardPicture();
    for (int i = 0; i < 6; ++i)
        screen->Key(PgDn);
    Sim::StorageCommandBlocks controller(window);
    controller.SetSilent(true);
    // Known bytes in the data area. As the controller writes nothing, the page must show them as
    // they are once the wait has ended.
    std::memset(window + CUCodeDebugScreenStorage::WindowData, 0x77, 256);
    // The real-time thread runs: 50 fields end the wait.
    {
        ManualTicks ticks;
        unsigned reads = 0;
        ticks.onRead = [&reads] {
            ++reads;
            // Each clock read also counts one field, and the clock itself is not moved on here.
            // The wait must therefore end by the field count, after 50, with a small margin for
            // reads outside the loop.
            GlobalReference.fetch_add(1);
        };
        const std::uint32_t start = GlobalReference.load();
        const Grid g = Draw(1);
        EXPECT_GE(GlobalReference.load() - start, 50u);
        EXPECT_LT(GlobalReference.load() - start, 60u);
        EXPECT_EQ(g.At(3, 18, 8), "77777777") << "the bytes as they are";
        EXPECT_EQ(window[CUCodeDebugScreenStorage::WindowFlag], 0);
    }
    // The field count stands still: one second of the clock ends it.
    {
        ManualTicks ticks;
        unsigned reads = 0;
        ticks.onRead = [&ticks, &reads] {
            ++reads;
            // Each read moves the clock by 10 ms while the field count stands still, so one second
            // is over after 100 reads. Without this second limit the loop would never end when the
            // fields stop.
            ticks.AdvanceMs(10);
        };
        const std::uint32_t start = GlobalReference.load();
        Draw(1);
        EXPECT_EQ(GlobalReference.load(), start);
        EXPECT_GE(reads, 100u);
        EXPECT_LT(reads, 120u);
        EXPECT_EQ(window[CUCodeDebugScreenStorage::WindowFlag], 0);
    }
}

TEST_F(Storage, StatusLineAndLogDownloadKey)
{
    Start();
    StandardPicture();
    BlockBuilder b;
    // The text has 28 characters, but the status field is the 16 bytes from 16 to 31. The value at
    // byte 32 is written after it and replaces the next four characters, so the row must end after
    // READY.
    b.Text(16, "CONTROLLER READY AND WAITING", 28).Be32(32, 2);
    // The profiling entry at byte 36 holds min, max, mean and hits from its fifth byte on. The
    // page shows the mean before the max.
    b.Be64(36 + 4, 11).Be64(36 + 12, 33).Be64(36 + 20, 22).Be64(36 + 28, 4);
    b.CopyTo(in, sizeof in);
    Grid g = Draw(1);
    EXPECT_EQ(g.At(24, 3, 17), "CONTROLLER READY ");
    EXPECT_EQ(g.Attr(24, 3), CScreen::color(2, 0));
    // This key starts the log download in the disk module, and row 24 then shows its progress in
    // place of the controller's status.
    screen->Key(0xFFFFFFFE);
    EXPECT_EQ(disk->LogDownloadState(), 1u);
    g = Draw(1);
    EXPECT_EQ(g.At(24, 3, 2), "0 ");
    // Six presses reach the first sub-page of the command blocks, three more go through the
    // others, and the tenth opens page 4.
    for (int i = 0; i < 10; ++i)
        screen->Key(PgDn);
    ASSERT_EQ(screen->Page(), 4u);
    g = Draw(1);
    EXPECT_EQ(g.At(5, 2, 77), "      V_BackgroundProcess  0000000011  0000000022  000000000033  000000000004");
}

}  // namespace StorageScreenTestsCases
}  // namespace
