#pragma once
// The renderer of the sixteen gigabit pages (240 to 255): its navigation
// state, read and written by the gigabit page screens, and its two entry
// points. This is the least the gigabit page screens need until the pages
// themselves are built: the state, and a drawing that says so.
#include <cstdint>

struct BRZXGBECOMRAM;

class BrzPgGbe {
public:
    BrzPgGbe() = default;
    BrzPgGbe(const BrzPgGbe&) = delete;
    BrzPgGbe& operator=(const BrzPgGbe&) = delete;

    // Draws page `page` from the debug block and the gigabit area; a nonzero
    // `redraw` asks for a drawing from scratch.
    int ShowDbgPg(unsigned page, void* data, BRZXGBECOMRAM* area, int redraw);
    // A console key for page `page`; 0 for a page outside 240 to 255.
    int Key(unsigned page, unsigned key);

    std::uint32_t mId_U32 = 0;          // selected identifier, sent with every request
    std::uint8_t mpSubPage_U8[16] = {}; // sub-page of each page, by page - 240
    std::uint32_t mFreeze_U32 = 0;
    std::uint8_t mRequest_U8 = 0;       // one-shot request bits, cleared once posted
    std::uint8_t mIndex_U8 = 0;         // index sent with every request
};
