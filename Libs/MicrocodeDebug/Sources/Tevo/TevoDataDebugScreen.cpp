/*
 * Joins two sources by node id: the engine's node table decides which machines are listed and in
 * what order, and one monitoring snapshot per drawing supplies their bandwidth figures. A node
 * with no record in the snapshot is still listed, from the empty record of MachineOf. The global
 * view turns m_page into a slice of the table, and the detailed view uses the same page with
 * m_selection, which counts from 1, to find its node. Both reduce the page state before indexing
 * and draw the footer last, since DrawFrame blanks its row.
 */
#include "TevoDataDebugScreen.h"

#include <Screen.h>

#include <cstdio>

using namespace TevoDebug;
namespace DM = QRV::Tevo::DataModel;

namespace {
int MiBs(const DM::Bandwidth& bandwidth)
{
    return static_cast<int>(bandwidth.AsMBs().Get());
}
} // namespace

void TevoDataDebugScreen::RenderGlobalViewScreen()
{
    // The count, the paging and the rows all use this one local list, so they agree even if the
    // engine's table changes during the drawing.
    const auto nodes = Engine().GetNodes();
    const DM::NetworkMonitoringInfo data = Snapshot();
    auto& engine = Engine();
    // Kept as strings because Remarks takes views of them on each pass of the loop.
    const std::string master = engine.GetMasterId().str();
    const std::string me = engine.GetMyNodeId().str();
    Reduce(nodes.size(), RowsPerScreen);
    DrawFrame("Data transfers - Global view");
    Put(5, 2, "Prio     ID        TX (MB/s)   #     RX (MB/s)   #  Storage (MB/s)  Remarks");
    for (std::uint32_t k = 1; k <= RowsPerScreen; ++k) {
        // Widened before multiplying. On page 1, k = 3 gives 16 + 3 - 1 = 18, the nineteenth node.
        const std::size_t g = std::size_t(m_page) * RowsPerScreen + k - 1;
        if (g >= nodes.size())
            break;
        const auto& node = nodes[g];
        const auto& machine = MachineOf(data, node.GetId().view());
        const auto& bw = machine.GetLocalBandwidthInfo();
        const auto& storage = machine.GetStorageBandwidthInfo();
        if (k == m_selection)
            m_pScreen->setColor(15, 1);
        else
            m_pScreen->setColor(15, 0);
        // k from 1 to 16 gives rows 6 to 21, between the heading on row 5 and the footer.
        const int row = static_cast<int>(k) + 5;
        // Comes after setColor because clearing uses the colour in force, which carries the
        // highlight across the whole row.
        BlankRow(row);
        // The template supplies the punctuation, and each Put below overwrites one run of X, so
        // its column and width must match the template. The precision pads with zeros (42 prints
        // as 00042) but does not shorten a longer number.
        Put(row, 2, "XXX: XXXXXXXXXX  XXXXX (XXX %%) XX  XXXXX (XXX %%) XX  XXXXX (XXX %%) XXXXXXXXXX");
        Put(row, 2, "%-3.3d", NetNumberOf(node));
        Put(row, 7, "%10.10s", PeerText(node.GetId()).c_str());
        Put(row, 19, "%5.5d", MiBs(bw.GetLocal().GetTxBandwidth()));
        Put(row, 26, "%3.3d", static_cast<int>(bw.GetLocal().GetTxRatio()));
        Put(row, 33, "%2.2d", static_cast<int>(bw.GetNbTx()));
        Put(row, 37, "%5.5d", MiBs(bw.GetLocal().GetRxBandwidth()));
        Put(row, 44, "%3.3d", static_cast<int>(bw.GetLocal().GetRxRatio()));
        Put(row, 51, "%2.2d", static_cast<int>(bw.GetNbRx()));
        Put(row, 55, "%5.5d", MiBs(storage.GetTotalBandwidth()));
        Put(row, 62, "%3.3d", static_cast<int>(storage.GetTotalRatio()));
        // Padding to ten characters covers the X's left by a shorter remark; "Master; Me" fills
        // the field exactly.
        Put(row, 69, "%-10.10s", Remarks(node.GetId().view(), master, me));
    }
    DisplayFooter("TAB : Select machine - ENTER : Detailed view - CTRL + ARROW : Scroll");
}

