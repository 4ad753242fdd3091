// The browser over the real shared RAM front end on the board simulator,
// with the simulator's debug-mailbox responder stepped by hand.
#include "BrowserFixture.h"
#include "UCodeDebugScreenHAL.h"
#include "UCodeDebugScreenLogs.h"
#include "UCodeDebugScreenKj3pSwitch.h"
#include "UCodeDebugScreenStorage.h"
#include "UCodeDebugScreenPriority.h"
#include "UCodeDebugScreenSDTI.h"

#include <BrzPgGbe.h>

#include <Debug.h>
#include <Sim/DebugMailbox.h>
#include <Tests/MailboxFixture.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrowserTestsCases {

using namespace MicrocodeDebugTest;

namespace {
class Browser : public BrowserFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it creates the board, the browser and the mailbox that the next
        // line fills with answers.
        BrowserFixture::SetUp();
        Sim::DebugFixtures::Install(*mailbox);
    }
};

// The least a CDebug needs to be created, used to hold screen slots that do not belong to the
// browser.
class OtherOwner : public CDebug {
public:
    void v_key(unsigned short) override {}
    void v_debugScreen(bool) override {}
};
} // namespace

// Walks through one full exchange. Mailbox word 0 holds the id the browser asks for and word 1 the
// id the microcode has answered, with all ones meaning no answer yet.
TEST_F(Browser, WaitsThenDrawsAndReArmsTheMailbox)
{
    Select(0, 1, 0); // "HAL - Misc", data 1
    ExpectRows(Show(true), {{13, "WAITING DATAS (ID=0x1)"}});
    PollBrowser(); // the answer word names another id: re-armed only
    EXPECT_EQ(MailboxWord(0), 1u);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu);
    PollBrowser(); // not answered yet: nothing changes
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0x1)"}});

    // Only the simulator writes the answer id. The browser has not polled yet, so word 1 can be
    // seen before it is re-armed.
    ASSERT_TRUE(mailbox->Poll());
    EXPECT_EQ(MailboxWord(1), 1u);
    PollBrowser();
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);
    EXPECT_EQ(MailboxWord(0), 1u);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu) << "re-armed after the copy";
    Grid g = Show(false);
    ExpectRows(g, {{3, "System Interrupts (timings unit: micro-seconds)"},
                   {8, " FIELD 00180000/00180000 00019990/00020010 00000003/00000012 00000000"}});
    // This is the screen id, not the data id. They are both 1 for this row but differ for others.
    EXPECT_EQ(browser->LastShownScreen(), 1);

    // Nothing new: a display call with full false draws nothing.
    CScreen::getInstance().clear();
    ExpectRows(Show(false), {{3, ""}, {8, ""}});
}

// Data that arrived for the previous screen must never be drawn as the new screen's, so the
// waiting text stays until id 13 itself is answered.
TEST_F(Browser, SwitchingScreensWaitsForTheNewIdAndDrawsFromScratch)
{
    Select(0, 1, 0);
    Show(true);
    // Two rounds are needed: the first poll finds another id and only arms the mailbox with 1, the
    // second receives the data.
    Round();
    Round();
    Show(false);
    Select(0, 2, 1); // "AVCore - Data Transfers Sched", data 13
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0xd)"}});
    Round(); // the answer was for 1: re-armed with 13
    EXPECT_EQ(MailboxWord(0), 13u);
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0xd)"}});
    Round();
    const Grid g = Show(false);
    ExpectRows(g, {{3, "Statistics ('r' to reset)"}, {13, "SITE DIR   CURRENT  MIN      MEAN     MAX"}});
    // Data id 13 is drawn by screen id 17.
    EXPECT_EQ(browser->LastShownScreen(), 17);
}

