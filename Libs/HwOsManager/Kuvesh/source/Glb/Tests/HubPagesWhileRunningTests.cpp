// The hub's pages that show figures other threads write, drawn while those
// threads run: the real-time thread on the stepped genlock, the clocked and
// serial threads, the log server's task and the time measure, with the
// background passes between the drawings as the host makes them. Each page
// is drawn from one copy its writers keep consistent (a lock they take or
// figures written one at a time), so the thread checker finds nothing, and
// each shows its page.
#include "ProbeHub.h"

#include <Monitoring.h>
#include <ReportFigures.h>
#include <RTMonitoring.h>
#include <Screen.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HubPagesWhileRunningTestsCases {

using namespace HubTest;
using Qrv::Tavrolix::Monitoring::RTMonitoring;

class PagesHub : public CountingHub {
public:
    using CountingHub::CountingHub;
    using CGlb::m_DebugPage_X;
};

class HubPagesWhileRunning : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        CProcessRT::S_NumIntr_i = 0;
    }
    void TearDown() override
    {
        if (m_genlock.joinable()) {
            hub->stopIntr();
            m_stopFields = true;
            m_genlock.join();
        }
        hub.reset();
        gpMeasure = nullptr;
        m_measure.reset();
        CScreen::getInstance().clear();
        HubFixture::TearDown();
    }
    // The hub with its threads running and the time measure measuring them.
    PagesHub& Start()
    {
        m_measure = std::make_unique<CTimeMeasure>();
        gpMeasure = m_measure.get();
        MakeConfig();
        auto made = std::make_unique<PagesHub>(0, false, false, 1000, 0, FFMpegParams{});
        PagesHub& h = *made;
        hub = std::move(made);
        m_genlock = std::thread([this] {
            while (!m_stopFields) {
                board.AdvanceLines(8);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        EXPECT_TRUE(h.startIntr());
        h.startClocked();
        m_measure->v_key('O');
        return h;
    }
    // One background pass as the host makes it, with a line for the log
    // server's task to write.
    void BackgroundPass(PagesHub& h)
    {
        RTMonitoring::OnTaskStart(Qrv::Tavrolix::Monitoring::BgTask);
        m_measure->startBkg("BgTask", true);
        h.bgTask();
        m_measure->endBkg();
        RTMonitoring::OnTaskStop(Qrv::Tavrolix::Monitoring::BgTask);
        m_figures.BackgroundPass();
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(CGlb::LogChannel, 1, 0, 0, 0, "page drawn");
    }

    std::unique_ptr<CTimeMeasure> m_measure;
    CReportFigures m_figures;
    std::thread m_genlock;
    std::atomic<bool> m_stopFields{false};
    Selection m_selection;
};

TEST_F(HubPagesWhileRunning, EveryPageOfAnotherThreadsFiguresIsDrawnWhileTheyRun)
{
    PagesHub& h = Start();
    struct Page {
        std::string name;
        unsigned type, category, number;
        std::function<void(PagesHub&)> choose;
        std::string shows;
    };
    std::vector<Page> pages;
    const char* const interruptions[] = {
        "FESKO Intr Total",  "Memory Info",      " uCode commands timings", "Serial port (MORB Flags",
        "Serial driver info", "Timer module info", "Syslog module info",     "WyxThread Info",
        "WyxSocket Info",     "Misc info",         "TCP Info",               "TCP Info",
        "UDP Info"};
    for (int page = 0; page < 20; ++page)
        pages.push_back({"Interruptions page " + std::to_string(page + 1), 0, 15, 0,
                         [page](PagesHub& hub) { hub.m_DebugPage_X.Page_S32 = page; },
                         page < 13 ? interruptions[page] : "UDP Event/Notify Info: Dsp " + std::to_string(page - 13)});
    const char* const performance[] = {" It and BgTask info", " Step       cur avg wor dlt dav dwo",
                                       " Mutex lock durations", " Performance rates", " IRQ      div"};
    for (int page = 0; page < 5; ++page)
        pages.push_back({"\"1 F E\" page " + std::to_string(page + 1), 0, 15, 14,
                         [page](PagesHub& hub) { hub.m_DebugPage_X.MonitoringPage_S32 = page; }, performance[page]});
    pages.push_back({"\"7 D 0\" page 1", 6, 13, 0, [](PagesHub& hub) { hub.m_DebugPage_X.MorbPage_S32 = 0; },
                     "Page 1 - Connection info"});
    pages.push_back({"\"7 D 0\" page 2", 6, 13, 0, [](PagesHub& hub) { hub.m_DebugPage_X.MorbPage_S32 = 1; },
                     "Page 2 - Event info"});
    pages.push_back({"\"2 F 7\"", 1, 15, 7, [](PagesHub&) {}, "NbSaves"});
    pages.push_back({"\"5 1 0\"", 4, 1, 0, [](PagesHub&) {}, "CProcessRT"});

    const unsigned fieldsBefore = h.blanking.load();
    const unsigned clockedBefore = h.clocked.load();
    for (const Page& page : pages) {
        CDebug* screen = CDebug::Screen(static_cast<CDebug::u8>(page.type), static_cast<CDebug::u8>(page.category),
                                        static_cast<CDebug::u8>(page.number));
        ASSERT_NE(screen, nullptr) << page.name;
        Selection::Select(true, page.type, page.category, page.number);
        page.choose(h);
        CScreen::getInstance().clear();
        // Drawn whole, then redrawn as the console does every 40 ms, a
        // background pass between two drawings; the threads' figures move
        // meanwhile.
        bool shown = false;
        for (int drawing = 0; drawing < 12; ++drawing) {
            screen->v_debugScreen(drawing == 0);
            shown = shown || ScreenText().find(page.shows) != std::string::npos;
            BackgroundPass(h);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(shown) << page.name << " shows \"" << page.shows << "\":\n" << ScreenText();
    }
    EXPECT_GT(h.blanking.load(), fieldsBefore + 10) << "the fields ran while the pages were drawn";
    EXPECT_GT(h.clocked.load(), clockedBefore) << "the clocked thread ran";
}

} // namespace HubPagesWhileRunningTestsCases
} // namespace
