#pragma once
// What the data-transfer and messaging pages share: a global view that lists
// the nodes a screen at a time with a selected row, and a detailed view of
// the selected node that only Esc leaves.
#include "ITevoDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>

class TevoTwoViewDebugScreen : public ITevoDebugScreen, public ITevoMonitoring {
public:
    bool OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

    // Tab, Shift+Tab, Esc, Enter (with a row selected) and the paging keys.
    bool OnKeyPressedGlobalViewScreen(unsigned key);
    // Esc back to the global view; nothing else is taken.
    bool OnKeyPressedDetailedViewScreen(unsigned key);
    virtual void RenderGlobalViewScreen() = 0;
    virtual void RenderDetailedViewScreen() = 0;

    std::uint32_t Mode() const { return m_mode & 1; }
    std::uint32_t Selection() const { return m_selection; }
    std::uint32_t PageIndex() const { return m_page; }

protected:
    explicit TevoTwoViewDebugScreen(std::uint32_t rowsPerScreen) : m_rowsPerScreen(rowsPerScreen) {}
    // Reduces the mode, then the page index and the selection for `count`
    // nodes listed `perScreen` a screen.
    void Reduce(std::size_t count, std::uint32_t perScreen);

    const std::uint32_t m_rowsPerScreen;
    std::uint32_t m_mode = 0;
    std::uint32_t m_page = 0;
    std::uint32_t m_selection = 0;
};
