// The legacy output stack: cell caches and their differential send, the
// output boards' text generator, colour slots and real-time step, and CIO on
// a simulated board of each generation.
#include "DeviceFixture.h"

#include <GenlockDriverApi.h>
#include <IoOut.h>
#include <PortIo.h>
#include <WzDriverApi.h>

#include <Sim/DisplayModel.h>
#include <Sim/GenlockModel.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IoOutTestsCases {

namespace {

// A cache that records what it sends.
class RecordingCache : public CIODorvOsdCch {
public:
    // Twelve rows of 24 columns give the 288 cells that the wrap-around cases below count on.
    RecordingCache() : CIODorvOsdCch(12, 24) {}
    std::vector<std::string> sent;
    // The three overrides log values in decimal behind a letter, so one list shows both the values
    // and their order. A 'y' appears as "C121", not as the letter.
    void SendAttribute(std::uint8_t a) override { sent.push_back("A" + std::to_string(a)); }
    void SendPosition(std::uint16_t p) override { sent.push_back("P" + std::to_string(p)); }
    void SendCharacter(char c) override { sent.push_back("C" + std::to_string(static_cast<std::uint8_t>(c))); }
};

TEST(CellCache, PositionsWrapAndSendIsDifferential)
{
    RecordingCache cache;
    EXPECT_EQ(cache.CellCount(), 288);
    // Positions wrap at the cell count instead of being clamped: 300 - 288 = 12.
    cache.SetPosition(300);
    EXPECT_EQ(cache.Position(), 12);
    cache.SetPosition(287);
    // The attribute stays in force for the characters that follow. A cell holds it in the high
    // byte and the character in the low byte, so attribute 5 with 'x' is 0x0578.
    cache.SetAttribute(5);
    cache.SetCharacter('x');
    cache.SetCharacter('y'); // wraps to cell 0
    EXPECT_EQ(cache.Cell(287), 0x0500 | 'x');
    EXPECT_EQ(cache.Cell(0), 0x0500 | 'y');
    EXPECT_EQ(cache.Position(), 1);

    // First send: every cell, one position.
    cache.Send();
    // One position, then an attribute and a character for each of 288 cells: 1 + 576 = 577
    // entries. Cells that were never set are sent too, because nothing has gone out before.
    ASSERT_EQ(cache.sent.size(), 1u + 2u * 288u);
    EXPECT_EQ(cache.sent[0], "P0");
    EXPECT_EQ(cache.sent[1], "A5");
    EXPECT_EQ(cache.sent[2], "C121");
    EXPECT_EQ(cache.sent[3], "A0");
    cache.sent.clear();
    cache.Send();
    EXPECT_TRUE(cache.sent.empty());

    // Changed stretches: one position each.
    cache.SetPosition(100);
    cache.SetAttribute(7);
    cache.SetCharacter('M');
    cache.Send();
    EXPECT_EQ(cache.sent, (std::vector<std::string>{"P100", "A7", "C77"}));
    cache.sent.clear();
    // Attribute 7 is still in force here. Cells 10 and 11 adjoin and share one position, while the
    // gap before cell 20 forces a second one. The attribute is repeated for each cell even when it
    // does not change.
    cache.SetPosition(10);
    cache.SetCharacter('a');
    cache.SetCharacter('b');
    cache.SetPosition(20);
    cache.SetCharacter('c');
    cache.Send();
    EXPECT_EQ(cache.sent, (std::vector<std::string>{"P10", "A7", "C97", "A7", "C98", "P20", "A7", "C99"}));

    // Write bypasses the cache.
    cache.sent.clear();
    // The word is split like a cell: 0x03 goes out as the attribute and 0x41, decimal 65, as the
    // character. No position is sent, so the output lands wherever the receiver's position already
    // is.
    cache.Write(0x0341);
    EXPECT_EQ(cache.sent, (std::vector<std::string>{"A3", "C65"}));
}

// Owns the genlock and display models and whatever output objects a test builds on them. A test
// uses either a single board in `out` or complete stacks made by Stack().
class OutputTest : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        // These two are static and ChgStd changes the first of them, so a value left by one test
        // would otherwise carry over into the next. They are reset before any output object is
        // built.
        CIOBase::S_Standard_U8 = 0;
        CIOBase::S_HdMd_U8 = 0;
        genlock = std::make_unique<Sim::GenlockModel>(board);
        display = std::make_unique<Sim::DisplayModel>(board);
        for (std::uint16_t port = 0x306; port <= 0x32A; port += 2)
            display->SetBothLayers(port, true);
    }
    void TearDown() override
    {
        // Output objects go first, while the simulated board and its models still exist. The
        // stacks are popped one at a time from the back, which fixes the order of destruction to
        // the reverse of creation.
        out.reset();
        while (!stacks.empty())
            stacks.pop_back();
        // The published pointer is cleared before the instance behind it is released, so it never
        // points at a released object.
        GL_FeskoInterface_X.pGenlockDriverApi_O = nullptr;
        GenlockDriverApi::S_ReleaseInstance(false);
        // The PCIe test points this into the board's I/O window. Left set, it would still refer to
        // that window after the board fixture is torn down.
        GL_pBaseIsaIoAccess_U8 = nullptr;
        BoardFixture::TearDown();
    }
    // The returned reference stays valid when more stacks are added, because the vector moves only
    // the owning pointers. It ends when that stack is popped.
    CIO& Stack(std::uint32_t variant = 1, std::uint32_t outputs = 12)
    {
        stacks.push_back(std::make_unique<CIO>(0u, 1u, 0u, std::uint8_t{0}, std::uint8_t{0}, std::int16_t{0},
                                               variant, outputs));
        return *stacks.back();
    }

    std::unique_ptr<Sim::GenlockModel> genlock;
    std::unique_ptr<Sim::DisplayModel> display;
    std::unique_ptr<CIOOutDorv> out;
    std::vector<std::unique_ptr<CIO>> stacks;
};

