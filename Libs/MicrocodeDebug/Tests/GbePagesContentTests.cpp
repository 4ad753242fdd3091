// The gigabit pages' contents: every shown field decoded from its offset,
// width and byte order, rows written from the page layouts by hand.
#include "ScreenProbes.h"
#include "GbePagesTestSupport.h"

#include <Qrv/Tavrolix/Data/Clips/Clip.h>
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>
#include <Sim/DebugMailbox.h>

#include <cstring>
#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GbePagesContentTestsCases {

namespace {

using namespace MicrocodeDebugTest;
using GbeTest::GbeFixture;
using GbeTest::LV;

using GbePage = GbeFixture;

// Writes `text` into `row` at a 1-based column.
std::string& Place(std::string& row, std::size_t column, const std::string& text)
{
    // Columns count from 1 and string positions from 0, hence the minus one. The row is first
    // padded with blanks, because replace() throws when its start lies beyond the end. Placing
    // "0x81" at column 9 of an empty row makes it 12 characters long, 8 of them blanks.
    if (row.size() < column - 1 + text.size())
        row.resize(column - 1 + text.size(), ' ');
    row.replace(column - 1, text.size(), text);
    return row;
}

// Builds an expected row from pairs of column and text. The parts are laid down in the order
// given, so a later part overwrites an earlier one where they overlap.
std::string Row(std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    std::string row;
    for (const auto& [column, text] : parts)
        Place(row, column, text);
    return row;
}

// The last figures are the sub-page, counted from 1, and the number of sub-pages of page 240.
const char* const Footer0of7 = " [<-/->] Pg  [PgDw/PgUp] SubPg  [HOME] Frz  [R] Rst [P/M] Chg Id (01/26)  01/07";

// Fills in two interface records of the same layout, 52 bytes apart: the names are at 24 and 76,
// the addresses at 40 and 92. The argument goes into the word at 20, which decides what is shown:
// 0 fills neither interface, 1 the first alone, and 5 both.
BlockBuilder ConfigurationBlock(std::uint32_t interfaces)
{
    BlockBuilder b = GbeFixture::Block(0);
    b.Be32(4, 0x11223344).Be32(12, 0xA1B2C3D4).Be32(8, 3).Be32(16, 0x0BADF00D).Be32(20, interfaces);
    b.Text(24, "eth-gigabit-0", 16).Bytes(40, {10, 1, 2, 3}).Bytes(44, {10, 1, 2, 254}).Bytes(48, {255, 255, 255, 0});
    b.Bytes(52, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}).U8(59, 7);
    // The text is longer than its 16-byte field, so just "second-interface" remains. The first
    // name is shorter and is shown right-aligned in the same 16 places.
    b.Text(76, "second-interface-long", 16).Bytes(92, {192, 168, 0, 10}).Bytes(96, {192, 168, 0, 1});
    b.Bytes(100, {255, 255, 0, 0}).Bytes(104, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}).U8(111, 12);
    return b;
}

TEST_F(GbePage, ConfigurationVersionsAndInterfaces)
{
    // Each word has a different value, so two fields read from swapped offsets would show. The
    // channel sits at 8, between the two versions' words at 12 and 4, although it is drawn after
    // them.
    const Grid g = Show(240, 0, ConfigurationBlock(5));
    EXPECT_TRUE(MatchesGolden(g, "gbe-240-0.txt"));
    ExpectRows(g, {{3, "  Version and Ip Address"},
                   {5, LV("Magic number:", "0x11223344")},
                   {6, LV("Pwe version:", "0xA1B2C3D4")},
                   {7, LV("Pwe channel:", "03")},
                   {8, LV("Gbe version:", "0x0BADF00D")},
                   {9, LV("Gbe interface:", "05")},
                   {11, "  Interface 1"},
                   {12, LV("Name:", "'   eth-gigabit-0'")},
                   {13, LV("Ip address:", "010.001.002.003")},
                   {14, LV("Gw address:", "010.001.002.254")},
                   {15, LV("Ip mask:", "255.255.255.000")},
                   {16, LV("Mac address:", "07: 00.1A.2B.3C.4D.5E")},
                   {18, "  Interface 2"},
                   {19, LV("Name:", "'second-interface'")},
                   {20, LV("Ip address:", "192.168.000.010")},
                   {21, LV("Gw address:", "192.168.000.001")},
                   {22, LV("Ip mask:", "255.255.000.000")},
                   {23, LV("Mac address:", "12: AA.BB.CC.DD.EE.FF")},
                   {25, Footer0of7}});
    // The title, the plain labels, the interface heading and the values each have an attribute of
    // their own, which the row texts above do not cover.
    EXPECT_EQ(g.Attr(3, 3), 0x7E);
    EXPECT_EQ(g.Attr(5, 3), 0x7F);
    EXPECT_EQ(g.Attr(11, 3), 0x72);
    EXPECT_EQ(g.Attr(5, 22), 0x71);

    // The screen is a single shared object that keeps its characters between draws. It has to be
    // cleared here, or the interface values of the draw before would remain where this one writes
    // nothing.
    CScreen::getInstance().clear();
    const Grid none = Show(240, 0, ConfigurationBlock(0));
    ExpectRows(none, {{9, LV("Gbe interface:", "00")}, {12, "  Name:"}, {19, "  Name:"}, {23, "  Mac address:"}});
    CScreen::getInstance().clear();
    // With one interface, the second keeps its labels but gets no values.
    const Grid one = Show(240, 0, ConfigurationBlock(1));
    ExpectRows(one, {{12, LV("Name:", "'   eth-gigabit-0'")}, {19, "  Name:"}});
}

TEST_F(GbePage, ConfigurationFileSystemAndServers)
{
    BlockBuilder fs = Block(1);
    // The value of all ones is there to show that the size of the RAM disk is printed as a signed
    // number, -1.
    fs.U8(56, 'D').Be32(36, 0xFFFFFFFF).Be32(44, 12).Be32(40, 65536).Be32(24, 1234).Be32(28, 3);
    ExpectRows(Show(240, 1, fs), {{3, "  Filesystem and Database configuration"},
                                  {5, "  File System"},
                                  {6, LV("Disk id:", "D:")},
                                  {7, LV("Ram disk size:", "-1 bytes")},
                                  {8, LV("Ram file size:", "12 files of 65536 bytes")},
                                  {9, "  Database"},
                                  {10, LV("Capacity:", "001234")},
                                  {11, LV("Index:", "03")}});

    BlockBuilder http = Block(2);
    // The port is printed with four digits and the time with six, so 80 becomes 0080 and 1500
    // becomes 001500.
    http.Be16(28, 80).Be32(32, 1500).Be32(20, 8).Be32(24, 2);
    ExpectRows(Show(240, 2, http), {{3, "  Http server configuration"},
                                    {6, LV("Listen:", "0080")},
                                    {8, LV("Command:", "001500 ms")},
                                    {10, LV("Max connection:", "08")},
                                    {11, LV("Network Int:", "2")}});

    BlockBuilder ftp = Block(3);
    // The six ports are not stored side by side: four lie between 28 and 43, and the other two at
    // 252 and 254. A different number in each shows which offset a row was read from.
    ftp.Be16(28, 21).Be16(30, 2021).Be16(40, 4040).Be16(252, 2525).Be16(42, 4242).Be16(254, 2554);
    // The mode word is 0x100, whose lowest byte is 0. It still has to read as TRUE, so the whole
    // 32-bit word must be tested and not one byte of it.
    ftp.Be32(32, 30000).Be32(36, 6000).Be32(44, 700).Be32(248, 0x100).Be32(20, 16).Be32(24, 1);
    ExpectRows(Show(240, 3, ftp), {{3, "  Ftp server configuration (1/2)"},
                                   {6, LV("Listen:", "000021")},
                                   {7, LV("Streaming:", "002021")},
                                   {8, LV("Broadcast:", "004040")},
                                   {9, LV("ListenCmd:", "002525")},
                                   {10, LV("UdpCmd:", "004242")},
                                   {11, LV("SessionCmd:", "002554")},
                                   {13, LV("Command:", "030000")},
                                   {14, LV("Tcp:", "006000")},
                                   {15, LV("Broadcast:", "000700")},
                                   {17, LV("Tftp mode:", "TRUE")},
                                   {18, LV("Max connection:", "16")},
                                   {19, LV("Network Int:", "1")}});
    // The Tftp settings are sub-page 6, behind the users on 4 and telnet on 5, which are covered
    // by the password test.
    BlockBuilder tftp = Block(6);
    tftp.Be16(20, 69);
    ExpectRows(Show(240, 6, tftp), {{3, "  Tftp configuration"}, {5, "  Port"}, {6, LV("Listen:", "69")}});
}

TEST_F(GbePage, StoredPasswordsAreNeverShown)
{
    // Names of 12 characters without their zero, each followed by its password.
    BlockBuilder users = Block(4);
    users.Be32(56, 9);
    for (unsigned k = 0; k < 9; ++k) {
        // A user record is 24 bytes: 12 of name, 8 of password and 4 of security word. The name
        // fills its field completely, so reading it up to a zero byte would run straight into the
        // password.
        const unsigned r = 60 + 24 * k;
        users.Text(r, "OPERATORNAM" + std::string(1, static_cast<char>('A' + k)), 12).Text(r + 12, "PASSWORD", 8);
        users.Be32(r + 20, 0xABCD0000 + k);
    }
    // Nine users are stored and counted, but the page has rows for seven. Row 15 shows the one
    // ending in G, and row 16 has to stay empty.
    const Grid g = Show(240, 4, users);
    ExpectRows(g, {{3, "  Ftp server configuration (2/2)"},
                   {6, LV("Nb user:", "09")},
                   {8, "  Name         Password     Security"},
                   {9, "  OPERATORNAMA ********     ABCD0000"},
                   {15, "  OPERATORNAMG ********     ABCD0006"},
                   {16, ""}});
    // The search is case-sensitive, so the label "Password" does not match. The shorter search
    // below also catches a password that was shown only in part.
    EXPECT_EQ(g.Text().find("PASSWORD"), std::string::npos);
    EXPECT_EQ(g.Text().find("PASS"), std::string::npos);

    BlockBuilder telnet = Block(5);
    // The telnet user has the same arrangement, with the name at 44 and the password right behind
    // it at 56.
    telnet.Be16(28, 23).Be32(32, 900).Be32(36, 1).Be32(40, 1).Text(44, "TELNETUSERXY", 12).Text(56, "PASSWORD", 8);
    telnet.Be32(64, 0x0F).Be32(20, 4).Be32(24, 0);
    CScreen::getInstance().clear();
    const Grid t = Show(240, 5, telnet);
    ExpectRows(t, {{6, LV("Listen port:", "0023")},
                   {8, LV("Command:", "000900 ms")},
                   {10, LV("Anonymous login:", "TRUE")},
                   {11, LV("Nb user:", "01")},
                   {12, LV(" Name:", "'TELNETUSERXY'")},
                   {13, LV(" Password:", "'********'")},
                   {14, LV(" Security:", "0x0000000F")},
                   {16, LV("Max connection:", "04")},
                   {17, LV("Network Int:", "0")}});
    EXPECT_EQ(t.Text().find("PASS"), std::string::npos);
}

