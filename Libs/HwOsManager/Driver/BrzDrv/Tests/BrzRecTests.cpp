// The recorder module: mailbox commands, kept edit records, the request part
// and the copies GrabInfos takes.
#include "MailboxFixture.h"

#include <BrzRec.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzRecTestsCases {

namespace {

// Each case drives a cBrzRec against the board's mailbox window and then reads the raw window
// bytes back, so the offsets in the checks are the layout the module must keep.
class RecorderTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the board it prepares is the one started here.
        MailboxFixture::SetUp();
        board.Start();
    }
    // Returns a copy, so a result taken before a later command can still be compared after that
    // command has overwritten the window.
    std::vector<std::uint8_t> Bytes(std::size_t from, std::size_t count)
    {
        return std::vector<std::uint8_t>(Window() + from, Window() + from + count);
    }
};

TEST_F(RecorderTest, ConstructionPostsGoIdle)
{
    // Unit 2's request part starts at 0x12E6 + 90, as the parts are 45 bytes apart. Filling it
    // with 0xEE tells written bytes from untouched ones: the constructor sets the request byte 15
    // to 1 and clears byte 24, while byte 0 keeps 0xEE.
    std::memset(Window() + 0x12E6 + 45 * 2, 0xEE, 25);
    cBrzRec rec(2);
    const std::uint8_t* part = Window() + 0x12E6 + 45 * 2;
    EXPECT_EQ(part[15], 1);
    EXPECT_EQ(part[24], 0);
    EXPECT_EQ(part[0], 0xEE);
    // Starts at 9 so that the 0 read back proves GetRecStatus wrote it. Before any GrabInfos the
    // status is 3.
    std::uint16_t value = 9;
    EXPECT_EQ(rec.GetRecStatus(&value), 3);
    EXPECT_EQ(value, 0);
}

TEST_F(RecorderTest, MailboxCommandsWriteTheirOffsets)
{
    cBrzRec rec(5);
    // The first and last fields do not reach the mailbox as given: byte 4 carries unit 5, and byte
    // 7 carries the 0x43 set through SetSmpteConfigByte.
    RECORDER_SMPTE334M_CONF_COMMAND_PARAMS smpte{0, 0x41, 0x42, 0};
    rec.SetSmpteConfigByte(0x43);
    // Each row maps window offsets to expected values. Byte 0 is the command and byte 4 the unit.
    // Wider values go low byte first: LastC's 0x01020304 puts 4 at offset 8 and 1 at offset 11.
    // Filter's 0x1FF is cut to 0xFF in its single byte.
    struct Row {
        const char* name;
        std::function<bool()> call;
        std::uint8_t cmd;
        std::map<unsigned, std::uint8_t> bytes;
    } rows[] = {
        {"Phase", [&] { return rec.Phase(1, 2, -1); }, 35, {{4, 5}, {5, 1}, {6, 2}, {7, 0}, {8, 0xFF}, {9, 0xFF}}},
        {"LastC", [&] { return rec.LastC(0x01020304, 7); }, 36, {{4, 5}, {5, 0}, {8, 4}, {11, 1}, {12, 7}}},
        {"Filter", [&] { return rec.Filter(0x0102, 0x1FF); }, 39, {{4, 5}, {5, 0xFF}, {6, 2}, {7, 1}}},
        {"TcConfig", [&] { return rec.TcConfig(3, TC_TYPE(2)); }, 69, {{4, 5}, {5, 3}, {6, 2}}},
        {"SMPTE334M", [&] { return rec.SMPTE334MConfig(&smpte); }, 71, {{4, 5}, {5, 0x41}, {6, 0x42}, {7, 0x43}}},
        {"LowLatency", [&] { return rec.EnableLowLatencyMode(0x101); }, 73, {{4, 5}, {5, 1}}},
        {"SelectInput", [&] { return rec.SelectInput(6); }, 182, {{4, 5}, {5, 6}}},
        {"SdConversion", [&] { return rec.SetSdConversion(1, 2, 3); }, 186, {{4, 5}, {5, 1}, {6, 2}, {7, 3}}},
    };
    // The checks follow each call directly, because the next command reuses the same window bytes.
    for (const Row& row : rows) {
        EXPECT_TRUE(row.call()) << row.name;
        EXPECT_EQ(Window()[0], row.cmd) << row.name;
        for (auto& [at, value] : row.bytes)
            EXPECT_EQ(Window()[at], value) << row.name << " at " << at;
    }
    // The sixteen words start at offset 4, so word 15 (0x1100000F) lies at 4 + 15 * 4 = 64, low
    // byte first. The eight bytes follow at 68, and here the unit comes after them at 76 instead
    // of at byte 4, with the last argument at 77.
    unsigned int words[16];
    unsigned char bytes[8];
    for (unsigned i = 0; i < 16; ++i)
        words[i] = 0x11000000u + i;
    for (unsigned i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    EXPECT_TRUE(rec.RecFrom(words, 1, bytes, 1, 9)); // the counts are not used
    EXPECT_EQ(Window()[0], 32);
    EXPECT_EQ(Bytes(64, 4), (std::vector<std::uint8_t>{15, 0, 0, 0x11}));
    EXPECT_EQ(Bytes(68, 10), (std::vector<std::uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 5, 9}));
    // A null source is refused with false, here and in SMPTE334MConfig.
    EXPECT_FALSE(rec.RecFrom(nullptr, 16, bytes, 8, 0));
    EXPECT_FALSE(rec.SMPTE334MConfig(nullptr));
}

