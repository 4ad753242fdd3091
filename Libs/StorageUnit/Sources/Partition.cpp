/*
 * Carries a partition record to and from key-length-value items, including its nested spares,
 * discarded entries and trays, and prints its layout on one line. Writing and reading share the
 * keys below, so a field needs its key in both methods. Whether a mandatory drive should be
 * disconnected is not stored here but asked of the trays.
 */
#include <QRV/STRV/Data/Partition.h>

#include <algorithm>
#include <ostream>

namespace QRV::STRV::Data {

using Helpers::Key;
using Helpers::KLVSerializer;

namespace {
constexpr Key kId{"ID"}; // "Id" in the partition configuration: a different key
constexpr Key kRaidSize{"RaidSize"};
constexpr Key kRaidParity{"RaidParity"};
constexpr Key kBlockSize{"BlockSize"};
constexpr Key kMaxNumberOfTrays{"MaxNumberOfTrays"};
constexpr Key kSpares{"Spares"};
constexpr Key kDiscarded{"Discarded"};
constexpr Key kTrays{"Trays"};
static_assert(kId.GetKey() == 0x11d3633au);
} // namespace

// Gives false for a partition without trays and stops at the first tray that reports true.
bool Partition::ShouldDisconnectMandatoryDrive() const
{
    return std::any_of(m_trays.begin(), m_trays.end(),
                       [](const TrayImpl::Tray& t) { return t.GetBaseInfo().ShouldDisconnectMandatoryDrive(); });
}

void Partition::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kId, m_id);
    klv.AddItem(kRaidSize, m_raidSize);
    klv.AddItem(kRaidParity, m_raidParity);
    klv.AddItem(kBlockSize, m_blockSize);
    klv.AddItemSpecialized(kSpares, m_spares);
    klv.AddItemSpecialized(kDiscarded, m_discarded);
    klv.AddItemSpecialized(kTrays, m_trays);
    klv.AddItem(kMaxNumberOfTrays, m_maxNumberOfTrays);
}

// MaxNumberOfTrays is written last but read before the lists, which works because items are found
// by key, not by position.
bool Partition::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kId, m_id);
    ok = klv.ReadItemGeneric(kRaidSize, m_raidSize) && ok;
    ok = klv.ReadItemGeneric(kRaidParity, m_raidParity) && ok;
    ok = klv.ReadItemGeneric(kBlockSize, m_blockSize) && ok;
    ok = klv.ReadItemGeneric(kMaxNumberOfTrays, m_maxNumberOfTrays) && ok;
    ok = klv.ReadItemSpecialized(kSpares, m_spares) && ok;
    ok = klv.ReadItemSpecialized(kDiscarded, m_discarded) && ok;
    ok = klv.ReadItemSpecialized(kTrays, m_trays) && ok;
    return ok;
}

// The raid size includes parity, so 4 trays, size 12, parity 2 and a block size of 268435456 end
// in "4 x (10+2) 256MB". The shift drops any fraction of a MB.
std::ostream& operator<<(std::ostream& os, const Partition& p)
{
    return os << "Partition " << p.GetId() << " : " << p.GetMaxNumberOfTrays() << " x ("
              << (p.GetRaidSize() - p.GetRaidParity()) << "+" << p.GetRaidParity() << ") " << (p.GetBlockSize() >> 20)
              << "MB";
}

} // namespace QRV::STRV::Data
