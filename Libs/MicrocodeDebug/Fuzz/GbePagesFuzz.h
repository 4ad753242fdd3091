#pragma once
// The body of the gigabit pages' fuzz target, also run by the unit tests.
//
// Input: byte 0 the page (240 + value modulo 18, so 256 and 257 test the
// range), byte 1 the sub-page, then 1,240 bytes of block and 1,208 bytes of
// area, then pairs of (flags, key) bytes: flag bit 0 asks for a full redraw,
// bit 1 a wide key code (the flags' high bits are its high part).
#include <BrzPgGbe.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace MicrocodeFuzz {

constexpr std::size_t GbePagesHead = 2 + BrzPgGbe::BlockSize + BrzPgGbe::AreaSize;

// False when drawing changed the block or the area.
inline bool GbePages(BrzPgGbe& pg, const std::uint8_t* data, std::size_t size)
{
    if (size < GbePagesHead)
        return true;
    const unsigned page = 240 + data[0] % 18;
    if (page <= 255)
        pg.mpSubPage_U8[page - 240] = data[1];
    unsigned char block[BrzPgGbe::BlockSize];
    std::memcpy(block, data + 2, sizeof block);
    BRZXGBECOMRAM area;
    std::memcpy(&area, data + 2 + sizeof block, sizeof area);

    pg.ShowDbgPg(page, block, &area, 1);
    for (std::size_t at = GbePagesHead; at + 1 < size; at += 2) {
        const std::uint8_t flags = data[at];
        const unsigned key = (flags & 2) != 0 ? (static_cast<unsigned>(flags >> 2) << 8) | data[at + 1] : data[at + 1];
        // R on page 250 talks to the board only through the parameter store,
        // which a fuzz run does not install: it reads nothing and sends nothing.
        pg.Key(page, key);
        pg.ShowDbgPg(page, block, &area, flags & 1);
        pg.ShowDbgPg(page, nullptr, nullptr, flags & 1);
    }
    return std::memcmp(block, data + 2, sizeof block) == 0 &&
           std::memcmp(&area, data + 2 + sizeof block, sizeof area) == 0;
}

} // namespace MicrocodeFuzz
