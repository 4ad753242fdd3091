// Board states of the writers', AV buffer's, audio DSP's, SDTI, statistics,
// storage and gigabit profiling debug blocks, as the simulated microcode
// answers them: blocks of each kind in turn, and the commands the screens
// send acted on where the microcode would (writer instances, AV buffer
// contents address).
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
    Bytes b(DebugMailbox::BlockSize, 0);
    Be32(b, 0, 2);
    Be32(b, 4, kind);
    const std::uint32_t base = 0x1000 * (instance + 1);
    if (kind == 0) {
        for (unsigned w = 2; w < (blockWriter ? 12u : 15u); ++w)
            Be32(b, 4 * w, base + w);
    } else {
        for (unsigned r = 0; r < 8; ++r) {
            const unsigned w = 2 + 6 * r;
            if (kind == 1) {
                const std::uint32_t v[6] = {r, base + r, base + 0x10 + r, 0x100 + r, 0x2000 + r, r % 10};
                for (unsigned i = 0; i < 6; ++i)
                    Be32(b, 4 * (w + i), v[i]);
            } else {
                const std::uint32_t v[6] = {r % 2, r, 5 + r, 50 + r, 20 + r, 100 * (r + 1)};
                for (unsigned i = 0; i < 6; ++i)
                    Be32(b, 4 * (w + i), v[i]);
            }
        }
    }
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

DebugMailbox::Provider AvBuffer()
{
    auto address = std::make_shared<std::uint64_t>(0x1F000);
    return InTurn(3, [address](unsigned kind, unsigned, const DebugMailbox::Input& input) {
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
        if (kind == 0) {
            Be32(b, 4, 4);
            for (unsigned e = 0; e < 4; ++e) {
                const unsigned o = 8 + 48 * e;
                Be32(b, o, e);
                Be32(b, o + 4, 10 + e);
                Be32(b, o + 8, e % 2);
                Be64(b, o + 12, 0x100000 * (e + 1));
                Be64(b, o + 20, 0x200000 * (e + 1));
                Be32(b, o + 28, 0x8000);
                Be32(b, o + 40, e % 2);
                Be32(b, o + 44, 120 + e);
            }
        } else if (kind == 1) {
            Be32(b, 4, 4);
            for (unsigned e = 0; e < 4; ++e) {
                Be32(b, 8 + 20 * e, e);
                Be64(b, 12 + 20 * e, 0x1000000ull * e);
                Be64(b, 20 + 20 * e, 0x1000000);
            }
        } else {
            Be64(b, 4, *address);
            for (unsigned i = 0; i < 256; ++i)
                b[12 + i] = static_cast<std::uint8_t>(*address + i);
            Be32(b, 268, 256);
        }
        return b;
    });
}

DebugMailbox::Provider Adsp()
{
    return InTurn(3, [](unsigned kind, unsigned, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        Be32(b, 0, kind);
        if (kind == 0) {
            b[4] = 0; // C6713
            for (unsigned i = 0; i < 12; ++i)
                b[5 + i] = static_cast<std::uint8_t>(i * 3);
            Be32(b, 17, 180);
            Be32(b, 21, 420);
        } else {
            for (unsigned r = 0; r < 16; ++r) {
                const unsigned o = 4 + 52 * r;
                Be32(b, o, r);
                if (kind == 1) {
                    for (unsigned w = 1; w < 13; ++w)
                        Be32(b, o + 4 * w, w == 10 ? r % 4 : 0x100 * r + w);
                } else {
                    Be32(b, o + 4, 2 * r);
                    Be32(b, o + 8, 2 * r + 1);
                    Be32(b, o + 12, 1);
                    Be32(b, o + 16, 0x4000 + r);
                    Be32(b, o + 24, r % 4);
                    Be32(b, o + 28, 50);
                    Be32(b, o + 32, 50);
                    Be32(b, o + 36, 1);
                }
            }
        }
        return b;
    });
}

DebugMailbox::Provider AdspCommands()
{
    return InTurn(3, [](unsigned kind, unsigned, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        Be32(b, 0, 0xFFFFFFFF);
        Be32(b, 4, 1);
        Be32(b, 8, kind);
        Be32(b, 32, 12);
        Be32(b, 36, 24);
        for (unsigned e = 0; e < 12; ++e) {
            if (kind == 0) {
                Be32(b, 36 + 12 * e, 0x1000 + 40 * e);
                b[36 + 12 * e + 4] = static_cast<std::uint8_t>(e);
                b[36 + 12 * e + 5] = static_cast<std::uint8_t>(e % 8);
            } else {
                const unsigned o = 40 + 28 * e;
                Be32(b, o, 0x2000 + 40 * e);
                Be32(b, o + 12, 1);
                b[o + 16] = static_cast<std::uint8_t>(e % 5);
                Be32(b, o + 20, 1u << 24);
                b[o + 25] = 1;
                b[o + 26] = 2;
            }
        }
        return b;
    });
}

