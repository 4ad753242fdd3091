/*
 * Turns address and size lists, read/write requests and their responses into keyed items and back.
 * The writer and reader of a type share the key constants below, so a change of key affects both
 * directions at once. A reader carries on after a failed item and returns the combined result, so
 * an object can be partly updated when false comes back.
 */
#include <QRV/STRV/Data/SgList.h>

namespace QRV::STRV::Data {

using Helpers::Key;
using Helpers::KLVSerializer;

namespace {
constexpr Key kAddress{"Address"};
constexpr Key kSize{"Size"};
constexpr Key kPointer{"Pointer"};
constexpr Key kVector{"Vector"};
constexpr Key kPartitionId{"PartitionId"};
constexpr Key kBlockId{"BlockId"};
constexpr Key kOffset{"Offset"};
constexpr Key kPriority{"Priority"};
constexpr Key kWrite{"Write"};
constexpr Key kHbuf{"Hbuf"};
constexpr Key kKjxTransferId{"KjxTransferId"};
constexpr Key kTicket{"Ticket"};
constexpr Key kHardwareId{"HardwareId"};
constexpr Key kStatus{"Status"};
constexpr Key kAdditionalSize{"AdditionalSize"};
} // namespace

void SgListItem::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kAddress, m_location);
    klv.AddItem(kSize, m_size);
    klv.AddItem(kPointer, m_isPointer);
}

bool SgListItem::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kAddress, m_location);
    // The read stands before "&& ok" so that it still runs after an earlier failure; with the
    // operands swapped, one failed item would skip the ones after it.
    ok = klv.ReadItemGeneric(kSize, m_size) && ok;
    ok = klv.ReadItemGeneric(kPointer, m_isPointer) && ok;
    return ok;
}

// The sum is kept in 64 bits, and an empty list gives 0.
std::uint64_t SgList::GetTotalSize() const
{
    std::uint64_t total = 0;
    for (const auto& item : m_items)
        total += item.GetSize();
    return total;
}

void SgList::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItemSpecialized(kVector, m_items);
}

bool SgList::DoDeserialize(const KLVSerializer& klv)
{
    return klv.ReadItemSpecialized(kVector, m_items);
}

void ReadWriteRequest::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kPartitionId, m_partitionId);
    klv.AddItem(kBlockId, m_blockId);
    klv.AddItem(kOffset, m_offset);
    klv.AddItem(kSize, m_size);
    klv.AddItem(kPriority, m_priority);
    klv.AddItem(kWrite, m_write);
    klv.AddItemSpecialized(kHbuf, m_hbufMemory);
    klv.AddItem(kKjxTransferId, m_kjxTransferId);
}

bool ReadWriteRequest::DoDeserialize(const KLVSerializer& klv)
{
    bool ok = klv.ReadItemGeneric(kPartitionId, m_partitionId);
    ok = klv.ReadItemGeneric(kBlockId, m_blockId) && ok;
    ok = klv.ReadItemGeneric(kOffset, m_offset) && ok;
    ok = klv.ReadItemGeneric(kSize, m_size) && ok;
    ok = klv.ReadItemGeneric(kPriority, m_priority) && ok;
    ok = klv.ReadItemGeneric(kWrite, m_write) && ok;
    ok = klv.ReadItemSpecialized(kHbuf, m_hbufMemory) && ok;
    ok = klv.ReadItemGeneric(kKjxTransferId, m_kjxTransferId) && ok;
    return ok;
}

void ReadWriteResponse::DoSerialize(KLVSerializer& klv) const
{
    klv.AddItem(kTicket, m_ticketId);
    klv.AddItem(kHardwareId, m_hardwareId);
    // The enum is written as a u32, the same width that DoDeserialize reads into its local before
    // converting back.
    klv.AddItem(kStatus, static_cast<std::uint32_t>(m_status));
    klv.AddItem(kAdditionalSize, m_additionalSize);
}

bool ReadWriteResponse::DoDeserialize(const KLVSerializer& klv)
{
    std::uint32_t status = 0;
    bool ok = klv.ReadItemGeneric(kTicket, m_ticketId);
    ok = klv.ReadItemGeneric(kHardwareId, m_hardwareId) && ok;
    ok = klv.ReadItemGeneric(kStatus, status) && ok;
    ok = klv.ReadItemGeneric(kAdditionalSize, m_additionalSize) && ok;
    // The status is compared as a signed 32-bit number.
    if (static_cast<std::int32_t>(status) > 2)
        return false;
    // Only numbers up to 2 in the signed view get here: 3 is refused above and leaves m_status as
    // it was, while 0xFFFFFFFF counts as -1 and is stored. By then the reads into the other three
    // members have already been tried.
    m_status = static_cast<OperationStatus>(status);
    return ok;
}

} // namespace QRV::STRV::Data
