/*
 * Keeps a local copy of a storage unit's state and hands out views on it. The Refresh methods
 * fetch a section over m_channel and store it under m_lock; the getters copy from it under the
 * same lock. Partition and Tray views hold their own record plus a pointer to the System, through
 * which they look up drives later, so the System must outlive them and a lookup sees the state of
 * that moment. Commands that change the unit do not update the copy, so a refresh has to follow
 * them.
 */
#include <QRV/STRV/Api/System.h>
#include <QRV/STRV/Data/Logger.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace QRV::STRV::Api::Management {

namespace {
using Lock = std::lock_guard<QRV::Generic::Mutex>;

// Takes a pointer to a Tray getter so that the Partition totals can share one loop; no trays gives
// 0.
std::uint64_t SumTrays(const std::vector<Tray>& trays, std::uint64_t (Tray::*getter)() const)
{
    std::uint64_t sum = 0;
    for (const Tray& tray : trays)
        sum += (tray.*getter)();
    return sum;
}

// Part of Tray equality. These are live figures, so a view taken before a refresh may no longer
// equal the same tray's new record.
bool SameSession(const Data::DiskImpl::Stats& a, const Data::DiskImpl::Stats& b)
{
    return a.GetTemperature() == b.GetTemperature() &&
           a.GetMinLifeTimeTemperature() == b.GetMinLifeTimeTemperature() &&
           a.GetMaxLifeTimeTemperature() == b.GetMaxLifeTimeTemperature() && a.GetRead() == b.GetRead() &&
           a.GetWrite() == b.GetWrite() && a.GetNbInQueue() == b.GetNbInQueue();
}

// The buffer belongs to the caller and is filled only for a state without a label here, so the
// result must not be used after the buffer is gone. The longest text, "State 4294967295", needs 17
// of the 24 bytes.
const char* StateLabel(Data::DiskImpl::State state, char (&buffer)[24])
{
    switch (state) {
    case Data::DiskImpl::NotMounted:
        return "Not mounted";
    case Data::DiskImpl::Bad:
        return "Failed";
    case Data::DiskImpl::NoPartition:
        return "No partition";
    case Data::DiskImpl::Ok:
        return "OK";
    default:
        std::snprintf(buffer, sizeof buffer, "State %u", static_cast<unsigned>(state));
        return buffer;
    }
}

// Each System takes its own number from here. ThreadChannel uses it as a key instead of the
// object's address, which a later System could reuse and so pick up the channel of a destroyed
// one.
std::atomic<std::uint64_t> g_nextSnapshotId{1};
} // namespace

// --- Disk ---

std::string Disk::Print() const
{
    return Data::Logger::PrintDiskSummary("", Info()) + " POT " + Data::Logger::PrintPowerOnTime(Info().GetPowerOnTime());
}

// --- Tray ---

int Tray::GetIndex() const { return m_snapshot ? m_snapshot->GetTrayIndex(*this) : -1; }

// The capacity test also protects GetRebuildRatio, which divides by that capacity.
bool Tray::IsRebuilding() const { return GetNbBlocksToRebuild() != 0 && GetAVCapacityInBlocks() != 0; }

std::uint8_t Tray::GetRebuildRatio() const
{
    if (!IsRebuilding())
        return 100;
    // With 250 of 1000 blocks left, q is 25 and the ratio 75. With 1 of 1000 left, q rounds down
    // to 0 and the ratio would be 100, so it is capped at 99: a result of 100 means that no
    // rebuild is running.
    const std::uint64_t q = GetNbBlocksToRebuild() * 100 / GetAVCapacityInBlocks();
    const std::uint8_t r = static_cast<std::uint8_t>(100 - q);
    return r > 99 ? 99 : r;
}

std::vector<Disk> Tray::GetDisks() const
{
    std::vector<Disk> disks;
    if (!m_snapshot)
        return disks;
    // One entry is added per slot, in slot order, even if the number is unknown and GetDisk
    // returns a default Disk. PrintSystemState relies on this to number the slots.
    for (const std::uint64_t wwn : Info().GetDisksWWN())
        disks.push_back(m_snapshot->GetDisk(wwn));
    return disks;
}

