#pragma once
// KLV records: items of (key, length, value) keyed by the CRC-32 of field names.
// Readers find items by key, so items may come in any order and unknown items
// are skipped. Bytes read come from peers: every length and count is checked
// against the bytes present before it is used.
#include <QRV/Generic/Hash.h>
#include <QRV/Generic/Serialization/Binary.h>
#include <QRV/Generic/StackString.h>
#include <QRV/Generic/StrongType.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace QRV::Generic::Serialization {

class KLVReader;
class KLVWriter;

struct NumericKey {
    std::uint32_t value;
    constexpr NumericKey(std::uint32_t v) noexcept : value(v) {}
    static constexpr NumericKey FromName(std::string_view name) noexcept
    {
        return NumericKey(Hash::Crc32_Impl::crc32_constexpr(name));
    }
};

class IKLVReadable {
public:
    virtual ~IKLVReadable();
    virtual bool ReadKLV(const KLVReader& reader) = 0;
};

class IKLVWritable {
public:
    virtual ~IKLVWritable();
    virtual bool WriteKLV(KLVWriter& writer) const = 0;
};

class IBuffer {
public:
    virtual ~IBuffer();
    virtual const std::uint8_t* data() const = 0;
    virtual std::uint32_t size() const = 0;
};

namespace Buffer {
template <typename T>
class Vector : public IBuffer {
public:
    Vector() = default;
    explicit Vector(std::vector<T> bytes) : m_bytes(std::move(bytes)) {}
    const std::uint8_t* data() const override { return reinterpret_cast<const std::uint8_t*>(m_bytes.data()); }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_bytes.size() * sizeof(T)); }
    std::vector<T>& Bytes() noexcept { return m_bytes; }
    const std::vector<T>& Bytes() const noexcept { return m_bytes; }

private:
    std::vector<T> m_bytes;
};
} // namespace Buffer

class IKLVSerializable : public virtual IKLVReadable, public virtual IKLVWritable {
public:
    ~IKLVSerializable() override;

    bool ToKLV(Memory::IWritable& frame, Endianness::endian order = Endianness::little) const;
    bool ToKLV(std::vector<std::uint8_t>& bytes, Endianness::endian order = Endianness::little) const;
    Buffer::Vector<unsigned char> ToKLV(Endianness::endian order = Endianness::little) const;
    bool FromKLV(const void* data, std::uint32_t size, Endianness::endian order = Endianness::little);
    bool FromKLV(const IBuffer& buffer, Endianness::endian order = Endianness::little);
};

namespace Detail {
template <typename T> struct IsStrong : std::false_type {};
template <typename T, typename Tag, typename A> struct IsStrong<StrongType<T, Tag, A>> : std::true_type {};
template <typename T> struct IsDuration : std::false_type {};
template <typename R, typename P> struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};

// Key of a collection's count item and of its element i (from 1).
std::uint32_t CollectionCountKey(NumericKey key);
std::uint32_t CollectionElementKey(NumericKey key, std::uint32_t index);
} // namespace Detail

class KLVWriter {
public:
    KLVWriter(Memory::IWritable& frame, Endianness::endian order = Endianness::little) noexcept
        : m_writer(frame, order), m_frame(&frame) {}

    Endianness::endian GetEndianness() const noexcept { return m_writer.GetEndianness(); }
    std::uint32_t GetIdx() const noexcept { return m_writer.GetIdx(); }
    bool SetIdx(std::uint32_t index) noexcept { return m_writer.SetIdx(index); }
    Memory::IWritable& Frame() const noexcept { return *m_frame; }