TEST_F(Browser, ScreensWithoutMailboxDataRedrawAtEveryCall)
{
    // An empty marker means that only the absence of the waiting text is checked for that screen.
    for (auto [type, category, number, marker] :
         {std::tuple{0u, 1u, 8u, "COMRAM contents"}, std::tuple{0u, 15u, 15u, ""}, std::tuple{0u, 1u, 9u, ""},
          std::tuple{0u, 1u, 12u, " No Switch detected"}}) {
        Select(type, category, number);
        const Grid first = Show(false);
        EXPECT_EQ(first.Text().find("WAITING DATAS"), std::string::npos) << number;
        if (marker[0] != '\0') {
            EXPECT_NE(first.Text().find(marker), std::string::npos) << number;
        }
    }
    Select(0, 1, 8);
    Show(false);
    // Changes the shared RAM directly, with no poll in between, so the next drawing can show the
    // new byte only by reading the memory again.
    base[0x10] = 0xAB;
    const Grid g = Show(false);
    EXPECT_EQ(g.At(5, 3, 10), "0x00000000");
    // Row 6 is the second line of 16 bytes, from offset 0x10. Eleven characters of address and
    // space are skipped, and 16 two-digit bytes with 15 spaces make the 47 compared.
    EXPECT_EQ(g.At(6, 3, 58).substr(11, 47), "AB 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(Browser, UnansweredIdKeepsWaiting)
{
    Select(0, 2, 0); // "AVCore - Cache", data 12: the simulator stays silent
    mailbox->SetFault(12, Sim::DebugMailbox::Fault::Silent);
    Show(true);
    for (int i = 0; i < 5; ++i)
        Round();
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0xc)"}});
    // Id 1 is normally answered, so it is silenced as well. Selecting it while 12 is still pending
    // must move the waiting text to the new id.
    mailbox->SetFault(1, Sim::DebugMailbox::Fault::Silent);
    Select(0, 1, 0);
    for (int i = 0; i < 5; ++i)
        Round();
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0x1)"}});
}

// Screens without mailbox data, and a request the microcode never answers,
// between screens with data: each later screen still gets its data within a
// few polls, and a waiting screen keeps the title row above it.
TEST_F(Browser, EverySequenceOfScreensGetsItsData)
{
    // The renderer and its area are handed over for the gigabit row of the steps below. They are
    // declared before the new browser is made because the parameters only point to them.
    BrzPgGbe renderer;
    std::vector<std::uint8_t> area(BrzPgGbe::AreaSize);
    // The old browser must go first: it holds the screen slots, and an occupied slot keeps its
    // owner.
    browser.reset();
    params.pGbeRenderer = &renderer;
    params.pGbeArea = area.data();
    browser = std::make_unique<CUCodeDebugBrowser>(&params);
    mailbox->SetFault(12, Sim::DebugMailbox::Fault::Silent);
    struct Step {
        unsigned type, category, number;
        // The data id expected after the polls, and the screen id expected to be drawn last.
        int data, screen;
        const char* shows; // null: the waiting text
    };
    const Step steps[] = {
        {0, 1, 0, 1, 1, "System Interrupts"},                      // "HAL - Misc"
        {0, 1, 9, UCODE_DEBUG_DATA_NONE, 11, ""},                  // "HAL - Console"
        {0, 0, 0, 0, 0, "tMailbox"},                               // "OAL"
        {0, 1, 8, UCODE_DEBUG_DATA_NONE, 10, "COMRAM contents"},   // "HAL - COMRAM"
        {7, 0, 0, 34, 40, "Version and Ip Address"},               // "Gigabit - Configuration"
        {0, 1, 12, UCODE_DEBUG_DATA_NONE, 15, "No Switch detected"}, // "HAL - Switch"
        {0, 2, 1, 13, 17, "Statistics ('r' to reset)"},            // "AVCore - Data Transfers Sched"
        {0, 2, 0, 12, 16, nullptr},                                // "AVCore - Cache": never answered
        {0, 1, 0, 1, 1, "System Interrupts"},
    };
    for (const Step& step : steps) {
        const std::string name = CDebug::m_ScreenName[step.type][step.category][step.number];
        Select(step.type, step.category, step.number);
        Show(true);
        // Stops as soon as the expected data is in, and after ten rounds at most, so a lost
        // request fails the checks below and does not hang the test.
        for (int poll = 0; poll < 10 && browser->CurrentDebugDatas() != step.data; ++poll)
            Round();
        // Written after the full drawing, so the row survives only if the next call leaves row 1
        // alone while waiting.
        CScreen::getInstance().say(1, 1, "title row");
        const Grid g = Show(false);
        if (step.shows == nullptr) {
            ExpectRows(g, {{1, "title row"}, {13, "WAITING DATAS (ID=0xc)"}});
            continue;
        }
        EXPECT_EQ(g.Text().find("WAITING DATAS"), std::string::npos) << name << "\n" << g.Text();
        // An empty text is found in any grid, so for the console screen this check passes by
        // itself and the screen id below is what counts.
        EXPECT_NE(g.Text().find(step.shows), std::string::npos) << name << "\n" << g.Text();
        EXPECT_EQ(browser->LastShownScreen(), step.screen) << name;
        // A screen without mailbox data has no id of its own to compare.
        if (step.data != UCODE_DEBUG_DATA_NONE) {
            EXPECT_EQ(browser->CurrentDebugDatas(), step.data) << name;
        }
    }
}

