// The SDTI screens and their chunk exchange, the gigabit page screens and
// the gigabit profiling, and the audio DSP screens.
#include "BrzPgGbe.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenADSP.h"
#include "UCodeDebugScreenGBE.h"
#include "UCodeDebugScreenSDTI.h"

#include <cstring>
#include <limits>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SdtiGigabitAdspTestsCases {

using namespace MicrocodeDebugTest;

namespace {
constexpr unsigned PgUp = 274, PgDn = 276;

// Chunk `index` of a record as the microcode puts it in the block.
BlockBuilder Chunk(const std::vector<std::uint8_t>& record, unsigned index, unsigned length)
{
    BlockBuilder b;
    // The header a chunk starts with: byte 0 the index, bytes 1 and 2 the length with the high
    // byte first, byte 3 zero and byte 4 set to 2. The payload follows from byte 5.
    b.U8(0, static_cast<std::uint8_t>(index)).Be16(1, static_cast<std::uint16_t>(length)).U8(3, 0).U8(4, 2);
    // Chunk n starts at byte n * 1235 of the record. The second bound stops at the record's end,
    // so a test may announce a longer length than there is data, as the chunk past the end does.
    for (unsigned i = 0; i < length && index * 1235 + i < record.size(); ++i)
        b.U8(5 + i, record[index * 1235 + i]);
    return b;
}

struct Request {
    unsigned chunk, length, flag;
};

class Sdti : public ScreenFixture {
protected:
    // The page member is built before this body runs. The reset then puts back the state that the
    // screen objects share, so that no test starts in the middle of another test's exchange.
    Sdti() { CUCodeDebugScreenSDTI::ResetStatics(); }
    // Decodes the request the screen leaves in the buffer out: the chunk in byte 4, the length in
    // bytes 5 and 6 with the high byte first, the flag in byte 8. Bytes 0x04 0xD3 give 4 * 256 +
    // 211 = 1235.
    Request Asked() const { return {out[4], (unsigned(out[5]) << 8) | out[6], out[8]}; }
    // Both chunks of the network block, as the poll cadence brings them.
    void Deliver(CUCodeDebugScreen& screen, const std::vector<std::uint8_t>& record)
    {
        Load(Chunk(record, 0, 1235));
        Draw(screen, 0);
        // The record must be longer than 1235 bytes, since the unsigned subtraction would wrap
        // otherwise. The network block leaves 1183 bytes here.
        Load(Chunk(record, 1, static_cast<unsigned>(record.size()) - 1235));
        Draw(screen, 0);
    }
    // Raw bytes stand in for the shared structure, and tests set its fields by byte offset.
    // Declared before page, so they are already zero when the page's constructor receives the
    // pointer.
    std::uint8_t infos[64] = {};
    CUCodeDebugScreenSDTI page{reinterpret_cast<SDTI_INFOS*>(infos)};
};
} // namespace

TEST_F(Sdti, ChunkSequenceOfTheNetworkBlock)
{
    // A pattern other than zero makes the clearing visible. Byte 3 is the exception the loop below
    // expects: it becomes 1, where a newly loaded chunk carries 0.
    std::memset(in, 0x5A, sizeof in);
    Draw(page, 1);
    for (unsigned i = 0; i < sizeof in; ++i)
        ASSERT_EQ(in[i], i == 3 ? 1 : 0) << "the first refresh clears the buffer in, byte " << i;
    Request r = Asked();
    EXPECT_EQ(r.chunk, 0u);
    EXPECT_EQ(r.length, 1235u);
    EXPECT_EQ(r.flag, 1u);

    std::vector<std::uint8_t> record(SDTI_DEBUG_BLOCK_SIZE);
    // The pattern repeats every 256 bytes and 1235 is not a multiple of 256, so a chunk copied to
    // the wrong offset does not compare equal.
    for (unsigned i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 7 + 1);
    record[0] = 9; // a page that draws nothing
    Load(Chunk(record, 0, 1235));
    Draw(page, 0);
    r = Asked();
    EXPECT_EQ(r.chunk, 1u);
    // What is left after the first chunk: 1235 + 1183 = 2418 bytes for the whole network block.
    EXPECT_EQ(r.length, 1183u);
    EXPECT_EQ(0, std::memcmp(GL_SdtiDbg_X, record.data(), 1235));

    // The same block again (already handled): nothing copied, nothing asked.
    GL_SdtiDbg_X[5] = 0;
    // Wipes the last request, so the flag read below is 0 unless this refresh writes a new one.
    // Byte 5 of the copy was 36 (5 * 7 + 1) before it was zeroed, so a second copy would bring 36
    // back.
    ClearOut();
    Draw(page, 0);
    EXPECT_EQ(GL_SdtiDbg_X[5], 0);
    EXPECT_EQ(Asked().flag, 0u);

    Load(Chunk(record, 1, 1183));
    Draw(page, 0);
    // The comparison starts at byte 6 because byte 5 of the copy was overwritten on purpose above.
    // After the last chunk the request goes back to chunk 0.
    EXPECT_EQ(0, std::memcmp(GL_SdtiDbg_X + 6, record.data() + 6, record.size() - 6));
    r = Asked();
    EXPECT_EQ(r.chunk, 0u);
    EXPECT_EQ(r.length, 1235u);

    // A chunk past the end is not copied, and the exchange starts again.
    const std::uint8_t before = GL_SdtiDbg_X[1300];
    // Chunk 1 with the full length would end at 2 * 1235 = 2470, which is 52 bytes past the block.
    BlockBuilder past = Chunk(record, 1, 1235);
    // Payload byte 65 of chunk 1 belongs at 1235 + 65 = 1300. Making it differ from the byte held
    // there shows whether even the part that fits was copied.
    past.U8(5 + 65, static_cast<std::uint8_t>(before + 1));
    Load(past);
    Draw(page, 0);
    EXPECT_EQ(GL_SdtiDbg_X[1300], before);
    r = Asked();
    EXPECT_EQ(r.chunk, 0u);
    EXPECT_EQ(r.length, 1235u);
}

