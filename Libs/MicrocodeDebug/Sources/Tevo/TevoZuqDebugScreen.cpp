/*
 * Draws a heading per node and under it a line per SFP port, with either counters or MAC
 * addresses. Keys go to TakeScrollKey; RenderScreen then brings view and page into range before
 * using them. The nodes come from the engine and their ports from the monitoring snapshot, joined
 * by node id.
 */
#include "TevoZuqDebugScreen.h"

#include <Screen.h>

#include <cstdio>

using namespace TevoDebug;
namespace DM = QRV::Tevo::DataModel;

std::string MacToStr(std::uint64_t mac)
{
    // Six pairs of digits and five colons make 17 characters, plus the terminating zero.
    char text[18];
    // Each byte is shifted down and masked, so bits above the low 48 are ignored. For
    // 0x001b21abcdef the shift by 32 leaves 0x001b, printed as 1b.
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", unsigned(mac >> 40) & 0xFF,
                  unsigned(mac >> 32) & 0xFF, unsigned(mac >> 24) & 0xFF, unsigned(mac >> 16) & 0xFF,
                  unsigned(mac >> 8) & 0xFF, unsigned(mac) & 0xFF);
    return text;
}

bool TevoZuqDebugScreen::OnKeyPressed(unsigned key)
{
    return TakeScrollKey(key, m_page, m_view, NodesPerScreen);
}

void TevoZuqDebugScreen::RenderScreen()
{
    const auto nodes = Engine().GetNodes();
    const DM::NetworkMonitoringInfo data = Snapshot();
    // Two views exist, so only the lowest bit counts: a step either way switches to the other one,
    // even when the index wraps below zero.
    m_view &= 1;
    m_page = ReducePage(m_page, nodes.size(), NodesPerScreen);
    DrawFrame("ZUQ hardware info");
    if (m_view == 0)
        Put(5, 2, "              CRC     Overflow      Gen      #Packet    #Dropped  Link State");
    else
        Put(5, 2, "               HPS MAC             FPGA MAC");
    for (std::uint32_t i = 0; i < NodesPerScreen; ++i) {
        const std::size_t e = std::size_t(m_page) * NodesPerScreen + i;
        if (e >= nodes.size())
            break;
        const auto& node = nodes[e];
        // Each node gets four rows, so the five headings stand on rows 6, 10, 14, 18 and 22. The
        // last node thus has rows 23 to 25 for its ports.
        const int r = 6 + 4 * static_cast<int>(i);
        const auto& sfps = MachineOf(data, node.GetId().view()).GetSFPs();
        m_pScreen->setColor(15, 0);
        for (int row = r; row <= r + 2; ++row)
            BlankRow(row);
        Put(r, 2, "%10.10s (%d)", PeerText(node.GetId()).c_str(), NetNumberOf(node));
        // Lines past the screen's last row are not drawn (nor looked at).
        for (std::size_t n = 0; n < sfps.size() && r + 1 + static_cast<int>(n) <= 25; ++n) {
            const auto& sfp = sfps[n];
            const int row = r + 1 + static_cast<int>(n);
            // The same view index chose the column titles above, so a change to either format has
            // to be matched there.
            if (m_view == 0)
                Put(row, 2, "TEVO SFP %d 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X 0x%08X", static_cast<int>(n),
                    sfp.GetCrcError(), sfp.GetOverflowError(), sfp.GetGenError(), sfp.GetPacketCounter(),
                    sfp.GetPacketDropped(), sfp.GetLinkStatus());
            else
                Put(row, 2, "TEVO SFP %d %s   %s", static_cast<int>(n), MacToStr(sfp.GetHpsMacAddress().Get()).c_str(),
                    MacToStr(sfp.GetFpgaMacAddress().Get()).c_str());
        }
    }
    DisplayFooter("CTRL + ARROW : Scroll");
}