TEST_F(Browser, BusyCacheLeavesTheBlockForTheNextPoll)
{
    Select(0, 1, 0);
    Show(true);
    Round();
    ASSERT_TRUE(mailbox->Poll());
    // Holding the cache stands in for a drawing in progress. The poll must then neither copy the
    // block nor re-arm the mailbox, or the answer would be lost.
    ASSERT_TRUE(browser->DebugCacheAquire());
    PollBrowser();
    EXPECT_EQ(MailboxWord(1), 1u) << "left untouched";
    EXPECT_NE(browser->CurrentDebugDatas(), 1);
    // The cache is still held, so a second acquire is refused, and the poll did not release it
    // either. A release succeeds once and then reports that nothing was held.
    EXPECT_FALSE(browser->DebugCacheAquire());
    EXPECT_TRUE(browser->DebugCacheRelease());
    EXPECT_FALSE(browser->DebugCacheRelease());
    // No new answer is made here: the block left in the mailbox is the one copied now.
    PollBrowser();
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu);
}

// Follows one command from the key to the microcode: into the browser's out buffer, into the input
// block when an answer is taken, then to the simulator at its next poll.
TEST_F(Browser, KeyCommandIsPostedWithTheNextAnswerThenCleared)
{
    Select(0, 1, 0);
    Show(true);
    Round();
    Round();
    Show(false);
    browser->v_key('r');
    EXPECT_EQ(Be32At(browser->GetDebugBufferOut()), 1u);
    PollBrowser(); // no answer yet: the command stays
    EXPECT_EQ(Be32At(browser->GetDebugBufferOut()), 1u);
    ASSERT_TRUE(mailbox->Poll());
    PollBrowser();
    // The input block starts at word 312 of the mailbox, and its first word carries the command.
    EXPECT_EQ(MailboxWord(312), 1u) << "posted in the input block";
    // Without the clearing, the same command would be posted again with each later answer.
    for (unsigned i = 0; i < UCODE_DEBUG_BUFFER_OUT_SIZE; ++i)
        EXPECT_EQ(browser->GetDebugBufferOut()[i], 0) << "buffer out cleared";
    EXPECT_EQ(MailboxWord(0), 1u);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu);
    // Drops the blocks received earlier, so the single entry counted below is the one with the
    // command.
    mailbox->ClearInputs();
    ASSERT_TRUE(mailbox->Poll());
    ASSERT_EQ(mailbox->Inputs().size(), 1u);
    EXPECT_EQ(Sim::DebugMailbox::Word(mailbox->Inputs()[0], 0), 1u) << "the microcode received it";
}

