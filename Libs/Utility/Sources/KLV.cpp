/*
 * Stores records as a sequence of items, each a 32-bit key, a 32-bit length and that many value
 * bytes. An object's WriteKLV adds its items through a KLVWriter, and its ReadKLV asks a KLVReader
 * for them by key, so the reading order need not follow the writing order. A nested record is
 * simply an item whose value is another such sequence. Both sides must use the same byte order,
 * since nothing written here records it.
 */
#include <QRV/Generic/Serialization/KLV.h>

#include <cstring>
#include <string>

namespace QRV::Generic::Serialization {

IKLVReadable::~IKLVReadable() = default;
IKLVWritable::~IKLVWritable() = default;
IBuffer::~IBuffer() = default;
IKLVSerializable::~IKLVSerializable() = default;

// The count and the elements of a collection are separate items whose keys are hashes of text: key
// 16 uses "16_Count", "16_0", "16_1" and so on. Changing this text makes collections in existing
// streams unreadable.
std::uint32_t Detail::CollectionCountKey(NumericKey key)
{
    return Hash::Crc32_Runtime(std::to_string(key.value) + "_Count");
}

std::uint32_t Detail::CollectionElementKey(NumericKey key, std::uint32_t index)
{
    return Hash::Crc32_Runtime(std::to_string(key.value) + "_" + std::to_string(index));
}

bool IKLVSerializable::ToKLV(Memory::IWritable& frame, Endianness::endian order) const
{
    KLVWriter writer(frame, order);
    return WriteKLV(writer);
}

bool IKLVSerializable::ToKLV(std::vector<std::uint8_t>& bytes, Endianness::endian order) const
{
    Memory::VectorFrameImpl frame(&bytes);
    return ToKLV(frame, order);
}

Buffer::Vector<unsigned char> IKLVSerializable::ToKLV(Endianness::endian order) const
{
    Buffer::Vector<unsigned char> buffer;
    // A failed write can leave a partial record behind, so the buffer is emptied; callers see
    // failure as an empty result.
    if (!ToKLV(buffer.Bytes(), order))
        buffer.Bytes().clear();
    return buffer;
}

bool IKLVSerializable::FromKLV(const void* data, std::uint32_t size, Endianness::endian order)
{
    KLVReader reader(order);
    reader.FromStream(data, size);
    return ReadKLV(reader);
}

bool IKLVSerializable::FromKLV(const IBuffer& buffer, Endianness::endian order)
{
    return FromKLV(buffer.data(), buffer.size(), order);
}


// ---------------------------------------------------------------- writer

bool KLVWriter::AddBytes(NumericKey key, const void* data, std::uint32_t length)
{
    if (!Header(key, length))
        return false;
    // An empty value is a header with length 0, and data is then not looked at.
    return length == 0 || m_writer.WriteRaw(data, length);
}

bool KLVWriter::AddItem(NumericKey key, const IKLVWritable& nested)
{
    if (!m_writer.Write(key.value))
        return false;
    // The nested size is unknown until it has been written, so a zero length is put down first and
    // patched afterwards. With lengthAt = 4 and 12 nested bytes, end is 20 and 20 - 4 - 4 gives
    // 12. The index must go back to end, or the next item would overwrite the nested one.
    const std::uint32_t lengthAt = m_writer.GetIdx();
    if (!m_writer.Write(std::uint32_t(0)))
        return false;
    if (!nested.WriteKLV(*this))
        return false;
    const std::uint32_t end = m_writer.GetIdx();
    m_writer.SetIdx(lengthAt);
    const bool patched = m_writer.Write(end - lengthAt - 4);
    m_writer.SetIdx(end);
    return patched;
}

// ---------------------------------------------------------------- reader

bool KLVReader::FindKey(NumericKey key) const noexcept
{
    const std::uint8_t* b = m_reader.GetBuffer();
    const std::uint64_t size = m_reader.GetSize();
    if (b == nullptr)
        return false;
    // The key as it appears in the stream, so each header is compared unconverted.
    const std::uint32_t wanted = Detail::ToOrder(key.value, GetEndianness());
    // 64 bits keep a huge length from wrapping: 8 + 0xFFFFFFFC would be 4 in 32 bits and send the
    // scan backwards.
    std::uint64_t offset = 0;
    while (offset + 4 <= size) {
        std::uint32_t k;
        std::memcpy(&k, b + offset, 4);
        if (k == wanted)
            return m_reader.SetPos(static_cast<std::uint32_t>(offset + 4));
        if (offset + 8 > size)
            return false;
        std::uint32_t length;
        std::memcpy(&length, b + offset + 4, 4);
        offset += 8 + std::uint64_t(Detail::ToOrder(length, GetEndianness()));
        if (offset > size)
            return false;
    }
    return false;
}

bool KLVReader::ReadItem(NumericKey key, bool& value) const noexcept
{
    std::uint32_t length;
    if (!FindLength(key, length) || length != 1)
        return false;
    return m_reader.Read(value);
}

bool KLVReader::ReadItem(NumericKey key, std::vector<std::uint8_t>& bytes) const
{
    std::uint32_t length;
    if (!FindLength(key, length))
        return false;
    if (length == 0) {
        bytes.clear();
        return true;
    }
    // The declared length comes from the stream and may exceed what is left, so it is checked
    // before the pointer range is formed.
    if (m_reader.Remaining() < length)
        return false;
    const std::uint8_t* p = m_reader.GetBuffer() + m_reader.GetPos();
    bytes.assign(p, p + length);
    return true;
}

bool KLVReader::ReadItem(NumericKey key, IKLVReadable& nested) const
{
    std::uint32_t length;
    if (!FindLength(key, length))
        return false;
    if (m_reader.Remaining() < length)
        return false;
    // The inner reader sees only the bytes of this value, so lookups cannot run on into the items
    // after it. It keeps the byte order and the outermost reader as its root.
    KLVReader inner(GetEndianness());
    inner.m_root = &Root();
    inner.FromStream(m_reader.GetBuffer() + m_reader.GetPos(), length);
    return nested.ReadKLV(inner);
}

} // namespace QRV::Generic::Serialization

namespace QRV::Generic::Memory {
bool IWritable::Add(const Serialization::IKLVWritable& object, Endianness::endian order)
{
    Serialization::KLVWriter writer(*this, order);
    return object.WriteKLV(writer);
}
} // namespace QRV::Generic::Memory
