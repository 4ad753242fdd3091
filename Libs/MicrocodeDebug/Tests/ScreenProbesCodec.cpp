// The codec, cache, channel manager and clip handler probes.
#include "ScreenProbes.h"

#include <Sim/DebugBlock.h>

#include <algorithm>

namespace ScreenProbes {
namespace CodecBlocks {
using Sim::DebugBlock;

constexpr std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// Fills sub-pages 6 to 9 behind the header that CodecModulePage has written. Offsets are byte
// positions, and the records are packed, so many 16- and 32-bit values lie unaligned.
void ModuleIpSettings(DebugBlock& b, std::uint32_t subPage)
{
    switch (subPage) {
    case 6:
        for (unsigned k = 0; k < 2; ++k) {
            // Two records of 26 bytes from byte 12; the last 8 bytes of each are not set here.
            const unsigned o = 12 + 26 * k;
            // The two flags are opposite within a record and between the records, so reading one
            // for the other shows up.
            b.U8(o, k == 0 ? 0 : 1).U8(o + 1, k == 0 ? 1 : 0);
            b.Be32(o + 2, Address(10, 0, 0, 10 + k)).Be32(o + 6, Address(255, 255, 255, 0));
            b.Be32(o + 10, Address(10, 0, 0, 1)).Be32(o + 14, Address(192, 168, 1, 20 + k));
        }
        break;
    case 7:
        b.U8(13, 1).U8(14, 96);
        // Input 0: enabled, source IP and port filtered; input 1 off.
        b.U8(15, 3).U8(16, 1).U8(17, 5).U8(18, 1).U8(19, 0);
        // Both inputs get addresses and ports although the second is off, so a screen that ignores
        // the flag would show them.
        b.Be32(22, Address(239, 1, 1, 1)).Be16(26, 5004).Be32(28, Address(239, 2, 2, 2)).Be16(32, 5006).U8(34, 1);
        for (unsigned k = 0; k < 6; ++k) {
            const unsigned o = 147 + 27 * k;
            b.U8(o, k < 2 ? 1 : 0).U8(o + 1, k == 0 ? 0x21 : 0x01).U8(o + 2, k == 0 ? 1 : 9);
            b.Be32(o + 3, Address(239, 10, 0, k)).Be16(o + 7, 6000 + k).Be16(o + 9, 7000 + k);
            b.Be32(o + 11, Address(239, 20, 0, k)).Be16(o + 15, 6100 + k).Be16(o + 17, 7100 + k);
            b.Be32(o + 19, 0x100 + k).Be32(o + 23, 0xABCD0000 + k);
        }
        break;
    case 8:
        b.U8(13, 1).U8(14, 97).U8(15, 1);
        for (unsigned k = 0; k < 16; ++k) {
            // Sixteen records of 35 bytes: nine for the head, then two groups of 13 at + 9 and +
            // 22, each with source address and port, destination address and port, and one more
            // byte.
            const unsigned o = 16 + 35 * k;
            b.U8(o, 2).U8(o + 1, k % 2 == 0 ? 1 : 0).U8(o + 2, 15).U8(o + 3, 0).U8(o + 4, k == 0 ? 1 : 0);
            b.U8(o + 7, k).U8(o + 8, 2);
            b.Be32(o + 9, Address(10, 1, 0, k)).Be16(o + 13, 5000 + k).Be32(o + 15, Address(239, 3, 0, k)).Be16(o + 19, 5100 + k).U8(o + 21, 1);
            b.Be32(o + 22, Address(10, 2, 0, k)).Be16(o + 26, 5200 + k).Be32(o + 28, Address(239, 4, 0, k)).Be16(o + 32, 5300 + k).U8(o + 34, 2);
        }
        for (unsigned k = 0; k < 16; ++k) {
            // The second table begins where the first one ends: 16 + 16 * 35 = 576. Its records
            // are 24 bytes long and the first three are on.
            const unsigned o = 576 + 24 * k;
            b.U8(o, k < 3 ? 1 : 0).U8(o + 1, 0x21).U8(o + 2, k).U8(o + 3, 1);
            b.Be32(o + 4, Address(239, 5, 0, k)).Be16(o + 8, 5400 + k).Be16(o + 10, 5500 + k);
            b.Be32(o + 12, Address(239, 6, 0, k)).Be16(o + 16, 5600 + k).Be16(o + 18, 5700 + k).Be32(o + 20, 0x200 + k);
        }
        break;
    case 9:
        b.U8(13, 100);
        for (unsigned l = 0; l < 4; ++l) {
            // Four records of 61 bytes: 5 bytes of head and two halves of 28. They end at 14 + 4 *
            // 61 = 258, where the next table starts.
            const unsigned o = 14 + 61 * l;
            b.U8(o, 1).U8(o + 1, l == 0 ? 3 : 0).U8(o + 2, 1);
            for (unsigned s = 0; s < 2; ++s) {
                const unsigned so = o + 5 + 28 * s;
                b.U8(so, s).U8(so + 1, 15);
                b.Be32(so + 2, Address(10, 3, s, l)).Be16(so + 6, 4000 + s).Be32(so + 8, Address(239, 7, s, l)).Be16(so + 12, 4100 + s).U8(so + 14, 1);
                b.Be32(so + 15, Address(10, 4, s, l)).Be16(so + 19, 4200 + s).Be32(so + 21, Address(239, 8, s, l)).Be16(so + 25, 4300 + s).U8(so + 27, 2);
            }
        }
        for (unsigned k = 0; k < 6; ++k) {
            // Six records of 45 bytes, one flag and two parts of 22. Just the first is enabled,
            // while all carry values.
            const unsigned o = 258 + 45 * k;
            b.U8(o, k == 0 ? 1 : 0);
            for (unsigned s = 0; s < 2; ++s) {
                const unsigned so = o + 1 + 22 * s;
                b.U8(so, 1 + s).U8(so + 1, 0x11).Be32(so + 2, Address(239, 9, s, k)).Be16(so + 6, 3000 + k).Be16(so + 8, 3100 + k);
                b.Be32(so + 10, Address(239, 10, s, k)).Be16(so + 14, 3200 + k).Be16(so + 16, 3300 + k).Be32(so + 18, 0xC0DE0000 + k);
            }
        }
        break;
    // Other sub-pages are left as they are, since CodecModulePage calls this function and
    // ModuleIpStatus for the same number.
    default: break;
    }
}

// Fills sub-pages 10 to 14 in the same way, with counters, states and identifiers in place of
// settings.
void ModuleIpStatus(DebugBlock& b, std::uint32_t subPage)
{
    switch (subPage) {
    case 10:
        for (unsigned k = 0; k < 2; ++k) {
            // Records of 40 bytes: six counters, two more 32-bit values and a 64-bit one at + 32.
            // The counters are 16 * k + i, so record 1 holds 16 to 21.
            const unsigned o = 12 + 40 * k;
            for (unsigned i = 0; i < 6; ++i)
                b.Be32(o + 4 * i, 16 * k + i);
            b.Be32(o + 24, k == 0 ? 125000000 : 2500000).Be32(o + 28, k == 0 ? 62500000 : 0);
            b.Be64(o + 32, 0x001122334455ull + k);
        }
        break;
    case 11:
    case 12:
        // Both sub-pages share a record of 10 bytes and differ in the number of records, 4 or 16.
        for (unsigned r = 0; r < (subPage == 11 ? 4u : 16u); ++r) {
            const unsigned o = 12 + 10 * r;
            // The last value runs from -2 upwards, so the rows show negative, zero and positive
            // numbers. The subtraction is done signed and stored as two's complement: record 0
            // holds 0xFFFFFFFE.
            b.U8(o, 1).Be32(o + 1, 1000 + r).U8(o + 5, 3).Be32(o + 6, static_cast<std::uint32_t>(static_cast<std::int32_t>(r) - 2));
        }
        break;
    case 13:
        for (unsigned r = 0; r < 4; ++r) {
            const unsigned o = 12 + 11 * r;
            // The negative value again tests sign handling, as 0xFFFFFFF9 at an unaligned offset.
            b.U8(o, 1).U8(o + 1, 1).Be32(o + 2, 12).U8(o + 6, 2).Be32(o + 7, static_cast<std::uint32_t>(-7));
        }
        break;
    case 14:
        // A single record from byte 12 to 62; its 64-bit values start at the odd offsets 23, 31
        // and 53.
        b.U8(12, 1).U8(13, 1).U8(14, 2).U8(15, 127).U8(16, 0x10).U8(17, 2).U8(18, 1).U8(19, 0).U8(20, 0);
        b.U8(21, 1).U8(22, 1).Be64(23, 0x0102030405060708ull).Be64(31, 0x00AABBFFFECCDDEEull).U8(39, 0x03);
        b.Be32(40, 250).Be32(44, 123456).Be32(48, 654321).U8(52, 0x11).Be64(53, 0x0102030405060700ull).U8(61, 0x12).U8(62, 1);
        break;
    default: break;
    }
}

} // namespace CodecBlocks
using namespace CodecBlocks;

std::vector<std::uint8_t> CodecModulePage(std::uint32_t subPage, std::uint32_t module)
{
    DebugBlock b;
    // Word counts in 32-bit words and Be32 in bytes, so these three words are bytes 0 to 11. Cases
    // 2 and 3 write bytes 8 to 11 again with Be32.
    b.Word(0, subPage).Word(1, module).Word(2, 1);
    switch (subPage) {
    case 0:
        b.Be32(12, 0x0008).Be32(16, 4).Be32(20, 4);
        // Each byte holds its own index, so a shift by one position is visible at once.
        for (unsigned i = 0; i < 256; ++i)
            b.U8(24 + i, static_cast<std::uint8_t>(i));
        break;
    case 1:
        b.Be32(12, 2).Be32(16, 4);
        // Five rows 128 bytes apart, of which the first 24 bytes are set. The value names its
        // place: row 2, column 3 holds 303.
        for (unsigned a = 0; a < 5; ++a)
            for (unsigned c = 0; c < 6; ++c)
                b.Be32(20 + 128 * a + 4 * c, 100 * (a + 1) + c);
        break;
    case 2: {
        // The low bit of the module number selects the variant, so a test gets type 0 with an even
        // module and type 1 with an odd one.
        const std::uint32_t type = module & 1;
        b.Be32(8, 1).Be32(12, type).Text(16, "CODV").Text(21, "V4.2").U8(26, 0x11).U8(27, 0x22);
        if (type == 0)
            b.U8(28, 0x5A).Text(29, "GME").Be16(32, 0x1234);
        else
            for (unsigned i = 0; i < 14; ++i)
                b.U8(28 + i, static_cast<std::uint8_t>(0x30 + i));
        b.Be32(42, 0x10).Be32(46, 0x20).Be32(50, 0x18).Be32(54, 0x0C).Be32(58, 0x07).Be32(62, 0x02);
        for (unsigned i = 0; i < 6; ++i)
            b.Be32(66 + 4 * i, 0x40 + i);
        b.Be32(90, 5).Be32(94, 1).Be32(98, 2).Be32(102, 1);
        for (unsigned i = 0; i < 8; ++i)
            b.Be32(106 + 4 * i, 0x100 + i);
        if (type == 1) {
            // Type 1 alone continues behind the shared part, which ends at 106 + 8 * 4 - 1 = 137.
            // These 64 bytes start at 126 and so replace the last three of the eight values
            // written there.
            for (unsigned i = 0; i < 64; ++i)
                b.U8(126 + i, static_cast<std::uint8_t>(i));
            b.Be32(190, 4).Be32(194, 8).Be32(198, 0xF0);
        }
        break;
    }
    case 3:
        b.Be32(8, 1).Be32(12, 0x400).Be32(272, 256);
        // Counts down from 255, unlike the rising bytes of sub-page 0, so the two can't be
        // confused. The 256 bytes end at 271, just before the length at 272.
        for (unsigned i = 0; i < 256; ++i)
            b.U8(16 + i, static_cast<std::uint8_t>(255 - i));
        break;
    case 4:
        b.Be32(12, 1);
        for (unsigned r = 0; r < 4; ++r) {
            // Records of 44 bytes: two numbers, eight words and a final value. Record 0 has 255
            // where the others have the module, and the words name record and position: record 2,
            // word 5 is 0x03000005.
            const unsigned o = 16 + 44 * r;
            b.Be32(o, r).Be32(o + 4, r == 0 ? 255 : module);
            for (unsigned w = 0; w < 8; ++w)
                b.Be32(o + 8 + 4 * w, 0x01000000u * (r + 1) + w);
            b.Be32(o + 40, 1000 * (r + 1));
        }
        break;
    case 5: b.Be32(12, 3).Be32(16, 16); break;
    default:
        // Both are called for any other number. Their ranges, 6 to 9 and 10 to 14, don't overlap,
        // so at most one writes; sub-page 15 keeps just the header.
        ModuleIpSettings(b, subPage);
        ModuleIpStatus(b, subPage);
        break;
    }
    return b.Bytes();
}

std::vector<std::uint8_t> CodecChannelPages(std::uint32_t channel, std::uint32_t area, std::uint32_t firstPage,
                                            bool cacheValid)
{
    DebugBlock b;
    b.Be32(0, channel).Be32(4, cacheValid ? 1 : 0).Be32(8, 1).Text(12, "PAGES").Be32(28, area);
    for (unsigned p = 0; p < 5; ++p) {
        // The area has 64 pages and the five pages wrap at its end: from 62 they are 62, 63, 0, 1
        // and 2.
        const unsigned page = (firstPage + p) % 64;
        const unsigned o = 32 + 36 * p;
        // Each record is 36 bytes, the page's byte offset in the area and its 32 bytes; page 3 has
        // offset 96.
        b.Be32(o, page * 32);
        for (unsigned i = 0; i < 32; ++i)
            b.U8(o + 4 + i, static_cast<std::uint8_t>(page + i + 16 * area));
    }
    return b.Bytes();
}

std::vector<std::uint8_t> AudioCodecCharacteristics()
{
    DebugBlock b;
    b.Word(0, 0);
    const std::uint32_t words[21] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 2, 3,
                                     1,    16,   8,    8,    4,    8,    16,   8,    8,    4};
    // Word 0 is the kind, so the values start at word 1 and end at word 21.
    for (unsigned w = 0; w < 21; ++w)
        b.Word(1 + w, words[w]);
    return b.Bytes();
}

