/*
 * Writes and reads the storage unit's monitoring records as key-length-value items, from channel
 * statistics up to the full Orchestrator state. A DoSerialize method adds its fields under the
 * keys declared at the top, and the matching DoDeserialize looks them up by key and returns true
 * only if every read succeeded. Records nest: Orchestrator passes its inner records to the
 * Specialized calls, which take records and lists, while plain values use the other calls. Adding
 * a field means adding a key, a write and a read, and for Orchestrator a reset in Clear.
 */
#include <QRV/STRV/Data/Orchestrator.h>

namespace QRV::STRV::Data {

using Helpers::Key;
using Helpers::KLVSerializer;

namespace {
// The number that identifies an item is derived from the name text, so changing a string here,
// even its letter case, means that data written under the old text is no longer found.
constexpr Key kBandwidth{"Bandwidth"};
constexpr Key kUsageRatio{"UsageRatio"};
constexpr Key kNbInQueue{"NbInQueue"};
constexpr Key kRead{"Read"};
constexpr Key kWrite{"Write"};
constexpr Key kRebuild{"Rebuild"};
constexpr Key kStats{"Stats"};

constexpr Key kCrcError{"CrcError"};
constexpr Key kOverflowError{"OverflowError"};
constexpr Key kGenError{"GenError"};
constexpr Key kPacketCounter{"PacketCounter"};
// Correcting the spelling would change the key, and the counter would no longer be found in the
// unit's data.
constexpr Key kPauseCoutner{"PauseCoutner"}; // so spelled by the unit
constexpr Key kLinkStatus{"LinkStatus"};
constexpr Key kSFPs{"SFPs"};
constexpr Key kFpgaTemperature{"FpgaTemperature"};
// Stops the build if the way a name becomes a key ever changes, since existing data would then
// stop matching.
static_assert(kCrcError.GetKey() == 0x6d99c2f9u);

constexpr Key kId{"Id"};
constexpr Key kFans{"Fans"};
constexpr Key kPsus{"Psus"};
constexpr Key kVendor{"Vendor"};
constexpr Key kModel{"Model"};
constexpr Key kRevision{"Revision"};

constexpr Key kFree{"Free"};
constexpr Key kUsed{"Used"};
constexpr Key kTotalItems{"TotalItems"};
constexpr Key kBaseAddress{"BaseAddress"};
constexpr Key kAllocationUnit{"AllocationUnit"};
constexpr Key kSize{"Size"};

constexpr Key kUsedMemory{"UsedMemory"};
constexpr Key kTotalMemory{"TotalMemory"};
constexpr Key kGlobalCpuUsage{"GlobalCpuUsage"};
constexpr Key kProcessCpuUsage{"ProcessCpuUsage"};
constexpr Key kUpTime{"UpTime"};

constexpr Key kBrz{"Brz"};
constexpr Key kDiskInfo{"DiskInfo"};
constexpr Key kCacheInfo{"CacheInfo"};
constexpr Key kSystemInfo{"SystemInfo"};
constexpr Key kOperationEnabled{"OperationEnabled"};
constexpr Key kWaitAllDisks{"WaitAllDisks"};
constexpr Key kNbNotifInQueue{"NbNotifInQueue"};
constexpr Key kZuq{"Zuq"};
constexpr Key kDefaultTimeout{"DefaultTimeout"};
constexpr Key kTimeout{"Timeout"};
constexpr Key kExpanders{"Expanders"};

constexpr Key kName{"Name"};
constexpr Key kLevel{"Level"};
} // namespace

namespace BrzImpl {

void ChannelStats::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kBandwidth, Bandwidth);
    klv.AddItem(kUsageRatio, UsageRatio);
    klv.AddItem(kNbInQueue, NbInQueue);
}

// The read stands to the left of "&& ok", so it runs even after an earlier one has failed; with
// the operands swapped, one failure would leave the later fields unread. The other multi-field
// DoDeserialize methods rely on the same order.
bool ChannelStats::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kBandwidth, Bandwidth);
    ok = klv.ReadItemGeneric(kUsageRatio, UsageRatio) && ok;
    ok = klv.ReadItemGeneric(kNbInQueue, NbInQueue) && ok;
    return ok;
}

