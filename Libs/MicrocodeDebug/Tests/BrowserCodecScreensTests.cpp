// The codec and cache screens through the browser, with the simulator's
// debug-mailbox responder stepped by hand: the input block asks for the page
// the screen shows, the simulator answers it, and the page is drawn.
#include "BrowserFixture.h"
#include "UCodeDebugScreenCodVModule.h"

#include <Sim/DebugCodecFixtures.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrowserCodecScreensTestsCases {

using namespace MicrocodeDebugTest;

namespace {
constexpr unsigned PgDn = 276;

class BrowserCodec : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        CUCodeDebugScreenCodVModule::S_ResetModuleType();
        codec.Install(*mailbox);
    }
    // Rounds (each drawn) until `done`, bounded.
    bool RoundsUntil(const std::function<bool()>& done, int limit = 30)
    {
        for (int i = 0; i < limit && !done(); ++i) {
            Round();
            Show(false);
        }
        return done();
    }
    // An input block the microcode received since the last ClearInputs.
    bool Asked(unsigned word, std::uint32_t value) const
    {
        for (const auto& input : mailbox->Inputs())
            if (Sim::DebugMailbox::Word(input, word) == value)
                return true;
        return false;
    }
    bool Shows(int row, int column, const std::string& text) const
    {
        return Grid::Snapshot().At(row, column, static_cast<int>(text.size())) == text;
    }

    Sim::DebugFixtures::CodecBoard codec;
};
} // namespace

TEST_F(BrowserCodec, ACategoryChangeAsksForTheNewSubPage)
{
    Select(0, 1, 3); // "HAL - CodV Modules", data 4
    Show(true);
    ASSERT_TRUE(RoundsUntil([&] { return Shows(5, 1, "0808 00/01"); }));
    ExpectRows(Show(false), {{3, "Ofst  M/CH 08 09 0A 0B 0C 0D 0E 0F   M/CH 08 09 0A 0B 0C 0D 0E 0F  Bookmarks"},
                             {5, "0808 00/01 00 00 00 00 00 00 00 00  01/01 00 00 00 00 00 00 00 00 >00 LCODREQ"}});
    // Statistics: the next input block asks for sub-page 1.
    mailbox->ClearInputs();
    browser->v_key('C');
    EXPECT_TRUE(RoundsUntil([&] { return Asked(1, 1); }));
    ASSERT_TRUE(RoundsUntil([&] { return Shows(6, 1, "  0   |    0  |"); }));
    ExpectRows(Show(false), {{6, "  0   |    0  |         0 |         0 |         0 |         0 |         0"}});
    // "M" on the characteristics steps the module in the simulator.
    browser->v_key('C');
    ASSERT_TRUE(RoundsUntil([&] { return Shows(3, 1, "VCodec Module #00"); }));
    mailbox->ClearInputs();
    browser->v_key('M');
    EXPECT_TRUE(RoundsUntil([&] { return codec.Module() == 1; }));
    EXPECT_TRUE(Asked(0, 1));
    ASSERT_TRUE(RoundsUntil([&] { return Shows(3, 1, "VCodec Module #01"); }));
    ExpectRows(Show(false), {{6, "Name:            'CODV'                Video Standard: 0x05"},
                             {8, "Type:            0                     Direction:      0x00"}});
}

// "HAL - CodV Channels": the microcode answers the same five pages until P
// or p turns them; the pages after a turn take the rows of those before
// (page 0's header line gone), and no row keeps an earlier address.
TEST_F(BrowserCodec, ChannelPagesStayUntilTurned)
{
    auto shown = [] { return CodecChannelRowStarts(Grid::Snapshot()); };
    Select(0, 1, 4);
    Show(true);
    ASSERT_TRUE(RoundsUntil([&] { return shown() == CodecChannelRowStarts(0); })) << Grid::Snapshot().Text();
    for (int i = 0; i < 20; ++i) {
        Round();
        Show(false);
    }
    EXPECT_EQ(shown(), CodecChannelRowStarts(0)) << "the pages stay\n" << Grid::Snapshot().Text();
    const struct {
        unsigned key;
        std::uint32_t first;
    } turns[] = {{'P', 5}, {'P', 10}, {'p', 5}, {'p', 0}, {'p', 60}, {'P', 0}};
    for (const auto& t : turns) {
        SCOPED_TRACE(std::string(1, static_cast<char>(t.key)) + " to page " + std::to_string(t.first));
        browser->v_key(static_cast<unsigned short>(t.key));
        EXPECT_TRUE(RoundsUntil([&] { return shown() == CodecChannelRowStarts(t.first); })) << Grid::Snapshot().Text();
        Round();
        Show(false);
        EXPECT_EQ(shown(), CodecChannelRowStarts(t.first)) << Grid::Snapshot().Text();
    }
}

TEST_F(BrowserCodec, CacheAndAudioCodecAnswers)
{
    Select(0, 2, 0); // "AVCore - Cache", data 12
    Show(true);
    ASSERT_TRUE(RoundsUntil([&] { return Shows(4, 16, "003072MB"); }));
    mailbox->ClearInputs();
    browser->v_key('c');
    EXPECT_TRUE(RoundsUntil([&] { return Asked(0, 33); }));
    ASSERT_TRUE(RoundsUntil([&] { return Shows(2, 1, "NEW cache statistics"); }));

    // The audio codec: a committed gain comes back in a later answer.
    Select(0, 1, 5);
    Show(true);
    ASSERT_TRUE(RoundsUntil([&] { return Shows(7, 35, "ACODEC_BOARD_OPERATING_MODE_4"); }));
    browser->v_key('C');
    browser->v_key(0x2045);
    for (int d : {0, 4, 2})
        browser->v_key(static_cast<unsigned short>('0' + d));
    mailbox->ClearInputs();
    browser->v_key(' ');
    EXPECT_TRUE(RoundsUntil([&] { return codec.InputGain(0) == 42; }));
    EXPECT_TRUE(Asked(0, 5));
    browser->v_key(0x2045);
    EXPECT_FALSE(CDebug::m_bLockedKey);
    EXPECT_TRUE(RoundsUntil([&] { return Shows(6, 1, "0000  00042"); }, 200));
}

TEST_F(BrowserCodec, ChannelTableArrivesInChunks)
{
    Select(0, 3, 1); // "Generic - Channel Manager", data 29
    Show(true);
    // Video channels 0 to 5 record (recorders 0 to 5), 6 to 11 play.
    EXPECT_TRUE(RoundsUntil([&] { return Shows(23, 9, "00 01 02 03 04 05 00 01 02 03 04 05 "); }));
    Select(0, 3, 3); // "Generic - Clip Handler", data 31
    Show(true);
    ASSERT_TRUE(RoundsUntil([&] { return Shows(20, 1, "Percent                      0"); }));
    codec.SetClipHandlerValid(false);
    Round();
    Round();
    Show(true);
    EXPECT_FALSE(Shows(20, 1, "Percent")) << "an invalid block draws nothing";
    codec.SetClipHandlerValid(true);
    mailbox->ClearInputs();
    browser->v_key(PgDn);
    EXPECT_TRUE(RoundsUntil([&] { return Asked(0, PgDn); })) << "keys go to the microcode";
}

}  // namespace BrowserCodecScreensTestsCases
}  // namespace