std::vector<std::uint8_t> CacheSubPage(std::uint32_t subPage)
{
    DebugBlock b;
    b.Word(0, subPage);
    switch (subPage) {
    case 0:
        // The counts agree with each other: 60 and 40 add up to the 100 entries, each of which has
        // a byte from offset 64 on.
        b.Be64(4, 0x0000000123400000ull).Be32(12, 8u << 20).Be32(16, 4).Be32(20, 100).Be32(24, 60).Be32(28, 40);
        for (unsigned i = 0; i < 4; ++i)
            b.Be16(32 + 6 * i, i).Be16(34 + 6 * i, 100 + i).Be16(36 + 6 * i, 200 + i);
        for (unsigned i = 0; i < 100; ++i)
            b.U8(64 + i, static_cast<std::uint8_t>((i % 5) | (i % 7 == 0 ? 8 : 0)));
        break;
    case 1:
        for (unsigned r = 0; r < 16; ++r) {
            const unsigned o = 4 + 26 * r;
            // Two flags follow different patterns, here even records and below multiples of 3, so
            // the sixteen rows show all four combinations.
            b.Be32(o, r).U8(o + 4, r % 2 == 0).Be32(o + 5, 2u << 20).Be32(o + 9, 0x1000 + r).Be32(o + 13, 0x2000 + r);
            b.U8(o + 17, r % 3 == 0).Be32(o + 18, 0x3000 + r).Be32(o + 22, 0x40 + r);
        }
        break;
    case 2:
        for (unsigned r = 0; r < 14; ++r) {
            const unsigned o = 4 + 20 * r;
            // The last of the 14 records has 0 in its fifth value, where the others have 7, to
            // bring the zero case onto the screen.
            b.Be32(o, 10 + r).Be32(o + 4, 5 + r).Be32(o + 8, 12 + r).Be32(o + 12, 30 + r).Be32(o + 16, r == 13 ? 0 : 7);
        }
        break;
    case 3:
        for (unsigned r = 0; r < 16; ++r) {
            // Records of 51 bytes; bytes 38 to 45 of each are not set here.
            const unsigned o = 4 + 51 * r;
            b.Be32(o, 1).Be32(o + 4, 0xAB).Be32(o + 8, 0x100 + r).Be32(o + 12, 10 * r).Be32(o + 16, 10 * r + 5);
            b.Be16(o + 20, r).Be64(o + 22, 0x123456789ull + r).Be64(o + 30, 0xABCDEull + r).U8(o + 46, r % 2).Be32(o + 47, r);
        }
        break;
    case 32:
        b.Be64(4, 0x12345678ull).Be32(12, 256).Be32(16, 200).Be32(20, 0xFFFFFFFFu).Be32(24, 2u << 20);
        b.Be32(28, 0x10).Be32(32, 0x20).Be32(36, 0).Be32(40, 1);
        break;
    case 33:
        for (unsigned w = 1; w <= 47; ++w)
            b.Word(w, w * 3);
        break;
    default: break;
    }
    return b.Bytes();
}