void TevoDataDebugScreen::DisplayDetailedView(int row, const DM::BandwidthInfo& machine, bool transmit)
{
    if (row < 1 || row > 25)
        return;
    // The snapshot's entry gives only the machine id here; the name and net number come from the
    // engine's current table.
    const QRV::Tevo::Node node = Engine().GetNode(machine.GetMachineId());
    BlankRow(row);
    Put(row, 2, "XXXXXXXXXX (XXX)  XXXXX MB/s (XXX %%)");
    Put(row, 2, "%10.10s", PeerText(node.GetId()).c_str());
    Put(row, 14, "%-3.3d", NetNumberOf(node));
    Put(row, 20, "%5.5d", MiBs(transmit ? machine.GetTxBandwidth() : machine.GetRxBandwidth()));
    Put(row, 32, "%3.3d", static_cast<int>(transmit ? machine.GetTxRatio() : machine.GetRxRatio()));
}

void TevoDataDebugScreen::RenderDetailedViewScreen()
{
    const auto nodes = Engine().GetNodes();
    Reduce(nodes.size(), RowsPerScreen);
    // Selection 0 designates no node: only the footer is drawn, as for an
    // index past the list (never the last node of the previous screen).
    if (m_selection != 0) {
        // Same formula as the global view, with m_selection in place of k. Selection 0 must be
        // excluded first, as the - 1 would point one node too low.
        const std::size_t index = std::size_t(m_page) * RowsPerScreen + m_selection - 1;
        if (index < nodes.size()) {
            const auto& node = nodes[index];
            const DM::NetworkMonitoringInfo data = Snapshot();
            const auto& machine = MachineOf(data, node.GetId().view());
            const auto& bw = machine.GetLocalBandwidthInfo();
            const auto& storage = machine.GetStorageBandwidthInfo();
            char title[96];
            std::snprintf(title, sizeof title, "Data transfers - Detailed view of %10.10s/%d",
                          PeerText(node.GetId()).c_str(), NetNumberOf(node));
            DrawFrame(title);
            Put(5, 2, "Storage Read %4d MB/s (%3d %%) Write %4d MB/s (%3d %%) Total %4d MB/s (%3d %%)",
                MiBs(storage.GetReadBandwidth()), static_cast<int>(storage.GetReadRatio()),
                MiBs(storage.GetWriteBandwidth()), static_cast<int>(storage.GetWriteRatio()),
                MiBs(storage.GetTotalBandwidth()), static_cast<int>(storage.GetTotalRatio()));
            Put(7, 2, "Tx %5.5d MB/s (%3d %%) to %d Machines", MiBs(bw.GetLocal().GetTxBandwidth()),
                static_cast<int>(bw.GetLocal().GetTxRatio()), static_cast<int>(bw.GetNbTx()));
            int row = 8;
            for (const auto& other : bw.GetConnectedMachines()) {
                // Compared in whole MB/s, so a peer whose rate truncates to 0 gets no line. The
                // machine count in the heading comes from GetNbTx and can therefore differ from
                // the lines drawn.
                if (MiBs(other.GetTxBandwidth()) == 0)
                    continue;
                if (row > 25)
                    break; // nothing below the screen is drawn; the Rx block falls there too
                DisplayDetailedView(row++, other, true);
            }
            // Leaves one blank row between the blocks: two Tx lines fill rows 8 and 9, row 10
            // stays empty and the Rx heading goes on row 11.
            ++row;
            if (row <= 25) {
                Put(row, 2, "Rx %5.5d MB/s (%3d %%) to %d Machines", MiBs(bw.GetLocal().GetRxBandwidth()),
                    static_cast<int>(bw.GetLocal().GetRxRatio()), static_cast<int>(bw.GetNbRx()));
                ++row;
                for (const auto& other : bw.GetConnectedMachines()) {
                    if (MiBs(other.GetRxBandwidth()) == 0)
                        continue;
                    if (row > 25)
                        break;
                    DisplayDetailedView(row++, other, false);
                }
            }
        }
    }
    DisplayFooter("ESC : Exit view");
}
