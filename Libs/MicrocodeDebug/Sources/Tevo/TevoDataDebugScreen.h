#pragma once
// Page 4 of the network-proxy screen: data transfers. The global view lists
// the nodes, 16 a screen, with the bandwidth each sends, receives and moves
// to its storage; the detailed view shows the selected node's storage
// figures and to whom it sends and from whom it receives.
#include "TevoTwoViewDebugScreen.h"

#include <cstdint>

class TevoDataDebugScreen : public TevoTwoViewDebugScreen {
public:
    static constexpr std::uint32_t RowsPerScreen = 16;

    TevoDataDebugScreen() : TevoTwoViewDebugScreen(RowsPerScreen) {}
    void RenderGlobalViewScreen() override;
    void RenderDetailedViewScreen() override;

private:
    // One machine line of the detailed view: the connected machine's
    // transmit (or receive) figures.
    void DisplayDetailedView(int row, const QRV::Tevo::DataModel::BandwidthInfo& machine, bool transmit);
};
