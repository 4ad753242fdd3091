// The toolbox frame: zoned commands and their deadlines, the board probe,
// local bus registers, block transfers and the helpers.
#include "ToolboxFixture.h"

#include <BrzBase.h>
#include <QRV/Generic/Hash.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxFrameTestsCases {

namespace {

using ToolboxTest = MicrocodeTest::ToolboxFixture;

// With the counting counter the clock moves on by being read, so the number of readings stands for
// the milliseconds waited. That lets the time-outs here be checked exactly, without real waiting.
TEST_F(ToolboxTest, SilentMicrocodeTimesOutAndZeroTimeoutStillPollsOnce)
{
    // No responder: the status keeps the posted 0x80.
    UseCountingCounter();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(77, 50), CBrzToolBox::TimedOut);
    EXPECT_GE(Readings(), 50u);
    // The upper bound leaves five readings of slack over the 50 ms asked for; a wait that ignored
    // its deadline would go far beyond it.
    EXPECT_LE(Readings(), 55u);

    // The microcode answers the post given up (an unknown command): the
    // next one finds the zone settled at its first look.
    board.RespondOnce();
    // The count has to begin anew here: the 50 or more readings of the first call would already
    // break the bound of 3 below.
    UseCountingCounter();
    // Nobody answers this second post either, so it times out as well. What matters is that a
    // time-out of 0 ends after a handful of readings instead of looping.
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(77, 0), CBrzToolBox::TimedOut);
    EXPECT_LE(Readings(), 3u);
}

// After a post given up, a command whose zone does not settle within its
// own time-out fails without writing anything: request, transfer block,
// command byte, 0x80, doorbell.
TEST_F(ToolboxTest, AZoneThatDoesNotSettleFailsTheCallWithoutWritingIt)
{
    KJ3P_SWITCH_CONFIG config{};
    std::memset(&config, 0x3C, sizeof config);
    UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS inputs{};
    // The filler makes a stray copy visible: if a refused call still moved its block into the
    // transfer area, the comparison with the snapshot would fail.
    std::vector<std::uint8_t> block(100, 0x6D);
    BRZ_TOOLBOX_DATA_TRANSFER transfer{};
    transfer.fileType = 25;
    transfer.length = static_cast<std::uint32_t>(block.size());
    transfer.data = block.data();
    transfer.direction = 1;
    // Each row names the zone that is blocked beforehand, the call that needs it, the wait that
    // call allows itself and the result it gives when refused. The wait is the total over all
    // attempts: the file transfer tries four times at 180000 ms, so 720000 readings are expected.
    struct Row {
        const char* name;
        std::uint32_t zone;
        std::uint32_t timeoutMs;
        std::function<int(CBrzToolBox&)> call;
        int result;
    };
    const Row rows[] = {
        {"a zone-2 record", 2, 1000, [&](CBrzToolBox& t) { return t.ReadGV4VideoIPInputsStatus(&inputs); }, -1},
        {"the switch configuration in zone 1", 1, 20000,
         [&](CBrzToolBox& t) { return t.SetSwitchConfiguration(&config); }, -1},
        {"a local bus write at the window's start", 0, 1000,
         [&](CBrzToolBox& t) { return t.BS_WriteLong(0x80200100, 0x11223344); }, -1},
        {"a block for the transfer area", 0, 5000,
         [&](CBrzToolBox& t) { return t.HbufToCpu(block.data(), 0x1000, 100); }, -1},
        // Four attempts, each refused: no answer (4).
        {"a file transfer block", 0, 4 * 180000, [&](CBrzToolBox& t) { return t.TransferDataPacket(&transfer); }, 4},
    };
    // Indexed by the row's zone. The 256 bytes compared from each start are also the distance
    // between zones 1 and 2, 0x3024 - 0x2F24 in the zone test further down, so a zone-1 snapshot
    // ends where zone 2 begins.
    const std::size_t offsets[3] = {0, CBrzToolBox::Zone1Offset, CBrzToolBox::Zone2Offset};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        // A post given up, then taken by the microcode and never answered.
        board.HoldNextAnswer(row.zone);
        UseCountingCounter();
        EXPECT_EQ(toolbox.ExecuteUCodeCommand(77, 10, row.zone), CBrzToolBox::TimedOut);
        board.RespondOnce();
        // The snapshot must come after the microcode's pass: taking the post turns the status byte
        // from 0x80 to 0xFF, and an earlier copy would report that as a write by the refused call.
        const std::vector<std::uint8_t> zone(Window() + offsets[row.zone], Window() + offsets[row.zone] + 256);
        // The transfer area lies outside the command zones, so it needs a snapshot of its own.
        // 1536 bytes is one full block, the largest piece a block transfer puts there at once.
        const std::vector<std::uint8_t> area(Window() + CBrzToolBox::TransferAreaOffset,
                                             Window() + CBrzToolBox::TransferAreaOffset + 1536);
        const unsigned doorbells = board.Doorbells();
        // Restarted so that the bounds below cover the refused call alone, without the 10 ms spent
        // on the post given up.
        UseCountingCounter();
        EXPECT_EQ(row.call(toolbox), row.result);
        // It waited for as long as its own time-out, no longer (the log
        // server's readings of the counter count too).
        EXPECT_GE(Readings(), row.timeoutMs);
        EXPECT_LE(Readings(), row.timeoutMs + 100);
        EXPECT_EQ(std::vector<std::uint8_t>(Window() + offsets[row.zone], Window() + offsets[row.zone] + 256), zone);
        EXPECT_EQ(std::vector<std::uint8_t>(Window() + CBrzToolBox::TransferAreaOffset,
                                            Window() + CBrzToolBox::TransferAreaOffset + 1536),
                  area);
        // Two views of the same rule: the byte would show a ring the board has not yet served, the
        // count one it has already seen.
        EXPECT_EQ(Window()[CBrzToolBox::DoorbellOffset], 0);
        EXPECT_EQ(board.Doorbells(), doorbells);
        // The microcode answers at last: the zone is free for the next row.
        board.ReleaseAnswer(row.zone);
        // Releasing only lets the held answer go; this pass delivers it. The last three rows all
        // use zone 0, so an answer left undelivered would still block the row that follows.
        board.RespondOnce();
    }
}

