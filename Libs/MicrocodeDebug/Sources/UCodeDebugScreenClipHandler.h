#pragma once
// The counters of the microcode's clip handler, the far end of the clip
// operation rings (screen id 35, "Generic - Clip Handler", data id 31).
// Every key goes to the microcode unchanged.
#include "UCodeDebugScreen.h"

class CUCodeDebugScreenClipHandler : public CUCodeDebugScreen {
public:
    CUCodeDebugScreenClipHandler();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

private:
    bool m_Redraw = false;
};