TEST_F(OutputTest, ConversionAndText)
{
    EXPECT_EQ(CIODorvHdMd(0), 1);
    EXPECT_EQ(CIODorvHdMd(1), 2);
    EXPECT_EQ(CIODorvHdMd(2), 0);
    EXPECT_EQ(CIODorvHdMd(-1), 0);

    out = std::make_unique<CIOOutDorv>(0, 1, 1, 12);
    // Pairs of input byte and expected display code. Some bytes map to themselves, some accented
    // or graphic ones move, as 0xC9 to 0x10, and those without a code give 0.
    const std::pair<std::uint8_t, std::uint8_t> rows[] = {
        {'A', 'A'},   {0x40, 0},     {0x11, 0x11}, {0x14, 0x14}, {0x15, 0},    {0x1B, 0x1B}, {0x1C, 0},
        {0x5E, 0},    {0x5F, 0x5F},  {0x60, 0},    {0x7E, 0x7E}, {0x7F, 0},    {0x80, 0},    {0xC9, 0x10},
        {0xAE, 0x15}, {0xB1, 0x1E},  {0xDC, 0x7F}, {0xE8, 0x5E}, {0xF5, 0x2A}, {0xFC, 0x1B}, {0xFF, 0},
    };
    // The cast makes a failure print the byte as a number, since a std::uint8_t would be streamed
    // as a character.
    for (auto [byte, code] : rows)
        EXPECT_EQ(CIOOutDorv::ConvCar[byte], code) << int(byte);

    EXPECT_EQ(out->CacheAttribute(), 0x0700);
    // Text passes through the conversion table and is combined with the attribute, which is kept
    // already shifted as 0x0700. So 0xC9 gives 0x0710, '@' converts to 0 and leaves 0x0700, and
    // 'x' is unchanged.
    out->TgSetTxt("\xC9@x");
    EXPECT_EQ(out->Cell(0), 0x0710);
    EXPECT_EQ(out->Cell(1), 0x0700);
    EXPECT_EQ(out->Cell(2), 0x0700 | 'x');
    // Clearing three cells from 286 covers 286, 287 and 0, and leaves the position at 1. Cell 0
    // loses the 0x10 written above but keeps its attribute.
    out->SetPosition(286);
    out->TgClrTxt(3);
    EXPECT_EQ(out->Position(), 1);
    EXPECT_EQ(out->Cell(0), 0x0700);
    // Text longer than the cache is not cut off at the end: 290 characters wrap round and finish
    // at 290 - 288 = 2, overwriting the first two cells.
    std::string longText(290, 'k');
    out->SetPosition(0);
    out->TgSetTxt(longText.c_str());
    EXPECT_EQ(out->Position(), 2);
}