// A reset of the board's processor ends what it had taken: a post given up
// before does not hold the zone any more, whatever its status still reads.
TEST_F(ToolboxTest, AfterAResetTheNextCommandIsPostedAtOnce)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    board.HoldNextAnswer(0);
    UseCountingCounter();
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(77, 10), CBrzToolBox::TimedOut);
    board.RespondOnce();
    // Byte 0 of a zone holds the command and byte 1 its status. 0xFF means the microcode has taken
    // 77, the state in which the PC may not write over it.
    ASSERT_EQ(Window()[1], 0xFF);
    // A refused command and a posted one that gets no answer both return TimedOut, so the return
    // value cannot tell them apart. Byte 0 can: it still reads 77 here and reads 1 after the
    // reset.
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(1, 10), CBrzToolBox::TimedOut);
    EXPECT_EQ(Window()[0], 77) << "not posted over the one in work";
    EXPECT_TRUE(toolbox.ResetPulse());
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(1, 10), CBrzToolBox::TimedOut);
    EXPECT_EQ(Window()[0], 1);
    // A fresh 0x80 in place of the old 0xFF proves that the command was really posted. It stays
    // there because no pass of the board follows.
    EXPECT_EQ(Window()[1], 0x80);
}

TEST_F(ToolboxTest, BusyStatusUntilDeadlineGivesMinusOne)
{
    // The microcode takes the command (0xFF) and never finishes it.
    board.SetCommandHandler(77, [](std::size_t, const std::vector<std::uint8_t>&) {
        Sim::Board::Reply reply;
        // An hour, 3600000 ms, against a time-out of 20 ms: the answer cannot arrive before the
        // deadline.
        reply.delayMs = 3600 * 1000;
        return reply;
    });
    board.Start();
    UseCountingCounter();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(77, 20), CBrzToolBox::TimedOut);
}

