/*
 * Turns three nested monitoring records into keyed KLV items and back, and gives them equality and
 * an order. NetworkMonitoringInfo holds a list of LocalMonitoringInfo, and each of those holds a
 * list of SFPInfo, so the two outer records pass their lists to the specialized KLV calls and
 * their other fields to the plain ones. SetInfos fills the machine list by node id and
 * GetInfosOfMachine looks it up the same way. The comparisons work through the getters and follow
 * the same nesting. A field added to a record has to reach its writer, its reader and both of its
 * comparisons, or these stop agreeing with each other.
 */
#include <QRV/Tevo/DataModel/Monitoring.h>

#include <tuple>

namespace QRV::Tevo::DataModel {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

SFPInfo::~SFPInfo() = default;
LocalMonitoringInfo::~LocalMonitoringInfo() = default;
NetworkMonitoringInfo::~NetworkMonitoringInfo() = default;

// The && chain stops at the first item the writer refuses: the result is false and the items after
// it are not tried. Nothing here takes back the items added before the refusal.
bool SFPInfo::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::CrcError), m_crcError) &&
           writer.AddItem(NumericKey(Keys::OverflowError), m_overflowError) &&
           writer.AddItem(NumericKey(Keys::GenError), m_genError) &&
           writer.AddItem(NumericKey(Keys::PacketCounter), m_packetCounter) &&
           writer.AddItem(NumericKey(Keys::PauseCounter), m_pauseCounter) &&
           writer.AddItem(NumericKey(Keys::PacketDropped), m_packetDropped) &&
           writer.AddItem(NumericKey(Keys::LinkStatus), m_linkStatus) &&
           writer.AddItem(NumericKey(Keys::HpsMac), m_hpsMac) && writer.AddItem(NumericKey(Keys::FpgaMac), m_fpgaMac);
}

// Tries all nine items whatever happened before. If the read of PauseCounter alone fails, the
// other eight are still attempted and the result is false, so a caller that gets false may hold a
// partly updated record.
bool SFPInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::CrcError), m_crcError);
    // The read stands to the left of "&& ok". With ok first, an earlier failure would
    // short-circuit and this field would not be read at all.
    ok = reader.ReadItem(NumericKey(Keys::OverflowError), m_overflowError) && ok;
    ok = reader.ReadItem(NumericKey(Keys::GenError), m_genError) && ok;
    ok = reader.ReadItem(NumericKey(Keys::PacketCounter), m_packetCounter) && ok;
    ok = reader.ReadItem(NumericKey(Keys::PauseCounter), m_pauseCounter) && ok;
    ok = reader.ReadItem(NumericKey(Keys::PacketDropped), m_packetDropped) && ok;
    ok = reader.ReadItem(NumericKey(Keys::LinkStatus), m_linkStatus) && ok;
    ok = reader.ReadItem(NumericKey(Keys::HpsMac), m_hpsMac) && ok;
    ok = reader.ReadItem(NumericKey(Keys::FpgaMac), m_fpgaMac) && ok;
    return ok;
}

bool LocalMonitoringInfo::WriteKLV(KLVWriter& writer) const
{
    // The SFP list needs the specialized call, and ReadKLV has to use its specialized counterpart
    // under the same key. It comes first, so a failure in the list keeps the six plain items from
    // being written.
    return writer.AddItemSpecialized(NumericKey(Keys::SFPs), m_sfps) &&
           writer.AddItem(NumericKey(Keys::LocalBw), m_localBw) && writer.AddItem(NumericKey(Keys::SyncInfo), m_sync) &&
           writer.AddItem(NumericKey(Keys::BullyInfo), m_bully) &&
           writer.AddItem(NumericKey(Keys::StorageInfo), m_storage) &&
           writer.AddItem(NumericKey(Keys::MessagingInfo), m_messaging) &&
           writer.AddItem(NumericKey(Keys::AccessFilterList), m_accessFilter);
}

// Same rule as in SFPInfo: every item is attempted, and true means that all seven were read.
bool LocalMonitoringInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItemSpecialized(NumericKey(Keys::SFPs), m_sfps);
    ok = reader.ReadItem(NumericKey(Keys::LocalBw), m_localBw) && ok;
    ok = reader.ReadItem(NumericKey(Keys::SyncInfo), m_sync) && ok;
    ok = reader.ReadItem(NumericKey(Keys::BullyInfo), m_bully) && ok;
    ok = reader.ReadItem(NumericKey(Keys::StorageInfo), m_storage) && ok;
    ok = reader.ReadItem(NumericKey(Keys::MessagingInfo), m_messaging) && ok;
    ok = reader.ReadItem(NumericKey(Keys::AccessFilterList), m_accessFilter) && ok;
    return ok;
}

// Keeps one entry per node id: a known machine is overwritten in place and keeps its position, a
// new one goes to the end. The search is linear over the list.
void NetworkMonitoringInfo::SetInfos(LocalMonitoringInfo info)
{
    for (LocalMonitoringInfo& m : m_machines) {
        if (m.GetNodeId() == info.GetNodeId()) {
            m = std::move(info);
            // Leaving at once matters, since info has been moved from and must not be compared or
            // pushed any more.
            return;
        }
    }
    m_machines.push_back(std::move(info));
}

// Returns a copy, so changing the result does not touch the list. An unknown id gives a
// default-constructed record, not an error; a caller that must tell the two apart has to check the
// node id of the result.
LocalMonitoringInfo NetworkMonitoringInfo::GetInfosOfMachine(const QRV::Generic::stack_string<16>& machineId) const
{
    for (const LocalMonitoringInfo& m : m_machines)
        if (m.GetNodeId() == machineId)
            return m;
    return LocalMonitoringInfo();
}