// Builds the shared area that page 241 draws from. The first mailbox has its flag, command and
// status at 16 to 18 and the second at 564 to 566. The tests change single fields of a fresh copy,
// so they do not affect each other.
BlockBuilder Area()
{
    BlockBuilder a(BrzPgGbe::AreaSize);
    a.U8(0, 3).U8(1, 1).U8(2, 7).U8(3, 0xA5).U8(4, 0x5A).Be32(8, 0x01020304).Be32(12, 0x0A0B0C0D);
    a.Be32(1172, 0x11111111).Be32(1176, 0x22222222).Be32(1180, 0x33333333).Be32(1184, 0x44444444);
    // Eight 16-bit words from 824 end exactly where the ten words from 840 begin. The two number
    // series, 0x1000 and 0x2000, make a wrong start or count visible.
    for (unsigned k = 0; k < 8; ++k)
        a.Be16(824 + 2 * k, static_cast<std::uint16_t>(0x1000 + k));
    for (unsigned k = 0; k < 10; ++k)
        a.Be16(840 + 2 * k, static_cast<std::uint16_t>(0x2000 + k));
    // The message has 45 characters and its row holds 40, so five go to a second row. The field is
    // 80 bytes long and the next one starts right behind it at 720.
    a.Be32(632, 0xDEADBEEF).Be32(636, 0xFFFFFFFF).Text(640, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs", 80);
    // The warning has 60 characters at 50 to a row, which leaves ten for the second row.
    a.Be32(720, 2).Text(724, "012345678901234567890123456789012345678901234567890123456789", 100);
    // Command 3 has a name, GETCONFIG, while 10 has none and is drawn as question marks.
    a.U8(16, 0x81).U8(17, 3).U8(18, 0x07).U8(564, 0xC0).U8(565, 10).U8(566, 0x02);
    return a;
}

TEST_F(GbePage, SharedRamInfoFromTheArea)
{
    BRZXGBECOMRAM area;
    // The area is filled as raw bytes, so the test depends on the offsets given in Area() and not
    // on the member names of the structure.
    Area().CopyTo(reinterpret_cast<unsigned char*>(&area), sizeof area);
    // The block says sub-page 2 while 0 is being shown. That would matter on a page fed by the
    // block, but these values come from the area.
    const Grid g = Show(241, 0, Block(2), 1, &area); // drawn whatever the block's sub-page
    EXPECT_TRUE(MatchesGolden(g, "gbe-241-0.txt"));
    ExpectRows(g, {{3, "  PC to uC ComRam Info"},
                   {5, "  Alive signal"},
                   {6, LV("uC Status:", "0x5A: 0x01020304 - 0x11111111/0x22222222")},
                   {7, LV("Zgn Status:", "0xA5: 0x0A0B0C0D - 0x33333333/0x44444444")},
                   {8, LV("GbeCon (UnRes):", "03 (01) /07")},
                   {10, LV("uC:", "1000 1001 1002 1003 1004 1005 1006 1007")},
                   {11, LV("Ppc:", "2000 2001 2002 2003 2004 2005 2006 2007 2008 2009")},
                   {13, LV("Code:", "0xDEADBEEF")},
                   {14, LV("NbMessage:", "-1")},
                   {15, LV("Message:", "'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn'")},
                   {16, LV("", "'opqrs" + std::string(35, ' ') + "'")},
                   {18, LV("NbWarning:", "2")},
                   {19, LV("Warning:", "'01234567890123456789012345678901234567890123456789'")},
                   {20, LV("", "'0123456789" + std::string(40, ' ') + "'")}});

    // Short texts stay on one row; empty ones draw nothing.
    BlockBuilder a = Area();
    // An empty message leaves its label alone on the row, and a short warning is padded to the
    // full 50 places inside its quotes.
    a.Text(640, std::string(80, '\0'), 80).Text(724, std::string("short") + '\0', 100);
    a.CopyTo(reinterpret_cast<unsigned char*>(&area), sizeof area);
    // Without the clear, the second rows of the longer texts drawn above would still be on the
    // screen, and the checks for empty rows would fail.
    CScreen::getInstance().clear();
    ExpectRows(Show(241, 0, Block(0), 1, &area),
               {{15, "  Message:"}, {16, ""}, {19, LV("Warning:", "'short" + std::string(45, ' ') + "'")}, {20, ""}});
}

TEST_F(GbePage, SharedRamMailboxes)
{
    BRZXGBECOMRAM area;
    Area().CopyTo(reinterpret_cast<unsigned char*>(&area), sizeof area);
    // Sub-page 1 shows the mailbox at 16 and sub-page 2 the one at 564, in the same row layout but
    // with the two directions swapped in the title.
    Grid g = Show(241, 1, Block(1), 1, &area);
    ExpectRows(g, {{3, "  PC to uC ComRam Gbe Cmd"},
                   {5, Row({{3, "Flag:"}, {9, "0x81"}, {16, "Command:"}, {25, "GETCONFIG"}, {41, "Status:"}, {50, "0x07"}})}});
    EXPECT_NE(g.Row(7), "") << "the payload dump";
    CScreen::getInstance().clear();
    // The block's sub-page number, 0, again differs from the one drawn, and the mailbox is shown
    // all the same.
    g = Show(241, 2, Block(0), 1, &area);
    ExpectRows(g, {{3, "  uC to Pc ComRam Gbe Cmd"},
                   {5, Row({{3, "Flag:"}, {9, "0xC0"}, {16, "Command:"}, {25, "?????????"}, {41, "Status:"}, {50, "0x02"}})}});
}

TEST_F(GbePage, BoardTextsCannotMoveTheCursor)
{
    BlockBuilder a = Area();
    // Each control character is expected as one question mark, so the lengths do not change: the
    // message has 19 characters and gets 21 blanks to fill its 40, and the warning has 9 and gets
    // 41 to fill 50.
    a.Text(640, std::string("line one\r\nline two\n") + '\0', 80).Text(724, std::string("\rwarn\x1b[2J") + '\0', 100);
    BRZXGBECOMRAM area;
    a.CopyTo(reinterpret_cast<unsigned char*>(&area), sizeof area);
    const Grid g = Show(241, 0, Block(0), 1, &area);
    // The empty rows matter as much as the texts. A line feed passed on to the screen would put
    // text on row 16 or 17, and an escape sequence or carriage return could disturb the rows
    // above.
    ExpectRows(g, {{14, LV("NbMessage:", "-1")},
                   {15, LV("Message:", "'line one??line two?" + std::string(21, ' ') + "'")},
                   {16, ""},
                   {17, ""},
                   {19, LV("Warning:", "'?warn?[2J" + std::string(41, ' ') + "'")},
                   {1, ""},
                   {2, ""}});
}

TEST_F(GbePage, MicrocontrollerServerState)
{
    BlockBuilder b = Block(0);
    // The row for the connections takes its three numbers from 56, 57 and 52, in that order, and
    // prints them in decimal.
    b.Be32(4, 0xCAFE0001).U8(56, 5).U8(57, 2).Be32(52, 9).Be32(8, 0x100).Be32(12, 0x200).U8(62, 0x11).U8(61, 0x22);
    b.U8(60, 1).U8(59, 0).Be32(16, 4321).U8(58, 6).Be32(44, 0xABC).Be32(48, 77);
    // The two database directions are records of 12 bytes, at 20 and 32: two 32-bit counters, a
    // 16-bit word, the operation and the status. Operation 2 is drawn as UPDT, and 8 has no name.
    b.Be32(20, 1).Be32(24, 2).Be16(28, 0x3333).U8(30, 2).U8(31, 0x44);
    b.Be32(32, 5).Be32(36, 6).Be16(40, 0x7777).U8(42, 8).U8(43, 0x88);
    const Grid g = Show(242, 0, b);
    ExpectRows(g, {{3, "  uC server state   [r] Resync PPC database"},
                   {6, LV("Task:", "0xCAFE0001")},
                   {7, LV("GbeCon (UnRes):", "005 (002) /009")},
                   {8, LV("Zgn counter:", "0x00000100/0x00000200")},
                   {9, LV("Status uC/Gbe:", "0x11/0x22")},
                   {11, LV("Resync PpcDb:", "TRUE  FALSE")},
                   {12, LV("Nb Clip:", "004321")},
                   {13, LV("Train indx:Timer:", "6: 0x00000ABC")},
                   {14, LV("Last Valid Size:", "000077")},
                   {15, "  Database           UC->ZGN     ZGN->UC"},
                   {16, LV("Nb Req Executed:", "0x00000001  0x00000005")},
                   {17, LV("Nb Pendig Req:", "0x00000002  0x00000006")},
                   {18, LV("Last Db Protect:", "0x00003333  0x00007777")},
                   {19, LV("Last Db Op:", "UPDT        ????")},
                   {20, LV("Last Db Sts:", "0x44        0x88")}});
    // The hint in the title has its own attribute, starting at column 18 just after the title
    // text.
    EXPECT_EQ(g.Attr(3, 18), 0x74) << "the hint";
}

TEST_F(GbePage, LockOperationsShareOneLayout)
{
    BlockBuilder b = Block(3);
    b.Be16(4, 0x1234).U8(6, 0x82).U8(7, 0x05).Be16(8, 0xBEEF).U8(11, 'B').Be16(12, 42);
    b.Be16(16, 0x0001).U8(18, 0x09).U8(19, 0x01).Be16(20, 0x0002).U8(23, 'A').Be16(24, 7);
    // The third record is left at zero. It still gets a row, with NONE as its operation and a
    // question mark in place of the missing letter.
    Grid g = Show(242, 3, b);
    ExpectRows(g, {{3, "  uC server Gbe Lock op state (1/2)   [r] Clear lock"},
                   {5, "  Ix Seq  Op     Pn Sts  Pyv"},
                   {6, "  00 1234 +:UPDT 05 BEEF 042B"},
                   {7, "  01 0001 -:???? 01 0002 007A"},
                   {8, "  02 0000 -:NONE 00 0000 000?"}});
    // The second sub-page reads records 13 to 25 of its own block.
    BlockBuilder second = Block(4);
    // Record 13 starts at 4 + 12 * 13 = 160. The second sub-page keeps the numbering of the whole
    // table, so its first row is 13 and not 00.
    second.Be16(4 + 12 * 13, 0x0D0D).U8(4 + 12 * 13 + 2, 0x04).U8(4 + 12 * 13 + 7, 'C');
    CScreen::getInstance().clear();
    g = Show(242, 4, second);
    ExpectRows(g, {{3, "  uC server Gbe Lock op state (2/2)   [r] Clear lock"}, {6, "  13 0D0D -:READ 00 0000 000C"}});
}

TEST_F(GbePage, LiveStreamBuffersAndTheSizeErrorRequest)
{
    BlockBuilder b = Block(5);
    // The flag byte 0x02 has its second bit set and its first clear, which gives FALSE/TRUE. Each
    // streamer's address lies four bytes behind its pair of ports.
    b.U8(4, 0x02).Be16(8, 12).Be16(10, 34).Bytes(36, {10, 0, 0, 5}).Be16(32, 5000).Be16(34, 5001);
    b.Bytes(44, {10, 0, 0, 6}).Be16(40, 6000).Be16(42, 6001).U8(5, 3).Be32(28, 99).U8(7, 1);
    // The words and their times are not stored in the order they are drawn: 0xABCD at 16 goes with
    // the 10 at 22, while 0x1111 at 18 goes with the 11 at 20.
    b.Be16(16, 0xABCD).Be16(22, 10).Be16(18, 0x1111).Be16(20, 11).Be16(24, 0x2222).Be16(26, 12).Be16(14, 13).Be16(12, 0xF0);
    // The addresses are 64 bits wide but eight digits are shown, so 0x123456789 appears as
    // 23456789.
    b.Be64(112, 0x123456789ULL).Be32(120, 0x100).Be64(124, 0xAABBCCDD).Be32(132, 0x200).U8(140, 1).U8(141, 2);
    // The time point counts nanoseconds: 3,600,000,000,000 of them are one hour and are drawn as
    // 01:00:00:000.
    b.Be16(142, 3).Be32(160, 0x44).Be32(168, 0x55).Be64(200, 3600000000000ULL);
    // Stream records are 96 bytes long from 112, and the time point is at 88 within them. All ones
    // in the second record stands for no time and is drawn as dashes.
    b.Be64(208 + 88, 0xFFFFFFFFFFFFFFFFULL);
    // These two are state of the page object and not of the block. The title prints the index as
    // 005 and the request 0x40 in decimal as 064.
    pg.mIndex_U8 = 5;
    pg.mRequest_U8 = 0x40;
    const Grid g = Show(242, 5, b);
    ExpectRows(g, {{3, Row({{3, "uC server Gbe live stream (1/6)"}, {38, "'e': sim sz err 005 (064)"}})},
                   {4, Row({{38, "[chg '<'/'>' 1:Vid 2:Aud 3:Both]"}})},
                   {6, LV("Tgt Zgn/Uc Fifo/Mx", "FALSE/TRUE  000012/000034", 25)},
                   {7, LV("Fpga Streamer Ip", "10.0.0.5:5000->5001", 25)},
                   {8, LV("Zgn Streamer Ip", "10.0.0.6:6000->6001", 25)},
                   {9, LV("NbRead/NbSkp/IntPndg", "003 000099 01", 25)},
                   {10, LV("Schedul Igmp/time", "0000ABCD 000010", 25)},
                   {11, LV("Schedul Session/time", "00001111 000011", 25)},
                   {12, LV("Busy/time", "00002222 000012", 25)},
                   {13, LV("Gap Mask/ToGet", "0013  0x00F0", 25)},
                   {16, "  00000100 23456789 00000200 AABBCCDD 01 02 0003 00000044 00000055 01:00:00:000"},
                   {17, "  00000000 00000000 00000000 00000000 00 00 0000 00000000 00000000 --:--:--:---"}});
    // The request has to be visible in the title before it goes, so the clearing follows the
    // drawing within the same call.
    EXPECT_EQ(pg.mRequest_U8, 0u) << "the live-stream page clears the pending bits it showed";
}

TEST_F(GbePage, StreamerStatusAndSignExtendedOffsets)
{
    BlockBuilder b = Block(8);
    // Both interfaces have the same layout, 32 bytes apart: six counters from 48 and from 80, then
    // the hardware addresses at 74 and 106. The last counter is the link status, 0x105 and 0x205.
    for (unsigned k = 0; k < 6; ++k)
        b.Be32(48 + 4 * k, 0x100 + k).Be32(80 + 4 * k, 0x200 + k);
    b.Bytes(74, {1, 2, 3, 4, 5, 6}).Bytes(106, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF});
    // The audio offset is a signed 16-bit word printed as a 32-bit number, so 0xFFFF becomes
    // FFFFFFFF.
    b.Be32(176, 0x11).Be32(180, 0x22).Be32(184, 0x33).Be16(188, 0xFFFF).Be16(190, 0x0102).Be16(192, 25).U8(194, 3);
    // The next record starts 96 bytes on, at 272, with its audio offset 12 bytes in. The value
    // 0x1C1D is positive, so it stays at four digits.
    b.U8(195, 4).Be16(196, 0xABCD).Be16(272 + 12, 0x1C1D);
    const Grid g = Show(242, 8, b);
    ExpectRows(g, {{3, "  uC server Gbe live stream (4/6)"},
                   {6, Row({{3, "Crc Error"}, {25, "00000100"}, {45, "00000200"}})},
                   {11, Row({{3, "Link Status"}, {25, "00000105"}, {45, "00000205"}})},
                   {12, Row({{3, "Mac Address"}, {25, "01.02.03.04.05.06"}, {45, "0A.0B.0C.0D.0E.0F"}})},
                   {15, "  Field    In       Out      AOff FrBr Tc APId  NbFr Sz"},
                   {16, "  00000011 00000022 00000033 FFFFFFFF 025  03 00258 004  ABCD"},
                   {17, "  00000000 00000000 00000000 1C1D 000  00 00000 000  0000"}});
}