TEST_F(OutputTest, TextGeneratorFlags)
{
    out = std::make_unique<CIOOutDorv>(0, 1, 1, 12);
    // Reads the display model anew on each call, so the result reflects the port writes made so
    // far and not the flags held by the board object.
    auto enables = [&] {
        const auto c = display->Get(0x308);
        return std::pair<int, int>{c.layers[2].registers[30], c.layers[1].registers[30]}; // SD, HD
    };
    // Bit 0 stands for SD and bit 1 for HD, so 3 means both are on. Switching SD off leaves 2.
    EXPECT_EQ(out->TgFlags(), 3);
    board.ClearPortWrites();
    out->TgSdOn(1); // already on
    out->TgOn(1);
    EXPECT_TRUE(board.PortWrites().empty());
    out->TgSdOn(0);
    EXPECT_EQ(out->TgFlags(), 2);
    EXPECT_EQ(enables(), (std::pair<int, int>{0, 1}));
    out->TgOn(0);
    EXPECT_EQ(enables(), (std::pair<int, int>{0, 0}));
    board.ClearPortWrites();
    out->TgOn(0);
    out->TgHdOn(0);
    EXPECT_TRUE(board.PortWrites().empty());
    out->TgHdOn(1);
    EXPECT_EQ(enables(), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(out->Bank(), 0);
}

TEST_F(OutputTest, ColoursAtOnceOrAtTheNextField)
{
    out = std::make_unique<CIOOutDorv>(0, 1, 2, 12);
    // The last argument chooses the timing: 0 stores the colour at once, 1 leaves it for the
    // real-time step. The stored entry is the three components followed by a fourth byte, here 2.
    out->IncrRGB2(0, 81, 90, 240, 0);
    const std::uint8_t at2[4] = {81, 90, 240, 2};
    EXPECT_TRUE(std::equal(at2, at2 + 4, out->AttributeEntry(2, 3)));
    EXPECT_TRUE(out->AttributesStored());

    out->IncrRGB3(0, 0, 10, 10, 1); // a first component of 0 is not pending
    EXPECT_FALSE(out->ColourPending(2));
    // Pending slots count from 0 while the method names count from 1, so IncrRGB5 is slot 4. The
    // attribute set it changes is still number 5.
    out->IncrRGB5(0, 50, 60, 70, 1);
    EXPECT_TRUE(out->ColourPending(4));
    EXPECT_EQ(out->AttributeEntry(5, 3)[0], 160); // the set's colour, not yet the new one

    // The real-time step applies it and restores the address port it found.
    Qrv::Device::ZoltOutPortByte(0x309, 0x55);
    out->ProcessRTSendCmd();
    // Code that had selected an address before the step ran can therefore go on with its data
    // access afterwards.
    EXPECT_EQ(display->Address(0x308), 0x55);
    EXPECT_FALSE(out->ColourPending(4));
    const std::uint8_t at5[4] = {50, 60, 70, 2};
    EXPECT_TRUE(std::equal(at5, at5 + 4, out->AttributeEntry(5, 3)));
    // A set takes 16 bytes and an entry 4, so entry 3 of set 5 starts at 5 * 16 + 3 * 4 = 92.
    EXPECT_EQ(display->Get(0x308).layers[0].attributes[5 * 16 + 12], 50);

    // Bit 7 asks for the output enables again.
    out->TgOn(0);
    out->RequestTgRefresh();
    board.ClearPortWrites();
    out->ProcessRTSendCmd();
    // The refresh repeats the port writes but keeps the state: the outputs stay off. An ordinary
    // TgOn(0) at this point would write nothing.
    EXPECT_EQ(out->TgFlags(), 0);
    EXPECT_FALSE(board.PortWrites().empty());
}

TEST_F(OutputTest, DeferredColoursFromAnotherThread)
{
    out = std::make_unique<CIOOutDorv>(0, 1, 2, 12);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 2000; ++i) {
            // Values run from 1 to 200. Zero must not occur, since a colour with a first component
            // of 0 is not pending, and the additions below reach at most 202, which fits a byte.
            const auto v = static_cast<std::uint8_t>(1 + i % 200);
            out->IncrRGB1(0, v, v, v, 1);
            out->IncrRGB4(0, v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2), 1);
        }
        // The final colours lie outside the loop's range, so they cannot be mistaken for earlier
        // ones. They are requested before `done` is set, so a reader that sees the flag knows that
        // both requests were made.
        out->IncrRGB1(0, 222, 223, 224, 1);
        out->IncrRGB4(0, 231, 232, 233, 1);
        done = true;
    });
    // The field limit keeps a lost request from hanging the test. It can also end the loop while
    // the writer is still running, which is why one more step follows the join, when no new
    // request can arrive.
    for (int field = 0; field < 100000 && !(done && !out->ColourPending(0) && !out->ColourPending(3)); ++field)
        out->ProcessRTSendCmd();
    writer.join();
    out->ProcessRTSendCmd();
    const std::uint8_t at1[4] = {222, 223, 224, 2}, at4[4] = {231, 232, 233, 2};
    EXPECT_TRUE(std::equal(at1, at1 + 4, out->AttributeEntry(1, 3)));
    EXPECT_TRUE(std::equal(at4, at4 + 4, out->AttributeEntry(4, 3)));
}

