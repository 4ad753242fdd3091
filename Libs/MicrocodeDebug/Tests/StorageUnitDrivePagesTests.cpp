// The storage-unit screen's drive and tray pages, the commands they send
// (observed at the stand-in), and the pages with the unit absent or
// answering garbage.
#include "StorageUnitTestSupport.h"
#include "YQ4DiskDebugScreen.h"
#include "YQ4TrayDebugScreen.h"

#include <chrono>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StorageUnitDrivePagesTestsCases {

using namespace MicrocodeDebugTest;
namespace Data = QRV::STRV::Data;
using StorageUnit::Drive;
using StorageUnit::Wwn;

namespace {
// Key codes as V_Key takes them; the letter commands are passed as plain characters instead.
constexpr unsigned Tab = 9, ShiftTab = 0x4009, Esc = 27;
constexpr unsigned CtrlUp = 0x210D, CtrlDown = 0x210E, CtrlLeft = 0x210F, CtrlRight = 0x2110, CtrlPgUp = 0x2112,
                   CtrlPgDn = 0x2114;

// Row templates for the five views, numbered as Page().View() counts them. The X runs are
// placeholders that the tests overwrite by screen column. The template starts at column 2, so the
// vendor at offset 4 is given as column 6. A placeholder left uncovered stays in the expected row
// as X and fails the comparison.
const std::string View0 = "XXX:XXXXXXXX XXXXXXXXXXXXXXXX XXXXXXXXXXXX XXXX 0xXXXXXXXXXXXXXXXX XXXXGB XXXX";
const std::string View1 = "XXX: Pos XX POH (0xXXXXXXXX) XX Year XX Month XX Day XX Hour XX minute ";
const std::string View2 = "XXX:Temperature XX Lifetime [XX; XX] Critical < XX > XX X Operating [XX; XX] X";
const std::string View3 = "XXX:Hygr XXX Lifetime [XXX; XXX] Critical < XXX > XXX X Operating [XXX; XXX] X";
const std::string View4 = "XXX:PLIST XXXXXXXXXX GLIST XXXXXXXXXX Start/Stop XXXXXXXXXX";
const std::string Legend = " In Tray Spare Bad Expander / Tab:Select D:Disco R:Reco T:Timeout CTRL arrow";

// Builds the expected identity row for drive n, where n counts from 1 and index is the three-digit
// list position from 0. Model and serial number are right-aligned in 16 and 12 columns: for n = 14
// that is 9 blanks before MODEL14 and 8 before SN14. The WWN ends in n as two hex digits, here 0E,
// so it keeps its sixteen digits only for n below 256.
std::string View0Row(const std::string& index, unsigned n)
{
    return Framed(View0, {{2, index}, {6, "    VEND"}, {15, std::string(16 - 5 - std::to_string(n).size(), ' ') + "MODEL" + std::to_string(n)},
                          {32, std::string(12 - 2 - std::to_string(n).size(), ' ') + "SN" + std::to_string(n)},
                          {45, "  R1"}, {52, "5000C500000000" + std::string(n < 16 ? "0" : "") + [&] {
                               char hex[8];
                               std::snprintf(hex, sizeof hex, "%X", n);
                               return std::string(hex);
                           }()},
                          {69, "1024"}, {76, " 512"}});
}

// Opens the screen on page 1, the drive list. Keys go to the whole screen, while Page() reads the
// state they leave in the page.
class DrivePage : public StorageUnitScreen {
protected:
    void SetUp() override
    {
        StorageUnitScreen::SetUp();
        ShowPage(1);
    }
    // The cast is unchecked and relies on page 1 being the disk page.
    YQ4DiskDebugScreen& Page() { return static_cast<YQ4DiskDebugScreen&>(screen.Page(1)); }
};

// The same arrangement for page 2, the trays, with a helper that replaces the unit's content by a
// single tray of a chosen size.
class TrayPage : public StorageUnitScreen {
protected:
    void SetUp() override
    {
        StorageUnitScreen::SetUp();
        ShowPage(2);
    }
    YQ4TrayDebugScreen& Page() { return static_cast<YQ4TrayDebugScreen&>(screen.Page(2)); }
    // Partition 1 with one tray of `drives` drives.
    void OneTray(unsigned drives)
    {
        // Drives and WWNs are built from the same numbers, so the tray refers to exactly the
        // drives in the list.
        std::vector<Data::DiskImpl::Disk> list;
        std::vector<std::uint64_t> wwns;
        for (unsigned n = 1; n <= drives; ++n) {
            list.push_back(Drive(n));
            wwns.push_back(Wwn(n));
        }
        board.SetDrives(list);
        Data::Partition p;
        p.SetId(1);
        p.SetRaidSize(drives);
        p.SetRaidParity(1);
        p.AddTray(StorageUnit::Tray(wwns, 10, 1000000000ull));
        board.SetPartitions({p});
        // The page draws from the snapshot, so without this the next Draw would still show the
        // earlier unit.
        Refresh();
    }
};
} // namespace

