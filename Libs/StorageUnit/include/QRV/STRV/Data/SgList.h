/*
 * Describes a transfer as data: fragments gathered in an SgList, a ReadWriteRequest that keeps its
 * own copy of that list beside the partition, block, offset and size, and a ReadWriteResponse with
 * a ticket and a status. The records own their numbers but not the memory a fragment points to,
 * which must stay valid for as long as its location is in use. The request has no ticket field, so
 * these two records alone do not pair a response with its request.
 */
#pragma once
// One block transfer between the storage unit and memory: the memory fragments
// (scatter-gather list), the read/write request and its response.
#include <QRV/STRV/Helpers/Serializer.h>

#include <cstdint>
#include <vector>

namespace QRV::STRV::Data {

// One memory fragment: a local pointer or a 64-bit address, with its size.
class SgListItem : public Helpers::ISerializableWithParams<SgListItem> {
public:
    SgListItem() = default;
    // The argument type picks the kind of item: a void* makes a pointer item, while an integer
    // variable, even one holding a pointer value, makes an address item. A literal 0 is ambiguous
    // between the two constructors and does not compile; nullptr does.
    SgListItem(void* pointer, unsigned size) : m_location(ToLocation(pointer)), m_size(size), m_isPointer(true) {}
    SgListItem(unsigned long long address, unsigned size) : m_location(address), m_size(size), m_isPointer(false) {}

    // The 64-bit location, also for a pointer item (the whole pointer value).
    std::uint64_t GetAddress() const { return m_location; }
    // Does not look at the kind, so ask IsPointer first: an address item also yields a pointer,
    // which need not be usable in this process. Where pointers have 32 bits the upper half is
    // dropped, so 0x100001000 becomes 0x1000.
    void* GetPointer() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_location)); }
    bool IsPointer() const { return m_isPointer; }
    bool IsAddress() const { return !m_isPointer; }
    std::uint32_t GetSize() const { return m_size; }

    // Location and kind change together here and in SetAddress, so the flag keeps matching the
    // value. The size stays as it was and needs its own SetSize.
    void SetPointer(void* pointer)
    {
        m_location = ToLocation(pointer);
        m_isPointer = true;
    }
    void SetAddress(unsigned long long address)
    {
        m_location = address;
        m_isPointer = false;
    }
    void SetSize(unsigned size) { m_size = size; }

    void Clear() override { *this = SgListItem(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    static std::uint64_t ToLocation(void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

    std::uint64_t m_location = 0;
    std::uint32_t m_size = 0;
    // True by default, so an empty item counts as a null pointer of size 0 and not as address 0.
    bool m_isPointer = true;
};

class SgList : public Helpers::ISerializableWithParams<SgList> {
public:
    SgList() = default;

    // Fragments are added and changed through this reference. Growing the list can move the items,
    // so do not hold a reference to one across an insertion.
    std::vector<SgListItem>& GetItems() { return m_items; }
    const std::vector<SgListItem>& GetItems() const { return m_items; }
    // Sum of the fragment sizes, in 64 bits.
    std::uint64_t GetTotalSize() const;

    void Clear() override { m_items.clear(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    // The sizes are 32-bit but their sum need not fit: two fragments of 0x80000000 bytes total
    // 0x100000000, which would wrap to 0 in 32 bits.
    std::vector<SgListItem> m_items;
};

class ReadWriteRequest : public Helpers::ISerializableWithParams<ReadWriteRequest> {
public:
    ReadWriteRequest() = default;
    // The write flag comes second, between two unsigned values, and bool and unsigned convert
    // silently, so a wrong order still compiles. The list is copied: later changes to the caller's
    // SgList do not reach the request.
    ReadWriteRequest(unsigned partitionId, bool write, unsigned blockId, unsigned offset, unsigned size,
                     const SgList& hbufMemory, unsigned priority, unsigned kjxTransferId)
        : m_partitionId(partitionId), m_write(write), m_blockId(blockId), m_offset(offset), m_size(size),
          m_hbufMemory(hbufMemory), m_priority(priority), m_kjxTransferId(kjxTransferId)
    {
    }

    std::uint32_t GetPartitionId() const { return m_partitionId; }
    std::uint32_t GetBlockId() const { return m_blockId; }
    std::uint32_t GetOffset() const { return m_offset; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetPriority() const { return m_priority; }
    const SgList& GetHbufMemory() const { return m_hbufMemory; }
    bool IsWrite() const { return m_write; }
    bool IsRead() const { return !m_write; }
    std::uint32_t GetKjxTransferId() const { return m_kjxTransferId; }

    void SetPartitionId(std::uint32_t v) { m_partitionId = v; }
    void SetBlockId(std::uint32_t v) { m_blockId = v; }
    void SetOffset(std::uint32_t v) { m_offset = v; }
    void SetSize(std::uint32_t v) { m_size = v; }
    void SetPriority(std::uint32_t v) { m_priority = v; }
    void SetWrite(bool v) { m_write = v; }
    void SetHbufMemory(const SgList& list) { m_hbufMemory = list; }
    void SetKjxTransferId(std::uint32_t v) { m_kjxTransferId = v; }

    void Clear() override { *this = ReadWriteRequest(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint32_t m_partitionId = 0;
    bool m_write = false;
    std::uint32_t m_blockId = 0;
    std::uint32_t m_offset = 0;
    // Kept apart from the fragment sizes: neither the constructor nor the setters compare it with
    // m_hbufMemory.GetTotalSize().
    std::uint32_t m_size = 0;
    SgList m_hbufMemory;
    std::uint32_t m_priority = 0;
    std::uint32_t m_kjxTransferId = 0;
};

class ReadWriteResponse : public Helpers::ISerializableWithParams<ReadWriteResponse> {
public:
    // The read accepts only these values, so a further status also needs that check widened. The
    // constructor and SetStatus do not check a value cast to this type.
    enum OperationStatus : std::uint32_t { Done = 0, Failed = 1, Aborted = 2 };

    ReadWriteResponse() = default;
    ReadWriteResponse(unsigned ticketId, unsigned hardwareId, OperationStatus status, unsigned additionalSize)
        : m_ticketId(ticketId), m_hardwareId(hardwareId), m_status(status), m_additionalSize(additionalSize)
    {
    }

    std::uint32_t GetTicketId() const { return m_ticketId; }
    std::uint32_t GetHardwareId() const { return m_hardwareId; }
    OperationStatus GetStatus() const { return m_status; }
    std::uint32_t GetAdditionalSize() const { return m_additionalSize; }
    void SetTicketId(std::uint32_t v) { m_ticketId = v; }
    void SetHardwareId(std::uint32_t v) { m_hardwareId = v; }
    void SetStatus(OperationStatus v) { m_status = v; }
    void SetAdditionalSize(std::uint32_t v) { m_additionalSize = v; }

    void Clear() override { *this = ReadWriteResponse(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    // A status outside 0..2 fails the read.
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint32_t m_ticketId = 0;
    std::uint32_t m_hardwareId = 0;
    // Starts as Done, so a default-made or cleared response looks finished. Rely on the status
    // only after DoDeserialize has returned true or the status has been set.
    OperationStatus m_status = Done;
    std::uint32_t m_additionalSize = 0;
};

} // namespace QRV::STRV::Data
