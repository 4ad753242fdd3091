#pragma once
// The control PC's cached picture of the storage unit, and the read-only views
// (partition, tray, drive) through which it is handed out. Every view holds its
// own copy of its record, so a refresh never changes what a reader holds.
#include <QRV/Generic/Threading.h>
#include <QRV/STRV/Api/Cmd.h>
#include <QRV/STRV/Data/Tray.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QRV::STRV::Api::Management {

class System;

class Disk {
public:
    Disk() = default;
    explicit Disk(Data::DiskImpl::Disk record) : m_record(std::move(record)) {}

    bool IsValid() const { return Info().GetWorldWideNumber() != 0; }

    bool IsSata() const { return Info().IsSata(); }
    bool IsScsi() const { return Info().IsScsi(); }
    bool IsRotational() const { return Info().IsRotational(); }
    bool IsSSD() const { return Info().IsSSD(); }
    std::uint64_t GetSasNumber() const { return Info().GetSasNumber(); }
    std::uint64_t GetWorldWideNumber() const { return Info().GetWorldWideNumber(); }
    std::uint64_t GetCapacityInBytes() const { return Info().GetCapacityInBytes(); }
    std::uint64_t GetCapacityInGB() const { return Info().GetCapacityInGB(); }
    std::uint64_t GetCapacityInLba() const { return Info().GetCapacityInLba(); }
    std::uint32_t GetLBASize() const { return Info().GetLBASize(); }
    std::uint64_t GetPrimaryDefect() const { return Info().GetPrimaryDefect(); }
    std::uint64_t GetGrownDefect() const { return Info().GetGrownDefect(); }
    const Data::DiskImpl::Temperature& GetTemperature() const { return Info().GetTemperature(); }
    const Data::DiskImpl::Humidity& GetHumidity() const { return Info().GetHumidity(); }
    std::uint32_t GetPowerOnTime() const { return Info().GetPowerOnTime(); }
    const std::string& GetVendor() const { return Info().GetVendor(); }
    const std::string& GetModel() const { return Info().GetModel(); }
    const std::string& GetRevision() const { return Info().GetRevision(); }
    const std::string& GetSerialNumber() const { return Info().GetSerialNumber(); }
    Data::DiskImpl::DeviceType GetDeviceType() const { return Info().GetDeviceType(); }
    bool IsHitachi() const { return Info().IsHitachi(); }
    bool IsIntel() const { return Info().IsIntel(); }
    bool IsSeagate() const { return Info().IsSeagate(); }
    bool IsHgst() const { return Info().IsHgst(); }
    bool IsWesternDigital() const { return Info().IsWesternDigital(); }
    const std::string& GetYearOfManufacture() const { return Info().GetYearOfManufacture(); }
    const std::string& GetWeekOfManufacture() const { return Info().GetWeekOfManufacture(); }
    const std::string& GetAccountingYear() const { return Info().GetAccountingYear(); }
    const std::string& GetAccountingWeek() const { return Info().GetAccountingWeek(); }
    std::uint32_t GetStartStopCycles() const { return Info().GetStartStopCycles(); }
    Data::DiskImpl::State GetState() const { return Info().GetState(); }
    std::uint32_t GetPosition() const { return Info().GetPosition(); }
    const Data::DiskImpl::Stats& GetSessionStats() const { return m_record.GetStats(); }
    const Data::DiskImpl::Disk& GetRecord() const { return m_record; }

    // The drive summary and its power-on time, on one line.
    std::string Print() const;

private:
    const Data::DiskImpl::BaseInfo& Info() const { return m_record.GetBaseInfo(); }

    Data::DiskImpl::Disk m_record;
};

class Tray {
public:
    explicit Tray(const System* snapshot) : m_snapshot(snapshot) {}
    Tray(const System* snapshot, Data::TrayImpl::Tray record)
        : m_record(std::move(record)), m_snapshot(snapshot), m_valid(true)
    {
    }