bool NetworkMonitoringInfo::WriteKLV(KLVWriter& writer) const
{
    // Writes the machine list before the three figures about the database; if the list is refused,
    // none of the figures is written.
    return writer.AddItemSpecialized(NumericKey(Keys::Machines), m_machines) &&
           writer.AddItem(NumericKey(Keys::DbSize), m_dbSize) &&
           writer.AddItem(NumericKey(Keys::MaxTimeToTransferDbToASingleMachine), m_maxToOne) &&
           writer.AddItem(NumericKey(Keys::MaxTimeToTransferDbToAllMachines), m_maxToAll);
}

// The machine list and the three figures are read independently, so figures can be filled in
// although the list failed, and the result is then false.
bool NetworkMonitoringInfo::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItemSpecialized(NumericKey(Keys::Machines), m_machines);
    ok = reader.ReadItem(NumericKey(Keys::DbSize), m_dbSize) && ok;
    ok = reader.ReadItem(NumericKey(Keys::MaxTimeToTransferDbToASingleMachine), m_maxToOne) && ok;
    ok = reader.ReadItem(NumericKey(Keys::MaxTimeToTransferDbToAllMachines), m_maxToAll) && ok;
    return ok;
}

// ------------------------------------------------------------------ comparisons

namespace {
// One tuple serves both == and <, which keeps them in agreement: two records are equal exactly
// when neither is less. The position in the tuple is the weight in the order, so the CRC error
// count decides first and the FPGA address last.
auto SfpFields(const SFPInfo& s)
{
    return std::make_tuple(s.GetCrcError(), s.GetOverflowError(), s.GetGenError(), s.GetPacketCounter(),
                           s.GetPauseCounter(), s.GetPacketDropped(), s.GetLinkStatus(), s.GetHpsMacAddress().Get(),
                           s.GetFpgaMacAddress().Get());
}
} // namespace

bool operator==(const SFPInfo& a, const SFPInfo& b) noexcept
{
    return SfpFields(a) == SfpFields(b);
}

bool operator<(const SFPInfo& a, const SFPInfo& b) noexcept
{
    // Lexicographic: with equal CRC counts, overflow counts of 2 and 5 put the first record before
    // the second, whatever the later counters say.
    return SfpFields(a) < SfpFields(b);
}

// Compares the same seven getters that operator< goes through; one left out here would let two
// records be equal and ordered at once.
bool operator==(const LocalMonitoringInfo& a, const LocalMonitoringInfo& b) noexcept
{
    return a.GetSFPs() == b.GetSFPs() && a.GetLocalBandwidthInfo() == b.GetLocalBandwidthInfo() &&
           a.GetSyncInfo() == b.GetSyncInfo() && a.GetBullyInfo() == b.GetBullyInfo() &&
           a.GetStorageBandwidthInfo() == b.GetStorageBandwidthInfo() &&
           a.GetMessagingInfo() == b.GetMessagingInfo() && a.GetDataAccessFilterList() == b.GetDataAccessFilterList();
}

bool operator<(const LocalMonitoringInfo& a, const LocalMonitoringInfo& b) noexcept
{
    // The order of the KLV form, not the declaration order.
    if (a.GetSFPs() != b.GetSFPs())
        return Detail::ListLess(a.GetSFPs(), b.GetSFPs());
    // Each field is tested with != before <, so the first difference decides and equal fields hand
    // the decision on. Without the != test, a smaller later field could win over a larger earlier
    // one and the order would contradict itself.
    if (a.GetLocalBandwidthInfo() != b.GetLocalBandwidthInfo())
        return a.GetLocalBandwidthInfo() < b.GetLocalBandwidthInfo();
    if (a.GetSyncInfo() != b.GetSyncInfo())
        return a.GetSyncInfo() < b.GetSyncInfo();
    if (a.GetBullyInfo() != b.GetBullyInfo())
        return a.GetBullyInfo() < b.GetBullyInfo();
    if (a.GetStorageBandwidthInfo() != b.GetStorageBandwidthInfo())
        return a.GetStorageBandwidthInfo() < b.GetStorageBandwidthInfo();
    if (a.GetMessagingInfo() != b.GetMessagingInfo())
        return a.GetMessagingInfo() < b.GetMessagingInfo();
    // Reached only when the six fields before it are equal, so no further != test is needed.
    return a.GetDataAccessFilterList() < b.GetDataAccessFilterList();
}

bool operator==(const NetworkMonitoringInfo& a, const NetworkMonitoringInfo& b) noexcept
{
    return a.GetInfosOfMachines() == b.GetInfosOfMachines() && a.GetDbSize() == b.GetDbSize() &&
           a.GetMaxTimeToTransferDbToASingleMachine() == b.GetMaxTimeToTransferDbToASingleMachine() &&
           a.GetMaxTimeToTransferDbToAllMachines() == b.GetMaxTimeToTransferDbToAllMachines();
}

bool operator<(const NetworkMonitoringInfo& a, const NetworkMonitoringInfo& b) noexcept
{
    // The machine lists decide first; the figures below count only between records whose lists are
    // equal.
    if (a.GetInfosOfMachines() != b.GetInfosOfMachines())
        return Detail::ListLess(a.GetInfosOfMachines(), b.GetInfosOfMachines());
    return std::make_tuple(a.GetDbSize(), a.GetMaxTimeToTransferDbToASingleMachine(),
                           a.GetMaxTimeToTransferDbToAllMachines()) <
           std::make_tuple(b.GetDbSize(), b.GetMaxTimeToTransferDbToASingleMachine(),
                           b.GetMaxTimeToTransferDbToAllMachines());
}

} // namespace QRV::Tevo::DataModel
