// The hub's own screens read from the screen's cells: "Interruptions" (its
// pages and keys), "Performance Monitoring", "PTP" and "Morb Monitoring" on
// the simulated server; the PTP text and its time formatter on their own.
#include "ProbeHub.h"

#include <GlbScreenHelpers.h>
#include <ReportFigures.h>

#include <BrzBase.h>
#include <BrzMonitoring.h>
#include <Debug.h>
#include <DeviceClock.h>
#include <DorvOsd/DorvOsd.h>
#include <HwOsBase/GlobalIntLock.h>
#include <Monitoring.h>
#include <MorbHooks.h>
#include <MorbServer.h>
#include <Screen.h>
#include <TimeMeasure.h>
#include <Wyx/WyxSocket.h>
#include <ZoltLinuxTools.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HubDebugScreensTestsCases {

using HubTest::ProbeFixture;
using HubTest::Selection;
using QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas;

namespace {

// The using-declarations make the hub's page state and its global module pointer public, so that
// the cases can set a page directly or take the module away. The class adds no state or behaviour
// of its own.
class ScreenHub : public HubTest::ProbeHub {
public:
    using ProbeHub::ProbeHub;
    using CGlb::m_DebugPage_X;
    using CGlb::m_pBrzGlb_O;
};

using HubTest::RowText;
using HubTest::ScreenText;

// Searches the whole screen, so it tells that a text was drawn but not where. Cases that care
// about the position compare RowText at fixed columns instead.
bool Shows(const std::string& text)
{
    return ScreenText().find(text) != std::string::npos;
}

// The background colour is bits 4 to 6 of a cell's attribute: 0x4F gives 4, and 0xCF gives 4 as
// well because the mask drops bit 7. The cases below expect 4 for red, 3 for cyan and 1 for the
// normal background.
unsigned Background(int row, int column)
{
    return (CScreen::getInstance().cell(row, column).attribute >> 4) & 0x7;
}

// These codes do not fit in eight bits, which is why the cases hold keys as unsigned short.
constexpr unsigned short PageUp = 274, PageDown = 276;

} // namespace

// Each case builds its own hub with Make and then draws with Show or sends keys. The screen is one
// shared instance that outlives the hub, so the text on it has to be cleared by hand.
class HubDebugScreens : public ProbeFixture {
protected:
    // The configuration has to exist before the hub is constructed. The fixture's hub member takes
    // ownership, so the returned reference is good until that member is reset or Make is called
    // again.
    ScreenHub& Make(const HubTest::ServerChoice& choice = {})
    {
        MakeConfig(choice);
        auto made = std::make_unique<ScreenHub>(0, false, false, 1000, 0, FFMpegParams{});
        // Taken before the move, because afterwards made is empty. The object itself stays where
        // it is, so the reference remains valid.
        ScreenHub& h = *made;
        hub = std::move(made);
        return h;
    }
    // Selects a screen, wipes the cells and draws once. Without the wipe, text left by an earlier
    // page could satisfy a Shows check or break a check that something is absent. The selection
    // stays in force, so keys sent afterwards go to the same screen.
    void Show(ScreenHub& h, unsigned type, unsigned category, unsigned number, bool repaint = true)
    {
        Selection::Select(true, type, category, number);
        CScreen::getInstance().clear();
        h.v_debugScreen(repaint);
    }
    // The cells are cleared while the hub still exists, and the next case then starts from an
    // empty screen.
    void TearDown() override
    {
        CScreen::getInstance().clear();
        ProbeFixture::TearDown();
    }
    Selection selection;
};

TEST_F(HubDebugScreens, TheHubRegistersItsFourScreensBesideTheLogViewer)
{
    ScreenHub& h = Make();
    // Six slots lead to the same hub object. The cast turns the hub's address into that of its
    // CDebug base, the type the registry returns, so that both sides print and compare alike.
    for (auto [type, category, number] :
         {std::tuple{0, 15, 0}, {0, 15, 1}, {0, 15, 2}, {0, 15, 14}, {6, 13, 0}, {1, 15, 7}})
        EXPECT_EQ(CDebug::Screen(type, category, number), static_cast<CDebug*>(&h)) << type << category << number;
    // Each draws its own first lines.
    Show(h, 0, 15, 0);
    EXPECT_TRUE(Shows("FESKO Intr Total")) << ScreenText();
    Show(h, 0, 15, 2);
    EXPECT_TRUE(Shows("PTP clock")) << ScreenText();
    Show(h, 0, 15, 14);
    EXPECT_TRUE(Shows(" It and BgTask info")) << ScreenText();
    Show(h, 6, 13, 0);
    EXPECT_TRUE(Shows("Page 1 - Connection info")) << ScreenText();
}

// ---- Interruptions ---------------------------------------------------------------

TEST_F(HubDebugScreens, InterruptionPagesWrapBothWays)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);
    struct Case {
        int page;
        unsigned short key;
        int expected;
    };
    // The pages run from 0 to 19. '+' and Page Down go forward, '-' and Page Up go back, so 19
    // followed by '+' gives 0 and 0 followed by '-' gives 19. The two cases from page 5 check an
    // ordinary step away from the ends.
    for (const Case& c : {Case{19, '+', 0}, {0, '-', 19}, {19, PageDown, 0}, {0, PageUp, 19}, {5, '+', 6},
                          {5, '-', 4}}) {
        // Setting the page anew makes each row of the table independent of the one before it.
        h.m_DebugPage_X.Page_S32 = c.page;
        h.v_key(c.key);
        EXPECT_EQ(h.m_DebugPage_X.Page_S32, c.expected) << c.page << " key " << c.key;
    }
    // Page 1 is the memory page.
    h.m_DebugPage_X.Page_S32 = 0;
    // Goes from page 0 to page 1 by key, so the text checked next also proves that the key and the
    // drawing use the same page number.
    h.v_key('+');
    h.v_debugScreen(true);
    EXPECT_EQ(RowText(2).substr(0, 11), "Memory Info");
    EXPECT_NE(RowText(3).find("User mode uptime"), std::string::npos);
}