Bytes SdtiNetwork()
{
    Bytes b(2418, 0);
    b[1] = 0;
    b[7] = 1;
    b[4] = 1;
    b[8] = 0;
    b[11] = 3;
    Be32(b, 12, 0x11223344);
    Be32(b, 16, 0x55667788);
    b[25] = 4;
    b[59] = 1;
    Be32(b, 60, 3);
    for (unsigned m = 0; m < 3; ++m) {
        Be32(b, 64 + 8 * m, m + 1);
        Be32(b, 68 + 8 * m, 12340 + m);
    }
    Be32(b, 708, 12500);
    Be64(b, 869, 1000000);
    for (unsigned i = 0; i < 9; ++i) {
        Be64(b, 950 + 64 * i, 1000 + i);
        Be64(b, 958 + 64 * i, 3000 + i);
        Be64(b, 966 + 64 * i, 2000 + i);
        Be64(b, 998 + 64 * i, 10 + i);
    }
    return b;
}

Bytes SdtiUser()
{
    Bytes b(2369, 0);
    b[1] = 2;
    Be32(b, 2, 5);
    b[131] = 1;
    b[188] = 2;
    for (unsigned e = 0; e < 22; ++e) {
        Be64(b, 189 + 64 * e + 8, 10 + e);
        Be64(b, 189 + 64 * e + 16, 30 + e);
        Be64(b, 189 + 64 * e + 24, 20 + e);
        Be64(b, 189 + 64 * e + 56, 100 + e);
    }
    for (unsigned n = 0; n < 30; ++n)
        Be32(b, 2245 + 4 * n, 0xB0000000 + n);
    return b;
}

Bytes SdtiTransfers()
{
    Bytes b(788, 0);
    Be32(b, 0, 30);
    Be32(b, 4, 3);
    Be32(b, 8, 3);
    for (unsigned k = 0; k < 3; ++k) {
        Be32(b, 12 + 16 * k, k + 1);
        Be32(b, 16 + 16 * k, 12340);
        Be32(b, 20 + 16 * k, 12341 + k);
        b[24 + 16 * k] = k == 0;
    }
    Be32(b, 524, 3);
    for (unsigned n = 0; n < 3; ++n) {
        Be32(b, 528 + 8 * n, n + 1);
        Be32(b, 532 + 8 * n, 12340 + n);
        b[492 + n] = static_cast<std::uint8_t>(2 * n);
    }
    b[784] = 1;
    return b;
}

DebugMailbox::Provider Statistics()
{
    return InTurn(8, [](unsigned kind, unsigned round, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        Be32(b, 0, kind);
        Be32(b, 4, 42);
        Be32(b, 8, 7);
        Text(b, 12, "RT Writers");
        Be32(b, 53, 5000);
        Be32(b, 57, 4000);
        Be32(b, 61, 3000);
        Be32(b, 65, 2000);
        Be32(b, 69, 250);
        const unsigned first = 7 * (round % 6);
        for (unsigned r = 0; r < 7; ++r) {
            const unsigned item = first + r;
            if (kind == 0) {
                const unsigned o = 89 + 28 * r;
                Be32(b, o, r % 2);
                Be32(b, o + 4, item % 43);
                Be32(b, o + 12, 10 + item);
                Be32(b, o + 16, 90 + item);
                Be32(b, o + 20, 40 + item);
                Be32(b, o + 24, 1000 + item);
            } else if (kind <= 5) {
                const unsigned o = 89 + 20 * r;
                Be32(b, o, kind <= 2 ? item % 32 : 0x28 + item);
                Be32(b, o + 4, 3 + item);
                Be32(b, o + 8, 30 + item);
                Be32(b, o + 12, 12 + item);
                Be32(b, o + 16, 500 + item);
            } else if (kind == 6 && r < 3) {
                Be32(b, 89 + 16 * r, 1 + r);
                Be32(b, 93 + 16 * r, 9 + r);
                Be32(b, 97 + 16 * r, 4 + r);
                Be32(b, 101 + 16 * r, 77);
            } else if (kind == 7) {
                const unsigned o = 89 + 44 * r;
                Be32(b, o, item % 29);
                Be32(b, o + 4, 40 + item);
                Be32(b, o + 8, 10);
                Be32(b, o + 12, 80);
                Be32(b, o + 16, 0x15);
            }
        }
        return b;
    });
}

Bytes StorageStatus()
{
    Bytes b(DebugMailbox::BlockSize, 0);
    Text(b, 16, "Running");
    Be32(b, 32, 2);
    for (unsigned p = 0; p < 14; ++p) {
        const unsigned o = 36 + 36 * p;
        Be64(b, o + 4, 5 + p);
        Be64(b, o + 12, 80 + p);
        Be64(b, o + 20, 25 + p);
        Be64(b, o + 28, 1000 + p);
    }
    return b;
}

DebugMailbox::Provider GigabitProfiling()
{
    return InTurn(8, [](unsigned round, unsigned, const DebugMailbox::Input&) {
        Bytes b(DebugMailbox::BlockSize, 0);
        for (unsigned r = 0; r < 7; ++r) {
            const unsigned item = (7 * round + r) % 50;
            Be32(b, 36 * r, item);
            Be64(b, 36 * r + 4, 3 + item);
            Be64(b, 36 * r + 12, 70 + item);
            Be64(b, 36 * r + 20, 20 + item);
            Be64(b, 36 * r + 28, 400 + item);
        }
        return b;
    });
}
} // namespace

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
    mailbox.SetProvider(28, Statistics());
    mailbox.SetProvider(32, DebugMailbox::ChunkedBlob(SdtiTransfers()));
    mailbox.SetProvider(33, GigabitProfiling());
}

} // namespace Sim::DebugFixtures