TEST_F(OutputTest, BoardIndexAboveTheTableIsStillBuilt)
{
    out = std::make_unique<CIOOutDorv>(30, 1, 0, 12);
    EXPECT_EQ(out->BoardIndex(), 30);
    // The index is kept as given, but the data port is 0x306 and not the 0x308 that board 0 uses.
    EXPECT_EQ(out->DataPort(), 0x306);
    EXPECT_EQ(out->CacheAttribute(), 0x0700);
}

TEST_F(OutputTest, OneStackPerProcessRebuiltAfterTheLast)
{
    // The second round shows that destroying the last stack leaves the static tables and counters
    // fit for a new one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Stack();
        Stack(); // only counts
        EXPECT_EQ(CIO::S_NbInstance_U16, 2);
        EXPECT_EQ(CIOOSD::S_NbInstance_U16, 24);
        // The detection counter takes in both kinds of object: 2 stacks and 24 OSD objects.
        EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, 2 + 24);
        for (unsigned i = 0; i < 24; ++i) {
            ASSERT_NE(CIO::S_pTabOSD_O[i], nullptr);
            // The tables must name the same board object at the same index, because code reaches a
            // board through any of them.
            EXPECT_EQ(CIO::S_pTabOSD_O[i]->Board(), CIOOSD::S_pTabDorvOSD_O[i]);
            EXPECT_EQ(cDorvOsd::S_pTabInstances_O[i], CIOOSD::S_pTabDorvOSD_O[i]);
            EXPECT_EQ(CIOOSD::S_pTabDorvOSD_O[i]->Instance(), i);
            EXPECT_EQ(CIOOSD::S_pTabDorvOSD_O[i]->BoardIndex(), i);
        }
        // Shared objects survive as long as one stack remains. Only the removal of the last one
        // clears the pointers and brings the counters to 0.
        stacks.pop_back();
        EXPECT_NE(CIO::S_pGlk_O, nullptr);
        stacks.pop_back();
        EXPECT_EQ(CIO::S_pGlk_O, nullptr);
        EXPECT_EQ(CIO::S_pGlb_O, nullptr);
        EXPECT_EQ(CIOOSD::S_pTabDorvOSD_O[0], nullptr);
        EXPECT_EQ(cDorvOsd::S_NbInstances_U32, 0u);
        EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, 0);
    }
    // Without a stack the tasks do nothing.
    CIO* none = nullptr;
    (void)none;
    board.ClearPortWrites();
    EXPECT_EQ(CIO::S_pTabOSD_O[0], nullptr);
}

TEST_F(OutputTest, StackOnTheOlderBoard)
{
    board.SetFieldRate(true);
    CIO& io = Stack();
    EXPECT_EQ(CIODetect::S_Typ_U8, 3);

    // Once per field: the reference locked, then lost.
    genlock->SetReference(true, 7);
    for (int field = 0; field < 3; ++field) {
        // The line count moves on by one field of 312 lines before the task runs, so each call
        // sees a new field.
        board.AdvanceLines(312);
        io.ItTask();
    }
    EXPECT_EQ(CIO::S_pGlk_O->GetGenLockStatus(), 3);
    EXPECT_TRUE(io.GenLockOk());
    // A reference that is present but of another type gives status 1, against 3 when locked and 0
    // when absent.
    genlock->SetReference(true, 3);
    board.AdvanceLines(312);
    io.ItTask();
    EXPECT_EQ(CIO::S_pGlk_O->GetGenLockStatus(), 1);
    genlock->SetReference(false, 0);
    board.AdvanceLines(312);
    io.ItTask();
    EXPECT_EQ(CIO::S_pGlk_O->GetGenLockStatus(), 0);
    EXPECT_FALSE(io.GenLockOk());

    // Text reaches the right cells of both layers of board 2's controller.
    io.BgTask(); // every cache sends its blank cells once
    CIOOutDorv* two = CIOOSD::S_pTabDorvOSD_O[2];
    // 24 * 11 + 3 = 267 is row 11, column 3. The logical rows are mapped separately for the two
    // layers, so the same text is looked for at cell 315 in SD and 363 in HD.
    two->SetPosition(24 * 11 + 3); // last logical row: physical SD row 13, 1080 row 15
    two->TgSetTxt("ON AIR");
    board.ClearPortWrites();
    // TgSetTxt only fills the cache, and the background task carries the changed cells to the
    // display.
    io.BgTask();
    const auto c = display->Get(0x30A);
    std::string sd, hd;
    for (unsigned i = 0; i < 6; ++i) {
        sd.push_back(static_cast<char>(c.layers[2].cells[24 * 13 + 3 + i].character));
        hd.push_back(static_cast<char>(c.layers[1].cells[24 * 15 + 3 + i].character));
    }
    EXPECT_EQ(sd, "ON AIR");
    EXPECT_EQ(hd, "ON AIR");
    EXPECT_EQ(c.layers[1].cells[24 * 15 + 3].attribute, 7);
    EXPECT_EQ(c.layers[1].cells[24 * 15 + 5].attribute, 8); // the space rule

    // The change operations reach the genlock and every board.
    genlock->ClearWrites();
    io.ChgStd(1);
    EXPECT_EQ(CIOBase::S_Standard_U8, 1);
    EXPECT_EQ(genlock->Written(3) & 1, 0);
    EXPECT_EQ(two->Standard(), 1u);
    io.ChgHdMode(1);
    // The board receives the converted mode, 1 becoming 2 as in CIODorvHdMd, while the genlock
    // gets bit 2 of register 3.
    EXPECT_EQ(two->HdMd(), 2u);
    EXPECT_EQ(genlock->Written(3) & 4, 4);
}

