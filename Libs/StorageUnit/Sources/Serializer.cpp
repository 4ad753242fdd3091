/*
 * Implements a growable byte stream with one shared cursor, and on top of it the lookup of
 * key-length-value items. An item is a 4-byte key, a 4-byte length and the payload. Find picks a
 * linear scan for streams with few items and a sorted index for larger ones, then leaves the
 * cursor on the item's length for the read that follows. Reads are const yet move the cursor, so
 * two readers of one object disturb each other. The block-size arithmetic at the end stands apart
 * from the streams.
 */
#include <QRV/STRV/Helpers/Serializer.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace QRV::STRV::Helpers {

namespace {
// Item offsets are returned as int with -1 for not found, so a loaded stream may not exceed what
// int can hold.
constexpr std::size_t kMaxStream = static_cast<std::size_t>(std::numeric_limits<int>::max());
}

// Overwrites in place and grows the stream only for the part beyond its end: at position 10 of 12
// bytes, writing 4 resizes it to 14.
void BinarySerializer::Put(const void* data, std::uint32_t size)
{
    const std::size_t end = static_cast<std::size_t>(m_pos) + size;
    if (end > m_stream.size())
        m_stream.resize(end); // a write past the end fills the gap with zeros
    if (size != 0)
        std::memcpy(m_stream.data() + m_pos, data, size);
    m_pos = static_cast<std::uint32_t>(end);
}

// Stores the length first, which the sized Read overloads need to find the end of the data.
bool BinarySerializer::Write(const void* data, std::uint32_t size)
{
    Write(size);
    Put(data, size);
    return true;
}

bool BinarySerializer::Read(bool& value) const
{
    if (Remaining() < 1)
        return false;
    value = m_stream[m_pos++] != 0;
    return true;
}

// size is the buffer's capacity on entry and the byte count on success. If the data does not fit,
// the cursor returns to the length, so the caller can retry with a larger buffer.
bool BinarySerializer::Read(void* buffer, std::uint32_t& size) const
{
    const std::uint32_t start = m_pos;
    std::uint32_t length = 0;
    if (!Read(length))
        return false;
    if (length > size || length > Remaining()) {
        m_pos = start;
        return false;
    }
    if (length != 0)
        std::memcpy(buffer, m_stream.data() + m_pos, length);
    m_pos += length;
    size = length;
    return true;
}

template <typename C>
bool BinarySerializer::ReadWithSize(C& out) const
{
    const std::uint32_t start = m_pos;
    std::uint32_t length = 0;
    if (!Read(length))
        return false;
    // Checked before assign, so a corrupt length can neither read past the end nor trigger a huge
    // allocation.
    if (length > Remaining()) {
        m_pos = start;
        return false;
    }
    const auto* p = m_stream.data() + m_pos;
    out.assign(p, p + length);
    m_pos += length;
    return true;
}

bool BinarySerializer::Read(std::string& text) const
{
    return ReadWithSize(text);
}

bool BinarySerializer::Read(Bytes& bytes) const
{
    return ReadWithSize(bytes);
}

// The end itself is refused, so on an empty stream even position 0 fails.
bool BinarySerializer::Seek(std::uint32_t pos) const
{
    if (pos >= m_stream.size())
        return false;
    m_pos = pos;
    return true;
}

void BinarySerializer::Clear()
{
    m_stream.clear();
    m_pos = 0;
}

// A refused stream leaves the current content and cursor as they were.
bool BinarySerializer::FromStream(const Bytes& bytes)
{
    if (bytes.size() > kMaxStream)
        return false;
    m_stream = bytes;
    m_pos = 0;
    return true;
}

bool BinarySerializer::FromStream(Bytes&& bytes)
{
    if (bytes.size() > kMaxStream)
        return false;
    m_stream = std::move(bytes);
    m_pos = 0;
    return true;
}

Bytes BinarySerializer::MoveStream()
{
    Bytes out = std::move(m_stream);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_stream.clear();
    m_pos = 0;
    return out;
}

std::string Key::ToString() const
{
    return m_name ? std::string(m_name) : std::to_string(m_key);
}

SerializedStream::SerializedStream(const void* data, std::uint32_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p && size)
        m_bytes.assign(p, p + size);
}

