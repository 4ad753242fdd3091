#pragma once
// Tray records: a group of drives that together hold a partition's blocks, and
// the rules with which the client predicts how many trays a set of drives allows.
#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/Records.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace QRV::STRV::Data::TrayImpl {

class BaseInfo : public Helpers::ISerializableWithParams<BaseInfo> {
public:
    BaseInfo() = default;

    std::uint64_t GetCapacityInBytes() const { return m_capacityInBytes; }
    std::uint64_t GetAVCapacityInBytes() const { return m_avCapacityInBytes; }
    std::uint64_t GetAVCapacityInBlocks() const { return m_avCapacityInBlocks; }
    std::uint64_t GetCapacityInGB() const { return Helpers::ConvertBytesToGB(m_capacityInBytes); }
    std::uint64_t GetAVCapacityInGB() const { return Helpers::ConvertBytesToGB(m_avCapacityInBytes); }
    std::uint32_t GetParity() const { return m_parity; }
    std::uint32_t GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetSizeOnDiskPerBlock() const { return m_sizeOnDiskPerBlock; }
    // World wide numbers by slot; 0 marks an empty slot.
    const std::vector<std::uint64_t>& GetDisksWWN() const { return m_disksWWN; }
    bool ShouldDisconnectMandatoryDrive() const { return m_disconnectMandatory; }

    // Slots holding a drive, and slots in all.
    std::uint32_t GetNbDisk() const;
    std::uint32_t GetMaxNbDisk() const { return static_cast<std::uint32_t>(m_disksWWN.size()); }
    // At least one slot, and every slot holds a drive.
    bool IsComplete() const;
    // At least one slot, and no more drives missing than the parity covers.
    bool HasMinimumDriveAvailable() const;

    void SetCapacityInBytes(std::uint64_t v) { m_capacityInBytes = v; }
    void SetAVCapacityInBytes(std::uint64_t v) { m_avCapacityInBytes = v; }
    void SetAVCapacityInBlocks(std::uint64_t v) { m_avCapacityInBlocks = v; }
    void SetParity(std::uint32_t v) { m_parity = v; }
    void SetBlockSize(std::uint32_t v) { m_blockSize = v; }
    void SetSizeOnDiskPerBlock(std::uint32_t v) { m_sizeOnDiskPerBlock = v; }
    void SetDisksWWN(std::vector<std::uint64_t> wwns) { m_disksWWN = std::move(wwns); }
    void SetShouldDisconnectMandatoryDrive(bool v) { m_disconnectMandatory = v; }

    void Clear() override { *this = BaseInfo(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint64_t m_capacityInBytes = 0;
    std::uint64_t m_avCapacityInBytes = 0;
    std::uint64_t m_avCapacityInBlocks = 0;
    std::uint32_t m_parity = 0;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_sizeOnDiskPerBlock = 0;
    std::vector<std::uint64_t> m_disksWWN;
    bool m_disconnectMandatory = false;
};

class Stats : public Helpers::ISerializableWithParams<Stats> {
public:
    Stats() = default;

    std::uint64_t GetNbBlocksToRebuild() const { return m_nbBlocksToRebuild; }
    void SetNbBlocksToRebuild(std::uint64_t v) { m_nbBlocksToRebuild = v; }
    const DiskImpl::Stats& GetSession() const { return m_session; }
    void SetSessionStats(DiskImpl::Stats session) { m_session = std::move(session); }

    // The blocks-to-rebuild counter only: the session statistics keep their values.
    void Clear() override { m_nbBlocksToRebuild = 0; }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint64_t m_nbBlocksToRebuild = 0;
    DiskImpl::Stats m_session;
};

class Tray : public Helpers::ISerializableWithParams<Tray> {
public:
    Tray() = default;
    Tray(BaseInfo info, Stats stats) : m_info(std::move(info)), m_stats(std::move(stats)) {}

    const BaseInfo& GetBaseInfo() const { return m_info; }
    const Stats& GetStats() const { return m_stats; }

    // Both parts back to their defaults, the session statistics included.
    void Clear() override;
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    BaseInfo m_info;
    Stats m_stats;
};

namespace Build {

// Bytes each drive holds of one block: the data drives' share, aligned to 4096.
std::uint32_t GetSizeOnDiskPerBlock(const PartitionConfig& config);
// Partition blocks one drive can hold after its 300 MiB reserve; 0 for a drive
// without a block size or below the reserve.
std::uint64_t ComputeCapacityInBlock(const PartitionConfig& config, const DiskImpl::BaseInfo& drive);
// (trays that can be built, drives left over) for the proposed configuration.
std::pair<std::uint32_t, std::uint32_t> SimulateTrayBuilding(const Collection<DiskImpl::Disk>& drives,
                                                             const PartitionConfig& config);

} // namespace Build

} // namespace QRV::STRV::Data::TrayImpl
