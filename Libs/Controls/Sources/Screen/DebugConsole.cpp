/*
 * Sends keys and draws by the same menu flag; the menu key is tested first, even with the menu
 * active.
 */
#include "DebugConsole.h"

#include "Debug.h"

void RouteDebugKey(std::uint16_t key)
{
    if (key == CDebug::KeyMenu) {
        CDebug::SetMenuOn();
    } else if (CDebug::m_bModeMenu) {
        CDebug::MenuKey(key);
    } else {
        CDebug::key(key);
    }
}

void DrawDebugConsole()
{
    if (CDebug::m_bModeMenu) {
        CDebug::MenuScreen();
    } else {
        CDebug::showDebug();
    }
}
