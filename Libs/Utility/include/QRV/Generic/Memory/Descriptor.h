/*
 * Pairs a read-only address with a 32-bit byte count so that memory can be passed around without
 * copying it. Copying the pair duplicates the address, not the bytes.
 */
#pragma once
// A non-owning view of a byte range.
#include <cstdint>

namespace QRV::Generic::Memory {

class Descriptor {
public:
    Descriptor() noexcept = default;
    // The memory must outlive this object and its copies, as nothing here keeps it alive.
    Descriptor(const void* pointer, std::uint32_t size) noexcept
        : m_pointer(static_cast<const std::uint8_t*>(pointer)), m_size(size) {}

    const std::uint8_t* GetPointer() const noexcept { return m_pointer; }
    std::uint32_t GetSize() const noexcept { return m_size; }

private:
    // The defaults make an empty view, which the frame classes return for a missing fragment.
    const std::uint8_t* m_pointer = nullptr;
    std::uint32_t m_size = 0;
};

bool operator==(const Descriptor& a, const Descriptor& b) noexcept;
bool operator!=(const Descriptor& a, const Descriptor& b) noexcept;
bool operator<(const Descriptor& a, const Descriptor& b) noexcept;
bool operator>(const Descriptor& a, const Descriptor& b) noexcept;
bool operator<=(const Descriptor& a, const Descriptor& b) noexcept;
bool operator>=(const Descriptor& a, const Descriptor& b) noexcept;

} // namespace QRV::Generic::Memory