TEST_F(RecorderTest, AspectRatioTableLeavesUnknownRatiosStale)
{
    cBrzRec rec(0);
    // The values expected in window bytes 5 and 6 for ratios 0 to 3.
    const std::pair<std::uint8_t, std::uint8_t> expected[4] = {{0, 8}, {0, 10}, {1, 8}, {1, 9}};
    for (std::uint8_t r = 0; r < 4; ++r) {
        EXPECT_TRUE(rec.SetVideoAspectRatio(r));
        EXPECT_EQ(Window()[5], expected[r].first) << int(r);
        EXPECT_EQ(Window()[6], expected[r].second) << int(r);
    }
    // Marks both bytes to show that ratio 5 still posts command 183 and returns true, but writes
    // neither of them.
    Window()[5] = 0x55;
    Window()[6] = 0x66;
    EXPECT_TRUE(rec.SetVideoAspectRatio(5));
    EXPECT_EQ(Window()[0], 183);
    EXPECT_EQ(Window()[5], 0x55);
    EXPECT_EQ(Window()[6], 0x66);
}

TEST_F(RecorderTest, EditRecordsAreKeptBetweenCalls)
{
    cBrzRec rec(1);
    ASSERT_TRUE(rec.EditOn(WzMachineId(0x0A0B0C0D), 0x1234, 0x11, 0x22, -1, 0x33, 0x44));
    // Index k here is window byte 4 + k, so on[0] is the unit. on[1] is 1 for this record and 2
    // for the one EditIn uses.
    const std::vector<std::uint8_t> on = Bytes(4, 31);
    EXPECT_EQ(on[0], 1);
    EXPECT_EQ(on[1], 1);
    EXPECT_EQ(on[2], 0x44);
    EXPECT_EQ(on[3], 0x0D);
    EXPECT_EQ(on[7], 0x34);
    EXPECT_EQ(on[11], 0x11);
    EXPECT_EQ(on[19], 0x22);
    EXPECT_EQ(on[23], 0xFF);
    EXPECT_EQ(on[27], 0x33);
    EXPECT_EQ(on[15], 0); // no call sets it
    ASSERT_TRUE(rec.EditOff(7));
    // EditOff sends the record EditOn filled, changing just the machine (four 0xFF bytes) and the
    // value at 19, so the expectation is built from the earlier copy.
    std::vector<std::uint8_t> off = on;
    off[3] = off[4] = off[5] = off[6] = 0xFF;
    off[19] = 7;
    EXPECT_EQ(Bytes(4, 31), off);
    // EditIn has a record of its own, so nothing from EditOn shows up in it.
    ASSERT_TRUE(rec.EditIn(0x55, 0x66, 2, 3, 9));
    const std::vector<std::uint8_t> in = Bytes(4, 31);
    EXPECT_EQ(in[1], 2);
    EXPECT_EQ(in[2], 9);
    EXPECT_EQ(in[3], 0); // the second record has no machine
    EXPECT_EQ(in[15], 0x55);
    EXPECT_EQ(in[19], 0x66);
}