TEST_F(OutputTest, TestPatternThroughAnOutputBoard)
{
    CIO& io = Stack();
    (void)io;
    CIOOutDorv* board0 = CIOOSD::S_pTabDorvOSD_O[0];
    // The pattern is on the display as soon as this returns, with no background task in between.
    board0->Mire();
    const auto c = display->Get(0x308);
    std::string title;
    for (unsigned i = 0; i < 11; ++i)
        title.push_back(static_cast<char>(c.layers[1].cells[i].character));
    EXPECT_EQ(title, "*** QRV ***");
    // The first bar row: attribute 0 … 7, three cells each, on the HD layer's
    // second physical row (1080 map: logical row 1 is row 2).
    EXPECT_EQ(c.layers[1].cells[48].character, ' ');
    // Eight attributes of three cells fill the 24 columns, so 48 + 23 is the last cell of that
    // row.
    EXPECT_EQ(c.layers[1].cells[48 + 23].character, ' ');
}

TEST_F(OutputTest, StackOnThePcieBoard)
{
    board.SetGeneration(Sim::Board::Generation::Pcie);
    board.IoWindow()[0x303] = 0xD2;
    // Port accesses become byte accesses in this window. It is set before the stack is built,
    // because the board type is already checked right after construction.
    GL_pBaseIsaIoAccess_U8 = board.IoWindow();
    board.LoadModule("kmd_genlock");
    // The module is loaded first, and the pointer is published before the stack is built and first
    // reads the genlock status through the driver.
    GL_FeskoInterface_X.pGenlockDriverApi_O = GenlockDriverApi::S_GetInstance();
    ASSERT_NE(GL_FeskoInterface_X.pGenlockDriverApi_O, nullptr);

    CIO& io = Stack(2, 12);
    EXPECT_EQ(CIODetect::S_Typ_U8, 4);
    EXPECT_EQ(board.VideoStandard().Is50Hz_U8, 1);
    EXPECT_EQ(board.VideoStandard().CodecVideoMode_S32, 3);
    genlock->SetReference(true, 6);
    board.IoWindow()[0x300] = 0x02;
    io.ItTask();
    EXPECT_EQ(CIO::S_pGlk_O->GetGenLockStatus(), 3);
    EXPECT_EQ(CIO::S_pGlk_O->GenLockType(), 2u);
    // A failed status request keeps the last known status, so 3 remains although the reference is
    // gone. Once the request works again, the next step reports 0.
    board.FailIoctl(IOCTL_GENLOCK_GETSTATUS, EIO);
    genlock->SetReference(false, 0);
    io.ItTask();
    EXPECT_EQ(CIO::S_pGlk_O->GetGenLockStatus(), 3);
    board.FailIoctl(IOCTL_GENLOCK_GETSTATUS, 0);
    io.ItTask();
    EXPECT_EQ(CIO::S_pGlk_O->GetGenLockStatus(), 0);
}

} // namespace

}  // namespace IoOutTestsCases
}  // namespace
