/*
 * Converts tray records to keyed items and back, and works out how many trays a set of drives
 * would give. The records nest: a Tray holds a BaseInfo and a Stats, each written as an item of
 * its own. The functions in Build only calculate; they turn drive sizes into block counts and
 * group the drives by them.
 */
#include <QRV/STRV/Data/Tray.h>

#include <algorithm>
#include <map>

namespace QRV::STRV::Data::TrayImpl {

using Helpers::Key;
using Helpers::KLVSerializer;

namespace {
constexpr Key kCapacityInBytes{"CapacityInBytes"};
constexpr Key kAVCapacityInBytes{"AVCapacityInBytes"};
constexpr Key kAVCapacityInBlocks{"AVCapacityInBlocks"};
constexpr Key kRaidParity{"RaidParity"};
constexpr Key kBlockSize{"BlockSize"};
constexpr Key kSizeOnDiskPerBlock{"SizeOnDiskPerBlock"};
constexpr Key kDisksWWN{"DisksWWN"};
constexpr Key kDisconnectMandatory{"DisconnectMandatory"};
constexpr Key kNbBlocksToRebuild{"NbBlockstoRebuild"}; // so spelled by the unit
constexpr Key kSessionStats{"SessionStats"};
constexpr Key kBaseInfo{"BaseInfo"};
constexpr Key kStats{"Stats"};

constexpr std::uint64_t kReserveBytes = 300ull * 1024 * 1024; // kept out of the partition on every drive
constexpr std::uint32_t kDriveAlignment = 4096;
} // namespace

// A number of 0 marks an empty slot.
std::uint32_t BaseInfo::GetNbDisk() const
{
    return static_cast<std::uint32_t>(std::count_if(m_disksWWN.begin(), m_disksWWN.end(), [](auto w) { return w != 0; }));
}

bool BaseInfo::IsComplete() const
{
    return !m_disksWWN.empty() && GetNbDisk() == GetMaxNbDisk();
}

// A tray may lack as many drives as it has parity: with 10 slots and parity 2, 8 drives are
// enough. An empty slot list gives false.
bool BaseInfo::HasMinimumDriveAvailable() const
{
    // A parity above the number of slots gives false, as the u32 difference wraps.
    return !m_disksWWN.empty() && GetNbDisk() >= GetMaxNbDisk() - m_parity;
}

void BaseInfo::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kCapacityInBytes, m_capacityInBytes);
    klv.AddItem(kAVCapacityInBytes, m_avCapacityInBytes);
    klv.AddItem(kAVCapacityInBlocks, m_avCapacityInBlocks);
    klv.AddItem(kRaidParity, m_parity);
    klv.AddItem(kBlockSize, m_blockSize);
    klv.AddItem(kSizeOnDiskPerBlock, m_sizeOnDiskPerBlock);
    klv.AddItemSpecialized(kDisksWWN, m_disksWWN);
    klv.AddItem(kDisconnectMandatory, m_disconnectMandatory);
}

bool BaseInfo::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kCapacityInBytes, m_capacityInBytes);
    ok = klv.ReadItemGeneric(kAVCapacityInBytes, m_avCapacityInBytes) && ok;
    ok = klv.ReadItemGeneric(kAVCapacityInBlocks, m_avCapacityInBlocks) && ok;
    ok = klv.ReadItemGeneric(kRaidParity, m_parity) && ok;
    ok = klv.ReadItemGeneric(kBlockSize, m_blockSize) && ok;
    ok = klv.ReadItemGeneric(kSizeOnDiskPerBlock, m_sizeOnDiskPerBlock) && ok;
    ok = klv.ReadItemSpecialized(kDisksWWN, m_disksWWN) && ok;
    ok = klv.ReadItemGeneric(kDisconnectMandatory, m_disconnectMandatory) && ok;
    return ok;
}

void Stats::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kNbBlocksToRebuild, m_nbBlocksToRebuild);
    klv.AddItemSpecialized(kSessionStats, m_session);
}

bool Stats::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kNbBlocksToRebuild, m_nbBlocksToRebuild);
    ok = klv.ReadItemSpecialized(kSessionStats, m_session) && ok;
    return ok;
}

void Tray::Clear()
{
    m_info.Clear();
    m_stats = Stats();
}

void Tray::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kBaseInfo, m_info);
    klv.AddItemSpecialized(kStats, m_stats);
}

bool Tray::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemSpecialized(kBaseInfo, m_info);
    ok = klv.ReadItemSpecialized(kStats, m_stats) && ok;
    return ok;
}