// ---- Drive page -------------------------------------------------------

TEST_F(DrivePage, IdentityViewOfTheFixedUnit)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    const Grid g = Draw();
    // Entry i stands on row 4 + i: the fourteen drives fill rows 4 to 17 and the enclosure, entry
    // 014, follows on row 18.
    ExpectRows(g, {
                      {3, " Disks info (TO 5000 ms - Recovery OFF)"},
                      {4, View0Row("000", 1)},
                      {5, View0Row("001", 2)},
                      {17, View0Row("013", 14)},
                      {18, Framed(View0, {{2, "014"}, {6, "    VEND"}, {15, "         MODEL15"}, {32, "        SN15"},
                                          {45, "  R1"}, {52, "5000C5000000000F"}, {69, "1024"}, {76, " 512"}})},
                      {19, ""},
                      {23, Legend},
                  });
    EXPECT_TRUE(MatchesGolden(g, "storage_unit_drives_view0.txt"));
    // Roles: in a tray white, spare cyan, discarded red, enclosure green;
    // the legend in the same colours.
    EXPECT_EQ(g.Attr(4, 2), 0x0F);  // drive 1, partition 1
    // Row 10 is entry 6, and drive numbers start at 1, hence drive 7.
    EXPECT_EQ(g.Attr(10, 2), 0x04); // drive 7, discarded
    EXPECT_EQ(g.Attr(12, 2), 0x03); // drive 9, spare
    EXPECT_EQ(g.Attr(13, 2), 0x0F); // drive 10, partition 2
    EXPECT_EQ(g.Attr(18, 2), 0x02); // the enclosure
    EXPECT_EQ(g.Attr(18, 79), 0x02) << "the whole row is blanked in the entry's colour";
    // Columns 2, 10, 16 and 20 are where the words In Tray, Spare, Bad and Expander begin in the
    // legend.
    EXPECT_EQ(g.Attr(23, 2), 0x0F);
    EXPECT_EQ(g.Attr(23, 10), 0x03);
    EXPECT_EQ(g.Attr(23, 16), 0x04);
    EXPECT_EQ(g.Attr(23, 20), 0x02);
    EXPECT_EQ(g.Attr(3, 2), 0x0E);
}