// The memory page's figures as the system gives them: seconds and
// microseconds of process time, and the kernel's fixed-point load averages.
TEST_F(HubDebugScreens, MemoryPageShowsTheSystemFiguresInTheirUnits)
{
    ScreenHub& h = Make();
    // Replaces the system's figures with fixed ones, so that the rows can be compared to the last
    // digit. Both lambdas zero the structure first, which leaves the fields not named here at 0.
    GlbScreens::SetSystemSources(
        [](::rusage& usage) {
            usage = {};
            // Five microseconds must come out as .000005: without zero padding to six digits the
            // row would read 31.5. The ratio of 5 fits both 31 / 6 in whole seconds and 4.69
            // rounded, so the row does not tell which of the two the page computes.
            usage.ru_utime = {31, 5};      // 31.000005 s
            usage.ru_stime = {6, 609976};  // 6.609976 s
            usage.ru_maxrss = 477332;
            return 0;
        },
        [](struct ::sysinfo& info) {
            info = {};
            info.uptime = 4022;
            // 25.27, 16.50 and 8.93 in 16 bits of fraction.
            info.loads[0] = 1656096;
            info.loads[1] = 1081344;
            // 585236 / 65536 is 8.92999, so the expected 8.93 holds only if the page rounds to two
            // decimals; cutting the digits off would show 8.92.
            info.loads[2] = 585236;
            info.procs = 721;
            info.mem_unit = 1;
            return 0;
        });
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 1;
    CScreen::getInstance().clear();
    h.v_debugScreen(true);
    // The made-up sources are taken out as soon as the page is drawn. The checks below read the
    // cells, which already hold the result.
    GlbScreens::SetSystemSources(nullptr, nullptr);
    const struct {
        int row;
        const char* text;
    } rows[] = {
        {3, "User mode uptime                        31.000005"},
        {4, "Kernel mode uptime                      6.609976->Ratio 5"},
        {5, "Maximum RAM size used                   477332 KB"},
        {13, "Seconds since boot       4022"},
        {14, "1/5/15 min load averages 25.27 16.50 8.93"},
        {20, "Number of processes      721"},
    };
    // Compares just the length of the expected text, so whatever follows it on the row is not
    // checked.
    for (const auto& r : rows)
        EXPECT_EQ(RowText(r.row).substr(0, std::strlen(r.text)), r.text) << r.row << "\n" << ScreenText();
}

// The threads page names each thread's events as the thread layer names
// them: nothing for unnamed events, never the layer's "_%d" placeholder.
TEST_F(HubDebugScreens, ThreadPageShowsTheEventNames)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 7;
    CScreen::getInstance().clear();
    h.v_debugScreen(true);
    EXPECT_EQ(ScreenText().find("_%d"), std::string::npos) << ScreenText();
    int found = 0;
    // Rows 4 to 14 are searched for two threads by name, since their order on the page is not
    // assumed.
    for (int r = 4; r <= 14; ++r) {
        const std::string row = RowText(r);
        // Columns 17 to 19 hold the thread's state. A row without RUN or SUS there is a heading or
        // a blank and is skipped.
        const bool thread = row.substr(17, 3) == "RUN" || row.substr(17, 3) == "SUS";
        // rfind with position 0 is a "starts with" test. The space after the name keeps a longer
        // name with the same beginning from matching.
        if (!thread || (row.rfind("ItRTPrc ", 0) != 0 && row.rfind("DspUart ", 0) != 0))
            continue;
        ++found;
        // Name, state, policy, priority, core, wake-up, stack, one event, no name.
        const std::size_t events = row.find(' ', 58);
        // The first space from column 58 on ends the event column. Stopping here when there is
        // none matters, because substr with npos as its start would throw.
        ASSERT_NE(events, std::string::npos) << row;
        // From that space to column 80 the row has to be blank, which is how an event without a
        // name must look.
        EXPECT_EQ(row.substr(events), std::string(80 - events, ' ')) << row;
    }
    // Without this count the loop would pass even if neither thread were listed.
    EXPECT_EQ(found, 2) << ScreenText();
}

TEST_F(HubDebugScreens, DspSelectionWrapsOnPageThreeOnly)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 3;
    h.m_DebugPage_X.DspChannel_S32 = 0;
    // There are eight channels, 0 to 7: '<' at 0 wraps to 7 and '>' at 7 wraps to 0.
    h.v_key('<');
    EXPECT_EQ(h.m_DebugPage_X.DspChannel_S32, 7);
    h.v_key('>');
    EXPECT_EQ(h.m_DebugPage_X.DspChannel_S32, 0);
    h.v_key('>');
    EXPECT_EQ(h.m_DebugPage_X.DspChannel_S32, 1);
    h.v_debugScreen(true);
    EXPECT_TRUE(Shows("Dsp 1 Info: 0x")) << ScreenText();
    // Elsewhere the keys only clear the screen.
    h.m_DebugPage_X.Page_S32 = 4;
    // Pressed twice on purpose: if page 4 did react, channel 1 would go to 0 and then wrap to 7.
    // The page number must not move either.
    h.v_key('<');
    h.v_key('<');
    EXPECT_EQ(h.m_DebugPage_X.DspChannel_S32, 1);
    EXPECT_EQ(h.m_DebugPage_X.Page_S32, 4);
}

TEST_F(HubDebugScreens, SocketPagesOfNineteenWrapAtTheLastPage)
{
    ScreenHub& h = Make();
    // Enough tracked sockets for at least two pages.
    std::vector<std::unique_ptr<WyxSocket>> sockets;
    // Forty sockets fill two pages of 19 and start a third, whatever else the hub has open. The
    // vector keeps them alive until the page has been drawn.
    for (int k = 0; k < 40; ++k) {
        WYXSOCKETPARAM p{};
        std::snprintf(p.Head_X.Name_c, sizeof p.Head_X.Name_c, "scr%02d", k);
        p.Protocol_E = WYX_SOCKET_UDP;
        p.IpAddress_X.sin_family = AF_INET;
        p.IpAddress_X.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto s = std::make_unique<WyxSocket>();
        ASSERT_EQ(s->InitializeSocket(&p), 0u) << k;
        sockets.push_back(std::move(s));
    }
    std::vector<WYXSOCKETPARAM> tracked(WYX_SOCKET_POT_SIZE);
    // The page is judged against this copy of the tracking table, which may also hold sockets
    // other than the forty made here. No socket may be opened or closed between this copy and the
    // drawing, or the count and the order would differ.
    const unsigned count = WyxSocket::S_CopyTrackedSockets(tracked.data(), WYX_SOCKET_POT_SIZE);
    ASSERT_GE(count, 40u);
    // Zero-based index of the last page: 40 sockets give 40 / 19 = 2, so there are three pages and
    // the footer shows "/3".
    const int lastPage = static_cast<int>(count / 19);

    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 8;
    h.m_DebugPage_X.SocketPage_S32 = 0;
    // '<' on page 0 goes to the last page and '>' there returns to page 0; one more '>' leaves the
    // selection on index 1 for the drawing below.
    h.v_key('<');
    EXPECT_EQ(h.m_DebugPage_X.SocketPage_S32, lastPage);
    h.v_key('>');
    EXPECT_EQ(h.m_DebugPage_X.SocketPage_S32, 0);
    h.v_key('>');
    EXPECT_EQ(h.m_DebugPage_X.SocketPage_S32, 1);
    h.v_debugScreen(true);
    // Both sides are cut to 40 columns after padding, so the cells behind the count must be blank
    // too.
    EXPECT_EQ(RowText(2).substr(0, 40), ("WyxSocket Info (Tracked " + std::to_string(count) + ")" +
                                         std::string(40, ' ')).substr(0, 40));
    char footer[96];
    // The footer counts pages from one: index 1 is shown as 2, out of lastPage + 1.
    std::snprintf(footer, sizeof footer, "'<'/'>' for previous/next page                                   Page %d/%d",
                  2, lastPage + 1);
    EXPECT_EQ(RowText(25).substr(0, std::strlen(footer)), footer);
    // Row 4 of page 2 is tracked socket 19.
    EXPECT_EQ(RowText(4).substr(0, 10), (std::string(tracked[19].Head_X.Name_c) + "          ").substr(0, 10));
}