// Compares content, not identity: layout, drive numbers, rebuild progress and session figures must
// agree. GetTrayIndex uses it to find a view among the current records.
bool Tray::operator==(const Data::TrayImpl::Tray& other) const
{
    const auto& a = Info();
    const auto& b = other.GetBaseInfo();
    return a.GetCapacityInBytes() == b.GetCapacityInBytes() && a.GetAVCapacityInBytes() == b.GetAVCapacityInBytes() &&
           a.GetAVCapacityInBlocks() == b.GetAVCapacityInBlocks() && a.GetParity() == b.GetParity() &&
           a.GetBlockSize() == b.GetBlockSize() && a.GetSizeOnDiskPerBlock() == b.GetSizeOnDiskPerBlock() &&
           a.GetDisksWWN() == b.GetDisksWWN() &&
           a.ShouldDisconnectMandatoryDrive() == b.ShouldDisconnectMandatoryDrive() &&
           m_record.GetStats().GetNbBlocksToRebuild() == other.GetStats().GetNbBlocksToRebuild() &&
           SameSession(m_record.GetStats().GetSession(), other.GetStats().GetSession());
}

// --- Partition ---

std::vector<Tray> Partition::GetTrays() const
{
    std::vector<Tray> trays;
    trays.reserve(m_record.GetTrays().size());
    // The snapshot pointer is passed on because Tray::GetDisks returns an empty list without it.
    for (const auto& tray : m_record.GetTrays())
        trays.emplace_back(m_snapshot, tray);
    return trays;
}

std::uint64_t Partition::GetCapacityInBytes() const { return SumTrays(GetTrays(), &Tray::GetCapacityInBytes); }
// Adds up the GB figures of the single trays instead of dividing the byte total, so any rounding
// inside a tray carries into the sum.
std::uint64_t Partition::GetCapacityInGB() const { return SumTrays(GetTrays(), &Tray::GetCapacityInGB); }
std::uint64_t Partition::GetAVCapacityInBytes() const { return SumTrays(GetTrays(), &Tray::GetAVCapacityInBytes); }
std::uint64_t Partition::GetAVCapacityInGB() const { return SumTrays(GetTrays(), &Tray::GetAVCapacityInGB); }
std::uint64_t Partition::GetAVCapacityInBlocks() const { return SumTrays(GetTrays(), &Tray::GetAVCapacityInBlocks); }
std::uint64_t Partition::GetNbBlocksToRebuild() const { return SumTrays(GetTrays(), &Tray::GetNbBlocksToRebuild); }

// Gives one Disk per number in the order asked, or an empty list for a view without a snapshot.
// GetDisk takes the lock anew for each number, so the caller need not hold it.
std::vector<Disk> Partition::Lookup(const std::vector<std::uint64_t>& wwns) const
{
    std::vector<Disk> disks;
    if (!m_snapshot)
        return disks;
    for (const std::uint64_t wwn : wwns)
        disks.push_back(m_snapshot->GetDisk(wwn));
    return disks;
}

std::vector<Disk> Partition::GetSpares() const { return Lookup(m_record.GetSpares()); }
std::vector<Disk> Partition::GetDiscarded() const { return Lookup(m_record.GetDiscarded()); }

// --- System ---

System::System(const std::string& endpoint)
    : m_channel(endpoint), m_endpoint(endpoint), m_id(g_nextSnapshotId.fetch_add(1))
{
}

System::~System() = default;

// Empties the sections in one locked step, so a getter sees either the old state or the cleared
// one. The endpoint and the id stay.
void System::Clear()
{
    Lock lock(m_lock);
    m_channel.Close();
    m_version.Clear();
    m_drives.Clear();
    m_partitions.Clear();
    m_ready = false;
    m_multipleViable = false;
    m_logs.Clear();
    m_orchestrator.Clear();
}

