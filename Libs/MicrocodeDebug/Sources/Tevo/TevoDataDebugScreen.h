#pragma once
// Page 4 of the network-proxy screen: data transfers. The global view lists
// the nodes, 16 a screen, with the bandwidth each sends, receives and moves
// to its storage; the detailed view shows the selected node's storage
// figures and to whom it sends and from whom it receives.
#include "ITevoDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>

class TevoDataDebugScreen : public ITevoDebugScreen, public ITevoMonitoring {
public:
    static constexpr std::uint32_t RowsPerScreen = 16;

    TevoDataDebugScreen() = default;
    bool OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

    bool OnKeyPressedGlobalViewScreen(unsigned key);
    bool OnKeyPressedDetailedViewScreen(unsigned key);
    void RenderGlobalViewScreen();
    void RenderDetailedViewScreen();

    std::uint32_t Mode() const { return m_mode & 1; }
    std::uint32_t Selection() const { return m_selection; }
    std::uint32_t PageIndex() const { return m_page; }

private:
    // One machine line of the detailed view: the connected machine's
    // transmit (or receive) figures.
    void DisplayDetailedView(int row, const QRV::Tevo::DataModel::BandwidthInfo& machine, bool transmit);
    // Reduces mode, page and selection for `count` nodes.
    void Reduce(std::size_t count);

    std::uint32_t m_mode = 0;
    std::uint32_t m_page = 0;
    std::uint32_t m_selection = 0;
};