TEST_F(HubDebugScreens, FlowStepsByHundredAndStopsAtZero)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 9;
    // The flow is unsigned, so a plain subtraction of 100 from 0 would wrap to 4294967196. The key
    // has to hold it at 0.
    h.v_key('m');
    EXPECT_EQ(h.m_DebugPage_X.FlowUs_U32, 0u);
    h.v_key('p');
    h.v_key('p');
    // Two steps up and one down: 0, 100, 200, 100.
    h.v_key('m');
    EXPECT_EQ(h.m_DebugPage_X.FlowUs_U32, 100u);
    h.v_key('m');
    h.v_key('m');
    EXPECT_EQ(h.m_DebugPage_X.FlowUs_U32, 0u);
    h.v_debugScreen(true);
    // 0xc8 is 200, the value the flow had after the two 'p' presses, while the current value
    // beside it is back at 0.
    EXPECT_TRUE(Shows("Flow Max : 000000c8  -         0")) << ScreenText();
}

TEST_F(HubDebugScreens, RemoteAccessFlagsCycleOnPageThree)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 3;
    struct Case {
        std::uint32_t from, to;
    };
    // The chain 0, 1, 3, 7, 0x80000007 adds one flag per press and then starts again at 0. Values
    // outside it, such as 2, 5 or all bits set, also go to 0, so one press always brings an
    // unexpected setting back into the cycle.
    for (const Case& c : {Case{0, 1}, {1, 3}, {3, 7}, {7, 0x80000007u}, {0x80000007u, 0}, {2, 0}, {5, 0},
                          {0xFFFFFFFFu, 0}}) {
        GL_MorbFlag_U32 = c.from;
        h.v_key('l');
        EXPECT_EQ(GL_MorbFlag_U32.load(), c.to) << std::hex << c.from;
    }
    GL_MorbFlag_U32 = 0x80000007u;
    h.v_debugScreen(true);
    // The blanks at the end of this text and the next are part of the check: nothing may follow
    // the value or the last flag name directly.
    EXPECT_EQ(RowText(2).substr(0, 37), "Serial port (MORB Flags 0x80000007)  ");
    EXPECT_EQ(RowText(3).substr(0, 58), "'l' to change MORB Flags: [Discover] [Udp] [Tcp] [Olvq]   ");
    // Another page leaves the flags.
    h.m_DebugPage_X.Page_S32 = 0;
    h.v_key('l');
    EXPECT_EQ(GL_MorbFlag_U32.load(), 0x80000007u);
    // The flags are a global that outlives the hub, so they are put back to 0 for the cases that
    // follow.
    GL_MorbFlag_U32 = 0;
}

TEST_F(HubDebugScreens, CommandTimingsAreOrderedByTheirMaxima)
{
    ScreenHub& h = Make();
    // Without the global module page 2 draws its title only, so the rows checked below would not
    // exist.
    ASSERT_NE(h.m_pBrzGlb_O, nullptr);
    // The timing tables are static and shared by the whole process. They are cleared before the
    // case, so that no other command can take rows 4 and 5, and again at its end.
    h.ResetPerfTracketVariable();
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x21] = 700;
    cBrzBase::S_mpCommandsProcessTimeMaxLine_S16[0x21] = 45;
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x05] = 900;
    cBrzBase::S_mpCommandsProcessTimeMaxLine_S16[0x05] = 123;
    cBrzBase::S_mpCommandsProcessTime_U32[0x05] = 17;
    cBrzBase::S_mpCommandsProcessCounter_U32[0x05] = 3;
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 2;
    h.v_debugScreen(true);
    EXPECT_EQ(RowText(2).substr(0, 45), " uCode commands timings (unit: micro-seconds)");
    // The columns are the command, its current time, its maximum, the line at which the maximum
    // occurred and the number of sends. Command 0x005 with 900 stands above 0x021 with 700.
    EXPECT_EQ(RowText(4).substr(0, 58), " 0x005 000000000017 000000000900          123 000000000003");
    EXPECT_EQ(RowText(5).substr(0, 45), " 0x021 000000000000 000000000700           45");
    h.ResetPerfTracketVariable();
}

