// DSP effects collected and flushed per field, HD output effects written in
// place, and the DSP close requests.
#include "MailboxFixture.h"

#include <BrzDsp.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeEffects.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzDspTestsCases {

namespace {

// Gives the tests byte views of the shared window: 48 DSP records of 24 bytes from 0xB90, followed
// directly by the HD records of 20 bytes, since 0xB90 + 48 * 24 = 0x1010.
class EffectsTest : public MicrocodeTest::MailboxFixture {
protected:
    // Returns a copy, so a snapshot taken before a call stays as it was when the window changes.
    std::vector<std::uint8_t> Bytes(std::size_t from, std::size_t count)
    {
        return std::vector<std::uint8_t>(Window() + from, Window() + from + count);
    }
    std::uint8_t* Dsp(unsigned k) { return Window() + 0xB90 + 24 * k; }
    std::uint8_t* Hd(unsigned k) { return Window() + 0x1010 + 20 * k; }
};

TEST_F(EffectsTest, StartRequestIsFlushedOnceAndMarkedAgainAfterwards)
{
    // Unit 0 is built first to load the static copy from this test's window; the copy is static
    // and would otherwise carry over what an earlier test left.
    cBrzDsp dsp0(0);
    cBrzDsp dsp(5);
    dsp.StartEffect(1, 0x33);
    dsp.StartEffect(1, 0x33);
    EXPECT_EQ(cBrzDsp::S_mpDspModified_U8[5], cBrzDsp::DirtyStart | cBrzDsp::DirtyEffect);
    cBrzDsp::S_FlushComRam(board.Comram());
    EXPECT_EQ(Dsp(5)[5], 1);
    EXPECT_EQ(Dsp(5)[6], 0x33);
    EXPECT_EQ(cBrzDsp::S_mpDspModified_U8[5], 0);
    // The flush puts the start byte of the copy (24 * 5 + 5 = 125) back to 0, so an identical
    // request later counts as a change again.
    EXPECT_EQ(cBrzDsp::S_mpDspEffectBuffer_X[24 * 5 + 5], 0);
    Dsp(5)[5] = 0; // the microcode took the request
    dsp.StartEffect(1, 0x33);
    // The effect 0x33 is still in the copy, so only the start field becomes dirty this time.
    EXPECT_EQ(cBrzDsp::S_mpDspModified_U8[5], cBrzDsp::DirtyStart);
    cBrzDsp::S_FlushComRam(board.Comram());
    EXPECT_EQ(Dsp(5)[5], 1);
    dsp.StartEffect(0, 0x33);
    cBrzDsp::S_FlushComRam(board.Comram());
    EXPECT_EQ(Dsp(5)[5], 2);
}

TEST_F(EffectsTest, FlushWritesOnlyTheDirtyFields)
{
    for (std::size_t i = 0; i < 48 * 24; ++i)
        Window()[0xB90 + i] = static_cast<std::uint8_t>(i * 7 + 1);
    cBrzDsp dsp0(0); // loads the copy from the shared records
    cBrzDsp dsp3(3), dsp47(47);
    const std::vector<std::uint8_t> before = Bytes(0xB90, 48 * 24);
    // The values already held mark nothing.
    const std::uint8_t* held = Dsp(3);
    // The two slide bytes are joined low byte first. For unit 3 the pattern gives 0xF9 at offset
    // 72 and 0x00 at 73, so the value passed is 0x00F9.
    dsp3.DefSlide(static_cast<unsigned short>(held[0] | held[1] << 8), held[4]);
    EXPECT_EQ(cBrzDsp::S_mpDspModified_U8[3], 0);
    cBrzDsp::S_FlushComRam(board.Comram());
    EXPECT_EQ(Bytes(0xB90, 48 * 24), before);

    dsp3.DefSlide(0x1234, held[4]);
    dsp47.Slide(0xBEEF);
    std::memset(Window() + 0xB90 + 24 * 10, 0xEE, 24); // microcode's own change elsewhere
    // Taken after the 0xEE fill and before the flush: a flush that wrote whole records from the
    // copy would undo the fill and fail the comparison.
    std::vector<std::uint8_t> expected = Bytes(0xB90, 48 * 24);
    expected[24 * 3 + 0] = 0x34;
    expected[24 * 3 + 1] = 0x12;
    expected[24 * 47 + 2] = 0xEF;
    expected[24 * 47 + 3] = 0xBE;
    cBrzDsp::S_FlushComRam(board.Comram());
    EXPECT_EQ(Bytes(0xB90, 48 * 24), expected);
    cBrzDsp::S_FlushComRam(nullptr); // no window: nothing to do
}

TEST_F(EffectsTest, OutOfRangeUnitsStayInert)
{
    cBrzDsp dsp0(0);
    std::vector<std::uint8_t> copy(cBrzDsp::S_mpDspEffectBuffer_X, cBrzDsp::S_mpDspEffectBuffer_X + 48 * 24);
    MicrocodeTest::DrainLog();
    // 48 and 32 are the first numbers past the last units, 47 and 31.
    cBrzDsp dsp(48);
    cBrzHdEffect hd(32);
    EXPECT_TRUE(dsp.IsInert());
    EXPECT_TRUE(hd.IsInert());
    const auto window = Bytes(0, 0x8000);
    dsp.StartEffect(1, 1);
    dsp.DefSlide(1, 1);
    dsp.Slide(9);
    dsp.PrepareDspClosure(0, 1, 1);
    EXPECT_FALSE(dsp.CloseDsp(1, 1));
    hd.Enable(1, 1);
    hd.Mode(tBrzHdEffectMode(0));
    hd.Slide(3, VIDEO_FX_MIX(1));
    hd.BorderWidth(20, 20);
    hd.BorderColor(1, 2, 3);
    EXPECT_EQ(Bytes(0, 0x8000), window);
    EXPECT_EQ(std::vector<std::uint8_t>(cBrzDsp::S_mpDspEffectBuffer_X, cBrzDsp::S_mpDspEffectBuffer_X + 48 * 24),
              copy);
    int faults = 0;
    for (auto& [channel, text] : MicrocodeTest::DrainLog())
        if (channel == 185 && (text.rfind("BrzDrv (cBrzDsp - line", 0) == 0 ||
                               text.rfind("BrzDrv (cBrzHdEffect - line", 0) == 0))
            ++faults;
    EXPECT_EQ(faults, 2);
}

TEST_F(EffectsTest, CloseRequestsReachTheMicrocodeInTheirLayout)
{
    std::vector<std::uint8_t> recorded;
    board.SetCommandHandler(68, [&](std::size_t, const std::vector<std::uint8_t>& posted) {
        recorded = posted;
        return Sim::Board::Reply{};
    });
    board.Start();
    cBrzDsp dsp0(0);
    cBrzDsp dsp(9);
    ASSERT_TRUE(dsp.CloseDsp(0x105, -1));
    // The handler writes the vector while the board runs, so it is read under the handler lock.
    const std::vector<std::uint8_t> seen = board.UnderHandlerLock([&] { return recorded; });
    ASSERT_EQ(seen.size(), 256u);
    // Byte 4 is the count, followed by three arrays of 48 bytes at 5, 53 and 101. The arguments
    // are cut to their low byte: 0x105 becomes 0x05 and -1 becomes 0xFF.
    EXPECT_EQ(seen[4], 1);
    EXPECT_EQ(seen[5], 9);
    EXPECT_EQ(seen[53], 0x05);
    EXPECT_EQ(seen[101], 0xFF);

    dsp.PrepareDspClosure(47, 2, 3);
    // The count follows from the highest index, 47 + 1, while the unit byte holds the object's own
    // number, 9.
    EXPECT_EQ(Window()[4], 48);
    EXPECT_EQ(Window()[5 + 47], 9);
    EXPECT_EQ(Window()[53 + 47], 2);
    EXPECT_EQ(Window()[101 + 47], 3);
    const auto mailbox = Bytes(0, 256);
    // Index 48 would land on byte 5 + 48 = 53, the start of the next array, so it must write
    // nothing.
    dsp.PrepareDspClosure(48, 7, 7);
    EXPECT_EQ(Bytes(0, 256), mailbox);
}

TEST_F(EffectsTest, HdEffectWritesItsRecord)
{
    // The widths are set before construction because the constructor takes them over from the
    // record, whereas it replaces the mode byte.
    Hd(4)[6] = 20;
    Hd(4)[7] = 30;
    Hd(4)[2] = 0x55;
    cBrzHdEffect hd(4);
    EXPECT_EQ(Hd(4)[2], 7); // mode 3
    EXPECT_EQ(hd.LastBorderWidth(0), 20);
    EXPECT_EQ(hd.LastBorderWidth(1), 30);
    EXPECT_EQ(Bytes(0x1010 + 80 + 8, 4), (std::vector<std::uint8_t>{0x80, 0x80, 0xE0, 0x00}));

    hd.Slide(2000, VIDEO_FX_MIX(3));
    // The slide is limited to 1024 (0x400) and the mix sits above it from bit 12: 3 << 12 | 0x400
    // = 0x3400.
    EXPECT_EQ(Hd(4)[4] | Hd(4)[5] << 8, 0x3400);
    EXPECT_EQ(hd.LastSlide(), 1024);
    hd.BorderWidth(2, 70);
    EXPECT_EQ(Hd(4)[6], 8);
    EXPECT_EQ(Hd(4)[7], 58);
    hd.Swap(0x0102);
    EXPECT_EQ(Hd(4)[3], 2);
    EXPECT_EQ(hd.LastSwap(), 0x0102);
    hd.WallColor(1, 2, 3);
    hd.Mix2Color(0xA, 0xB, 0xC);
    EXPECT_EQ(Bytes(0x1010 + 80 + 12, 8), (std::vector<std::uint8_t>{3, 2, 1, 0, 0xC, 0xB, 0xA, 0}));

    const std::uint8_t codes[] = {1, 5, 3, 7, 6, 4, 2};
    for (unsigned m = 0; m < 7; ++m) {
        hd.Mode(tBrzHdEffectMode(m));
        EXPECT_EQ(Hd(4)[2], codes[m]) << m;
    }
    // A mode past the table is remembered, but the record keeps code 2 of mode 6.
    hd.Mode(tBrzHdEffectMode(7));
    EXPECT_EQ(hd.LastMode(), tBrzHdEffectMode(7));
    EXPECT_EQ(Hd(4)[2], 2);
}

TEST_F(EffectsTest, EnableIsAnsweredByTheMicrocode)
{
    // The board is not started, so the request stays pending at 0xFF until RespondOnce answers it.
    Sim::Microcode microcode(board);
    auto peer = Sim::HdEffectPeer::Attach(microcode);
    cBrzHdEffect hd(31);
    hd.Enable(0, 5);
    EXPECT_EQ(Hd(31)[0], 2);
    EXPECT_EQ(hd.EnableSt(), 0xFF);
    board.RespondOnce();
    EXPECT_EQ(hd.EnableSt(), 0);
    EXPECT_EQ(peer->Answered(), 1u);
    hd.Enable(1, 1);
    EXPECT_EQ(Hd(31)[0], 3);
}

} // namespace

}  // namespace BrzDspTestsCases
}  // namespace