std::vector<std::uint8_t> ChannelTable()
{
    // The parts follow without gaps: 32 video channels of 2 bytes, 48 physical channels of 6 from
    // 64, 12 records of 24 from 352, and 24 players of 68 from 640, which ends at 2272.
    std::vector<std::uint8_t> t(2272, 0);
    // Video channels: 0-3 recording, 4-5 playing, the rest free.
    for (unsigned i = 0; i < 32; ++i) {
        t[2 * i] = i < 4 ? 1 : i < 6 ? 2 : 0;
        t[2 * i + 1] = static_cast<std::uint8_t>(i < 6 ? 40 + i : 0);
    }
    // Physical channels: 0-7 recording, 8-15 playing (set 0 active for even).
    for (unsigned p = 0; p < 48; ++p) {
        std::uint8_t* c = &t[64 + 6 * p];
        c[0] = p < 8 ? 1 : p < 16 ? 2 : 0;
        c[1] = p % 2;
        c[2] = static_cast<std::uint8_t>(p);
        // Channel 9 has 255 in place of its successor, to reach the case without a number.
        c[3] = p == 9 ? 255 : static_cast<std::uint8_t>(p + 1);
        c[4] = static_cast<std::uint8_t>(p % 16);
        c[5] = static_cast<std::uint8_t>((p + 1) % 16);
    }
    for (unsigned r = 0; r < 12; ++r) {
        std::uint8_t* rec = &t[352 + 24 * r];
        for (unsigned k = 0; k < 24; ++k)
            rec[k] = r == 0 && (k < 2 || (k >= 16 && k < 18)) ? static_cast<std::uint8_t>(k) : 255;
    }
    for (unsigned p = 0; p < 24; ++p) {
        std::uint8_t* player = &t[640 + 68 * p];
        // Player 0 refers to video channel 4 and physical channels 8 to 10, which are marked as
        // playing above, so the table agrees with itself. The other players hold 255.
        for (unsigned k = 0; k < 4; ++k)
            player[k] = p == 0 && k == 0 ? 4 : 255;
        for (unsigned k = 0; k < 32; ++k) {
            player[4 + k] = p == 0 && k < 3 ? static_cast<std::uint8_t>(8 + k) : 255;
            player[36 + k] = 0;
        }
    }
    return t;
}