// The real-time thread writes a command's timing figures together under the
// global lock; the page shows them as one moment had them, never the current
// time of one send beside the count of another.
TEST_F(HubDebugScreens, CommandTimingsAreShownAsOneSendLeftThem)
{
    ScreenHub& h = Make();
    ASSERT_NE(h.m_pBrzGlb_O, nullptr);
    h.ResetPerfTracketVariable();
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 2;
    std::atomic<bool> stop{false};
    // Plays the real-time thread. It writes the same number into all three figures inside one
    // locked section, so any two that differ on the screen must come from different sends.
    std::thread sender([&] {
        // Counting from 1 keeps 0 as the sign that nothing has been sent yet, which the wait below
        // relies on.
        for (std::uint32_t k = 1; !stop.load(); ++k) {
            ZoltDisableInterrupt(__FILE__, __LINE__);
            cBrzBase::S_mpCommandsProcessTime_U32[0x05] = k;
            cBrzBase::S_mpCommandsProcessTimeMax_U32[0x05] = k;
            cBrzBase::S_mpCommandsProcessCounter_U32[0x05] = k;
            ZoltEnableInterrupt(__FILE__, __LINE__);
        }
    });
    // Reads the counter under the same lock as the writer, since the tables are written by another
    // thread.
    auto sent = [] {
        ZoltDisableInterrupt(__FILE__, __LINE__);
        const std::uint32_t count = cBrzBase::S_mpCommandsProcessCounter_U32[0x05];
        ZoltEnableInterrupt(__FILE__, __LINE__);
        return count;
    };
    // Waits up to 10000 times one millisecond, about ten seconds, for the first send. Drawing
    // earlier could find no timing for the command at all.
    for (int wait = 0; wait < 10000 && sent() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stops at the first failure but still reaches the join below. The checks inside are EXPECT
    // for the same reason: an ASSERT would return from the case, and destroying a thread that was
    // not joined ends the whole program.
    for (int draw = 0; draw < 200 && !HasFailure(); ++draw) {
        h.v_debugScreen(true);
        const std::string row = RowText(4);
        EXPECT_EQ(row.substr(0, 6), " 0x005") << row;
        // The command takes columns 0 to 6; each figure is 12 wide with a space after it, so the
        // current time starts at 7, the maximum at 20, the line at 33 and the count at 46. atol
        // reads decimal despite the leading zeros and stops at the space.
        const long current = std::atol(row.c_str() + 7);
        EXPECT_GT(current, 0) << row;
        EXPECT_EQ(std::atol(row.c_str() + 20), current) << "the maximum of another send: " << row;
        EXPECT_EQ(std::atol(row.c_str() + 46), current) << "the count of another send: " << row;
    }
    stop = true;
    // The thread uses stop and the tables, so it must have ended before the tables are cleared and
    // before stop goes out of scope.
    sender.join();
    h.ResetPerfTracketVariable();
}

TEST_F(HubDebugScreens, MissingObjectsLeaveTheirPartsOut)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);

    // No time measure: no DisEna rows; with one, eight.
    CTimeMeasure* measure = gpMeasure;
    gpMeasure = nullptr;
    h.m_DebugPage_X.Page_S32 = 0;
    Show(h, 0, 15, 0);
    EXPECT_FALSE(Shows("DisEna")) << ScreenText();
    {
        // This object lives only to the end of the block, so gpMeasure is set back before the
        // closing brace; otherwise it would point at a destroyed object.
        CTimeMeasure own;
        gpMeasure = &own;
        Show(h, 0, 15, 0);
        std::string all = ScreenText();
        int rows = 0;
        // Counts the occurrences by searching on from one character past the last hit.
        for (std::size_t at = all.find("DisEna"); at != std::string::npos; at = all.find("DisEna", at + 1))
            ++rows;
        EXPECT_EQ(rows, 8) << all;
        gpMeasure = measure;
    }

    // No global module: page 2 shows its title only.
    cBrzGlb* global = h.m_pBrzGlb_O;
    h.m_pBrzGlb_O = nullptr;
    h.m_DebugPage_X.Page_S32 = 2;
    Show(h, 0, 15, 0);
    EXPECT_TRUE(Shows(" uCode commands timings"));
    EXPECT_FALSE(Shows(" CMD   CURRENT")) << ScreenText();
    // The pointer is put back before the fixture takes the hub down, so that the hub finds its own
    // module again.
    h.m_pBrzGlb_O = global;

    // No remote-access server: the headings of pages 10 to 19 only.
    MorbServer* server = GL_pMorbServer_O;
    GL_pMorbServer_O = nullptr;
    for (int page = 10; page < 20; ++page) {
        h.m_DebugPage_X.Page_S32 = page;
        Show(h, 0, 15, 0);
        // Rows 5 to 25 must be entirely blank; the headings stand above them and are not checked
        // here.
        for (int r = 5; r <= 25; ++r)
            EXPECT_EQ(RowText(r), std::string(80, ' ')) << "page " << page << " row " << r << "\n" << ScreenText();
    }
    // Restored before the hub goes, as the pointer is a global that other code reads too.
    GL_pMorbServer_O = server;
}

TEST_F(HubDebugScreens, PageZeroShowsTheSupervisorTheGenlockDriverAndTheHub)
{
    ScreenHub& h = Make();
    CMonitoring* m = GL_pMonitoring_O;
    ASSERT_NE(m, nullptr);
    // Chosen so that the rows can be worked out: irqDivergence and irqExceedCount appear as "uCode
    // -2/4", and the 20 after the arrow is periodSum 10000 over 500, half of the 1000 interrupts
    // counted.
    m->intrCount = 1000, m->intrCountByKind[0] = 500, m->intrCountByKind[1] = 499;
    m->irqDivergence = -2, m->irqExceedCount = 4;
    m->periodMin = 19, m->periodCur = 20, m->periodMax = 21, m->periodSum = 10000;
    Show(h, 0, 15, 0);
    EXPECT_EQ(RowText(2).substr(0, 60), "FESKO Intr Total 1000 Ln1 500 Ln2 499 Delta 1/1 uCode -2/4  ");
    EXPECT_EQ(RowText(5).substr(0, 30), "Period 19,20,21->20  ms Lock 0");
    EXPECT_TRUE(Shows("Drv nb ")) << ScreenText();
    EXPECT_TRUE(Shows("Drv period:  ")) << ScreenText();
    EXPECT_TRUE(Shows("Press 'A/B/C/D' to change Scheduling Flag 0x")) << ScreenText();
    // No interrupt counted: the computed period is 0.
    m->intrCount = 0;
    // Only the total is 0 here while periodSum still holds 10000, so the page must avoid dividing
    // by zero and show 0.
    Show(h, 0, 15, 0);
    EXPECT_EQ(RowText(5).substr(0, 20), "Period 19,20,21->0  ");
    m->Reset();
    // "B" sets bit 1 and clears the counter beside it; again clears the bit.
    const std::uint32_t flags = h.m_SchedulingFlag_U32 & ~2u;
    // Starts with bit 1 clear whatever the hub was built with, so that the first press sets it.
    // The other bits are kept and must come through both presses unchanged.
    h.m_SchedulingFlag_U32 = flags;
    h.m_SchedulingItCpt_U32 = 9;
    h.v_key('B');
    EXPECT_EQ(h.m_SchedulingFlag_U32.load(), flags | 2u);
    EXPECT_EQ(h.m_SchedulingItCpt_U32.load(), 0u);
    // The 9 is a marker. The press that sets the bit cleared it to 0, while the press that clears
    // the bit must leave it at 9.
    h.m_SchedulingItCpt_U32 = 9;
    h.v_key('B');
    EXPECT_EQ(h.m_SchedulingFlag_U32.load(), flags);
    EXPECT_EQ(h.m_SchedulingItCpt_U32.load(), 9u);
}

TEST_F(HubDebugScreens, PortTestWritesThroughThePortPrimitive)
{
    ScreenHub& h = Make();
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 9;
    // Forgets the writes made while the hub was being built, so that the last recorded write can
    // be attributed to the key.
    board.ClearPortWrites();
    // The counter is global and may already have moved in earlier cases, so the case compares with
    // its value before the key.
    const unsigned before = GL_OsdPerfInfoFromDorvOsd_X.PortTestCount_U32;
    h.v_key('i');
    EXPECT_EQ(GL_OsdPerfInfoFromDorvOsd_X.PortTestCount_U32, before + 1);
    const auto writes = board.PortWrites();
    // Must be fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (std::pair<std::uint16_t, std::uint8_t>{0x308, 0x41}));
    h.v_debugScreen(true);
    EXPECT_TRUE(Shows("Test[" + std::to_string(before + 1) + "]= ")) << ScreenText();
}

