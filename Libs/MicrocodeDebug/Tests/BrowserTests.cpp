// The browser over the real shared RAM front end on the board simulator,
// with the simulator's debug-mailbox responder stepped by hand.
#include "ScreenTestSupport.h"
#include "UCodeDebugBrowser.h"
#include "UCodeDebugScreenHAL.h"
#include "UCodeDebugScreenLogs.h"
#include "UCodeDebugScreenPriority.h"

#include <Debug.h>
#include <Sim/DebugMailbox.h>
#include <Tests/MailboxFixture.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <thread>

using namespace MicrocodeDebugTest;

namespace {
class Browser : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        _MMAP_COMRAM volatile* window = nullptr;
        ASSERT_EQ(comram->GetComramPointer(0, &window), 0);
        base = const_cast<std::uint8_t*>(reinterpret_cast<volatile std::uint8_t*>(window));
        params.pMailbox = reinterpret_cast<UCODE_DEBUG_INFOS*>(base + 0x78F8);
        params.pOsInfos = reinterpret_cast<OS_RT_DEBUG_INFOS*>(base + 0x6AE4);
        CScreen::getInstance().clear();
        CUCodeDebugScreenOAL::ResetSynchro();
        browser = std::make_unique<CUCodeDebugBrowser>(&params);
        mailbox = std::make_unique<Sim::DebugMailbox>(board, false);
        Sim::DebugFixtures::Install(*mailbox);
    }
    void TearDown() override
    {
        browser.reset();
        mailbox.reset();
        CDebug::m_bLockedKey = false;
        MailboxFixture::TearDown();
    }
    void Select(unsigned type, unsigned category, unsigned number)
    {
        CDebug::m_Type = static_cast<std::uint8_t>(type);
        CDebug::m_Cat = static_cast<std::uint8_t>(category);
        CDebug::m_Num = static_cast<std::uint8_t>(number);
    }
    void PollBrowser() { browser->FetchDebugDatas(params.pMailbox); }
    // The microcode answers, then the browser polls.
    void Round()
    {
        mailbox->Poll();
        PollBrowser();
    }
    std::uint32_t MailboxWord(unsigned word) const { return Be32At(base + 0x78F8 + 4 * word); }
    Grid Show(bool full)
    {
        browser->v_debugScreen(full);
        return Grid::Snapshot();
    }

    std::uint8_t* base = nullptr;
    UCODE_DEBUG_BROWSER_INIT_PARAMS params;
    std::unique_ptr<CUCodeDebugBrowser> browser;
    std::unique_ptr<Sim::DebugMailbox> mailbox;
};

class OtherOwner : public CDebug {
public:
    void v_key(unsigned short) override {}
    void v_debugScreen(bool) override {}
};
} // namespace

TEST_F(Browser, WaitsThenDrawsAndReArmsTheMailbox)
{
    Select(0, 1, 0); // "HAL - Misc", data 1
    ExpectRows(Show(true), {{13, "WAITING DATAS (ID=0x1)"}});
    PollBrowser(); // the answer word names another id: re-armed only
    EXPECT_EQ(MailboxWord(0), 1u);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu);
    PollBrowser(); // not answered yet: nothing changes
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0x1)"}});

    ASSERT_TRUE(mailbox->Poll());
    EXPECT_EQ(MailboxWord(1), 1u);
    PollBrowser();
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);
    EXPECT_EQ(MailboxWord(0), 1u);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu) << "re-armed after the copy";
    Grid g = Show(false);
    ExpectRows(g, {{3, "System Interrupts (timings unit: micro-seconds)"},
                   {8, " FIELD 00001000/00001000 00019990/00020010 00000003/00000012 00000000"}});
    EXPECT_EQ(browser->LastShownScreen(), 1);

    // Nothing new: a display call with full false draws nothing.
    CScreen::getInstance().clear();
    ExpectRows(Show(false), {{3, ""}, {8, ""}});
}

TEST_F(Browser, SwitchingScreensWaitsForTheNewIdAndDrawsFromScratch)
{
    Select(0, 1, 0);
    Show(true);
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
    EXPECT_EQ(browser->LastShownScreen(), 17);
}

