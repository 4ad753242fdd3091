#pragma once
// The board's boot log in a file viewer (screen id 13, "Hardware Log", no
// mailbox data). The file is indexed once, when the screen is built.
#include "UCodeDebugScreen.h"

#include <TargetConsole.h>

class CPanel;
class CFileViewer;
class CLabel;

class CUCodeDebugScreenHardwareLog : public CUCodeDebugScreen {
public:
    static constexpr const char* LogPath = "/mnt/APPS/data/log/tvqboot_.log";

    CUCodeDebugScreenHardwareLog();
    ~CUCodeDebugScreenHardwareLog() override;
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;
    CFileViewer* Viewer() const { return m_pViewer; }

private:
    CTargetConsole m_Device;
    CPanel* m_pMain;
    CFileViewer* m_pViewer;
    CPanel* m_pFooter;
    bool m_Redraw = true;
};
