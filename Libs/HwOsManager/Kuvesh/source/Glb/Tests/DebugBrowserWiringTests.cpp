// The hub and the microcode debug browser: the browser is built on the
// debug areas of the hub's shared RAM, the background task polls the debug
// mailbox every 5 fields only while a microcode screen is selected, and
// deleting the hub frees the browser's registry slots.
#include "ProbeHub.h"

#include <Debug.h>
#include <HwOsBase/GlobalReference.h>
#include <Sim/DebugMailbox.h>
#include <UCodeDebugBrowser.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugBrowserWiringTestsCases {

using HubTest::ProbeFixture;
using HubTest::ProbeHub;
using HubTest::Selection;

namespace {

constexpr std::size_t MailboxOffset = 0x78F8;

std::uint32_t MailboxWord(Sim::Board& board, unsigned word)
{
    auto* at = reinterpret_cast<std::uint8_t*>(board.Comram()) + MailboxOffset + 4 * word;
    return __builtin_bswap32(std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(at)).load());
}

void SetMailboxWord(Sim::Board& board, unsigned word, std::uint32_t value)
{
    auto* at = reinterpret_cast<std::uint8_t*>(board.Comram()) + MailboxOffset + 4 * word;
    std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(at)).store(__builtin_bswap32(value));
}

} // namespace

class DebugBrowserWiring : public ProbeFixture {};

TEST_F(DebugBrowserWiring, BrowserSitsOnTheSharedRamDebugAreas)
{
    ProbeHub& h = BuildProbe();
    CUCodeDebugBrowser* browser = h.m_pUCodeDebugBrowser_O;
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(h.ComRam(), nullptr);
    const auto* base = reinterpret_cast<const volatile std::uint8_t*>(h.ComRam());
    const UCODE_DEBUG_BROWSER_INIT_PARAMS& p = browser->InitParams();
    EXPECT_EQ(reinterpret_cast<const volatile std::uint8_t*>(p.pMailbox), base + 0x78F8);
    EXPECT_EQ(reinterpret_cast<const volatile std::uint8_t*>(p.pOsInfos), base + 0x6AE4);
    EXPECT_EQ(static_cast<const volatile std::uint8_t*>(p.pGbeArea), base + 0x3CE4);
    EXPECT_EQ(reinterpret_cast<const volatile std::uint8_t*>(p.pSdtiInfos), base + 0x1290);
    EXPECT_EQ(static_cast<const volatile std::uint8_t*>(p.pSdtiQueues), base + 0x4CE4);
    EXPECT_EQ(p.pDisk, h.BrzDisk());
    // The one gigabit page renderer, created with the gigabit module.
    ASSERT_NE(h.m_pBrzPgGbe_O, nullptr);
    EXPECT_NE(h.m_pBrzGbe_O, nullptr);
    EXPECT_EQ(p.pGbeRenderer, h.m_pBrzPgGbe_O);
    unsigned standard = 0;
    GL_pConfig_O->GetParamValue(CFG_PARAM_VIDEO_STANDARD, standard);
    EXPECT_EQ(p.RateFlag, standard != 0 ? 1u : 0u);
}

TEST_F(DebugBrowserWiring, MailboxIsPolledEveryFiveFieldsWhileAMicrocodeScreenIsSelected)
{
    ProbeHub& h = BuildProbe();
    ASSERT_NE(h.m_pUCodeDebugBrowser_O, nullptr);
    Selection keep;
    Selection::Select(false, 0, 0, 0);
    h.bgTask();

    // The microcode's side, stepped by hand: it answers data id 0 whenever
    // the mailbox is armed. A poll of the browser takes the answer and arms
    // the mailbox again (word 1 back to -1).
    Sim::DebugMailbox responder(board, false);
    Sim::DebugFixtures::Install(responder);
    SetMailboxWord(board, 0, 0);
    SetMailboxWord(board, 1, 0xFFFFFFFFu);

    struct Row {
        const char* what;
        bool on;
        unsigned type, category, number;
        unsigned fields; // fields gone by before the pass
        bool polls;
    } const rows[] = {
        {"microcode page, 5 fields on", true, 0, 2, 1, 5, true},
        {"microcode page, same field", true, 0, 2, 1, 0, false},
        {"microcode page, 5 more fields", true, 0, 2, 1, 5, true},
        {"gigabit page", true, 7, 3, 2, 5, true},
        {"hub's syslog page", true, 0, 15, 1, 5, false},
        {"hub's performance page", true, 0, 15, 14, 5, false},
        {"console shows no screen", false, 7, 3, 2, 5, false},
        {"base's data save group page", true, 1, 15, 7, 5, false},
        {"back on a microcode page", true, 0, 0, 0, 10, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Selection::Select(r.on, r.type, r.category, r.number);
        responder.Poll(); // answers only an armed mailbox
        ASSERT_EQ(MailboxWord(board, 1), 0u) << "the microcode's answer is waiting";
        const unsigned answers = responder.Answers();
        GlobalReference.fetch_add(r.fields);
        h.bgTask();
        EXPECT_EQ(MailboxWord(board, 1) == 0xFFFFFFFFu, r.polls)
            << "field " << GlobalReference.load() << ", words " << MailboxWord(board, 0) << " " << MailboxWord(board, 1);
        if (r.polls) {
            EXPECT_EQ(MailboxWord(board, 0), 0u) << "the browser asks for the same data again";
        }
        EXPECT_EQ(responder.Answers(), answers);
    }
    Selection::Select(false, 0, 0, 0);
    h.bgTask();
}

TEST_F(DebugBrowserWiring, DeletingTheHubFreesTheBrowsersRegistrySlots)
{
    ProbeHub& h = BuildProbe();
    CUCodeDebugBrowser* browser = h.m_pUCodeDebugBrowser_O;
    ASSERT_NE(browser, nullptr);
    std::vector<UCODE_DEBUG_BROWSER_ITEM> held;
    for (const UCODE_DEBUG_BROWSER_ITEM& row : CUCodeDebugBrowser::GetDebugableItems())
        if (CDebug::Screen(row.Type, row.Category, row.Number) == browser)
            held.push_back(row);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(CDebug::Screen(0, 0, 0), browser);

    hub->stopIntr();
    hub.reset();
    for (const UCODE_DEBUG_BROWSER_ITEM& row : held)
        EXPECT_EQ(CDebug::Screen(row.Type, row.Category, row.Number), nullptr) << row.Title;
}

}  // namespace DebugBrowserWiringTestsCases
}  // namespace