TEST_F(ToolboxTest, StatusMovingBetweenReadsCountsAsBusy)
{
    using O = MailboxPoll::Outcome;
    // Decide gets two successive readings of the status and whether the time is up. Readings that
    // differ are not trusted, even if one of them looks final: 0x00 then 0x05 means poll again,
    // and 0x05 then 0x00 at the deadline is a time-out, not a success. Only two equal readings,
    // 0x07 twice, are final.
    EXPECT_EQ(MailboxPoll::Decide(0x00, 0x05, false), O::Again);
    EXPECT_EQ(MailboxPoll::Decide(0x05, 0x00, true), O::TimedOut);
    EXPECT_EQ(MailboxPoll::Decide(0x07, 0x07, false), O::Final);
}

TEST_F(ToolboxTest, OnlyZoneZeroWritesFlagByteAndDoorbell)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const std::size_t zones[3] = {0, 0x2F24, 0x3024};
    for (std::uint32_t zone = 0; zone < 3; ++zone) {
        // A marker in the flag byte: zone 0 must replace it with 1, while zones 1 and 2 must leave
        // 0x55 standing.
        Window()[zones[zone] + 3] = 0x55;
        const unsigned doorbells = board.Doorbells();
        EXPECT_EQ(toolbox.ExecuteUCodeCommand(3, 1000, zone), 0u) << zone;
        if (zone == 0) {
            EXPECT_EQ(Window()[3], 1);
            EXPECT_EQ(board.Doorbells(), doorbells + 1);
        } else {
            EXPECT_EQ(Window()[zones[zone] + 3], 0x55) << zone;
            EXPECT_EQ(board.Doorbells(), doorbells) << zone;
        }
    }
    // A zone number out of range falls back to zone 0's interface.
    EXPECT_EQ(toolbox.GetCommandZoneInterface(7), toolbox.GetCommandZoneInterface(0));
}

TEST_F(ToolboxTest, ProbeOfTheControllerBoard)
{
    struct Row {
        std::uint8_t r0;
        SYS_CTL_BOARD_TYPE expected;
    } rows[] = {{0xD3, SYS_CTL_BOARD_TYPE_KJ4}, {0xC0, SYS_CTL_BOARD_TYPE_UNKNOWN}};
    // Register 0 alone differs between the rows, so it decides the board type: 0xD3 is recognised,
    // 0xC0 is not. The call returns 0 in both cases, so a caller has to look at boardType.
    for (const Row& row : rows) {
        board.KJ4Bus().registers[0] = row.r0;
        board.KJ4Bus().registers[1] = 0x21;
        board.KJ4Bus().registers[2] = 0x4B;
        board.KJ4Bus().registers[3] = 0x17;
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
        SBrzBoardInfos infos{};
        EXPECT_EQ(toolbox.GetBoardInfos(&infos), 0);
        EXPECT_EQ(infos.boardType, row.expected);
        if (row.expected == SYS_CTL_BOARD_TYPE_KJ4) {
            EXPECT_EQ(infos.boardId, 0xD3);
            EXPECT_EQ(infos.pcbVersion, 0x21);
            // Register 2 packs two values: 0x4B splits into the high four bits, 4, for the jumpers
            // and the low four, 0x0B, for the components version.
            EXPECT_EQ(infos.jumpersState, 0x04);
            EXPECT_EQ(infos.componentsVersion, 0x0B);
            EXPECT_EQ(infos.fpgaVersion, 0x17u);
        } else {
            // The unrecognised 0xC0 is not passed on; the field keeps its initial 0.
            EXPECT_EQ(infos.boardId, 0);
        }
    }
    // The registers still hold 0xC0 from the last row, yet a type given to the constructor is kept
    // and not replaced by what a probe would find.
    CBrzToolBox given(SYS_CTL_BOARD_TYPE_2);
    EXPECT_EQ(given.GetBoardType(), SYS_CTL_BOARD_TYPE_2);
}

