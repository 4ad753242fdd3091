/*
 * Builds two ready-made sets of data, a three-server network and a storage unit of six drives, and
 * loads them into boards. The Make functions touch no board: they fill plain structures that a
 * caller may alter before handing them to the matching Install, which passes them on through the
 * board's setters. The Servers table feeds the whole network set, so nodes, monitoring, host and
 * master agree on the ids. Its order carries meaning, since entries are picked by position.
 */
#include <Sim/PeerBoards/SimulatedPeers.h>

#include <Sim/PeerBoards/NetworkProxyBoard.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <chrono>
#include <string>

namespace Sim::PeerBoards {

namespace DM = QRV::Tevo::DataModel;
namespace Data = QRV::STRV::Data;
using QRV::Tevo::NetNumber;
using QRV::Tevo::Node;
using QRV::Tevo::Port;
using QRV::Tevo::Service;
using namespace std::chrono_literals;

namespace {

// The id ties one server's records together across nodes, bandwidths, round trips and election;
// net also goes into its MAC addresses.
struct Server {
    const char* id;
    std::uint16_t net;
    const char* address; // on the server network, for its services
};

// This server first, the master second.
constexpr Server Servers[] = {
    {"SRV-4242", 1, "10.64.0.42"},
    {"SRV-4243", 2, "10.64.0.43"},
    {"SRV-4250", 3, "10.64.0.50"},
};

// Needs a reference to an element of Servers itself: the loop over the others leaves this server
// out by comparing addresses, so a copy would be listed among its own peers. The index only varies
// some figures from one server to the next.
DM::LocalMonitoringInfo MonitoringOf(const Server& server, std::size_t index)
{
    DM::LocalMonitoringInfo info;
    std::vector<DM::SFPInfo> sfps;
    for (unsigned port = 0; port < 2; ++port) {
        DM::SFPInfo sfp;
        sfp.SetLinkStatus(1);
        sfp.SetPacketCounter(1200000u + 1000u * static_cast<unsigned>(index) + port);
        sfp.SetPauseCounter(port);
        // The server's net fills the second-lowest byte and each port takes two addresses, the
        // even one for HPS and the next for FPGA. Net 2, port 1 gives 001B21AB0202 and
        // 001B21AB0203. A net above 255 would spill into the fixed prefix.
        const std::uint64_t mac = 0x001B21AB0000ull | (static_cast<std::uint64_t>(server.net) << 8) | (port * 2u);
        sfp.SetHpsMacAddress(DM::MacAddress(mac));
        sfp.SetFpgaMacAddress(DM::MacAddress(mac + 1));
        sfps.push_back(sfp);
    }
    info.SetSFPs(std::move(sfps));

    DM::TevoBandwidthInfo bandwidth;
    bandwidth.SetLocal(DM::BandwidthInfo(server.id, DM::Bandwidth(DM::Mbps(2400)), DM::Bandwidth(DM::Mbps(1800)),
                                         DM::Bandwidth(DM::Mbps(10000))));
    std::vector<DM::BandwidthInfo> connected;
    std::vector<DM::RttInfos> peers;
    for (const Server& other : Servers) {
        if (&other == &server)
            continue;
        connected.emplace_back(other.id, DM::Bandwidth(DM::Mbps(1200)), DM::Bandwidth(DM::Mbps(900)),
                               DM::Bandwidth(DM::Mbps(10000)));
        peers.emplace_back(other.id, DM::RttInfo(180us, 240us, 610us, 5000 + index),
                           DM::RttInfo(170us, 230us, 590us, 4800 + index));
    }
    bandwidth.SetConnectedMachines(std::move(connected));
    info.SetLocalBandwidthInfo(std::move(bandwidth));
    info.SetStorageBandwidthInfo(DM::StorageBandwidthInfo(DM::Bandwidth(DM::Mbs(400)), DM::Bandwidth(DM::Mbs(250)),
                                                          DM::Bandwidth(DM::Mbs(1300))));
    DM::TevoSyncDebug sync;
    sync.SetGlobalReference(7);
    sync.SetState(DM::TevoSyncDebug::Synchronized);
    info.SetSyncInfo(sync);
    // Every server names the same elected one, in agreement with masterId in MakeSmallNetwork.
    info.SetBullyInfo(DM::BullyDebug(DM::BullyDebug::Elected, Servers[1].id));

    DM::ServiceInfo messaging;
    DM::MessageBandwidthInfo rates;
    rates.SetTxBandwidth(DM::Bandwidth(DM::Mbps(12)));
    rates.SetRxBandwidth(DM::Bandwidth(DM::Mbps(10)));
    messaging.SetBwInfo(rates);
    messaging.SetPeers(std::move(peers));
    // Both arguments are the same record, so the two parts show equal rates and peers.
    info.SetMessagingInfo(DM::MessagingInfo(messaging, messaging));
    return info;
}

} // namespace

SmallNetwork MakeSmallNetwork()
{
    SmallNetwork network;
    std::vector<DM::LocalMonitoringInfo> machines;
    for (std::size_t i = 0; i < std::size(Servers); ++i) {
        const Server& server = Servers[i];
        // Index 1 is preferred because that entry is also the master; a reordered table moves both
        // together.
        Node node(server.id, NetNumber(server.net), i == 1 ? Node::Preferred : Node::Allowed);
        node.SetAsServer(true);
        node.AddService(Service("tevo_messages", "server messages", server.address, Port(15002), "tcp"));
        node.AddService(Service("tevo_data", "shared database", server.address, Port(15003), "tcp"));
        network.nodes.push_back(node);
        machines.push_back(MonitoringOf(server, i));
    }
    network.hostId = Servers[0].id;
    network.masterId = Servers[1].id;
    network.monitoring.SetInfos(std::move(machines));
    network.monitoring.SetDbSize(48u * 1024u * 1024u);
    network.monitoring.SetMaxTimeToTransferDbToASingleMachine(850ms);
    network.monitoring.SetMaxTimeToTransferDbToAllMachines(1400ms);
    return network;
}

void Install(NetworkProxyBoard& proxy, const SmallNetwork& network)
{
    proxy.SetNodes(network.nodes);
    proxy.SetHostId(network.hostId);
    proxy.SetMasterId(network.masterId);
    proxy.SetMonitoring(network.monitoring, 0);
}

SmallStorageUnit MakeSmallStorageUnit()
{
    SmallStorageUnit unit;
    unit.version = Data::Version(3, 12, 7, "sim");
    for (std::uint32_t slot = 0; slot < 6; ++slot) {
        Data::DiskImpl::BaseInfo info;
        // Numbers end in 00 to 05. They must differ and not be 0: trays and spares name drives by
        // them, and StorageUnitBoard::Rebuild passes over a 0.
        info.SetWorldWideNumber(0x5000C500A1B2C300ull + slot);
        info.SetSerialNumber("ZA" + std::to_string(1000 + slot) + "SIM");
        info.SetVendor("SIMDISK");
        info.SetModel("SD2000-SAS");
        info.SetRevision("S1.0");
        // With 512-byte blocks this makes 2,000,398,934,016 bytes, about 2 TB.
        info.SetCapacityInLba(3907029168ull);
        info.SetLBASize(512);
        info.SetPowerOnTime(60u * 24u * 200u + slot);
        info.SetPosition(slot);
        info.SetState(Data::DiskImpl::Ok);
        info.SetDeviceType(Data::DiskImpl::DirectAccess);
        info.GetTemperature().current = static_cast<std::uint8_t>(36 + slot);
        unit.drives.emplace_back(info, Data::DiskImpl::Stats());
    }
    // One partition: a tray of five drives with one parity, the sixth spare.
    unit.partitions.emplace_back(0, 5, 1, 8u * 1024u * 1024u, 1);
    unit.logChannels = {{"orchestrator", 2}, {"raid", 2}, {"disks", 3}, {"network", 2}};
    auto& o = unit.orchestrator;
    o.CacheInfo.TotalItems = 2048;
    o.SystemInfo.UsedMemory = 256ull << 20;
    o.SystemInfo.TotalMemory = 900ull << 20;
    o.SystemInfo.GlobalCpuUsage = 3;
    o.SystemInfo.ProcessCpuUsage = 1;
    o.SystemInfo.UpTime = 3600;
    o.Zuq.FpgaTemperature = 43500;
    Data::ZUQ::XGbe sfp;
    sfp.LinkStatus = 1;
    sfp.PacketCounter = 107'204;
    // Two copies of one record, so both ports report the same.
    o.Zuq.SFPs = {sfp, sfp};
    o.Timeout = 5000;
    o.DefaultTimeout = 5000;
    return unit;
}

void Install(StorageUnitBoard& unit, const SmallStorageUnit& storage)
{
    unit.SetVersion(storage.version);
    unit.SetDrives(storage.drives);
    unit.SetLogChannels(storage.logChannels);
    unit.SetOrchestrator(storage.orchestrator);
    // Last, because Configure lays out trays from the drives the board holds at that moment.
    // Before SetDrives, a new board would get a partition with no tray and no spare.
    unit.Configure(storage.partitions);
}

} // namespace Sim::PeerBoards
