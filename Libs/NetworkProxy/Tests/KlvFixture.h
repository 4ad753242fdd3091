/*
 * Writes and rearranges streams of items, each a 32-bit key, a 32-bit length and that many payload
 * bytes, with the numbers in a chosen byte order. Klv appends to one growing byte vector and
 * returns itself, so calls chain in stream order. An inner stream is built in its own Klv and
 * copied in as a payload, so it must be complete and use the same order before it is nested.
 * CheckRoundTrip takes real encodings from Encode, rearranges them with SplitItems and reads them
 * back through Decode.
 */
#pragma once
// Builds KLV byte streams by hand, in either byte order, and checks a record's
// round trip: written order, items reversed, an unknown item in front, and a
// duplicate of every key (the first occurrence wins).
#include <QRV/Generic/Endianness.h>
#include <QRV/Generic/Hash.h>
#include <QRV/Generic/Serialization/Binary.h>
#include <QRV/Generic/Serialization/KLV.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KlvTest {

using QRV::Generic::Endianness::endian;
inline constexpr endian Orders[] = {QRV::Generic::Endianness::little, QRV::Generic::Endianness::big};

inline const char* OrderName(endian e) { return e == QRV::Generic::Endianness::big ? "big" : "little"; }

class Klv {
public:
    explicit Klv(endian order = QRV::Generic::Endianness::little) : m_order(order) {}

    template <typename T>
    Klv& Raw(T value)
    {
        // Converts a copy before its bytes are taken: a 32-bit 5 is stored as 05 00 00 00 in
        // little order and as 00 00 00 05 in big.
        const T v = QRV::Generic::Serialization::Detail::ToOrder(value, m_order);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        m_bytes.insert(m_bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Does not check that the announced bytes follow, which lets a test write an item whose length
    // runs past the end.
    Klv& Header(std::uint32_t key, std::uint32_t length) { return Raw(key).Raw(length); }
    Klv& Bytes(std::uint32_t key, const void* data, std::uint32_t length)
    {
        Header(key, length);
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + length);
        return *this;
    }
    Klv& Text(std::uint32_t key, const std::string& text)
    {
        return Bytes(key, text.data(), static_cast<std::uint32_t>(text.size()));
    }
    template <typename T>
    Klv& Scalar(std::uint32_t key, T value)
    {
        return Header(key, sizeof(T)).Raw(value);
    }
    Klv& Nested(std::uint32_t key, const Klv& inner)
    {
        // The inner bytes go in as they are, without conversion. The inner object must be another
        // one, because writing the header may move this object's bytes.
        return Bytes(key, inner.m_bytes.data(), static_cast<std::uint32_t>(inner.m_bytes.size()));
    }
    // Adds bytes without a header, so items encoded elsewhere join the stream at the current
    // level.
    Klv& Append(const std::vector<std::uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A collection's count item and, for each listed index, entry i.
    Klv& Count(std::uint32_t collection, std::uint32_t count)
    {
        return Scalar(QRV::Generic::Serialization::Detail::CollectionCountKey(collection), count);
    }
    // The index starts at 1 and goes into the key. Entries may be left out or written in any
    // order.
    Klv& Entry(std::uint32_t collection, std::uint32_t index, const Klv& inner)
    {
        return Nested(QRV::Generic::Serialization::Detail::CollectionElementKey(collection, index), inner);
    }

    const std::vector<std::uint8_t>& Get() const { return m_bytes; }
    endian Order() const { return m_order; }

private:
    endian m_order;
    std::vector<std::uint8_t> m_bytes;
};

template <typename T>
std::vector<std::uint8_t> Encode(const T& record, endian order)
{
    std::vector<std::uint8_t> bytes;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(record.ToKLV(bytes, order));
    return bytes;
}

template <typename T>
bool Decode(T& record, const std::vector<std::uint8_t>& bytes, endian order)
{
    return record.FromKLV(bytes.data(), static_cast<std::uint32_t>(bytes.size()), order);
}

// The top-level items of an encoding, each with its header.
inline std::vector<std::vector<std::uint8_t>> SplitItems(const std::vector<std::uint8_t>& bytes, endian order)
{
    std::vector<std::vector<std::uint8_t>> items;
    std::size_t at = 0;
    // Stops when fewer than 8 bytes, one header, remain. The lengths are taken as correct, so pass
    // complete encodings: an item with 5 payload bytes at 0 ends at 13.
    while (at + 8 <= bytes.size()) {
        std::uint32_t length;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        length = QRV::Generic::Serialization::Detail::ToOrder(length, order);
        const std::size_t end = at + 8 + length;
        items.emplace_back(bytes.begin() + at, bytes.begin() + end);
        at = end;
    }
    return items;
}

// `sample` differs from `other` in every field.
template <typename T>
void CheckRoundTrip(const T& sample, const T& other)
{
    // If the two were equal, the last check below could not tell which occurrence was read.
    ASSERT_FALSE(sample == other);
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        const auto bytes = Encode(sample, order);
        T back;
        EXPECT_TRUE(Decode(back, bytes, order));
        EXPECT_TRUE(back == sample);

        // Reversal puts a collection's entries before its count, so decoding must find items by
        // key and not by position.
        auto items = SplitItems(bytes, order);
        std::vector<std::uint8_t> reversed;
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            reversed.insert(reversed.end(), it->begin(), it->end());
        T fromReversed;
        EXPECT_TRUE(Decode(fromReversed, reversed, order));
        EXPECT_TRUE(fromReversed == sample);

        Klv unknown(order);
        // The extra item takes 16 bytes, 8 of header and 8 of text, and shifts everything after
        // it.
        unknown.Text(0x0BADC0DE, "not ours").Append(bytes);
        T fromUnknown;
        EXPECT_TRUE(Decode(fromUnknown, unknown.Get(), order));
        EXPECT_TRUE(fromUnknown == sample);

        // Every key twice: the first occurrence counts.
        auto twice = bytes;
        const auto second = Encode(other, order);
        twice.insert(twice.end(), second.begin(), second.end());
        T fromTwice;
        EXPECT_TRUE(Decode(fromTwice, twice, order));
        EXPECT_TRUE(fromTwice == sample);
    }
}

} // namespace KlvTest