TEST_F(RecorderTest, RequestsAndDirectWrites)
{
    cBrzRec rec(3);
    const std::uint8_t* part = Window() + 0x12E6 + 45 * 3;
    RECORD_START_REC_PARAMS start{};
    start.sequence = 0x0102;
    start.f14 = 0x77;
    rec.StartRec(&start);
    EXPECT_EQ(part[15], 3);
    EXPECT_EQ(part[0], 2);
    EXPECT_EQ(part[14], 0x77);
    EXPECT_EQ(part[24], 0);
    // A new sequence is itself a request, number 4, and replaces the 3 left by StartRec.
    rec.SetSequence(0x0A0B);
    EXPECT_EQ(part[15], 4);
    EXPECT_EQ(part[0], 0x0B);
    // These three write straight into the part without posting a request, which is why byte 15
    // still holds 4 afterwards.
    rec.SetLegacyTc(0x01020304);
    rec.SetDateTcRef(0x0506);
    rec.SetDateTcTod(0x0708);
    EXPECT_EQ(part[15], 4);
    EXPECT_EQ(part[16], 4);
    EXPECT_EQ(part[20], 6);
    EXPECT_EQ(part[22], 8);
    // ShutDown comes last so that byte 15 ends at 0; the null StartRec below would be noticed if
    // it posted its 3.
    struct Row {
        std::function<void()> call;
        std::uint8_t request;
    } rows[] = {{[&] { rec.StopRec(); }, 2}, {[&] { rec.GoIdle(); }, 1}, {[&] { rec.ShutDown(); }, 0}};
    for (const Row& row : rows) {
        row.call();
        EXPECT_EQ(part[15], row.request);
    }
    rec.StartRec(nullptr);
    EXPECT_EQ(part[15], 0);
    // The analog timecode and the time point have fixed addresses with no 45-byte step, although
    // this is unit 3.
    rec.SetAnalLtc(0x11, 0x22);
    rec.SetTimePoint(0x0102030405060708ull);
    EXPECT_EQ(Window()[0x12D0], 0x11);
    EXPECT_EQ(Window()[0x12D4], 0x22);
    EXPECT_EQ(Bytes(0x12DE, 8), (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    // GetAnalLtc reads other bytes than SetAnalLtc writes, and reads them directly, with no
    // GrabInfos before it.
    Window()[0x12D8] = 0x44;
    Window()[0x12DC] = 0x55;
    Window()[0x12DD] = 0x66;
    const RecTimecode analog = rec.GetAnalLtc();
    EXPECT_EQ(analog.value, 0x44u);
    EXPECT_EQ(analog.byte1, 0x55u);
    EXPECT_EQ(analog.byte2, 0x66u);
}

TEST_F(RecorderTest, GrabInfosTakesFreeBlocksAndGivesUpOnABusyOne)
{
    cBrzRec rec(4);
    // The information blocks are 14 bytes apart. The answer starts 25 bytes into the 45-byte part,
    // right behind the request, and its last byte, 19, is its busy byte; info[13] is the one for
    // the information block. Zero means free to copy.
    std::uint8_t* info = Window() + 0x548 + 14 * 4;
    std::uint8_t* answer = Window() + 0x12FF + 45 * 4;
    // 0x13 reads back as state 3 and 0xC9 as AFD code 9, so the getters return part of the byte,
    // not the whole.
    info[8] = 0x13;
    info[12] = 0xC9;
    info[13] = 0;
    answer[0] = 7;
    answer[1] = 0x34;
    answer[2] = 0x12;
    answer[3] = 0x99;
    // A timecode is not contiguous: LTC takes bytes 11, 16 and 18, VITC bytes 7, 15 and 17.
    answer[11] = 0x21;
    answer[16] = 0x31;
    answer[18] = 0x41;
    answer[7] = 0x22;
    answer[15] = 0x32;
    answer[17] = 0x42;
    answer[19] = 0;
    rec.GrabInfos();
    EXPECT_EQ(rec.State(), 3u);
    EXPECT_FALSE(rec.RecFromDone());
    EXPECT_TRUE(rec.IsAspectRatio16_9());
    EXPECT_FALSE(rec.IsAspectRatio4_3());
    EXPECT_TRUE(rec.IsPictureUpconverted());
    EXPECT_EQ(rec.GetAFDCode(), 9u);
    std::uint16_t value = 0;
    EXPECT_EQ(rec.GetRecStatus(&value), 7);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(rec.GetFirstFld(), 0x99u);
    EXPECT_EQ(rec.GetAtcLtc().value, 0x21u);
    EXPECT_EQ(rec.GetAtcLtc().byte1, 0x31u);
    EXPECT_EQ(rec.GetAtcLtc().byte2, 0x41u);
    EXPECT_EQ(rec.GetAtcVitc().value, 0x22u);
    EXPECT_EQ(rec.GetAtcVitc().byte2, 0x42u);

    // A stuck information busy byte: the old copy stays, the answer is refreshed.
    info[8] = 0x02;
    info[13] = 1;
    answer[0] = 8;
    const auto start = std::chrono::steady_clock::now();
    rec.GrabInfos();
    // The wait on a busy block must be bounded, since nothing here ever clears info[13].
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(rec.State(), 3u);
    EXPECT_EQ(rec.GetRecStatus(nullptr), 8);
}

TEST_F(RecorderTest, UnitsBeyondElevenStayInert)
{
    cBrzRec first(0);
    // The count and the snapshot are taken before unit 12 is constructed, so its constructor is
    // also shown to post and write nothing.
    const std::size_t sent = ZoneZeroCommands().size();
    std::vector<std::uint8_t> before(Window(), Window() + 0x8000);
    cBrzRec rec(12);
    EXPECT_FALSE(rec.SelectInput(1));
    EXPECT_FALSE(rec.EditOff(1));
    rec.StopRec();
    rec.SetAnalLtc(1, 2);
    rec.GrabInfos();
    EXPECT_EQ(rec.GetRecStatus(nullptr), 3);
    EXPECT_EQ(ZoneZeroCommands().size(), sent);
    EXPECT_EQ(std::vector<std::uint8_t>(Window() + 4, Window() + 0x7FFF),
              std::vector<std::uint8_t>(before.begin() + 4, before.begin() + 0x7FFF));
}

} // namespace

}  // namespace BrzRecTestsCases
}  // namespace
