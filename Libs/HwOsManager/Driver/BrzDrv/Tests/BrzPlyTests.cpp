// Players and physical outputs: every operation against the mailbox bytes
// the simulated board was given, including the bytes left untouched.
#include "MailboxFixture.h"

#include <BrzGlb.h>
#include <BrzPly.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzPlyTestsCases {

namespace {

// A byte still holding this value was not written. No expected parameter may equal it, or a
// missing write would pass unseen.
constexpr std::uint8_t Sentinel = 0xEE;

// Constructing a module already sends commands, so the board is started in SetUp, before any test
// body creates one. Tests count commands as differences from an earlier Sent, not as totals.
class PlayerTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        board.Start();
    }
    // Starts at 4 to leave the command number in byte 0 and the rest of the header alone, and
    // covers the same 60 bytes that ExpectBytes checks.
    void Fill() { std::memset(Window() + 4, Sentinel, 60); }
    // The mailbox from 4 to 63 holds exactly `bytes` and the sentinel elsewhere.
    void ExpectBytes(const char* name, std::uint8_t cmd, const std::map<unsigned, std::uint8_t>& bytes)
    {
        EXPECT_EQ(Window()[0], cmd) << name;
        for (unsigned at = 4; at < 64; ++at) {
            // Offsets missing from the map are checked as well, so a stray write fails just as a
            // wrong value does.
            auto it = bytes.find(at);
            EXPECT_EQ(Window()[at], it != bytes.end() ? it->second : Sentinel) << name << " at " << at;
        }
    }
    std::size_t Sent() { return ZoneZeroCommands().size(); }
};

