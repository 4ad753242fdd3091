#pragma once
// The storage unit's management service on loopback: commands 0 to 18 served
// from an in-memory unit (drives and enclosures, partitions built from the
// stored configuration, log channels, features, readiness, orchestrator).
// Status replies are decimal text; debug commands are recorded. Faults can be
// set per command: another status text, a handler failure, a late reply, or
// reply bytes given as they stand.
#include <Sim/PeerBoards/CommandBoard.h>

#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/Orchestrator.h>
#include <QRV/STRV/Data/Partition.h>
#include <QRV/STRV/Data/Records.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Sim::PeerBoards {

class StorageUnitBoard {
public:
    struct DebugCall {
        unsigned id;
        std::string argument; // the request as it came (decimal text, serial number, KLV)
    };

    StorageUnitBoard();
    ~StorageUnitBoard();
    StorageUnitBoard(const StorageUnitBoard&) = delete;
    StorageUnitBoard& operator=(const StorageUnitBoard&) = delete;

    // Binds and serves; the port or -1.
    int Start(const QRV::SockApi::Endpoint& endpoint = "tcp://127.0.0.1:0");
    void Stop();
    int Port() const { return m_board.Port(); }
    // The endpoint served, with the bound port: "tcp://<host>:<port>".
    std::string Endpoint() const;

    // --- the unit ---
    void SetVersion(const QRV::STRV::Data::Version& version);
    void SetDrives(std::vector<QRV::STRV::Data::DiskImpl::Disk> drives);
    // Partitions as given (the stored configuration is left as it is).
    void SetPartitions(std::vector<QRV::STRV::Data::Partition> partitions);
    // Stores the configuration and rebuilds the partitions from the drives.
    void Configure(std::vector<QRV::STRV::Data::PartitionConfig> config);
    void SetLogChannels(std::vector<QRV::STRV::Data::LogChannel> channels);
    void SetOrchestrator(const QRV::STRV::Data::OrchestratorImpl::Orchestrator& orchestrator);
    void SetReady(bool ready, bool multipleViableSystem);

    bool IsTestVersion() const;
    std::vector<QRV::STRV::Data::PartitionConfig> Configuration() const;
    std::vector<QRV::STRV::Data::Partition> Partitions() const;
    std::vector<QRV::STRV::Data::LogChannel> LogChannels() const;
    std::vector<QRV::STRV::Data::DiskImpl::Disk> Drives() const;
    std::vector<DebugCall> DebugCalls() const;
    std::vector<int> Served() const { return m_board.Served(); }
    std::string LastFirmwarePath() const;

    // --- faults, per command id until cleared ---
    void SetStatusText(unsigned id, std::string text);
    void SetFailure(unsigned id);
    void SetDelay(unsigned id, std::chrono::milliseconds delay);
    void SetRawReply(unsigned id, QRV::STRV::Helpers::Bytes bytes);
    void ClearFaults();

private:
    using Reply = QRV::Generic::Memory::IWritable;
    bool Serve(unsigned id, const unsigned char* data, unsigned size, Reply& reply);
    std::string Handle(unsigned id, const QRV::STRV::Helpers::SerializedStream& request, bool& ok);
    void Rebuild();

    CommandBoard m_board;
    std::string m_host = "127.0.0.1";
    mutable std::mutex m_mutex;
    QRV::STRV::Data::Version m_version;
    std::vector<QRV::STRV::Data::DiskImpl::Disk> m_drives;
    std::vector<QRV::STRV::Data::PartitionConfig> m_config;
    std::vector<QRV::STRV::Data::Partition> m_partitions;
    std::vector<QRV::STRV::Data::LogChannel> m_logs;
    QRV::STRV::Data::OrchestratorImpl::Orchestrator m_orchestrator;
    bool m_testVersion = false;
    bool m_ready = false;
    bool m_multiple = false;
    bool m_autoRebuild = true;
    bool m_udsProcessing = false;
    std::string m_firmwarePath;
    std::vector<DebugCall> m_debug;

    std::map<unsigned, std::string> m_statusText;
    std::map<unsigned, bool> m_failure;
    std::map<unsigned, std::chrono::milliseconds> m_delay;
    std::map<unsigned, QRV::STRV::Helpers::Bytes> m_raw;
};

} // namespace Sim::PeerBoards