// The process's table has a screen for every row, so a table of the test's
// own: a row with its class, and the network-proxy row on a server outside
// the Tevo network, whose screen the factory does not make.
TEST_F(Browser, ARowWithoutClassShowsNoScreenFound)
{
    browser.reset();
    // The last two numbers of a row are the data id and the screen id, so the second row asks for
    // data 10 and wants screen 9.
    browser = std::make_unique<CUCodeDebugBrowser>(
        &params, std::vector<UCODE_DEBUG_BROWSER_ITEM>{{0, 1, 0, "HAL - Misc", 1, 1}, {0, 1, 7, "HAL - Tevo", 10, 9}});
    ASSERT_NE(browser->ScreenOfRow(0), nullptr);
    ASSERT_EQ(browser->ScreenOfRow(1), nullptr);
    // The data does arrive, so the message shown later comes from the missing screen and not from
    // a missing answer.
    mailbox->SetProvider(10, Sim::DebugMailbox::FixedBlock({1, 2, 3}));
    Select(0, 1, 7);
    ExpectRows(Show(true), {{13, "WAITING DATAS (ID=0xa)"}});
    Round();
    Round();
    ExpectRows(Show(false), {{13, "NO SCREEN FOUND"}});
    ExpectRows(Show(true), {{13, "NO SCREEN FOUND"}});

    // The row with its class draws its screen, not the message.
    Select(0, 1, 0);
    Show(true);
    Round();
    Round();
    const Grid g = Show(false);
    ExpectRows(g, {{3, "System Interrupts (timings unit: micro-seconds)"}});
    EXPECT_EQ(g.Text().find("NO SCREEN FOUND"), std::string::npos) << g.Text();
}

// Checks each row's slot, title and screen while the browser lives, then that its deletion empties
// the slots and the shared pointers, on which the next browser depends.
TEST_F(Browser, RegistersEveryRowAndFreesTheSlotsWhenDeleted)
{
    const auto items = CUCodeDebugBrowser::GetDebugableItems();
    ASSERT_EQ(items.size(), 50u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& row = items[i];
        EXPECT_EQ(CDebug::Screen(row.Type, row.Category, row.Number), browser.get()) << row.Title;
        EXPECT_STREQ(CDebug::m_ScreenName[row.Type][row.Category][row.Number], row.Title);
        const bool built = browser->ScreenOfRow(i) != nullptr;
        // The screen ids that must have a class. There are fifty, one for each row, so a row added
        // to the table needs its id here.
        const std::set<int> classes = {0,  1,  10, 11, 13, 14, 17, 25, 26, 27,
                                       // codec and cache screens
                                       4,  5,  6,  16, 35, 38,
                                       // writers, switch, gigabit, SDTI, statistics, storage, audio DSP, AV buffer
                                       2,  3,  7,  8,  12, 15, 19, 20, 21, 22, 33, 36, 37, 39, 40, 41, 42, 43, 44, 45,
                                       46, 47, 48, 49, 50, 52, 53,
                                       // readers, players, recorders, priority and AV-core engines
                                       18, 28, 29, 30, 31, 32, 34};
        EXPECT_EQ(built, classes.count(row.ScreenId) == 1) << row.Title;
    }
    browser.reset();
    for (const auto& row : items)
        EXPECT_EQ(CDebug::Screen(row.Type, row.Category, row.Number), nullptr) << row.Title;
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(0), nullptr);
    EXPECT_EQ(CUCodeDebugScreen::S_mpConsole_O, nullptr);
}

TEST_F(Browser, OccupiedSlotKeepsItsOwner)
{
    // The fixture's browser holds this slot, so it must be deleted before another owner can take
    // it.
    browser.reset();
    OtherOwner other;
    other.NewAddDebugScreen(0, 1, 0, "Someone else");
    browser = std::make_unique<CUCodeDebugBrowser>(&params);
    EXPECT_EQ(CDebug::Screen(0, 1, 0), &other);
    EXPECT_STREQ(CDebug::m_ScreenName[0][1][0], "Someone else");
    // One occupied slot does not stop the registration: the neighbouring row still goes to the
    // browser.
    EXPECT_EQ(CDebug::Screen(0, 1, 1), browser.get());
}