// The ratios are summed, not averaged: 40, 30 and 20 give 90. The cast to 8 bits keeps the sum
// intact only up to 255.
ChannelStats Stats::GetTotal() const
{
    ChannelStats total;
    total.Bandwidth = Read.Bandwidth + Write.Bandwidth + Rebuild.Bandwidth;
    total.NbInQueue = Read.NbInQueue + Write.NbInQueue + Rebuild.NbInQueue;
    total.UsageRatio = static_cast<std::uint8_t>(Read.UsageRatio + Write.UsageRatio + Rebuild.UsageRatio);
    return total;
}

// The channels go in as nested records, which lets the three of them use the same inner keys
// without clashing.
void Stats::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kRead, Read);
    klv.AddItemSpecialized(kWrite, Write);
    klv.AddItemSpecialized(kRebuild, Rebuild);
}

bool Stats::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemSpecialized(kRead, Read);
    ok = klv.ReadItemSpecialized(kWrite, Write) && ok;
    ok = klv.ReadItemSpecialized(kRebuild, Rebuild) && ok;
    return ok;
}

// Stats means the member here, not the type of the same name.
void Brz::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kStats, Stats);
}

bool Brz::DoDeserialize(const KLVSerializer& klv)
{
    return klv.ReadItemSpecialized(kStats, Stats);
}

} // namespace BrzImpl

namespace ZUQ {

void XGbe::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kCrcError, CrcError);
    klv.AddItem(kOverflowError, OverflowError);
    klv.AddItem(kGenError, GenError);
    klv.AddItem(kPacketCounter, PacketCounter);
    klv.AddItem(kPauseCoutner, PauseCoutner);
    klv.AddItem(kLinkStatus, LinkStatus);
}

bool XGbe::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kCrcError, CrcError);
    ok = klv.ReadItemGeneric(kOverflowError, OverflowError) && ok;
    ok = klv.ReadItemGeneric(kGenError, GenError) && ok;
    ok = klv.ReadItemGeneric(kPacketCounter, PacketCounter) && ok;
    ok = klv.ReadItemGeneric(kPauseCoutner, PauseCoutner) && ok;
    ok = klv.ReadItemGeneric(kLinkStatus, LinkStatus) && ok;
    return ok;
}

void Zuq::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kSFPs, SFPs);
    klv.AddItem(kFpgaTemperature, FpgaTemperature);
}

// SFPs must be read with the Specialized call because it was written with one; the temperature
// uses the plain pair.
bool Zuq::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemSpecialized(kSFPs, SFPs);
    ok = klv.ReadItemGeneric(kFpgaTemperature, FpgaTemperature) && ok;
    return ok;
}

} // namespace ZUQ

namespace Expander {

void ExpanderInfo::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kId, Id);
    klv.AddItemSpecialized(kFans, Fans);
    klv.AddItemSpecialized(kPsus, Psus);
    klv.AddItem(kVendor, Vendor);
    klv.AddItem(kModel, Model);
    klv.AddItem(kRevision, Revision);
}

// Vendor, Model and Revision are read with ReadItem and Id with ReadItemGeneric, although AddItem
// writes all four, so a new field needs the read call that suits its type.
bool ExpanderInfo::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kId, Id);
    ok = klv.ReadItemSpecialized(kFans, Fans) && ok;
    ok = klv.ReadItemSpecialized(kPsus, Psus) && ok;
    ok = klv.ReadItem(kVendor, Vendor) && ok;
    ok = klv.ReadItem(kModel, Model) && ok;
    ok = klv.ReadItem(kRevision, Revision) && ok;
    return ok;
}

} // namespace Expander

namespace OrchestratorImpl {

// BaseAddress goes out as a plain value like the sizes; nothing here follows it as a pointer.
void CacheInfo::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kFree, Free);
    klv.AddItem(kUsed, Used);
    klv.AddItem(kTotalItems, TotalItems);
    klv.AddItem(kBaseAddress, BaseAddress);
    klv.AddItem(kAllocationUnit, AllocationUnit);
    klv.AddItem(kSize, Size);
}

bool CacheInfo::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kFree, Free);
    ok = klv.ReadItemGeneric(kUsed, Used) && ok;
    ok = klv.ReadItemGeneric(kTotalItems, TotalItems) && ok;
    ok = klv.ReadItemGeneric(kBaseAddress, BaseAddress) && ok;
    ok = klv.ReadItemGeneric(kAllocationUnit, AllocationUnit) && ok;
    ok = klv.ReadItemGeneric(kSize, Size) && ok;
    return ok;
}