TEST_F(DrivePage, FourOtherViewsOfDriveOne)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    Draw();
    // The expected rows in the order Ctrl+Right reaches them. In view 1 the power-on counter is in
    // minutes: 0x0008B3BD is 570301, which is 525600 + 43200 + 1440 + 60 + 1, so one each of a
    // 365-day year, a 30-day month, a day, an hour and a minute.
    const std::vector<std::pair<unsigned, std::string>> views = {
        {1, Framed(View1, {{2, "000"}, {11, " 1"}, {21, "0008B3BD"}, {31, "01"}, {39, "01"}, {48, "01"}, {55, "01"}, {63, "01"}})},
        // Lifetime 3 below the critical low limit 5: flagged; the operating
        // range 20-50 passed at 3 too.
        {2, Framed(View2, {{2, "000"}, {18, "30"}, {31, "3 "}, {35, "40"}, {50, "5 "}, {55, "60"}, {58, "Y"},
                           {71, "20"}, {75, "50"}, {79, "Y"}})},
        // No critical low limit (255): no flag; 80 above the operating 70.
        {3, Framed(View3, {{2, "000"}, {11, "45 "}, {25, "10 "}, {30, "80 "}, {46, "255"}, {52, "90 "}, {56, " "},
                           {69, "20 "}, {74, "70 "}, {79, "Y"}})},
        // An eleven-digit defect count prints whole.
        {4, Framed(View4, {{2, "000"}, {12, "12345678901"}, {29, "7         "}, {51, "42        "}})},
    };
    for (const auto& [view, row] : views) {
        screen.V_Key(CtrlRight);
        const Grid g = Draw();
        EXPECT_EQ(Page().View(), view);
        ExpectRows(g, {{4, row}});
        if (view == 2) {
            EXPECT_EQ(g.At(5, 58, 1), " ") << "drive 2 has no critical high limit (128)";
        }
    }
    // A fifth step to the right wraps from the last view to view 0.
    screen.V_Key(CtrlRight);
    Draw();
    EXPECT_EQ(Page().View(), 0u);
    screen.V_Key(CtrlLeft);
    Draw();
    EXPECT_EQ(Page().View(), 4u) << "Ctrl+Left from view 0: the defect lists";
}

TEST_F(DrivePage, TwentyEntriesOnTwoPagesAndTheSelectionCycles)
{
    std::vector<Data::DiskImpl::Disk> drives;
    for (unsigned n = 1; n <= 20; ++n)
        drives.push_back(Drive(n));
    board.SetDrives(drives);
    Refresh();
    Grid g = Draw();
    // A page holds eighteen entries on rows 4 to 21, so twenty drives leave entries 018 and 019
    // for the second page.
    ExpectRows(g, {{4, View0Row("000", 1)}, {21, View0Row("017", 18)}});
    EXPECT_EQ(g.Attr(4, 2), 0x03) << "no partition: every drive is a spare";

    // Both keys step a whole page, and with two pages the second press is already the wrap.
    for (unsigned key : {CtrlDown, CtrlPgDn}) {
        screen.V_Key(key);
        g = Draw();
        EXPECT_EQ(Page().PageIndex(), 1u);
        ExpectRows(g, {{4, View0Row("018", 19)}, {5, View0Row("019", 20)}, {6, ""}});
        screen.V_Key(key);
        Draw();
        EXPECT_EQ(Page().PageIndex(), 0u) << "past the last page: the first";
    }
    screen.V_Key(CtrlDown);
    Draw();
    // Page 2 has two entries: none, 1, 2, none forward; none, 2, 1, none back.
    for (unsigned want : {1u, 2u, 0u}) {
        screen.V_Key(Tab);
        Draw();
        EXPECT_EQ(Page().Selection(), want);
    }
    for (unsigned want : {2u, 1u, 0u}) {
        screen.V_Key(ShiftTab);
        Draw();
        EXPECT_EQ(Page().Selection(), want);
    }
    screen.V_Key(Tab);
    g = Draw();
    // The low digit keeps the spare's cyan 3 and only the background digit changes to 1, so the
    // role stays readable under the selection.
    EXPECT_EQ(g.Attr(4, 2), 0x13) << "the selected row on blue";
    EXPECT_EQ(g.Attr(5, 2), 0x03);
    screen.V_Key(Esc);
    Draw();
    EXPECT_EQ(Page().Selection(), 0u);
    // The loop starts on the second page, so the first press goes back one page and the second one
    // wraps.
    for (unsigned key : {CtrlUp, CtrlPgUp}) {
        screen.V_Key(key);
        Draw();
        EXPECT_EQ(Page().PageIndex(), 0u);
        screen.V_Key(key);
        Draw();
        EXPECT_EQ(Page().PageIndex(), 1u) << "before the first page: the last";
    }
}

