#pragma once
// Page 1 of the network-proxy screen: the SFP ports of each node's network
// board, five nodes a screen, as error and traffic counters (view 0) or as
// the MAC addresses of their two sides (view 1).
#include "ITevoDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>
#include <string>

// The six low bytes, most significant first, as "00:1b:21:ab:cd:ef".
std::string MacToStr(std::uint64_t mac);

class TevoZuqDebugScreen : public ITevoDebugScreen, public ITevoMonitoring {
public:
    static constexpr std::uint32_t NodesPerScreen = 5;

    TevoZuqDebugScreen() = default;
    bool OnKeyPressed(unsigned key) override;
    void RenderScreen() override;

private:
    std::uint32_t m_view = 0;
    std::uint32_t m_page = 0;
};