TEST_F(GbePage, MicrocodeProxyTransfers)
{
    BlockBuilder b = Block(11);
    b.U8(6, 2).U8(7, 4).Bytes(8, {172, 16, 0, 9}).Be16(4, 7000);
    // The sum is 7200.456000123 seconds. It is drawn as 02:00:00:456, with the 123 nanoseconds
    // below a millisecond cut off.
    b.Be16(12, 0x0A0B).Be64(16, 7200000000123ULL + 456000000ULL).Be64(24, 0x1122334455667788ULL).Be32(32, 0x99);
    // Sizes and addresses lie in two groups, three 32-bit sizes from 36 and three 64-bit addresses
    // from 48, but the row pairs them up. Only the low eight digits of an address are shown.
    b.Be32(36, 0x12345).Be32(40, 0x20).Be32(44, 0x30).Be64(48, 0xAAAA0001ULL).Be64(56, 0xBBBB0002ULL).Be64(64, 0xCCCC0003ULL);
    const Grid g = Show(242, 11, b);
    ExpectRows(g, {{3, "  ucode proxy (1/2)"},
                   {6, LV("Session", "2/4", 27)},
                   {7, LV("Ip", "172.16.0.9:7000", 27)},
                   {9, "  Seq  ViSz VideoAdd AuSz AudioAdd AnSz AncAdd   Tc       Field    TimePoint"},
                   {10, "  0A0B 12345 AAAA0001 0020 BBBB0002 0030 CCCC0003 55667788 00000099 02:00:00:456"}});
}

TEST_F(GbePage, MicrocontrollerSessionTitlesAndTransferCommands)
{
    // The session id counts from 0 and the titles from 1, so 4 appears as session 5. It stays set
    // on the page object for the later draws of this test.
    pg.mId_U32 = 4;
    BlockBuilder b = Block(3);
    // The states 5 and 7 lie outside the named ones, so both rows show question marks as wide as
    // their name tables ask for.
    b.Be32(4, 5).Be32(8, 7).Be32(12, 1).Be32(16, 2).Be32(20, 0x10).Be32(24, 0xFFFFFFFF).Be32(28, 3);
    // The record starts at 4, so the offsets are written as 4 plus the position within it. That
    // makes them comparable with the records of the other two commands.
    b.Be32(32, 0x20).Be32(36, 0x30).Be32(40, 9).Be32(44, 10).U8(4 + 70, 3).Be16(4 + 68, 0xBEEF).Be32(4 + 52, 0x77);
    // The two flags differ on purpose, so that a swap of the neighbouring values would change TRUE
    // /FALSE.
    b.U8(4 + 71, 1).U8(4 + 73, 0).Be32(4 + 56, 0x56).Be32(4 + 60, 0x60);
    Grid g = Show(243, 3, b);
    ExpectRows(g, {{3, "  uC session 5 state for command PWE_GET_READ_1"},
                   {5, "  Control"},
                   {6, LV("Bg Trf state:", "????????")},
                   {7, LV("Hbuf trf state:", "????")},
                   {8, LV("Nb pending Ts:", "0x00000001/0x00000002")},
                   {9, LV("Process timer:", "0x00000010 -1/3")},
                   {10, LV("Cache timer:", "0x00000020 48")},
                   {11, LV("LastCall timer:", "0x00000009 10")},
                   {12, LV("Seq:", "????? 0xBEEF (0x77)")},
                   {13, LV("LimRcv/CancelTrf:", "TRUE /FALSE")},
                   {14, LV("Last Field Got:", "0x00000056")},
                   {15, LV("Cpt Block:", "0x00000060")}});
    // The second and third commands read their records at 80 and 156.
    BlockBuilder second = Block(5);
    // The records are 76 bytes apart: 4, 80 and 156. State 2, state 6 and sequence 1 all have
    // names, which complements the unknown values of the first draw.
    second.Be32(156, 2).Be32(160, 6).U8(156 + 70, 1);
    CScreen::getInstance().clear();
    g = Show(243, 5, second);
    ExpectRows(g, {{3, "  uC session 5 state for command PWE_PUT_WRITE_1"},
                   {6, LV("Bg Trf state:", "CNCTD")},
                   {7, LV("Hbuf trf state:", "SNDPWERES")},
                   {12, LV("Seq:", "AUX   0x0 (0x0)")}});

    CScreen::getInstance().clear();
    BlockBuilder zero = Block(0);
    zero.Be32(4, 0x1234);
    // The index chosen for the simulated error is drawn at column 75 of the title row. It is set
    // only now, as sub-page 0 is the one that shows it.
    pg.mIndex_U8 = 9;
    g = Show(243, 0, zero);
    ExpectRows(g, {{3, Row({{3, "uC session 5 state         <e>/<E> Simulate error"}, {75, "9"}})},
                   {6, LV("Task:", "0x00001234")}});
}