TEST_F(PlayerTest, PlayerOperationsWriteTheirOffsets)
{
    // Every row expects this player number at byte 4. The SMPTE record's leading 9 must not
    // replace it: only 0x41 and 0x42 are copied.
    cBrzPly ply(3);
    std::uint8_t outs[4] = {3, 0xFF, 7, 9};
    // Ids go from byte 10 and their quads of 4 bytes from 18, which leaves room for eight ids.
    // Only the given count is written: two ids fill 10 to 11 and 18 to 25, and a count of 0 writes
    // just the count at byte 9.
    std::uint8_t ids[2] = {0x21, 0x22};
    std::uint8_t quads[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    PLAYER_SMPTE334M_CONF_COMMAND_PARAMS smpte{9, 0x41, 0x42};
    const WzMachineId mach(0x01020304u);
    // Argument order is not mailbox order: Limit puts its last argument at byte 5, and RegentTc
    // its third at 9 before its second at 13. Flags become 0 or 1, so PlayAudioOnly(7) writes 1,
    // while E2E(9) keeps the 9. Byte 50 is 2 for three outputs in PlayToPh but 4 for four in
    // PlayTo, so it is not simply the count in both.
    struct Row {
        const char* name;
        std::function<void()> call;
        std::uint8_t cmd;
        std::map<unsigned, std::uint8_t> bytes;
    } rows[] = {
        {"Stop", [&] { ply.Stop(); }, 40, {{4, 3}}},
        {"Priority", [&] { ply.Priority(2, 1); }, 41, {{4, 3}, {5, 2}, {6, 1}}},
        {"Mute", [&] { ply.Mute(1); }, 44, {{4, 3}, {5, 1}}},
        {"PlayToPh", [&] { ply.PlayToPh(outs, 3); }, 46, {{4, 3}, {5, 3}, {6, 0xFF}, {7, 7}, {50, 2}}},
        {"PlayToDsp", [&] { ply.PlayToDsp(5, 6); }, 47, {{4, 3}, {10, 5}, {11, 6}}},
        {"PlayTo", [&] { ply.PlayTo(outs, 4, 0xA, 0xB); }, 48,
         {{4, 3}, {5, 3}, {6, 0xFF}, {7, 7}, {8, 9}, {10, 0xA}, {11, 0xB}, {50, 4}}},
        {"PlayAudioOnly", [&] { ply.PlayAudioOnly(7); }, 49, {{4, 3}, {5, 1}}},
        {"SpcMd", [&] { ply.SpcMd(4); }, 50, {{4, 3}, {5, 4}}},
        {"Speed", [&] { ply.Speed(-2, 3); }, 51, {{4, 3}, {6, 0xFE}, {7, 0xFF}, {8, 3}, {9, 0}}},
        {"Live", [&] { ply.Live(mach, 0x0506, 0x0708090Au, 0x11121314u); }, 52,
         {{4, 3}, {5, 4}, {6, 3}, {7, 2}, {8, 1}, {9, 6}, {10, 5}, {11, 0x0A}, {12, 9}, {13, 8}, {14, 7},
          {15, 0x14}, {16, 0x13}, {17, 0x12}, {18, 0x11}}},
        {"Limit", [&] { ply.Limit(0x100, 0x200, 5, 6); }, 54,
         {{4, 3}, {5, 6}, {8, 0}, {9, 1}, {10, 0}, {11, 0}, {12, 0}, {13, 2}, {14, 0}, {15, 0}, {16, 5}}},
        {"Step", [&] { ply.Step(0x10, 0x20, 0, true); }, 55,
         {{4, 3}, {5, 0xFF}, {6, 0x20}, {7, 0}, {8, 0x10}, {9, 0}, {10, 0}, {11, 0}, {12, 1}}},
        {"ShutDown", [&] { ply.ShutDown(); }, 56, {{4, 3}}},
        {"SetCueStop", [&] { ply.SetCueStop(0x0A0B0C0D, 0x1112, 0x1314); }, 57,
         {{4, 3}, {8, 0x0D}, {9, 0x0C}, {10, 0x0B}, {11, 0x0A}, {12, 0x12}, {13, 0x11}, {14, 0x14}, {15, 0x13}}},
        {"RegentTc", [&] { ply.RegentTc(0x01, 0x02, 0x03, 0x04, 0x05); }, 59,
         {{4, 3}, {5, 1}, {6, 0}, {7, 0}, {8, 0}, {9, 3}, {10, 0}, {11, 0}, {12, 0}, {13, 2}, {14, 4}, {18, 5},
          {19, 0}, {20, 0}, {21, 0}}},
        {"Phase", [&] { ply.Phase(1, 2, -1); }, 61, {{4, 3}, {5, 1}, {6, 2}, {7, 0}, {8, 0xFF}, {9, 0xFF}}},
        {"Interp", [&] { ply.Interp(0, 1); }, 62, {{4, 3}, {5, 2}}},
        {"E2E", [&] { ply.E2E(9); }, 64, {{4, 3}, {5, 9}}},
        {"Downconvert", [&] { ply.SetupDownconvertOsdAndGraphicOverlay(5); }, 65, {{4, 3}, {5, 1}}},
        {"TcConfig", [&] { ply.TcConfig(eTcEmbed(0x11), eTcEmbed(0x22), 7, true, 8, 3); }, 70,
         {{4, 3}, {5, 8}, {6, 0x34}, {7, 7}, {8, 0x11}, {9, 0}, {10, 0}, {11, 0}, {12, 0x22}, {13, 0}, {14, 0},
          {15, 0}}},
        {"SMPTE334M", [&] { ply.SMPTE334MConfig(&smpte); }, 72, {{4, 3}, {5, 0x41}, {6, 0x42}}},
        {"InternalRecPlay", [&] { ply.SwitchToInternalRecPlay(1); }, 74, {{4, 3}, {5, 1}}},
        {"PlayToDspOnAir", [&] { ply.PlayToDspOnAir(2, ids, quads); }, 42,
         {{4, 3}, {9, 2}, {10, 0x21}, {11, 0x22}, {18, 1}, {19, 2}, {20, 3}, {21, 4}, {22, 5}, {23, 6}, {24, 7},
          {25, 8}}},
        {"PlayToDspCache", [&] { ply.PlayToDspCache(0, ids, quads); }, 43, {{4, 3}, {9, 0}}},
    };
    for (const Row& row : rows) {
        Fill();
        const std::size_t before = Sent();
        row.call();
        // Exactly one command per call; a second one could overwrite the mailbox and still leave
        // plausible bytes.
        EXPECT_EQ(Sent(), before + 1) << row.name;
        ExpectBytes(row.name, row.cmd, row.bytes);
    }
}

// These commands have many parameters and holes between them. The arguments rise by one, with
// parameter pN given N + 1, so a byte read back names the parameter that was stored there.
TEST_F(PlayerTest, JumpsAndSequencesLeaveTheirGaps)
{
    cBrzPly ply(1);
    const WzMachineId mach(7);
    Fill();
    ply.JumpPriority(mach, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21);
    EXPECT_EQ(Window()[0], 53);
    for (unsigned at : {39u, 40u, 52u})
        EXPECT_EQ(Window()[at], Sentinel) << at;
    // p10 lies before p9, so the parameters cannot be copied as one run.
    EXPECT_EQ(Window()[28], 11); // p10
    EXPECT_EQ(Window()[29], 10); // p9
    EXPECT_EQ(Window()[37], 6);  // p5
    EXPECT_EQ(Window()[53], 20); // p19
    // The jump's priorities are remembered: the same Priority sends nothing.
    const std::size_t sent = Sent();
    // 12 and 13 were p11 and p12 of the jump. Had the jump not updated the remembered pair, this
    // call would send a command.
    ply.Priority(12, 13);
    EXPECT_EQ(Sent(), sent);

    Fill();
    ply.DefNextSeq(mach, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    EXPECT_EQ(Window()[0], 60);
    EXPECT_EQ(Window()[22], Sentinel);
    EXPECT_EQ(Window()[21], 4);
    EXPECT_EQ(Window()[33], 11);
    Fill();
    ply.JumpSyncPriority(1, mach, 2, 3, 4, -5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19);
    EXPECT_EQ(Window()[0], 45);
    for (unsigned at : {13u, 14u, 51u})
        EXPECT_EQ(Window()[at], Sentinel) << at;
    // 0xFB is the low byte of -5, the one negative argument.
    EXPECT_EQ(Window()[19], 0xFB);
    EXPECT_EQ(Window()[52], 18); // p17
}

// The player keeps the gains last sent and posts only the differences, with a bit mask at bytes 8
// to 11 telling which gains follow at 12 + 4 * channel.
TEST_F(PlayerTest, AudioGainsAreSentOnlyWhenTheyChange)
{
    std::size_t before = Sent();
    cBrzPly ply(0);
    // The first module reads the version and information first.
    ASSERT_EQ(ZoneZeroCommands(), (std::vector<std::uint8_t>{1, 4, 58}));
    // Skips the version and information queries, so that before + 1 stands for the gains sent by
    // the constructor.
    before += 2;
    ASSERT_EQ(Sent(), before + 1);
    EXPECT_EQ(Window()[0], 58);
    EXPECT_EQ(Window()[8], 0xFF);
    EXPECT_EQ(Window()[11], 0xFF);
    // Top byte of the last gain, channel 31. Stored least significant byte first, 0x01000000 has
    // its 1 in the fourth byte.
    EXPECT_EQ(Window()[12 + 4 * 31 + 3], 0x01);
    unsigned int gains[32];
    for (unsigned int& g : gains)
        g = 0x01000000u;
    // These equal the gains the constructor sent, so nothing goes out.
    ply.ScaleAudioChannels(gains);
    EXPECT_EQ(Sent(), before + 1);
    gains[5] = 0x00800000u;
    Fill();
    ply.ScaleAudioChannels(gains);
    // Channel 5 sets mask bit 5, 0x20, and its gain goes to 12 + 4 * 5 = 32 as 00 00 80 00. The
    // other gains' places are not written.
    ExpectBytes("gain 5", 58, {{4, 0}, {8, 0x20}, {9, 0}, {10, 0}, {11, 0}, {32, 0}, {33, 0}, {34, 0x80}, {35, 0}});
    ply.ScaleAudioChannels(nullptr);
    EXPECT_EQ(Sent(), before + 2);
}

// A refused call must neither post a command nor touch the parameter bytes, which the next
// accepted command would otherwise carry.
TEST_F(PlayerTest, RefusedCallsSendNothing)
{
    cBrzPly ply(2);
    // The arrays are as long as the refused counts, 5 outputs and 9 ids with 36 quad bytes, so it
    // is the count that is refused and not the memory.
    std::uint8_t outs[5] = {1, 2, 3, 4, 5};
    std::uint8_t ids[9] = {};
    std::uint8_t quads[36] = {};
    // Sent once first, so that the repeat below meets a remembered pair.
    ply.Priority(2, 1);
    const std::size_t before = Sent();
    Fill();
    ply.Priority(2, 1);                 // unchanged
    ply.PlayToDspOnAir(9, ids, quads);  // more than 8
    ply.PlayToDspOnAir(1, nullptr, quads);
    ply.SMPTE334MConfig(nullptr);
    ply.PlayTo(outs, 5, 0, 0);          // more than 4 outputs
    ply.PlayToPh(outs, 5);
    ply.PlayTo(nullptr, 1, 0, 0);
    EXPECT_EQ(Sent(), before);
    // Byte 0 is given as its own expected value, so this looks at the parameters alone.
    ExpectBytes("refused", Window()[0], {});
}

TEST_F(PlayerTest, OutputsWriteTheirOffsets)
{
    cBrzPh ph(4);
    // Each output's record takes 22 bytes from 0x108, which puts output 4 at 0x160, directly in
    // the board's memory.
    EXPECT_EQ(reinterpret_cast<volatile std::uint8_t*>(ph.Infos()), Window() + 0x108 + 22 * 4);
    std::uint8_t x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8};
    // CfgAudioEmbedded has two overloads with different commands, 19 and 20. The array form copies
    // only the first 2 entries here, to 6 and 10, and leaves the rest of each four-byte place
    // alone. In TcConfig the last argument is the high half of byte 6: 5 gives 0x50.
    struct Row {
        const char* name;
        std::function<void()> call;
        std::uint8_t cmd;
        std::map<unsigned, std::uint8_t> bytes;
    } rows[] = {
        {"Embedder", [&] { ph.CfgAudioEmbedded(1, 2, 3, 4, 5); }, 19,
         {{4, 4}, {5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 5}}},
        {"Embedded", [&] { ph.CfgAudioEmbedded(2, x, y, 9); }, 20,
         {{4, 4}, {5, 2}, {6, 1}, {7, 2}, {10, 5}, {11, 6}, {14, 9}}},
        {"TcConfig", [&] { ph.TcConfig(eTcEmbed(1), eTcEmbed(2), 3, true, 4, 5); }, 25,
         {{4, 4}, {5, 4}, {6, 0x50}, {7, 3}, {8, 1}, {9, 2}}},
        {"TcRegent", [&] { ph.TcRegent(eTcRegent(1), eTcRegent(2), 0x0A0B0C0D); }, 26,
         {{4, 4}, {6, 1}, {7, 2}, {8, 0x0D}, {9, 0x0C}, {10, 0x0B}, {11, 0x0A}}},
        {"Slomo", [&] { ph.EnableEnhancedFrameSlomoMode(true); }, 27, {{4, 4}, {5, 1}}},
        {"EnableOsd", [&] { ph.EnableOsd(1, 0, 1); }, 179, {{4, 4}, {5, 2}}},
    };
    for (const Row& row : rows) {
        Fill();
        row.call();
        ExpectBytes(row.name, row.cmd, row.bytes);
    }
    // 47 is the last audio unit in range. Mute is noted as a pending bit with its waiting value,
    // where the output calls above write the mailbox.
    cBrzPhA audio(47);
    audio.Mute(3);
    EXPECT_EQ(audio.PendingBits(), 1u);
    EXPECT_EQ(audio.WaitingMute(), 3);
    EXPECT_EQ(audio.Infos(), &cBrzPhAVrt::PhAPrmRam);
}

// 24, 32 and 48 are each one past the last valid number. Such a unit can be built and called, but
// sends nothing and refuses what it can report.
TEST_F(PlayerTest, UnitsBeyondTheRangeStayInert)
{
    cBrzIo first; // the version and information queries are the first module's
    const std::size_t before = Sent();
    cBrzPly ply(24);
    cBrzPh ph(32);
    cBrzPhA audio(48);
    EXPECT_EQ(Sent(), before); // not even the first gains
    // Being out of range does not keep a module off the list of registered ones.
    EXPECT_TRUE(ply.IsRegistered(&audio));
    // Infos points at the shared default record instead of an address past the board's own
    // records, so callers can read it without a check.
    EXPECT_EQ(ply.Infos(), &cBrzPlyVrt::LgPlyPrmRam);
    EXPECT_EQ(ph.Infos(), &cBrzPhVrt::PhPrmRam);
    ply.Stop();
    ply.Priority(5, 5);
    ph.EnableOsd(0, 0, 0);
    EXPECT_FALSE(ph.EnableEnhancedFrameSlomoMode(true));
    audio.Mute(1);
    EXPECT_EQ(audio.PendingBits(), 0u);
    EXPECT_EQ(Sent(), before);
}

// Uses no board at all: the base classes are usable objects whose operations do nothing.
TEST(PlayerInterfaceTest, InterfacesAloneDoNothingAndPointAtDefaults)
{
    cBrzPlyVrt ply;
    cBrzPhVrt ph;
    cBrzPhAVrt audio;
    EXPECT_EQ(ply.GetNum(), -1);
    EXPECT_EQ(ply.getTimeCodeLTC(), 0u);
    EXPECT_EQ(ply.Infos()->f32, 1);
    EXPECT_EQ(ply.Infos()->f50, 0xFF);
    EXPECT_EQ(ph.Infos()->f1, 0xFF);
    EXPECT_EQ(audio.Infos()->f1, 0xFF);
    ply.Stop();
    // A null list with a count of 9 must not be read.
    ply.PlayTo(nullptr, 9, 0, 0);
    // The interfaces do not count as instances, and modules from earlier tests must be gone for
    // this to hold.
    EXPECT_EQ(cBrzBase::NbInst, 0);
}

} // namespace

}  // namespace BrzPlyTestsCases
}  // namespace
