/*
 * Runs the network pages: a background thread refreshes the monitoring cache while V_Refresh draws
 * the current page and V_Key hands it the keys. The two sides meet in the atomics of Impl and in
 * the static functions of ITevoMonitoring. The pages, the engine access and the endpoint must be
 * in place before the thread starts, and the thread must have ended before the cache is shut down.
 */
#include "UCodeDebugScreenTevo.h"

#include "TevoDataDebugScreen.h"
#include "TevoMessageDebugScreen.h"
#include "TevoNodePages.h"
#include "TevoTotalsPages.h"
#include "TevoZuqDebugScreen.h"

#include <Screen.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct CUCodeDebugScreenTevo::Impl {
    std::atomic<unsigned> currentPage{0};
    std::vector<std::unique_ptr<ITevoDebugScreen>> pages;
    std::thread refreshThread;
    std::atomic<bool> stop{false};
    // Starts true, so pages are drawn until a first refresh has failed.
    std::atomic<bool> dataAvailable{true};
    // Serves only the stopping of the thread's wait; it guards neither the pages nor the
    // monitoring data.
    std::mutex wakeMutex;
    std::condition_variable wake;
    // Used by the refresh thread without a lock, so it has to be set before that thread starts.
    TevoDebug::EngineAccess engine;

    void RefreshLoop();
};

void CUCodeDebugScreenTevo::Impl::RefreshLoop()
{
    while (!stop.load()) {
        bool available = false;
        // Nothing a pass meets may end the program: whatever it throws counts
        // as a failed refresh, and the next pass tries again.
        try {
            ITevoMonitoring::SetMessagingInfo(TevoDebug::MessagingDebug(engine));
            available = ITevoMonitoring::RefreshData();
            // The reset request is looked at only after a successful refresh, because a failed one
            // ends the condition early.
            if (available && ITevoMonitoring::ShouldResetStats())
                TevoDebug::ResetMessagingStats(engine);
        } catch (...) {
            available = false;
        }
        dataAvailable = available;
        std::unique_lock lock(wakeMutex);
        // Sleeps until the next pass but returns at once when stop is set. The 500 ms are counted
        // from the end of a pass, so a slow exchange lengthens the period.
        wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop.load(); });
    }
}

CUCodeDebugScreenTevo::CUCodeDebugScreenTevo(const std::string& endpoint)
    : CUCodeDebugScreen(ScreenId), m_pImpl(std::make_unique<Impl>())
{
    // The order here is the page number. There must be PageCount entries, since drawing and keys
    // index the vector modulo PageCount without a bounds check.
    m_pImpl->pages.emplace_back(std::make_unique<TevoDiscoveryDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoZuqDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoSyncDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoBullyDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoDataDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoMessageDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoMonitoringDebugScreen>());
    m_pImpl->pages.emplace_back(std::make_unique<TevoDataAccessListDebugScreen>());
    m_pImpl->engine = TevoDebug::GetEngineAccess();
    ITevoMonitoring::SetEndpoint(endpoint);
    // Last: a constructor that threw above leaves no thread behind.
    m_pImpl->refreshThread = std::thread([impl = m_pImpl.get()] { impl->RefreshLoop(); });
}

CUCodeDebugScreenTevo::~CUCodeDebugScreenTevo()
{
    {
        // Setting stop under the mutex closes the gap between the thread's test of it and its
        // going to sleep. Without the lock the notification could fall into that gap and the join
        // would wait out the 500 ms.
        std::lock_guard lock(m_pImpl->wakeMutex);
        m_pImpl->stop = true;
    }
    m_pImpl->wake.notify_all();
    if (m_pImpl->refreshThread.joinable())
        m_pImpl->refreshThread.join();
    // Only after the join, as the thread's passes use the same cache.
    ITevoMonitoring::Shutdown();
    m_pImpl->pages.clear();
}

unsigned CUCodeDebugScreenTevo::CurrentPage() const { return m_pImpl->currentPage.load(); }

// An index of PageCount or more throws std::out_of_range.
ITevoDebugScreen& CUCodeDebugScreenTevo::Page(unsigned index) { return *m_pImpl->pages.at(index); }

bool CUCodeDebugScreenTevo::DataAvailable() const { return m_pImpl->dataAvailable.load(); }

void CUCodeDebugScreenTevo::V_Refresh(int)
{
    CScreen& screen = CScreen::getInstance();
    screen.virtualScreenOn();
    if (m_pImpl->dataAvailable.load()) {
        m_pImpl->pages[m_pImpl->currentPage.load() % PageCount]->RenderScreen();
    } else {
        screen.clear(3, 1, 24, 79);
        screen.setColor(14, 0);
        screen.say(3, 2, "Cannot retrieve data !");
    }
    screen.setColor(7, 0);
    screen.virtualScreenOff();
}

void CUCodeDebugScreenTevo::V_Key(unsigned key)
{
    const unsigned page = m_pImpl->currentPage.load() % PageCount;
    switch (key) {
    case 0: return;
    // PageCount is added before stepping back so that page 0 leads to page 7.
    case TevoDebug::KeyPgUp: m_pImpl->currentPage = (page + PageCount - 1) % PageCount; return;
    case TevoDebug::KeyPgDn: m_pImpl->currentPage = (page + 1) % PageCount; return;
    default:
        // The page has first claim on a key, and only what it declines goes to the microcode. A
        // page that returns false for a key it used would have it handled twice.
        if (!m_pImpl->pages[page]->OnKeyPressed(key))
            ITevoMonitoring::SendKeyToUCode(key);
        return;
    }
}
