// The hub's own debug screens: the menu's current selection picks the screen
// that draws and takes the keys. "Syslog Messages" is the log server's viewer;
// "DataSaveGrp" belongs to the data save groups.
#include "Glb.h"

#include <Debug.h>
#include <LogViewerScreen.h>

namespace {

bool Selected(unsigned type, unsigned category, unsigned number)
{
    return CDebug::m_Type == type && CDebug::m_Cat == category && CDebug::m_Num == number;
}

} // namespace

void CGlb::v_debugScreen(bool repaint)
{
    if (Selected(0, 15, 1)) {
        if (m_pLogViewer_O != nullptr)
            m_pLogViewer_O->v_debugScreen(repaint);
    } else if (Selected(1, 15, 7)) {
        CDataSaveGrp::DebugScreen(repaint);
    }
}

void CGlb::v_key(unsigned short key)
{
    if (Selected(0, 15, 1)) {
        if (m_pLogViewer_O != nullptr)
            m_pLogViewer_O->v_key(key);
    } else if (Selected(1, 15, 7)) {
        CDataSaveGrp::Key(key);
    }
}
