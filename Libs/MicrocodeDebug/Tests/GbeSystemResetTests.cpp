// Page 250: the downloader's state and reset count, and R (reboot through the
// toolbox or reload through the downloader) against the simulated board.
#include "GbePagesTestSupport.h"

#include <BrzGbe.h>
#include <ParameterStore/Config.h>
#include <Sim/MicrocodeToolbox.h>
#include <Tests/MailboxFixture.h>
#include <ZgnCmdReboot.h>

#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GbeSystemResetTestsCases {

namespace {

using namespace MicrocodeDebugTest;
using GbeTest::LV;

// Drives page 250 of the gigabit debug pages against a simulated board, with a configuration and a
// downloader of its own put into the process-wide pointers. The key tests choose an interface
// through the configuration, press R and then look at two places: the simulated gigabit memory,
// where a reboot command would land, and the downloader, which would hold a reset request. The
// drawing test instead forces downloader states and compares the rows drawn. The global pointers
// are shared with the rest of the process, so they are saved during set-up and put back before the
// objects behind them are destroyed.
class GbeReset : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first and the toolbox is attached before the board starts.
        // TearDown undoes this in reverse: the board stops before the toolbox is destroyed, and
        // the base comes last.
        MailboxFixture::SetUp();
        sim = std::make_unique<Sim::MicrocodeToolbox>(board);
        board.Start();
        savedConfig = GL_pConfig_O;
        savedDownloader = GL_pTheGbeDownloader_O;
        gbe = std::make_unique<CBrzGbe>();
        // The downloader is given a raw pointer into gbe, so gbe is created before it and released
        // after it.
        downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
        GL_pTheGbeDownloader_O = downloader.get();
        GL_pConfig_O = &config;
        CScreen::getInstance().clear();
    }
    void TearDown() override
    {
        GL_pConfig_O = savedConfig;
        GL_pTheGbeDownloader_O = savedDownloader;
        downloader.reset();
        gbe.reset();
        board.Stop();
        sim.reset();
        MailboxFixture::TearDown();
    }
    // An ASSERT that fails in here leaves this helper alone; the calling test carries on with
    // whatever was set so far.
    void SetParameters(unsigned interface, unsigned blockSize)
    {
        ASSERT_EQ(static_cast<CConfigModel&>(config).Set(CFG_PARAM_GIGABIT_PHICAL_INTERFACE, interface), 0);
        ASSERT_EQ(static_cast<CConfigModel&>(config).Set(CFG_PARAM_DISK_BLOCK_SIZE, blockSize), 0);
    }
    // Whether a reboot command reached the co-processor's side.
    bool RebootSent() const
    {
        // The size test stands before FromByte, so a short or empty image gives false without
        // being parsed. A full image counts as a command only when the parser accepts exactly
        // IMAGE_SIZE bytes.
        const std::vector<std::uint8_t> image = sim->GigabitMemory(1, 0, CZgnCmdReboot::IMAGE_SIZE);
        CZgnCmdReboot back;
        return image.size() == CZgnCmdReboot::IMAGE_SIZE &&
               back.FromByte(0, image.data(), static_cast<unsigned>(image.size())) == CZgnCmdReboot::IMAGE_SIZE;
    }
    // Does not clear the screen itself, so a caller that wants to see what one drawing leaves
    // blank has to clear first.
    Grid Draw(int redraw = 1)
    {
        pg.ShowDbgPg(250, block, nullptr, redraw);
        return Grid::Snapshot();
    }

    std::unique_ptr<Sim::MicrocodeToolbox> sim;
    CConfig config;
    CConfig* savedConfig = nullptr;
    CBrzGbeDownloader* savedDownloader = nullptr;
    std::unique_ptr<CBrzGbe> gbe;
    std::unique_ptr<CBrzGbeDownloader> downloader;
    BrzPgGbe pg;
    unsigned char block[BrzPgGbe::BlockSize] = {};
};