    template <Detail::Scalar T>
    bool AddItem(NumericKey key, T value)
    {
        return Header(key, sizeof(T)) && m_writer.Write(value);
    }
    bool AddItem(NumericKey key, bool value) { return Header(key, 1) && m_writer.Write(value); }
    template <typename R, typename P>
    bool AddItem(NumericKey key, std::chrono::duration<R, P> value)
    {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(value).count();
        return AddItem(key, static_cast<std::int64_t>(ns));
    }
    template <typename T, typename Tag, typename A>
    bool AddItem(NumericKey key, const StrongType<T, Tag, A>& value) { return AddItem(key, value.Get()); }
    template <std::uint32_t N>
    bool AddItem(NumericKey key, const stack_string<N>& text) { return AddBytes(key, text.data(), text.size()); }
    bool AddItem(NumericKey key, const std::vector<std::uint8_t>& bytes)
    {
        return AddBytes(key, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    bool AddItem(NumericKey key, const IKLVWritable& nested);
    bool AddBytes(NumericKey key, const void* data, std::uint32_t length);

    // A collection of records: a count item, then element i under its own key.
    template <typename T>
    bool AddItemSpecialized(NumericKey key, const T* first, std::uint32_t count)
    {
        if (!AddItem(NumericKey(Detail::CollectionCountKey(key)), count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            if (!AddItem(NumericKey(Detail::CollectionElementKey(key, i + 1)),
                         static_cast<const IKLVWritable&>(first[i])))
                return false;
        return true;
    }
    template <typename T>
    bool AddItemSpecialized(NumericKey key, const std::vector<T>& elements)
    {
        return AddItemSpecialized(key, elements.data(), static_cast<std::uint32_t>(elements.size()));
    }

private:
    bool Header(NumericKey key, std::uint32_t length) { return m_writer.Write(key.value) && m_writer.Write(length); }

    BinaryWriter m_writer;
    Memory::IWritable* m_frame;
};

class KLVReader {
public:
    explicit KLVReader(Endianness::endian order = Endianness::little) noexcept : m_reader(order) {}

    bool FromStream(const void* data, std::uint32_t size) noexcept { return m_reader.FromStream(data, size); }
    Endianness::endian GetEndianness() const noexcept { return m_reader.GetEndianness(); }
    std::uint32_t GetSize() const noexcept { return m_reader.GetSize(); }
    std::uint32_t GetPos() const noexcept { return m_reader.GetPos(); }
    const std::uint8_t* GetBuffer() const noexcept { return m_reader.GetBuffer(); }
    bool Seek(std::uint32_t position) const noexcept { return m_reader.Seek(position); }
    bool Read(bool& value) const noexcept { return m_reader.Read(value); }

    // Positions the reader on the length field of the first item with the key.
    bool FindKey(NumericKey key) const noexcept;

    // Whether a text item longer than its field was met, by this reader or
    // by the reader of an item nested in it: such a record was not read.
    bool MetTextOverCapacity() const noexcept { return Root().m_textOverCapacity; }

    template <Detail::Scalar T>
    bool ReadItem(NumericKey key, T& value) const noexcept
    {
        std::uint32_t length;
        if (!FindLength(key, length) || length != sizeof(T))
            return false;
        return m_reader.Read(value);
    }
    bool ReadItem(NumericKey key, bool& value) const noexcept;
    template <typename R, typename P>
    bool ReadItem(NumericKey key, std::chrono::duration<R, P>& value) const noexcept
    {
        std::int64_t ns;
        if (!ReadItem(key, ns))
            return false;
        value = std::chrono::duration_cast<std::chrono::duration<R, P>>(std::chrono::nanoseconds(ns));
        return true;
    }
    template <typename T, typename Tag, typename A>
    bool ReadItem(NumericKey key, StrongType<T, Tag, A>& value) const noexcept
    {
        T v;
        if (!ReadItem(key, v))
            return false;
        value = StrongType<T, Tag, A>(v);
        return true;
    }
    // A text longer than the field's capacity fails the item (the field is left empty).
    template <std::uint32_t N>
    bool ReadItem(NumericKey key, stack_string<N>& text) const
    {
        std::uint32_t length;
        if (!FindLength(key, length))
            return false;
        if (length == 0) {
            text.clear();
            return true;
        }
        if (m_reader.Remaining() < length)
            return false;
        text.clear();
        if (length > N) {
            Root().m_textOverCapacity = true;
            return false;
        }
        text.assign(reinterpret_cast<const char*>(m_reader.GetBuffer() + m_reader.GetPos()), length);
        return true;
    }
    bool ReadItem(NumericKey key, std::vector<std::uint8_t>& bytes) const;
    bool ReadItem(NumericKey key, IKLVReadable& nested) const;

    // A collection of records. A count that the buffer cannot hold (every element
    // takes at least 8 bytes) fails the read with the vector left empty.
    template <typename T>
    bool ReadItemSpecialized(NumericKey key, std::vector<T>& elements) const
    {
        elements.clear();
        std::uint32_t count = 0;
        if (!ReadItem(NumericKey(Detail::CollectionCountKey(key)), count))
            return false;
        if (count == 0)
            return true;
        const std::uint32_t size = GetSize();
        const std::uint32_t room = size > 12 ? (size - 12) / 8 : 0;
        if (count > room)
            return false;
        elements.reserve(count);
        bool ok = true;
        for (std::uint32_t i = 1; i <= count; ++i) {
            elements.emplace_back();
            if (!ReadItem(NumericKey(Detail::CollectionElementKey(key, i)),
                          static_cast<IKLVReadable&>(elements.back())))
                ok = false;
        }
        return ok;
    }

private:
    bool FindLength(NumericKey key, std::uint32_t& length) const noexcept
    {
        return FindKey(key) && m_reader.Read(length);
    }
    // The reader of the whole record, which keeps what its nested readers met.
    const KLVReader& Root() const noexcept { return m_root != nullptr ? *m_root : *this; }

    BinaryReader m_reader;
    const KLVReader* m_root = nullptr;
    mutable bool m_textOverCapacity = false;
};

} // namespace QRV::Generic::Serialization
