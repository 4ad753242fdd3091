/*
 * Routes the keys and the drawing of a two-view page by its mode. Global-view keys move the page
 * and the selection, and Enter opens the detailed view, which Esc closes. Forward steps are not
 * bounded here; Reduce brings the values back into range for the node count at hand.
 */
#include "TevoTwoViewDebugScreen.h"

using namespace TevoDebug;

bool TevoTwoViewDebugScreen::OnKeyPressed(unsigned key)
{
    return Mode() == 0 ? OnKeyPressedGlobalViewScreen(key) : OnKeyPressedDetailedViewScreen(key);
}

void TevoTwoViewDebugScreen::RenderScreen()
{
    if (Mode() == 0)
        RenderGlobalViewScreen();
    else
        RenderDetailedViewScreen();
}

bool TevoTwoViewDebugScreen::OnKeyPressedGlobalViewScreen(unsigned key)
{
    switch (key) {
    // Selection 0 means no row and rows count from 1.
    case KeyTab: ++m_selection; return true;
    case KeyShiftTab:
        m_selection = PreviousSelection(m_selection, RowsOnPage(m_page, Engine().GetNbNodes(), m_rowsPerScreen));
        return true;
    case KeyEsc: m_selection = 0; return true;
    case KeyEnter:
        if (m_selection != 0)
            m_mode = 1;
        // Enter counts as taken even with nothing selected, so the caller does not pass it on.
        return true;
    case KeyCtrlUp:
    case KeyCtrlPgUp: m_page = PreviousPage(m_page, Engine().GetNbNodes(), m_rowsPerScreen); return true;
    case KeyCtrlDown:
    case KeyCtrlPgDn: ++m_page; return true;
    default: return false;
    }
}

bool TevoTwoViewDebugScreen::OnKeyPressedDetailedViewScreen(unsigned key)
{
    if (key != KeyEsc)
        return false;
    m_mode = 0;
    return true;
}

void TevoTwoViewDebugScreen::Reduce(std::size_t count, std::uint32_t perScreen)
{
    m_mode &= 1;
    m_page = ReducePage(m_page, count, perScreen);
    // The page must be reduced first, since the last page may hold fewer rows. With 3 rows,
    // selection 4 becomes 0, no row; the added 1 also keeps an empty page from dividing by zero.
    m_selection %= RowsOnPage(m_page, count, perScreen) + 1;
}