// Shared path of the section refreshes: fetch into a local record, then swap it in. The lock is
// not held during the fetch, so getters are not blocked while the unit answers.
template <typename Record, typename Fetch>
bool System::Refresh(Record& section, Fetch fetch)
{
    Record record;
    const bool ok = fetch(record);
    // A failure also replaces the section, with a cleared record, so old data does not pass for
    // current. The channel is closed as well, since the exchange on it did not complete.
    if (!ok) {
        m_channel.Close();
        record.Clear();
    }
    Lock lock(m_lock);
    section = std::move(record);
    return ok;
}

bool System::RefreshVersion()
{
    return Refresh(m_version, [this](Data::Version& r) { return m_channel.GetVersion(r); });
}
bool System::RefreshPartitions()
{
    return Refresh(m_partitions, [this](Data::Collection<Data::Partition>& r) { return m_channel.GetPartitionsInfo(r); });
}
bool System::RefreshDisks()
{
    return Refresh(m_drives, [this](Data::Collection<Data::DiskImpl::Disk>& r) { return m_channel.GetDisksInfo(r); });
}
bool System::RefreshOrchestrator()
{
    return Refresh(m_orchestrator,
                   [this](Data::OrchestratorImpl::Orchestrator& r) { return m_channel.GetOrchestratorInfo(r); });
}
bool System::RefreshLogInfo()
{
    return Refresh(m_logs, [this](Data::Collection<Data::LogChannel>& r) { return m_channel.DEBUG_GetLogChannels(r); });
}
// Does not go through Refresh because the answer is spread over two flags; they are set under one
// lock so that they stay a matching pair. A failure stores the flags of a cleared record.
bool System::RefreshSystemReady()
{
    Data::SystemReady ready;
    const bool ok = m_channel.GetSystemReady(ready);
    if (!ok) {
        m_channel.Close();
        ready.Clear();
    }
    Lock lock(m_lock);
    m_ready = ready.IsReady();
    m_multipleViable = ready.IsMultipleViableSystem();
    return ok;
}

bool System::RefreshData()
{
    // The results go into locals so that a failed step does not skip the later ones, as a chain of
    // && calls would. The sections are stored one by one, so a reader in between can see new
    // partitions beside old drives. Logs and the ready flags are not part of this.
    const bool version = RefreshVersion();
    const bool partitions = RefreshPartitions();
    const bool disks = RefreshDisks();
    const bool orchestrator = RefreshOrchestrator();
    return version && partitions && disks && orchestrator;
}

Data::Version System::GetVersion() const
{
    // Here and in the getters below, the return value is copied while the lock is still held, so
    // the caller can use it without locking.
    Lock lock(m_lock);
    return m_version;
}
Data::SystemReady System::GetSystemReady() const
{
    Lock lock(m_lock);
    return Data::SystemReady(m_ready, m_multipleViable);
}
Data::Collection<Data::LogChannel> System::GetLogs() const
{
    Lock lock(m_lock);
    return m_logs;
}
Data::OrchestratorImpl::Orchestrator System::GetOrchestrator() const
{
    Lock lock(m_lock);
    return m_orchestrator;
}
Data::Collection<Data::DiskImpl::Disk> System::GetRawDrives() const
{
    Lock lock(m_lock);
    return m_drives;
}
Data::Collection<Data::Partition> System::GetRawPartitions() const
{
    Lock lock(m_lock);
    return m_partitions;
}
// Derives the configuration from the partitions last fetched. SetConfiguration for a single
// partition builds on this list, so it is only as current as the last RefreshPartitions.
Data::Collection<Data::PartitionConfig> System::GetCurrentConfig() const
{
    Data::Collection<Data::PartitionConfig> config;
    Lock lock(m_lock);
    for (const auto& p : m_partitions.GetItems())
        config.GetItems().emplace_back(p.GetId(), p.GetRaidSize(), p.GetRaidParity(), p.GetBlockSize(),
                                       p.GetMaxNumberOfTrays());
    return config;
}

