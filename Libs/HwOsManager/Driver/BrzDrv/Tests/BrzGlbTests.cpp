// The global, I/O and save modules against the simulated board.
#include "MailboxFixture.h"

#include <BrzGlb.h>

#include <gtest/gtest.h>

#include <functional>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzGlbTestsCases {

namespace {

using GlobalModulesTest = MicrocodeTest::MailboxFixture;

// The rates are only held by the module until TheoreticalBitratesUpdate posts them, so the mailbox
// is read after that call. The reset clears the held values.
TEST_F(GlobalModulesTest, BitratesAreWrittenBigEndianAndSlotTwelveIsIgnored)
{
    board.Start();
    cBrzGlb glb;
    glb.TheoreticalBitrateSet(74565u);
    EXPECT_EQ(glb.TheoreticalBitrateSet(11u, 0x01020304u), 11u);
    glb.TheoreticalBitrateSet(12u, 0xDEADBEEFu);
    // Index 12 is read back too, so the refused value must not show up in a valid slot or through
    // the getter.
    for (unsigned slot = 0; slot < 13; ++slot)
        EXPECT_NE(glb.TheoreticalBitrate(slot), 0xDEADBEEFu);
    ASSERT_TRUE(glb.TheoreticalBitratesUpdate());
    const std::uint8_t* w = Window();
    EXPECT_EQ(w[0], 11);
    // 74565 is 0x00012345, so most significant byte first gives 00 01 23 45. The value set without
    // a slot lands here at offset 4, and that of slot 11 at offset 52.
    EXPECT_EQ(std::vector<std::uint8_t>(w + 4, w + 8), (std::vector<std::uint8_t>{0x00, 0x01, 0x23, 0x45}));
    EXPECT_EQ(std::vector<std::uint8_t>(w + 52, w + 56), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    glb.TheoreticalBitratesReset();
    EXPECT_EQ(glb.TheoreticalBitrate(0), 0u);
}

TEST_F(GlobalModulesTest, CommandsAndTheirParameterBytes)
{
    board.Start();
    cBrzGlb glb;
    cBrzIo io;
    // Multi-byte parameters are least significant byte first here, unlike the bitrates: 0x0A0B0C0D
    // becomes 0D 0C 0B 0A, and -2 as 16 bits becomes FE FF. A row with no bytes checks the command
    // number alone.
    struct Row {
        const char* name;
        std::function<bool()> call;
        std::uint8_t cmd;
        std::vector<std::uint8_t> bytes; // from mailbox offset 4
    } rows[] = {
        {"SystemStop", [&] { return glb.SystemStop(); }, 23, {}},
        {"ShutDown", [&] { return glb.ShutDown(); }, 82, {}},
        {"DefHeadRoom", [&] { return glb.DefHeadRoom(0x12); }, 13, {0x12}},
        {"SetHDSDPhase", [&] { return glb.SetHDSDPhase(0x0A0B0C0Du); }, 181, {0x0D, 0x0C, 0x0B, 0x0A}},
        {"SetLipSync", [&] { return io.SetLipSync(-2); }, 29, {0xFE, 0xFF}},
        {"SynchronizedInput", [&] { return io.SynchronizedInput(0x0101); }, 30, {0x01}},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(row.call()) << row.name;
        EXPECT_EQ(Window()[0], row.cmd) << row.name;
        EXPECT_EQ(Window()[3], 0) << row.name;
        EXPECT_EQ(std::vector<std::uint8_t>(Window() + 4, Window() + 4 + row.bytes.size()), row.bytes) << row.name;
    }
}

TEST_F(GlobalModulesTest, SaveTblReturnsZeroWithASilentMicrocode)
{
    // Not started: nothing answers; the version query the module made
    // first stands unanswered, so the save is not even posted.
    cBrzSave save;
    // Taken after construction, so that errors from the unanswered version query are not counted
    // as the save's.
    const auto failures = cBrzBase::pErrBuff->Held();
    EXPECT_EQ(save.SaveTbl(), 0);
    // Command 1 is the version query, still in the mailbox because the save did not overwrite it.
    EXPECT_EQ(Window()[0], 1);
    EXPECT_GT(cBrzBase::pErrBuff->Held(), failures);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[failures + 1], 0x1000 | 66);
}

TEST_F(GlobalModulesTest, RecordPoolsAreZeroUntilGrabbedThenConvertedFromBigEndian)
{
    board.Start();
    cBrzGlb glb;
    const std::uint8_t* raw = reinterpret_cast<const std::uint8_t*>(glb.RecordPoolsInfosGet());
    for (std::size_t i = 0; i < sizeof(UCODE_API_RECORD_POOLS_INFOS); ++i)
        ASSERT_EQ(raw[i], 0) << i;
    // 26 words of 4 bytes fill 0x1504 to 0x156B. Word w reads 0x10000000 + w once converted, so
    // each value tells which word it came from.
    for (std::size_t w = 0; w < 26; ++w) {
        std::uint8_t* at = Window() + 0x1504 + 4 * w;
        at[0] = 0x10;
        at[1] = 0;
        at[2] = 0;
        at[3] = static_cast<std::uint8_t>(w);
    }
    Window()[0x156C] = 0x77; // past the block: not copied
    glb.RTGrabInfos();
    const UCODE_API_RECORD_POOLS_INFOS* pools = glb.RecordPoolsInfosGet();
    EXPECT_EQ(pools->f0.f0, 0x10000000u);
    EXPECT_EQ(pools->f0.f4, 0x10000001u);
    // Entry 11 of the 8-byte pairs starts at 8 + 11 * 8 = 96, so its f4 is at offset 100, which is
    // word 25, or 0x19.
    EXPECT_EQ(pools->f8[11].f4, 0x10000019u);
    EXPECT_EQ(pools->f104[0], 0);
}

} // namespace

}  // namespace BrzGlbTestsCases
}  // namespace
