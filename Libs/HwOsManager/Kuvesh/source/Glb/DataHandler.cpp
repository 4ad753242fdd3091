/*
 * Keeps variable-length records under non-zero keys in one flat buffer, with record bytes growing
 * up from the start and their descriptors growing down from below the trailer. AddData finds or
 * makes a descriptor, moves bytes where it must, and leaves a write cursor that WriteData then
 * fills piece by piece. GetDataInfo sets the read position for ReadData in the same way. Bytes and
 * descriptors stay in the same order, so removing a record or growing a middle one shifts those
 * after it, and offsets handed out earlier go stale. Nothing here takes a lock.
 */
#include "DataHandler.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QRV::Tavrolix::DataBackup {

namespace {
constexpr unsigned Place = sizeof(KeyDescriptor);
enum TrailerWord { SignatureWord = 0, FreeSpaceWord = 1, DataEndWord = 2 };
} // namespace

DataHandler::DataHandler(unsigned size)
{
    if (size == 0)
        size = DefaultSize;
    // Masking the low two bits rounds down: 30 becomes 28. A size of 10 becomes 8 and is then
    // raised to the 24 bytes of the trailer and end mark.
    size &= ~3u;
    m_size = std::max(size, MinimumSize);
    // Words: the descriptors and the trailer are read in place.
    m_buffer = reinterpret_cast<unsigned char*>(new std::uint32_t[m_size / 4]);
    Init();
}

DataHandler::~DataHandler()
{
    // The array was allocated as 32-bit words, so it must be deleted through the same type.
    delete[] reinterpret_cast<std::uint32_t*>(m_buffer);
}

std::uint32_t* DataHandler::Trailer() const
{
    return reinterpret_cast<std::uint32_t*>(m_buffer + m_size - Place);
}

KeyDescriptor* DataHandler::Descriptor(unsigned index) const
{
    // A higher index lies at a lower address: with 120 bytes, index 0 is at 96 and index 1 at 84.
    // The next record's descriptor is therefore `d - 1`, which the loops below rely on.
    return reinterpret_cast<KeyDescriptor*>(m_buffer + m_size - Place * (index + 2));
}

// The signature word is left alone; only Init writes it.
void DataHandler::SetTrailer(std::uint32_t freeSpace, std::uint32_t dataEnd)
{
    Trailer()[FreeSpaceWord] = freeSpace;
    Trailer()[DataEndWord] = dataEnd;
}

void DataHandler::Init()
{
    // Zeroing the buffer also writes the end mark, because the first descriptor place then has key
    // 0.
    std::memset(m_buffer, 0, m_size);
    Trailer()[SignatureWord] = SignatureValue;
    SetTrailer(m_size - 2 * Place, 0);
    SetWriteCursor(0, 0, 0);
    m_readPosition = 0;
}

std::uint32_t DataHandler::Signature() const { return Trailer()[SignatureWord]; }
std::uint32_t DataHandler::FreeSpace() const { return Trailer()[FreeSpaceWord]; }
std::uint32_t DataHandler::DataEnd() const { return Trailer()[DataEndWord]; }

int DataHandler::NbElements() const
{
    // Signed 64-bit arithmetic lets a trailer that does not add up give a negative number, which
    // is raised to 0. With 120 bytes and two records of 10, the data end is 20 and the free space
    // 52, so 48 bytes are used: 48 / 12 - 2 = 2.
    const long long used = static_cast<long long>(m_size) - DataEnd() - FreeSpace();
    return static_cast<int>(std::max(0LL, used / Place - 2));
}

void DataHandler::SetWriteCursor(unsigned position, unsigned written, unsigned capacity)
{
    m_writePosition = position;
    m_written = written;
    m_capacity = capacity;
}

KeyDescriptor* DataHandler::FindNewEntry()
{
    const unsigned places = m_size / Place - 1; // descriptor places below the trailer
    for (unsigned i = 0; i < places; ++i) {
        KeyDescriptor* d = Descriptor(i);
        if (d->key == 0)
            return d;
    }
    return nullptr;
}

KeyDescriptor* DataHandler::FindKey(unsigned key)
{
    // Key 0 marks the end of the descriptors, so looking it up would match the end mark instead of
    // a record.
    if (key == 0)
        return nullptr;
    const unsigned places = m_size / Place - 1;
    for (unsigned i = 0; i < places; ++i) {
        KeyDescriptor* d = Descriptor(i);
        // The search stops at the end mark; whatever old descriptors lie below it are not records.
        if (d->key == 0)
            return nullptr;
        if (d->key == key)
            return d;
    }
    return nullptr;
}

// A new record {key, length} at the data end; the caller checked the room.
unsigned DataHandler::Append(unsigned key, const unsigned char* data, unsigned length)
{
    // The old end mark's place becomes the new descriptor and the place below it the new end mark,
    // so the caller must also have made sure that an end mark exists.
    KeyDescriptor* end = FindNewEntry();
    const std::uint32_t dataEnd = DataEnd();
    *end = KeyDescriptor{key, length, dataEnd};
    *(end - 1) = KeyDescriptor{0, 0, 0};
    // The free space pays for the data and for one more descriptor.
    SetTrailer(FreeSpace() - length - Place, dataEnd + length);
    if (data != nullptr)
        std::memcpy(m_buffer + dataEnd, data, length);
    return dataEnd;
}