TEST_F(ToolboxTest, LocalBusAccessesReachBoardMemory)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // Addresses go in bytes 2 to 5, and a zone-0 command sets its flag byte 3
    // afterwards: the board sees bits 8-15 of an address as 1. Addresses here
    // have those bits at 1 already; the last access shows the overlap.
    EXPECT_EQ(toolbox.BS_WriteLong(0x80200100, 0x11223344), 0);
    // Board memory holds the value low byte first. The narrower reads below follow from that: the
    // short at offset 2 takes 0x22 and 0x11 and gives 0x1122, the byte at offset 3 gives 0x11.
    EXPECT_EQ(sim->PeekMemory(0x80200100, 4), (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11}));
    std::uint32_t l = 0;
    std::uint16_t s = 0;
    std::uint8_t b = 0;
    EXPECT_EQ(toolbox.BS_ReadLong(0x80200100, &l), 0);
    EXPECT_EQ(toolbox.BS_ReadShort(0x80200102, &s), 0);
    EXPECT_EQ(toolbox.BS_ReadByte(0x80200103, &b), 0);
    EXPECT_EQ(l, 0x11223344u);
    EXPECT_EQ(s, 0x1122);
    EXPECT_EQ(b, 0x11);
    EXPECT_EQ(toolbox.BS_WriteShort(0x110, 0xBEEF), 0);
    EXPECT_EQ(toolbox.BS_WriteByte(0x112, 0x5A), 0);
    EXPECT_EQ(sim->PeekMemory(0x110, 3), (std::vector<std::uint8_t>{0xEF, 0xBE, 0x5A}));
    // The address goes out as bytes 00 00 20 80; with byte 3 set to 1 it becomes 00 01 20 80,
    // which is 0x80200100. The 0x66 therefore replaces the 0x44 written there first.
    EXPECT_EQ(toolbox.BS_WriteByte(0x80200000, 0x66), 0);
    EXPECT_EQ(sim->PeekMemory(0x80200100, 1), (std::vector<std::uint8_t>{0x66}));

    // The big-endian pair carries the constant 2.
    EXPECT_EQ(toolbox.WriteByte(0xF0000A38, 0xFE), 0);
    std::uint8_t v = 0;
    EXPECT_EQ(toolbox.ReadByte(0xF0000A38, &v), 0);
    EXPECT_EQ(v, 0xFE);
    for (auto& [address, constant] : sim->RegisterAccesses()) {
        EXPECT_EQ(address, 0xF0000A38u);
        EXPECT_EQ(constant, 2u);
    }
}

TEST_F(ToolboxTest, ReadByteReportsAFailureAndKeepsTheValue)
{
    board.SetCommandHandler(244, [](std::size_t, const std::vector<std::uint8_t>&) {
        Sim::Board::Reply reply;
        reply.status = 9;
        return reply;
    });
    board.Start();
    UseSlowCounter();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // Planted in the window so that a copy made in spite of status 9 would show; the caller's 0x42
    // has to survive a failed read.
    Window()[15] = 0x77;
    std::uint8_t value = 0x42;
    EXPECT_EQ(toolbox.ReadByte(0x100, &value), 9);
    EXPECT_EQ(value, 0x42);
}

TEST_F(ToolboxTest, BlockTransferBothWaysInTransferAreaBlocks)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // Two full blocks of 1536 bytes and one byte more, so the split has to produce a last block of
    // length 1.
    std::vector<std::uint8_t> out(3073);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(toolbox.HbufToCpu(out.data(), 0x1000, 3073), 0);
    std::vector<std::uint8_t> back(3073, 0);
    EXPECT_EQ(toolbox.CpuToHbuf(back.data(), 0x1000, 3073), 0);
    EXPECT_EQ(back, out);
    const auto transfers = sim->Transfers();
    ASSERT_EQ(transfers.size(), 6u);
    const std::uint32_t lengths[3] = {1536, 1536, 1};
    for (std::size_t i = 0; i < 6; ++i) {
        // The first three transfers are the write, direction 0, the next three the read back,
        // direction 1. Both walk the addresses 0x1000, 0x1600 and 0x1C00. The byte pattern repeats
        // every 256 bytes, so the two full blocks are alike and only these addresses tell them
        // apart.
        EXPECT_EQ(transfers[i].address, 0x1000u + 1536u * (i % 3)) << i;
        EXPECT_EQ(transfers[i].length, lengths[i % 3]) << i;
        EXPECT_EQ(transfers[i].direction, i < 3 ? 0u : 1u) << i;
    }
    // A null buffer is refused with -2, while a length of zero counts as success.
    EXPECT_EQ(toolbox.HbufPcTransfer(nullptr, 0, 10, 0), -2);
    EXPECT_EQ(toolbox.HbufPcTransfer(out.data(), 0, 0, 0), 0);
}

