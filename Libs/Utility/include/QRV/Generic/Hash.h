#pragma once
// CRC-32 (zlib's), CRC-16 (Modbus), Base64 and the ticket generator.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace QRV::Generic::Hash {

namespace Crc32_Impl {
// The table loop over bytes 0..lastIndex inclusive, from 0xFFFFFFFF, not complemented.
// lastIndex 0xFFFFFFFF stands for no bytes.
std::uint32_t crc32_runtime(const char* data, std::uint32_t lastIndex) noexcept;

// Build-time form of the same checksum, for literal field names.
constexpr std::uint32_t crc32_constexpr(std::string_view text) noexcept
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : text) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace Crc32_Impl

std::uint32_t Crc32_Runtime(const char* text) noexcept;
std::uint32_t Crc32_Runtime(const void* data, std::uint32_t length) noexcept;
std::uint32_t Crc32_Runtime(const std::string& text) noexcept;

// CRC-32 of a literal, computed when the program is built.
consteval std::uint32_t Crc32(std::string_view text) { return Crc32_Impl::crc32_constexpr(text); }

} // namespace QRV::Generic::Hash

namespace QRV::Generic {

std::uint16_t Crc16_Modbus(const std::uint8_t* data, std::uint32_t length) noexcept;

std::string ToBase64(const std::string& bytes);
std::string FromBase64(const std::string& text);

class TicketGenerator {
public:
    TicketGenerator() noexcept : m_next(1) {}
    explicit TicketGenerator(std::uint32_t first) noexcept : m_next(first) {}
    // Never 0 nor 0xFFFFFFFF.
    std::uint32_t Get() noexcept;
    static TicketGenerator& GetUnique();

private:
    std::atomic<std::uint32_t> m_next;
};

} // namespace QRV::Generic