unsigned DataHandler::AddData(unsigned key, const unsigned char* data, unsigned length, bool replace)
{
    // Clearing the cursor first gives it capacity 0, so a WriteData after a refused call copies
    // nothing.
    SetWriteCursor(0, 0, 0);
    // The sum is made in 64 bits, since a length near the 32-bit limit would wrap and pass. A
    // descriptor is counted here even when the key already has one.
    if (key == 0 || length == 0 || static_cast<unsigned long long>(length) + Place > FreeSpace())
        return Failure;
    KeyDescriptor* end = FindNewEntry();
    if (end == nullptr)
        return Failure;
    // The room really left between the data end and the end mark, whatever the
    // trailer says: a record that would reach the descriptors is refused.
    const long long room = reinterpret_cast<unsigned char*>(end) - m_buffer - static_cast<long long>(DataEnd());
    if (room < 0)
        return Failure;
    // The length is compared with what is left after the offset, so a damaged descriptor cannot
    // pass through an overflowing sum.
    KeyDescriptor* found = FindKey(key);
    if (found != nullptr && (found->offset > DataEnd() || found->length > DataEnd() - found->offset))
        return Failure;
    unsigned result = Failure;
    if (found == nullptr) {
        // The extra 12 bytes are for the end mark, which moves down one place into this room.
        if (static_cast<long long>(length) + Place > room)
            return Failure;
        result = Append(key, data, length);
    } else if (found->length == length && data == nullptr && replace) {
        // Reserving the same length again moves nothing: the old bytes stay until WriteData
        // overwrites them from the record's start.
        SetWriteCursor(found->offset, 0, length);
        return found->offset;
    } else if (found->offset + static_cast<unsigned long long>(found->length) == DataEnd() && found == end + 1) {
        // The last record: it grows or shrinks in place.
        if (replace) {
            // Only growth needs room; a shorter record always fits where it is.
            if (length > found->length && static_cast<long long>(length - found->length) > room)
                return Failure;
            SetTrailer(FreeSpace() + found->length - length, found->offset + length);
            found->length = length;
            result = found->offset;
        } else {
            if (static_cast<long long>(length) > room)
                return Failure;
            // The new bytes start at the record's old end: a record at 40 of length 10 returns 50.
            result = found->offset + found->length;
            found->length += length;
            SetTrailer(FreeSpace() - length, DataEnd() + length);
        }
        if (data != nullptr)
            std::memcpy(m_buffer + result, data, length);
    } else if (replace) {
        // Removing the old record frees its bytes and its descriptor, so both count as room. The
        // test comes before the removal so that a refusal leaves the old record intact.
        if (static_cast<long long>(length) + Place > room + found->length + Place)
            return Failure;
        RemoveData(found);
        // The replaced record becomes the last one. Append looks up the end mark again, as the
        // removal has moved it.
        result = Append(key, data, length);
    } else {
        // A middle record grows: its bytes go to the end (the blocks after it
        // move down) and the new bytes follow them. Nothing is copied twice and
        // the descriptors are never reached.
        if (static_cast<long long>(length) > room)
            return Failure;
        // With records A, B and C of 10, 20 and 30 bytes, adding 5 to A rotates B to 0, C to 20
        // and A to 50. A's new bytes go to 60 and its descriptor becomes length 15, offset 50.
        const std::uint32_t oldLength = found->length;
        const std::uint32_t dataEnd = DataEnd();
        std::rotate(m_buffer + found->offset, m_buffer + found->offset + oldLength, m_buffer + dataEnd);
        for (KeyDescriptor* d = found - 1; d->key != 0; --d)
            d->offset -= oldLength;
        // Its descriptor moves to the last place.
        KeyDescriptor moved{key, oldLength + length, dataEnd - oldLength};
        // The later descriptors and the end mark move up over the record's old place, which frees
        // the lowest used place for its new descriptor. The number of descriptors stays the same,
        // so the free space drops by the added length alone.
        std::memmove(end + 1, end, reinterpret_cast<unsigned char*>(found) - reinterpret_cast<unsigned char*>(end));
        *(end + 1) = moved;
        *end = KeyDescriptor{0, 0, 0};
        SetTrailer(FreeSpace() - length, dataEnd + length);
        result = dataEnd;
        if (data != nullptr)
            std::memcpy(m_buffer + result, data, length);
    }
    // With data given, the cursor is already full and WriteData adds nothing; without data, it
    // stands at the start with the whole length to fill.
    const unsigned written = data != nullptr ? length : 0;
    SetWriteCursor(result + written, written, length);
    return result;
}

int DataHandler::WriteData(const unsigned char* data, unsigned length)
{
    // With a capacity of 10, two writes of 6 bytes copy 6 and then 4.
    const unsigned n = std::min(length, m_capacity - m_written);
    if (data != nullptr && n != 0 && m_writePosition <= m_size && n <= m_size - m_writePosition) {
        std::memcpy(m_buffer + m_writePosition, data, n);
        m_writePosition += n;
        m_written += n;
    }
    return static_cast<int>(m_writePosition);
}

