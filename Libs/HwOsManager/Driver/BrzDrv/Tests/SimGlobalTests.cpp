// The global, I/O and save modules against the simulated microcode's
// global family: what it received, and the record pools it publishes.
#include "SimMicrocodeFixture.h"

#include <BrzGlb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SimGlobalTestsCases {

namespace {

using SimGlobalTest = MicrocodeTest::SimMicrocodeFixture;

TEST_F(SimGlobalTest, TheMicrocodeReadsTheBitratesBigEndian)
{
    // The setters only change values held on the PC side; the single command 11 found below comes
    // from TheoreticalBitratesUpdate. The one-argument form fills entry 0 and channel n fills
    // entry n + 1, so channel 11 is read back at rates[12].
    cBrzGlb glb;
    glb.TheoreticalBitrateSet(74565u);
    glb.TheoreticalBitrateSet(0u, 1000u);
    glb.TheoreticalBitrateSet(11u, 0x01020304u);
    glb.TheoreticalBitrateSet(12u, 0xDEADBEEFu); // no such channel
    ASSERT_TRUE(glb.TheoreticalBitratesUpdate());
    const auto rates = global.Bitrates();
    EXPECT_EQ(rates[0], 74565u);
    EXPECT_EQ(rates[1], 1000u);
    EXPECT_EQ(rates[12], 0x01020304u);
    // Channel 12 would need entry 13. Its value is searched for in the whole table, since a
    // refused channel must not land on a neighbour either.
    EXPECT_EQ(std::count(rates.begin(), rates.end(), 0xDEADBEEFu), 0);
    EXPECT_EQ(global.BitrateUpdates(), 1u);
    const auto sent = microcode.RecordsOf(11);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flag, 0);
    // 74565 is 0x00012345, so with the high byte first offset 4 holds 0x00 and offset 7 holds
    // 0x45; a little-endian write would swap the two.
    EXPECT_EQ(sent[0].U8(4), 0x00);
    EXPECT_EQ(sent[0].U8(7), 0x45);
}

TEST_F(SimGlobalTest, EveryCommandIsAnsweredAndRecordedWithItsParameters)
{
    cBrzGlb glb;
    cBrzIo io;
    cBrzSave save;
    struct Row {
        const char* name;
        std::function<bool()> call;
        std::uint8_t cmd;
        std::function<bool(const Sim::Microcode::Call&)> params;
    } rows[] = {
        {"SystemStop", [&] { return glb.SystemStop(); }, 23, [](auto&) { return true; }},
        {"DefHeadRoom", [&] { return glb.DefHeadRoom(0x12); }, 13, [](auto& c) { return c.U8(4) == 0x12; }},
        {"SetHDSDPhase", [&] { return glb.SetHDSDPhase(0x0A0B0C0Du); }, 181,
         [](auto& c) { return c.U32(4) == 0x0A0B0C0Du; }},
        {"SetLipSync", [&] { return io.SetLipSync(-2); }, 29, [](auto& c) { return c.U16(4) == 0xFFFE; }},
        {"SynchronizedInput", [&] { return io.SynchronizedInput(0x0101); }, 30, [](auto& c) { return c.U8(4) == 1; }},
        {"SaveTbl", [&] { return save.SaveTbl() == 0; }, 66, [](auto&) { return true; }},
    };
    for (const Row& row : rows) {
        // Building the modules has already posted commands, so the records are emptied before each
        // call and the count of one belongs to that call alone.
        microcode.ClearRecords();
        EXPECT_TRUE(row.call()) << row.name;
        const auto records = microcode.Records();
        ASSERT_EQ(records.size(), 1u) << row.name;
        EXPECT_EQ(records[0].command, row.cmd) << row.name;
        EXPECT_EQ(records[0].flag, 0) << row.name;
        EXPECT_TRUE(row.params(records[0])) << row.name;
    }
    EXPECT_EQ(cBrzBase::pErrBuff->Held(), 0);
}

TEST_F(SimGlobalTest, SaveTblReturnsZeroWhenTheMicrocodeStaysSilent)
{
    cBrzSave save;
    MicrocodeTest::DrainLog();
    microcode.SetScript(66, Sim::Microcode::Script{0, true, false, std::nullopt, std::nullopt});
    // An answered SaveTbl returns 0 as well, so the failure is checked through the error ring and
    // the log line.
    EXPECT_EQ(save.SaveTbl(), 0);
    EXPECT_EQ(microcode.RecordsOf(66).size(), 1u);
    ASSERT_EQ(cBrzBase::pErrBuff->Held(), 2);
    // The first code stands at index 1 of the storage. A failed command leaves a pair: 0x1000 with
    // the command number, here 0x1042, then 0x1100 with the status still in the mailbox, here
    // 0x80.
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[1], 0x1000 | 66);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[2], 0x1180);
    const auto lines = MicrocodeTest::DrainLog();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.first == 185 && line.second == "[BrzDrv] SaveTbl: command 66 failed";
    }));
}

TEST_F(SimGlobalTest, RecordPoolsPublishedByTheMicrocodeAreGrabbedEachField)
{
    cBrzGlb glb;
    std::array<std::uint32_t, Sim::MicrocodeGlobal::RecordPoolWords> words{};
    // The index sits in the top byte, so word 2 is 0x02020003 and a word copied to the wrong place
    // shows.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = 0x01000000u * static_cast<std::uint32_t>(i) + 0x00020003u;
    global.SetRecordPools(words);
    // Publishing alone does not change what the getter shows: RTGrabInfos has to take the copy
    // first.
    EXPECT_EQ(glb.RecordPoolsInfosGet()->f0.f0, 0u); // nothing before the first field
    glb.RTGrabInfos();
    const UCODE_API_RECORD_POOLS_INFOS* pools = glb.RecordPoolsInfosGet();
    EXPECT_EQ(pools->f0.f0, words[0]);
    EXPECT_EQ(pools->f0.f4, words[1]);
    EXPECT_EQ(pools->f8[0].f0, words[2]);
    // Pair k of f8 takes words 2 + 2k and 3 + 2k, so the second half of pair 11 is word 25.
    EXPECT_EQ(pools->f8[11].f4, words[25]);
    EXPECT_EQ(pools->f104[0], 0);
}

} // namespace

}  // namespace SimGlobalTestsCases
}  // namespace