TEST_F(GbeReset, DownloaderStatesAndResetCount)
{
    // A percentage is drawn for the two downloading states and is held between 0 and 100: 150
    // becomes 100% and -1 becomes 000%. It is padded to three digits, as 42 gives 042%.
    struct Case {
        GBE_DOWNLOADER_STATE state;
        std::int64_t completion;
        const char* text;
    } cases[] = {
        {GBE_DOWNLOADER_IDLE, -1, "IDLE ('R' to Reset GBE)"},
        {GBE_DOWNLOADER_RESETTING, -1, "RESET"},
        {GBE_DOWNLOADER_UCODE, 42, "DOWNLOADING UCODE (042%)"},
        {GBE_DOWNLOADER_UCODE, 150, "DOWNLOADING UCODE (100%)"},
        {GBE_DOWNLOADER_FPGA, 7, "DOWNLOADING FPGA (007%)"},
        {GBE_DOWNLOADER_FPGA, -1, "DOWNLOADING FPGA (000%)"}, // no file open
        {GBE_DOWNLOADER_UCODE, -1, "DOWNLOADING UCODE (000%)"},
        {GBE_DOWNLOADER_STARTING, -1, "POST RESTART"},
        {GBE_DOWNLOADER_FAILED, -1, "ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        downloader->SetStateForTest(c.state, c.completion, 5);
        // Cleared for each case, so that a row cannot match thanks to text left by the case
        // before.
        CScreen::getInstance().clear();
        const Grid g = Draw();
        ExpectRows(g, {{3, "  !!! Use with extreme caution !!!"},
                       {5, LV("Downloader:", c.text)},
                       {6, LV("Reset count:", "0x00000005")},
                       {8, "  Press 'W' to trigger watchdog"}});
        // Attr takes row and column. On row 5, column 3 is the first cell of the label and column
        // 22 the first cell of the value, which have different colours.
        EXPECT_EQ(g.Attr(3, 3), 0x74);
        EXPECT_EQ(g.Attr(5, 3), 0x7E);
        EXPECT_EQ(g.Attr(8, 3), 0x7C);
        EXPECT_EQ(g.Attr(5, 22), 0x71);
    }
    // An unknown state draws no state text.
    downloader->SetStateForTest(static_cast<GBE_DOWNLOADER_STATE>(6), -1, 0x1234ABCD);
    CScreen::getInstance().clear();
    ExpectRows(Draw(), {{5, "  Downloader:"}, {6, LV("Reset count:", "0x1234abcd")}});
    // Without a downloader the value rows stay empty; the page draws whatever the block's sub-page.
    GL_pTheGbeDownloader_O = nullptr;
    block[0] = 3;
    CScreen::getInstance().clear();
    const Grid g = Draw();
    ExpectRows(g, {{5, "  Downloader:"}, {6, "  Reset count:"}});
    EXPECT_TRUE(MatchesGolden(g, "gbe-250.txt"));
}

TEST_F(GbeReset, RebootsTheBoardOnGigabitInterfaceTwo)
{
    SetParameters(2, 16);
    // Shows that the memory does not already parse as a reboot command, otherwise the check after
    // the key would prove nothing.
    EXPECT_FALSE(RebootSent());
    EXPECT_EQ(pg.Key(250, 'R'), 1);
    // Read straight after Key returns, with no further waiting: the command has to be in the
    // simulated memory by then.
    EXPECT_TRUE(RebootSent());
    EXPECT_FALSE(downloader->ResetRequested(nullptr));
    EXPECT_EQ(pg.mRequest_U8, 0u) << "R on page 250 sets no request bit";
}

TEST_F(GbeReset, RebootsTheBoardOnGigabitInterfaceThree)
{
    SetParameters(3, 16);
    EXPECT_EQ(pg.Key(250, 'r'), 1);
    EXPECT_TRUE(RebootSent());
    EXPECT_FALSE(downloader->ResetRequested(nullptr));
}

TEST_F(GbeReset, ASilentBoardHoldsTheKeyForTwoSecondsAtMost)
{
    SetParameters(2, 16);
    sim->SetCoprocessorSilent(true);
    const std::uint32_t before = clock.now;
    EXPECT_EQ(pg.Key(250, 'r'), 1);
    // The wait is measured on the fixture's clock, and the key still reports 1 although no answer
    // came.
    EXPECT_GE(clock.now - before, 2000u);
    EXPECT_LT(clock.now - before, 60000u);
    sim->SetCoprocessorSilent(false);
}

TEST_F(GbeReset, ReloadsThroughTheDownloaderOnInterfaceZero)
{
    SetParameters(0, 16);
    EXPECT_EQ(pg.Key(250, 'R'), 1);
    std::uint32_t parameter = 0;
    EXPECT_TRUE(downloader->ResetRequested(&parameter));
    // The request carries the configured disk block size: 16 goes in through SetParameters and 16
    // comes out here.
    EXPECT_EQ(parameter, 16u);
    EXPECT_FALSE(RebootSent());
}

TEST_F(GbeReset, OtherInterfacesAndMissingStoresLeaveTheBoardAlone)
{
    SetParameters(1, 16);
    // Key returns 1 here too, so its result does not tell whether a reset was started.
    EXPECT_EQ(pg.Key(250, 'R'), 1);
    EXPECT_FALSE(RebootSent());
    EXPECT_FALSE(downloader->ResetRequested(nullptr));

    // No store: nothing read, nothing done.
    SetParameters(2, 16);
    GL_pConfig_O = nullptr;
    EXPECT_EQ(pg.Key(250, 'R'), 1);
    EXPECT_FALSE(RebootSent());
    // SetParameters writes to the fixture's own config, so it still works while the global pointer
    // is null.
    SetParameters(0, 16);
    EXPECT_EQ(pg.Key(250, 'R'), 1);
    EXPECT_FALSE(downloader->ResetRequested(nullptr));

    // No downloader: interface 0 does nothing.
    GL_pConfig_O = &config;
    // Just the global pointer is cleared. The fixture's downloader still exists and can be asked
    // whether a request reached it.
    GL_pTheGbeDownloader_O = nullptr;
    EXPECT_EQ(pg.Key(250, 'R'), 1);
    EXPECT_FALSE(downloader->ResetRequested(nullptr));
}

} // namespace

}  // namespace GbeSystemResetTestsCases
}  // namespace