TEST_F(DrivePage, DisconnectThenReconnectTheSelectedDriveInOneRefresh)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    Draw();
    screen.V_Key('d'); // no selection: nothing
    Draw();
    EXPECT_TRUE(board.DebugCalls().empty());

    screen.V_Key(Tab);
    screen.V_Key(Tab);
    // Pressed in the reverse order on purpose: the calls below come out as disconnect, id 7, then
    // reconnect, id 8, so the page fixes the order and not the keys.
    screen.V_Key('R');
    screen.V_Key('D');
    EXPECT_TRUE(board.DebugCalls().empty()) << "keys only record";
    Draw();
    const auto calls = board.DebugCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 7u);
    // Selection 2 on the first page is the second entry, and the command names the drive by its
    // serial number.
    EXPECT_EQ(calls[0].argument, "SN2");
    EXPECT_EQ(calls[1].id, 8u);
    EXPECT_EQ(calls[1].argument, "SN2");
    Draw();
    EXPECT_EQ(board.DebugCalls().size(), 2u) << "served once";

    // The selection past the last entry once the list shrank: nothing.
    board.SetDrives({Drive(1)});
    // The selection still says 2 while the new list has one entry, so the page has to check the
    // range before it looks up a serial number.
    Refresh();
    screen.V_Key('r');
    Draw();
    EXPECT_EQ(board.DebugCalls().size(), 2u);
}

TEST_F(DrivePage, TimeoutToggleBetweenRecoveryAndTheDefault)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    Draw();
    // The toggle works from the current time-out: at 5000 it asks for 10000, at 10000 for 5000.
    // The argument travels as decimal text in milliseconds.
    screen.V_Key('T');
    Draw();
    ASSERT_EQ(DebugIds(), (std::vector<unsigned>{15}));
    EXPECT_EQ(board.DebugCalls()[0].argument, "10000");
    // The title reads the snapshot, so the new time-out is looked for only after a refresh.
    Refresh();
    ExpectRows(Draw(), {{3, " Disks info (TO 10000 ms - Recovery ON)"}});
    screen.V_Key('t');
    Draw();
    ASSERT_EQ(DebugIds(), (std::vector<unsigned>{15, 15}));
    EXPECT_EQ(board.DebugCalls()[1].argument, "5000");
    Refresh();
    ExpectRows(Draw(), {{3, " Disks info (TO 5000 ms - Recovery OFF)"}});
}

TEST_F(DrivePage, PeerTextsStayInTheirFields)
{
    auto drive = Drive(1);
    auto info = drive.GetBaseInfo();
    // A line break that reached the screen could push text onto the next row, which is why row 5
    // is checked to be empty.
    info.SetSerialNumber("AB\r\nCD");
    // Eighteen characters for an eight-column field: the rest must be cut, not run into the model.
    info.SetVendor("VERYLONGVENDORNAME");
    board.SetDrives({Data::DiskImpl::Disk(info, Data::DiskImpl::Stats())});
    Refresh();
    const Grid g = Draw();
    EXPECT_EQ(g.At(4, 6, 8), "VERYLONG");
    // (The client already drops control bytes from the serial number; the
    // pages' own rule is checked below.)
    ExpectRows(g, {{5, ""}});
    // The explicit length 5 keeps the bytes after the embedded zero, where a plain literal would
    // end at "a". Each control byte, 0x7F included, becomes a question mark, and the limit of 4
    // cuts the fifth character.
    EXPECT_EQ(IYQ4DebugScreen::PeerText(std::string("a\0b\x1f\x7f", 5), 4), "a?b?");
}

// ---- Tray page --------------------------------------------------------