TEST_F(GbePage, MicrocontrollerSessionReadAndReserve)
{
    BlockBuilder b = Block(6);
    // The byte at 59 gives the direction by its top bit: 0x80 is drawn as BACK, and the 0x7F set
    // further down as FORE.
    b.Be32(4, 1).Be32(8, 2).Be32(40, 3).Be32(44, 4).U8(52, 2).Be32(48, 0xAB).U8(56, 5).U8(57, 6).U8(59, 0x80);
    b.Be32(60, 7).Be32(64, 8).Be32(72, 9);
    // The four cache lines combine two separate arrays, 32-bit values from 168 and 64-bit values
    // from 104. The counter k in both shows that each line pairs the same index.
    for (unsigned k = 0; k < 4; ++k)
        b.Be32(168 + 4 * k, 0x10 + k).Be64(104 + 8 * k, 0x1000000000ULL + k);
    // The field range prints 40 as 0x28, and the bracket marks the end as excluded. The 60 at the
    // end of the live row is 100 less this 40.
    b.Be32(200, 0x20).Be32(204, 40).Be32(212, 7).Be32(216, 100).Be32(208, 512);
    Grid g = Show(243, 6, b);
    ExpectRows(g, {{3, "  uC session 1 state for command PWE_GET_READ_2"},
                   {10, LV("Seq to play:", "LORES 0xAB")},
                   {11, LV("Stress:", "5 (6)")},
                   {12, LV("Dir:", "BACK")},
                   {13, "  Result"},
                   {17, LV("Block cache:", "0x00000010:0x0000001000000000")},
                   {20, LV("", "0x00000013:0x0000001000000003")},
                   {21, LV("Field In/Out:", "[0x00000020,0x00000028[")},
                   {22, LV("Live I/O/DltFld:", "0x00000007/0x00000064 => 60")},
                   {23, LV("Protect size:", "512")}});
    // Only the direction byte changes, to the largest value without the top bit, so the two draws
    // together fix where the limit lies.
    b.U8(59, 0x7F);
    CScreen::getInstance().clear();
    EXPECT_EQ(Show(243, 6, b).Row(12), LV("Dir:", "FORE"));

    BlockBuilder r = Block(7);
    // The clip is shown as the number from 272 followed by the letter from 286, which gives 321K.
    // The zero at 285 is drawn as MAIN.
    r.Be32(268, 0x11).U8(284, 0x22).U8(285, 0).Be32(272, 321).U8(286, 'K').Be32(276, 1).Be32(280, 2).U8(287, 8);
    r.Be32(308, 0x33).Be64(300, 0x44).Be16(312, 0x55);
    CScreen::getInstance().clear();
    ExpectRows(Show(243, 7, r), {{3, "  uC session 1 state for command PWE_PUT_RESERVE_2"},
                                 {6, LV("Flag:", "0x00000011")},
                                 {7, LV("Priority:", "0x22")},
                                 {8, LV("Clip:", "MAIN  321K")},
                                 {9, LV("In/Out:", "[0x00000001,0x00000002[")},
                                 {10, LV("BlockSize:", "8 MB")},
                                 {15, LV("Block cache:", "0x00000033:0x0000000000000044")},
                                 {16, LV("Seq:", "0x0055")}});
}

TEST_F(GbePage, ProcessorServerStateRatesAndLogChannels)
{
    BlockBuilder b = Block(0);
    // The time per loop is a million divided by the number of tasks per second: 1000 gives 1000,
    // and 3 gives 333333. The zero at 24 has to come out as 0 and must not be divided by.
    b.Be32(4, 0xA).Be32(16, 0xB).Be32(8, 0xC).Be32(12, 0xD).Be32(20, 0x100).Be32(24, 0).Be32(28, 1000).Be32(32, 3);
    b.Be32(36, 0x36).Be32(40, 1).Be32(44, 0x44).Be32(232, 12).Be32(236, 34).Be32(240, 0xF00D);
    b.Be32(244, 0x80000000).Be32(252, 1).U8(260, 4).Be32(248, 1).Be32(256, 2).U8(261, 2);
    const Grid g = Show(244, 0, b);
    ExpectRows(g, {{3, "  Zgn server state 1/3   [r] Reset TCP stack"},
                   {11, LV("Config Ok:", "TRUE")},
                   {12, LV("Task/s:", "000000 -> 000000 uS/Loop")},
                   {13, LV("MinTask/s:", "001000 -> 001000 uS/Loop")},
                   {14, LV("MaxTask/s:", "000003 -> 333333 uS/Loop")},
                   {15, LV("Tcp Activity:", "0x00000036 -> 0x00000044 DONE")},
                   {16, LV("Frst Descriptor:", "0012")},
                   {17, LV("Nb Descriptor:", "0034")},
                   {18, LV("Fpga version:", "0x0000F00D")},
                   {19, LV("Log Channel 0:", "0x80000000 0x00000001 WAIT TRAP ??? (4)")},
                   {20, LV("Log Channel 1:", "0x00000001 0x00000002           Memory")},
                   {22, "  Log [N] None [Y] Memory [U] Memory+Uart"}});
    EXPECT_EQ(g.Attr(22, 3), 0x74);
}

TEST_F(GbePage, ProcessorDriversSideBySide)
{
    BlockBuilder b = Block(1);
    // The two drivers have the same layout at different starts, 88 bytes apart. Writing offsets as
    // a + n and c + n keeps the left and right columns comparable.
    const unsigned a = 56, c = 144;
    b.Be32(a, 0x1).Be32(c, 0x2).Be32(a + 16, 12).Be32(c + 16, 34).U8(a + 32, 1).U8(c + 32, 0).U8(a + 54, 0xAB);
    b.U8(c + 54, 0xCD).U8(a + 53, 3).U8(c + 53, 4).Be32(a + 48, 0x48).Be32(c + 48, 0x49);
    ExpectRows(Show(244, 1, b), {{3, "  Zgn server state 2/3"},
                                 {6, LV("NbRxInt:", "0x00000001 0x00000002")},
                                 {11, LV("UsedRxBd:", "0012       0034")},
                                 {14, LV("Interface:", "Up         Down")},
                                 {15, LV("Link status:", "0xAB       0xCD")},
                                 {16, LV("Nb Link:", "0003       0004")},
                                 {20, LV("", "0x00000048 0x00000049")}});
    BlockBuilder d = Block(2);
    // Sub-page 2 reads other fields from the same two records. Setting 85 for one driver and 86
    // for the other leaves a zero beside each value, so mixed-up columns would show.
    d.U8(a + 52, 7).U8(c + 52, 8).Be16(a + 80, 1500).Be16(c + 80, 60).U8(a + 85, 9).Be16(c + 86, 2);
    CScreen::getInstance().clear();
    ExpectRows(Show(244, 2, d), {{3, "  zgn server state 3/3"},
                                 {6, LV("CsSrc:", "07         08")},
                                 {13, LV("PBufTotLen:", "1500       0060")},
                                 {16, LV("PBufFlags:", "09         00")},
                                 {17, LV("PBufRef:", "0000       0002")}});
}

TEST_F(GbePage, FileLockTableColoursValidLocks)
{
    BlockBuilder b = Block(4);
    // The row does not follow the storage order: the byte at 20 is the bitmap at the end, 21 the
    // reference count, and 22 both the flags and the source of the type, where 0x06 gives WRITE.
    b.Be32(4, 0x1C324ED0).Be32(8, 42).Be32(12, 0x1111).Be32(16, 30).U8(20, 3).U8(21, 1).U8(22, 0x06).U8(23, 'C');
    b.Text(24, "GUID1234", 8);
    // Records are 30 bytes long, so the second starts at 34 and its flags are at 52. The value
    // 0x40 gives no known type and is shown within question marks.
    b.U8(34 + 18, 0x40);
    Grid g = Show(244, 4, b);
    ExpectRows(g, {{3, "  Zgn file system state"},
                   {5, "  Lock Table 1/8"},
                   {6, "      Magic    Timer      To    Type  NumC Rf Fl Bmp Guid"},
                   {7, "  000 1C324ED0 00001111 000030 WRITE  042C 01 06 03  GUID1234"},
                   {8, "  001 00000000 00000000 000000 ??40?? 000  00 40 00"}});
    // A lock with the expected magic is drawn in 0x72, and an entry without it in the ordinary
    // 0x7F.
    EXPECT_EQ(g.Attr(7, 3), 0x72);
    EXPECT_EQ(g.Attr(8, 3), 0x7F);
    // The eight lock tables are the sub-pages 4 to 11 with 16 locks each, so the last one starts
    // at number 112.
    BlockBuilder last = Block(11);
    last.U8(4 + 18, 0x20);
    CScreen::getInstance().clear();
    g = Show(244, 11, last);
    ExpectRows(g, {{5, "  Lock Table 8/8"}, {7, "  112 00000000 00000000 000000 UPDATE 000  00 20 00"}});
}