namespace {

// The items of a stream as a scan from its start meets them: the offset of
// each item's key, until a key or length runs past the end.
template <typename Visit>
void ForEachItem(const Bytes& s, bool big, Visit&& visit)
{
    const std::uint64_t size = s.size();
    // Builds the value from single bytes, so host byte order and alignment do not matter; the
    // caller must ensure four bytes remain.
    auto u32At = [&](std::uint64_t o) {
        const std::uint8_t* p = s.data() + o;
        return big ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                   : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    };
    std::uint64_t o = 0;
    while (o + 4 <= size) {
        if (!visit(u32At(o), o))
            return;
        if (o + 8 > size)
            return;
        // Skips the 8-byte header and payload: an item at 0 with length 5 puts the next at 13. In
        // 64 bits a huge length cannot wrap back into the stream.
        o += 8 + static_cast<std::uint64_t>(u32At(o + 4));
    }
}

} // namespace

int KLVSerializer::Found(std::uint64_t offset) const
{
    m_bin.Seek(static_cast<std::uint32_t>(offset + 4)); // fails only at the very end: the length read then fails
    if (offset + 4 >= m_bin.GetSize())
        return -1;
    return static_cast<int>(offset);
}

int KLVSerializer::Scan(std::uint32_t key) const
{
    std::int64_t found = -1;
    ForEachItem(m_bin.GetStream(), m_bin.GetEndianness() == Generic::Endianness::big,
                [&](std::uint32_t k, std::uint64_t o) {
                    if (k != key)
                        return true;
                    found = static_cast<std::int64_t>(o);
                    return false;
                });
    return found < 0 ? -1 : Found(static_cast<std::uint64_t>(found));
}

// Counts items only until kScannedItems is exceeded, then builds the index in a second pass.
void KLVSerializer::Walk() const
{
    const Bytes& s = m_bin.GetStream();
    const bool big = m_bin.GetEndianness() == Generic::Endianness::big;
    std::uint32_t count = 0;
    ForEachItem(s, big, [&](std::uint32_t, std::uint64_t) { return ++count <= kScannedItems; });
    m_index.clear();
    if (count <= kScannedItems) {
        m_lookup = Lookup::scan;
        return;
    }
    ForEachItem(s, big, [&](std::uint32_t k, std::uint64_t o) {
        // Key in the high half, offset in the low: key 2 at offset 16 becomes 0x0000000200000010.
        // Sorting thus puts the earliest duplicate first, the same one Scan would return.
        m_index.push_back(static_cast<std::uint64_t>(k) << 32 | o);
        return true;
    });
    std::sort(m_index.begin(), m_index.end());
    m_lookup = Lookup::index;
}

// The lookup mode is kept between calls, so a change to the stream has to set it back to unknown
// or stale offsets are used.
int KLVSerializer::Find(std::uint32_t key) const
{
    if (m_lookup == Lookup::unknown)
        Walk();
    if (m_lookup == Lookup::scan)
        return Scan(key);
    const std::uint64_t first = static_cast<std::uint64_t>(key) << 32;
    const auto it = std::lower_bound(m_index.begin(), m_index.end(), first);
    if (it == m_index.end() || (*it >> 32) != key)
        return -1;
    return Found(*it & 0xFFFFFFFFull);
}

// Name "Trays" with index 2 hashes the text "Trays_2".
std::uint32_t KLVSerializer::ElementKey(const std::string& name, std::uint32_t index)
{
    std::string text = name;
    text += '_';
    text += std::to_string(index);
    return Generic::Hash::Crc32_Runtime(text);
}

// Divides a block among the data members, rounding up: size 12, parity 2 and block 1005 give 101.
// Needs raidSize not below raidParity, as the subtraction is unsigned; equal values return 0 and
// avoid dividing by zero.
std::uint32_t ComputeBlockSlice(std::uint32_t raidSize, std::uint32_t raidParity, std::uint32_t blockSize)
{
    if (raidSize == raidParity)
        return 0;
    const std::uint32_t data = raidSize - raidParity;
    return blockSize / data + (blockSize % data != 0 ? 1u : 0u);
}

std::uint32_t ComputeBlockSlice(std::uint32_t raidSize, std::uint32_t raidParity, std::uint32_t blockSize,
                                std::uint32_t alignment)
{
    if (alignment == 0)
        return 0;
    // Held in 64 bits so that adding the alignment cannot wrap. A share of 101 with alignment 8
    // becomes 104.
    const std::uint64_t share = ComputeBlockSlice(raidSize, raidParity, blockSize);
    return static_cast<std::uint32_t>((share + alignment - 1) / alignment * alignment);
}

// Multiplies the aligned share back by the data members, so the example of 104 over 10 gives 1040
// for a block of 1005.
std::uint32_t ComputeBlockSizeAlignedForTransfer(std::uint32_t raidSize, std::uint32_t raidParity,
                                                 std::uint32_t blockSize, std::uint32_t alignment)
{
    return ComputeBlockSlice(raidSize, raidParity, blockSize, alignment) * (raidSize - raidParity);
}

} // namespace QRV::STRV::Helpers