std::vector<std::uint8_t> ChannelTableChunk(const std::vector<std::uint8_t>& table, std::uint32_t offset,
                                            std::uint32_t length, bool busy)
{
    DebugBlock b;
    // One busy byte, the offset, 256 data bytes from 5 to 260, then the length at 261.
    b.U8(0, busy ? 1 : 0).Be32(1, offset).Be32(261, length);
    // Copying stops at the length, at the 256 bytes of room or at the table's end, whichever comes
    // first. The length field keeps the requested number: offset 2048 with length 256 copies 224
    // bytes and still says 256.
    for (std::uint32_t i = 0; i < length && i < 256 && offset + i < table.size(); ++i)
        b.U8(5 + i, table[offset + i]);
    return b.Bytes();
}

std::vector<std::uint8_t> ClipHandlerCounters(bool valid)
{
    DebugBlock b;
    b.U8(0, valid ? 1 : 0).U8(1, 1).U8(2, 1).U8(3, 0);
    b.Be32(4, 1234).Be32(8, 5).Be32(12, 6);
    for (unsigned i = 0; i < 6; ++i)
        b.Be32(16 + 4 * i, 10 + i).Be32(40 + 4 * i, i).Be32(64 + 4 * i, i == 2 ? 0xE0000002u : 0);
    b.Be32(88, 42).Be32(96, 77).Be32(100, 1).Be32(104, 0xBEEF);
    b.Be32(108, 3).Be32(112, 4).Be32(116, 5);
    b.Be32(120, 0).Be32(124, 15).Be32(128, 3100).Be32(132, 1).Be32(136, 20).Be32(140, 1100).Be32(144, 2);
    // The two single bytes at 152 and 153 put the 32-bit values after them on unaligned offsets,
    // from 154 on.
    b.Be32(148, 7).U8(152, 0x99).U8(153, 12).Be32(154, 0).Be32(158, 0).Be32(162, 64);
    b.Be16(166, 100).Be16(168, 3).Be16(170, 5).Be16(172, 200).Be16(174, 7).Be16(176, 9);
    return b.Bytes();
}

// ---------------------------------------------------------------- providers
} // namespace ScreenProbes
