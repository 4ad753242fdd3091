// The mailbox exchange against the simulated microcode's engine: scripted
// answers, the named errors and what the microcode records of each command.
#include "SimMicrocodeFixture.h"

#include <BrzBase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SimMailboxEngineTestsCases {

namespace {

using SimMailboxTest = MicrocodeTest::SimMicrocodeFixture;
using Script = Sim::Microcode::Script;

struct Probe : cBrzBase {
    using cBrzBase::Put8;
};

constexpr std::uint8_t Plain = 200; // a command only this test's family answers

TEST_F(SimMailboxTest, ExchangesAgainstScriptedAnswers)
{
    microcode.Handle(Plain, [](const Sim::Microcode::Call&) { return Sim::Microcode::Answer({0x5A}); });
    {
        // What the answers leave in the mailbox.
        Probe module;
        EXPECT_TRUE(module.SendCmd(Plain, false));
        EXPECT_EQ(module.Mailbox()[4], 0x5A);
        microcode.SetScript(Plain, Script{0, false, false, std::nullopt, std::vector<std::uint8_t>{7, 8}});
        EXPECT_TRUE(module.SendCmd(Plain, false));
        EXPECT_EQ(module.Mailbox()[4], 7);
        EXPECT_EQ(module.Mailbox()[5], 8);
    }
    // The last two leave the command unanswered, and the mailbox with it.
    struct Row {
        const char* name;
        std::uint8_t cmd;
        std::optional<Script> script;
        bool result;
        std::vector<unsigned short> errors; // the error ring, oldest first
        unsigned minMs;
    } rows[] = {
        {"answered", Plain, std::nullopt, true, {}, 0},
        {"error status", Plain, Script{0, false, false, 0x21, std::nullopt}, false, {0x1000 | Plain, 0x1121}, 0},
        {"0xFF for a time", Plain, Script{20, false, false, std::nullopt, std::nullopt}, true, {}, 15},
        {"reply override", Plain, Script{0, false, false, std::nullopt, std::vector<std::uint8_t>{7, 8}}, true, {}, 0},
        {"unknown command", 201, std::nullopt, false, {0x1000 | 201, 0x1100 | Sim::Microcode::UnknownCommand}, 0},
        {"never answered", Plain, Script{0, true, false, std::nullopt, std::nullopt}, false, {0x1000 | Plain, 0x1180}, 90},
        {"stuck at 0xFF", Plain, Script{0, false, true, std::nullopt, std::nullopt}, false, {0x1000 | Plain, 0x11FF}, 90},
    };
    for (const Row& row : rows) {
        if (row.script)
            microcode.SetScript(row.cmd, *row.script);
        else
            microcode.ClearScript(row.cmd);
        Probe module; // fresh rings: the version and information queries are answered
        ASSERT_EQ(cBrzBase::pErrBuff->Held(), 0) << row.name;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(module.SendCmd(row.cmd, false), row.result) << row.name;
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(row.minMs)) << row.name;
        ASSERT_EQ(cBrzBase::pErrBuff->Held(), row.errors.size()) << row.name;
        for (std::size_t i = 0; i < row.errors.size(); ++i)
            EXPECT_EQ(cBrzBase::pErrBuff->Storage()[1 + i], row.errors[i]) << row.name;
        microcode.ClearScript(row.cmd);
        // The silent microcode answers again, what stands first.
        board.EndSilence(row.cmd);
        if (row.script && row.script->silent) {
            ASSERT_TRUE(WaitFor([&] { return module.Mailbox()[1] == 0; }));
        }
    }
}

