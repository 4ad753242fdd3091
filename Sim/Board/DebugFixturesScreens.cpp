// Board states of the writers', AV buffer's, audio DSP's, SDTI, statistics,
// storage and gigabit profiling debug blocks, as the simulated microcode of
// a healthy idle server answers them: blocks of each kind in turn, and the
// commands the screens send acted on where the microcode would (writer
// instances, AV buffer contents address).
#include "Sim/DebugMailbox.h"
#include "Sim/DebugFixturesStorageUnit.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace Sim::DebugFixtures {
namespace {
using Bytes = std::vector<std::uint8_t>;

void Be32(Bytes& b, std::size_t o, std::uint32_t v)
{
    for (int i = 0; i < 4 && o + i < b.size(); ++i)
        b[o + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void Be64(Bytes& b, std::size_t o, std::uint64_t v)
{
    Be32(b, o, static_cast<std::uint32_t>(v >> 32));
    Be32(b, o + 4, static_cast<std::uint32_t>(v));
}
void Text(Bytes& b, std::size_t o, const std::string& t)
{
    for (std::size_t i = 0; i < t.size() && o + i < b.size(); ++i)
        b[o + i] = static_cast<std::uint8_t>(t[i]);
}

// Answers the blocks of `make(kind, round, input)` for kinds 0 to kinds - 1
// in turn, round after round.
DebugMailbox::Provider InTurn(unsigned kinds,
                              std::function<Bytes(unsigned, unsigned, const DebugMailbox::Input&)> make)
{
    auto next = std::make_shared<unsigned>(0);
    return [kinds, next, make = std::move(make)](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        const unsigned n = (*next)++;
        const Bytes bytes = make(n % kinds, n / kinds, input);
        block.fill(0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
        return true;
    };
}

Bytes Writer(unsigned kind, unsigned instance, bool blockWriter)
{
    // No writer open (no recording): no variables, an empty history, no
    // profiler hit.
    Bytes b(DebugMailbox::BlockSize, 0);
    Be32(b, 0, 0);
    Be32(b, 4, kind);
    (void)instance;
    (void)blockWriter;
    if (kind == 1)
        for (unsigned r = 0; r < 8; ++r)
            Be32(b, 4 * (2 + 6 * r), 0xFFFFFFFFu);
    else if (kind == 2)
        for (unsigned r = 0; r < 8; ++r)
            Be32(b, 4 * (2 + 6 * r), 2); // no profiler of that kind
    return b;
}

DebugMailbox::Provider Writers(bool blockWriter)
{
    // Commands 1 and 2 select the previous or the next instance.
    auto instance = std::make_shared<unsigned>(0);
    return InTurn(3, [instance, blockWriter](unsigned kind, unsigned, const DebugMailbox::Input& input) {
        const std::uint32_t command = DebugMailbox::Word(input, 0);
        if (command == 1 || command == 2)
            *instance = command == 2 ? 1 : 0;
        return Writer(kind, *instance, blockWriter);
    });
}

// The areas of the 4 GB buffer memory: name index, start, size.
struct Area {
    std::uint64_t start, size;
};
constexpr Area Areas[16] = {
    {0x0000000000, 0x00C0000000}, {0x00C0000000, 0x0001000000}, {0x00C1000000, 0x0001000000},
    {0x00C2000000, 0x0000200000}, {0x00C2200000, 0x0004000000}, {0x00C6200000, 0x0000100000},
    {0x00C6300000, 0x0000100000}, {0x00C6400000, 0x0000080000}, {0x00C6480000, 0x0000010000},
    {0x00C6490000, 0x0000010000}, {0x00C64A0000, 0x0000010000}, {0x00C64B0000, 0x0000040000},
    {0x00C64F0000, 0x0000040000}, {0x00C6530000, 0x0000040000}, {0x00C6570000, 0x0000800000},
    {0x00C6D70000, 0x0001000000}};

DebugMailbox::Provider AvBuffer()
{
    // No transfer since the start; the areas four at a time; the memory
    // shown as zeros (its contents are not modelled).
    auto address = std::make_shared<std::uint64_t>(0x1F000);
    return InTurn(3, [address](unsigned kind, unsigned round, const DebugMailbox::Input& input) {
        switch (DebugMailbox::Word(input, 0)) {
        case 1: *address += 256; break;
        case 2: *address = *address >= 256 ? *address - 256 : 0; break;
        case 3:
            *address = (std::uint64_t(DebugMailbox::Word(input, 2)) << 32) | DebugMailbox::Word(input, 3);
            break;
        default: break;
        }
        Bytes b(DebugMailbox::BlockSize, 0);
        Be32(b, 0, kind);
        if (kind == 1) {
            Be32(b, 4, 16);
            for (unsigned e = 0; e < 4; ++e) {
                const unsigned id = 4 * (round % 4) + e;
                Be32(b, 8 + 20 * e, id);
                Be64(b, 12 + 20 * e, Areas[id].start);
                Be64(b, 20 + 20 * e, Areas[id].size);
            }
        } else if (kind == 2) {
            Be64(b, 4, *address);
            Be32(b, 268, 256);
        } else {
            for (unsigned e = 0; e < 4; ++e)
                Be32(b, 8 + 48 * e, 0xFFFFFFFFu);
        }
        return b;
    });
}

DebugMailbox::Provider Adsp()
{
    // The C6713 idle: nothing counted, a short process per field; no feed
    // or cell in use.
    return InTurn(3, [](unsigned kind, unsigned, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        Be32(b, 0, kind);
        if (kind == 0) {
            b[4] = 0; // C6713
            Be32(b, 17, 35);
            Be32(b, 21, 120);
        } else {
            for (unsigned r = 0; r < 16; ++r)
                Be32(b, 4 + 52 * r, 0xFFFFFFFFu);
        }
        return b;
    });
}

DebugMailbox::Provider AdspCommands()
{
    // No effect and no player command queued on either DSP.
    return InTurn(3, [](unsigned kind, unsigned, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        Be32(b, 0, 0xFFFFFFFF);
        Be32(b, 4, 1);
        Be32(b, 8, kind);
        return b;
    });
}

// The server's serial number.
constexpr std::uint32_t SerialNumber = 4242;

Bytes SdtiNetwork()
{
    // A server on its own: the link sound, alone in its ring and its own
    // master, every resource free, nothing sent or received.
    Bytes b(2418, 0);
    b[0] = 0;
    for (unsigned flag : {7u, 4u, 35u, 36u, 37u, 38u, 40u, 26u, 45u, 47u})
        b[flag] = 1;
    b[11] = 1;
    Be32(b, 12, 0x00010001);
    Be32(b, 16, 0x00010001);
    b[24] = 0;
    b[25] = 4;
    b[41] = 0x12;
    b[28] = 0x40;
    b[20] = 0x00;
    b[21] = 0x01;
    b[22] = 0x00;
    b[23] = 0x01;
    Be32(b, 48, SerialNumber);
    b[59] = 1;
    Be32(b, 60, 1);
    Be32(b, 64, 1);
    Be32(b, 68, SerialNumber / 10);
    Be32(b, 320, SerialNumber);
    b[324] = 0x00;
    b[325] = 0x01;
    b[326] = 0x00;
    b[327] = 0x01;
    Be32(b, 328, 0x5A3C0001);
    Be32(b, 704, 0x5A3C0001);
    Be32(b, 708, 12500);
    const std::uint32_t free[7][2] = {{733, 32}, {737, 32}, {741, 64}, {745, 16}, {749, 2}, {753, 30}, {757, 30}};
    for (const auto& f : free)
        Be32(b, f[0], f[1]);
    Be64(b, 869, 1000000);
    return b;
}

Bytes SdtiUser()
{
    // Nothing in or out, the watchdog on, no message and no broadcast.
    Bytes b(2369, 0);
    b[131] = 1;
    return b;
}

Bytes SdtiTransfers()
{
    // The ring of one: this server; nothing pending.
    Bytes b(788, 0);
    Be32(b, 0, 30);
    Be32(b, 524, 1);
    Be32(b, 528, 1);
    Be32(b, 532, 1);
    b[784] = 1;
    return b;
}

// The microcode's real-time and background work per field: the typical
// duration of each profiled item (microseconds; 0: not run on this server).
constexpr std::uint32_t ItemMicros[43] = {
    2,  4,  3,  0,  25, 40, 12, 30, 18, 6,  6,  22, 5,  5,  180, 28, 0,  35, 30, 15, 60, 8,
    40, 20, 45, 10, 12, 14, 9,  6,  11, 520, 15, 10, 20, 20, 8,  25, 12, 18, 9,  14, 300};

// The records of kind `kind` (0 to 7) of the statistics block: 7 (3 for
// kind 6) from `first` on, wrapping.
Bytes UcodeStatisticsBlock(unsigned kind, unsigned first, std::uint64_t fields)
{
    const auto hits = static_cast<std::uint32_t>(fields);
    Bytes b(DebugMailbox::BlockSize, 0);
    Be32(b, 0, kind);
    // The longest time with interrupts disabled and where it was.
    Be32(b, 4, 38);
    Be32(b, 8, 1);
    Text(b, 12, "RT_c HAL tick");
    // Real-time and background totals per field, and their ratio.
    Be32(b, 53, 1850);
    Be32(b, 57, 1850);
    Be32(b, 61, 6200);
    Be32(b, 65, 6200);
    for (unsigned r = 0; r < 5; ++r)
        Be32(b, 69 + 4 * r, 30);
    auto micros = [](unsigned item, bool exec) { return exec ? ItemMicros[item] * 4 / 5 : ItemMicros[item]; };
    for (unsigned r = 0; r < 7; ++r) {
        switch (kind) {
        case 0: {
            // 43 items of two profilers.
            const unsigned n = (first + r) % 86, item = n % 43;
            const bool exec = n >= 43;
            const std::uint32_t t = micros(item, exec);
            const unsigned o = 89 + 28 * r;
            Be32(b, o, exec ? 1 : 0);
            Be32(b, o + 4, item);
            if (t != 0) {
                Be32(b, o + 12, t * 3 / 5);
                Be32(b, o + 16, t * 3 + 5);
                Be32(b, o + 20, t);
                Be32(b, o + 24, hits);
            }
            break;
        }
        case 1:
        case 2: {
            // The line at each point of the field, and from one to the next.
            const unsigned monitor = (first + r) % 32;
            std::uint32_t line = 6;
            for (unsigned k = 0; k < monitor; ++k)
                line += (ItemMicros[k] + 63) / 64;
            const std::uint32_t value = kind == 1 ? line : (ItemMicros[monitor] + 63) / 64;
            const unsigned o = 89 + 20 * r;
            Be32(b, o, monitor);
            Be32(b, o + 4, value);
            Be32(b, o + 8, value + 2);
            Be32(b, o + 12, value);
            Be32(b, o + 16, hits);
            break;
        }
        case 7: {
            // The system monitoring variables: no exception, no interrupt
            // lost, no freeze; temperatures within their limits.
            static constexpr std::uint32_t Temperatures[12] = {45, 52, 41, 48, 47, 49, 46, 50, 48, 47, 49, 36};
            const unsigned variable = (first + r) % 29;
            const unsigned o = 89 + 44 * r;
            Be32(b, o, variable);
            if (variable >= 11 && variable <= 22) {
                Be32(b, o + 4, Temperatures[variable - 11]);
                Be32(b, o + 12, 85);
            } else if (variable == 1) {
                Be32(b, o + 4, 1850);
                Be32(b, o + 12, 15000);
            }
            break;
        }
        default:
            // The PC's commands since the statistics were reset: none.
            if (kind != 6)
                Be32(b, 89 + 20 * r, (first + r) % 256);
            break;
        }
    }
    return b;
}

Bytes StorageStatus()
{
    // The internal storage running, its two partitions without a request.
    Bytes b(DebugMailbox::BlockSize, 0);
    Text(b, 16, "Running");
    Be32(b, 32, 2);
    return b;
}

DebugMailbox::Provider GigabitProfiling()
{
    // No profiler chosen on the gigabit board: nothing measured.
    return InTurn(8, [](unsigned round, unsigned, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        for (unsigned r = 0; r < 7; ++r)
            Be32(b, 36 * r, (7 * round + r) % 50);
        return b;
    });
}
} // namespace

DebugMailbox::Provider UcodeStatistics(std::function<std::uint64_t()> fields)
{
    // A turn: every record of the kinds that move at every field (the
    // profilers and both VCNT monitor tables, whose hits count the fields),
    // then one block of each other kind, going on where the last turn left
    // it. The moving records are renewed once a turn (28 answers); the
    // command tables, which an idle server leaves as they are, fill a block
    // a turn.
    static constexpr unsigned Records[8] = {86, 32, 32, 256, 256, 256, 3, 29};
    static constexpr unsigned Moving = 3;
    static constexpr unsigned PerBlock = 7;
    struct Turn {
        unsigned kind = 0, block = 0;
        unsigned first[8] = {};
    };
    auto turn = std::make_shared<Turn>();
    return [turn, fields = std::move(fields)](const DebugMailbox::Input&, DebugMailbox::Block& block) {
        const unsigned kind = turn->kind;
        const unsigned per = kind == 6 ? 3 : PerBlock;
        const Bytes bytes = UcodeStatisticsBlock(kind, turn->first[kind], fields ? fields() : 0);
        turn->first[kind] = (turn->first[kind] + per) % Records[kind];
        const unsigned blocks = kind < Moving ? (Records[kind] + per - 1) / per : 1;
        if (++turn->block >= blocks) {
            turn->block = 0;
            turn->kind = (kind + 1) % 8;
        }
        block.fill(0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
        return true;
    };
}

void InstallScreens(DebugMailbox& mailbox)
{
    mailbox.SetProvider(2, AvBuffer());
    mailbox.SetProvider(3, StorageDebugProvider(StorageModelSource(), DebugMailbox::FixedBlock(StorageStatus())));
    mailbox.SetProvider(7, Adsp());
    mailbox.SetProvider(8, DebugMailbox::ChunkedBlob(SdtiNetwork()));
    mailbox.SetProvider(9, DebugMailbox::ChunkedBlob(SdtiUser()));
    mailbox.SetProvider(15, Writers(false));
    mailbox.SetProvider(16, Writers(false));
    mailbox.SetProvider(17, Writers(false));
    mailbox.SetProvider(18, Writers(true));
    mailbox.SetProvider(27, AdspCommands());
    mailbox.SetProvider(28, UcodeStatistics([] { return std::uint64_t{180'000}; }));
    mailbox.SetProvider(32, DebugMailbox::ChunkedBlob(SdtiTransfers()));
    mailbox.SetProvider(33, GigabitProfiling());
}

} // namespace Sim::DebugFixtures