TEST_F(HubDebugScreens, HardwareLogInChunksOfSeventyEightUpToRowTwentyFive)
{
    ScreenHub& h = Make();
    CScreen::getInstance().clear();
    h.DisplayHwLogs(1);
    // The screen text consists of blanks and line breaks when nothing is drawn, so finding no
    // other character means an empty screen.
    EXPECT_EQ(ScreenText().find_first_not_of(" \n"), std::string::npos) << "no file: nothing shown";
    {
        FILE* file = std::fopen((root + "/mnt/APPS/data/log/hardware.log").c_str(), "w");
        ASSERT_NE(file, nullptr);
        // Lengths picked around the chunk size: 78 characters fill exactly one row and must not
        // produce an empty second one, and 100 are split into 78 and 22.
        std::fprintf(file, "first line\n%s\n%s\n", std::string(78, 'a').c_str(), std::string(100, 'b').c_str());
        for (int k = 0; k < 30; ++k)
            std::fprintf(file, "line %02d\r\n", k);
        std::fclose(file);
    }
    h.DisplayHwLogs(0);
    EXPECT_EQ(ScreenText().find_first_not_of(" \n"), std::string::npos) << "show 0: nothing";
    h.DisplayHwLogs(1);
    EXPECT_EQ(RowText(2).substr(0, 12), " first line ");
    // The text starts in column 1, so 78 characters end in column 78 and the blank in column 79
    // shows that the chunk was cut there.
    EXPECT_EQ(RowText(3).substr(1, 79), std::string(78, 'a') + " ");
    EXPECT_EQ(RowText(4).substr(1, 79), std::string(78, 'b') + " ");
    EXPECT_EQ(RowText(5).substr(0, 24), " " + std::string(22, 'b') + " ");
    // These lines end in carriage return and line feed; the blank right after "00" shows that the
    // carriage return is not drawn.
    EXPECT_EQ(RowText(6).substr(0, 9), " line 00 ");
    EXPECT_EQ(RowText(25).substr(0, 9), " line 19 ");
}

TEST_F(HubDebugScreens, PcieBoardSaysWhatUserSpaceCannotRead)
{
    // The genlock and serial drivers' files of the older board stay open;
    // from here on the board answers as the PCIe board.
    ScreenHub& h = Make();
    board.SetGeneration(Sim::Board::Generation::Pcie);
    // Everything below depends on the board now being reported as type 1, so the case ends here if
    // the switch did not take effect.
    ASSERT_EQ(Qrv::ZoltLinuxTools::GetZoltBoardType(), 1);
    h.m_DebugPage_X.Page_S32 = 4;
    Show(h, 0, 15, 0);
    EXPECT_EQ(RowText(3).substr(0, 41), "<Information not updated for WM4 drivers>");
    EXPECT_FALSE(Shows("Drv nb ")) << ScreenText();
    h.m_DebugPage_X.Page_S32 = 9;
    Show(h, 0, 15, 0);
    EXPECT_EQ(RowText(3).substr(0, 80),
              "ReadStdReg: Unavailable on WM4 as we remove genlock io register access from user");
    // The word is cut on purpose: the text fills the row's 80 columns and the final "s" has no
    // room.
    EXPECT_TRUE(Shows("GenLock Sync detector: Unavailable on WM4 as we remove genlock io register acces")) << ScreenText();
    Show(h, 0, 15, 2);
    EXPECT_EQ(RowText(2).substr(0, 32), "Ptp registers: Unavailable on WM");
    // Page 7 lists no kernel interrupt threads of the older board.
    h.m_DebugPage_X.Page_S32 = 7;
    Show(h, 0, 15, 0);
    EXPECT_FALSE(Shows("(irq/7-dspuart)")) << ScreenText();
    // The same hub draws the page again after the switch back, so the board type must be asked at
    // the time of drawing and not remembered from construction.
    board.SetGeneration(Sim::Board::Generation::Older);
    h.m_DebugPage_X.Page_S32 = 7;
    Show(h, 0, 15, 0);
    EXPECT_TRUE(Shows("(irq/7-dspuart)")) << ScreenText();
}

// ---- Performance Monitoring ----------------------------------------------------------

TEST_F(HubDebugScreens, PerformancePageOutOfRangeShowsPageOne)
{
    ScreenHub& h = Make();
    // Valid pages are 0 to 3. A value outside is not merely drawn as page one but also written
    // back as 0, even without a repaint.
    h.m_DebugPage_X.MonitoringPage_S32 = 7;
    Show(h, 0, 15, 14, false);
    EXPECT_EQ(h.m_DebugPage_X.MonitoringPage_S32, 0);
    EXPECT_EQ(RowText(3).substr(0, 21), " IRQ      div / exc :");
    EXPECT_EQ(RowText(11).substr(0, 34), " Error info         Current  Hist ");
    EXPECT_EQ(RowText(24).substr(46, 33), "Div<0=>Tavrolix missed interrupt ");
    // Page Down walks the four pages and back.
    for (const char* first : {" It and BgTask info", " Mutex lock durations", " Performance rates", " IRQ      div"}) {
        // Each key press draws the new page by itself, as nothing calls v_debugScreen between the
        // key and the check. The order is 1, 2, 3 and then 0 again.
        h.v_key(PageDown);
        EXPECT_TRUE(Shows(first)) << first << "\n" << ScreenText();
    }
    h.v_key(PageUp);
    EXPECT_EQ(h.m_DebugPage_X.MonitoringPage_S32, 3);
}

