/*
 * Plays the management side of a storage unit: it answers numbered commands from state held in
 * memory. A request enters through m_board, which calls Serve with the command's id; Serve applies
 * the faults a caller has set and otherwise lets Handle read or change the state. Partitions are
 * either set directly or derived by Rebuild from the drives and the configuration. The setters and
 * getters work on the same state as the commands, so m_mutex guards it on both sides. Drives have
 * to be set before the configuration that uses them.
 */
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <QRV/STRV/Api/Cmd.h>
#include <QRV/STRV/Data/FirmwareUpdate.h>
#include <QRV/STRV/Data/Tray.h>

#include <algorithm>
#include <thread>

namespace Sim::PeerBoards {

namespace Data = QRV::STRV::Data;
namespace Api = QRV::STRV::Api;
using Management = Api::Management::Cmd;
using QRV::STRV::Helpers::SerializedStream;

namespace {
// Results go out as decimal text. A refused request is still an answered one: Handle leaves ok
// true and the client reads the code, whereas a failed command makes Serve return false.
constexpr const char* kOk = "0";
constexpr const char* kBadRequest = "22";
constexpr const char* kNotFound = "2";
} // namespace

StorageUnitBoard::StorageUnitBoard()
{
    // One handler serves all the ids, each closure keeping its own copy of the id. An id in this
    // range that Handle has no case for fails there. A command numbered above 18 would need this
    // bound raised.
    for (unsigned id = 0; id <= 18; ++id)
        m_board.Register(static_cast<int>(id), [this, id](const unsigned char* data, unsigned size, Reply& reply) {
            return Serve(id, data, size, reply);
        });
}

// Serving ends here, while the members that Serve uses still exist, whatever order they are
// declared in.
StorageUnitBoard::~StorageUnitBoard() { Stop(); }

int StorageUnitBoard::Start(const QRV::SockApi::Endpoint& endpoint)
{
    const std::string text = endpoint.str();
    const std::size_t begin = text.find("://");
    const std::size_t colon = text.rfind(':');
    if (begin != std::string::npos && colon > begin + 3)
        m_host = text.substr(begin + 3, colon - begin - 3);
    return m_board.Start(endpoint);
}

void StorageUnitBoard::Stop() { m_board.Stop(); }

// The port is asked for rather than taken from the text given to Start, where 0 means that one is
// picked on binding.
std::string StorageUnitBoard::Endpoint() const { return "tcp://" + m_host + ":" + std::to_string(Port()); }

void StorageUnitBoard::SetVersion(const Data::Version& version)
{
    std::lock_guard lock(m_mutex);
    m_version = version;
}

// Leaves the partitions alone: their trays go on naming the earlier drives until the next
// Configure or set-configuration command.
void StorageUnitBoard::SetDrives(std::vector<Data::DiskImpl::Disk> drives)
{
    std::lock_guard lock(m_mutex);
    m_drives = std::move(drives);
}

// Overrides the derived layout without touching m_config, so Partitions() and Configuration() may
// differ. The next Rebuild discards what is set here.
void StorageUnitBoard::SetPartitions(std::vector<Data::Partition> partitions)
{
    std::lock_guard lock(m_mutex);
    m_partitions = std::move(partitions);
}

// Stores and rebuilds under one lock, so no command or getter sees the new configuration beside
// the old partitions.
void StorageUnitBoard::Configure(std::vector<Data::PartitionConfig> config)
{
    std::lock_guard lock(m_mutex);
    m_config = std::move(config);
    Rebuild();
}

void StorageUnitBoard::SetLogChannels(std::vector<Data::LogChannel> channels)
{
    std::lock_guard lock(m_mutex);
    m_logs = std::move(channels);
}

void StorageUnitBoard::SetOrchestrator(const Data::OrchestratorImpl::Orchestrator& orchestrator)
{
    std::lock_guard lock(m_mutex);
    m_orchestrator = orchestrator;
}

void StorageUnitBoard::SetReady(bool ready, bool multipleViableSystem)
{
    std::lock_guard lock(m_mutex);
    m_ready = ready;
    m_multiple = multipleViableSystem;
}

// This and the getters below return copies made under the lock, which the caller can go on reading
// while commands change the state.
bool StorageUnitBoard::IsTestVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_testVersion;
}
std::vector<Data::PartitionConfig> StorageUnitBoard::Configuration() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}
std::vector<Data::Partition> StorageUnitBoard::Partitions() const
{
    std::lock_guard lock(m_mutex);
    return m_partitions;
}
std::vector<Data::LogChannel> StorageUnitBoard::LogChannels() const
{
    std::lock_guard lock(m_mutex);
    return m_logs;
}
std::vector<Data::DiskImpl::Disk> StorageUnitBoard::Drives() const
{
    std::lock_guard lock(m_mutex);
    return m_drives;
}
std::vector<StorageUnitBoard::DebugCall> StorageUnitBoard::DebugCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_debug;
}
std::string StorageUnitBoard::LastFirmwarePath() const
{
    std::lock_guard lock(m_mutex);
    return m_firmwarePath;
}