TEST_F(TrayPage, SessionStatisticsOfTheFirstTray)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    const Grid g = Draw();
    const std::string rd = "Rd XXX.XX/XXX.XX/XXX.XX    XXXX   XXX %  XXXXXXXXXX XXXXXXXXXX";
    const std::string wr = "Wr XXX.XX/XXX.XX/XXX.XX    XXXX   XXX %  XXXXXXXXXX XXXXXXXXXX";
    const std::string tot = "Tot                        XXXX   XXX %  XXXXXXXXXX XXXXXXXXXX XXXXXXXXXX";
    // Rows 6 to 8 hold the tray's read, write and total lines; drive k then starts on row 9 + 3 *
    // k, so the three drives take 9, 12 and 15 and row 18 is blank. The totals add the two lines
    // above: 3 + 1 commands and 1 + 0 failures.
    ExpectRows(g, {
                      {3, " 01/03 of Partition 01 Raid 02 + 1 (8  MB) #BD 3000    Cap.       3 GB"},
                      {4, Overlay("", {{5, "Session stats"}, {72, "Page 1/1"}})},
                      {5, Overlay("", {{5, "        Time (ms)         (MB/s)  Ratio    Count      Failed    In Queue"}})},
                      {6, Overlay(" Tr:", {{5, rd}, {8, "  2.00"}, {15, "  3.00"}, {22, "  4.00"}, {32, "   0"},
                                           {39, "  0"}, {46, "         3"}, {57, "         1"}})},
                      {7, Overlay(" ", {{5, wr}, {8, "  0.50"}, {15, "  0.50"}, {22, "  0.50"}, {32, "   0"},
                                        {39, "  0"}, {46, "         1"}, {57, "         0"}})},
                      {8, Overlay(" ", {{5, tot}, {32, "   0"}, {39, "  0"}, {46, "         4"}, {57, "         1"},
                                        {68, "         4"}})},
                      // A drive without samples: 0.00 for minimum and maximum.
                      {9, Overlay("  0:", {{5, rd}, {8, "  0.00"}, {15, "  0.00"}, {22, "  0.00"}, {32, "   0"},
                                           {39, "  0"}, {46, "         0"}, {57, "         0"}})},
                      {12, Overlay("  1:", {{5, rd}, {8, "  0.00"}, {15, "  0.00"}, {22, "  0.00"}, {32, "   0"},
                                            {39, "  0"}, {46, "         0"}, {57, "         0"}})},
                      {15, Overlay("  2:", {{5, rd}, {8, "  0.00"}, {15, "  0.00"}, {22, "  0.00"}, {32, "   0"},
                                            {39, "  0"}, {46, "         0"}, {57, "         0"}})},
                      {18, ""},
                      {24, " CTRL + ARROW : Move inside the screen"},
                  });
    EXPECT_EQ(g.Attr(4, 5), 0x0E);
    EXPECT_EQ(g.Attr(4, 3), 0x04) << "the red double line";
    // In the attribute the high digit is the background and the low digit the text, so 0x3F is
    // white on cyan.
    EXPECT_EQ(g.Attr(9, 2), 0x3F) << "even drives white on cyan";
    EXPECT_EQ(g.Attr(12, 2), 0x0F) << "odd drives white on black";
}

TEST_F(TrayPage, IdentificationViewOfDriveOne)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    // There are just two views, so either direction leads to the other one and a second press
    // leads back.
    for (unsigned key : {CtrlRight, CtrlLeft}) {
        screen.V_Key(key);
        const Grid g = Draw();
        EXPECT_EQ(Page().View(), 1u);
        // The eleven-digit PList count runs one column past its ten-column field and takes the
        // blank before GList. Temp gives lowest, current and highest value, here 3, 30 and 40.
        ExpectRows(g, {
                          {4, Overlay("", {{5, "Identification"}, {72, "Page 1/1"}})},
                          {9, Overlay("  0:", {{5, "XXXXXXXX XXXXXXXXXXXXXXXX XXXXXXXXXXXX XXXX 0xXXXXXXXXXXXXXXXX XXXXGB XXXX"},
                                               {5, "    VEND"}, {14, "          MODEL1"}, {31, "         SN1"}, {44, "  R1"},
                                               {51, "5000C50000000001"}, {68, "1024"}, {75, " 512"}})},
                          {10, Overlay(" ", {{5, "Pos XX POH (0xXXXXXXXX) XX Year XX Month XX Day XX Hour XX minute "},
                                             {9, " 1"}, {19, "0008B3BD"}, {29, "01"}, {37, "01"}, {46, "01"}, {53, "01"}, {61, "01"}})},
                          {11, Overlay(" ", {{5, "Start/Stop XXXXXXXXXX PList XXXXXXXXXX GList XXXXXXXXXX Temp XX/XX/XX"},
                                             {16, "42        "}, {33, "12345678901"}, {50, "7         "}, {66, "3 "}, {69, "30"}, {72, "40"}})},
                      });
        screen.V_Key(key); // back to the statistics
        Draw();
        EXPECT_EQ(Page().View(), 0u);
    }
}