TEST_F(Browser, TitlesAreCutTo37Characters)
{
    OtherOwner other;
    // Forty characters go in, so the last three are dropped.
    other.NewAddDebugScreen(3, 3, 3, "0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(CDebug::m_ScreenName[3][3][3]).size(), 37u);
}

// Needs no board, since both tables are built from the flag alone. Slot 0/1/7 changes its screen
// with the mode, and the SDTI User row exists only in normal mode, hence 50 rows against 49.
TEST(BrowserTable, BothNetworkModes)
{
    const auto normal = CUCodeDebugBrowser::BuildDebugableItems(false);
    const auto tevo = CUCodeDebugBrowser::BuildDebugableItems(true);
    EXPECT_EQ(normal.size(), 50u);
    EXPECT_EQ(tevo.size(), 49u);
    // Returns a pointer into the vector passed in, so the tables must outlive it. The cast on the
    // last return gives both returns the same type, which the lambda's deduction requires.
    auto find = [](const std::vector<UCODE_DEBUG_BROWSER_ITEM>& rows, unsigned t, unsigned c, unsigned n) {
        for (const auto& r : rows)
            if (r.Type == t && r.Category == c && r.Number == n)
                return &r;
        return static_cast<const UCODE_DEBUG_BROWSER_ITEM*>(nullptr);
    };
    ASSERT_NE(find(normal, 0, 1, 7), nullptr);
    EXPECT_STREQ(find(normal, 0, 1, 7)->Title, "HAL - SDTI");
    EXPECT_EQ(find(normal, 0, 1, 7)->ScreenId, 8);
    EXPECT_STREQ(find(tevo, 0, 1, 7)->Title, "HAL - Tevo");
    EXPECT_EQ(find(tevo, 0, 1, 7)->DataId, 10);
    EXPECT_EQ(find(tevo, 0, 1, 7)->ScreenId, 9);
    ASSERT_NE(find(normal, 0, 1, 10), nullptr);
    EXPECT_EQ(find(tevo, 0, 1, 10), nullptr) << "no SDTI User in Tevo mode";
    for (const auto& r : tevo)
        EXPECT_NE(r.ScreenId, 12);
    EXPECT_EQ(find(normal, 7, 0, 11), nullptr) << "number 11 of the gigabit pages is unused";
    EXPECT_STREQ(normal.back().Title, "Hardware Log");
    std::set<int> ids;
    // The insertion reports false for an id already present, so this fails on two rows that share
    // a screen.
    for (const auto& r : normal)
        EXPECT_TRUE(ids.insert(r.ScreenId).second) << r.Title;
    for (int missing : {9, 23, 24, 51})
        EXPECT_EQ(ids.count(missing), 0u);
}

// CreateInterpreter hands over a new screen that the caller owns, hence the unique pointers. The
// class it picks for an id can depend on the storage model, the priority mode and the network.
TEST_F(Browser, FactoryDefaults)
{
    EXPECT_EQ(CUCodeDebugBrowser::mUcodePriorityMode_U32, 1u);
    EXPECT_EQ(CUCodeDebugBrowser::StorageModel(), 1) << "no parameter store: the storage board";
    // Without the storage unit (storage model 1) screen id 3 is the disk
    // module's screen.
    std::unique_ptr<CUCodeDebugScreen> storage(browser->CreateInterpreter(3));
    EXPECT_NE(dynamic_cast<CUCodeDebugScreenStorage*>(storage.get()), nullptr);
    // Priority (id 34): the current engine's screen in mode 1, else the older one.
    {
        std::unique_ptr<CUCodeDebugScreen> priority(browser->CreateInterpreter(34));
        EXPECT_NE(dynamic_cast<CUCodeDebugScreenPriority2*>(priority.get()), nullptr);
    }
    CUCodeDebugBrowser::mUcodePriorityMode_U32 = 0;
    {
        std::unique_ptr<CUCodeDebugScreen> priority(browser->CreateInterpreter(34));
        EXPECT_NE(dynamic_cast<CUCodeDebugScreenPriority*>(priority.get()), nullptr);
        // Needed beside the check above, which would also accept the newer screen if that class
        // derives from the older one.
        EXPECT_EQ(dynamic_cast<CUCodeDebugScreenPriority2*>(priority.get()), nullptr);
    }
    // The mode is static and outlives this browser, so it is put back for the tests that follow.
    CUCodeDebugBrowser::mUcodePriorityMode_U32 = 1;
    // Outside the Tevo network: the SDTI user screen, and no network-proxy screen.
    {
        std::unique_ptr<CUCodeDebugScreen> sdtiUser(browser->CreateInterpreter(12));
        EXPECT_NE(dynamic_cast<CUCodeDebugScreenSDTIUser*>(sdtiUser.get()), nullptr);
    }
    EXPECT_EQ(browser->CreateInterpreter(9), nullptr);
    // One below and one above the screen ids in use, which end at 53.
    EXPECT_EQ(browser->CreateInterpreter(-1), nullptr);
    EXPECT_EQ(browser->CreateInterpreter(54), nullptr);
}

TEST_F(Browser, ReadStableNeedsTwoEqualReads)
{
    // Starts at a value other than the expected one, so a read that never stores its result is
    // noticed.
    unsigned value = 7;
    std::uint32_t word = 0x01020304;
    EXPECT_TRUE(CUCodeDebugBrowser::ReadStable_32(&word, &value));
    EXPECT_EQ(value, 0x01020304u);
    EXPECT_FALSE(CUCodeDebugBrowser::ReadStable_32(&word, nullptr));
    // With an id, the call records the data as current and marks it new. Without one it returns
    // the mark and clears it, so the second of the two calls below answers false.
    browser->DebugDatasRefreshed(5);
    EXPECT_EQ(browser->CurrentDebugDatas(), 5);
    EXPECT_TRUE(browser->DebugDatasRefreshed());
    EXPECT_FALSE(browser->DebugDatasRefreshed());
    browser->RequestDebugDatas(-1, -1);
    EXPECT_EQ(browser->RequestedDebugDatas(), -1);
    const std::uint32_t before = MailboxWord(1);
    PollBrowser(); // a request of -1 stops the poll at once
    EXPECT_EQ(MailboxWord(1), before);
}

TEST_F(Browser, NoInitialisationRecordDrawsEveryScreen)
{
    browser.reset();
    // Without parameters there is no mailbox to poll, so the input buffer is filled by hand and
    // the screens are driven directly.
    browser = std::make_unique<CUCodeDebugBrowser>(nullptr);
    // The fixed seed repeats the same bytes at each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (const auto& row : CUCodeDebugBrowser::GetDebugableItems()) {
        for (int pass = 0; pass < 3; ++pass) {
            unsigned char* in = browser->GetDebugBuffer();
            // Pass 0 draws zeros in full, pass 1 random bytes with a partial refresh and pass 2
            // random bytes in full.
            for (unsigned i = 0; i < UCODE_DEBUG_BUFFER_IN_SIZE; ++i)
                in[i] = pass == 0 ? 0 : static_cast<unsigned char>(random());
            CUCodeDebugScreen::S_Refresh(row.ScreenId, pass != 1);
            for (unsigned key : {unsigned('C'), unsigned('c'), 274u, 276u, unsigned('v'), unsigned('x'), 9u})
                CUCodeDebugScreen::S_Key(key);
        }
    }
    // Nothing is compared: the test passes if no screen crashes or hangs on such contents or on
    // the keys.
    SUCCEED();
}