TEST_F(Browser, ScreensWithoutMailboxDataRedrawAtEveryCall)
{
    for (auto [type, category, number, marker] :
         {std::tuple{0u, 1u, 8u, "COMRAM contents"}, std::tuple{0u, 15u, 15u, ""}, std::tuple{0u, 1u, 9u, ""},
          std::tuple{0u, 1u, 12u, "NO SCREEN FOUND"}}) {
        Select(type, category, number);
        const Grid first = Show(false);
        EXPECT_EQ(first.Text().find("WAITING DATAS"), std::string::npos) << number;
        if (marker[0] != '\0') {
            EXPECT_NE(first.Text().find(marker), std::string::npos) << number;
        }
    }
    Select(0, 1, 8);
    Show(false);
    base[0x10] = 0xAB;
    const Grid g = Show(false);
    EXPECT_EQ(g.At(5, 3, 10), "0x00000000");
    EXPECT_EQ(g.At(6, 3, 58).substr(11, 47), "AB 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(Browser, UnansweredIdKeepsWaiting)
{
    Select(0, 2, 0); // "AVCore - Cache", data 12: the simulator does not serve it
    Show(true);
    for (int i = 0; i < 5; ++i)
        Round();
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0xc)"}});
    mailbox->SetFault(1, Sim::DebugMailbox::Fault::Silent);
    Select(0, 1, 0);
    for (int i = 0; i < 5; ++i)
        Round();
    ExpectRows(Show(false), {{13, "WAITING DATAS (ID=0x1)"}});
}

TEST_F(Browser, BusyCacheLeavesTheBlockForTheNextPoll)
{
    Select(0, 1, 0);
    Show(true);
    Round();
    ASSERT_TRUE(mailbox->Poll());
    ASSERT_TRUE(browser->DebugCacheAquire());
    PollBrowser();
    EXPECT_EQ(MailboxWord(1), 1u) << "left untouched";
    EXPECT_NE(browser->CurrentDebugDatas(), 1);
    EXPECT_FALSE(browser->DebugCacheAquire());
    EXPECT_TRUE(browser->DebugCacheRelease());
    EXPECT_FALSE(browser->DebugCacheRelease());
    PollBrowser();
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu);
}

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
    EXPECT_EQ(MailboxWord(312), 1u) << "posted in the input block";
    for (unsigned i = 0; i < UCODE_DEBUG_BUFFER_OUT_SIZE; ++i)
        EXPECT_EQ(browser->GetDebugBufferOut()[i], 0) << "buffer out cleared";
    EXPECT_EQ(MailboxWord(0), 1u);
    EXPECT_EQ(MailboxWord(1), 0xFFFFFFFFu);
    mailbox->ClearInputs();
    ASSERT_TRUE(mailbox->Poll());
    ASSERT_EQ(mailbox->Inputs().size(), 1u);
    EXPECT_EQ(Sim::DebugMailbox::Word(mailbox->Inputs()[0], 0), 1u) << "the microcode received it";
}

TEST_F(Browser, ARowWithoutClassShowsNoScreenFound)
{
    mailbox->SetProvider(2, Sim::DebugMailbox::FixedBlock({1, 2, 3}));
    Select(0, 1, 1); // "HAL - AVBuffer"
    Show(true);
    Round();
    Round();
    ExpectRows(Show(false), {{13, "NO SCREEN FOUND"}});
}