namespace Build {

std::uint32_t GetSizeOnDiskPerBlock(const PartitionConfig& config)
{
    return Helpers::ComputeBlockSlice(config.GetRaidMaxSize(), config.GetRaidParity(), config.GetBlockSize(),
                                      kDriveAlignment);
}

// Counts the blocks that fit on one drive after the reserve. With 512-byte LBAs and a slice of
// 1048576 bytes, a block takes 2048 LBAs and the reserve 614400, so a drive of 1024000 LBAs holds
// 409600 / 2048 = 200 blocks.
std::uint64_t ComputeCapacityInBlock(const PartitionConfig& config, const DiskImpl::BaseInfo& drive)
{
    const std::uint64_t lba = drive.GetLBASize();
    if (lba == 0)
        return 0;
    const std::uint64_t slice = GetSizeOnDiskPerBlock(config);
    // Rounded up, so a slice that ends inside an LBA takes that LBA whole. A slice of 0 gives 0
    // here and is caught below, before the division.
    const std::uint64_t lbasPerBlock = (slice + lba - 1) / lba;
    if (lbasPerBlock == 0)
        return 0;
    const std::uint64_t reserve = (kReserveBytes + lba - 1) / lba;
    // A drive below the reserve holds nothing (the difference would wrap).
    if (drive.GetCapacityInLba() <= reserve)
        return 0;
    return (drive.GetCapacityInLba() - reserve) / lbasPerBlock;
}

// Returns the number of trays and of drives left over. With raid 4, parity 1, up to 3 trays, seven
// drives of capacity 100 and two of 200, the first loop builds trays of 4 and 3 drives; one 200
// drive then fills the second tray, giving {2, 1}.
std::pair<std::uint32_t, std::uint32_t> SimulateTrayBuilding(const Collection<DiskImpl::Disk>& drives,
                                                             const PartitionConfig& config)
{
    const std::uint32_t raid = config.GetRaidMaxSize();
    const std::uint32_t parity = config.GetRaidParity();
    // Keeps the minimum at 1 or more; with 0, the loops below would add trays without drives.
    if (raid == 0 || parity >= raid)
        return {0, 0};
    const std::size_t minimum = raid - parity;
    const std::size_t maxTrays = config.GetMaxNumberOfTrays();

    struct Built {
        std::uint64_t capacity;
        std::size_t drives;
    };
    std::vector<Built> trays;

    // Drives grouped by capacity, smallest capacity first.
    std::map<std::uint64_t, std::size_t> groups;
    for (const auto& disk : drives.GetItems()) {
        const std::uint64_t capacity = ComputeCapacityInBlock(config, disk.GetBaseInfo());
        // Drives that cannot hold a block are dropped here and appear in neither returned number.
        if (capacity != 0)
            ++groups[capacity];
    }

    std::vector<std::uint64_t> leftover;
    for (auto& [capacity, count] : groups) {
        // A tray takes up to a full raid of equal drives but may start short, down to the minimum.
        while (count >= minimum && trays.size() < maxTrays) {
            const std::size_t n = std::min<std::size_t>(count, raid);
            trays.push_back({capacity, n});
            count -= n;
        }
        leftover.insert(leftover.end(), count, capacity);
    }

    // Leftovers: trays from the largest drives, each at its smallest drive's capacity.
    std::sort(leftover.begin(), leftover.end());
    while (leftover.size() >= minimum && trays.size() < maxTrays) {
        const std::size_t n = std::min<std::size_t>(leftover.size(), raid);
        // The list is ascending, so the last n entries are the largest drives and the first of
        // them sets the capacity. From 100, 200, 300, 400 and 500 with raid 4, the tray gets 200
        // to 500 at capacity 200, and 100 stays.
        const auto first = leftover.end() - static_cast<std::ptrdiff_t>(n);
        trays.push_back({*first, n});
        leftover.erase(first, leftover.end());
    }

    // What remains may still complete a tray of smaller drives.
    std::size_t remaining = leftover.size();
    for (const std::uint64_t capacity : leftover) {
        for (auto& tray : trays) {
            // A strict comparison is enough: a tray that is still short has used up its whole
            // capacity group or the whole leftover list, so no remaining drive has its capacity. A
            // smaller drive could not hold the tray's blocks.
            if (tray.capacity < capacity && tray.drives < raid) {
                ++tray.drives;
                --remaining;
                break;
            }
        }
    }
    return {static_cast<std::uint32_t>(trays.size()), static_cast<std::uint32_t>(remaining)};
}

} // namespace Build

} // namespace QRV::STRV::Data::TrayImpl