TEST_F(TrayPage, TraysAndDrivePagesWrap)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    // From the first of three trays, minus wraps to the last and plus then wraps back to the
    // first.
    screen.V_Key('-');
    EXPECT_EQ(Draw().At(3, 2, 5), "03/03");
    screen.V_Key('+');
    EXPECT_EQ(Draw().At(3, 2, 5), "01/03");
    screen.V_Key('+');
    Grid g = Draw();
    EXPECT_EQ(g.At(3, 2, 5), "02/03");
    EXPECT_EQ(g.Row(12), "  1:Rd   0.00/  0.00/  0.00       0     0 %           0          0");
    EXPECT_EQ(g.At(15, 2, 3), " 2:") << "tray 2: two drives and an empty slot";
    EXPECT_EQ(g.Row(18), "");

    // The page still stood on the second tray; with one tray left it must fall back to index 0.
    // Five drives fit on a page, so twelve make three pages and the last holds drives 10 and 11.
    OneTray(12);
    screen.V_Key(CtrlUp);
    g = Draw();
    EXPECT_EQ(Page().TrayIndex(), 0u);
    EXPECT_EQ(g.At(4, 72, 8), "Page 3/3");
    EXPECT_EQ(g.At(9, 2, 3), "10:");
    EXPECT_EQ(g.At(12, 2, 3), "11:");
    EXPECT_EQ(g.Row(15), "");
    screen.V_Key(CtrlPgDn);
    EXPECT_EQ(Draw().At(4, 72, 8), "Page 1/3");

    // Six drives spill a single one, number 5, onto a second page.
    OneTray(6);
    screen.V_Key(CtrlDown);
    g = Draw();
    EXPECT_EQ(g.At(4, 72, 8), "Page 2/2");
    EXPECT_EQ(g.At(9, 2, 3), " 5:");
    EXPECT_EQ(g.Row(12), "");
    // The second page has vanished under the current position, so the page number must be brought
    // back into range without a key press.
    OneTray(5);
    EXPECT_EQ(Draw().At(4, 72, 8), "Page 1/1");
}

TEST_F(TrayPage, ResetSendsOneCommandAtTheNextRefresh)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    Draw();
    // The key only records the request; the following Draw sends it as command 17, and the further
    // draws must not repeat it.
    screen.V_Key('r');
    EXPECT_TRUE(board.DebugCalls().empty());
    Draw();
    EXPECT_EQ(DebugIds(), (std::vector<unsigned>{17}));
    Draw();
    Draw();
    EXPECT_EQ(DebugIds(), (std::vector<unsigned>{17}));
    screen.V_Key('R');
    Draw();
    EXPECT_EQ(DebugIds(), (std::vector<unsigned>{17, 17}));
    // The unit cleared the tray's session: the next snapshot shows it.
    Refresh();
    const Grid g = Draw();
    EXPECT_EQ(g.At(6, 46, 10), "         0");
    EXPECT_EQ(g.At(8, 68, 10), "         0");
}

TEST_F(TrayPage, NoTrayDrawsTheFirstTwoRowsAndKeepsAResetPending)
{
    // No unit content has been set, so there is no tray to reset and the request has to survive
    // the Draw.
    screen.V_Key('R');
    const Grid g = Draw();
    // The tray number is printed as index plus one, hence 01 of 00 for an empty list.
    ExpectRows(g, {
                      {3, " 01/00 of Partition 00 Raid 00 + 0 (0  MB) #BD 0       Cap.       0 GB"},
                      {4, ""},
                      {5, ""},
                      {6, ""},
                      {24, ""},
                  });
    EXPECT_TRUE(board.DebugCalls().empty());
    EXPECT_TRUE(Page().ResetRequested());
    // Once a tray exists the stored request goes out with the next Draw, without another key
    // press.
    StorageUnit::FixedUnit(board);
    Refresh();
    Draw();
    EXPECT_EQ(DebugIds(), (std::vector<unsigned>{17}));
}

// ---- The unit absent, silent or answering garbage ----------------------