int DataHandler::ReadData(unsigned char* data, unsigned length)
{
    if (data == nullptr)
        return 0;
    if (m_readPosition < m_size) {
        const unsigned n = std::min(length, m_size - m_readPosition);
        std::memcpy(data, m_buffer + m_readPosition, n);
    }
    // The position advances by the length asked even when fewer bytes were copied. In a 100-byte
    // buffer at position 96, a read of 8 copies 4, returns 8 and leaves position 104, from where
    // later reads copy nothing.
    m_readPosition += length;
    return static_cast<int>(length);
}

int DataHandler::GetData(unsigned key, unsigned char* data, unsigned length)
{
    if (data == nullptr || length == 0)
        return 0;
    const KeyDescriptor* d = FindKey(key);
    if (d == nullptr)
        return 0;
    unsigned n = std::min(length, d->length);
    if (d->offset >= m_size)
        n = 0;
    else
        n = std::min(n, m_size - d->offset);
    std::memcpy(data, m_buffer + d->offset, n);
    // The result is 1 even if the record was shorter than asked; GetDataInfo tells the real
    // length.
    return 1;
}

int DataHandler::GetDataInfo(unsigned key, unsigned& offset, unsigned& length)
{
    const KeyDescriptor* d = FindKey(key);
    if (d == nullptr) {
        offset = Failure;
        length = 0;
        m_readPosition = 0;
        return 0;
    }
    offset = d->offset;
    length = d->length;
    m_readPosition = d->offset;
    return 1;
}

int DataHandler::RemoveData(unsigned key)
{
    return RemoveData(FindKey(key));
}

int DataHandler::RemoveData(KeyDescriptor* descriptor)
{
    if (descriptor == nullptr || descriptor->key == 0)
        return 0;
    const auto* place = reinterpret_cast<unsigned char*>(descriptor);
    // The pointer must be on a descriptor place: inside the buffer, no higher than the first
    // descriptor and a multiple of 12 bytes from the top.
    if (place < m_buffer || place > m_buffer + m_size - 2 * Place || (m_buffer + m_size - place) % Place != 0)
        return 0;
    KeyDescriptor* end = FindNewEntry();
    if (end == nullptr || end >= descriptor)
        return 0;
    const std::uint32_t offset = descriptor->offset;
    const std::uint32_t length = descriptor->length;
    const std::uint32_t dataEnd = DataEnd();
    if (offset > dataEnd || length > dataEnd - offset)
        return 0;
    // The last record needs no move: its own descriptor turns into the end mark and the data end
    // falls back to its offset.
    if (descriptor == end + 1) {
        *descriptor = KeyDescriptor{0, 0, 0};
        SetTrailer(FreeSpace() + length + Place, offset);
        return 1;
    }
    std::memmove(m_buffer + offset, m_buffer + offset + length, dataEnd - offset - length);
    // The offsets are corrected before the descriptors move, while `descriptor - 1` is still the
    // next record.
    for (KeyDescriptor* d = descriptor - 1; d > end; --d)
        d->offset -= length;
    // The later descriptors and the end mark move up one place.
    std::memmove(end + 1, end, reinterpret_cast<unsigned char*>(descriptor) - reinterpret_cast<unsigned char*>(end));
    *end = KeyDescriptor{0, 0, 0};
    SetTrailer(FreeSpace() + length + Place, dataEnd - length);
    return 1;
}

const char* DataHandler::CheckLoaded() const
{
    if (Signature() != SignatureValue)
        return "Signature not found";
    const unsigned long long size = m_size;
    // The sums are made in 64 bits so that damaged words cannot wrap round and pass the
    // comparisons.
    const unsigned long long dataEnd = DataEnd();
    if (dataEnd + 2 * Place > size)
        return "Data end beyond the descriptors";
    const unsigned places = m_size / Place - 1;
    unsigned long long expected = 0;
    unsigned count = 0;
    for (;; ++count) {
        if (count >= places)
            return "No end mark";
        const KeyDescriptor* d = Descriptor(count);
        const unsigned long long at = reinterpret_cast<const unsigned char*>(d) - m_buffer;
        // Each place is checked against the data end before it is read as a descriptor, so record
        // bytes are not taken for one.
        if (at < dataEnd)
            return "Descriptors overlap the data";
        if (d->key == 0) {
            if (d->length != 0 || d->offset != 0)
                return "Descriptor with key 0";
            break;
        }
        // The running sum of the lengths must equal each offset: after records of 10 and 20 bytes
        // the next must start at 30.
        if (d->offset != expected)
            return "Records not contiguous";
        expected += d->length;
        if (expected > dataEnd)
            return "Record beyond the data end";
    }
    if (expected != dataEnd)
        return "Data end does not follow the records";
    // This comes last because it needs the number of records counted above.
    if (FreeSpace() != size - dataEnd - Place * (count + 2ULL))
        return "Free space does not match";
    return nullptr;
}

} // namespace QRV::Tavrolix::DataBackup
