/*
 * Checks the hardware description through its public interface: the edition text worked out from a
 * combination of boards, the GV4 module slots, and the conversions to numeric codes and packed
 * addresses. Most edition checks start from one set of factory values, change a few fields and
 * compare Revision() with a literal, so a failure points at the rule those fields select. The
 * boards are held by shared pointer, and a separate test pins that copying a description does not
 * duplicate its board.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Dependencies/ServerHardware.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ServerHardwareTestsCases {

using namespace Qrv::Tavrolix::Hardware;
using Qrv::Tavrolix::Configuration::Helpers::ConvertMultiviewerBoardToMutliviewerType;
using Qrv::Tavrolix::Configuration::Helpers::IpConverter;
using SH = ServerHardware;

namespace {

// The factory values, passed through the constructor that computes the
// edition; each test changes what it needs.
struct Description
{
    // The audio value matters to the edition: with GBE_KJ3 these factory features give "3.20",
    // while EMBEDDED_POOLS6_AUDIOS_PER_POOL4 gives "3.10".
    SH::AudioBoardFeatures audio = SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16;
    SH::ControllerBoard controller = SH::KJ3P;
    MultiviewerBoard multiviewer{0, MultiviewerBoard::NONE};
    SH::GigabitInterface gigabit = SH::GBE_ZGN;
    // Every new Description makes its own GV3, so a test that replaces the board cannot affect
    // another test's description.
    std::shared_ptr<VideoBoard> video = std::make_shared<GV3>();
    SH::PCBoard pc = SH::QP873;
    SH::Keyboard keyboard = SH::USB;
    int gbeRevision = 171;
    bool lan = true;
    SH::Storage storage = SH::STRV;
    SH::ZoltRAM ram = SH::RAM_1GB;

    // Passes the fields positionally and fixes the rest: chassis WZ3_6U, the three false flags,
    // ZGN_10GB and serial number 1234. A case that needs one of those to vary must first turn it
    // into a field.
    SH Build() const
    {
        return SH(audio, controller, SH::WZ3_6U, SH::REDUNDANT, multiviewer, false, false, false, gigabit, video, pc,
                  keyboard, gbeRevision, lan, SH::ZGN_10GB, storage, ram, 1234, true);
    }
};

// Fills slots 0 to modules - 1 with calibrated XIP modules and leaves the others empty. Here
// modules must not exceed 8, because std::array's operator[] does not check its index.
std::shared_ptr<VideoBoard> Gv4(std::uint32_t revision, unsigned modules)
{
    GV4::Slots slots;
    for (unsigned i = 0; i < modules; ++i)
        slots[i] = GV4::Module{GV4::Module::XIP, true};
    // The constructor takes the slots by rvalue reference, so the local array is moved in and not
    // used again.
    return std::make_shared<GV4>(GV4::XIP, revision, std::move(slots), 7);
}

} // namespace

TEST(ServerHardware, DefaultDescription)
{
    // The default constructor reports the edition "0.00" and serial number 0 instead of computing
    // them, which is why the last two checks build the same hardware through Description.
    SH const h;
    EXPECT_EQ(h.GetAudioBoardFeatures(), 5);
    EXPECT_EQ(h.GetControllerBoard(), SH::KJ3P);
    EXPECT_EQ(h.GetChassis(), SH::WZ3_6U);
    EXPECT_EQ(h.GetChassis(), 3);
    EXPECT_EQ(h.GetMultiviewerBoard().type, MultiviewerBoard::NONE);
    EXPECT_EQ(h.GetVideoBoard().GetType(), VideoBoard::GV3_BOARD);
    EXPECT_EQ(h.GetGBEBoardRevision(), 171);
    EXPECT_EQ(h.SerialNumber(), 0u);
    EXPECT_EQ(h.Revision(), "0.00");
    EXPECT_TRUE(h.UseSingleIpAddress());
    EXPECT_TRUE(h.IsAudioBoardNF3());
    EXPECT_FALSE(h.IsVideoCodecGV4());
    // The same values through the computing constructor give edition 4.20.
    EXPECT_EQ(Description{}.Build().Revision(), "4.20");
    EXPECT_EQ(Description{}.Build().SerialNumber(), 1234u);
}

TEST(ServerHardware, EmptyVideoBoardBecomesGv3)
{
    // A null board pointer must be replaced during construction, since GetVideoBoard() hands out a
    // reference and needs an object behind it.
    Description d;
    d.video = nullptr;
    EXPECT_EQ(d.Build().GetVideoBoard().GetType(), VideoBoard::GV3_BOARD);
}

TEST(ServerHardware, CopiesShareTheVideoBoard)
{
    Description d;
    d.video = Gv4(2, 3);
    SH const a = d.Build();
    SH const b = a;
    // Comparing addresses proves that the copy refers to the same board object; equal contents
    // alone would also pass for a duplicate.
    EXPECT_EQ(&a.GetVideoBoard(), &b.GetVideoBoard());
    EXPECT_TRUE(b.IsVideoCodecGV4());
}

TEST(ServerHardware, Editions)
{
    // One row of the table: a label printed on failure, the full hardware description and the
    // expected edition text.
    struct Case
    {
        const char* what;
        Description d;
        const char* edition;
    };
    // Starts from fresh factory values for each row and returns the changed copy, so rows cannot
    // influence one another and their order does not matter.
    auto with = [](auto change) {
        Description d;
        change(d);
        return d;
    };
    // Neighbouring rows usually differ by one field to show which one moves the edition. For
    // example, RAM_2GB alone turns "4.20" into "4.21", and GV4 revision 2 instead of 1 turns
    // "5.00" into "5.10".
    const Case cases[] = {
        {"factory", Description{}, "4.20"},
        {"factory 2 GB", with([](Description& d) { d.ram = SH::RAM_2GB; }), "4.21"},
        {"BRZX", with([](Description& d) { d.controller = SH::BRZX; d.video = Gv4(2, 8); }), "NA"},
        {"QP870 DORV", with([](Description& d) { d.pc = SH::QP870; d.video = std::make_shared<DORV>(); }), "2.00"},
        {"QP870 GV3", with([](Description& d) { d.pc = SH::QP870; }), "2.10"},
        {"PS2", with([](Description& d) { d.keyboard = SH::PS2; }), "2.20"},
        {"PS2 rev 167", with([](Description& d) { d.keyboard = SH::PS2; d.gbeRevision = 167; }), "2.30"},
        {"KJ3 gigabit", with([](Description& d) { d.gigabit = SH::GBE_KJ3; d.audio = SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL4; }), "3.10"},
        {"KJ3 gigabit NF3", with([](Description& d) { d.gigabit = SH::GBE_KJ3; }), "3.20"},
        {"KJ3 VP4", with([](Description& d) {
             // All three changes count: keeping the factory audio gives "4.15", and dropping the
             // multiviewer gives "3.30". With 1 GB the expected text is the ambiguous "3.30 or
             // 4.10", which is compared literally.
             d.controller = SH::KJ3;
             d.multiviewer.type = MultiviewerBoard::ZOLT_VP4;
             d.audio = SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL4;
         }), "3.30 or 4.10"},
        {"KJ3 VP4 2 GB", with([](Description& d) {
             // The 2 GB RAM settles the ambiguity of the previous row, giving the single edition
             // "4.11".
             d.controller = SH::KJ3;
             d.multiviewer.type = MultiviewerBoard::ZOLT_VP4;
             d.audio = SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL4;
             d.ram = SH::RAM_2GB;
         }), "4.11"},
        {"KJ3 VP4 NF3", with([](Description& d) { d.controller = SH::KJ3; d.multiviewer.type = MultiviewerBoard::ZOLT_VP4; }), "4.15"},
        {"KJ3 no multiviewer", with([](Description& d) { d.controller = SH::KJ3; d.audio = SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL4; }), "3.30"},
        {"LAN not cabled", with([](Description& d) { d.lan = false; }), "4.00"},
        {"LAN not cabled VP4", with([](Description& d) { d.lan = false; d.multiviewer.type = MultiviewerBoard::ZOLT_VP4; }), "4.05"},
        {"GV4 rev 1", with([](Description& d) { d.video = Gv4(1, 8); }), "5.00"},
        {"GV4 rev 1 2 GB", with([](Description& d) { d.video = Gv4(1, 8); d.ram = SH::RAM_2GB; }), "5.01"},
        {"GV4 rev 2", with([](Description& d) { d.video = Gv4(2, 8); }), "5.10"},
        {"GV4 rev 2 2 GB", with([](Description& d) { d.video = Gv4(2, 8); d.ram = SH::RAM_2GB; }), "5.11"},
        {"GV4 YQ4", with([](Description& d) { d.video = Gv4(2, 8); d.storage = SH::YQ4; }), "5.20"},
        {"GV4 YQ4 2 GB", with([](Description& d) { d.video = Gv4(2, 8); d.storage = SH::YQ4; d.ram = SH::RAM_2GB; }), "5.21"},
        {"GV4 KJ4 STRV", with([](Description& d) { d.video = Gv4(2, 8); d.controller = SH::KJ4; }), "NA"},
        {"GV4 KJ4 YQ4 VP4 8", with([](Description& d) {
             // YQ4 storage is needed here; KJ4 with the factory STRV storage gives "NA" in the row
             // above.
             d.video = Gv4(2, 8);
             d.controller = SH::KJ4;
             d.storage = SH::YQ4;
             d.multiviewer.type = MultiviewerBoard::ZOLT_VP4;
         }), "6.05"},
        {"GV4 KJ4 YQ4 VP4 7", with([](Description& d) {
             // Seven filled slots instead of eight is the only difference from the previous row,
             // and it moves "6.05" to "6.00".
             d.video = Gv4(2, 7);
             d.controller = SH::KJ4;
             d.storage = SH::YQ4;
             d.multiviewer.type = MultiviewerBoard::ZOLT_VP4;
         }), "6.00"},
        {"GV4 KJ4 YQ4 QP873", with([](Description& d) { d.video = Gv4(2, 8); d.controller = SH::KJ4; d.storage = SH::YQ4; }), "6.20"},
        {"GV4 KJ4 YQ4 WM4", with([](Description& d) {
             // Without a multiviewer the PC board decides: WM4 gives "6.30" where the factory
             // QP873 gives "6.20".
             d.video = Gv4(2, 8);
             d.controller = SH::KJ4;
             d.storage = SH::YQ4;
             d.pc = SH::WM4;
         }), "6.30"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row by its
    // label.
    for (const Case& c : cases)
        EXPECT_EQ(c.d.Build().Revision(), c.edition) << c.what;
}

TEST(ServerHardware, Gv4Board)
{
    // Filling only the first and last slots shows that positions are kept and that empty slots
    // between them are not counted as modules.
    GV4::Slots slots;
    slots[0] = GV4::Module{GV4::Module::SDI_3G, false};
    slots[7] = GV4::Module{GV4::Module::XIP, true};
    GV4 const board(GV4::SDI_12G, 3, std::move(slots), 9);
    EXPECT_EQ(board.ModuleCount(), 2u);
    EXPECT_EQ(board.Revision(), 3u);
    EXPECT_EQ(board.FPGARevision(), 9u);
    EXPECT_TRUE(board[7].HasValue());
    EXPECT_TRUE(board[7].ThisRef().calibrated);
    EXPECT_FALSE(board[3].HasValue());
    // Reading an empty slot throws, so callers have to ask HasValue() first.
    EXPECT_THROW(board[3].ThisRef(), std::runtime_error);
    // The try block is used instead of EXPECT_THROW because the message text is checked as well as
    // the exception type.
    try {
        (void)board[8];
        FAIL() << "index 8 must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Module index is out of range.");
    }
    EXPECT_TRUE(board.Has12GSDIInterface());
    EXPECT_FALSE(board.HasXiPInterface());
    // An XIP interface also counts as 12G capable, so both queries are true here, while SDI_12G
    // above satisfies only the first.
    GV4 const xip(GV4::XIP, 1, GV4::Slots{}, 0);
    EXPECT_TRUE(xip.Has12GSDIInterface());
    EXPECT_TRUE(xip.HasXiPInterface());
    GV4 const sdi(GV4::SDI_3G, 1, GV4::Slots{}, 0);
    EXPECT_FALSE(sdi.Has12GSDIInterface());
    // Iteration visits empty slots too, so the walk has to test HasValue() to reach the same 2 as
    // ModuleCount().
    unsigned walked = 0;
    for (const GV4::Slot& slot : board)
        walked += slot.HasValue() ? 1 : 0;
    EXPECT_EQ(walked, 2u);
}

TEST(ServerHardware, Conversions)
{
    struct ChassisCase
    {
        int chassis;
        std::uint32_t ip;
    };
    // Only 9 to 13 map to a nonzero code, as the value minus 8; the rows for 8 and 14 pin both
    // edges of that range.
    const ChassisCase chassis[] = {{0, 0}, {8, 0}, {9, 1}, {10, 2}, {11, 3}, {12, 4}, {13, 5}, {14, 0}};
    for (const ChassisCase& c : chassis)
        EXPECT_EQ(IpConverter::ConvertChassisHardwareToIp(static_cast<SH::Chassis>(c.chassis)), c.ip) << c.chassis;

    // The first octet goes into the lowest byte and the last into the highest: 10 * 16777216 + 11
    // * 65536 + 168 * 256 + 192 = 168536256 for the literal checked below.
    std::uint32_t const word = IpConverter::MakeIpAddress(192, 168, 1, 2);
    EXPECT_EQ(word & 0xFF, 192u);
    EXPECT_EQ(word >> 24, 2u);
    unsigned char a, b, c, d;
    IpConverter::SplitIpAddress(word, a, b, c, d);
    EXPECT_EQ(a, 192);
    EXPECT_EQ(b, 168);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(IpConverter::MakeIpAddress(192, 168, 11, 10), 168536256u);

    struct MultiviewerCase
    {
        int type;
        std::uint32_t converted;
    };
    // Values outside the known types, here 3 and -1, convert to 0, the same result as for type 0.
    const MultiviewerCase multiviewers[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const MultiviewerCase& m : multiviewers) {
        Description desc;
        desc.multiviewer.type = static_cast<MultiviewerBoard::MultiviewerType>(m.type);
        EXPECT_EQ(ConvertMultiviewerBoardToMutliviewerType(desc.Build()), m.converted) << m.type;
    }

    // NF3 audio: the board enumerators 5 and 6.
    for (int audio = 0; audio <= 7; ++audio) {
        Description desc;
        desc.audio = static_cast<SH::AudioBoardFeatures>(audio);
        EXPECT_EQ(desc.Build().IsAudioBoardNF3(), audio == 5 || audio == 6) << audio;
    }
}

}  // namespace ServerHardwareTestsCases
}  // namespace