TEST_F(GbePage, TcpIpStackAndArpTable)
{
    BlockBuilder s = Block(12);
    // Each protocol has 13 counters of 16 bits, 26 bytes in all. The first counter of the first
    // protocol and the last of the sixth mark two opposite corners of the table. The value 65535
    // shows that the counters are printed without a sign.
    s.Be16(4, 65535).Be16(4 + 26 * 5 + 24, 7).Be16(390, 1).Be16(392, 2).Be16(394, 3).Be16(402, 4);
    Grid g = Show(244, 12, s);
    EXPECT_TRUE(MatchesGolden(g, "gbe-244-12.txt"));
    ExpectRows(g, {{6, Row({{22, "Link    IpFrag  Ip      Icmp    Udp     Tcp"}})},
                   {7, LV("Tx packets", "065535  000000  000000  000000  000000  000000")},
                   {19, LV("Cache hit", "000000  000000  000000  000000  000000  000007")},
                   {21, LV("Semaphore", "000001  000002  000003")},
                   {22, LV("Mailbox", "000004  000000  000000")}});
    BlockBuilder m = Block(13);
    // The memory table has rows of four words from 186. Its twelfth row ends at 377, and the
    // 16-bit words of the PBuf row follow at 378, so 388 is the sixth of them.
    m.Be32(186, 1).Be32(190, 2).Be32(194, 3).Be32(198, 4).Be32(186 + 16 * 11 + 12, 99).Be16(378, 5).Be16(388, 6);
    CScreen::getInstance().clear();
    ExpectRows(Show(244, 13, m), {{7, LV("Mem", "00000001  00000002  00000003  00000004")},
                                  {18, LV("Sys To", "00000000  00000000  00000000  00000099")},
                                  {20, LV("PBuf", "00000005  00000000  00000000  00000000  000000   000006")}});

    BlockBuilder arp = Block(14);
    // An entry is 12 bytes: the IP address, the hardware address, the status and the time. The
    // time counts in steps of five, so 12 is drawn as 0060 and 1 as 0005. Status 2 is Ok, 0 is
    // nul, and 4 has no name.
    arp.Be32(4, 240).Bytes(8, {10, 0, 0, 1, 1, 2, 3, 4, 5, 6, 2, 12});
    // Offset 188 is 8 + 15 * 12, the sixteenth entry. It opens the right-hand column, since the 30
    // entries of a sub-page stand in two columns of 15.
    arp.Bytes(188, {10, 0, 0, 99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 4, 1});
    CScreen::getInstance().clear();
    g = Show(244, 14, arp);
    EXPECT_TRUE(MatchesGolden(g, "gbe-244-14.txt"));
    ExpectRows(g, {{3, "  Zgn Arp table (1/8)-> 0->29   [r] Reset ARP table"},
                   {5, Row({{2, "Mac          Sts Time Ip"}, {41, "Mac          Sts Time Ip"}})},
                   {6, Row({{2, "010203040506 Ok  0060 10.0.0.1"}, {41, "AABBCCDDEEFF ??? 0005 10.0.0.99"}})},
                   {7, Row({{2, "000000000000 nul 0000 0.0.0.0"}, {41, "000000000000 nul 0000 0.0.0.0"}})},
                   {22, Row({{2, "Total Entry:"}, {15, "240"}})}});
    CScreen::getInstance().clear();
    // The eight ARP sub-pages are 14 to 21, and the last one covers the entries from 210 to 239.
    EXPECT_EQ(Show(244, 21, Block(21)).Row(3), "  Zgn Arp table (8/8)-> 210->239   [r] Reset ARP table");
}

TEST_F(GbePage, FtpServerStateAndConfiguration)
{
    BlockBuilder b = Block(0);
    // The number of RAM files is a 32-bit word at the unaligned offset 366, which a read through
    // an aligned structure member would miss.
    b.Be32(4, 0x1).U8(364, 5).U8(365, 2).Be32(8, 0x8).Be32(16, 100).Be32(12, 3).Be32(20, 2).Be32(366, 0x366);
    b.Be32(24, 4).Be16(54, 0xF).Be32(60, 0x60).Be32(32, 0x32).Be32(28, 0x28).Be32(36, 36);
    // The same bits are printed in two ways: 0xFFFF at 56 as 65535, and at 58 as -1.
    b.Bytes(40, {239, 1, 2, 3}).Be32(44, 0x44).Be32(48, 48).Be16(56, 0xFFFF).Be16(58, 0xFFFF);
    Grid g = Show(245, 0, b);
    ExpectRows(g, {{3, "  Zgn FTP server state 1/2   [r] Reset FTP server"},
                   {6, LV("Task:", "0x00000001", 24)},
                   {8, LV("GbeCon (UnRes):", "005 (002)", 24)},
                   {10, LV("Last Broadcast:", "0x00000008", 24)},
                   {12, LV("Nb Clip:", "00000100", 24)},
                   {13, LV("Pndg DbService:", "00000003", 24)},
                   {14, LV("Last Db Op:", "UPDT", 24)},
                   {15, LV("NbRamFile:", "0x00000366", 24)},
                   {17, LV("Index/Mask/DataSz:", "04,0x000F -> 00000060", 24)},
                   {18, LV("Beacon Id: Time/To:", "0x00000032: 0x00000028/000036", 24)},
                   {19, LV("Igmp Ip: Time/To:", "239.1.2.3: 0x00000044/000048", 24)},
                   {20, LV("LiveGap/AutoInc:", "65535/-1", 24)}});
    // The port at 52 was 0 in the first draw and was left out there. With 5004 set it follows the
    // address. Operation 8 has no name, unlike the 2 drawn before.
    b.Be32(20, 8).Be16(52, 5004);
    CScreen::getInstance().clear();
    g = Show(245, 0, b);
    EXPECT_EQ(g.Row(14), LV("Last Db Op:", "????", 24));
    EXPECT_EQ(g.Row(19), LV("Igmp Ip: Time/To:", "239.1.2.3:5004: 0x00000044/000048", 24));

    BlockBuilder c = Block(1);
    c.Be32(112, 1).Be32(116, 2).Be32(120, 3).Be32(100, 42).Be32(208, 1).Be32(212, 2).Be32(204, 3).Be32(200, 4);
    c.Be32(228, 5).Be32(104, 6).Be16(108, 0x7777).U8(110, 0x0B).Be32(216, 7).Be32(224, 8).Be32(220, 9);
    c.Be32(260, 0xA).Be32(232, 11).Be32(240, 12).Be32(244, 13).Be32(248, 14).Be32(252, 15).Be32(256, 16);
    // The facility name fills its 32 bytes with no zero behind it, and the word at 100 follows
    // directly. The row must stop by length, not by terminator.
    c.Bytes(188, {10, 0, 0, 1}).Bytes(192, {10, 0, 1, 1}).Bytes(196, {10, 0, 2, 1}).Text(68, "Studio B facility name, 32 bytes", 32);
    c.Be32(124, 7);
    // The five bandwidth records are 12 bytes each: two 16-bit numbers and two of 32 bits. They
    // run from 128 up to 188, where the three addresses begin. The first number counts up, so the
    // rows can be told apart.
    for (unsigned k = 0; k < 5; ++k)
        c.Be16(128 + 12 * k, static_cast<std::uint16_t>(k + 1)).Be16(130 + 12 * k, 10).Be32(132 + 12 * k, 20).Be32(136 + 12 * k, 30);
    CScreen::getInstance().clear();
    g = Show(245, 1, c);
    ExpectRows(g, {{3, "  Zgn FTP server state 2/2"},
                   {5, LV("Ver Zw uC:", "0x00000001 0x00000002 0x00000003", 34)},
                   {6, LV("Sn TpMach TpSdti NumMach/user:", "000042 001 002 003/004", 34)},
                   {7, LV("TpCfg Gb PushPg:", "000005 006", 34)},
                   {8, LV("EssMsk VidStd TpCodec:", "0x0B      0x00000007 0x00000008", 34)},
                   {9, LV("AudMode ChnlBmp IntraBr NbRem:", "0x00000009 0x0000000A 11 12", 34)},
                   {10, LV("AuxCodec AuxBitRate:", "0x0000000D 14", 34)},
                   {11, LV("LowCodec LowBitRate:", "0x0000000F 16", 34)},
                   {12, LV("Ip Zolt Gbe1 Gbe2:", "10.0.0.1 10.0.1.1 10.0.2.1", 34)},
                   {13, LV("FacilityName:", "Studio B facility name, 32 bytes", 34)},
                   {15, "  Tp   Con Max BwMin BwMax"},
                   {16, "  STD   001 010  020   030"},
                   {20, "  LIVE  005 010  020   030"},
                   {21, "  Tot                   007"}});
}

TEST_F(GbePage, FtpSessionLoginStreamAndTcp)
{
    // The id counts from 0, so the title names session 3, and the error index 12 goes to column
    // 75.
    pg.mId_U32 = 2;
    pg.mIndex_U8 = 12;
    BlockBuilder b = Block(0);
    b.Be32(4, 0x4).U8(433, 0x3C).U8(431, 1).U8(460, 2).Be32(16, 5).Be32(8, 6).Be32(168, 0x168).Be32(172, 0x172);
    b.Be32(176, 0x176).Be32(180, 0x180).Be32(208, 0x208).U8(461, 0x49).U8(434, 0);
    // The first port is 20 and the second 0. A port of 0 is left out, so the control address
    // stands alone, and the address that was never set is drawn as 0.0.0.0.
    b.Bytes(184, {1, 2, 3, 4}).Be16(394, 20).Bytes(188, {5, 6, 7, 8}).Be16(396, 0).U8(438, 1).Be32(340, 17);
    Grid g = Show(246, 0, b);
    ExpectRows(g, {{3, Row({{3, "Zgn ftp session 3 state (1/4)   PPC <e>/<E> Simulate error"}, {75, "12"}})},
                   {6, LV("Task:", "0x00000004")},
                   {8, LV("Session Type:", "3C")},
                   {9, LV("Inline:", "TRUE  on 2")},
                   {10, LV("Prv->Usr (Sec):", "5->6 (0x00000168)")},
                   {14, LV("CfVersion:", "0x00000208")},
                   {15, LV("Data", "0x49 (I)")},
                   {16, LV("Passive mode:", "FALSE")},
                   {17, LV("Port Remote Ip:", "1.2.3.4:20")},
                   {18, LV("Ctrl Remote Ip:", "5.6.7.8")},
                   {19, LV("Data Remote Ip:", "0.0.0.0")},
                   {21, LV("AddConUserDone:", "TRUE")},
                   {22, LV("FileListed:", "17")}});

    BlockBuilder s = Block(1);
    // The sizes are printed twice, in hexadecimal and in decimal: 1460 is shown as 0x05B4(001460).
    s.U8(437, 1).Be16(384, 1460).Be16(386, 0x10).Be16(380, 2).Be16(388, 3).Be16(390, 4).Be16(392, 5).U8(435, 1);
    s.Text(196, "RETR", 4).Text(32, "/clips/today", 24).Text(56, "a", 24).Text(80, "b", 24);
    // The command and the reply are shown right-aligned in the 32 places of their fields, while
    // the directory and the names above them are quoted at their own length.
    s.Text(104, "RETR 00001234A.mxf", 32).Text(136, "226 Transfer complete", 32).Be32(200, 1).Be32(204, 2);
    s.Text(463, "CAMERA12", 8).U8(440, 9).Be32(400, 0x1234).Be32(320, 0x320).U8(445, 0x45);
    CScreen::getInstance().clear();
    g = Show(246, 1, s);
    ExpectRows(g, {{3, "  Zgn ftp session 3 state (2/4)"},
                   {6, LV("Direction:", "Backward")},
                   {7, LV("Mss Ctrl/Data:", "0x05B4(001460)/0x0010(000016)")},
                   {8, LV("RxPck/TxBuf Sz:", "0x0002(000002)")},
                   {9, LV("NbByteToMemcpy:", "0x0003(000003)")},
                   {10, LV("SndQ Ctrl/Data:", "000004/000005")},
                   {12, LV("Ftp mode/Io:", "TFTP: FTP")},
                   {13, LV("Ftp Cmd:", "0x52455452 RTER")},
                   {14, LV("Crt directory:", "'/clips/today'")},
                   {15, LV("Rename:", "'a'->'b'")},
                   {16, LV("Last Cmd:", "'              RETR 00001234A.mxf'")},
                   {17, LV("Last Reply:", "'           226 Transfer complete'")},
                   {18, LV("Limit:", "0x00000001/0x00000002")},
                   {19, LV("GnFn Cam:", "CAMERA12")},
                   {20, LV("Last Db Op Sts:", "Op ???? on Seq 0x1234 (0x00000320)")},
                   {21, LV("FsEsseId/GnFnMsk:", "0x45")}});

    BlockBuilder t = Block(2);
    t.Be32(312, 900).Be32(308, 1200).U8(441, 1).U8(442, 2).Text(20, "caller", 12).Be32(328, 0x328).U8(439, 3).U8(444, 4);
    // The distances are counted from the start value 0x10. The last acknowledge 0x08 lies before
    // it and gives FFFFFFF8, a negative result in 32 bits, and the next one to send, 0x30, gives
    // 0x20.
    t.Be32(236, 0x10).Be32(228, 0x08).Be32(232, 0x30).Be32(240, 15).Be32(352, 99).U8(454, 0).U8(453, 1);
    // The timers are in ticks of 500 ms. With 4 ticks elapsed of a timeout of 2, the first figure
    // is held at 0 and does not go negative. The timeout shows 1000 ms and its maximum of 10 ticks
    // 5000.
    t.Be16(408, 4).Be16(410, 2).Be16(412, 10).Be16(404, 1).Be16(406, 2).Be16(414, 3).U8(455, 7).U8(456, 8);
    CScreen::getInstance().clear();
    g = Show(246, 2, t);
    ExpectRows(g, {{6, LV("KB/s - Dma Png:", "0900 KB/s in 001200 ms - 0001/0002", 25)},
                   {11, LV("Caller:", "caller", 25)},
                   {12, LV("Flag/State:", "0x00000328/0x03/4", 25)},
                   {15, LV("Ack Strt/Lst/Dlt/Sts:", "00000010 00000008 FFFFFFF8 FALSE", 25)},
                   {16, LV("Snt Time/Nxt/Dlt/Sts:", "00015 ms 00000030 00000020 TRUE  Max 00099 ms", 25)},
                   {18, LV("NbRtr/TtlRtr/DefRto:", "000001 - 000002 - 000003", 25)},
                   {19, LV("Rtime/Rto/RtoMax:", "000000/001000/005000", 25)},
                   {22, LV("DupAck/SndLen/Persi:", "007/0000/008", 25)}});
    // With the two values swapped, 2 of 4 ticks are left, so the first figure becomes 1000 ms and
    // the timeout 2000.
    t.Be16(408, 2).Be16(410, 4);
    CScreen::getInstance().clear();
    EXPECT_EQ(Show(246, 2, t).Row(19), LV("Rtime/Rto/RtoMax:", "001000/002000/005000", 25));
}