// The three screens share one exchange but ask for records of different sizes. The user record
// takes 1235 + 1134 = 2369 bytes in two chunks, while the transfer record fits in a single one of
// 788.
TEST_F(Sdti, UserAndTransferRecordsAskTheirOwnLengths)
{
    CUCodeDebugScreenSDTIUser user;
    std::memset(in, 0x33, sizeof in);
    Draw(user, 1);
    EXPECT_EQ(in[1000], 0);
    EXPECT_EQ(Asked().length, 1235u);
    std::vector<std::uint8_t> record(SDTI_USER_RECORD_SIZE, 0);
    Load(Chunk(record, 0, 1235));
    Draw(user, 0);
    EXPECT_EQ(Asked().chunk, 1u);
    EXPECT_EQ(Asked().length, 1134u);
    Load(Chunk(record, 1, 1134));
    Draw(user, 0);
    EXPECT_EQ(Asked().chunk, 0u);

    CUCodeDebugScreenSdtiTransfers transfers;
    // Filled again so that the edge of the clearing shows: byte 31 is wiped and byte 32 keeps the
    // pattern, unlike the user screen, where byte 1000 is cleared too.
    std::memset(in, 0x33, sizeof in);
    Draw(transfers, 1);
    EXPECT_EQ(in[31], 0) << "the first 32 bytes are cleared";
    EXPECT_EQ(in[32], 0x33);
    EXPECT_EQ(Asked().length, 788u);
}

