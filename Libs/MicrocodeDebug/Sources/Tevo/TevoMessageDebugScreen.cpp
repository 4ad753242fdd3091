/*
 * Shows bandwidth, queue and round-trip figures for two messaging services side by side, with a TX
 * row and an RX row for each machine. Nodes come from the engine and figures from one snapshot per
 * drawing, matched by node id. The global view stores the list index of the selected machine in
 * m_detailed, and the detailed view reads it back to choose its subject. That handover is needed
 * because both views share m_page but divide the list into screens of their own size.
 */
#include "TevoMessageDebugScreen.h"

#include <Screen.h>

#include <chrono>
#include <cstdio>

using namespace TevoDebug;
namespace DM = QRV::Tevo::DataModel;

namespace {
// Bytes per second as kbit/s (64-bit, truncated).
unsigned long long Kbps(const DM::Bandwidth& bandwidth)
{
    // Multiplying before dividing keeps the remainder: 1,999 bytes/s give 15,992 / 1000 = 15,
    // where dividing first would give 8.
    return static_cast<unsigned long long>(bandwidth.AsBytePerSecond().Get()) * 8u / 1000u;
}
// Whole milliseconds.
long long Ms(std::chrono::nanoseconds ns)
{
    // Truncates, so 999,999 ns shows as 0 and 2,700,000 ns as 2.
    return static_cast<long long>(ns.count() / 1000000);
}
// Milliseconds with two decimals: whole microseconds over 1,000 in single precision.
double MsFine(std::chrono::nanoseconds ns)
{
    // 1,234,567 ns become 1,234 whole microseconds, then 1.234, which the callers' "%6.2f" prints
    // as 1.23.
    return static_cast<double>(static_cast<float>(ns.count() / 1000) / 1000.0f);
}
} // namespace

void TevoMessageDebugScreen::RenderGlobalViewScreen()
{
    const auto nodes = Engine().GetNodes();
    const DM::NetworkMonitoringInfo data = Snapshot();
    Reduce(nodes.size(), MachinesPerScreen);
    DrawFrame("Message information");
    Put(4, 2, "                           Ucode                    Tavrolix         ");
    Put(5, 2, "Prio     ID        BW(kbps)  #      RTT (ms)  BW(kbps)  #    RTT (ms)");
    int r = 6;
    // Each machine takes two rows, so r advances by 2: k = 3 has TX on row 10 and RX on row 11.
    for (std::uint32_t k = 1; k <= MachinesPerScreen; ++k, r += 2) {
        const std::size_t f = std::size_t(m_page) * MachinesPerScreen + k - 1;
        if (f >= nodes.size())
            break;
        const auto& node = nodes[f];
        const auto& messaging = MachineOf(data, node.GetId().view()).GetMessagingInfo();
        const auto& ucode = messaging.GetUCode();
        const auto& host = messaging.GetTavrolix();
        if (k == m_selection) {
            m_pScreen->setColor(15, 1);
            // Recorded as an index into the whole list, not the screen, so it stays usable when
            // the detailed view pages differently. It changes only when a selected row is drawn;
            // with no selection the previous value remains.
            m_detailed = static_cast<std::uint32_t>(f);
        } else {
            m_pScreen->setColor(15, 0);
        }
        BlankRow(r);
        Put(r, 2, "XXX: XXXXXXXXXX TX  XXXXX   XXXX  XXX/XXX/XXX  XXXXX   XXXX XXX/XXX/XXX");
        Put(r + 1, 2, "                RX  XXXXX   ----  XXX/XXX/XXX  XXXXX   ---- XXX/XXX/XXX");
        Put(r, 2, "%-3.3d", NetNumberOf(node));
        Put(r, 7, "%10.10s", PeerText(node.GetId()).c_str());
        for (int side = 0; side < 2; ++side) {
            const bool tx = side == 0;
            const int row = r + side;
            // Start columns of each service's fields in the two template rows above. The minimum
            // goes at rtt, the mean at rtt + 4 and the maximum at rtt + 8, which skips the
            // slashes: 36, 40 and 44 for the first service.
            const struct {
                const DM::ServiceInfo& service;
                int bw, queue, rtt;
            } places[] = {{ucode, 22, 30, 36}, {host, 49, 57, 62}};
            for (const auto& p : places) {
                const auto& bwInfo = p.service.GetBwInfo();
                Put(row, p.bw, "%5.5llu", Kbps(tx ? bwInfo.GetTxBandwidth() : bwInfo.GetRxBandwidth()));
                // The queue length has no direction, so it is printed on the TX row only; the RX
                // template has dashes there.
                if (tx)
                    Put(row, p.queue, "%4.4d", static_cast<int>(bwInfo.GetNbInQueue()));
                Put(row, p.rtt, "%3.3lld", Ms(p.service.GetMinRTT(tx)));
                Put(row, p.rtt + 4, "%3.3lld", Ms(p.service.GetMeanRTT(tx)));
                Put(row, p.rtt + 8, "%3.3lld", Ms(p.service.GetMaxRTT(tx)));
            }
        }
    }
    DisplayFooter("CTRL + ARROW : Scroll R: Reset");
}

