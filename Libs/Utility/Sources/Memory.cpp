/*
 * Frames that collect bytes for output, seen from outside as a list of pointer-and-size fragments.
 * VectorFrameImpl writes into one vector it is pointed at, and VectorFrame brings that vector
 * along. MixedFrame keeps an ordered fragment list in which each entry points either into its own
 * m_buffer or at memory of the caller, which must outlive the frame. A write there is divided into
 * a part that replaces existing payload and a part that extends it. Whenever m_buffer may have
 * moved, the fragments pointing into it must be rebased before they are used again.
 */
#include <QRV/Generic/Memory/Descriptor.h>
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Generic/Memory/SgList.h>

#include <cstdint>
#include <functional>
#include <tuple>

namespace QRV::Generic::Memory {

namespace {
// Orders by address, then by size; the contents play no part. Addresses are compared as integers
// because < on unrelated pointers has no specified result.
auto Key(const Descriptor& d) noexcept
{
    return std::make_tuple(reinterpret_cast<std::uintptr_t>(d.GetPointer()), d.GetSize());
}
} // namespace

bool operator==(const Descriptor& a, const Descriptor& b) noexcept { return Key(a) == Key(b); }
bool operator!=(const Descriptor& a, const Descriptor& b) noexcept { return Key(a) != Key(b); }
bool operator<(const Descriptor& a, const Descriptor& b) noexcept { return Key(a) < Key(b); }
bool operator>(const Descriptor& a, const Descriptor& b) noexcept { return Key(a) > Key(b); }
bool operator<=(const Descriptor& a, const Descriptor& b) noexcept { return Key(a) <= Key(b); }
bool operator>=(const Descriptor& a, const Descriptor& b) noexcept { return Key(a) >= Key(b); }

ISgList::~ISgList() = default;

// Joins the fragments in list order, skipping null and empty ones. The old contents of out are
// discarded, so the list must not refer to them.
bool ISgList::ToBytes(std::vector<std::uint8_t>& out) const
{
    out.clear();
    const std::uint32_t total = GetPayloadSize();
    if (out.capacity() < total)
        out.reserve(total);
    const std::uint32_t n = GetNbFragments();
    for (std::uint32_t i = 0; i < n; ++i) {
        const Descriptor d = GetFragment(i);
        if (d.GetSize() && d.GetPointer())
            out.insert(out.end(), d.GetPointer(), d.GetPointer() + d.GetSize());
    }
    return true;
}

std::vector<std::uint8_t> ISgList::ToBytes() const
{
    std::vector<std::uint8_t> out;
    ToBytes(out);
    return out;
}

IWritable::~IWritable() = default;

// Adds the fragments in order and stops at the first refusal; those already added stay.
bool IWritable::Add(const ISgList& list, bool copy)
{
    const std::uint32_t n = list.GetNbFragments();
    for (std::uint32_t i = 0; i < n; ++i) {
        const Descriptor d = list.GetFragment(i);
        if (!Add(d.GetPointer(), d.GetSize(), copy))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- VectorFrameImpl

VectorFrameImpl::~VectorFrameImpl() = default;

// The payload is one contiguous vector, so memory cannot be merely referenced and copy = false is
// refused. Writing past the end zero-fills the gap: with 4 bytes present, 2 bytes at position 6
// make the size 8 and leave bytes 4 and 5 zero.
bool VectorFrameImpl::Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length,
                                       bool copy)
{
    if (length == 0)
        return true;
    if (!copy || data == nullptr || m_vector == nullptr)
        return false;
    // Summed in 64 bits, so that a position near the 32-bit limit is rejected instead of wrapping
    // to a small end.
    const std::uint64_t end = std::uint64_t(position) + length;
    if (end > UINT32_MAX)
        return false;
    if (end > m_vector->size())
        m_vector->resize(static_cast<std::size_t>(end), 0);
    std::memmove(m_vector->data() + position, data, length);
    return true;
}

Descriptor VectorFrameImpl::GetFragment(std::uint32_t index) const
{
    // There is only fragment 0; any other index, or an unbound frame, gives an empty descriptor.
    if (m_vector == nullptr || index != 0)
        return {};
    return Descriptor(m_vector->data(), static_cast<std::uint32_t>(m_vector->size()));
}

bool VectorFrameImpl::Reserve(std::uint32_t bytes)
{
    if (m_vector == nullptr)
        return false;
    m_vector->reserve(bytes);
    return true;
}

// ---------------------------------------------------------------- VectorFrame

VectorFrame::VectorFrame(const VectorFrame& other) : VectorFrameImpl(other)
{
    // The base must refer to this object's own bytes; left pointing at the source's vector, writes
    // to the copy would land there.
    Rebind(&m_bytes);
    m_bytes.reserve(other.m_bytes.size());
    m_bytes.assign(other.m_bytes.begin(), other.m_bytes.end());
    if (!other.IsValid())
        Invalidate();
}

VectorFrame& VectorFrame::operator=(const VectorFrame& other)
{
    if (this != &other) {
        m_bytes = other.m_bytes;
        // An invalid source makes the target invalid too, by binding it to no vector.
        Rebind(other.IsValid() ? &m_bytes : nullptr);
    }
    return *this;
}

VectorFrame::VectorFrame(VectorFrame&& other) noexcept : VectorFrameImpl(nullptr), m_bytes(std::move(other.m_bytes))
{
    // The validity of the source has to be read before the Invalidate call below.
    Rebind(other.IsValid() ? &m_bytes : nullptr);
    other.m_bytes = {};
    other.Invalidate();
}

VectorFrame& VectorFrame::operator=(VectorFrame&& other) noexcept
{
    if (this != &other) {
        m_bytes = std::move(other.m_bytes);
        Rebind(other.IsValid() ? &m_bytes : nullptr);
        other.m_bytes = {};
        other.Invalidate();
    }
    return *this;
}

VectorFrame::~VectorFrame() = default;

// ---------------------------------------------------------------- MixedFrame

MixedFrame::MixedFrame(std::uint32_t bufferBytes, std::uint32_t fragments)
{
    if (bufferBytes)
        m_buffer.reserve(bufferBytes);
    m_fragments.reserve(fragments);
}

// Fragments need no rebasing here: a moved vector hands over its heap block, so addresses inside
// m_buffer stay the same. The source is then reset, so that it does not keep fragments into memory
// it no longer owns.
MixedFrame::MixedFrame(MixedFrame&& other) noexcept
    : IWritable(std::move(other)), m_buffer(std::move(other.m_buffer)), m_fragments(std::move(other.m_fragments))
{
    other.m_buffer = {};
    other.m_fragments = {};
}

MixedFrame& MixedFrame::operator=(MixedFrame&& other) noexcept
{
    if (this != &other) {
        m_buffer = std::move(other.m_buffer);
        m_fragments = std::move(other.m_fragments);
        other.m_buffer = {};
        other.m_fragments = {};
    }
    return *this;
}

MixedFrame::~MixedFrame() = default;

// The copied buffer has a new address, so fragments into the old one are shifted by their offset:
// with bases 1000 and 5000, 1008 becomes 5008. Fragments pointing at outside memory are kept, so
// both frames then share it.
void MixedFrame::CopyFrom(const MixedFrame& other)
{
    m_buffer = other.m_buffer;
    m_fragments = other.m_fragments;
    const std::uint8_t* oldBase = other.m_buffer.data();
    const std::size_t oldLength = other.m_buffer.size();
    for (auto& f : m_fragments) {
        const std::uint8_t* p = f.GetPointer();
        if (p != nullptr && oldLength && p >= oldBase && p < oldBase + oldLength)
            f = Descriptor(m_buffer.data() + (p - oldBase), f.GetSize());
    }
}

bool MixedFrame::IsInternalAddress(const void* p) const noexcept
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    // std::less gives a total order even for pointers into unrelated blocks, which plain < does
    // not promise. The end of the buffer is excluded.
    return b != nullptr && !m_buffer.empty() && std::less_equal<>()(m_buffer.data(), b) &&
           std::less<>()(b, m_buffer.data() + m_buffer.size());
}

std::uint32_t MixedFrame::GetPayloadSize() const
{
    std::uint32_t total = 0;
    for (const auto& f : m_fragments)
        total += f.GetSize();
    return total;
}

// Sorts a write into one of three cases: wholly inside the payload, at or past its end, or across
// the end. With a payload of 10, 5 bytes at position 8 are split into 2 that overwrite and 3 that
// are appended at 10.
bool MixedFrame::Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length, bool copy)
{
    if (length == 0)
        return true;
    if (data == nullptr)
        return false;
    const std::uint32_t payload = GetPayloadSize();
    const std::uint64_t end = std::uint64_t(position) + length;
    if (end > UINT32_MAX)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (end <= payload)
        return Overwrite(position, bytes, length, copy);
    if (position >= payload)
        return Insert(position, bytes, length, copy);
    const std::uint32_t inside = payload - position;
    if (!Internal_WriteAt(position, bytes, inside, copy))
        return false;
    return Internal_WriteAt(payload, bytes + inside, length - inside, copy);
}