// The command still runs and keeps its effects; only its reply is replaced. An empty text gives a
// successful, empty reply, and a command that fails in Handle still fails.
void StorageUnitBoard::SetStatusText(unsigned id, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_statusText[id] = std::move(text);
}
// The command fails before anything else is looked at: it is not run, not recorded and not
// delayed.
void StorageUnitBoard::SetFailure(unsigned id)
{
    std::lock_guard lock(m_mutex);
    m_failure[id] = true;
}
void StorageUnitBoard::SetDelay(unsigned id, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay[id] = delay;
}
// Sent in place of the command's own reply. The command does not run, so it changes no state, and
// a status text set for the same id has no effect.
void StorageUnitBoard::SetRawReply(unsigned id, QRV::STRV::Helpers::Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    m_raw[id] = std::move(bytes);
}
// Drops the four kinds of fault only; what commands have changed or recorded meanwhile stays.
void StorageUnitBoard::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_statusText.clear();
    m_failure.clear();
    m_delay.clear();
    m_raw.clear();
}

bool StorageUnitBoard::Serve(unsigned id, const unsigned char* data, unsigned size, Reply& reply)
{
    std::chrono::milliseconds delay{0};
    std::string text;
    bool ok = true;
    {
        // The lock covers the lookups and the command but not the delay below, so a slow reply
        // does not hold up setters and getters. A delayed command has therefore taken effect
        // before its reply leaves.
        std::lock_guard lock(m_mutex);
        if (m_failure.count(id))
            return false;
        if (auto it = m_delay.find(id); it != m_delay.end())
            delay = it->second;
        if (auto it = m_raw.find(id); it != m_raw.end()) {
            text.assign(it->second.begin(), it->second.end());
        } else {
            text = Handle(id, SerializedStream(data, size), ok);
            if (auto status = m_statusText.find(id); status != m_statusText.end())
                text = status->second;
        }
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (!ok)
        return false;
    // With nothing to send, Add is not called and the command counts as served.
    return text.empty() || reply.Add(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Runs one command on the unit (lock held); the reply bytes.
std::string StorageUnitBoard::Handle(unsigned id, const SerializedStream& request, bool& ok)
{
    auto klv = [](const auto& record) {
        const auto bytes = record.ToKLV();
        return std::string(bytes.begin(), bytes.end());
    };
    // Called before the request is parsed, so DebugCalls() also lists refused requests. Commands
    // that only read, and those setting features, configuration or firmware, are not recorded.
    auto record = [&](unsigned call) { m_debug.push_back({call, request.ToString()}); };

    switch (id) {
    case Management::IdGetVersion:
        return klv(m_version);
    case Management::IdGetFeatures: {
        Data::Features features;
        features.SetTestVersion(m_testVersion);
        return klv(features);
    }
    case Management::IdSetFeatures: {
        Data::Features features;
        if (!features.Deserialize(request))
            return kBadRequest;
        m_testVersion = features.IsTestVersion();
        return kOk;
    }
    case Management::IdSetConfiguration: {
        Data::Collection<Data::PartitionConfig> config;
        if (!config.Deserialize(request))
            return kBadRequest;
        // The new list replaces the old one whole. It is parsed into a local first, so a bad
        // request leaves configuration and partitions untouched.
        m_config = config.GetItems();
        Rebuild();
        return kOk;
    }
    case Management::IdGetDisksInfo:
        return klv(Data::Collection<Data::DiskImpl::Disk>(m_drives));
    case Management::IdGetPartitionsInfo:
        return klv(Data::Collection<Data::Partition>(m_partitions));
    case Management::IdDisconnect:
    case Management::IdReconnect: {
        record(id);
        // The request is the bare serial number, compared whole; "ZA1002SIM" finds slot 2 of the
        // small unit. Trays and spares are not recomputed.
        const std::string serial = request.ToString();
        for (auto& drive : m_drives)
            if (drive.GetBaseInfo().GetSerialNumber() == serial) {
                auto info = drive.GetBaseInfo();
                info.SetState(id == Management::IdDisconnect ? Data::DiskImpl::NotMounted : Data::DiskImpl::Ok);
                drive = Data::DiskImpl::Disk(info, drive.GetStats());
                return kOk;
            }
        return kNotFound;
    }
    case Management::IdMarkBdsOfPartitionAsWritten: {
        record(id);
        Api::OneArgument<unsigned int> partition;
        if (!partition.Deserialize(request))
            return kBadRequest;
        for (const auto& p : m_partitions)
            if (p.GetId() == partition.Get())
                return kOk;
        return kNotFound;
    }
    case Management::IdGetLogChannels:
        return klv(Data::Collection<Data::LogChannel>(m_logs));
    case Management::IdSetLogChannels: {
        record(id);
        Data::Collection<Data::LogChannel> channels;
        if (!channels.Deserialize(request))
            return kBadRequest;
        // Levels are set in the order sent and channels are not created. At the first unknown name
        // the rest is skipped, while levels already set remain.
        for (const auto& channel : channels.GetItems()) {
            auto it = std::find_if(m_logs.begin(), m_logs.end(),
                                   [&](const Data::LogChannel& c) { return c.Name == channel.Name; });
            if (it == m_logs.end())
                return kNotFound;
            it->Level = channel.Level;
        }
        return kOk;
    }
    case Management::IdEnableAutoRebuild:
    case Management::IdAllowUDSProcessing: {
        record(id);
        Api::OneArgument<bool> on;
        if (!on.Deserialize(request))
            return kBadRequest;
        (id == Management::IdEnableAutoRebuild ? m_autoRebuild : m_udsProcessing) = on.Get();
        return kOk;
    }
    case Management::IdGetSystemReady:
        return klv(Data::SystemReady(m_ready, m_multiple));
    case Management::IdGetOrchestratorInfo:
        return klv(m_orchestrator);
    case Management::IdSetTimeout: {
        record(id);
        Api::OneArgument<unsigned int> timeout;
        if (!timeout.Deserialize(request))
            return kBadRequest;
        // DefaultTimeout keeps its value, so the two can be told apart afterwards.
        m_orchestrator.Timeout = timeout.Get();
        return kOk;
    }
    case Management::IdUpdateFirmware: {
        Data::FirmwareUpdate update;
        if (!update.Deserialize(request) || update.Path.empty())
            return kBadRequest;
        // Only the path is kept, for LastFirmwarePath(); no file is opened.
        m_firmwarePath = update.Path;
        return kOk;
    }
    case Management::IdResetStats:
        record(id);
        for (auto& drive : m_drives) {
            auto stats = drive.GetStats();
            stats.Reset();
            drive = Data::DiskImpl::Disk(drive.GetBaseInfo(), stats);
        }
        // The trays' session statistics too (the blocks to rebuild stay).
        for (auto& partition : m_partitions) {
            // Rebuilt field by field into an empty partition: whatever is not copied here is back
            // at its default after the command, so a new field to be kept needs a line here.
            Data::Partition reset;
            reset.SetId(partition.GetId());
            reset.SetRaidSize(partition.GetRaidSize());
            reset.SetRaidParity(partition.GetRaidParity());
            reset.SetBlockSize(partition.GetBlockSize());
            reset.SetMaxNumberOfTrays(partition.GetMaxNumberOfTrays());
            for (auto wwn : partition.GetSpares())
                reset.AddSpare(wwn);
            for (auto wwn : partition.GetDiscarded())
                reset.AddDiscarded(wwn);
            for (const auto& tray : partition.GetTrays()) {
                auto stats = tray.GetStats();
                // Only the session part is cleared and put back; the tray's other statistics
                // travel along in the copy.
                auto session = stats.GetSession();
                session.Reset();
                stats.SetSessionStats(session);
                reset.AddTray(Data::TrayImpl::Tray(tray.GetBaseInfo(), stats));
            }
            partition = std::move(reset);
        }
        return kOk;
    default:
        ok = false;
        return {};
    }
}

// Partitions in configuration order; each takes healthy drives not yet used, a
// tray of raid-size drives at a time, up to its number of trays. Drives left
// over are the first partition's spares.
void StorageUnitBoard::Rebuild()
{
    // Called with the lock held. The used flags match m_drives by index and are shared by all
    // partitions, so a drive joins one tray at most and earlier partitions choose first.
    m_partitions.clear();
    std::vector<bool> used(m_drives.size(), false);
    auto isFree = [&](std::size_t i) {
        const auto& info = m_drives[i].GetBaseInfo();
        return !used[i] && info.GetDeviceType() == Data::DiskImpl::DirectAccess && info.GetState() != Data::DiskImpl::Bad &&
               info.GetWorldWideNumber() != 0;
    };
    for (const auto& config : m_config) {
        Data::Partition partition;
        partition.SetId(config.GetId());
        partition.SetRaidSize(config.GetRaidMaxSize());
        partition.SetRaidParity(config.GetRaidParity());
        partition.SetBlockSize(config.GetBlockSize());
        partition.SetMaxNumberOfTrays(config.GetMaxNumberOfTrays());
        // A raid size of 0 must not enter the loop: no drive would be needed, and every round
        // would add an empty tray.
        for (unsigned t = 0; t < config.GetMaxNumberOfTrays() && config.GetRaidMaxSize() > 0; ++t) {
            std::vector<std::size_t> members;
            for (std::size_t i = 0; i < m_drives.size() && members.size() < config.GetRaidMaxSize(); ++i)
                if (isFree(i))
                    members.push_back(i);
            // The drives gathered so far are not yet marked as used, so a later partition with a
            // smaller raid size can take them, or they become spares.
            if (members.size() < config.GetRaidMaxSize())
                break;
            Data::TrayImpl::BaseInfo info;
            std::vector<std::uint64_t> wwns;
            std::uint64_t bytes = 0;
            // Starts at the highest value so that the first drive replaces it; the member giving
            // the fewest blocks then sets the tray's count.
            std::uint64_t blocks = ~0ull;
            for (const std::size_t i : members) {
                used[i] = true;
                const auto& drive = m_drives[i].GetBaseInfo();
                wwns.push_back(drive.GetWorldWideNumber());
                bytes += drive.GetCapacityInBytes();
                blocks = std::min(blocks, Data::TrayImpl::Build::ComputeCapacityInBlock(config, drive));
            }
            info.SetDisksWWN(std::move(wwns));
            info.SetCapacityInBytes(bytes);
            info.SetAVCapacityInBlocks(blocks);
            // Usable space, unlike the plain sum of the drives above: 100 blocks of 8 MiB give 800
            // MiB.
            info.SetAVCapacityInBytes(blocks * config.GetBlockSize());
            info.SetParity(config.GetRaidParity());
            info.SetBlockSize(config.GetBlockSize());
            info.SetSizeOnDiskPerBlock(Data::TrayImpl::Build::GetSizeOnDiskPerBlock(config));
            partition.AddTray(Data::TrayImpl::Tray(std::move(info), Data::TrayImpl::Stats()));
        }
        // Added even with fewer trays than asked for, or none, so partitions match the
        // configuration one to one.
        m_partitions.push_back(std::move(partition));
    }
    // Spares wait until every partition has chosen. With six drives and one tray of five, the
    // sixth goes here; without a partition there is no front() to hold it.
    if (!m_partitions.empty())
        for (std::size_t i = 0; i < m_drives.size(); ++i)
            if (isFree(i))
                m_partitions.front().AddSpare(m_drives[i].GetBaseInfo().GetWorldWideNumber());
}

} // namespace Sim::PeerBoards