namespace {
// Repoints the snapshot's client at a port whose board has been stopped. GoogleTest constructs the
// fixture before it calls SetUp, so the screen never sees the live board.
class AbsentUnit : public StorageUnitScreen {
protected:
    AbsentUnit()
    {
        board.Stop();
        // A port nothing listens on.
        system = std::make_unique<StorageUnit::System>("tcp://127.0.0.1:" + std::to_string(port));
    }
};
} // namespace

TEST_F(AbsentUnit, PagesShowZerosAndACommandWaitsAtMostItsTimeOut)
{
    Grid g = Draw();
    ExpectRows(g, {{14, "      No partition found !!!"}, {25, "YQ4 Version 00.00.00."}});
    EXPECT_EQ(g.At(5, 23, 3), "  0");
    ShowPage(1);
    g = Draw();
    ExpectRows(g, {{3, " Disks info (TO 0 ms - Recovery OFF)"}, {4, ""}, {23, Legend}});
    ShowPage(2);
    screen.V_Key('R');
    g = Draw();
    ExpectRows(g, {{3, " 01/00 of Partition 00 Raid 00 + 0 (0  MB) #BD 0       Cap.       0 GB"}, {5, ""}});
    ShowPage(3);
    // Moving and toggling in an empty channel list must leave the page drawing normally.
    screen.V_Key(Tab);
    screen.V_Key(' ');
    ExpectRows(Draw(), {{3, " Log channels"}, {8, ""}});
    ShowPage(1);
    const auto start = std::chrono::steady_clock::now();
    screen.V_Key('T'); // a time-out change to nobody
    Draw();
    // The command's five-second time-out plus five seconds of margin for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000 + 5000));
}

TEST_F(StorageUnitScreen, GarbageRepliesEmptyTheSectionsAndThePagesShowAnAbsentUnit)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    // Good data is shown first, so the zero version further down proves that a broken reply
    // discards the old section instead of leaving it on screen.
    EXPECT_EQ(Draw().Row(25), "YQ4 Version 01.02.03.rc1");
    const QRV::STRV::Helpers::Bytes garbage = {0xFF, 0x00, 0x13, 0x37, 0x80, 0x01, 0x02};
    // The replies are replaced for these ids only, and take effect with the Refresh that follows.
    for (unsigned id : {0u, 4u, 5u, 10u, 14u})
        board.SetRawReply(id, garbage);
    Refresh();
    Grid g = Draw();
    ExpectRows(g, {{14, "      No partition found !!!"}, {25, "YQ4 Version 00.00.00."}});
    EXPECT_EQ(g.At(9, 23, 3), "255");
    ShowPage(1);
    ExpectRows(Draw(), {{3, " Disks info (TO 0 ms - Recovery OFF)"}, {4, ""}});
    ShowPage(2);
    ExpectRows(Draw(), {{3, " 01/00 of Partition 00 Raid 00 + 0 (0  MB) #BD 0       Cap.       0 GB"}, {5, ""}});
    ShowPage(3);
    ExpectRows(Draw(), {{8, ""}});
}

TEST_F(StorageUnitScreen, ASilentUnitHoldsACommandForItsTimeOutThenThePageDraws)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    ShowPage(2);
    // Drawn before the delay is set, so the measured Draw below differs only by the pending reset.
    Draw();
    // Longer than the 11000 ms upper bound, so a page that waited for the reply would fail the
    // test. The lower bound of 4500 shows that the command was really sent and waited for, with
    // some slack below five seconds.
    board.SetDelay(17, std::chrono::milliseconds(12000));
    screen.V_Key('R');
    const auto start = std::chrono::steady_clock::now();
    const Grid g = Draw();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(4500));
    EXPECT_LT(took, std::chrono::milliseconds(11000)) << "the page does not wait for a late reply";
    EXPECT_EQ(g.At(3, 2, 5), "01/03");
    // Unlike a reset with no tray to act on, one that was sent but not answered is dropped, so the
    // next Draw does not block again.
    EXPECT_FALSE(static_cast<YQ4TrayDebugScreen&>(screen.Page(2)).ResetRequested());
}

}  // namespace StorageUnitDrivePagesTestsCases
}  // namespace
