#pragma once
// Key-length-value form of the storage unit's records.
//
// A record is a flat run of items: a 32-bit key (the CRC-32 of the field's
// name), a 32-bit length and the value. Lists take a count item "<Name>_Count"
// and then one item per element, "<Name>_1", "<Name>_2", ... Every stream the
// client builds is little-endian, nested values included. Reads never throw on
// malformed bytes: they report false.
#include <QRV/Generic/Endianness.h>
#include <QRV/Generic/Hash.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace QRV::STRV::Helpers {

using Bytes = std::vector<std::uint8_t>;

// A growable byte buffer with a read/write position and a byte order. Reads are
// const and move the (mutable) position.
class BinarySerializer {
public:
    explicit BinarySerializer(Generic::Endianness::endian order = Generic::Endianness::little) : m_order(order) {}
    virtual ~BinarySerializer() = default;

    template <typename T>
        requires(std::unsigned_integral<T> && !std::same_as<T, bool>)
    bool Write(T value)
    {
        std::uint8_t b[sizeof(T)];
        for (unsigned i = 0; i < sizeof(T); ++i) {
            const unsigned shift = IsBig() ? 8u * (sizeof(T) - 1 - i) : 8u * i;
            b[i] = static_cast<std::uint8_t>(value >> shift);
        }
        Put(b, sizeof(T));
        return true;
    }
    bool Write(bool value)
    {
        const std::uint8_t b = value ? 1 : 0;
        Put(&b, 1);
        return true;
    }
    // The size as a u32, then the bytes.
    bool Write(const void* data, std::uint32_t size);
    bool Write(const std::string& text) { return Write(text.data(), static_cast<std::uint32_t>(text.size())); }
    bool Write(const Bytes& bytes) { return Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())); }

    template <typename T>
        requires(std::unsigned_integral<T> && !std::same_as<T, bool>)
    bool Read(T& value) const
    {
        if (Remaining() < sizeof(T))
            return false;
        const std::uint8_t* p = m_stream.data() + m_pos;
        T v = 0;
        for (unsigned i = 0; i < sizeof(T); ++i) {
            const unsigned shift = IsBig() ? 8u * (sizeof(T) - 1 - i) : 8u * i;
            v = static_cast<T>(v | (static_cast<T>(p[i]) << shift));
        }
        m_pos += sizeof(T);
        value = v;
        return true;
    }
    bool Read(bool& value) const;
    // A u32 length L, then L bytes into the buffer; false when L is above the
    // capacity given in size or runs past the end. On success size becomes L.
    bool Read(void* buffer, std::uint32_t& size) const;
    // A u32 length, then that many bytes; the target is left as it was on false.
    bool Read(std::string& text) const;
    bool Read(Bytes& bytes) const;

    // False, position unchanged, unless pos is below the stream size.
    bool Seek(std::uint32_t pos) const;
    std::uint32_t GetPos() const { return m_pos; }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_stream.size()); }
    Generic::Endianness::endian GetEndianness() const { return m_order; }
    void SetEndianness(Generic::Endianness::endian order) { m_order = order; }

    void Clear();
    // Takes a copy (or the bytes) and rewinds. Streams longer than 2 GiB - 1 are
    // refused (offsets are reported as int).
    bool FromStream(const Bytes& bytes);
    bool FromStream(Bytes&& bytes);
    Bytes ToStream() const { return m_stream; }
    Bytes MoveStream();
    const Bytes& GetStream() const { return m_stream; }

private:
    bool IsBig() const { return m_order == Generic::Endianness::big; }
    std::uint32_t Remaining() const { return m_pos < m_stream.size() ? GetSize() - m_pos : 0; }
    void Put(const void* data, std::uint32_t size);
    template <typename C>
    bool ReadWithSize(C& out) const;

    Bytes m_stream;
    mutable std::uint32_t m_pos = 0;
    Generic::Endianness::endian m_order;
};

// A field key and, for keys made from a literal, the name it was hashed from.
class Key {
public:
    // From a literal: the key is the CRC-32 of the name, computed when built.
    template <std::size_t N>
    consteval Key(const char (&name)[N]) : m_name(name), m_key(Generic::Hash::Crc32(std::string_view(name, N - 1)))
    {
    }
    // A bare number: lists under it take the decimal text of the number.
    constexpr explicit Key(std::uint32_t key) : m_name(nullptr), m_key(key) {}

    constexpr std::uint32_t GetKey() const { return m_key; }
    constexpr operator std::uint32_t() const { return m_key; }
    const char* GetName() const { return m_name; }
    std::string ToString() const;

private:
    const char* m_name;
    std::uint32_t m_key;
};

// The byte block handed to and received from the command channel.
class SerializedStream {
public:
    SerializedStream() = default;
    SerializedStream(const void* data, std::uint32_t size);
    explicit SerializedStream(const std::string& text) : m_bytes(text.begin(), text.end()) {}
    explicit SerializedStream(Bytes bytes) : m_bytes(std::move(bytes)) {}

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    std::string ToString() const { return std::string(m_bytes.begin(), m_bytes.end()); }
    const Bytes& ToVector() const { return m_bytes; }

