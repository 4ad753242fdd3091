/*
 * Answers requests left in a window: on finding 0x55 in the flag byte, Poll logs the offset and
 * copies a block from m_area, with zeros past its end.
 */
#include "Sim/StorageCommandBlocks.h"

#include <cstring>

namespace Sim {

StorageCommandBlocks::StorageCommandBlocks(std::uint8_t* window) : m_window(window) {}

void StorageCommandBlocks::SetArea(const std::vector<std::uint8_t>& area)
{
    m_area.assign(AreaSize, 0);
    std::memcpy(m_area.data(), area.data(), area.size() < AreaSize ? area.size() : AreaSize);
}

bool StorageCommandBlocks::Poll()
{
    if (m_window == nullptr || m_silent || m_window[Flag] != 0x55)
        return false;
    std::uint16_t offset = 0;
    std::memcpy(&offset, m_window + Offset, 2);
    m_requests.push_back(offset);
    for (std::size_t i = 0; i < Bytes; ++i) {
        const std::size_t at = offset + i;
        m_window[Data + i] = at < AreaSize ? m_area[at] : 0;
    }
    // Set last, so a requester waiting for 0xAA finds the data written.
    m_window[Flag] = 0xAA;
    return true;
}

} // namespace Sim