TEST_F(GbePage, FtpSessionTftpAndClient)
{
    BlockBuilder t = Block(4);
    // The flag bytes are set to 1, 0 and 1, yet both acknowledge rows read WAIT. Each row has its
    // own wording for set and clear.
    t.U8(123, 1).Be32(24, 3).Be32(4, 512).U8(120, 1).U8(121, 0).U8(122, 1).Be32(8, 1000).Be32(20, 0x20).Be32(16, 5);
    t.Be32(12, 6).Be16(32, 0x32).Be16(36, 69).Bytes(28, {10, 9, 8, 7}).Be16(34, 1069).Text(40, "clip.mxf", 64);
    // The transfer size is a 64-bit value of which the low 32 bits are shown, so 0x100000010
    // appears as 0x10.
    t.Be64(104, 0x100000010ULL).Be32(112, 0x112).Be32(116, 0x116);
    Grid g = Show(246, 4, t);
    ExpectRows(g, {{3, "  Zgn Tftp session 1 state"},
                   {5, LV("Tx:", "TX : 000003")},
                   {6, LV("BlockSize:", "000512")},
                   {7, LV("WaitAck:", "WAIT")},
                   {8, LV("AckRcv:", "WAIT")},
                   {9, LV("ReSend:", "YES")},
                   {10, LV("Ack To/Timer:", "001000/0x00000020")},
                   {11, LV("Retry:", "000005/000006")},
                   {12, LV("BlockNumber:", "0x0032")},
                   {13, LV("Src/Dst Port:", "000069->10.9.8.7:1069")},
                   {14, LV("Fn:", "clip.mxf")},
                   {15, LV("tsize:", "0x10")},
                   {16, LV("LastBlock State:", "0x00000112")}});

    BlockBuilder c = Block(5);
    c.Be32(4, 0xC4).Be32(8, 1).Bytes(24, {192, 168, 5, 5}).Be16(20, 21).Be16(62, 2121).Be32(12, 0x12).Be32(16, 16);
    // The states are stored as current, last and next, at 28 to 30, but drawn as last, current and
    // next. State 38 has a name and 39 does not.
    c.Be32(196, 0x196).Be32(200, 200).U8(35, 2).U8(39, 3).U8(31, 4).U8(29, 38).U8(28, 9).U8(30, 39);
    // The source name fills its 9 bytes up to 49, where the destination name starts. That one
    // fills 13 bytes up to the port at 62, so neither has a closing zero to stop at.
    c.U8(22, 1).Be16(32, 1234).U8(34, 'A').Text(40, "SRCNAME12", 9).Be16(36, 5678).U8(38, 'B');
    c.Text(49, "DESTINATION13", 13).Be32(204, 0x204).Be32(208, 0x208).Be32(216, 0x216).Be32(220, 0x220);
    c.Be32(212, 0x212).Be64(224, 0x1ABCD0001ULL).Be64(232, 0x2ABCD0002ULL).Be32(192, 0xFFFFFFFE);
    // The fields hold 64 bytes, but the row shows 57 characters between the quotes: 6 of text and
    // 51 blanks.
    c.Text(64, "STOR X", 64).Text(128, "150 ok", 64);
    CScreen::getInstance().clear();
    g = Show(246, 5, c);
    ExpectRows(g, {{3, "  Zgn Ftp Client session 1 state"},
                   {5, LV("SessionTicket:", "0x000000C4")},
                   {6, LV("Interface/Ip:", "1 -> 192.168.5.5:21,2121")},
                   {7, LV("Time/TimeOut:", "0x00000012/000016")},
                   {8, LV("Disc Exec Time/To:", "0x00000196/000200")},
                   {9, LV("TrfTp/Stp/CltSts:", "2/3/4")},
                   {10, LV("St Lst Crt Nxt:", "WAIT_STATUS -> CONNECTED   -> ??????????")},
                   {11, LV("Ess:Src/Dst:", "1:1234A_SRCNAME12->5678B_DESTINATION13")},
                   {12, LV("In/Out:", "0x00000204/0x00000208")},
                   {13, LV("Short In/Out:", "0x00000216/0x00000220")},
                   {14, LV("OffsetTc:", "0x00000212")},
                   {15, LV("Tc:", "0xABCD0001/0xABCD0002")},
                   {16, LV("LastSts:", "-2")},
                   {17, LV("ClientCmd:", "'STOR X" + std::string(51, ' ') + "'")},
                   {18, LV("ClientReply:", "'150 ok" + std::string(51, ' ') + "'")}});
}

// Takes its record from the real serializer instead of from offsets written by hand, so the page
// and the serializer are checked against each other. A change to the layout on one side alone
// makes the test fail.
TEST_F(GbePage, ClipRecord)
{
    namespace Clips = Qrv::Tavrolix::Data::Clips;
    Clips::Clip clip;
    // Nine bytes are copied for eight characters, so that the closing zero comes along.
    std::memcpy(clip.umId, "UMID0001", 9);
    std::memcpy(clip.fillAndKeyId, "FKDATA01", 9);
    std::memcpy(clip.materialId, "MATERIAL", 9);
    clip.name.SetAscii("Final match");
    // This keyword has twelve characters and the page shows the first ten, GOALKEEPER. The second
    // one is shorter and checks the start of the next column.
    clip.keywords[0].SetAscii("GOALKEEPERSX");
    clip.keywords[1].SetAscii("CROWD");
    clip.varId.SetAscii("VAR-ID");
    for (int k = 0; k < 8; ++k)
        clip.userBits[k] = static_cast<unsigned char>(0x10 + k);
    clip.attribute4 = 0x44;
    clip.attribute5 = 0x55;
    clip.camera = Clips::Camera::C;
    clip.aspectRatio = 2;
    // The four bounds are all different, so the row shows which pair is the full range and which
    // the short one.
    clip.inBound = 0x100;
    clip.shortInBound = 0x180;
    clip.shortOutBound = 0x280;
    clip.outBound = 0x300;
    clip.offsetTimecode = 0xABCDEF;
    clip.pyvIdPosition = 4321;
    clip.offsetReference = 0x77;
    clip.sequenceNumber = 0x1234;
    clip.channelCount = 8;
    clip.essences[1].compressionRate = 0x0202;
    clip.essences[0].recordingStatus = static_cast<Clips::Essences::RecordingStatus>(1);
    unsigned char record[315] = {};
    // The size is asserted first, because the flag set below and the copy into the block rely on a
    // complete record of 315 bytes.
    ASSERT_EQ(Clips::Serializer::SaveToUCodeBuffer(clip, record, sizeof record, false), 315u);
    // The flag is set after saving, since the name itself was given as ASCII. The page then shows
    // the word UNICODE in place of the name.
    record[34] |= 0x01; // the name is flagged UTF-16
    BlockBuilder b = Block(8);
    // The record goes in behind the first four bytes of the block, where the page starts to read
    // it.
    for (unsigned k = 0; k < sizeof record; ++k)
        b.U8(4 + k, record[k]);
    const Grid g = Show(246, 8, b);
    ExpectRows(g, {{3, LV("Size/Version:", "0x0700")},
                   {5, LV("Name:", "'                 UNICODE'")},
                   {6, LV("Seq: I/O Si/So:", "0x1234 [0x00000100,0x00000300[  [0x00000180,0x00000280[")},
                   {7, LV("Offset Tc/Userbit:", "0x00ABCDEF/0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17")},
                   {8, LV("F&K type/data:", "0x00/'FKDATA01'")},
                   {9, LV("Index Key:", "GOALKEEPER      CROWD")},
                   {10, LV("Clip id:", "'UMID0001'")},
                   {11, LV("IdPyv NumMach/Src:", "004321C")},
                   {13, LV("Id material:", "'MATERIAL'")},
                   {14, LV("Offset ref:", "0x00000077")},
                   {19, LV("Nb channel:", "0x08")},
                   {20, LV("Var id size/data:", "'                          VAR-ID'")}});
    EXPECT_EQ(g.At(4, 22, 11), "00 44 55 01") << "status bytes, then the first essence's";
}

