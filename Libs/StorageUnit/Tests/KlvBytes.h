/*
 * Builds key-length-value streams and takes them apart again, so that a test can drop, swap or
 * damage a single item. An item is a 4-byte key, a 4-byte length and the value; the key is the
 * CRC-32 of the item's name. Klv appends to one buffer and returns itself, so calls chain.
 * SplitItems, KeyOf and Join work on finished streams, which carry no total length to correct.
 */
#pragma once
// Hand-built key-length-value streams for the record tests.
#include <QRV/Generic/Hash.h>
#include <QRV/STRV/Helpers/Serializer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace StorageTest {

using Bytes = std::vector<std::uint8_t>;

inline void PutU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends items by name, little-endian.
struct Klv {
    Bytes bytes;

    Klv& Raw(std::uint32_t key, const Bytes& value)
    {
        PutU32(bytes, key);
        PutU32(bytes, static_cast<std::uint32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    Klv& Item(const std::string& name, const Bytes& value) { return Raw(QRV::Generic::Hash::Crc32_Runtime(name), value); }
    Klv& U8(const std::string& name, std::uint8_t v) { return Item(name, {v}); }
    Klv& U32(const std::string& name, std::uint32_t v)
    {
        Bytes b;
        PutU32(b, v);
        return Item(name, b);
    }
    Klv& U64(const std::string& name, std::uint64_t v)
    {
        Bytes b;
        // The low half goes first, so 0x100000000 is written as 0, 0, 0, 0, 1, 0, 0, 0.
        PutU32(b, static_cast<std::uint32_t>(v));
        PutU32(b, static_cast<std::uint32_t>(v >> 32));
        return Item(name, b);
    }
    Klv& Text(const std::string& name, const std::string& v) { return Item(name, Bytes(v.begin(), v.end())); }
    Klv& Nested(const std::string& name, const Klv& inner) { return Item(name, inner.bytes); }
};

// The top-level items of a stream (assumed well formed), each with its header.
inline std::vector<Bytes> SplitItems(const Bytes& s)
{
    std::vector<Bytes> items;
    std::size_t o = 0;
    while (o + 8 <= s.size()) {
        // The top byte is made unsigned before the shift, since 0x80 << 24 does not fit an int.
        const std::uint32_t len = s[o + 4] | s[o + 5] << 8 | s[o + 6] << 16 | std::uint32_t(s[o + 7]) << 24;
        items.emplace_back(s.begin() + o, s.begin() + o + 8 + len);
        o += 8 + len;
    }
    return items;
}

inline Bytes Join(const std::vector<Bytes>& items)
{
    Bytes out;
    for (const auto& i : items)
        out.insert(out.end(), i.begin(), i.end());
    return out;
}

inline std::uint32_t KeyOf(const Bytes& item)
{
    return item[0] | item[1] << 8 | item[2] << 16 | std::uint32_t(item[3]) << 24;
}

} // namespace StorageTest
