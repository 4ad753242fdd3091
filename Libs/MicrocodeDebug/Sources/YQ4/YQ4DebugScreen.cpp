/*
 * Hosts the five storage-unit pages inside a common frame and footer. Page Up and Page Down are
 * handled here and other nonzero keys go to the current page, whose RenderScreen is called at each
 * refresh. The pages share one debug record pointer and live as long as this screen.
 */
#include "YQ4DebugScreen.h"

#include "YQ4DiskDebugScreen.h"
#include "YQ4LogDebugScreen.h"
#include "YQ4SummaryDebugScreen.h"
#include "YQ4TrayDebugScreen.h"
#include "YQ4ZuqDebugScreen.h"

#include <Screen.h>

YQ4DebugScreen::YQ4DebugScreen(const std::string&)
    : CUCodeDebugScreen(3), m_pFromMicrocode(S_mpDebugInfosFromWZ_U8)
{
    const auto* record = reinterpret_cast<YQ4_DEBUG_OUT const volatile*>(m_pFromMicrocode);
    // The order of these insertions is the page order, and their number must stay equal to
    // PageCount, which the key handling uses to wrap.
    m_Pages.push_back(std::make_unique<YQ4SummaryDebugScreen>(record));
    m_Pages.push_back(std::make_unique<YQ4DiskDebugScreen>(record));
    m_Pages.push_back(std::make_unique<YQ4TrayDebugScreen>(record));
    m_Pages.push_back(std::make_unique<YQ4LogDebugScreen>(record));
    m_Pages.push_back(std::make_unique<YQ4ZuqDebugScreen>(record));
}

YQ4DebugScreen::~YQ4DebugScreen()
{
    // In list order.
    for (auto& page : m_Pages)
        page.reset();
}

void YQ4DebugScreen::V_Refresh(int)
{
    CScreen& screen = CScreen::getInstance();
    screen.virtualScreenOn();
    DisplayHeaderAndFooter();
    m_Pages[m_CurrentPage]->RenderScreen();
    screen.setColor(7, 0);
    screen.virtualScreenOff();
}

void YQ4DebugScreen::V_Key(unsigned key)
{
    if (key == 0)
        return;
    // The index is unsigned, so stepping back from 0 is tested apart and gives 4; stepping on from
    // 4 gives 5 % 5 = 0.
    if (key == KeyPageUp)
        m_CurrentPage = m_CurrentPage == 0 ? PageCount - 1 : m_CurrentPage - 1;
    else if (key == KeyPageDown)
        m_CurrentPage = (m_CurrentPage + 1) % PageCount;
    else
        m_Pages[m_CurrentPage]->OnKeyPressed(key);
}

void YQ4DebugScreen::DisplayHeaderAndFooter()
{
    const auto version = IYQ4DebugScreen::GetYQ4Data()->GetVersion();
    CScreen& screen = CScreen::getInstance();
    screen.setColor(4, 0);
    screen.box(2, 1, 24, 80, true, false);
    screen.setColor(14, 5);
    screen.clear(25, 1, 25, 80);
    // The revision text comes from the unit: kept on the footer row.
    screen.sayVar(25, 1, "YQ4 Version %02d.%02d.%02d.%s", static_cast<int>(version.GetMajor()),
                  static_cast<int>(version.GetMinor()), static_cast<int>(version.GetPatch()),
                  IYQ4DebugScreen::PeerText(version.GetRevision(), 59).c_str());
    screen.setColor(15, 1);
}