    bool operator==(const SerializedStream& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const SerializedStream& other) const { return !(*this == other); }

    void Append(const std::string& text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    void Append(const Bytes& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // Appends the other stream to this one and returns this one.
    SerializedStream& operator+(const SerializedStream& other)
    {
        Append(other.m_bytes);
        return *this;
    }

private:
    Bytes m_bytes;
};

// Every record and command argument of the storage client.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual SerializedStream Serialize() const = 0;
    virtual bool Deserialize(const SerializedStream& stream) = 0;
    virtual void Clear() = 0;
};

template <typename T>
class ISerializableWithParams;

namespace Detail {
template <typename T>
concept Record = std::derived_from<T, ISerializableWithParams<T>>;
template <typename T>
concept Scalar = std::same_as<T, bool> || std::same_as<T, std::uint8_t> || std::same_as<T, std::uint32_t> ||
                 std::same_as<T, std::uint64_t>;
} // namespace Detail

// KLV items on one BinarySerializer.
class KLVSerializer {
public:
    explicit KLVSerializer(Generic::Endianness::endian order = Generic::Endianness::little) : m_bin(order) {}

    bool FromStream(const Bytes& bytes)
    {
        Invalidate();
        return m_bin.FromStream(bytes);
    }
    bool FromStream(Bytes&& bytes)
    {
        Invalidate();
        return m_bin.FromStream(std::move(bytes));
    }
    Bytes ToStream() const { return m_bin.ToStream(); }
    Bytes MoveStream()
    {
        Invalidate();
        return m_bin.MoveStream();
    }
    const Bytes& GetStream() const { return m_bin.GetStream(); }
    void Clear()
    {
        Invalidate();
        m_bin.Clear();
    }
    Generic::Endianness::endian GetEndianness() const { return m_bin.GetEndianness(); }
    void SetEndianness(Generic::Endianness::endian order)
    {
        Invalidate();
        m_bin.SetEndianness(order);
    }

    // Offset of the first item with this key, or -1; on success the position is
    // on the item's length. Items are found as a scan from the start finds
    // them, and a scan never wraps: a length running past the end hides
    // whatever follows it. The items are walked once per stream; a stream of
    // many items is then searched through a sorted index of its keys, so a
    // whole decode stays near one pass whatever the reply holds.
    int Find(std::uint32_t key) const;

    // --- writing (never fails) ---
    template <Detail::Scalar T>
    bool AddItem(const Key& key, const T& value)
    {
        Invalidate();
        m_bin.Write(key.GetKey());
        m_bin.Write(static_cast<std::uint32_t>(sizeof(T)));
        return m_bin.Write(value);
    }
    // A signed 32-bit field goes out as its unsigned bits.
    bool AddItem(const Key& key, const std::int32_t& value) { return AddItem(key, static_cast<std::uint32_t>(value)); }
    bool AddItem(const Key& key, const std::string& text)
    {
        Invalidate();
        m_bin.Write(key.GetKey());
        return m_bin.Write(text);
    }
    bool AddItemSpecialized(const Key& key, const Bytes& bytes)
    {
        Invalidate();
        m_bin.Write(key.GetKey());
        return m_bin.Write(bytes);
    }
    // A nested record: its own stream, built by a fresh little-endian serializer.
    template <typename T>
    bool AddItemSpecialized(const Key& key, const ISerializableWithParams<T>& record);
    // A list: the count item, then the elements numbered from 1.
    template <typename T>
        requires(!std::same_as<T, std::uint8_t>)
    bool AddItemSpecialized(const Key& key, const std::vector<T>& list);

    // --- reading (false on a missing or malformed item; never throws) ---
    template <Detail::Scalar T>
    bool ReadItemGeneric(std::uint32_t key, T& value, bool checkSize = true) const
    {
        if (Find(key) < 0)
            return false;
        std::uint32_t length = 0;
        if (!m_bin.Read(length) || (checkSize && length != sizeof(T)))
            return false;
        if constexpr (std::same_as<T, bool>) {
            std::uint8_t b = 0;
            if (!m_bin.Read(b))
                return false;
            value = b != 0;
            return true;
        } else {
            return m_bin.Read(value);
        }
    }
    bool ReadItemGeneric(std::uint32_t key, std::int32_t& value) const
    {
        std::uint32_t u = 0;
        if (!ReadItemGeneric(key, u))
            return false;
        value = static_cast<std::int32_t>(u);
        return true;
    }
    bool ReadItem(std::uint32_t key, std::string& text) const { return Find(key) >= 0 && m_bin.Read(text); }
    bool ReadItemSpecialized(std::uint32_t key, Bytes& bytes) const { return Find(key) >= 0 && m_bin.Read(bytes); }
    template <typename T>
    bool ReadItemSpecialized(std::uint32_t key, ISerializableWithParams<T>& record) const;
    template <typename T>
        requires(!std::same_as<T, std::uint8_t>)
    bool ReadItemSpecialized(const Key& key, std::vector<T>& list) const;

private:
    static std::uint32_t CountKey(const std::string& name) { return Generic::Hash::Crc32_Runtime(name + "_Count"); }
    static std::uint32_t ElementKey(const std::string& name, std::uint32_t index);