std::vector<Partition> System::GetPartitions() const
{
    std::vector<Partition> views;
    // GetRawPartitions locks and copies; the views are then built from that private copy without
    // the lock, which is why the records can be moved.
    auto records = GetRawPartitions();
    for (auto& record : records.GetItems())
        views.emplace_back(this, std::move(record));
    return views;
}

// An unknown id gives a Partition without a record of its own, not an error.
Partition System::GetPartition(unsigned int id) const
{
    Lock lock(m_lock);
    for (const auto& record : m_partitions.GetItems())
        if (record.GetId() == id)
            return Partition(this, record);
    return Partition(this);
}

Tray System::GetTray(unsigned int partitionId, unsigned int index) const
{
    Lock lock(m_lock);
    for (const auto& record : m_partitions.GetItems()) {
        if (record.GetId() != partitionId)
            continue;
        // The index counts within this partition: with two trays, 0 and 1 are found and 2 gives
        // the default Tray. The search ends at the first partition with the id.
        if (index < record.GetTrays().size())
            return Tray(this, record.GetTrays()[index]);
        break;
    }
    return Tray(this);
}

// Finds the tray by searching the slot lists for the drive's number; the first match wins, and a
// drive in no tray, such as a spare, gives a default Tray.
Tray System::GetTray(const Disk& drive) const
{
    const std::uint64_t wwn = drive.GetWorldWideNumber();
    Lock lock(m_lock);
    for (const auto& partition : m_partitions.GetItems())
        for (const auto& tray : partition.GetTrays())
            for (const std::uint64_t slot : tray.GetBaseInfo().GetDisksWWN())
                if (slot == wwn)
                    return Tray(this, tray);
    return Tray(this);
}

// The filter runs while m_lock is held, so it should look only at the info passed in and not call
// back into the System.
template <typename Keep>
std::vector<Disk> System::Drives(Keep keep) const
{
    std::vector<Disk> views;
    Lock lock(m_lock);
    for (const auto& record : m_drives.GetItems())
        if (keep(record.GetBaseInfo()))
            views.emplace_back(record);
    return views;
}

std::vector<Disk> System::GetAllDevices(Data::DiskImpl::DeviceType type) const
{
    return Drives([type](const Data::DiskImpl::BaseInfo& info) { return info.GetDeviceType() == type; });
}

std::vector<Disk> System::GetAllDrivesAndEnclosures() const
{
    return Drives([](const Data::DiskImpl::BaseInfo&) { return true; });
}

// Anything other than Ok counts as bad, so drives that are not mounted or have no partition are
// included along with failed ones.
std::vector<Disk> System::GetBadDrives() const
{
    return Drives([](const Data::DiskImpl::BaseInfo& info) { return info.GetState() != Data::DiskImpl::Ok; });
}

Disk System::GetDisk(unsigned long long wwn) const
{
    Lock lock(m_lock);
    for (const auto& record : m_drives.GetItems())
        if (record.GetBaseInfo().GetWorldWideNumber() == wwn)
            return Disk(record);
    return Disk();
}

bool System::IsSpare(const Disk& drive) const
{
    const auto partitions = GetPartitions();
    // Without partitions no drive is in use, so any drive counts as a spare.
    if (partitions.empty())
        return true;
    for (const auto& partition : partitions)
        for (const auto& spare : partition.GetSpares())
            if (spare.GetWorldWideNumber() == drive.GetWorldWideNumber())
                return true;
    return false;
}

bool System::IsBad(const Disk& drive) const
{
    for (const auto& bad : GetBadDrives())
        if (bad.GetWorldWideNumber() == drive.GetWorldWideNumber())
            return true;
    return false;
}

// A tray counts as incomplete if it has an empty slot or no slot list at all, as
// BaseInfo::IsComplete decides.
unsigned int System::GetNbOfIncompleteTrays() const
{
    unsigned int n = 0;
    Lock lock(m_lock);
    for (const auto& partition : m_partitions.GetItems())
        for (const auto& tray : partition.GetTrays())
            n += tray.GetBaseInfo().IsComplete() ? 0 : 1;
    return n;
}