bool MixedFrame::Insert(std::uint32_t position, const void* data, std::uint32_t length, bool copy)
{
    const std::uint32_t payload = GetPayloadSize();
    // A gap before the new data becomes real zero bytes in m_buffer, so the payload has no holes.
    if (position > payload) {
        const std::uint32_t gap = position - payload;
        const std::size_t old = m_buffer.size();
        const std::uint8_t* oldBase = m_buffer.data();
        m_buffer.resize(old + gap, 0);
        // Must come before InsertFrame, which compares the last fragment's address with the new
        // one.
        Relocate(oldBase, static_cast<std::uint32_t>(old), m_buffer.data());
        InsertFrame(Descriptor(m_buffer.data() + old, gap));
    }
    Descriptor fragment(data, length);
    if (copy)
        fragment = AppendToInteralBuffer(data, length);
    return InsertFrame(fragment);
}

bool MixedFrame::InsertFrame(const Descriptor& fragment)
{
    // A fragment that starts in memory exactly where the last one ends just extends it: 4 bytes
    // followed by 3 become one fragment of 7. Consecutive copied writes therefore need not
    // lengthen the list.
    if (!m_fragments.empty()) {
        Descriptor& last = m_fragments.back();
        if (last.GetPointer() + last.GetSize() == fragment.GetPointer()) {
            last = Descriptor(last.GetPointer(), last.GetSize() + fragment.GetSize());
            return true;
        }
    }
    m_fragments.push_back(fragment);
    return true;
}