TEST_F(Sdti, HardwarePageWithSharedRamValues)
{
    std::vector<std::uint8_t> record(SDTI_DEBUG_BLOCK_SIZE, 0);
    // Byte 0 of the network block chooses the page drawn. The tests here use 0 for hardware, 1 for
    // resources, 2 and 3 for the machines, 4 for network discover and 5 for the workflow timing.
    record[0] = 0;
    record[1] = 1;
    record[9] = 0x3C;
    record[11] = 7;
    const std::uint8_t tables[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // The page shows these eight bytes in the order stored, as two groups of four.
    std::memcpy(&record[12], tables, 8);
    record[24] = 6;
    record[25] = 5;
    record[59] = 1;
    record[8] = 1;
    const std::uint32_t globalRef = 0xDEADBEEF;
    // Copied in the host's byte order, unlike the multi-byte fields of the record, which have the
    // high byte first. Offset 18 is not a multiple of four, so memcpy avoids an unaligned store.
    std::memcpy(infos + 18, &globalRef, 4);
    infos[26] = 1;
    infos[27] = 0x2A;
    // This first refresh clears the buffer in, so it has to come before the chunks are loaded. The
    // full draw after Deliver can rely on the copy of the block that the screen keeps.
    Draw(page, 1);
    Deliver(page, record);
    const Grid g = Draw(page, 1);
    ExpectRows(g, {{2, "                        ---------- Hardware ----------"},
                   {3, "Msg Transmitter Full  : YES - Need to be reset :  NO - Nb Reset : 0x3C"},
                   {12, "Machine number : 07 - Tables: 0x11223344/0x55667788 - Speed : 0x05 - Lk E : 0x06"}});
    EXPECT_EQ(g.At(14, 18, 10), "0xDEADBEEF");
    EXPECT_EQ(g.At(14, 42, 5), "0xYES");
    ExpectRows(g, {{15, "Genlock Phase  : 0x2A (BAD) - Check in Net :  NO - Topology :  OK - Std : 59.94"}});
}

TEST_F(Sdti, WithoutSharedRamTheValuesKeepTheirPlaces)
{
    // With no shared structure the page shows an X for each digit, so the fields keep their width
    // and the text after them stays in its columns.
    CUCodeDebugScreenSDTI bare(nullptr);
    std::vector<std::uint8_t> record(SDTI_DEBUG_BLOCK_SIZE, 0);
    Deliver(bare, record);
    const Grid g = Draw(bare, 1);
    EXPECT_EQ(g.At(14, 18, 10), "0xXXXXXXXX");
    EXPECT_EQ(g.At(15, 18, 10), "0xXX (XXX)");
}

TEST_F(Sdti, BoundsOfTheNetworkBlock)
{
    // 40 machines: the ring table holds 32; a tick frequency of 0.
    std::vector<std::uint8_t> record(SDTI_DEBUG_BLOCK_SIZE, 0);
    record[0] = 3;
    // Low byte of the 32-bit machine count that starts at byte 60.
    record[63] = 40;
    // Each machine takes 8 bytes, its number and then its serial number. The 32 entries end at 64
    // + 8 * 32 = 320, where the discover table begins, so reading on for machines 33 to 40 would
    // show bytes of another table.
    for (unsigned m = 0; m < 32; ++m) {
        record[64 + 8 * m + 3] = static_cast<std::uint8_t>(m + 1);
        record[64 + 8 * m + 7] = 10;
    }
    // The timing entry at byte 950 gets 200 ticks in its first 64-bit field and a count of 3 in
    // the field 48 bytes further on. The frequency at byte 869 stays 0, so the times must come out
    // as 0.00 while the count is still shown.
    record[950 + 48 + 7] = 3; // a count, with ticks but no frequency
    record[950 + 7] = 200;
    Draw(page, 1);
    Deliver(page, record);
    Grid g = Draw(page, 1);
    // This page begins at machine 29, and its first band ends with 32, the last one held. The
    // serial number is drawn with a zero added at the end, so 10 becomes 000100.
    EXPECT_EQ(g.At(4, 2, 14), "SN 000100 (29)");
    EXPECT_EQ(g.At(4, 59, 14), "SN 000100 (32)");
    EXPECT_EQ(g.Row(7), "") << "machines past the table are not drawn";

    // Only the block changes here. The exchange went back to chunk 0 after the last delivery, so
    // the same two chunks can be sent again and the page follows byte 0.
    record[0] = 5;
    Deliver(page, record);
    g = Draw(page, 1);
    EXPECT_EQ(g.At(5, 41, 34), "  0.00    0.00    0.00  0000000003");
    EXPECT_EQ(g.At(2, 29, 24), "Transfer workflow timing");

    // At one million ticks a second a tick is one microsecond, so the largest value must come back
    // unchanged, although ticks * 1000000 would not fit in 64 bits. A frequency of 0 gives 0
    // instead of a division.
    EXPECT_EQ(SdtiTicksToMicroseconds(std::numeric_limits<std::uint64_t>::max(), 1000000u),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(SdtiTicksToMicroseconds(3, 0), 0u);
    EXPECT_EQ(SdtiTicksToMicroseconds(27000000, 27000000), 1000000u);
}

TEST_F(Sdti, TransfersAndTopology)
{
    CUCodeDebugScreenSdtiTransfers transfers;
    Draw(transfers, 1);
    std::vector<std::uint8_t> record(SDTI_TRANSFER_RECORD_SIZE, 0);
    auto put32 = [&record](unsigned o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            record[o + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, 30);
    put32(4, 2);
    put32(8, 30);
    // Thirty entries of 16 bytes run from byte 12 to byte 491: number, source, destination and a
    // critical mark. They are drawn two to a row from row 15, so entries 20 and 21 fill row 25 and
    // later ones are off the screen.
    for (unsigned k = 0; k < 30; ++k) {
        put32(12 + 16 * k, k);
        put32(16 + 16 * k, 100 + k);
        put32(20 + 16 * k, 200 + k);
        record[24 + 16 * k] = k % 2;
    }
    // The topology has two machines, each a number and a serial number: 3 with 123456, then 4 with
    // 7. Here the serial is drawn as it is, padded to six digits.
    put32(524, 2);
    put32(528, 3);
    put32(532, 123456);
    put32(536, 4);
    put32(540, 7);
    // The link counters are single bytes from 492, right after the transfers. This is the second
    // one, drawn as x05, while the first stays x00.
    record[493] = 5;
    Load(Chunk(record, 0, 788));
    Grid g = Draw(transfers, 0);
    EXPECT_EQ(g.At(4, 1, 38), "Invalid network topology              ");
    // Byte 784 decides whether the topology is valid. While it was 0, the same machines gave only
    // the invalid message, padded to cover the row.
    record[784] = 1;
    Load(Chunk(record, 0, 788));
    g = Draw(transfers, 1);
    ExpectRows(g, {{2, "Topology"},
                   {4, "123456 ( 3) -x00-> 000007 ( 4) -x05->"},
                   {13, "Pending Transfers (2 - Max 30)"},
                   {15, "00 x 000100 -> 000200 Non Crit      01 x 000101 -> 000201 Critical"},
                   {25, "20 x 000120 -> 000220 Non Crit      21 x 000121 -> 000221 Critical"}});
    // The arrow whose counter is not zero is drawn in colour 14. The one with x00, which starts at
    // column 13, stays in colour 15.
    EXPECT_EQ(g.Attr(4, 32), CScreen::color(14, 0));
    EXPECT_EQ(g.Attr(4, 13), CScreen::color(15, 0));
}

TEST_F(Sdti, UserTimingsScroll)
{
    CUCodeDebugScreenSDTIUser user;
    Draw(user, 1);
    std::vector<std::uint8_t> record(SDTI_USER_RECORD_SIZE, 0);
    record[0] = 2;
    // A value the page has no name for, so row 2 must show question marks.
    record[188] = 7;
    // Entries of 64 bytes start at byte 189, which puts entry 21 at 1533, inside the second chunk.
    // The values are stored as min, max, mean and hits but drawn as min, mean, max and hits.
    const unsigned e21 = 189 + 64 * 21;
    record[e21 + 15] = 4;  // min
    record[e21 + 31] = 6;  // mean
    record[e21 + 23] = 9;  // max
    record[e21 + 63] = 2;  // hits
    Load(Chunk(record, 0, 1235));
    Draw(user, 0);
    Load(Chunk(record, 1, 1134));
    Grid g = Draw(user, 0);
    EXPECT_EQ(g.At(2, 45, 9), "?????????");
    EXPECT_EQ(g.At(4, 1, 25), "        PcToHbuf::Process");
    ClearOut();
    // The key goes to the microcode and also scrolls the list. Entry 21 then lands on row 5 as the
    // last line, and the rows below it must be blank although the first part of the list had
    // filled them.
    user.Key('i');
    EXPECT_EQ(OutWord(0), unsigned('i'));
    g = Draw(user, 0);
    ExpectRows(g, {{5, "  SdtiUser::ProcessOutTrf  0000000004  0000000006  000000000009  000000000002"}, {6, ""}, {23, ""}});
}

// ---- Gigabit pages ---------------------------------------------------------

namespace {
class Gigabit : public ScreenFixture {
protected:
    // The sub-page drawn last is kept outside the object. Without the reset, the choice between a
    // redraw from scratch and an update would depend on the test that ran before.
    Gigabit() { CUCodeDebugScreenGBE::ResetLastSubPage(); }
    // The renderer and the area are declared before the screen that takes their addresses, so they
    // are built first and destroyed last.
    BrzPgGbe renderer;
    std::uint8_t area[4096] = {};
    CUCodeDebugScreenGBE screen{&renderer, area, 42};
};
} // namespace

TEST_F(Gigabit, RequestBlockAndOneShotRequest)
{
    renderer.mId_U32 = 0x01020304;
    renderer.mIndex_U8 = 7;
    renderer.mpSubPage_U8[2] = 3;
    renderer.mRequest_U8 = 0x80;
    Draw(screen, 1);
    // The number 42 given to the constructor is sent as 200 + 42. Word 1 carries the third
    // sub-page entry, word 3 the id, byte 16 the request and byte 17 the index.
    EXPECT_EQ(OutWord(0), 242u);
    EXPECT_EQ(OutWord(1), 3u);
    EXPECT_EQ(OutWord(2), 0u);
    EXPECT_EQ(OutWord(3), 0x01020304u);
    EXPECT_EQ(out[16], 0x80);
    EXPECT_EQ(out[17], 7);
    // The draw takes the request out of the renderer as it writes it to the block, so the request
    // is sent once and not again with each refresh.
    EXPECT_EQ(renderer.mRequest_U8, 0);
    // A full redraw before the browser posts the block keeps the request.
    Draw(screen, 1);
    EXPECT_EQ(out[16], 0x80);
    // Posted and cleared by the browser: the next block asks nothing.
    ClearOut();
    Draw(screen, 0);
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(out[17], 7);
}

TEST_F(Gigabit, KeyWaitsForTheNextRefreshAndPagesRedrawOnlyWhenAsked)
{
    screen.Key('R');
    EXPECT_EQ(screen.PendingKey(), unsigned('R'));
    Draw(screen, 1);
    EXPECT_EQ(screen.PendingKey(), 0u);
    EXPECT_EQ(OutWord(2), 0u);
    // Text put on the screen from outside works as a probe: it survives an update and disappears
    // when the page is drawn from scratch.
    CScreen::getInstance().say(20, 1, "marker");
    Draw(screen, 0);
    EXPECT_EQ(Grid::Snapshot().At(20, 1, 6), "marker") << "same sub-page: no drawing from scratch";
    renderer.mpSubPage_U8[2] = 1;
    Draw(screen, 0);
    EXPECT_EQ(Grid::Snapshot().At(20, 1, 6), "      ") << "a new sub-page is drawn from scratch";
}

TEST_F(Gigabit, TheSameBlockDrawsTheSamePage)
{
    // A varied input that is not a real block. The page must leave the buffer untouched, as the
    // second draw reads the same bytes and has to give the same text.
    for (unsigned i = 0; i < sizeof in; ++i)
        in[i] = static_cast<std::uint8_t>(i * 13);
    const std::vector<std::uint8_t> before(in, in + sizeof in);
    const Grid a = Draw(screen, 1);
    const Grid b = Draw(screen, 1);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(std::vector<std::uint8_t>(in, in + sizeof in), before);
}

TEST_F(Gigabit, WithoutARendererNothingHappens)
{
    CUCodeDebugScreenGBE bare(nullptr, nullptr, 45);
    // The pattern shows any write to the buffer out. A screen without a renderer must not even
    // leave a request there.
    std::memset(out, 0xEE, sizeof out);
    bare.Key('R');
    EXPECT_EQ(bare.PendingKey(), 0u);
    const Grid g = Draw(bare, 1);
    EXPECT_EQ(g.Text(), std::string(25, '\n'));
    for (unsigned i = 0; i < sizeof out; ++i)
        EXPECT_EQ(out[i], 0xEE);
}

TEST_F(Gigabit, ProfilingServerAndSessionParts)
{
    CUCodeBzrxGbeDbg profiling;
    BlockBuilder b;
    const std::uint32_t items[7] = {20, 50, 2, 1000, 1000, 1000, 1000};
    for (unsigned r = 0; r < 7; ++r) {
        // A record is 36 bytes: a 32-bit item number, then min, max, mean and hits as 64-bit
        // values. Record 2 carries times but no hits, so its times must be stored as zeros.
        b.Be32(36 * r, items[r]).Be64(36 * r + 4, 11).Be64(36 * r + 12, 33).Be64(36 * r + 20, 22);
        b.Be64(36 * r + 28, r == 2 ? 0 : 5);
    }
    Load(b);
    Grid g = Draw(profiling, 1);
    ExpectRows(g, {{2, "                 GBE Profiling of BRZX SERVER  (Profiler : NONE)"},
                   {4, "                            Min (us)    Mean (us)    Max (us)        Hits"},
                   {5, "Scheduler Global           0000000000  0000000000  000000000000  000000000000"}});
    EXPECT_EQ(profiling.ServerAt(2).Min, 0u) << "a record without hits stores zeros";
    profiling.Key('+');
    EXPECT_EQ(profiling.PageNumber(), 0u) << "+ on the server part";
    profiling.Key('-');
    EXPECT_EQ(profiling.PageNumber(), 0u);
    profiling.Key(PgDn);
    EXPECT_EQ(profiling.Part(), 1u);
    Draw(profiling, 0);
    g = Draw(profiling, 0);
    ExpectRows(g, {{10, "Get Read    : First Init   0000000011  0000000022  000000000033  000000000005"}});
    ClearOut();
    profiling.Key('o');
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(OutWord(0), unsigned('o'));
    // The same key that did nothing on the server part now moves to the next page, since PgDn has
    // switched to the session part.
    profiling.Key('+');
    EXPECT_EQ(profiling.PageNumber(), 1u);
}

// ---- Audio DSP -------------------------------------------------------------

namespace {
class Adsp : public ScreenFixture {
protected:
    CUCodeDebugScreenADSP screen;
};

BlockBuilder Records(std::uint32_t kind, std::vector<std::vector<std::uint32_t>> records)
{
    BlockBuilder b;
    b.Word(0, kind);
    // A block has 16 places of 13 words (52 bytes) after the kind. Places with no record get
    // 0xFFFF as their id, so the zeros of an empty place are not taken for id 0.
    for (unsigned r = 0; r < 16; ++r) {
        const auto rec = r < records.size() ? records[r] : std::vector<std::uint32_t>{0xFFFF};
        for (unsigned w = 0; w < rec.size(); ++w)
            b.Be32(4 + 52 * r + 4 * w, rec[w]);
    }
    return b;
}
} // namespace

TEST_F(Adsp, CellsFeedsAndAnUnknownFade)
{
    screen.Key('C');
    ASSERT_EQ(screen.Category(), 0u);
    // Record 5 carries the gain 12345 in its twelfth word. Id 384 lies past the feeds of the 192
    // cells and must be dropped, as must id 192 in the next block; the check on cell 191 shows
    // that neither is forced into the last cell.
    Load(Records(1, {{5, 0xA, 0xB, 0xC, 0xD, 100, 200, 1, 1, 1, 7, 12345, 0}, {384, 9}}));
    Draw(screen, 1);
    // A second block of another kind adds to what the first one stored. The word 0xFFFFFFFE is
    // read as signed and drawn as -002, and 10 and 20 become 010>020.
    Load(Records(2, {{0, 5, 400, 1, 0x1234, 0, 2, 10, 20, 1, 0, 0xFFFFFFFE, 3}, {192, 1}}));
    const Grid g = Draw(screen, 0);
    ExpectRows(g, {{5, "ID:     005                              ID  Buf Dest       fade   mix   corr d"}});
    EXPECT_EQ(g.At(6, 42, 38), "000 yes 0x00001234 in   010>020 -002 3");
    EXPECT_EQ(g.Attr(6, 42), CScreen::color(0, 7));
    EXPECT_EQ(g.At(12, 1, 18), "Fade:             ") << "an unknown fade shows blanks";
    EXPECT_EQ(g.At(13, 9, 12), "000000012345") << "the gain stays on its own row";
    EXPECT_EQ(g.At(15, 9, 3), "---") << "feed B is absent";
    EXPECT_FALSE(screen.CellAt(191).Valid);
}

TEST_F(Adsp, CellSelectionBounds)
{
    screen.Key('c');
    screen.Key('p');
    EXPECT_EQ(screen.SelectedCell(), 0u);
    for (int i = 0; i < 10; ++i)
        screen.Key('n');
    screen.Key(PgUp);
    EXPECT_EQ(screen.SelectedCell(), 10u);
    // From cell 10 these presses would reach 310, so the selection has to stop at 191, the last
    // cell.
    for (int i = 0; i < 300; ++i)
        screen.Key('n');
    EXPECT_EQ(screen.SelectedCell(), 191u);
    EXPECT_EQ(OutWord(0), unsigned('n')) << "every key also goes to the microcode";
}

TEST_F(Adsp, CommandListsFollowTheEnd)
{
    CUCodeDebugScreenADSPCommand commands;
    BlockBuilder b;
    b.Word(0, 0xFFFFFFFF).Word(1, 2).Word(2, 0).Word(8, 25);
    // Entries of 12 bytes follow the count. Twenty fit on the screen in two columns of ten, so
    // with 25 the list starts at 25 - 20 = 5: entry 5 (0x105) is at the top left and entry 24
    // (0x118) at the bottom right.
    for (unsigned e = 0; e < 25; ++e)
        b.Be32(36 + 12 * e, 0x100 + e).U8(36 + 12 * e + 4, static_cast<std::uint8_t>(e)).U8(36 + 12 * e + 5, 3);
    Load(b);
    Grid g = Draw(commands, 1);
    EXPECT_EQ(g.At(3, 1, 12), "     105 5  ");
    EXPECT_EQ(g.At(3, 13, 11), "Mix running");
    EXPECT_EQ(g.At(12, 41, 11), "     118 24");
    // A block that is not a list leaves the lists alone; so does freezing.
    b.Word(0, 0);
    // The count changes to 1, so that accepting the block would show. It is refused first because
    // word 0 is not 0xFFFFFFFF, and then, with the marker back, because the lists are frozen.
    b.Word(8, 1);
    Load(b);
    Draw(commands, 0);
    EXPECT_EQ(commands.ListAt(0).Count, 25u);
    commands.Key('F');
    b.Word(0, 0xFFFFFFFF);
    Load(b);
    Draw(commands, 0);
    EXPECT_EQ(commands.ListAt(0).Count, 25u);
    EXPECT_TRUE(commands.Frozen());
    // Ctrl+PgUp leaves the end; Ctrl+PgDn back to it follows again.
    commands.Key(0x2112);
    EXPECT_FALSE(commands.ListAt(0).AutoFollow);
    // One step up from 5, the first entry shown while the list followed its end.
    EXPECT_EQ(commands.ListAt(0).First, 4u);
    commands.Key(0x2114);
    EXPECT_TRUE(commands.ListAt(0).AutoFollow);
    commands.Key(9);
    EXPECT_EQ(commands.Focus(), 1u);
}

TEST_F(Sdti, ResourcesTopologyAndDiscoverPages)
{
    std::vector<std::uint8_t> record(SDTI_DEBUG_BLOCK_SIZE, 0);
    auto put32 = [&record](unsigned o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            record[o + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    auto put64 = [&](unsigned o, std::uint64_t v) {
        put32(o, static_cast<std::uint32_t>(v >> 32));
        put32(o + 4, static_cast<std::uint32_t>(v));
    };
    record[0] = 1;
    put32(733, 12);
    put32(793, 34);
    // Only the low 32 bits are drawn, so the leading 1 does not appear in 0x0000ABCD.
    put64(797, 0x1'0000ABCDull);
    put32(1902, 0x17);
    put64(869, 1000); // 1,000 ticks a second: a tick is 1,000 us
    // Two ticks of 1,000 us give the 2000 shown as Min. The ticks are stored as min, max, mean,
    // while the row shows the mean before the max.
    put64(1914, 2);
    put64(1914 + 8, 9);
    put64(1914 + 16, 5);
    put64(1914 + 48, 7);
    Draw(page, 1);
    Deliver(page, record);
    Grid g = Draw(page, 1);
    ExpectRows(g, {{3, "SDTI Messages       Free : 012 - Received   : 034 - S/R : 0x0000ABCD-0x00000000"},
                   {18, "  Min 0000002000 Mean 0000005000 Max 0000009000  Count 000000000007 Source 0x17"},
                   {19, "1 Min 0000000000 Mean 0000000000 Max 0000000000  Count 000000000000"}});

    // Topology: four boxes a band, joined by lines.
    record[0] = 2;
    put32(60, 5);
    for (unsigned m = 0; m < 5; ++m) {
        put32(64 + 8 * m, m + 1);
        put32(68 + 8 * m, 1000 + m);
    }
    Deliver(page, record);
    g = Draw(page, 1);
    EXPECT_EQ(g.At(2, 33, 16), "Network topology");
    EXPECT_EQ(g.At(4, 2, 14), "SN 010000 (01)");
    EXPECT_EQ(g.At(4, 59, 14), "SN 010030 (04)");
    // The fifth machine opens a new band three rows down, at the first column. Its serial 1004 is
    // drawn as 010040.
    EXPECT_EQ(g.At(7, 2, 14), "SN 010040 (05)");
    EXPECT_NE(CScreen::getInstance().cell(4, 18).character, ' ') << "a line joins the boxes of a band";
    EXPECT_EQ(CScreen::getInstance().cell(4, 75).character, ' ') << "nothing after the last box of a band";
    EXPECT_EQ(g.At(7, 21, 10), "          ") << "no box past the last machine";

    // Network discover.
    record[0] = 4;
    // Discover entries take 12 bytes from 320, and 32 of them end at 704, where the checksum
    // starts. Sixteen go in each half of the screen, so entry 16 shares row 5 with entry 0. The
    // previous id is drawn before the id.
    put32(320, 0xA1B2C3D4);
    record[325] = 0x12; // id
    record[327] = 0x34; // previous id
    put32(328, 0xCAFEF00D);
    put32(704, 0x01020304);
    record[59] = 1;
    Deliver(page, record);
    g = Draw(page, 1);
    ExpectRows(g, {{5, "00 0xA1B2C3D4 0x0034 0x0012 0xCAFEF00D 16 0x00000000 0x0000 0x0000 0x00000000"},
                   {22, "Table checksum 0x01020304 (Valid  OK)"}});
}

TEST_F(Sdti, UserTransfersAndMessagesPages)
{
    CUCodeDebugScreenSDTIUser user;
    Draw(user, 1);
    std::vector<std::uint8_t> record(SDTI_USER_RECORD_SIZE, 0);
    record[0] = 0;
    // The bytes are not in the order drawn: state, four of pending, destination, source, two of
    // request id and then the command.
    record[1] = 0x11;
    record[5] = 0xAB; // IN pending, low byte
    record[6] = 0x22;
    record[7] = 0x33;
    record[9] = 0x44;
    record[10] = 0x55;
    record[2245 + 3] = 0x99; // broadcast 1
    // The 30 broadcasts are 32-bit values from byte 2245, six to a column, so the last one closes
    // row 25.
    record[2245 + 4 * 29 + 3] = 0x30; // broadcast 30
    Load(Chunk(record, 0, 1235));
    Draw(user, 0);
    Load(Chunk(record, 1, 1134));
    Grid g = Draw(user, 0);
    ExpectRows(g, {{3, "IN  : State 0x11 Pending 0x000000AB Cmd 0x55 Src 0x33 Dst 0x22 ReqId 0x0044"},
                   {20, "01 : 0x00000099 07 : 0x00000000 13 : 0x00000000 19 : 0x00000000 25 : 0x00000000"},
                   {25, "06 : 0x00000000 12 : 0x00000000 18 : 0x00000000 24 : 0x00000000 30 : 0x00000030"}});
    EXPECT_EQ(g.Attr(3, 1), CScreen::color(3, 0));

    record[0] = 1;
    // Messages take 5 bytes from 1597, right after the timing entries, and are numbered from 1 on
    // the screen. With 22 to a column, index 23 is the second line of the second column, drawn as
    // 24.
    const unsigned m = 1597 + 5 * 23; // message 23: row 5, second column
    record[m] = 1;
    record[m + 1] = 2;
    record[m + 2] = 3;
    record[m + 4] = 4;
    Load(Chunk(record, 0, 1235));
    Draw(user, 0);
    Load(Chunk(record, 1, 1134));
    g = Draw(user, 0);
    ExpectRows(g, {{3, "##   Src  Dst  Cmd  ReqId  ##   Src  Dst  Cmd  ReqId  ##   Src  Dst  Cmd  ReqId"},
                   {5, "02:                        24: 0x01 0x02 0x03 0x0004  46:"}});
}

TEST_F(Adsp, ProcessorPagesOfBothKinds)
{
    BlockBuilder c6713;
    c6713.Word(0, 0).U8(4, 0);
    // Twelve one-byte counters, drawn on rows 5 to 16 in stored order. The two 32-bit times follow
    // at the odd offsets 17 and 21 with the high byte first.
    for (unsigned i = 0; i < 12; ++i)
        c6713.U8(5 + i, static_cast<std::uint8_t>(i + 1));
    c6713.Be32(17, 180).Be32(21, 420);
    Load(c6713);
    Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "Audio processor debug infos"},
                   {5, "NewCCB               : 001"},
                   {16, "Overflow             : 012"},
                   {17, "Current process time : 180"},
                   {18, "Maximum process time : 420"},
                   {25, "c/C: Category"}});

    // NIOS: words as stored, the version text within its 9 bytes.
    BlockBuilder nios;
    nios.Word(0, 0).U8(4, 1);
    for (unsigned c = 0; c < 3; ++c) {
        // Each chip has a block of 183 bytes. The version takes the last nine, 174 to 182, so a
        // text that fills them has no end mark before the next chip's data.
        const unsigned o = 4 + 183 * c;
        nios.U8(o + 1, static_cast<std::uint8_t>(0x10 + c));
        nios.Text(o + 174, "V1.2.3-ABCDEF", 9); // runs into the next chip's bytes
        nios.U8(o + 6, static_cast<std::uint8_t>(c + 1)); // IDLE, low byte first as stored
    }
    Load(nios);
    g = Draw(screen, 1);
    ExpectRows(g, {{5, "                      CHIP0       CHIP1       CHIP2"},
                   {7, "Nios version        : V1.2.3-AB   V1.2.3-AB   V1.2.3-AB"},
                   {8, "Active mailbox      : 0x10        0x11        0x12"},
                   {12, "  IDLE                0x00000001  0x00000002  0x00000003"},
                   {25, "c/C: Category - PG UP/DOWN: Page"}});
    screen.Key(PgDn);
    screen.Key(PgDn);
    EXPECT_EQ(screen.NiosPage(), 2u);
    g = Draw(screen, 0);
    EXPECT_EQ(g.Row(11), "Job type Counters:");
}

}  // namespace SdtiGigabitAdspTestsCases
}  // namespace