    bool IsValid() const { return m_valid; }
    // Position among all trays of the snapshot; -1 when unbound or not found.
    int GetIndex() const;
    bool IsRebuilding() const;
    // Percent of the rebuild done: 100 when not rebuilding, else at most 99.
    std::uint8_t GetRebuildRatio() const;

    std::uint64_t GetCapacityInBytes() const { return Info().GetCapacityInBytes(); }
    std::uint64_t GetCapacityInGB() const { return Info().GetCapacityInGB(); }
    std::uint64_t GetAVCapacityInBytes() const { return Info().GetAVCapacityInBytes(); }
    std::uint64_t GetAVCapacityInGB() const { return Info().GetAVCapacityInGB(); }
    std::uint64_t GetAVCapacityInBlocks() const { return Info().GetAVCapacityInBlocks(); }
    bool IsComplete() const { return Info().IsComplete(); }
    bool HasMinimumDriveAvailable() const { return Info().HasMinimumDriveAvailable(); }
    std::uint32_t GetNbDisk() const { return Info().GetNbDisk(); }
    std::uint32_t GetMaxNbDisk() const { return Info().GetMaxNbDisk(); }
    std::uint32_t GetParity() const { return Info().GetParity(); }
    std::uint32_t GetBlockSize() const { return Info().GetBlockSize(); }
    std::uint32_t GetSizeOnDiskPerBlock() const { return Info().GetSizeOnDiskPerBlock(); }
    std::uint64_t GetNbBlocksToRebuild() const { return m_record.GetStats().GetNbBlocksToRebuild(); }
    const Data::DiskImpl::Stats& GetSessionStats() const { return m_record.GetStats().GetSession(); }
    const Data::TrayImpl::Tray& GetRecord() const { return m_record; }

    // One view per slot, in slot order; empty for an unbound view.
    std::vector<Disk> GetDisks() const;

    // Records compared field by field; validity and binding take no part.
    bool operator==(const Tray& other) const { return *this == other.m_record; }
    bool operator==(const Data::TrayImpl::Tray& other) const;

private:
    const Data::TrayImpl::BaseInfo& Info() const { return m_record.GetBaseInfo(); }

    Data::TrayImpl::Tray m_record;
    const System* m_snapshot;
    bool m_valid = false;
};

class Partition {
public:
    explicit Partition(const System* snapshot) : m_snapshot(snapshot) {}
    Partition(const System* snapshot, Data::Partition record) : m_record(std::move(record)), m_snapshot(snapshot) {}

    std::uint32_t GetId() const { return m_record.GetId(); }
    std::uint32_t GetRaidSize() const { return m_record.GetRaidSize(); }
    std::uint32_t GetRaidParity() const { return m_record.GetRaidParity(); }
    std::uint32_t GetBlockSize() const { return m_record.GetBlockSize(); }
    std::uint32_t GetMaxNumberOfTrays() const { return m_record.GetMaxNumberOfTrays(); }
    const Data::Partition& GetRecord() const { return m_record; }

    std::vector<Tray> GetTrays() const;
    // Sums over the trays (the GB sums add the per-tray truncated values).
    std::uint64_t GetCapacityInBytes() const;
    std::uint64_t GetCapacityInGB() const;
    std::uint64_t GetAVCapacityInBytes() const;
    std::uint64_t GetAVCapacityInGB() const;
    std::uint64_t GetAVCapacityInBlocks() const;
    std::uint64_t GetNbBlocksToRebuild() const;
    // Drive views of the spare and discarded lists; empty for an unbound view.
    std::vector<Disk> GetSpares() const;
    std::vector<Disk> GetDiscarded() const;

private:
    std::vector<Disk> Lookup(const std::vector<std::uint64_t>& wwns) const;

    Data::Partition m_record;
    const System* m_snapshot;
};

class System {
public:
    explicit System(const std::string& endpoint);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    const std::string& GetEndpoint() const { return m_endpoint; }
    // Closes the channel and empties every section.
    void Clear();

