// The player, recorder, reader, priority and engine probes.
#include "ScreenProbes.h"

#include <algorithm>
#include <string>

namespace ScreenProbes {
namespace MediaBlocks {
// Builds the media blocks in a zero-filled byte buffer whose chained writers store numbers most
// significant byte first. Player and recorder pages start from a common head, the other blocks
// from their own selector fields; each provider then fills the offsets of the requested page or
// kind and returns the bytes. Helpers write the record tables that players and recorders share, at
// offsets the caller gives. Where two writes touch the same byte the later one wins, and several
// pages rely on this to adjust a pattern they have just laid down.
struct MediaBytes {
    explicit MediaBytes(std::size_t size = 1240) : b(size, 0) {}
    // The other writers all end here, so the bounds check covers them byte by byte. A byte past
    // the end is dropped without a sign: U32 at 1238 in a 1,240-byte block stores only its two
    // upper bytes. A block with fields further out must therefore be built with a larger size.
    MediaBytes& U8(std::size_t at, std::uint8_t v)
    {
        if (at < b.size())
            b[at] = v;
        return *this;
    }
    MediaBytes& U16(std::size_t at, std::uint16_t v) { return U8(at, std::uint8_t(v >> 8)).U8(at + 1, std::uint8_t(v)); }
    MediaBytes& U32(std::size_t at, std::uint32_t v) { return U16(at, std::uint16_t(v >> 16)).U16(at + 2, std::uint16_t(v)); }
    MediaBytes& U64(std::size_t at, std::uint64_t v) { return U32(at, std::uint32_t(v >> 32)).U32(at + 4, std::uint32_t(v)); }
    // Takes an index of 32-bit words, not a byte offset: Word(29, v) writes bytes 116 to 119.
    MediaBytes& Word(unsigned i, std::uint32_t v) { return U32(4u * i, v); }
    // Writes no terminator; the zero fill supplies it as long as nothing is written right behind
    // the text.
    MediaBytes& Text(std::size_t at, const std::string& t)
    {
        for (std::size_t i = 0; i < t.size(); ++i)
            U8(at + i, static_cast<std::uint8_t>(t[i]));
        return *this;
    }
    std::vector<std::uint8_t> b;
};

// 2024-04-05 13:07:09.04 UTC.
constexpr std::uint64_t TimePointNs = 1712322429040000000ull;

// Fills bytes 0 to 6 only. Players pass 3 and recorders 7 as `logical`, so a block of the wrong
// kind can be told apart by byte 5.
MediaBytes Head(unsigned page, std::uint8_t logical)
{
    MediaBytes b;
    b.U32(0, 1).U8(4, static_cast<std::uint8_t>(page)).U8(5, logical).U8(6, 1);
    return b;
}

// Writes records of 28 bytes, the last four left zero. With zeroHitsEvery at n, the last record of
// each run of n gets a zero at +20: 20 records with n = 4 give it to 3, 7, 11, 15 and 19. Zero
// turns this off.
void Profiles(MediaBytes& b, unsigned first, unsigned count, unsigned zeroHitsEvery)
{
    for (unsigned r = 0; r < count; ++r) {
        const unsigned at = first + 28 * r;
        // The test against zero must come first, as it keeps the modulo from dividing by zero.
        const bool idle = zeroHitsEvery != 0 && r % zeroHitsEvery == zeroHitsEvery - 1;
        // Record 0 carries all ones at +8, where the others hold 10 + r, so the extreme value is
        // shown next to ordinary ones.
        b.U32(at, r).U32(at + 4, 100 + r).U32(at + 8, r == 0 ? 0xFFFFFFFFu : 10 + r).U32(at + 12, 900 + r);
        b.U32(at + 16, 200 + r).U32(at + 20, idle ? 0 : 1000 + r);
    }
}

// Slots are 41 bytes long. From 27 they start at 27, 68 and 109, and the third is empty only
// because the buffer starts as zeros.
void StreamRecords(MediaBytes& b, unsigned first)
{
    // A video + ancillary stream, an audio stream and an empty slot.
    b.U32(first, 0x00A1).U32(first + 4, 0x11).U64(first + 8, 0x123456789Aull).U32(first + 16, 0x22);
    b.U32(first + 20, 3).U32(first + 24, 1).U8(first + 40, 1);
    const unsigned a = first + 41;
    b.U32(a, 0x00A2).U32(a + 4, 0x33).U64(a + 8, 0xABCDEFull).U32(a + 16, 0x44).U32(a + 28, 8).U32(a + 32, 48000 / 1000);
}

// The count is stored as given, but no more than 36 entries of 12 bytes are written.
void StreamTable(MediaBytes& b, unsigned countOffset, unsigned first, unsigned count)
{
    b.U32(countOffset, count);
    for (unsigned s = 0; s < count && s < 36; ++s) {
        const unsigned at = first + 12 * s;
        const std::uint8_t kind = static_cast<std::uint8_t>(s % 3);
        // Kind goes in the two top bits, s modulo 16 in bits 2 to 5, and bit 0 is clear on every
        // fourth entry. Entry 5 gives 0x80 | 0x14 | 1 = 0x95, entry 3 gives 0x0C. Kind 3 does not
        // occur.
        b.U8(at, static_cast<std::uint8_t>((kind << 6) | ((s % 16) << 2) | (s % 4 != 3 ? 1 : 0)));
        // Little-endian address 10.0.1.s and ports.
        b.U8(at + 4, static_cast<std::uint8_t>(s)).U8(at + 5, 1).U8(at + 6, 0).U8(at + 7, 10);
        // Ports are little-endian as well: 0x2710 is 10000, and the second is 10001 + s. With s at
        // most 35 the low byte reaches 0x34, so no carry into the high byte is needed.
        b.U8(at + 8, 0x10).U8(at + 9, 0x27).U8(at + 10, static_cast<std::uint8_t>(0x11 + s)).U8(at + 11, 0x27);
    }
}

// Fields common to the three layouts of page 2. The bytes at 457, 469, 481 and 493 lie 12 apart
// and all differ, so a wrong stride shows; the words at 505 and 635 differ by one for the same
// reason.
void PlayerTimecodes(MediaBytes& b)
{
    b.U8(457, 1).U8(469, 2).U8(481, 9).U8(493, 4).U8(184, 1).U8(602, 1);
    b.U32(505, 90000).U32(553, 0x80000000u | 1001).U32(607, 3).U32(611, 4).U32(603, 5).U32(619, 6);
    b.U32(615, 7).U32(623, 8).U32(627, 0x1234).U32(631, 0x5678).U32(635, 90001).U32(639, 0);
    b.U64(224, TimePointNs);
    b.Text(62, "Player 3 ready");
}
} // namespace MediaBlocks
using namespace MediaBlocks;

// The fields up to byte 16 are written for every page before the switch, so that a page can
// replace them. The layout matters on page 2 and in the word at 13, which is 0 for C and 2 for A
// and B. A page without a case, such as 8, returns the common fields alone.
std::vector<std::uint8_t> PlayerPage(unsigned page, PlayerLayout layout)
{
    MediaBytes b = Head(page, 3);
    b.U8(8, 1).U8(9, 12).U16(10, 30).U8(12, 1).U32(13, layout == PlayerLayout::C ? 0 : 2);
    switch (page) {
    case 0:
        // A ramp gives bytes 143 to 163 the values 3 to 23, then the next line replaces chosen
        // ones: 146 would be 6 and becomes 2. Swapping the two would lose those choices.
        for (unsigned i = 143; i <= 163; ++i)
            b.U8(i, static_cast<std::uint8_t>(i - 140));
        b.U8(146, 2).U8(148, 0).U8(150, 1).U8(151, 0).U8(159, 1).U8(160, 0).U8(161, 0x10).U8(162, 1);
        b.U16(164, 12).U16(166, 34).U32(168, 5).U32(172, 0x1000).U32(176, 0x2000);
        // Negative values are stored in two's complement: -2 goes out as 0xFFFE and tests that the
        // reader extends the sign.
        b.U16(180, static_cast<std::uint16_t>(-2)).U16(182, 1).U8(184, 2).U8(223, 1);
        b.U32(50, 0x100).U32(54, 1).U32(58, 4).U32(38, 0x0FF).U32(42, 3);
        b.U32(185, 90000).U32(189, 0x80000000u | 180000).U32(193, 0xCAFE).U8(197, 1).U8(198, 2);
        b.U32(199, 1001).U32(209, 7);
        b.U16(219, 19818).U16(221, 0); // 5 April 2024, 1 January 1970
        b.U64(224, TimePointNs);
        break;
    case 1:
        // Byte 9 replaces the 12 written for all pages.
        b.U8(9, 9).U8(170, 1).U8(169, 2).U16(151, 0x12).U16(153, 0x34).U32(155, 3).U8(159, 1);
        b.U16(160, 0x56).U16(162, 0x78).U32(164, 4).U8(171, 1).U32(143, 0xAAAA).U32(147, 0xBBBB);
        b.U16(173, static_cast<std::uint16_t>(-3)).U16(175, 2).U16(177, 1).U16(179, 1).U16(181, 5).U16(183, 0);
        b.U32(262, 0x10).U32(266, 1).U32(270, 0x20).U32(274, 7).U32(278, 42);
        break;
    case 2:
        PlayerTimecodes(b);
        // Layout B takes neither branch and keeps just the common and timecode fields.
        if (layout == PlayerLayout::A) {
            b.U8(143, 1).U8(717, 1).U8(715, 1).U8(656, 1).U8(657, 5).U8(708, 6).U32(709, 0x77);
            b.U8(681, 2).U8(1018, 1).U8(1009, 1);
            // Ring of channel 1: ten transfers (the last eight shown), three decodes.
            const unsigned ring = 753 + 128;
            // A channel's ring is 128 bytes: two counters, eight entries of 14 bytes, then eight
            // single bytes from +120. Channel 1 thus covers 881 to 1008, and the byte at 1009 lies
            // just behind it.
            b.U32(ring, 10).U32(ring + 4, 3);
            for (unsigned k = 0; k < 8; ++k) {
                const unsigned e = ring + 8 + 14 * k;
                b.U8(e, 1).U8(e + 1, static_cast<std::uint8_t>(k)).U8(e + 2, static_cast<std::uint8_t>(k));
                b.U8(e + 3, k % 2 == 0 ? 255 : 1).U32(e + 4, 0x100 + k).U32(e + 8, 0x1).U16(e + 12, 0);
                b.U8(ring + 120 + k, static_cast<std::uint8_t>(10 + k));
            }
            // Channel 0 gets its counters alone; its entries stay zero.
            b.U32(753, 1).U32(757, 1);
        } else if (layout == PlayerLayout::C) {
            b.U8(143, 2).U8(145, 1).U8(146, 2).U64(169, 0x0102030405ull).U32(361, 0x20).U8(157, 1);
            b.U8(643, 2).U16(647, 7).U8(644, 3).U16(645, 1);
        }
        break;
    case 3:
        b.U8(400, 2).U8(401, 5).U8(399, 1);
        // Two slots hold 0x80 and 0x81, the other six 255.
        for (unsigned s = 0; s < 8; ++s)
            b.U8(402 + s, s < 2 ? static_cast<std::uint8_t>(0x80 | s) : 255);
        for (unsigned t = 0; t < 16; ++t)
            b.U8(410 + t, static_cast<std::uint8_t>(t % 4));
        b.U64(143, 0x10).U64(151, 0x11).U64(175, 0x20);
        b.Text(62, "Audio ok");
        break;
    case 4: {
        // The word at 30 says 30, while 22 records of 25 bytes follow. In them k % 19 starts again
        // at record 19, so the codes 0, 1 and 2 appear twice.
        b.U32(30, 30);
        for (unsigned k = 0; k < 22; ++k) {
            const unsigned r = 34 + 25 * k;
            b.U32(r, 0x1000 + k).U8(r + 4, static_cast<std::uint8_t>(k % 19));
            b.U32(r + 5, 0x40 + k).U16(r + 9, 2).U16(r + 11, 4);
        }
        break;
    }
    case 5:
        b.Text(519, "192.168.10.5");
        for (unsigned i = 0; i < 6; ++i)
            b.U32(539 + 4 * i, i + 1);
        b.U64(563, 0x001122334455ull);
        b.U32(571, 1234).U32(575, 5678).U32(579, 1000).U32(583, 20).U32(587, 99999).U32(591, 0);
        // The three slots end at byte 149, well before the address text at 519.
        StreamRecords(b, 27);
        break;
    case 6: Profiles(b, 30, 10, 0); break;
    case 7: Profiles(b, 30, 20, 4); break;
    case 9: Profiles(b, 30, 15, 5); break;
    case 10: StreamTable(b, 26, 30, 20); break;
    default: break;
    }
    return b.b;
}

// The tables shared with the player sit 13 bytes earlier here, as the recorder's common part is
// shorter: profiles start at 17 instead of 30, stream slots at 14 instead of 27, the address text
// at 506 instead of 519. Pages 4, 5 and 7 mirror the player's 5, 6 and 10.
std::vector<std::uint8_t> RecorderPage(unsigned page)
{
    MediaBytes b = Head(page, 7);
    switch (page) {
    case 0:
        b.U8(41, 10).U8(17, 5).U8(19, 0x85).U8(20, 12).U8(21, 4).U8(22, 255).U8(23, 3).U8(24, 2);
        b.U8(13, 1).U8(14, 2).U8(8, 1).U8(64, 7).U32(60, 3).U32(71, 0x100).U32(75, 0x200).U32(79, 4);
        b.U16(45, 12).U16(52, 5).U16(54, 6).U32(56, 9).U8(67, 1).U8(68, 1).U8(69, 1);
        break;
    case 1:
        b.U8(18, 1).U32(33, 0xAB).U32(9, 2).U16(37, 0x55).U32(39, 0x100).U32(43, 0x200).U32(25, 10).U32(29, 20);
        b.U8(47, 2).U8(48, 0).U8(49, 1).U8(117, 4).U64(109, 0x77).U64(118, 0x1000).U64(126, 0x2000);
        b.U32(198, 0x10).U32(202, 0x20).U8(99, 1).U8(100, 0).U8(58, 2).U8(59, 5).U8(60, 6);
        break;
    case 2:
        b.U32(378, 0xDEAD).U16(382, 0x12).U32(384, 0x100).U32(388, 0x200);
        // Each word holds its own index, so a list read one entry off is visible at once.
        for (unsigned i = 0; i < 30; ++i)
            b.U32(392 + 4 * i, i);
        break;
    case 3:
        b.U32(540, 2).U32(544, 1);
        // Two records of 22 bytes, at 496 and 518, with the same fields in the same order; the
        // second ends where the word at 540 begins.
        b.U8(496, 1).U32(497, 0xA).U16(501, 0x10).U16(503, 2).U8(507, 1).U32(510, 0x30).U32(514, 0x31);
        b.U8(518, 2).U32(519, 0xB).U16(523, 0x20).U16(525, 3).U8(529, 0).U32(532, 0x40).U32(536, 0x41);
        for (unsigned t = 0; t < 2; ++t) {
            // Records of 29 bytes, at 556 and 585. Their first and last bytes both hold t, which
            // checks the two ends of the stride.
            const unsigned at = 556 + 29 * t;
            b.U8(at, static_cast<std::uint8_t>(t)).U16(at + 1, 5).U16(at + 5, 0x99).U8(at + 7, 1).U32(at + 8, 0x500);
            b.U32(at + 12, 0x600).U32(at + 16, 1).U32(at + 20, 2).U32(at + 24, 3).U8(at + 28, static_cast<std::uint8_t>(t));
        }
        break;
    case 4:
        b.Text(506, "10.1.2.3");
        for (unsigned i = 0; i < 6; ++i)
            b.U32(526 + 4 * i, 10 * i);
        b.U64(550, 0xA0B0C0D0E0F0ull);
        StreamRecords(b, 14);
        break;
    case 5: Profiles(b, 17, 10, 0); break;
    case 6:
        Profiles(b, 17, 19, 0);
        // Replaces the 13 that Profiles stored in record 3 at +8, so it must come after that call.
        b.U32(17 + 28 * 3 + 8, 100001);
        break;
    case 7: StreamTable(b, 13, 17, 4); break;
    default: break;
    }
    return b.b;
}

// Word 1 repeats the kind. Kinds 0 and 2 share a form of ten words, 4 has its own, and any other
// value gets five entries of seven words.
std::vector<std::uint8_t> ReaderBlock(unsigned kind)
{
    MediaBytes b;
    b.Word(0, 3).Word(1, kind);
    switch (kind) {
    case 0:
    case 2:
        for (unsigned i = 0; i < 10; ++i)
            b.Word(2 + i, 0x100 * (kind + 1) + i);
        break;
    case 4:
        for (unsigned i = 0; i < 6; ++i)
            b.Word(2 + i, 0x40 + i);
        b.Word(8, 4).Word(9, 1).Word(10, 0x10).Word(11, 0x20).Word(12, 1);
        b.Word(13, 0x10).Word(14, 0x18).Word(15, 0).Word(16, 0xABC).Word(29, 1).Word(30, 1).Word(31, 0);
        break;
    default:
        for (unsigned e = 0; e < 5; ++e) {
            const unsigned w = 2 + 7 * e;
            b.Word(w, e % 2).Word(w + 1, e).Word(w + 2, 0).Word(w + 3, 10 + e).Word(w + 4, 90 + e).Word(w + 5, 50 + e);
            // The last entry ends in 0 instead of 7, to show the screen's output for a zero there.
            b.Word(w + 6, e == 4 ? 0 : 7);
        }
        break;
    }
    return b.b;
}

// The size must be passed: with the default of 1,240 bytes most of this structure would be dropped
// silently by U8.
std::vector<std::uint8_t> PriorityStructure()
{
    MediaBytes b(8390);
    b.U32(0, 400).U32(4, 200).U32(8, 450).U32(12, 250).U32(16, 420).U32(20, 0).U32(24, static_cast<std::uint32_t>(-5));
    b.U32(28, 7).U8(32, 1).U8(33, 0).U32(34, 3).U32(38, 2).U32(42, 100).U32(46, 50).U32(50, 25);
    b.U32(54, 11).U32(58, 12).U32(62, 13).U32(66, 14);
    for (unsigned s = 0; s < 2; ++s)
        for (unsigned k = 0; k < 8; ++k) {
            // Two tables of eight 16-byte records, at 70 and 198, ending at 326 where the next
            // words start. Only the third word depends on s: record 2 holds 200 in the first table
            // and 201 in the second.
            const unsigned at = 70 + 128 * s + 16 * k;
            b.U32(at, k).U32(at + 4, 10 * k).U32(at + 8, 100 * k + s).U32(at + 12, 1000 * k);
        }
    b.U32(326, 120).U32(330, 30).U32(334, 80).U32(338, 20).U32(342, 20).U32(346, 3);
    // 20 readers, then 3 writers.
    for (unsigned r = 0; r < 23; ++r) {
        // Records are 65 bytes, so most of their words are unaligned. The different moduli, 9, 5
        // and 4, keep the code fields from moving together; even records hold all ones at +23.
        const unsigned at = 350 + 65 * r;
        const bool reader = r < 20;
        b.U8(at, reader ? 1 : 0).U32(at + 1, 0xA000 + r).U8(at + 5, static_cast<std::uint8_t>(r % 9));
        b.U8(at + 6, static_cast<std::uint8_t>(r % 5)).U32(at + 7, r % 4).U32(at + 11, 10 + r).U32(at + 15, 20 + r);
        b.U32(at + 19, 30 + r).U32(at + 23, r % 2 == 0 ? 0xFFFFFFFFu : 100).U32(at + 27, r).U8(at + 31, r == 1 ? 1 : 0);
        // The third value lies halfway between the first two: record 2 has 0x200, 0x280 and 0x240.
        b.U32(at + 32, 0x100 * r).U32(at + 36, 0x100 * r + 0x80).U32(at + 40, 0x100 * r + 0x40).U32(at + 44, 2);
        b.U32(at + 48, 3).U16(at + 52, static_cast<std::uint16_t>(-1)).U16(at + 54, 2).U32(at + 61, 9);
    }
    // Every third pair stays zero (2, 5, up to 29), so empty pairs lie between filled ones.
    for (unsigned k = 0; k < 30; ++k)
        if (k % 3 != 2)
            b.U32(8150 + 8 * k, 1000 + k).U32(8154 + 8 * k, 10 * (k + 1));
    return b.b;
}

// The page is a single byte, so the words after it start at odd offsets. Page 2 returns early with
// its own layout; the others share the fields from 141 to 216 and then differ in record size.
std::vector<std::uint8_t> OlderPriorityPage(unsigned page)
{
    MediaBytes b;
    b.U32(0, 1).U8(4, static_cast<std::uint8_t>(page)).U32(5, 12);
    if (page == 2) {
        b.U32(9, 34);
        // Four arrays of eight words, holding k, 2k, 3k and 4k: index 3 reads 3, 6, 9 and 12, so
        // swapped columns show.
        for (unsigned k = 0; k < 8; ++k)
            b.U32(13 + 4 * k, k).U32(45 + 4 * k, 2 * k).U32(77 + 4 * k, 3 * k).U32(109 + 4 * k, 4 * k);
        return b.b;
    }
    b.U32(141, 3).U32(145, 2).U32(149, 2).U32(153, 1).U32(157, 4).U32(161, 5).U32(165, 100).U32(169, 50);
    b.U32(173, 0xA000).U32(177, 0xA001).U32(213, 0xB000);
    if (page == 0) {
        // The count at 727 announces the three 47-byte records from 253.
        b.U32(723, 0).U32(727, 3);
        for (unsigned j = 0; j < 3; ++j) {
            const unsigned at = 253 + 47 * j;
            b.U32(at, 0xC000 + j).U32(at + 4, 0x10).U32(at + 8, 0x30).U32(at + 12, 0x20).U32(at + 16, 1).U32(at + 20, 2);
            b.U16(at + 24, 3).U16(at + 26, 4).U32(at + 32, 5).U32(at + 36, 6).U8(at + 40, 7).U8(at + 41, 1);
            b.U8(at + 42, 2).U32(at + 43, 40);
        }
    } else {
        // Here the records are 11 bytes long and their count is at 807.
        b.U32(803, 0).U32(807, 2);
        for (unsigned j = 0; j < 2; ++j) {
            const unsigned at = 253 + 11 * j;
            b.U32(at, 0xD000 + j).U8(at + 4, 7).U8(at + 5, 0).U8(at + 6, 1).U32(at + 7, 60);
        }
    }
    return b.b;
}

std::vector<std::uint8_t> ReaderInterfaceBlock(unsigned kind)
{
    MediaBytes b;
    b.Word(0, kind);
    if (kind == 0) {
        b.Word(1, 2).Word(2, 0x1F).Word(3, 7).Word(4, 0xABCD).Word(5, 100).Word(6, 200).Word(7, 3).Word(8, 150);
        // These offsets are in bytes, unlike the word indices before them. Words 0 to 9 fill bytes
        // 0 to 39, and the entry follows at 40.
        b.Word(9, 0x5).U32(737, 9).U8(741, 1).U8(742, 0);
        const unsigned at = 40;
        b.U8(at, 1).U32(at + 1, 0x10).U32(at + 5, 0x20).U32(at + 9, 140).U32(at + 13, 160).U8(at + 17, 'V');
        b.U8(at + 18, 'F').U8(at + 19, 2).U8(at + 20, 3).U32(at + 21, 1).U32(at + 25, 12).U32(at + 29, 0xF0);
        b.U64(at + 33, 0x1122334455667788ull);
    } else {
        for (unsigned f = 0; f < 4; ++f)
            for (unsigned i = 0; i < 5; ++i)
                b.Word(1 + 5 * f + i, 10 * f + i + 1);
    }
    return b.b;
}

std::vector<std::uint8_t> SamplesCacheBlock(unsigned kind)
{
    MediaBytes b;
    b.Word(0, kind);
    if (kind == 0) {
        b.Word(1, 12).Word(2, 3).Word(3, 512).Word(4, 40).Word(5, 4);
    } else {
        // Twelve rows of five words, numbered by hundreds: row 11, column 4 is word 60 and holds
        // 1104.
        for (unsigned f = 0; f < 12; ++f)
            for (unsigned i = 0; i < 5; ++i)
                b.Word(1 + 5 * f + i, 100 * f + i);
    }
    return b.b;
}

// Takes no kind: words 0 to 11 are set and the rest stay zero.
std::vector<std::uint8_t> PreloadEngineBlock()
{
    MediaBytes b;
    b.Word(0, 0).Word(1, 0xBEEF).Word(2, 4).Word(3, 0x10).Word(4, 0x14).Word(5, 2).Word(6, 0x20).Word(7, 0x22);
    b.Word(8, 5).Word(9, 6).Word(10, 7).Word(11, 8);
    return b.b;
}

// ------------------------------------------------------------ providers
} // namespace ScreenProbes