TEST_F(Browser, RegistersEveryRowAndFreesTheSlotsWhenDeleted)
{
    const auto items = CUCodeDebugBrowser::GetDebugableItems();
    ASSERT_EQ(items.size(), 50u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& row = items[i];
        EXPECT_EQ(CDebug::Screen(row.Type, row.Category, row.Number), browser.get()) << row.Title;
        EXPECT_STREQ(CDebug::m_ScreenName[row.Type][row.Category][row.Number], row.Title);
        const bool built = browser->ScreenOfRow(i) != nullptr;
        const std::set<int> classes = {0, 1, 10, 11, 13, 14, 17, 25, 26, 27, 18, 28, 29, 30, 31, 32, 34};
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
    browser.reset();
    OtherOwner other;
    other.NewAddDebugScreen(0, 1, 0, "Someone else");
    browser = std::make_unique<CUCodeDebugBrowser>(&params);
    EXPECT_EQ(CDebug::Screen(0, 1, 0), &other);
    EXPECT_STREQ(CDebug::m_ScreenName[0][1][0], "Someone else");
    EXPECT_EQ(CDebug::Screen(0, 1, 1), browser.get());
}

TEST_F(Browser, TitlesAreCutTo37Characters)
{
    OtherOwner other;
    other.NewAddDebugScreen(3, 3, 3, "0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(CDebug::m_ScreenName[3][3][3]).size(), 37u);
}

TEST(BrowserTable, BothNetworkModes)
{
    const auto normal = CUCodeDebugBrowser::BuildDebugableItems(false);
    const auto tevo = CUCodeDebugBrowser::BuildDebugableItems(true);
    EXPECT_EQ(normal.size(), 50u);
    EXPECT_EQ(tevo.size(), 49u);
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
    for (const auto& r : normal)
        EXPECT_TRUE(ids.insert(r.ScreenId).second) << r.Title;
    for (int missing : {9, 23, 24, 51})
        EXPECT_EQ(ids.count(missing), 0u);
}

TEST_F(Browser, FactoryDefaults)
{
    EXPECT_EQ(CUCodeDebugBrowser::mUcodePriorityMode_U32, 1u);
    EXPECT_EQ(CUCodeDebugBrowser::StorageModel(), 1) << "no parameter store: the storage board";
    // The storage class (id 3) comes with its own screens; until then its
    // slot is empty, whatever the model.
    std::unique_ptr<CUCodeDebugScreen> storage(browser->CreateInterpreter(3));
    EXPECT_EQ(storage, nullptr);
    // Priority (id 34): the current engine's screen in mode 1, else the older one.
    {
        std::unique_ptr<CUCodeDebugScreen> priority(browser->CreateInterpreter(34));
        EXPECT_NE(dynamic_cast<CUCodeDebugScreenPriority2*>(priority.get()), nullptr);
    }
    CUCodeDebugBrowser::mUcodePriorityMode_U32 = 0;
    {
        std::unique_ptr<CUCodeDebugScreen> priority(browser->CreateInterpreter(34));
        EXPECT_NE(dynamic_cast<CUCodeDebugScreenPriority*>(priority.get()), nullptr);
        EXPECT_EQ(dynamic_cast<CUCodeDebugScreenPriority2*>(priority.get()), nullptr);
    }
    CUCodeDebugBrowser::mUcodePriorityMode_U32 = 1;
    EXPECT_EQ(browser->CreateInterpreter(-1), nullptr);
    EXPECT_EQ(browser->CreateInterpreter(54), nullptr);
}

TEST_F(Browser, ReadStableNeedsTwoEqualReads)
{
    unsigned value = 7;
    std::uint32_t word = 0x01020304;
    EXPECT_TRUE(CUCodeDebugBrowser::ReadStable_32(&word, &value));
    EXPECT_EQ(value, 0x01020304u);
    EXPECT_FALSE(CUCodeDebugBrowser::ReadStable_32(&word, nullptr));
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
    browser = std::make_unique<CUCodeDebugBrowser>(nullptr);
    std::mt19937 random(7);
    for (const auto& row : CUCodeDebugBrowser::GetDebugableItems()) {
        for (int pass = 0; pass < 3; ++pass) {
            unsigned char* in = browser->GetDebugBuffer();
            for (unsigned i = 0; i < UCODE_DEBUG_BUFFER_IN_SIZE; ++i)
                in[i] = pass == 0 ? 0 : static_cast<unsigned char>(random());
            CUCodeDebugScreen::S_Refresh(row.ScreenId, pass != 1);
            for (unsigned key : {unsigned('C'), unsigned('c'), 274u, 276u, unsigned('v'), unsigned('x'), 9u})
                CUCodeDebugScreen::S_Key(key);
        }
    }
    SUCCEED();
}

TEST_F(Browser, PollThreadAgainstDrawsAndKeys)
{
    Select(0, 1, 0);
    Show(true);
    Round();
    Round();
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop.load() && std::chrono::steady_clock::now() < until)
            Round();
    });
    // Keys and draws for half a second (the poll thread answers meanwhile).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int i = 0; i < 1000000 && std::chrono::steady_clock::now() < until; ++i) {
        browser->v_key(i % 2 == 0 ? 'r' : 'g');
        browser->v_debugScreen(i % 50 == 0);
    }
    stop = true;
    poller.join();
    unsigned commands = 0;
    for (const auto& input : mailbox->Inputs()) {
        const std::uint32_t word0 = Sim::DebugMailbox::Word(input, 0);
        EXPECT_TRUE(word0 == 0 || word0 == 1 || word0 == 2) << word0;
        for (unsigned w = 1; w < 8; ++w)
            EXPECT_EQ(Sim::DebugMailbox::Word(input, w), 0u);
        commands += word0 != 0;
    }
    EXPECT_GT(commands, 0u) << mailbox->Inputs().size() << " answers";
}

TEST_F(Browser, LateAndRandomMicrocodeAnswers)
{
    mailbox->SetFault(1, Sim::DebugMailbox::Fault::Late, 3);
    Select(0, 1, 0);
    Show(true);
    PollBrowser(); // re-armed with 1
    EXPECT_FALSE(mailbox->Poll());
    EXPECT_FALSE(mailbox->Poll());
    EXPECT_TRUE(mailbox->Poll()) << "the third pass answers";
    PollBrowser();
    EXPECT_EQ(browser->CurrentDebugDatas(), 1);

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
    for (int i = 0; i < 6; ++i) {
        Round();
        browser->v_debugScreen(false);
    }
    auto* logs = dynamic_cast<CUCodeDebugScreenLogs*>(CUCodeDebugScreen::S_Instance(14));
    ASSERT_NE(logs, nullptr);
    const auto table = Sim::DebugFixtures::LogChannelTable();
    EXPECT_TRUE(std::equal(table.begin(), table.end(), logs->Table()));
    bool asked = false;
    for (const auto& input : mailbox->Inputs())
        asked = asked || (input[8] == 1 && input[4] == 0 && input[5] == 0x03 && input[6] == 0x20);
    EXPECT_TRUE(asked) << "chunk 0 of 800 bytes was asked for";
}
