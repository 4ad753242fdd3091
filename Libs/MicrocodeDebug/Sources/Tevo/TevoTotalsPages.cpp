/*
 * Draws the monitoring totals and, for one machine at a time, the data-access filter, each from
 * its own copy of the snapshot. Keys merely step an index; the filter page reduces it to the
 * number of machines when it draws, because the snapshot may have changed since the key. The
 * machine's record leads through its node id to the engine's node, and BitmapToNames turns its
 * bitmap into the ids listed.
 */
#include "TevoTotalsPages.h"

#include <Screen.h>

using namespace TevoDebug;
namespace DM = QRV::Tevo::DataModel;

std::vector<std::string> BitmapToNames(std::uint64_t bitmap, const std::vector<QRV::Tevo::Node>& nodes)
{
    std::vector<std::string> names;
    // The outer loop runs over net numbers, so the names come out in that order whatever the order
    // of the nodes. A bitmap of 0x5 gives numbers 1 and 3.
    for (unsigned n = 1; n <= 64; ++n) {
        if (((bitmap >> (n - 1)) & 1u) == 0)
            continue;
        for (const auto& node : nodes) {
            if (node.GetNetNumber().Get() == n) {
                names.push_back(node.GetId().str());
                break;
            }
        }
    }
    return names;
}

bool TevoIndexedDebugScreen::OnKeyPressed(unsigned key)
{
    switch (key) {
    case KeyCtrlUp:
    // Virtual because the data-access page has to wrap from its first record to its last.
    case KeyCtrlPgUp: StepBack(); return true;
    case KeyCtrlDown:
    case KeyCtrlPgDn: ++m_index; return true;
    case KeyCtrlLeft: --m_view; return true;
    case KeyCtrlRight: ++m_view; return true;
    default: return false;
    }
}

void TevoMonitoringDebugScreen::RenderScreen()
{
    // The three values come from one copy of the snapshot.
    const DM::NetworkMonitoringInfo data = Snapshot();
    DrawFrame("Monitoring information");
    Put(4, 3, "Monitoring DB size                   : %d", static_cast<int>(data.GetDbSize()));
    // The division by 1,000,000 turns a count of nanoseconds into the milliseconds of the label;
    // the fraction is dropped, so 2,500,000 shows as 2.
    Put(5, 3, "Max RTT for a single machine         : %lld ms",
        static_cast<long long>(data.GetMaxTimeToTransferDbToASingleMachine().count() / 1000000));
    Put(7, 3, "Max period of refresh (all machines) : %lld ms",
        static_cast<long long>(data.GetMaxTimeToTransferDbToAllMachines().count() / 1000000));
    DisplayFooter("");
}

void TevoDataAccessListDebugScreen::StepBack()
{
    const std::size_t count = Snapshot().GetInfosOfMachines().size();
    // The index is reduced first, as forward steps may have left it past the end. With 5 machines,
    // 0 goes to 4 and 7 goes to 1. No machines gives 0 and avoids a modulo by zero.
    m_index = count == 0 ? 0 : static_cast<std::uint32_t>((m_index % count + count - 1) % count);
}

void TevoDataAccessListDebugScreen::RenderScreen()
{
    const DM::NetworkMonitoringInfo data = Snapshot();
    const auto& machines = data.GetInfosOfMachines();
    DrawFrame("Machine Data Access Filtering");
    if (!machines.empty()) {
        // Stepping forward past the last machine wraps here: index 5 of 5 becomes 0.
        m_index = static_cast<std::uint32_t>(m_index % machines.size());
        const auto& machine = machines[m_index];
        auto& engine = Engine();
        const QRV::Tevo::Node node = engine.GetNode(machine.GetNodeId());
        const auto& filter = machine.GetDataAccessFilterList();
        const std::vector<std::string> names = BitmapToNames(filter.GetMachineBitmap(), engine.GetNodes());
        Put(4, 3, "Machine %3.3d/%-10.10s", NetNumberOf(node), PeerText(node.GetId()).c_str());
        const char* mode = filter.GetFilteringMode() == 1   ? "BLACK LIST"
                           : filter.GetFilteringMode() == 2 ? "WHITE LIST"
                                                            : "NO FILTERING";
        Put(6, 3, "Mode : %s", mode);
        Put(8, 3, "List (Bitmap 0x%llx)", static_cast<unsigned long long>(filter.GetMachineBitmap()));
        for (int row = 10; row <= 24; ++row) {
            for (int c = 0; c < 6; ++c) {
                // Names fill the grid row by row, so the seventh starts row 11. The 15 rows of 6
                // hold 90 names, more than the 64 a bitmap can give.
                const std::size_t j = std::size_t(row - 10) * 6 + c;
                const std::string name = j < names.size() ? PeerText(names[j]) : std::string();
                // Cells without a name are written as blanks, which wipes names left by a machine
                // with a longer list.
                Put(row, 3 + 11 * c, "%10.10s ", name.c_str());
            }
        }
    }
    DisplayFooter("CTRL PGUP/PGDOW : Scroll machines");
}
