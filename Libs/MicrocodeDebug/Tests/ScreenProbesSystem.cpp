// The OS, interrupt, scheduler, file system and log channel probes.
#include "ScreenProbes.h"

#include <Sim/DebugBlock.h>
#include <Sim/DebugMailbox.h>

#include <cstring>

namespace ScreenProbes {
using Sim::DebugBlock;
using Sim::DebugFixtures::PutTask;

// Fills the system blocks with fixed values, by byte offset or by word index, and returns their
// bytes. Task records go through the fixtures' PutTask, the other tables through loops that derive
// each value from its position. Some loops lay down a pattern first and then overwrite single
// words, so their order matters. The storage unit's block is a plain copy of host-order words
// instead. No provider keeps state, so the same arguments give the same block.
std::vector<std::uint8_t> OsTasks(bool linux, std::uint8_t synchro)
{
    DebugBlock b;
    b.Be32(0, linux ? 1 : 0).Be32(4, 0).Be32(8, 3).Be32(12, 12345).U8(16, synchro);
    b.Be32(17, linux ? 2 : 1).Be32(21, 125).Be32(25, 873);
    if (linux) {
        PutTask(b, 0, {0, 120, 0, 1, 0xA, "kworker/0:1", static_cast<std::int32_t>(0xFFFFFF53u), {1500, 20, 3, 0, 12},
                       {900, 10, 40, 35}, {800, 9, 30, 25}});
        PutTask(b, 1, {1, 50, 1, 0, 0x3, "uc_mailbox", static_cast<std::int32_t>(0xFFFFFF52u), {250000, 4100, 42, 1, 77},
                       {0, 0, 0, 0}, {0, 0, 0, 0}});
    } else {
        PutTask(b, 0, {0, 0, 0, 0, 0, "tIdle", 0, {100, 99, 5, 0, 0}, {}, {}});
        PutTask(b, 1, {1, 200, 1, 0, 0, "tMailbox", 2, {34567, 34566, 12, 0, 0}, {}, {}});
    }
    // Task records are 93 bytes from 37, so this all-ones word stands at 223, where a third record
    // would start.
    b.Be32(37 + 93 * 2, 0xFFFFFFFFu);
    return b.Bytes();
}

std::vector<std::uint8_t> HalInterrupts()
{
    DebugBlock b;
    b.Word(0, 0);
    const std::uint32_t records[8][8] = {
        {2, 1000, 19990, 20010, 1000, 0, 3, 12},  {3, 312000, 60, 68, 311990, 10, 1, 5},
        {12, 45, 0, 0, 0, 0, 0, 0},               {24, 1, 2, 3, 4, 5, 6, 7},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},       {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},       {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0}};
    // Record r starts at word 1 + 8 * r, so number 24 in slot 3 is at word 25. The last four
    // records begin with all ones.
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned i = 0; i < 8; ++i)
            b.Word(1 + 8 * r + i, records[r][i]);
    return b.Bytes();
}

std::vector<std::uint8_t> SchedulerStatistics()
{
    DebugBlock b;
    b.Word(0, 1);
    for (unsigned s = 0; s < 2; ++s) {
        for (unsigned d = 0; d < 2; ++d) {
            const unsigned base = 40 * s + 20 * d;
            // Gives 10, 20, 30 and 40 for the four (s, d) pairs, and nearly every value below adds
            // it, so figures of the wrong pair stand out.
            const std::uint32_t k = 10 * (2 * s + d + 1);
            // The last pair gets 0 instead of 100 + k, the case of a zero total beside nonzero
            // figures.
            b.Be32(base + 8, k).Be32(base + 12, k + 5).Be32(base + 16, k + 2).Be32(base + 20, s == 1 && d == 1 ? 0 : 100 + k);
            b.Be32(base + 84, 800 + k).Be32(base + 88, 700 + k).Be32(base + 92, 900 + k).Be32(base + 96, 850 + k);
            b.Be32(base + 100, s == 1 ? 0 : 50);
            for (unsigned i = 0; i < 6; ++i) {
                // Pairs of words run from word 41 to 88, right up to the four words at 89. For s =
                // 1, d = 0, i = 2, idx is 34 and the words are 69 and 70.
                const unsigned idx = 12 * s + 6 * d + 20 + i;
                b.Be32(4 * (2 * idx + 1), i + k);
                b.Be32(4 * (2 * idx + 2), s == 0 && d == 0 && i == 1 ? 1 : 0);
            }
            b.Be32(4 * (2 * s + d + 89), 0x100 + k);
            b.Be32(4 * (2 * s + d + 93), k);
        }
    }
    return b.Bytes();
}