// One thread answers and polls while this one sends keys and draws, as the browser must allow.
// What the microcode received is then checked for mixed or damaged commands.
TEST_F(Browser, PollThreadAgainstDrawsAndKeys)
{
    Select(0, 1, 0);
    Show(true);
    Round();
    Round();
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        // The time limit ends the thread even if the stop flag is never set, so the join cannot
        // wait for ever.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop.load() && std::chrono::steady_clock::now() < until)
            Round();
    });
    // Keys and draws for half a second (the poll thread answers meanwhile).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int i = 0; i < 1000000 && std::chrono::steady_clock::now() < until; ++i) {
        // The two keys alternate, so a command may be replaced before it is posted. One drawing in
        // fifty is a full one.
        browser->v_key(i % 2 == 0 ? 'r' : 'g');
        browser->v_debugScreen(i % 50 == 0);
    }
    stop = true;
    // The inputs are read only after the join, since the poll thread adds to them until then.
    poller.join();
    unsigned commands = 0;
    for (const auto& input : mailbox->Inputs()) {
        const std::uint32_t word0 = Sim::DebugMailbox::Word(input, 0);
        // Each block must hold no command or a single whole one: a value other than 0, 1 or 2, or
        // anything in the next seven words, would mean a block posted while a key was changing it.
        EXPECT_TRUE(word0 == 0 || word0 == 1 || word0 == 2) << word0;
        for (unsigned w = 1; w < 8; ++w)
            EXPECT_EQ(Sim::DebugMailbox::Word(input, w), 0u);
        commands += word0 != 0;
    }
    // Guards against an empty success: the checks above would also pass if no command had arrived
    // at all.
    EXPECT_GT(commands, 0u) << mailbox->Inputs().size() << " answers";
}