// The figures that the driving application fills, fed as the host feeds
// them after each background pass: the speed over each window of 100
// fields, the processor's clock from info.ini and the memory in use from
// /proc/meminfo; then drawn on page 1 of "Performance Monitoring".
TEST_F(HubDebugScreens, ApplicationFiguresAsTheHostFeedsThem)
{
    ScreenHub& h = Make();
    CMonitoring* m = GL_pMonitoring_O;
    ASSERT_NE(m, nullptr);
    {
        // Both files are written inside this block so that their streams are closed, and the
        // contents flushed, before the figures are read.
        std::ofstream info(root + "/mnt/APPS/data/info.ini", std::ios::trunc);
        info << "[System]\nExtendedMemory = 2097152\nCPUClock = 2400.000\n";
        std::filesystem::create_directories(root + "/proc");
        std::ofstream meminfo(root + "/proc/meminfo", std::ios::trunc);
        // The share in use is taken from the available memory: (8000000 - 5040000) / 8000000 is 37
        // %. Using the free memory would give 50 %.
        meminfo << "MemTotal:        8000000 kB\nMemFree:         4000000 kB\nMemAvailable:    5040000 kB\n";
    }
    m->Reset();
    CReportFigures figures;
    // Three windows of 100 fields: 3, 1 and 2 passes per field.
    for (unsigned perField : {3u, 1u, 2u})
        for (unsigned field = 0; field < 100; ++field) {
            // One field goes by, then the given number of passes is made in it. Speeds are in
            // hundredths of a pass per field, so 3 passes per field give 300.
            m->fieldCount.AtomicAdd(1);
            for (unsigned pass = 0; pass < perField; ++pass)
                figures.BackgroundPass(*m);
        }
    // One field and one pass more, because a window is closed by a pass that comes after its
    // hundredth field. This makes 300 + 100 + 200 + 1 = 601 passes in 301 fields.
    m->fieldCount.AtomicAdd(1);
    figures.BackgroundPass(*m); // closes the third window
    EXPECT_EQ(m->bgSpeedSum, 601u);
    EXPECT_EQ(m->bgSpeedLast, 200u);
    EXPECT_EQ(m->bgSpeedMin, 100u);
    EXPECT_EQ(m->bgSpeedMax, 300u);
    EXPECT_EQ(m->cpuMHz, 2400u);
    EXPECT_EQ(m->memoryPercent, 37u);

    Show(h, 0, 15, 14);
    EXPECT_EQ(RowText(5).substr(47, 13), "Memory usage:") << RowText(5);
    EXPECT_EQ(RowText(5).substr(74, 5), " 37 %") << RowText(5);
    EXPECT_EQ(RowText(6).substr(75, 4), "2400") << RowText(6);
    // 601 passes over 301 fields: 199 hundredths; the last window 200.
    EXPECT_EQ(RowText(9).substr(27, 5), "  199") << RowText(9);
    // The average beside it is 60100 / 301 = 199.67 cut to 199, while the last window stands at an
    // exact 200.
    EXPECT_EQ(RowText(9).substr(37, 5), "  200") << RowText(9);
    EXPECT_EQ(RowText(10).substr(27, 5), "  100") << RowText(10);
    EXPECT_EQ(RowText(10).substr(37, 5), "  300") << RowText(10);

    // A reset of the supervisor starts the count again.
    m->Reset();
    figures.BackgroundPass(*m);
    EXPECT_EQ(m->bgSpeedSum, 1u);
    // No window has closed since the reset, so the minimum is still at its starting value, which
    // is high enough for the first real speed to replace it.
    EXPECT_EQ(m->bgSpeedMin, 0xFFFFu);
    // No meminfo: no figure rather than a wrong one.
    std::filesystem::remove(root + "/proc/meminfo");
    EXPECT_EQ(CReportFigures::MemoryInUsePercent(), 0u);
}

TEST_F(HubDebugScreens, TimingAtTheFieldThresholdIsNotRed)
{
    ScreenHub& h = Make();
    CMonitoring* m = GL_pMonitoring_O;
    ASSERT_NE(m, nullptr);
    const unsigned threshold = GlbScreens::Param(CFG_PARAM_VIDEO_STANDARD) == 0 ? 20000u : 16600u;
    // The comparison is strict: with standard 0, 20000 keeps the normal background and 20001 turns
    // red. The last row, 0, also leaves the shared supervisor's figure at 0.
    for (auto [value, red] : {std::pair{threshold, false}, {threshold + 1, true}, {0u, false}}) {
        m->itTaskMax[0] = value;
        Show(h, 0, 15, 14);
        EXPECT_EQ(Background(4, 42), red ? 4u : 1u) << value;
        char text[8];
        std::snprintf(text, sizeof text, "%7u", value);
        EXPECT_EQ(RowText(4).substr(35, 7), text);
    }
    // The divergence counter is red when not 0.
    m->irqDivergence = -3;
    Show(h, 0, 15, 14);
    EXPECT_EQ(RowText(3).substr(27, 5), "   -3");
    // Column 31 is the last cell of the five-wide field, where the digit 3 stands.
    EXPECT_EQ(Background(3, 31), 4u);
    m->irqDivergence = 0;
}

TEST_F(HubDebugScreens, ThresholdKeysStopAtTheirBounds)
{
    ScreenHub& h = Make();
    CMonitoring* m = GL_pMonitoring_O;
    ASSERT_NE(m, nullptr);
    const unsigned top = GlbScreens::Param(CFG_PARAM_VIDEO_STANDARD) == 0 ? 312u : 262u;
    Selection::Select(true, 0, 15, 14);
    // One below the upper bound, so the first press has to reach it and the second has to stay
    // there.
    m->exceedThreshold = top - 1;
    h.v_key('T');
    EXPECT_EQ(m->exceedThreshold, top);
    h.v_key('T');
    EXPECT_EQ(m->exceedThreshold, top);
    // The threshold is compared as an unsigned value, so a step below 0 would show up as a huge
    // number.
    m->exceedThreshold = 0;
    h.v_key('t');
    EXPECT_EQ(m->exceedThreshold, 0u);
    m->exceedThreshold = 65;
    // Alarm mode cycles Off, Msg, MBp.
    m->alarmMode = 0;
    // Three presses from 0 go through both other modes and back to Off, which also leaves the mode
    // as the case set it.
    for (const char* shown : {"Msg", "MBp", "Off"}) {
        h.v_key('a');
        Show(h, 0, 15, 14);
        EXPECT_EQ(RowText(7).substr(76, 3), shown);
    }
}

TEST_F(HubDebugScreens, StepPageSkipsStepsNotReached)
{
    ScreenHub& h = Make();
    CMonitoring* m = GL_pMonitoring_O;
    ASSERT_NE(m, nullptr);
    m->Reset();
    // After the reset just steps 0, 3 and 9 get figures. They must appear on rows 4, 5 and 6
    // without gaps for the steps between them.
    StoreAll(m->line);
    m->line[0] = 20, m->maxLine[0] = 30;
    m->line[3] = 40, m->maxLine[3] = 50, m->meanLine[3] = 45, m->delta[3] = 2;
    m->line[9] = 60, m->maxLine[9] = 400;
    m->exceedThreshold = 65;
    h.m_DebugPage_X.MonitoringPage_S32 = 1;
    Show(h, 0, 15, 14);
    // The title alone on row 2; the column heads and the threshold, its
    // label and its value, on row 3 above the steps.
    EXPECT_EQ(RowText(2), " It and BgTask info" + std::string(61, ' '));
    EXPECT_EQ(RowText(3).substr(0, 36), " Step       cur avg wor dlt dav dwo ");
    EXPECT_EQ(RowText(3).substr(50, 15), "BrzGlb thresh :");
    EXPECT_EQ(RowText(3).substr(76, 3), "065");
    char expected[64];
    // The name is cut or padded to exactly ten columns, so that the figures stay aligned whatever
    // the step is called. Step 0 shows dashes in the three delta columns, where step 3 shows
    // numbers even for 0.
    std::snprintf(expected, sizeof expected, "%-10.10s  20   0  30   -   -   -", m->stepName[0]);
    EXPECT_EQ(RowText(4).substr(1, std::strlen(expected)), expected);
    EXPECT_EQ(Background(4, 2), 3u); // worst at most 36: cyan
    std::snprintf(expected, sizeof expected, "%-10.10s  40  45  50   2   0   0", m->stepName[3]);
    EXPECT_EQ(RowText(5).substr(1, std::strlen(expected)), expected);
    // The worst line of 50 lies above 36 and below the threshold of 65, so it keeps the normal
    // background. Step 9 with 400 exceeds the threshold and turns red.
    EXPECT_EQ(Background(5, 2), 1u);
    EXPECT_EQ(RowText(6).substr(1, 10), std::string(m->stepName[9]).substr(0, 10));
    EXPECT_EQ(Background(6, 2), 4u); // above the line threshold
    // The row after the third step is blank, which shows that the steps not reached are left out
    // and not listed with zeros.
    EXPECT_EQ(RowText(7).substr(1, 40), std::string(40, ' '));
    StoreAll(m->line);
    StoreAll(m->maxLine);
}

