#pragma once
// The network-proxy pages that list the nodes, 18 a screen: discovery (page
// 0, which also switches the engine's discovery), database synchronisation
// (page 2) and master election (page 3).
#include "ITevoDebugScreen.h"

#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>
#include <string>
#include <vector>

// The IPv4 address of the node's service of that name, or "---.---.---.---"
// when the node has no such service. A name over 16 characters throws
// std::length_error.
std::string GetIpOfService(const QRV::Tevo::Node& node, const std::string& service);

// What the three node pages share: the paging and view keys and the node
// loop of a drawing.
class TevoNodeListDebugScreen : public ITevoDebugScreen, public ITevoMonitoring {
public:
    static constexpr std::uint32_t RowsPerScreen = 18;

    bool OnKeyPressed(unsigned key) override;
    std::uint32_t PageIndex() const { return m_page; }

protected:
    // Takes the node list, resets the view and reduces the page index.
    std::vector<QRV::Tevo::Node> BeginDrawing();
    // Node e of the list is drawn for e = page x 18 + i, i = 0-17.
    template <class DrawRow>
    void ForEachShownNode(const std::vector<QRV::Tevo::Node>& nodes, DrawRow draw)
    {
        for (std::uint32_t i = 0; i < RowsPerScreen; ++i) {
            const std::size_t e = std::size_t(m_page) * RowsPerScreen + i;
            if (e >= nodes.size())
                break;
            draw(nodes[e], static_cast<std::uint32_t>(e), i);
        }
    }

    std::uint32_t m_view = 0;
    std::uint32_t m_page = 0;
};

class TevoDiscoveryDebugScreen : public TevoNodeListDebugScreen {
public:
    TevoDiscoveryDebugScreen() = default;
    bool OnKeyPressed(unsigned key) override;
    void RenderScreen() override;
    void StartStopDiscovery();
};

class TevoSyncDebugScreen : public TevoNodeListDebugScreen {
public:
    TevoSyncDebugScreen() = default;
    void RenderScreen() override;
};

class TevoBullyDebugScreen : public TevoNodeListDebugScreen {
public:
    TevoBullyDebugScreen() = default;
    void RenderScreen() override;
};