Descriptor MixedFrame::AppendToInteralBuffer(const void* data, std::uint32_t length)
{
    const std::size_t old = m_buffer.size();
    const std::uint8_t* oldBase = m_buffer.data();
    const auto* src = static_cast<const std::uint8_t*>(data);
    if (IsInternalAddress(src)) {
        // The source lies in our own buffer, which may move: copy it out first.
        std::vector<std::uint8_t> tmp(src, src + length);
        m_buffer.insert(m_buffer.end(), tmp.begin(), tmp.end());
    } else {
        m_buffer.insert(m_buffer.end(), src, src + length);
    }
    // Growing may have moved the buffer, so older fragments are rebased before the new descriptor
    // is returned.
    Relocate(oldBase, static_cast<std::uint32_t>(old), m_buffer.data());
    return Descriptor(m_buffer.data() + old, length);
}

// oldBase may already be freed, so it serves only as a number for range checks and offsets.
// Fragments outside the old range are the caller's memory and stay as they are. A null oldBase
// means there was no earlier storage to point into.
void MixedFrame::Relocate(const std::uint8_t* oldBase, std::uint32_t oldLength, const std::uint8_t* newBase)
{
    if (oldBase == newBase || oldBase == nullptr)
        return;
    const auto lo = reinterpret_cast<std::uintptr_t>(oldBase);
    for (auto& f : m_fragments) {
        const auto p = reinterpret_cast<std::uintptr_t>(f.GetPointer());
        if (p >= lo && p < lo + oldLength)
            f = Descriptor(newBase + (p - lo), f.GetSize());
    }
}

// First finds the fragment holding position, with offset as the payload bytes before it: for sizes
// 4 and 6, position 5 gives the second one, offset 4 and d = 1.
bool MixedFrame::Overwrite(std::uint32_t position, const std::uint8_t* data, std::uint32_t length, bool copy)
{
    std::uint32_t offset = 0;
    std::size_t target = m_fragments.size();
    for (std::size_t i = 0; i < m_fragments.size(); ++i) {
        const std::uint32_t size = m_fragments[i].GetSize();
        if (position >= offset && position - offset < size) {
            target = i;
            break;
        }
        offset += size;
    }
    if (target == m_fragments.size())
        return false;
    const std::uint32_t size = m_fragments[target].GetSize();
    const std::uint32_t d = position - offset;
    // A write past the end of the fragment is cut at the boundary. The first call may split
    // fragments, so the second searches again by position; offset + size still holds, since
    // overwriting keeps the total size.
    if (std::uint64_t(d) + length > size) {
        const std::uint32_t first = size - d;
        if (!Overwrite(position, data, first, copy))
            return false;
        return Overwrite(offset + size, data + first, length - first, copy);
    }
    Descriptor replacement(data, length);
    if (copy) {
        const std::uint8_t* p = m_fragments[target].GetPointer();
        // Bytes in our own buffer are changed in place. The caller's memory is not written to; its
        // part of the fragment is replaced by a descriptor of the new bytes instead.
        if (IsInternalAddress(p)) {
            std::memmove(const_cast<std::uint8_t*>(p) + d, data, length);
            return true;
        }
        replacement = AppendToInteralBuffer(data, length);
    }
    UpdateDescriptor(target, d, replacement);
    return true;
}

// Puts replacement over the bytes of target from d on, keeping the payload size; it must fit
// inside that fragment. Size 10 with d = 3 and 4 new bytes becomes 3, 4, 3; with d = 6 there is no
// tail and the result is 6, 4.
void MixedFrame::UpdateDescriptor(std::size_t target, std::uint32_t d, const Descriptor& replacement)
{
    // Held by value, since the slot is overwritten and the inserts may move the list.
    const Descriptor t = m_fragments[target];
    const std::uint32_t rs = replacement.GetSize();
    if (t.GetSize() == rs) {
        m_fragments[target] = replacement;
    } else if (d == 0) {
        m_fragments[target] = replacement;
        m_fragments.insert(m_fragments.begin() + static_cast<std::ptrdiff_t>(target) + 1,
                           Descriptor(t.GetPointer() + rs, t.GetSize() - rs));
    } else {
        m_fragments[target] = Descriptor(t.GetPointer(), d);
        auto at = m_fragments.begin() + static_cast<std::ptrdiff_t>(target) + 1;
        // insert can reallocate, so the iterator it returns has to be used for the tail.
        at = m_fragments.insert(at, replacement);
        if (d + rs != t.GetSize())
            m_fragments.insert(at + 1, Descriptor(t.GetPointer() + d + rs, t.GetSize() - d - rs));
    }
}

} // namespace QRV::Generic::Memory