unsigned int System::GetNbOfSpares() const
{
    unsigned int n = 0;
    Lock lock(m_lock);
    for (const auto& partition : m_partitions.GetItems())
        n += static_cast<unsigned int>(partition.GetSpares().size());
    return n;
}

bool System::ShouldDisconnectMandatoryDrive() const
{
    Lock lock(m_lock);
    for (const auto& partition : m_partitions.GetItems())
        if (partition.ShouldDisconnectMandatoryDrive())
            return true;
    return false;
}

// The index runs on across partitions, unlike the one GetTray takes: after a partition with three
// trays, the first tray of the next one has index 3. The first record equal to the view wins, and
// -1 means that none is equal.
int System::GetTrayIndex(const Tray& view) const
{
    int index = 0;
    Lock lock(m_lock);
    for (const auto& partition : m_partitions.GetItems())
        for (const auto& tray : partition.GetTrays()) {
            if (view == tray)
                return index;
            ++index;
        }
    return -1;
}

std::uint8_t System::GetMinTemperature() const
{
    // This start value is also the result when there is no valid drive; GetMaxTemperature and
    // GetAverageTemperature give 0 in that case.
    std::uint8_t minimum = 255;
    for (const auto& drive : GetAllDrives())
        if (drive.IsValid() && drive.GetTemperature().current < minimum)
            minimum = drive.GetTemperature().current;
    return minimum;
}

std::uint8_t System::GetAverageTemperature() const
{
    unsigned sum = 0;
    unsigned count = 0;
    for (const auto& drive : GetAllDrives())
        if (drive.IsValid()) {
            sum += drive.GetTemperature().current;
            ++count;
        }
    // Integer division drops the fraction: 30, 31 and 33 give 94 / 3 = 31.
    return count ? static_cast<std::uint8_t>(sum / count) : 0;
}

std::uint8_t System::GetMaxTemperature() const
{
    std::uint8_t maximum = 0;
    for (const auto& drive : GetAllDrives())
        if (drive.IsValid() && drive.GetTemperature().current > maximum)
            maximum = drive.GetTemperature().current;
    return maximum;
}

// The two flags are only ever set to true here, so the caller must start them at false. A
// partition without trays sets noTray but does not by itself make the result false.
bool System::IsViable(bool& noTray, bool& missingDrives) const
{
    const auto partitions = GetPartitions();
    if (partitions.empty())
        noTray = true;
    for (const auto& partition : partitions)
        if (partition.GetTrays().empty())
            noTray = true;
    bool anyDrive = false;
    for (const auto& partition : partitions) {
        // The number of drives a tray can work with: a raid size of 10 with parity 2 needs 8 valid
        // drives.
        const std::uint32_t needed = partition.GetRaidSize() - partition.GetRaidParity();
        for (const auto& tray : partition.GetTrays()) {
            const auto disks = tray.GetDisks();
            std::uint32_t valid = 0;
            for (const auto& disk : disks)
                valid += disk.IsValid() ? 1 : 0;
            // One tray below the number settles the result, so the remaining trays are not looked
            // at.
            if (valid < needed) {
                missingDrives = true;
                return false;
            }
            anyDrive = anyDrive || !disks.empty();
        }
    }
    // False as well when there are no partitions or no tray has a slot, since nothing was found to
    // work with.
    return anyDrive;
}

std::pair<std::uint32_t, std::uint32_t> System::SimulateConfig(const Data::PartitionConfig& config) const
{
    // The simulation reads m_drives by reference, so the lock is held until it ends. Nothing is
    // sent to the unit.
    Lock lock(m_lock);
    return Data::TrayImpl::Build::SimulateTrayBuilding(m_drives, config);
}

Cmd& System::ThreadChannel(bool logChannel)
{
    // One channel per snapshot and purpose in each thread, gone with the thread.
    thread_local std::map<std::pair<std::uint64_t, bool>, std::unique_ptr<Cmd>> channels;
    // The lookup inserts an empty pointer for a new key, and the test below turns it into a
    // channel on first use.
    auto& channel = channels[{m_id, logChannel}];
    if (!channel)
        channel = std::make_unique<Cmd>(m_endpoint);
    // Set on every call, so that a timeout changed on m_channel also reaches channels that already
    // exist.
    channel->SetDefaultTimeout(m_channel.GetDefaultTimeout());
    return *channel;
}