TEST_F(GbePage, RpcTelnetAndHttp)
{
    BlockBuilder b = Block(0);
    // The three sizes are drawn in the order 4, 16, 8, and different values make the order
    // visible.
    b.Be32(4, 64).Be32(16, 32).Be32(8, 16).Be32(20, 7).Be32(12, 1).Be32(208, 0x208).Be32(204, 500);
    b.Be32(24, 0xF1).Be32(108, 0xF2).Be16(40, 0x40).Be16(132, 0x132).Be32(124, 3).Be32(128, 4);
    // The two 64-byte dumps start at 44 and 136. The second one counts from 0x80, so left and
    // right cannot be confused. Eight bytes of each make one row, which fills rows 15 to 22.
    for (unsigned k = 0; k < 64; ++k)
        b.U8(44 + k, static_cast<std::uint8_t>(k)).U8(136 + k, static_cast<std::uint8_t>(0x80 + k));
    BlockBuilder a(BrzPgGbe::AreaSize);
    // These are the flag, command and status of the second mailbox in the shared area. They are
    // drawn to the right of the dumps and do not come from the block.
    a.U8(564, 0x40).U8(565, 0x07).U8(566, 0x01);
    BRZXGBECOMRAM area;
    a.CopyTo(reinterpret_cast<unsigned char*>(&area), sizeof area);
    // Session 2 in the titles is id 1. The value stays set, so the telnet and http sessions
    // further down are also numbered 2.
    pg.mId_U32 = 1;
    Grid g = Show(247, 0, b, 1, &area);
    ExpectRows(g, {{3, "  Zgn Rpc session 2 state"},
                   {5, LV("Max Stack/Str/Ctrl Sz:", "00000064/00000032/00000016", 27)},
                   {6, LV("NbRpcFunction/Use Cs:", "00000007/00000001", 27)},
                   {7, LV("Cmd Timer/Timeout:", "0x00000208: 00000500", 27)},
                   {8, LV("FctId:", "0x000000F1/0x000000F2", 27)},
                   {12, LV("Tag", "0x0040    /0x0132", 27)},
                   {15, Row({{3, "0x00: 00 01 02 03 04 05 06 07  | 80 81 82 83 84 85 86 87"}, {61, "Flag:"}, {70, "0x40"}})},
                   {16, Row({{3, "0x08: 08 09 0A 0B 0C 0D 0E 0F  | 88 89 8A 8B 8C 8D 8E 8F"}, {61, "GbeCmd:"}, {70, "0x07"}})},
                   {17, Row({{3, "0x10: 10 11 12 13 14 15 16 17  | 90 91 92 93 94 95 96 97"}, {61, "Sts:"}, {70, "0x01"}})},
                   {18, Row({{3, "0x18: 18 19 1A 1B 1C 1D 1E 1F  | 98 99 9A 9B 9C 9D 9E 9F"}, {61, "Fifo:"}, {70, "003/004"}})},
                   {22, "  0x38: 38 39 3A 3B 3C 3D 3E 3F  | B8 B9 BA BB BC BD BE BF"}});
    // Without the area, its three bytes are left out.
    CScreen::getInstance().clear();
    // The area pointer may be null. The label is still drawn, but the place of its value stays
    // blank.
    g = Show(247, 0, b, 1, nullptr);
    EXPECT_EQ(g.At(15, 61, 13), "Flag:        ");

    BlockBuilder t = Block(1);
    // All ones appear once at 20, printed in hexadecimal as 0xFFFFFFFF, and once at 32, printed as
    // a signed -1.
    t.Be32(4, 1).Be32(8, 2).Be32(80, 3).Be32(12, 4).Be32(16, 5).Be32(20, 0xFFFFFFFF).Be32(24, 7).Be32(28, 8);
    t.Be32(32, 0xFFFFFFFF).Be32(36, 10).Be32(40, 11).Be32(44, 12);
    for (unsigned k = 0; k < 8; ++k)
        t.Be32(48 + 4 * k, 0xD0 + k);
    CScreen::getInstance().clear();
    g = Show(248, 1, t);
    ExpectRows(g, {{3, "  Zgn Telnet session 2 state"},
                   {9, LV("Inline:", "0x00000003")},
                   {12, LV("LoginTime:", "0xFFFFFFFF")},
                   {15, LV("InputState:", "-1")},
                   {17, LV("Process Arg/Cnt:", "11/12")},
                   {18, LV("pDebug[0-3]:", "000000D0 000000D1 000000D2 000000D3")},
                   {19, LV("pDebug[4-7]:", "000000D4 000000D5 000000D6 000000D7")}});
    CScreen::getInstance().clear();
    // Sub-page 0 is the server and has no session in its title. The sub-pages after it are the
    // sessions.
    EXPECT_EQ(Show(248, 0, Block(0)).Row(3), "  Zgn Telnet server state   [r] Reset TELNET server");

    BlockBuilder h = Block(1);
    // The two numbers of the Inline row are taken from 20 and 12, so the command time at 16 lies
    // between them in the block.
    h.Be32(4, 1).Be32(8, 2).Be32(20, 3).Be32(12, 4).Be32(16, 5);
    CScreen::getInstance().clear();
    ExpectRows(Show(249, 1, h), {{3, "  Zgn Http session 2 state"},
                                 {8, LV("NetInterfaceId:", "0x00000002")},
                                 {9, LV("Inline:", "0x00000003 (0x00000004)")},
                                 {10, LV("LastCommandTime:", "0x00000005")}});
    BlockBuilder hs = Block(0);
    hs.Be32(4, 9).Be32(8, 10);
    CScreen::getInstance().clear();
    ExpectRows(Show(249, 0, hs), {{3, "  Zgn Http server state"}, {8, LV("NbHttpSession:", "0x0000000A")}});
}

TEST_F(GbePage, PerformanceStatistics)
{
    BlockBuilder b = Block(0);
    // Record 3 (TCP packet bandwidth) of all sessions; record 0 of the current one empty.
    b.Be64(4 + 96, 123456).Be64(4 + 104, 234567).Be64(4 + 112, 12000000).Be64(4 + 120, 7);
    // Offset 228 is the eighth record, the first of the current session. Its count is 0, so the
    // values 5, 6 and 7 must not be shown and the row consists of zeros.
    b.Be64(228, 5).Be64(236, 6).Be64(244, 7).Be64(252, 0);
    // Times are divided by 1000, so 1500 becomes 001.50. The count is wider than 32 bits and its
    // low eight digits are printed.
    b.Be64(4 + 32 * 4, 1500).Be64(4 + 32 * 4 + 8, 2500).Be64(4 + 32 * 4 + 16, 3500).Be64(4 + 32 * 4 + 24, 0x1FFFFFFFF);
    const Grid g = Show(252, 0, b);
    ExpectRows(g, {{3, "  Global read session perfs"},
                   {4, "                                         Min      Mean       Max        Count"},
                   {5, LV("[TCP] Packet BW (MB/s)           :", "012.35   0023.46    1000.00   0x00000007", 40)},
                   {6, LV("[TCP] Inter packet idle time (ms):", "001.50   0002.50    0003.50   0xFFFFFFFF", 40)},
                   {14, "  Current read session perfs"},
                   {22, LV("[PWE] Preload data (ms)          :", "000.00   0000.00    0000.00   0x00000000", 40)}});
    BlockBuilder w = Block(1);
    // On the write sub-page this row is read from 292. The record has a minimum and a count only,
    // so its mean and maximum show as zero beside 001.00.
    w.Be64(260 + 32, 1000).Be64(260 + 32 + 24, 1);
    CScreen::getInstance().clear();
    ExpectRows(Show(252, 1, w), {{3, "  Global write session perfs"},
                                 {23, LV("[PWE] Write block (ms)           :", "001.00   0000.00    0000.00   0x00000001", 40)}});
}

TEST_F(GbePage, PerformanceSessionsPointsAndRpc)
{
    BlockBuilder b = Block(2);
    b.Be32(4, 3);
    // Sessions are records of 20 bytes from 8: type, direction, two 32-bit numbers and three
    // single bytes. The minimum 10, the value 30 and the maximum 40 are stored apart but drawn in
    // one sequence.
    b.Be32(8, 0).Be32(12, 0).Be32(16, 30).Be32(20, 123456).U8(24, 1).U8(25, 10).U8(26, 40);
    b.Be32(28, 1).Be32(32, 1).Be32(36, 20).Be32(40, 50000).U8(44, 0).U8(45, 5).U8(46, 25);
    // Type 5 and direction 2 are unknown and drawn as question marks, yet the session still gets
    // its row.
    b.Be32(48, 5).Be32(52, 2);
    Grid g = Show(252, 2, b);
    EXPECT_TRUE(MatchesGolden(g, "gbe-252-2.txt"));
    // The row count follows the 3 at offset 4, so row 8 is empty. The total adds 30 and 20 to 050,
    // while its bandwidth is 012.35, the figure of the session marked YES.
    ExpectRows(g, {{3, "  Active sessions"},
                   {5, " STANDARD     READ      010 <=030 <=040           012.35            YES"},
                   {6, " REALTIME    WRITE      005 <=020 <=025           005.00             NO"},
                   {7, " ????????    ?????      000 <=000 <=000           000.00             NO"},
                   {8, ""},
                   {24, "TOTAL                       050                   012.35"}});

    BlockBuilder p = Block(3);
    // The block claims 100 points, but the page has names for thirteen, on rows 5 to 17. Rows
    // beyond that have to stay empty. The second point has the values 5, 6 and 7 with a count of
    // 0, and is drawn as zeros.
    p.Be32(4, 100).Be32(8, 1).Be32(12, 2).Be32(16, 3).Be32(20, 4).Be32(24, 5).Be32(28, 6).Be32(32, 7).Be32(36, 0);
    CScreen::getInstance().clear();
    g = Show(252, 3, p);
    ExpectRows(g, {{5, "WyxFtpSession::GetTftpBinaryOption           000001  000002  000003  0000000004"},
                   {6, "WyxFtpSession::GetTftpStringOption           000000  000000  000000  0000000000"},
                   {17, "LwipStack::TCP_EVENT_RECV                    000000  000000  000000  0000000000"},
                   {18, ""},
                   {24, ""}});

    BlockBuilder r = Block(4);
    // The word at 4 is the number of the first function in this block. The five records are for
    // functions 6, 7, 8, 1 and 2, as the numbering wraps after 8. That is why record 3 appears on
    // the row of function 1.
    r.Be32(4, 6);
    for (unsigned k = 0; k < 5; ++k) {
        // A record is 84 bytes: four groups of 16, then five single words.
        const unsigned e = 8 + 84 * k;
        for (unsigned gi = 0; gi < 4; ++gi)
            r.Be32(e + 16 * gi, 10 * k + gi).Be32(e + 16 * gi + 4, 100 + gi).Be32(e + 16 * gi + 8, 200 + gi);
        // A group with a count of 0 shows zeros and not its stored values, so the third column
        // pair reads 0/  33 on the row of function 1.
        r.Be32(e + 12, 1).Be32(e + 28, 1).Be32(e + 44, 0).Be32(e + 60, 1); // the microcode group has no count
        r.Be32(e + 64, k).Be32(e + 68, 2).Be32(e + 72, 3).Be32(e + 76, 4).Be32(e + 80, 5);
    }
    CScreen::getInstance().clear();
    g = Show(252, 4, r);
    ExpectRows(g, {{6, "01 TC2FIELD           30/  31  100/ 101  200/ 201     0/  33    0/ 103    0/ 203"},
                   {7, "02 FIELD2TC           40/  41  100/ 101  200/ 201     0/  43    0/ 103    0/ 203"},
                   {11, "06 SEQSTATUS           0/   1  100/ 101  200/ 201     0/   3    0/ 103    0/ 203"},
                   {12, "07 ESSENCESEQSTATUS   10/  11  100/ 101  200/ 201     0/  13    0/ 103    0/ 203"},
                   {16, "01 TC2FIELD            3   2       3      4             5           1"},
                   {21, "06 SEQSTATUS           0   2       3      4             5           1"}});
}

