#pragma once
// Shared property of the record fuzz targets: reading arbitrary bytes never
// crashes or reads past them, and a record that reads true writes bytes that
// read back to an equal record.
#include <QRV/Generic/Endianness.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace FuzzRecords {

template <typename T>
void Check(const std::uint8_t* data, std::size_t size, QRV::Generic::Endianness::endian order)
{
    // An exact copy, so that any read past the input lands outside the allocation.
    std::vector<std::uint8_t> copy(data, data + size);
    T record;
    if (!record.FromKLV(copy.data(), static_cast<std::uint32_t>(copy.size()), order))
        return;
    std::vector<std::uint8_t> bytes;
    if (!record.ToKLV(bytes, order))
        std::abort();
    T back;
    if (!back.FromKLV(bytes.data(), static_cast<std::uint32_t>(bytes.size()), order) || !(back == record))
        std::abort();
}

template <typename T>
void CheckBothOrders(const std::uint8_t* data, std::size_t size)
{
    Check<T>(data, size, QRV::Generic::Endianness::little);
    Check<T>(data, size, QRV::Generic::Endianness::big);
}

} // namespace FuzzRecords
