#pragma once
// Page 5 of the network-proxy screen: request/response messaging of the
// microcode's ("Ucode") and the host application's ("Tavrolix") services.
// The global view lists the machines, eight a screen; the detailed view
// shows one machine's services and its round trips to the other machines.
#include "ITevoDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>

class TevoMessageDebugScreen : public ITevoDebugScreen, public ITevoMonitoring {
public:
    static constexpr std::uint32_t MachinesPerScreen = 8;
    static constexpr std::uint32_t PeersPerScreen = 6;

    TevoMessageDebugScreen() = default;
    bool OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

    bool OnKeyPressedGlobalViewScreen(unsigned key);
    bool OnKeyPressedDetailedViewScreen(unsigned key);
    void RenderGlobalViewScreen();
    void RenderDetailedViewScreen();

    std::uint32_t Mode() const { return m_mode & 1; }
    std::uint32_t Selection() const { return m_selection; }
    std::uint32_t PageIndex() const { return m_page; }
    std::uint32_t DetailedMachine() const { return m_detailed; }

private:
    std::uint32_t m_mode = 0;
    std::uint32_t m_page = 0;
    std::uint32_t m_selection = 0;
    std::uint32_t m_detailed = 0;
};