bool System::SetConfiguration(const Data::Collection<Data::PartitionConfig>& config)
{
    return ThreadChannel(false).SetConfiguration(config);
}

// Sends the whole configuration with one entry replaced or added: with ids 0 and 1 known, id 1 is
// replaced and id 2 makes a third entry. Refresh the partitions first, as the other entries come
// from the snapshot.
bool System::SetConfiguration(const Data::PartitionConfig& config)
{
    auto current = GetCurrentConfig();
    bool found = false;
    for (auto& entry : current.GetItems())
        if (entry.GetId() == config.GetId()) {
            entry = config;
            found = true;
        }
    if (!found)
        current.GetItems().push_back(config);
    return SetConfiguration(current);
}

// Sends the configuration held by the snapshot back unchanged.
bool System::ClearVideoDisks() { return SetConfiguration(GetCurrentConfig()); }

// Uses a different channel from SetConfiguration, so the two kinds of command do not share a
// connection object.
bool System::ChangeLogChannel(const Data::LogChannel& channel) { return ThreadChannel(true).DEBUG_SetLogChannel(channel); }

bool System::SetTestVersion(bool on)
{
    // A channel for this one command, destroyed on return.
    Cmd cmd(m_endpoint);
    cmd.SetDefaultTimeout(m_channel.GetDefaultTimeout());
    Data::Features features;
    features.SetTestVersion(on);
    return cmd.SetFeatures(features);
}

std::string System::PrintSystemState() const
{
    std::string out;
    char line[160];
    const Data::Version version = GetVersion();
    std::snprintf(line, sizeof line, "Storvas Vs %u.%u.%u.", version.GetMajor(), version.GetMinor(), version.GetPatch());
    // The revision is appended as a string, outside the fixed buffer, so its length does not
    // matter.
    out += line + version.GetRevision() + "\n";
    out += "Current system info\n";

    const auto partitions = GetPartitions();
    if (partitions.empty())
        out += "  No partition found !!! \n";

    auto driveLine = [&out](const Disk& drive) {
        if (!drive.IsValid())
            return;
        char buffer[24];
        out += std::string("[") + StateLabel(drive.GetState(), buffer) + "] : " + drive.Print() + "\n";
    };

    for (const auto& partition : partitions) {
        // The layout is shown as data plus parity: raid size 10 with parity 2 prints (8+2). The
        // shift turns bytes into MB, so 1048576 prints as 1.
        std::snprintf(line, sizeof line, "Partition %u : %u x (%u+%u) %u MB\n", partition.GetId(),
                      partition.GetMaxNumberOfTrays(), partition.GetRaidSize() - partition.GetRaidParity(),
                      partition.GetRaidParity(), partition.GetBlockSize() >> 20);
        out += line;
        const auto trays = partition.GetTrays();
        if (!trays.empty()) {
            unsigned t = 0;
            for (const auto& tray : trays) {
                unsigned d = 0;
                for (const auto& drive : tray.GetDisks()) {
                    // Numbers are tray and slot within the partition. A missing drive keeps its
                    // line and number, so the positions after it do not shift.
                    std::snprintf(line, sizeof line, " [%u-%u] : ", t, d++);
                    out += line + (drive.IsValid() ? drive.Print() : std::string("Not present")) + "\n";
                }
                ++t;
            }
            for (const auto& spare : partition.GetSpares())
                out += " [Spare] : " + spare.Print() + "\n";
        } else {
            out += " No tray found !!! \n";
            for (const auto& drive : GetAllDrives())
                driveLine(drive);
        }
        for (const auto& drive : GetBadDrives())
            driveLine(drive);
    }
    return out;
}

} // namespace QRV::STRV::Api::Management
