#pragma once
// The storage controller's side of its command-block window in the shared
// RAM (0x31E4 to 0x33E3): when the PC writes 0x55 at 0x31E8, the 256 bytes of
// the controller's area at the offset the PC put at 0x31E4 (16 bits, the
// PC's byte order) are copied to 0x32E4 and 0xAA is written at 0x31E8. A
// silent controller never answers. The bytes before 0x31E4 (the supervision
// block's) are never touched.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sim {

class StorageCommandBlocks {
public:
    static constexpr std::size_t Offset = 0x31E4, Flag = 0x31E8, Data = 0x32E4, Bytes = 256;
    static constexpr std::size_t AreaSize = 1024;

    // Over a shared RAM window of at least 0x33E4 bytes.
    explicit StorageCommandBlocks(std::uint8_t* window);

    // The controller's area: four command blocks of 128 bytes, then its
    // debug bytes.
    void SetArea(const std::vector<std::uint8_t>& area);
    void SetSilent(bool silent) { m_silent = silent; }
    // Answers a pending request; true when it did.
    bool Poll();
    // The offsets asked so far.
    const std::vector<std::uint16_t>& Requests() const { return m_requests; }

private:
    std::uint8_t* m_window;
    std::vector<std::uint8_t> m_area = std::vector<std::uint8_t>(AreaSize, 0);
    std::vector<std::uint16_t> m_requests;
    bool m_silent = false;
};

} // namespace Sim