TEST(ToolboxHelpers, ShiftSwapAndCrcs)
{
    EXPECT_EQ(CBrzToolBox::GetShift(0), -1);
    EXPECT_EQ(CBrzToolBox::GetShift(1), 0);
    EXPECT_EQ(CBrzToolBox::GetShift(0x80000000u), 31);
    // Bits 0 and 16 are both set in 0x12345; the answer 16 shows that the highest set bit counts.
    // Zero has no set bit, hence the -1 above.
    EXPECT_EQ(CBrzToolBox::GetShift(0x00012345u), 16);
    EXPECT_EQ(CBrzToolBox::SwapLong(0x11223344u), 0x44332211u);

    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CBrzToolBox::CalculateCrc16Inverted(check, 0), 0xFFFF);
    EXPECT_EQ(CBrzToolBox::CalculateCrc16Inverted(check, 9), 0x4B37); // the register of the Modbus CRC
    // The third argument is the starting register, and with no bytes to process it comes back
    // unchanged.
    EXPECT_EQ(CBrzToolBox::CalculateCrc32Inverted(check, 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(CBrzToolBox::CalculateCrc32Inverted(check, 9, 0xFFFFFFFFu),
              ~QRV::Generic::Hash::Crc32_Runtime(check, 9));
}

TEST_F(ToolboxTest, SkipQrvTagFindsThePayload)
{
    const std::string path = root + "/image.bin";
    struct Row {
        bool tagged;
        std::size_t length;
        std::uint32_t payload;
        long position;
    } rows[] = {{true, 300, 172, 128}, {false, 300, 300, 0}, {true, 128, 0, 128}, {false, 5, 5, 0}};
    for (const Row& row : rows) {
        std::vector<char> bytes(row.length, 'z');
        if (row.tagged)
            std::memcpy(bytes.data(), "QRV TAG ", 8);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before fopen reads them.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::uint32_t payload = 0;
        EXPECT_EQ(CBrzToolBox::SkipQrvTag(file, &payload), 0);
        EXPECT_EQ(payload, row.payload);
        EXPECT_EQ(std::ftell(file), row.position);
        std::fclose(file);
    }
    EXPECT_EQ(CBrzToolBox::SkipQrvTag(nullptr, nullptr), 1);
}

TEST_F(ToolboxTest, DebugLogAppendsLinesCutAt1023Characters)
{
    // Clears what an earlier run may have left, since lines are appended. The result is ignored
    // because there may be no log yet.
    CBrzToolBox::DebugLogsEmpty();
    const std::string longText(2000, 'x');
    CBrzToolBox::DebugLog("%s", longText.c_str());
    CBrzToolBox::DebugLog("second %d", 2);
    std::ifstream in(root + "/mnt/APPS/data/log/brzdrv.log");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // The cut line still gets its line end; otherwise the second entry would run on behind the
    // 1023 characters.
    EXPECT_EQ(first, std::string(1023, 'x'));
    EXPECT_EQ(second, "second 2");
    EXPECT_EQ(CBrzToolBox::DebugLogsEmpty(), 0);
    // The call before has already removed the log, so this one finds nothing and reports -1.
    EXPECT_EQ(CBrzToolBox::DebugLogsEmpty(), -1);
}

TEST_F(ToolboxTest, StableReadWrappersAgreeWithTheWindow)
{
    Window()[0x200] = 0x12;
    Window()[0x201] = 0x34;
    std::uint16_t s = 0;
    EXPECT_TRUE(CBrzToolBox::S_ReadStable_16(Window() + 0x200, &s));
    // The byte at the lower address is the low half: 0x12 then 0x34 reads as 0x3412. Both wrappers
    // must agree; one reports success apart from the value, the other returns the value itself.
    EXPECT_EQ(s, 0x3412);
    EXPECT_EQ(CBrzToolBox::S_ReadStableTo_16(Window() + 0x200), 0x3412);
}

} // namespace

}  // namespace BrzToolBoxFrameTestsCases
}  // namespace
