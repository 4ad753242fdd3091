/*
 * Draws three tables with one row per node: discovery, synchronisation and election. Each drawing
 * first calls BeginDrawing, which takes the node list and brings the page index into range, and
 * then ForEachShownNode, which uses that index to pick the rows. The discovery table is filled
 * from the engine alone. The other two also look each node up by id in a snapshot of the
 * monitoring data.
 */
#include "TevoNodePages.h"

#include <Screen.h>

using namespace TevoDebug;
namespace DM = QRV::Tevo::DataModel;

std::string GetIpOfService(const QRV::Tevo::Node& node, const std::string& service)
{
    const QRV::Tevo::Service found = node.GetService(service);
    // A service the node lacks comes back as an invalid object, not as an error. The placeholder
    // has 15 characters, the width of the address columns, so the row keeps its alignment.
    if (!found.IsValid())
        return "---.---.---.---";
    return found.GetAddress().str();
}

bool TevoNodeListDebugScreen::OnKeyPressed(unsigned key)
{
    return TakeScrollKey(key, m_page, m_view, RowsPerScreen);
}

std::vector<QRV::Tevo::Node> TevoNodeListDebugScreen::BeginDrawing()
{
    std::vector<QRV::Tevo::Node> nodes = Engine().GetNodes();
    // These pages have a single view, so whatever the view keys did to the index is dropped at
    // each drawing.
    m_view = 0;
    // The list can shrink between two drawings, so the page index is reduced against the very list
    // that is returned for drawing.
    m_page = ReducePage(m_page, nodes.size(), RowsPerScreen);
    return nodes;
}

// ------------------------------------------------------------------ discovery

bool TevoDiscoveryDebugScreen::OnKeyPressed(unsigned key)
{
    // Taken before the shared handling; every other key falls through to the paging keys of the
    // base class.
    if (key == KeyCtrlAltL) {
        StartStopDiscovery();
        return true;
    }
    return TevoNodeListDebugScreen::OnKeyPressed(key);
}

void TevoDiscoveryDebugScreen::StartStopDiscovery()
{
    // The choice rests on the engine's present state and not on a flag kept here, so the key still
    // toggles correctly when discovery was started or stopped elsewhere.
    auto& engine = Engine();
    if (engine.IsDiscoveryActive())
        engine.StopDiscovery();
    else
        engine.StartDiscovery();
}

void TevoDiscoveryDebugScreen::RenderScreen()
{
    const auto nodes = BeginDrawing();
    auto& engine = Engine();
    // Both ids are read once per drawing, so the remarks of all rows are judged against the same
    // master and the same own id.
    const std::string master = engine.GetMasterId().str();
    const std::string me = engine.GetMyNodeId().str();
    DrawFrame(std::string("Node info (Discovery is ") + (engine.IsDiscoveryActive() ? "active" : "disabled") + ")");
    Put(4, 2, "     Priority     ID         Dynamic IPs (Mgt/data)        Remarks");
    ForEachShownNode(nodes, [&](const QRV::Tevo::Node& node, std::uint32_t e, std::uint32_t i) {
        const int row = static_cast<int>(i) + 5;
        m_pScreen->setColor(15, 0);
        BlankRow(row);
        // The mask supplies the separators and the fields below overwrite its X's. The two must
        // change together: the first address begins 26 characters into the mask, hence column 28.
        Put(row, 2, "XXX:   XXX    XXXXXXXXXX  XXX.XXX.XXX.XXX/XXX.XXX.XXX.XXX  XXXXXXXXXX");
        // The position in the whole list, not on the screen: the first row of the second page
        // shows 018.
        Put(row, 2, "%-3.3d", static_cast<int>(e));
        Put(row, 9, "%3.3d", NetNumberOf(node));
        Put(row, 16, "%10.10s", PeerText(node.GetId()).c_str());
        // Both service names stay within the 16 characters past which GetIpOfService throws.
        Put(row, 28, "%15.15s", PeerText(GetIpOfService(node, "tevo_messages")).c_str());
        Put(row, 44, "%15.15s", PeerText(GetIpOfService(node, "tevo_data")).c_str());
        Put(row, 61, "%-10.10s", Remarks(node.GetId().view(), master, me));
    });
    DisplayFooter("CTRL + ARROW : Scroll - CTRL+ALT+L : Disconnect/Reconnect");
}

