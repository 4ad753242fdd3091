/*
 * Builds a full-screen panel from a log viewer and a footer of key hints, and passes keys and
 * paint requests to it. Nothing is read from the debug block, so painting happens only on a full
 * refresh or after a key.
 */
#include "UCodeDebugScreenHardwareLog.h"

#include <Core/System/Os/RootedPath.h>
#include <FileViewer.h>
#include <Widgets.h>

#include <cstring>

namespace {
constexpr unsigned KeyUp = 269, KeyDown = 270, KeyLeft = 271, KeyRight = 272;
constexpr unsigned KeyCtrlUp = 0x210D, KeyCtrlDown = 0x210E, KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110;

// Each key with what it does (HOME and END each with its own), one column
// between pairs so that the six fit the 80 columns.
const char* const FooterTexts[12] = {"CTRL + LEFT:", "Left", "CTRL + RIGHT:", "Right", "PAGE UP:", "Up",
                                     "PAGE DOWN:",   "Down", "HOME:",         "Top",   "END:",     "End"};
constexpr unsigned FooterGap = 1;
} // namespace

CUCodeDebugScreenHardwareLog::CUCodeDebugScreenHardwareLog()
    : CUCodeDebugScreen(13), m_pMain(new CPanel(0, 0, 80, "", 1, 0, 7)),
      m_pViewer(new CFileViewer(0, 1, 80, "", 1, 0, 7)), m_pFooter(new CPanel(0, 24, 80, "", 1, 0, 7))
{
    // The viewer starts at row 1 and the footer sits at row 24, so 23 rows fill the space between.
    m_pViewer->SetHeight(23);
    m_pViewer->SetFilePath(Jvx::Os::RootedPath(LogPath).c_str());
    m_pViewer->SetStartingRow(25);
    unsigned column = 1;
    for (unsigned i = 0; i < 12; i += 2) {
        auto* key = new CLabel(column, 0, FooterTexts[i], 1, 7, 0);
        // Columns follow from the text lengths: "CTRL + LEFT:" at 1 has 12 characters, so "Left"
        // goes to 13 and the next pair to 18.
        column += static_cast<unsigned>(std::strlen(FooterTexts[i]));
        auto* name = new CLabel(column, 0, FooterTexts[i + 1], 1, 7, 8);
        column += static_cast<unsigned>(std::strlen(FooterTexts[i + 1])) + FooterGap;
        m_pFooter->V_AddControl(key);
        m_pFooter->V_AddControl(name);
    }
    m_pMain->V_AddControl(m_pViewer);
    m_pMain->V_AddControl(m_pFooter);
}

CUCodeDebugScreenHardwareLog::~CUCodeDebugScreenHardwareLog()
{
    // The panel must still exist when its controls are deleted; the viewer and footer get no
    // delete of their own here.
    m_pMain->DeleteControls();
    delete m_pMain;
}

void CUCodeDebugScreenHardwareLog::V_Refresh(int full)
{
    if (!full && !m_Redraw)
        return;
    m_Device.VirtualScreenOn();
    m_pMain->V_Paint(&m_Device);
    m_Device.VirtualScreenOff();
    m_Redraw = false;
}

void CUCodeDebugScreenHardwareLog::V_Key(unsigned key)
{
    // Set for every key, even one that the panel ignores.
    m_Redraw = true;
    // The control variants of the arrows are turned into plain arrows before the panel sees them.
    switch (key) {
    case KeyCtrlUp: key = KeyUp; break;
    case KeyCtrlDown: key = KeyDown; break;
    case KeyCtrlLeft: key = KeyLeft; break;
    case KeyCtrlRight: key = KeyRight; break;
    default: break;
    }
    m_pMain->V_KeyPressed(static_cast<int>(key));
}