std::vector<std::uint8_t> FileSystemGeneral()
{
    DebugBlock b;
    const std::uint32_t words[15] = {0, 1, 0x800, 1000000, 16, 8000000, 1, 4096, 4000, 2048, 2000, 512, 500, 8192, 8000};
    for (unsigned i = 0; i < 15; ++i)
        b.Word(i, words[i]);
    return b.Bytes();
}

std::vector<std::uint8_t> FileSystemBlockStore(std::uint32_t store)
{
    DebugBlock b;
    // Word 0 is 1 here and 0 in the general block; word 1 names the store, which also shifts word
    // 2.
    b.Word(0, 1).Word(1, store).Word(2, 0x40 + store).Word(3, 1000).Word(4, 100).Word(5, 2);
    b.Word(6, 12).Word(7, 10).Word(8, 0).Word(9, 12).Word(10, 500).Word(11, 600).Word(12, 1000);
    for (unsigned w = 13; w <= 22; ++w)
        b.Word(w, 50 * 60 * w);
    b.Word(23, 95).Word(24, 180000).Word(25, 200000).Word(26, 360000).Word(27, 400000);
    b.Word(28, 0).Word(29, 1234);
    b.Word(30, 3).Word(31, 0x1001).Word(32, 0x1002).Word(33, 0x1003);
    return b.Bytes();
}

std::vector<std::uint8_t> FileGroups()
{
    DebugBlock b;
    const std::uint32_t counts[8] = {64, 60, 10, 4, 0, 32, 30, 2};
    for (unsigned i = 0; i < 8; ++i)
        b.Word(1 + i, counts[i]);
    b.Word(9, 0).Word(10, 1).Word(11, 0x22);
    // The name's 32 bytes end at byte 80, where the 160-byte text starts; that one ends at 240,
    // which is word 60.
    b.Text(4 * 12, "Group A", 32);
    b.Text(4 * 20, "meta", 160);
    b.Word(60, 4).Word(61, 5).Word(62, 6).Word(63, 7).Word(77, 3);
    b.Word(78, 1).Word(79, 0);
    return b.Bytes();
}

std::vector<std::uint8_t> Files()
{
    DebugBlock b;
    b.Word(1, 40);
    for (unsigned r = 0; r < 4; ++r) {
        // Records are 34 words from word 2, so the fourth ends at 138, where the job words begin.
        const unsigned w = 2 + 34 * r;
        b.Word(w, r).Word(w + 1, r != 3 ? 1 : 0).Word(w + 2, r == 0 ? 1 : 0).Word(w + 3, 0x100 * r).Word(w + 4, 0x100 * r + 50);
        for (unsigned i = 5; i < 34; ++i)
            b.Word(w + i, 10 * r + i);
        // Must follow the loop, which has filled these words with 10 * r + i.
        b.Word(w + 10, 0).Word(w + 11, r == 1 ? 1 : 0).Word(w + 12, 0).Word(w + 20, 0).Word(w + 22, 3723);
    }
    const std::uint32_t jobs[9] = {2, 1, 7, 0, 0, 0, 5, 3, 9};
    for (unsigned i = 0; i < 9; ++i)
        b.Word(138 + i, jobs[i]);
    b.Word(147, 7);
    return b.Bytes();
}

std::vector<std::uint8_t> LogChannelTable()
{
    // The size is exact: 4 bytes, 56 channels of 12 bytes less the 4 bytes of overlap at the end,
    // then four 32-byte groups from 672 to 799.
    DebugBlock b(800);
    for (unsigned c = 0; c < 56; ++c) {
        for (unsigned d = 0; d < 3; ++d) {
            b.U8(4 + 12 * c + 2 * d, (c + d) % 2 == 0 ? 1 : 0);
            // Channel 5 with d = 1 gets flag 1 and value 2, from the sum 6.
            b.U8(5 + 12 * c + 2 * d, static_cast<std::uint8_t>((c + d) % 4));
        }
    }
    for (unsigned t = 0; t < 4; ++t)
        b.Be64(672 + 32 * t, 10 + t).Be64(680 + 32 * t, 20 + t).Be64(688 + 32 * t, 300 + t).Be64(696 + 32 * t, 1000 * (t + 1));
    return b.Bytes();
}

// ---------------------------------------------------------------- live
std::vector<std::uint8_t> StorageUnitDebugBlock()
{
    const std::uint32_t words[14] = {3, 61, 1, 2, 3, 0x00012345, 5, 1, 0, 0, 0, 0x00002000, 0, 1};
    std::vector<std::uint8_t> block(1240, 0);
    // memcpy keeps the host's byte order; the 56 bytes copied leave the rest of the block zero.
    std::memcpy(block.data(), words, sizeof words);
    return block;
}

} // namespace ScreenProbes
