#pragma once
// The storage-unit debug screen (screen id 3 on a server with the external
// storage unit): a red double frame, the unit's version on the footer, and
// five pages changed with Page Up and Page Down (both wrap): summary, drives,
// tray, log channels and hardware.
#include "IYQ4DebugScreen.h"
#include "UCodeDebugScreen.h"

#include <memory>
#include <string>
#include <vector>

class YQ4DebugScreen : public CUCodeDebugScreen {
public:
    static constexpr unsigned PageCount = 5;
    static constexpr unsigned KeyPageUp = 274, KeyPageDown = 276;

    // The pages reach the unit through the snapshot's own endpoint; the
    // endpoint given here is not kept.
    explicit YQ4DebugScreen(const std::string& endpoint);
    ~YQ4DebugScreen() override;

    // Draws the whole screen, whatever the full-redraw request.
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned CurrentPage() const { return m_CurrentPage; }
    IYQ4DebugScreen& Page(unsigned index) { return *m_Pages.at(index); }

private:
    void DisplayHeaderAndFooter();

    unsigned m_CurrentPage = 0;
    unsigned char* m_pFromMicrocode;
    std::vector<std::unique_ptr<IYQ4DebugScreen>> m_Pages;
};
