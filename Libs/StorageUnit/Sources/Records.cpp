/*
 * Gives four small records, for version, features, readiness and partition configuration, their
 * key-length-value form. Each writes its fields under the keys below and reads them back by the
 * same keys, reporting false if a read failed. The records do not refer to one another; they share
 * just the keys and the pattern.
 */
#include <QRV/STRV/Data/Records.h>

#include <ostream>

namespace QRV::STRV::Data {

using Helpers::Key;
using Helpers::KLVSerializer;

namespace {
constexpr Key kMajor{"Major"};
constexpr Key kMinor{"Minor"};
constexpr Key kPatch{"Patch"};
constexpr Key kRevision{"Revision"};
constexpr Key kTestVersion{"TestVersion"};
constexpr Key kReady{"Ready"};
constexpr Key kMultiple{"Multiple"};
constexpr Key kId{"Id"}; // "ID" in the partition record: a different key
constexpr Key kSize{"Size"};
constexpr Key kParity{"Parity"};
constexpr Key kBlockSize{"BlockSize"};
constexpr Key kMaxNumberOfTrays{"MaxNumberOfTrays"};
// These two checks stop the build if the derivation of keys from names changes, which would cut
// the code off from data already written.
static_assert(kTestVersion.GetKey() == 0x98d78525u);
static_assert(kId.GetKey() == 0x2abd43f2u);
} // namespace

// Assigning a fresh object restores the class's defaults, so a new field is covered without a
// change here.
void Version::Clear()
{
    *this = Version();
}

void Version::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kMajor, m_major);
    klv.AddItem(kMinor, m_minor);
    klv.AddItem(kPatch, m_patch);
    klv.AddItem(kRevision, m_revision);
}

bool Version::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kMajor, m_major);
    ok = klv.ReadItemGeneric(kMinor, m_minor) && ok;
    ok = klv.ReadItemGeneric(kPatch, m_patch) && ok;
    ok = klv.ReadItem(kRevision, m_revision) && ok;
    return ok;
}

void Features::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kTestVersion, m_testVersion);
}

bool Features::DoDeserialize(const KLVSerializer& klv)
{
    return klv.ReadItemGeneric(kTestVersion, m_testVersion);
}

// Resets its fields by name, unlike the other Clear methods here, so a new flag has to be added by
// hand.
void SystemReady::Clear()
{
    m_ready = false;
    m_multiple = false;
}

void SystemReady::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kReady, m_ready);
    klv.AddItem(kMultiple, m_multiple);
}

bool SystemReady::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kReady, m_ready);
    ok = klv.ReadItemGeneric(kMultiple, m_multiple) && ok;
    return ok;
}

void PartitionConfig::Clear()
{
    *this = PartitionConfig();
}

// Size and Parity hold what the partition record stores under RaidSize and RaidParity, so the two
// records cannot read each other's items.
void PartitionConfig::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kId, m_id);
    klv.AddItem(kSize, m_raidMaxSize);
    klv.AddItem(kParity, m_raidParity);
    klv.AddItem(kBlockSize, m_blockSize);
    klv.AddItem(kMaxNumberOfTrays, m_maxNumberOfTrays);
}

bool PartitionConfig::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kId, m_id);
    ok = klv.ReadItemGeneric(kSize, m_raidMaxSize) && ok;
    ok = klv.ReadItemGeneric(kParity, m_raidParity) && ok;
    ok = klv.ReadItemGeneric(kBlockSize, m_blockSize) && ok;
    ok = klv.ReadItemGeneric(kMaxNumberOfTrays, m_maxNumberOfTrays) && ok;
    return ok;
}

// Raid size 8, parity 2, 3 trays and a block size of 134217728 with ID 1 give "  ID 1 : 3 x (6+2)
// 128 MB".
std::ostream& operator<<(std::ostream& os, const PartitionConfig& c)
{
    return os << "  ID " << c.GetId() << " : " << c.GetMaxNumberOfTrays() << " x ("
              << (c.GetRaidMaxSize() - c.GetRaidParity()) << "+" << c.GetRaidParity() << ") "
              << (c.GetBlockSize() >> 20) << " MB";
}

} // namespace QRV::STRV::Data