TEST_F(Browser, LateAndRandomMicrocodeAnswers)
{
    // The delay counts the simulator's polls: with 3, two of them return false and the third
    // answers.
    mailbox->SetFault(1, Sim::DebugMailbox::Fault::Late, 3);
    Select(0, 1, 0);
    Show(true);
    PollBrowser(); // re-armed with 1
    EXPECT_FALSE(mailbox->Poll());
    EXPECT_FALSE(mailbox->Poll());
    EXPECT_TRUE(mailbox->Poll()) << "the third pass answers";
    PollBrowser();
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);

    // The contents are now random but the answer id stays valid, so the browser accepts each block
    // and the screen has to draw it without failing.
    mailbox->SetFault(1, Sim::DebugMailbox::Fault::RandomBytes);
    for (int i = 0; i < 20; ++i) {
        Round();
        browser->v_debugScreen(i % 3 == 0);
    }
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);
}

TEST_F(Browser, LogChannelTableReadInChunksThroughTheMailbox)
{
    Select(0, 1, 11); // "HAL - Logs", data 11
    Show(true);
    // The table is larger than one answer carries, so several rounds are needed. The drawing
    // between them lets the screen take its chunk.
    for (int i = 0; i < 6; ++i) {
        Round();
        browser->v_debugScreen(false);
    }
    auto* logs = dynamic_cast<CUCodeDebugScreenLogs*>(CUCodeDebugScreen::S_Instance(14));
    ASSERT_NE(logs, nullptr);
    const auto table = Sim::DebugFixtures::LogChannelTable();
    // Compares the whole table with its source, so a chunk missing or put at the wrong offset
    // fails here.
    EXPECT_TRUE(std::equal(table.begin(), table.end(), logs->Table()));
    bool asked = false;
    for (const auto& input : mailbox->Inputs())
        asked = asked || (input[8] == 1 && input[4] == 0 && input[5] == 0x03 && input[6] == 0x20);
    EXPECT_TRUE(asked) << "chunk 0 of 800 bytes was asked for";
}

}  // namespace BrowserTestsCases
}  // namespace