void TevoMessageDebugScreen::RenderDetailedViewScreen()
{
    const auto nodes = Engine().GetNodes();
    const std::size_t count = nodes.size();
    // The peers are listed six a screen, on the global view's page index.
    Reduce(count, PeersPerScreen);
    // The list may have become shorter since the index was stored; past its end only the footer is
    // drawn.
    if (m_detailed < count) {
        const auto& detailed = nodes[m_detailed];
        const DM::NetworkMonitoringInfo data = Snapshot();
        const auto& messaging = MachineOf(data, detailed.GetId().view()).GetMessagingInfo();
        const auto& ucode = messaging.GetUCode();
        const auto& host = messaging.GetTavrolix();
        char title[96];
        std::snprintf(title, sizeof title, "Message information - Detailed view of %10.10s/%d",
                      PeerText(detailed.GetId()).c_str(), NetNumberOf(detailed));
        DrawFrame(title);
        // The entries hold references into data, which must stay alive until the loop below is
        // done.
        const struct {
            int row;
            const char* name;
            const DM::ServiceInfo& service;
        } services[] = {{5, "UCode", ucode}, {6, "Tavrolix", host}};
        for (const auto& s : services) {
            const auto& bw = s.service.GetBwInfo();
            Put(s.row, 2, "%-8s TX %4llu kbps RX %4llu kbps Queued %3d TX RTT %6.2f/%6.2f/%6.2f ms", s.name,
                Kbps(bw.GetTxBandwidth()), Kbps(bw.GetRxBandwidth()), static_cast<int>(bw.GetNbInQueue()),
                MsFine(s.service.GetMinRTT(true)), MsFine(s.service.GetMeanRTT(true)),
                MsFine(s.service.GetMaxRTT(true)));
        }
        Put(8, 2, "                       Ucode (ms)                    Tavrolix (ms)          ");
        Put(9, 2, "   Node           Min    Mean   Max     Count    Min    Mean   Max     Count");
        auto& engine = Engine();
        int r = 10;
        for (std::uint32_t i = 0; i < PeersPerScreen; ++i) {
            // Counts over all nodes, the detailed one included: with six a screen, page 1 and i =
            // 2 give entry 8.
            const std::size_t d = std::size_t(m_page) * PeersPerScreen + i;
            if (d >= count)
                break;
            // Skips before r advances, so no gap is left, and the screen holding this machine
            // lists one peer fewer. With m_detailed = 2 on page 0, entries 0, 1, 3, 4 and 5 start
            // on rows 10, 12, 14, 16 and 18.
            if (d == m_detailed)
                continue; // the detailed machine is not its own peer
            const auto ucodePeer = ucode.GetPeer(nodes[d].GetId());
            const auto hostPeer = host.GetPeer(nodes[d].GetId());
            const QRV::Tevo::Node peer = engine.GetNode(ucodePeer.GetMachineId());
            BlankRow(r);
            BlankRow(r + 1);
            Put(r, 2, "XXXXXXXX/XXX TX XXX.XX/XXX.XX/XXX.XX XXXXXXXXXX XXX.XX/XXX.XX/XXX.XX XXXXXXXXXX");
            Put(r + 1, 2, "             RX XXX.XX/XXX.XX/XXX.XX XXXXXXXXXX XXX.XX/XXX.XX/XXX.XX XXXXXXXXXX");
            Put(r, 2, "%8.8s", PeerText(peer.GetId()).c_str());
            Put(r, 11, "%-3.3d", NetNumberOf(peer));
            for (int side = 0; side < 2; ++side) {
                const int row = r + side;
                // Both refer to this pass's peer records, so the TX and RX rows show the same
                // reading.
                const DM::RttInfo& u = side == 0 ? ucodePeer.GetTx() : ucodePeer.GetRx();
                const DM::RttInfo& h = side == 0 ? hostPeer.GetTx() : hostPeer.GetRx();
                // Six characters with two decimals fill one XXX.XX place of the template, padded
                // with blanks on the left.
                Put(row, 18, "%6.2f", MsFine(u.GetMin()));
                Put(row, 25, "%6.2f", MsFine(u.GetMean()));
                Put(row, 32, "%6.2f", MsFine(u.GetMax()));
                Put(row, 39, "%10.10llu", static_cast<unsigned long long>(u.GetCount()));
                Put(row, 50, "%6.2f", MsFine(h.GetMin()));
                Put(row, 57, "%6.2f", MsFine(h.GetMean()));
                Put(row, 64, "%6.2f", MsFine(h.GetMax()));
                Put(row, 71, "%10.10llu", static_cast<unsigned long long>(h.GetCount()));
            }
            r += 2;
        }
    }
    DisplayFooter("ESC : Exit view  CTRL + ARROW : Scroll  R: Reset");
}
