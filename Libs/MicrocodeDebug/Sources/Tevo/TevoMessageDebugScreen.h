#pragma once
// Page 5 of the network-proxy screen: request/response messaging of the
// microcode's ("Ucode") and the host application's ("Tavrolix") services.
// The global view lists the machines, eight a screen; the detailed view
// shows one machine's services and its round trips to the other machines.
#include "TevoTwoViewDebugScreen.h"

#include <cstdint>

class TevoMessageDebugScreen : public TevoTwoViewDebugScreen {
public:
    static constexpr std::uint32_t MachinesPerScreen = 8;
    static constexpr std::uint32_t PeersPerScreen = 6;

    TevoMessageDebugScreen() : TevoTwoViewDebugScreen(MachinesPerScreen) {}
    void RenderGlobalViewScreen() override;
    void RenderDetailedViewScreen() override;

    // The node (index in the node list) the detailed view shows: the row
    // the global view last drew highlighted.
    std::uint32_t DetailedMachine() const { return m_detailed; }

private:
    std::uint32_t m_detailed = 0;
};