TEST_F(GbePage, Temperatures)
{
    BlockBuilder b = Block(0);
    // An entry is four bytes: the source, whether a value is available, the value and a spare one.
    // The second entry holds 55 but is marked as not available, so the number must not appear. The
    // 200 shows that the value is not taken as a signed byte.
    b.Bytes(4, {1, 1, 200, 0, 0, 0, 55, 0, 0, 1, 45, 0});
    // The other seven entries name a source that the page does not know. They get no row at all,
    // so rows 8 to 14 stay empty.
    for (unsigned k = 3; k < 10; ++k)
        b.U8(4 + 4 * k, 2);
    Grid g = Show(253, 0, b);
    ExpectRows(g, {{3, "  Temperature (in C)"},
                   {4, "  SOURCE            VALUE"},
                   {5, " ZGN SODIMM         200"},
                   {6, " ZGN CPU            Not available"},
                   {7, " ZGN CPU             45"},
                   {8, ""},
                   {14, ""}});
}

// ---- Mended faults ----------------------------------------------------------

TEST_F(GbePage, DrawingNeverWritesTheBlockAndARedrawShowsTheSameValues)
{
    // The seed is fixed and the generator's sequence is defined by the standard, so a failure can
    // be repeated. Random contents reach unknown codes and odd lengths that the hand-written
    // blocks do not.
    std::mt19937 random(7);
    for (unsigned page = 240; page <= 255; ++page) {
        const unsigned count = BrzPgGbe::S_pNbSubPage_U8[page - 240];
        // A page without sub-pages is still drawn once, so numbers without a page of their own are
        // covered too.
        for (unsigned sub = 0; sub < (count == 0 ? 1 : count); ++sub) {
            SCOPED_TRACE(testing::Message() << "page " << page << " sub-page " << sub);
            std::vector<std::uint8_t> bytes(BrzPgGbe::BlockSize);
            for (auto& x : bytes)
                x = static_cast<std::uint8_t>(random());
            // The first byte has to name the sub-page that is selected below. Left random, it
            // would not match, and the page would not be drawn from this block.
            bytes[0] = static_cast<std::uint8_t>(sub);
            std::vector<std::uint8_t> areaBytes(BrzPgGbe::AreaSize);
            for (auto& x : areaBytes)
                x = static_cast<std::uint8_t>(random());
            BRZXGBECOMRAM area;
            std::memcpy(&area, areaBytes.data(), sizeof area);
            pg.mpSubPage_U8[page - 240] = static_cast<std::uint8_t>(sub);
            // The untouched vector stays as the reference, and the copy is what the page gets to
            // see. The comparison after the draws needs both.
            std::memcpy(block, bytes.data(), sizeof block);
            CScreen::getInstance().clear();
            pg.ShowDbgPg(page, block, &area, 1);
            const Grid first = Grid::Snapshot();
            // The second draw gets the same block without a clear in between. A page that
            // converted byte order in place or added up its values would show something else now.
            pg.ShowDbgPg(page, block, &area, 1);
            const Grid second = Grid::Snapshot();
            EXPECT_EQ(std::memcmp(block, bytes.data(), sizeof block), 0) << "the block is read only";
            EXPECT_EQ(std::memcmp(&area, areaBytes.data(), sizeof area), 0) << "the area is read only";
            // Only the characters are compared here, not the colours.
            EXPECT_EQ(first.Text(), second.Text()) << "the same block draws the same screen";
        }
    }
}

TEST_F(GbePage, AHistoryMergesIntoItsStoreOnce)
{
    BlockBuilder b = Block(2);
    // A history entry is 12 bytes from 8: time, argument and a code byte. This answer holds two
    // entries, at times 1000 and 1100.
    b.Be32(4, 2).Be32(8, 1000).Be32(12, 0xAA).U8(16, 3).Be32(20, 1100).Be32(24, 0xBB).U8(28, 4);
    // The same answer is drawn three times, in full, as an update, and in full again, because
    // redrawing must not add its entries a second time.
    Show(242, 2, b, 1);
    Show(242, 2, b, 0);
    const Grid g = Show(242, 2, b, 1);
    // The store has 32 places and is filled from the end, so the newest entry is at 31. Had the
    // answer been merged twice, its entries would also stand at 28 and 29.
    EXPECT_EQ(pg.mpTransaction_X[0][29].Argument, 0u) << "merged once: two entries only";
    EXPECT_EQ(pg.mpTransaction_X[0][30].Argument, 0xAAu);
    EXPECT_EQ(pg.mpTransaction_X[0][31].Argument, 0xBBu);
    EXPECT_EQ(g.At(5, 25, 2), "02");
    // The row of entry 31 shows the time since the entry before it: 1100 less 1000 is 100.
    EXPECT_EQ(g.At(23, 43, 34), "031: 000100   PRS1 0x000000BB 0x00");

    // A new answer (other time stamps) is merged.
    b.Be32(8, 1200).Be32(20, 1300);
    Show(242, 2, b, 0);
    EXPECT_EQ(pg.mpTransaction_X[0][28].Argument, 0xAAu);
    EXPECT_EQ(pg.mpTransaction_X[0][30].Time, 1200u);
}

} // namespace

// ---- The simulated board's answers ----------------------------------------

namespace {

TEST_F(GbePage, SimulatedAnswersDrawEveryRegisteredPage)
{
    // The list names the registered pages, so 251, 254 and 255 are left out.
    for (unsigned page : {240u, 241u, 242u, 243u, 244u, 245u, 246u, 247u, 248u, 249u, 250u, 252u, 253u}) {
        const unsigned count = BrzPgGbe::S_pNbSubPage_U8[page - 240];
        for (unsigned sub = 0; sub < count; ++sub) {
            SCOPED_TRACE(testing::Message() << page << "/" << sub);
            const std::vector<std::uint8_t> bytes = ScreenProbes::GigabitPage(page, static_cast<std::uint8_t>(sub), 7);
            // The copy below reads a whole block from this vector, so its size must be right
            // before going on.
            ASSERT_EQ(bytes.size(), BrzPgGbe::BlockSize);
            EXPECT_EQ(bytes[0], sub) << "the answer names its sub-page";
            CScreen::getInstance().clear();
            pg.mpSubPage_U8[page - 240] = static_cast<std::uint8_t>(sub);
            std::memcpy(block, bytes.data(), sizeof block);
            // The area is null here, so page 241 and the rpc page have to cope without it. The
            // return value 1 is expected for every page and sub-page in the list.
            EXPECT_EQ(pg.ShowDbgPg(page, block, nullptr, 1), 1);
            EXPECT_EQ(Grid::Snapshot().Text().find("PASS"), std::string::npos);
        }
    }
    // The simulated users' passwords are marker bytes right behind their names.
    const auto users = ScreenProbes::GigabitPage(240, 4, 1);
    // The first user record starts at 60 with a 12-byte name, so its password is at 72 to 79.
    // Without this check, the search for PASS above could succeed simply because the answer held
    // no password at all.
    EXPECT_EQ(std::string(users.begin() + 72, users.begin() + 80), "PASSWORD");
    // A valid lock, drawn green, and the alive counter that moves.
    std::memcpy(block, ScreenProbes::GigabitPage(244, 4, 1).data(), sizeof block);
    // Index 4 is page 244, and sub-page 4 is the first lock table. The selection has to agree with
    // the sub-page the answer was made for.
    pg.mpSubPage_U8[4] = 4;
    CScreen::getInstance().clear();
    pg.ShowDbgPg(244, block, nullptr, 1);
    EXPECT_EQ(Grid::Snapshot().Attr(7, 3), 0x72);
    // The last argument is the only difference between the two answers, so they must change with
    // it.
    EXPECT_NE(ScreenProbes::GigabitPage(242, 0, 1), ScreenProbes::GigabitPage(242, 0, 2));

    // The simulated area on page 241.
    BRZXGBECOMRAM area;
    const auto bytes = ScreenProbes::GigabitArea(5);
    // The area is copied over a structure, so a shorter answer would be read past its end. The
    // assertion stops the test before that.
    ASSERT_EQ(bytes.size(), sizeof area);
    std::memcpy(&area, bytes.data(), sizeof area);
    const Grid g = Show(241, 0, Block(0), 1, &area);
    // The argument 5 given to GigabitArea comes back as the counter 0x00000005. The message is
    // longer than 40 characters and goes on in the second row.
    ExpectRows(g, {{6, LV("uC Status:", "0x01: 0x00000005 - 0x00010002/0x00000005")},
                   {8, LV("GbeCon (UnRes):", "02 (00) /01")},
                   {13, LV("Code:", "0x0000DEAD")},
                   {15, LV("Message:", "'task ftp: watchdog expired after 5000 ms'")},
                   {16, LV("", "' in session 2                           '")},
                   {19, LV("Warning:", "'link 2 down" + std::string(39, ' ') + "'")}});
    CScreen::getInstance().clear();
    ExpectRows(Show(241, 1, Block(1), 1, &area),
               {{5, Row({{3, "Flag:"}, {9, "0x80"}, {16, "Command:"}, {25, "GETCONFIG"}, {41, "Status:"}, {50, "0x00"}})}});
}

} // namespace

}  // namespace GbePagesContentTestsCases
}  // namespace
