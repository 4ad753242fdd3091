// The hub's own debug screens: the menu's current selection picks the screen
// that draws and takes the keys. "Interruptions", "PTP", "Performance
// Monitoring" and "Morb Monitoring" are the hub's; "Syslog Messages" is the
// log server's viewer; "DataSaveGrp" belongs to the data save groups.
#include "Glb.h"

#include <Conio.h>
#include <Core/System/Os/RootedPath.h>
#include <Debug.h>
#include <LogViewerScreen.h>

#include <cstdio>
#include <cstring>

namespace {

bool Selected(unsigned type, unsigned category, unsigned number)
{
    return CDebug::m_Type == type && CDebug::m_Cat == category && CDebug::m_Num == number;
}

} // namespace

void CGlb::v_debugScreen(bool repaint)
{
    if (Selected(0, 15, 0)) {
        debug00(repaint);
    } else if (Selected(0, 15, 1)) {
        if (m_pLogViewer_O != nullptr)
            m_pLogViewer_O->v_debugScreen(repaint);
    } else if (Selected(0, 15, 2)) {
        PTPDebugScreen(repaint);
    } else if (Selected(0, 15, 14)) {
        DisplayMonitoring(repaint);
    } else if (Selected(6, 13, 0)) {
        DisplayMorbGlobalMonitoring(repaint);
    } else if (Selected(1, 15, 7)) {
        CDataSaveGrp::DebugScreen(repaint);
    }
}

void CGlb::v_key(unsigned short key)
{
    if (Selected(0, 15, 0)) {
        ProcessKeyDbgScreen(static_cast<short>(key));
    } else if (Selected(0, 15, 1)) {
        if (m_pLogViewer_O != nullptr)
            m_pLogViewer_O->v_key(key);
    } else if (Selected(0, 15, 14)) {
        ProcessKeyMonitoring(key);
    } else if (Selected(6, 13, 0)) {
        ProcessKeyMorbGlobalMonitoring(key);
    } else if (Selected(1, 15, 7)) {
        CDataSaveGrp::Key(key);
    }
}

// The hardware log, in chunks of at most 78 characters from row 2; the
// screen ends at row 25, so a longer log shows its first 24 chunks.
void CGlb::DisplayHwLogs(int show)
{
    if (show == 0)
        return;
    FILE* file = std::fopen(Jvx::Os::RootedPath("/mnt/APPS/data/log/hardware.log").c_str(), "re");
    if (file == nullptr)
        return;
    char chunk[79];
    bool cutLine = false; // the last chunk was the start of a longer line
    for (int row = 2; row <= 25 && std::fgets(chunk, sizeof chunk, file) != nullptr;) {
        const std::size_t length = std::strcspn(chunk, "\n");
        const bool ended = chunk[length] == '\n';
        // A line of exactly 78 characters leaves only its line end for the
        // next read: that is no chunk of its own.
        if (cutLine && length == 0 && ended) {
            cutLine = false;
            continue;
        }
        cutLine = !ended;
        chunk[length] = '\0';
        if (length > 0 && chunk[length - 1] == '\r')
            chunk[length - 1] = '\0';
        gotoxy(2, row++);
        cprintf("%s", chunk);
    }
    std::fclose(file);
}
