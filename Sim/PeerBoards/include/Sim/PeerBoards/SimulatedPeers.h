#pragma once
// What the peer boards of the simulated server hold: a small server network
// behind the network proxy (three servers, one of them this one, another the
// master, each with its messaging and data services and its monitoring
// record) and a small storage unit (a version, six drives making one tray of
// five with a spare, its log channels). The simulated run starts on them;
// tests that need a populated network or unit can start on them too.
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/Orchestrator.h>
#include <QRV/STRV/Data/Records.h>
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Node.h>

#include <vector>

namespace Sim::PeerBoards {

class NetworkProxyBoard;
class StorageUnitBoard;

struct SmallNetwork {
    std::vector<QRV::Tevo::Node> nodes; // in the proxy's table order
    QRV::Tevo::NodeId hostId;           // this server
    QRV::Tevo::NodeId masterId;         // another one
    QRV::Tevo::DataModel::NetworkMonitoringInfo monitoring;
};

SmallNetwork MakeSmallNetwork();
// The nodes, the host and the master ids, and the monitoring record
// (statistics reset flag 0).
void Install(NetworkProxyBoard& proxy, const SmallNetwork& network);

struct SmallStorageUnit {
    QRV::STRV::Data::Version version;
    std::vector<QRV::STRV::Data::DiskImpl::Disk> drives;
    std::vector<QRV::STRV::Data::PartitionConfig> partitions;
    std::vector<QRV::STRV::Data::LogChannel> logChannels;
    // The unit's own figures: idle, both SFP links up without an error.
    QRV::STRV::Data::OrchestratorImpl::Orchestrator orchestrator;
};

SmallStorageUnit MakeSmallStorageUnit();
// The version, the drives, the log channels, the unit's figures, then the
// partitions built from the drives.
void Install(StorageUnitBoard& unit, const SmallStorageUnit& storage);

} // namespace Sim::PeerBoards