TEST_F(HubDebugScreens, TevoIpRatesOnlyOnTheirNetwork)
{
    for (unsigned type : {0u, 4u}) {
        HubTest::ServerChoice choice;
        choice.values.push_back({CFG_PARAM_NET_TYPE, type});
        ScreenHub& h = Make(choice);
        h.m_DebugPage_X.MonitoringPage_S32 = 3;
        Show(h, 0, 15, 14);
        EXPECT_EQ(Shows(" Tevo-IP layer"), type == 4) << ScreenText();
        EXPECT_EQ(Shows(" - Data transfers"), type == 4);
        // The bars stand under those of the header.
        const std::string gbe = RowText(16);
        EXPECT_EQ(gbe.substr(0, 33), " - GBE operations               |");
        // The bars stand 11 columns apart, leaving ten columns for each figure.
        for (std::size_t bar : {32u, 43u, 54u, 65u})
            EXPECT_EQ(gbe[bar], '|') << gbe;
        EXPECT_EQ(RowText(2).substr(32, 1), "|");
        EXPECT_EQ(gbe.substr(37, 4), "0.00");
        EXPECT_EQ(RowText(25).substr(0, 20), " [C] Clear all rates");
        // The old hub must go before the next Make: assigning over the member would destroy it
        // only after the new one was built, and two hubs would share the globals and registry
        // slots for a while.
        hub.reset();
    }
}

// ---- PTP -------------------------------------------------------------------------------

TEST(PtpText, TimeFormatterOnTheGregorianCalendar)
{
    struct Case {
        std::uint64_t ns;
        const char* text;
    };
    // The calendar's edge cases: 2000 is a leap year as it divides by 400, 2100 is not, so 28
    // February there is followed by 1 March. The largest input is 18446744073 seconds and
    // 709551615 nanoseconds. The fraction is ten digits wide, so its first digit is always 0.
    for (const Case& c : {Case{0, "1970-01-01 00:00:00,0000000000"},
                          {999999999, "1970-01-01 00:00:00,0999999999"},
                          {951782400ull * 1000000000ull, "2000-02-29 00:00:00,0000000000"},
                          {4107542399ull * 1000000000ull + 5, "2100-02-28 23:59:59,0000000005"},
                          {4107542400ull * 1000000000ull, "2100-03-01 00:00:00,0000000000"},
                          {~0ull, "2554-07-21 23:34:33,0709551615"}}) {
        char text[64];
        GlbScreens::FormatPtpTime(c.ns, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.ns;
    }
}

TEST(PtpText, WithoutMetadataEveryValueIsADash)
{
    SynchronizationMetadatas metadata;
    char text[2000];
    // Neither register source nor valid metadata is passed. Values from the metadata then become
    // dashes or underscores, while the register time is still written, as zeros and the start of
    // 1970.
    GlbScreens::PtpText(nullptr, nullptr, metadata, false, false, text, sizeof text);
    const std::string s = text;
    EXPECT_NE(s.find("Local: ____-__-__ __:__:__,__________\r\n\r\nPTP synchronization metadata\r\n"),
              std::string::npos);
    EXPECT_NE(s.find("default system frame rate(N): -\r\n"), std::string::npos);
    EXPECT_NE(s.find("            leap second jump: -\r\n"), std::string::npos);
    EXPECT_NE(s.find("00000000000000000000 ns since PTP epoch (GLK phase deduced: +0000000000)"), std::string::npos)
        << s;
    EXPECT_NE(s.find("  TAI: 1970-01-01 00:00:00,0000000000\r\n"), std::string::npos);
    // On the PCIe board the register rows say why they are missing.
    GlbScreens::PtpText(nullptr, nullptr, metadata, false, true, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("Ptp registers: Unavailable on WM4", 0), 0u);
}

TEST(PtpText, LockingStatusNames)
{
    struct Case {
        unsigned status;
        const char* name;
    };
    // Status 5 lies beyond the last name and must fall back to "unavailable", like 0, and not read
    // past the names.
    for (const Case& c : {Case{0, "unavailable"}, {1, "internal"}, {2, "cold_locking"}, {3, "warm_locking"},
                          {4, "externaly_locked"}, {5, "unavailable"}}) {
        SynchronizationMetadatas metadata;
        metadata.setMasterLockingStatus(static_cast<SynchronizationMetadatas::masterLockingStatus>(c.status));
        // An offset of 3600 seconds moves the local time from 00:00:00 to 01:00:00. The time of
        // the next jam is 86400 seconds, one day, and is shown without the offset.
        metadata.setCurrentLocalOffset(3600);
        metadata.setTimeOfNextJam(86400);
        char text[2000];
        GlbScreens::PtpText(nullptr, nullptr, metadata, true, false, text, sizeof text);
        const std::string s = text;
        EXPECT_NE(s.find(std::string("       master locking status: ") + c.name + "\r\n"), std::string::npos) << s;
        EXPECT_NE(s.find("Local: 1970-01-01 01:00:00,0000000000\r\n"), std::string::npos) << s;
        EXPECT_NE(s.find("            time of next jam: 1970-01-02 00:00:00,0000000000\r\n"), std::string::npos);
        EXPECT_NE(s.find("        current local offset: 000000003600\r\n"), std::string::npos);
    }
}

TEST(PtpText, SmallBuffersAreNeverOverrun)
{
    SynchronizationMetadatas metadata;
    char full[4000];
    // The untruncated text serves as the reference for what each smaller buffer must begin with.
    GlbScreens::PtpText(nullptr, nullptr, metadata, true, false, full, sizeof full);
    for (unsigned size : {0u, 1u, 2u, 7u, 40u, 100u, 333u, 1000u}) {
        // Sixteen marker bytes follow the size that the function is told about; any that changes
        // shows a write past the end.
        std::vector<char> buffer(size + 16, '#');
        GlbScreens::PtpText(nullptr, nullptr, metadata, true, false, buffer.data(), size);
        for (unsigned k = size; k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], '#') << "size " << size << " byte " << k;
        // With size 0 there is no room even for the terminator. The buffer then holds just the
        // marker bytes, and strlen would run off its end.
        if (size > 0) {
            // One byte goes to the terminator, so size 7 holds six characters and size 1 an empty
            // string.
            EXPECT_EQ(std::strlen(buffer.data()), std::min<std::size_t>(size - 1, std::strlen(full))) << size;
            EXPECT_EQ(std::string(buffer.data()), std::string(full).substr(0, size - 1));
        }
    }
}