    // Each fetches one section; a failure closes the channel and leaves the
    // section empty. RefreshData runs version, partitions, drives and
    // orchestrator, always all four.
    bool RefreshVersion();
    bool RefreshPartitions();
    bool RefreshDisks();
    bool RefreshOrchestrator();
    bool RefreshSystemReady();
    bool RefreshLogInfo();
    bool RefreshData();

    // Copies taken under the lock.
    Data::Version GetVersion() const;
    Data::SystemReady GetSystemReady() const;
    Data::Collection<Data::LogChannel> GetLogs() const;
    Data::OrchestratorImpl::Orchestrator GetOrchestrator() const;
    Data::Collection<Data::DiskImpl::Disk> GetRawDrives() const;
    Data::Collection<Data::Partition> GetRawPartitions() const;
    Data::Collection<Data::PartitionConfig> GetCurrentConfig() const;

    // Views bound to this snapshot.
    std::vector<Partition> GetPartitions() const;
    Partition GetPartition(unsigned int id) const;
    Tray GetTray(unsigned int partitionId, unsigned int index) const;
    Tray GetTray(const Disk& drive) const;
    std::vector<Disk> GetAllDevices(Data::DiskImpl::DeviceType type) const;
    std::vector<Disk> GetAllDrives() const { return GetAllDevices(Data::DiskImpl::DirectAccess); }
    std::vector<Disk> GetAllEnclosures() const { return GetAllDevices(Data::DiskImpl::EnclosureServices); }
    std::vector<Disk> GetAllDrivesAndEnclosures() const;
    std::vector<Disk> GetBadDrives() const;
    Disk GetDisk(unsigned long long wwn) const;

    // Queries.
    bool IsInTray(const Disk& drive) const { return GetTray(drive).IsValid(); }
    bool IsExpander(const Disk& drive) const { return drive.GetDeviceType() == Data::DiskImpl::EnclosureServices; }
    bool IsSpare(const Disk& drive) const;
    bool IsBad(const Disk& drive) const;
    unsigned int GetNbOfIncompleteTrays() const;
    unsigned int GetNbOfSpares() const;
    bool ShouldDisconnectMandatoryDrive() const;
    int GetTrayIndex(const Tray& view) const;
    std::uint8_t GetMinTemperature() const;
    std::uint8_t GetAverageTemperature() const;
    std::uint8_t GetMaxTemperature() const;
    bool IsViable(bool& noTray, bool& missingDrives) const;
    std::pair<std::uint32_t, std::uint32_t> SimulateConfig(const Data::PartitionConfig& config) const;

    // Writes, on channels of the calling thread (SetTestVersion on one of its own).
    bool SetConfiguration(const Data::Collection<Data::PartitionConfig>& config);
    bool SetConfiguration(const Data::PartitionConfig& config);
    bool ClearVideoDisks();
    bool ChangeLogChannel(const Data::LogChannel& channel);
    bool SetTestVersion(bool on);

    std::string PrintSystemState() const;

    // The snapshot's own channel, for its owner's settings (time-out, logger).
    Cmd& GetChannel() { return m_channel; }

private:
    template <typename Record, typename Fetch>
    bool Refresh(Record& section, Fetch fetch);
    Cmd& ThreadChannel(bool logChannel);
    // Views of the drives section's entries that `keep` accepts, in order.
    template <typename Keep>
    std::vector<Disk> Drives(Keep keep) const;

    Cmd m_channel;
    Data::Version m_version;
    Data::Collection<Data::DiskImpl::Disk> m_drives;
    Data::Collection<Data::Partition> m_partitions;
    bool m_ready = false;
    bool m_multipleViable = false;
    Data::Collection<Data::LogChannel> m_logs;
    Data::OrchestratorImpl::Orchestrator m_orchestrator;
    std::string m_endpoint;
    mutable QRV::Generic::Mutex m_lock;
    std::uint64_t m_id; // keys this snapshot's thread-local channels
};

} // namespace QRV::STRV::Api::Management
