#pragma once
// Page 3 of the storage-unit screen: the unit's log channels and their
// levels. Tab and Shift+Tab select a channel, Esc none; Space and
// Shift+Space raise and lower its level by one.
#include "IYQ4DebugScreen.h"

class YQ4LogDebugScreen : public IYQ4DebugScreen {
public:
    explicit YQ4LogDebugScreen(YQ4_DEBUG_OUT const volatile* debugOut) : IYQ4DebugScreen(debugOut) {}
    void OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

    // Sends the selected channel with its level + delta (no bound) on a
    // fresh copy of the list; nothing without a selection.
    void UpdateLogChannel(int delta);

    // 0 none, k the channel at index k - 1 (as reduced at the last drawing).
    unsigned Selection() const { return static_cast<unsigned>(m_Selection); }

private:
    int m_Selection = 0;
};