void SystemInfo::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kUsedMemory, UsedMemory);
    klv.AddItem(kTotalMemory, TotalMemory);
    klv.AddItem(kGlobalCpuUsage, GlobalCpuUsage);
    klv.AddItem(kProcessCpuUsage, ProcessCpuUsage);
    klv.AddItem(kUpTime, UpTime);
}

bool SystemInfo::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kUsedMemory, UsedMemory);
    ok = klv.ReadItemGeneric(kTotalMemory, TotalMemory) && ok;
    ok = klv.ReadItemGeneric(kGlobalCpuUsage, GlobalCpuUsage) && ok;
    ok = klv.ReadItemGeneric(kProcessCpuUsage, ProcessCpuUsage) && ok;
    ok = klv.ReadItemGeneric(kUpTime, UpTime) && ok;
    return ok;
}

// Resets the nested records through their own Clear and the plain fields one by one, so a field
// added to the class has to be added here too. Names such as CacheInfo and SystemInfo mean the
// members here, not the types.
void Orchestrator::Clear()
{
    Brz.Clear();
    DiskInfo.Clear();
    CacheInfo.Clear();
    SystemInfo.Clear();
    Zuq.Clear();
    OperationEnabled = false;
    WaitAllDisks = false;
    NbInQueue = 0;
    NbNotifInQueue = 0;
    Timeout = 0;
    DefaultTimeout = 0;
    Expanders.clear();
}

// NbInQueue uses the same key as the field in ChannelStats; the two do not collide because the
// channel's value sits inside the nested Brz record.
void Orchestrator::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kBrz, Brz);
    klv.AddItemSpecialized(kDiskInfo, DiskInfo);
    klv.AddItemSpecialized(kCacheInfo, CacheInfo);
    klv.AddItemSpecialized(kSystemInfo, SystemInfo);
    klv.AddItem(kOperationEnabled, OperationEnabled);
    klv.AddItem(kWaitAllDisks, WaitAllDisks);
    klv.AddItem(kNbInQueue, NbInQueue);
    klv.AddItem(kNbNotifInQueue, NbNotifInQueue);
    klv.AddItemSpecialized(kZuq, Zuq);
    klv.AddItem(kDefaultTimeout, DefaultTimeout);
    klv.AddItem(kTimeout, Timeout);
    klv.AddItemSpecialized(kExpanders, Expanders);
}

// A failed item does not stop the rest, and nothing here clears the object first or rolls it back.
// After a false result it can therefore hold freshly read fields beside ones whose read failed.
bool Orchestrator::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemSpecialized(kBrz, Brz);
    ok = klv.ReadItemSpecialized(kDiskInfo, DiskInfo) && ok;
    ok = klv.ReadItemSpecialized(kCacheInfo, CacheInfo) && ok;
    ok = klv.ReadItemSpecialized(kSystemInfo, SystemInfo) && ok;
    ok = klv.ReadItemGeneric(kOperationEnabled, OperationEnabled) && ok;
    ok = klv.ReadItemGeneric(kWaitAllDisks, WaitAllDisks) && ok;
    ok = klv.ReadItemGeneric(kNbInQueue, NbInQueue) && ok;
    ok = klv.ReadItemGeneric(kNbNotifInQueue, NbNotifInQueue) && ok;
    ok = klv.ReadItemSpecialized(kZuq, Zuq) && ok;
    ok = klv.ReadItemGeneric(kDefaultTimeout, DefaultTimeout) && ok;
    ok = klv.ReadItemGeneric(kTimeout, Timeout) && ok;
    ok = klv.ReadItemSpecialized(kExpanders, Expanders) && ok;
    return ok;
}

} // namespace OrchestratorImpl

const char* LogChannel::LevelName(std::uint32_t level)
{
    static const char* const names[] = {"trace", "debug", "info", "warn", "err", "critical", "off"};
    return level < std::size(names) ? names[level] : "???????";
}

// Level goes out as its number; the text from LevelName does not enter the stream.
void LogChannel::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kName, Name);
    klv.AddItem(kLevel, Level);
}

bool LogChannel::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItem(kName, Name);
    ok = klv.ReadItemGeneric(kLevel, Level) && ok;
    return ok;
}

} // namespace QRV::STRV::Data