// ------------------------------------------------------------ synchronisation

void TevoSyncDebugScreen::RenderScreen()
{
    const auto nodes = BeginDrawing();
    const DM::NetworkMonitoringInfo data = Snapshot();
    auto& engine = Engine();
    const std::string master = engine.GetMasterId().str();
    const std::string me = engine.GetMyNodeId().str();
    DrawFrame("Sync protocol");
    Put(5, 2, "     Priority     ID              State               Glb Ref    Remarks");
    ForEachShownNode(nodes, [&](const QRV::Tevo::Node& node, std::uint32_t e, std::uint32_t i) {
        const int row = static_cast<int>(i) + 6;
        // The node list and the snapshot come from different sources, so a row is joined by node
        // id and not by its position in either.
        const auto& sync = MachineOf(data, node.GetId().view()).GetSyncInfo();
        m_pScreen->setColor(15, 0);
        BlankRow(row);
        Put(row, 2, "XXX:   XXX    XXXXXXXXXX  XXXXXXXXXXXXXXXXXXXXXXXX  0xXXXXXXXX XXXXXXXXXX");
        Put(row, 2, "%-3.3d", static_cast<int>(e));
        Put(row, 9, "%3.3d", NetNumberOf(node));
        Put(row, 16, "%10.10s", PeerText(node.GetId()).c_str());
        Put(row, 28, "%-24.24s", PeerText(DM::TevoSyncDebug::StateToString(sync.GetState())).c_str());
        // Only the eight digits are written; the 0x in front of them, at column 54, is the mask's.
        Put(row, 56, "%08X", sync.GetGlobalReference());
        Put(row, 65, "%-10.10s", Remarks(node.GetId().view(), master, me));
    });
    DisplayFooter("CTRL + ARROW : Scroll");
}

// ------------------------------------------------------------------- election

void TevoBullyDebugScreen::RenderScreen()
{
    const auto nodes = BeginDrawing();
    const DM::NetworkMonitoringInfo data = Snapshot();
    auto& engine = Engine();
    const std::string master = engine.GetMasterId().str();
    const std::string me = engine.GetMyNodeId().str();
    DrawFrame("Bully protocol");
    Put(5, 2, "         ID       Weight       Role      Master         State          Remarks");
    ForEachShownNode(nodes, [&](const QRV::Tevo::Node& node, std::uint32_t, std::uint32_t i) {
        const int row = static_cast<int>(i) + 6;
        const auto& bully = MachineOf(data, node.GetId().view()).GetBullyInfo();
        m_pScreen->setColor(15, 0);
        BlankRow(row);
        Put(row, 2, "XXX: XXXXXXXXXX 0xXXXXXXXX  XXXXXXXXX  XXXXXXXXXX  XXXXXXXXXXXXXXXX  XXXXXXXXXX");
        Put(row, 2, "%3.3d", NetNumberOf(node));
        Put(row, 7, "%10.10s", PeerText(node.GetId()).c_str());
        // Here the value brings its own 0x and covers the mask's from column 18 on.
        Put(row, 18, "0x%08X", node.GetWeight().Get());
        Put(row, 30, "%-9.9s", QRV::Tevo::Node::RoleToStr(node.GetRole()).c_str());
        // Master and state come from the monitoring snapshot, while weight and role come from the
        // engine's node, so the two halves of a row can differ in age.
        Put(row, 41, "%10.10s", PeerText(bully.GetMaster()).c_str());
        Put(row, 53, "%-16.16s", PeerText(DM::BullyDebug::StateToString(bully.GetState())).c_str());
        Put(row, 71, "%-10.10s", Remarks(node.GetId().view(), master, me));
    });
    DisplayFooter("CTRL + ARROW : Scroll");
}