TEST_F(HubDebugScreens, PtpScreenWithoutGrabbersShowsTheDashes)
{
    ScreenHub& h = Make();
    // With a grabber running the screen shows its metadata in place of the dashes, so the case
    // would prove nothing.
    if (PTPSynchronizationMetadatasGrabber::Instance() != nullptr)
        GTEST_SKIP() << "this server runs IP codecs";
    Show(h, 0, 15, 2);
    EXPECT_EQ(RowText(2).substr(0, 17), "Genlock registers");
    EXPECT_TRUE(Shows("Local: ____-__-__ __:__:__,__________")) << ScreenText();
}

// ---- Morb Monitoring ----------------------------------------------------------------------

TEST_F(HubDebugScreens, MorbPagesOfTheRunningServer)
{
    ScreenHub& h = Make();
    ASSERT_NE(GL_pMorbServer_O, nullptr);
    Show(h, 6, 13, 0);
    // Compares the entire row, so the title must also be centred and the rest blank.
    EXPECT_EQ(RowText(2), "                            Page 1 - Connection info                            ");
    EXPECT_EQ(RowText(5).substr(0, 17), " TCP/UDP client: ");
    EXPECT_FALSE(Shows("Morb Server is down"));
    h.v_key(PageDown);
    EXPECT_EQ(h.m_DebugPage_X.MorbPage_S32, 1);
    EXPECT_EQ(RowText(2), "                              Page 2 - Event info                               ");
    char first[32];
    std::snprintf(first, sizeof first, "%-19s %06u", MorbServer::GetEventName(0, 0), 0u);
    EXPECT_EQ(RowText(4).substr(0, std::strlen(first)), first) << ScreenText();
    // "R" clears the event counters, on page 2 only.
    auto& db = const_cast<MORB_UDPLINK&>(GL_pMorbServer_O->Link(6));
    // Sets a counter by hand through the const accessor, so that the effect of the key can be seen
    // without real traffic.
    db.pEventCount_U32[1] = 5;
    h.v_key('R');
    EXPECT_EQ(db.pEventCount_U32[1], 0u);
    db.pEventCount_U32[1] = 5;
    // The counter was set to 5 again before leaving page 2, so the same key on page 1 must find it
    // and leave it at 5.
    h.v_key(PageUp);
    EXPECT_EQ(h.m_DebugPage_X.MorbPage_S32, 0);
    h.v_key('r');
    EXPECT_EQ(db.pEventCount_U32[1], 5u);
    db.pEventCount_U32[1] = 0;
    // A page value of its own is set back to page 1.
    h.m_DebugPage_X.MorbPage_S32 = 4;
    Show(h, 6, 13, 0);
    EXPECT_EQ(h.m_DebugPage_X.MorbPage_S32, 0);
}

// A connected client's heartbeat: the seconds since its last heartbeat, on
// the server's own clock, over its period.
TEST_F(HubDebugScreens, MorbClientHeartbeatOnTheServersClock)
{
    // Time stands still at 100000 ms and sleeping returns at once, so the elapsed times on the
    // pages are exact and do not depend on how long the drawing takes.
    class FixedClock : public Qrv::Device::IClock {
    public:
        std::uint32_t NowMs() override { return 100000; }
        void SleepMs(unsigned) override {}
    } clock;
    ScreenHub& h = Make();
    ASSERT_NE(GL_pMorbServer_O, nullptr);
    auto& slot = const_cast<MORB_TCPCLIENT&>(GL_pMorbServer_O->TcpClient(0));
    static int connected; // stands for the client's socket: the page only asks whether there is one
    slot.pClient_O = reinterpret_cast<WyxSocket*>(&connected);
    slot.Address_X = MORB_IPADDRESS{{127, 0, 0, 1}, 0};
    // 100000 - 95000 is 5000 ms, shown as 05 seconds, over a period of 3000 ms, shown as 03. The
    // other screen gives the same two as 000005 in seconds and 003000 in milliseconds.
    slot.HbTick_U32 = 95000;
    slot.HbTimeout_U32 = 3000;
    Qrv::Device::IClock* saved = &Qrv::Device::Clock();
    Qrv::Device::InstallClock(&clock);
    Show(h, 6, 13, 0);
    const std::string row = RowText(6);
    Selection::Select(true, 0, 15, 0);
    h.m_DebugPage_X.Page_S32 = 11;
    CScreen::getInstance().clear();
    h.v_debugScreen(true);
    const std::string tcp = RowText(4);
    // The clock is a local object, so it must be taken out before the case returns. The slot's
    // pointer does not lead to a real socket and is cleared right after for the same reason.
    Qrv::Device::InstallClock(saved);
    slot.pClient_O = nullptr;
    EXPECT_EQ(row.substr(0, 16), "-127.000.000.001") << row;
    EXPECT_EQ(row.substr(23, 5), "05/03") << row;
    // "Interruptions" page 11: the seconds since the last activity, and the time-out.
    EXPECT_EQ(tcp.substr(52, 13), "000005 003000") << tcp;
}

TEST_F(HubDebugScreens, MorbWithoutServerShowsOnlyTheDownLine)
{
    ScreenHub& h = Make();
    MorbServer* server = GL_pMorbServer_O;
    GL_pMorbServer_O = nullptr;
    Show(h, 6, 13, 0);
    EXPECT_EQ(RowText(10).substr(0, 43), "Morb Server is down !!! Check PC LAN cable.");
    EXPECT_EQ(Background(10, 1), 1u);
    // Row 10 carries the message; all the others must be blank, the title row included.
    for (int r = 1; r <= 25; ++r) {
        if (r != 10) {
            EXPECT_EQ(RowText(r), std::string(80, ' ')) << r;
        }
    }
    // With the server down the keys must not turn the page, or the screen would come back on
    // another page than it left.
    h.v_key(PageDown);
    EXPECT_EQ(h.m_DebugPage_X.MorbPage_S32, 0);
    GL_pMorbServer_O = server;
}

}  // namespace HubDebugScreensTestsCases
}  // namespace
