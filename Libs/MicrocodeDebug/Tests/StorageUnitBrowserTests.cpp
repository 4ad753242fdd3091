// The storage-unit screen through the browser: created for screen id 3 when
// the hardware description has the storage unit, drawn once the simulated
// microcode answers data id 3, whose provider answers by storage model.
#include "BrowserFixture.h"
#include "StorageUnitTestSupport.h"
#include "UCodeDebugScreenStorage.h"

#include <ParameterStore/Config.h>
#include <Sim/DebugFixturesStorageUnit.h>
#include <Sim/ServerConfiguration.h>

#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StorageUnitBrowserTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Swaps the global configuration for one with the storage unit, serves the unit from a simulated
// board and binds a snapshot of it to the screens. The tests rely on GL_pConfig_O, the model
// source and the bound snapshot, all shared state outside the fixture, so TearDown has to put each
// of them back.
class StorageUnitBrowser : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        before = GL_pConfig_O;
        config.SetHardware(Sim::ServerFixtures::WzZubHardware());
        GL_pConfig_O = &config;
        // Emptied first because assigning from make_unique would construct the new browser while
        // the old one still existed.
        browser.reset();
        browser = std::make_unique<CUCodeDebugBrowser>(&params);
        // The lambda asks for the model when it is called, so a later change of GL_pConfig_O also
        // changes the answer.
        Sim::DebugFixtures::SetStorageModelSource([] { return CUCodeDebugBrowser::StorageModel(); });
        Sim::DebugFixtures::Install(*mailbox);
        ASSERT_GT(board.Start(), 0);
        // Needs the started board, since its endpoint is passed to the constructor.
        system = std::make_unique<StorageUnit::System>(board.Endpoint());
        IYQ4DebugScreen::BindSnapshot(system.get());
    }
    void TearDown() override
    {
        // Unbound here because system is a member and is destroyed only after TearDown, which
        // would leave the screens a dangling pointer.
        IYQ4DebugScreen::BindSnapshot(nullptr);
        Sim::DebugFixtures::SetStorageModelSource(nullptr);
        BrowserFixture::TearDown();
        GL_pConfig_O = before;
    }
    const UCODE_DEBUG_BROWSER_ITEM& StorageRow()
    {
        // Static, so that the returned reference stays valid after the call.
        static const auto items = CUCodeDebugBrowser::GetDebugableItems();
        for (const auto& item : items)
            if (item.ScreenId == 3)
                return item;
        throw std::runtime_error("no row for screen id 3");
    }

    CConfig config;
    CConfig* before = nullptr;
    Sim::PeerBoards::StorageUnitBoard board;
    std::unique_ptr<StorageUnit::System> system;
};
} // namespace

TEST_F(StorageUnitBrowser, ScreenIdThreeIsTheStorageUnitsWithStorageModelTwoOnly)
{
    EXPECT_EQ(CUCodeDebugBrowser::StorageModel(), 2);
    std::unique_ptr<CUCodeDebugScreen> unit(browser->CreateInterpreter(3));
    EXPECT_NE(dynamic_cast<YQ4DebugScreen*>(unit.get()), nullptr);
    // The first screen is destroyed while the configuration it was created under is still in
    // force.
    unit.reset();
    GL_pConfig_O = before;
    std::unique_ptr<CUCodeDebugScreen> internal(browser->CreateInterpreter(3));
    EXPECT_NE(dynamic_cast<CUCodeDebugScreenStorage*>(internal.get()), nullptr);
    EXPECT_EQ(dynamic_cast<YQ4DebugScreen*>(internal.get()), nullptr);
}

TEST_F(StorageUnitBrowser, TheStoragePagesShowOnceTheMicrocodeAnswersDataIdThree)
{
    StorageUnit::FixedUnit(board);
    system->RefreshData();
    const auto& row = StorageRow();
    EXPECT_STREQ(row.Title, "HAL - Storage");
    EXPECT_EQ(row.DataId, 3);
    Select(row.Type, row.Category, row.Number);
    // Nothing has been answered yet, so the page can only show that it waits for data id 3; the
    // two rounds below let the answer arrive.
    ExpectRows(Show(true), {{13, "WAITING DATAS (ID=0x3)"}});
    Round();
    Round();
    Grid g = Show(false);
    ExpectRows(g, {{3, " Key summary info"}, {25, "YQ4 Version 01.02.03.rc1"}});

    // The hardware page shows the microcode's words as they stand.
    CUCodeDebugScreen::S_Instance(3)->Key(YQ4DebugScreen::KeyPageUp);
    g = Show(true);
    ExpectRows(g, {{7, " KJ4 SFP 0 0x00000000 0x00000000 0x00000000 0x0001A2C4 0x00000000 0x00000001"},
                   {13, "  Pending 0 - Free 64"}});
}

TEST(StorageDebugProvider, AnswersByStorageModel)
{
    int model = 2;
    const auto provider = Sim::DebugFixtures::StorageDebugProvider(
        [&] { return model; }, Sim::DebugMailbox::FixedBlock(std::vector<std::uint8_t>(8, 0xAA)));
    Sim::DebugMailbox::Input input{};
    Sim::DebugMailbox::Block block{};
    ASSERT_TRUE(provider(input, block));
    const auto words = Sim::DebugFixtures::StorageUnitDebugWords();
    for (unsigned i = 0; i < words.size(); ++i) {
        std::uint32_t word;
        // Copied bytewise because the block is a byte buffer; word i starts at byte 4 * i.
        std::memcpy(&word, block.data() + 4 * i, sizeof word);
        EXPECT_EQ(word, words[i]) << "host order, word " << i;
    }
    model = 1;
    // Cleared so that the 0xAA bytes checked next can come only from the second answer; bytes 0
    // and 7 are the ends of the eight-byte fixed block.
    block.fill(0);
    ASSERT_TRUE(provider(input, block));
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(block[7], 0xAA);
}

}  // namespace StorageUnitBrowserTestsCases
}  // namespace
