#pragma once
// What the codec status records share: each record keeps its values in one
// heap block of its own (copied with the record, freed with it), and every
// error counter is kept as the module's raw count, the raw count at the last
// reset and the difference of the two.
#include <cstdint>
#include <memory>

namespace QRV::WZ::Hardware::CodecStatus {

// An error counter of a codec module: raw as last read, reference as it was
// at the last reset (0 before any), current = raw - reference modulo 2^32.
// The module's own counter is never touched by a reset.
struct ResettableCounter {
    std::uint32_t raw = 0;
    std::uint32_t reference = 0;
    std::uint32_t current = 0;

    void Set(std::uint32_t value)
    {
        raw = value;
        current = raw - reference;
    }
    void Reset()
    {
        reference = raw;
        current = 0;
    }
};

// The owned heap block of a record's values: zeroed when made, copied deep.
template <class Values>
class ValueBlock {
public:
    ValueBlock() : m_values(std::make_unique<Values>()) {}
    ValueBlock(const ValueBlock& other) : m_values(std::make_unique<Values>(*other.m_values)) {}
    ValueBlock& operator=(const ValueBlock& other)
    {
        if (this != &other)
            *m_values = *other.m_values;
        return *this;
    }
    ~ValueBlock() = default;

    Values* operator->() { return m_values.get(); }
    const Values* operator->() const { return m_values.get(); }
    Values& operator*() { return *m_values; }
    const Values& operator*() const { return *m_values; }

private:
    std::unique_ptr<Values> m_values;
};

// The number of codec modules a cache holds room for.
constexpr unsigned ModuleCount = 8;

} // namespace QRV::WZ::Hardware::CodecStatus