TEST_F(SimMailboxTest, RecordsZoneNumberFlagAndParameters)
{
    microcode.Handle(Plain, [](const Sim::Microcode::Call&) { return Sim::Microcode::Answer(); });
    Probe module; // commands 1 and 4, flag 1
    module.Put8(4, 0x11);
    module.Put8(5, 0x22);
    EXPECT_TRUE(module.SendCmd(Plain, false));
    const auto records = microcode.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].command, 1);
    EXPECT_EQ(records[0].flag, 1);
    EXPECT_EQ(records[1].command, 4);
    EXPECT_EQ(records[1].flag, 1);
    EXPECT_EQ(records[2].zone, 0u);
    EXPECT_EQ(records[2].command, Plain);
    EXPECT_EQ(records[2].flag, 0);
    EXPECT_EQ(records[2].U16(4), 0x2211);
    EXPECT_EQ(records[2].params.size(), COMRAM_ZONE_SIZE - 4);
    // The parameters are a copy: a later post does not change the record.
    module.Put8(4, 0x33);
    EXPECT_TRUE(module.SendCmd(Plain, false));
    EXPECT_EQ(microcode.RecordsOf(Plain).front().U8(4), 0x11);
    EXPECT_EQ(microcode.RecordsOf(Plain).back().U8(4), 0x33);

    // A command zone is taken when its status reads 0x80, without the doorbell.
    std::uint8_t* zone1 = Window() + COMRAM_ZONE1_OFFSET;
    zone1[0] = Plain;
    zone1[3] = 1;
    zone1[4] = 0x44;
    std::atomic_ref<std::uint8_t>(zone1[1]).store(0x80);
    ASSERT_TRUE(WaitFor([&] { return std::atomic_ref<std::uint8_t>(zone1[1]).load() == 0; }));
    const auto last = microcode.Records().back();
    EXPECT_EQ(last.zone, 1u);
    EXPECT_EQ(last.flag, 1);
    EXPECT_EQ(last.U8(4), 0x44);
}

// A command the microcode took and never answered keeps the mailbox: the
// next is not posted over it, until the microcode answers the one standing.
TEST_F(SimMailboxTest, ASilentCommandHoldsUpTheNextUntilItIsAnswered)
{
    microcode.Handle(Plain, [](const Sim::Microcode::Call&) { return Sim::Microcode::Answer(); });
    microcode.SetScript(77, Script{0, true, false, std::nullopt, std::nullopt});
    Probe module;
    EXPECT_FALSE(module.SendCmd(77, false));
    EXPECT_EQ(module.Mailbox()[1], 0x80); // never touched by the microcode
    module.Put8(4, 0x5C);
    EXPECT_FALSE(module.SendCmd(Plain, false));
    EXPECT_EQ(module.Mailbox()[0], 77);
    EXPECT_TRUE(microcode.RecordsOf(Plain).empty());
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[3], 0x1000 | Plain);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[4], 0x1180);

    // The microcode answers again: it takes what stands (an unknown command).
    microcode.ClearScript(77);
    board.EndSilence(77);
    ASSERT_TRUE(WaitFor([&] { return module.Mailbox()[1] == Sim::Microcode::UnknownCommand; }));
    EXPECT_TRUE(module.SendCmd(Plain, false));
    EXPECT_EQ(microcode.RecordsOf(77).size(), 2u);
    EXPECT_EQ(microcode.RecordsOf(Plain).size(), 1u);
}

TEST_F(SimMailboxTest, VersionAndInformationComeFromTheFamily)
{
    struct Row {
        std::array<std::uint8_t, 6> version;
        bool accepted;
    } rows[] = {{{16, 21, 0, 0, 0, 0}, false}, {{16, 22, 1, 2, 3, 4}, true}, {{17, 0, 0, 0, 0, 9}, true}};
    for (const Row& row : rows) {
        information.SetVersion(row.version);
        information.SetInformation(0xBEEF);
        Probe module;
        EXPECT_EQ(std::vector<std::uint8_t>(cBrzBase::Ver, cBrzBase::Ver + 6),
                  std::vector<std::uint8_t>(row.version.begin(), row.version.end()));
        EXPECT_EQ(cBrzBase::CheckVersion(), row.accepted);
        EXPECT_EQ(cBrzBase::Info, 0xBEEF);
    }
}

TEST_F(SimMailboxTest, ShutdownProgressStepsToTwenty)
{
    information.SetShutdownTime(std::chrono::milliseconds(400));
    Probe module;
    EXPECT_FALSE(information.ShutdownStarted());
    EXPECT_EQ(cBrzBase::pInfDiv[1], 0);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(module.SendCmd(82, false));
    EXPECT_TRUE(information.ShutdownStarted());
    std::vector<std::uint8_t> seen;
    ASSERT_TRUE(WaitFor([&] {
        const std::uint8_t progress = cBrzBase::pInfDiv[1];
        if (seen.empty() || seen.back() != progress)
            seen.push_back(progress);
        return progress == Sim::MicrocodeInformation::ShutdownDone;
    }));
    // It takes its time and never goes back.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(350));
    EXPECT_LT(seen.front(), Sim::MicrocodeInformation::ShutdownDone);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

} // namespace

}  // namespace SimMailboxEngineTestsCases
}  // namespace