    // Streams of up to this many items are scanned; longer ones indexed.
    static constexpr std::uint32_t kScannedItems = 16;
    enum class Lookup : std::uint8_t { unknown, scan, index };
    void Invalidate() { m_lookup = Lookup::unknown; }
    void Walk() const;
    int Scan(std::uint32_t key) const;
    int Found(std::uint64_t offset) const;

    BinarySerializer m_bin;
    // (key << 32 | offset) of every item, sorted: the first item of a key is
    // the lowest entry of that key.
    mutable std::vector<std::uint64_t> m_index;
    mutable Lookup m_lookup = Lookup::unknown;
};

// Serialize / Deserialize for a record class T that supplies
//   void DoSerialize(KLVSerializer&) const;   its items in field order
//   bool DoDeserialize(const KLVSerializer&); every field read (true only if all were)
//   void Clear();                             every field at its cleared value
// A read is all or nothing: a record that fails to read is left cleared.
template <typename T>
class ISerializableWithParams : public ISerializable {
public:
    SerializedStream Serialize() const override { return SerializedStream(ToKLV()); }
    Bytes ToKLV() const
    {
        KLVSerializer klv;
        Self().DoSerialize(klv);
        return klv.MoveStream();
    }
    bool Deserialize(const SerializedStream& stream) override { return FromKLV(stream.ToVector()); }
    bool FromKLV(const Bytes& bytes) { return FromKLV(Bytes(bytes)); }
    bool FromKLV(Bytes&& bytes)
    {
        Clear();
        KLVSerializer klv;
        bool ok = klv.FromStream(std::move(bytes)) && static_cast<T&>(*this).DoDeserialize(klv);
        if (!ok)
            Clear();
        return ok;
    }

private:
    const T& Self() const { return static_cast<const T&>(*this); }
};

template <typename T>
bool KLVSerializer::AddItemSpecialized(const Key& key, const ISerializableWithParams<T>& record)
{
    return AddItemSpecialized(key, record.ToKLV());
}

template <typename T>
    requires(!std::same_as<T, std::uint8_t>)
bool KLVSerializer::AddItemSpecialized(const Key& key, const std::vector<T>& list)
{
    const std::string name = key.ToString();
    bool ok = AddItem(Key(CountKey(name)), static_cast<std::uint32_t>(list.size()));
    std::uint32_t index = 0;
    for (const T& element : list) {
        const Key elementKey(ElementKey(name, ++index));
        if constexpr (std::same_as<T, bool> || std::same_as<T, std::uint64_t>)
            ok = AddItem(elementKey, element) && ok;
        else
            ok = AddItemSpecialized(elementKey, element) && ok;
    }
    return ok;
}

template <typename T>
bool KLVSerializer::ReadItemSpecialized(std::uint32_t key, ISerializableWithParams<T>& record) const
{
    Bytes bytes;
    return ReadItemSpecialized(key, bytes) && record.FromKLV(std::move(bytes));
}

template <typename T>
    requires(!std::same_as<T, std::uint8_t>)
bool KLVSerializer::ReadItemSpecialized(const Key& key, std::vector<T>& list) const
{
    const std::string name = key.ToString();
    std::uint32_t count = 0;
    const bool haveCount = ReadItemGeneric(CountKey(name), count);
    list.clear();
    if (!haveCount)
        return false;
    // Every element item takes at least 8 bytes: reserve no more than fits.
    list.reserve(std::min<std::uint32_t>(count, static_cast<std::uint32_t>(GetStream().size() / 8)));
    for (std::uint32_t i = 1; i <= count; ++i) {
        const std::uint32_t elementKey = ElementKey(name, i);
        if constexpr (std::same_as<T, bool> || std::same_as<T, std::uint64_t>) {
            T value{};
            if (!ReadItemGeneric(elementKey, value))
                return false;
            list.push_back(value);
        } else {
            T element;
            if (!ReadItemSpecialized(elementKey, element))
                return false;
            list.push_back(std::move(element));
        }
        if (i == UINT32_MAX)
            break;
    }
    return true;
}

// --- size helpers (u32 arithmetic unless said) ---

// Decimal gigabytes, truncated.
constexpr std::uint64_t ConvertBytesToGB(std::uint64_t bytes) { return bytes / 1000000000ull; }
// One data drive's share of a block, rounded up; 0 when raidSize equals raidParity.
std::uint32_t ComputeBlockSlice(std::uint32_t raidSize, std::uint32_t raidParity, std::uint32_t blockSize);
// The share rounded up to a multiple of alignment; 0 when alignment is 0.
std::uint32_t ComputeBlockSlice(std::uint32_t raidSize, std::uint32_t raidParity, std::uint32_t blockSize,
                                std::uint32_t alignment);
// The aligned share times the number of data drives; 0 when alignment is 0.
std::uint32_t ComputeBlockSizeAlignedForTransfer(std::uint32_t raidSize, std::uint32_t raidParity,
                                                 std::uint32_t blockSize, std::uint32_t alignment);

} // namespace QRV::STRV::Helpers
