// CRingBuffer operation sequences against a model queue: a full ring drops
// its oldest elements (or refuses when locked); every element comes back
// intact; the counters never leave the capacity.
#include "RingBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "QrvFuzz.h"

namespace {
// Bytes the model charges for an element: its length plus 4, rounded up to a multiple of 4, so 5
// bytes cost 12.
inline unsigned Footprint(unsigned length)
{
    return (length + 4u + 3u) & ~3u;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // From 16 to 520 in steps of 8, hence already a multiple of 4.
    const unsigned capacity = 16u + (data[0] % 64u) * 8u;
    std::vector<unsigned char> area(capacity);
    CRingBuffer ring(area.data(), capacity);
    std::deque<std::vector<unsigned char>> model;
    unsigned used = 0;
    bool locked = false;
    std::uint8_t fill = 0;
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t op = data[i];
        switch (op % 5) {
        case 0:
        case 1: {
            // Can exceed the capacity by up to 7, so that pushes which can never fit are tried
            // too.
            const unsigned length = op / 4u % (capacity + 8u);
            // A new fill value for each push lets the pop below notice bytes of a neighbouring
            // element.
            std::vector<unsigned char> bytes(length, ++fill);
            // The comparison is strict: with a capacity of 16, 11 bytes fit and 12 do not, even in
            // an empty ring.
            const bool fits = length + 4u < (capacity & ~3u);
            bool expect = fits;
            if (fits) {
                if (locked) {
                    // The unrounded size is enough here, as used and capacity are both multiples
                    // of 4.
                    expect = used + length + 4u <= capacity;
                } else {
                    // With capacity 24 and two 4-byte elements (16 used), an 8-byte push needs 12
                    // more, so one element goes and 20 are used.
                    while (used + length + 4u > capacity && !model.empty()) {
                        used -= Footprint(static_cast<unsigned>(model.front().size()));
                        model.pop_front();
                    }
                }
            }
            if (ring.Push(bytes.data(), length) != expect) {
                std::abort();
            }
            if (expect) {
                model.push_back(bytes);
                used += Footprint(length);
            }
            break;
        }
        case 2: {
            std::vector<unsigned char> out(capacity);
            unsigned length = 0;
            const bool got = ring.Pop(out.data(), &length, capacity);
            if (got != !model.empty()) {
                std::abort();
            }
            if (got) {
                if (length != model.front().size() ||
                    (length > 0 && std::memcmp(out.data(), model.front().data(), length) != 0)) {
                    std::abort();
                }
                used -= Footprint(length);
                model.pop_front();
            }
            break;
        }
        case 3:
            if (ring.GetNextElemSize() != (model.empty() ? 0u : model.front().size())) {
                std::abort();
            }
            locked = !locked;
            ring.Lock(locked);
            break;
        default:
            // Only 254 is both above 250 and 4 modulo 5; the other values reaching this case just
            // repeat the checks below.
            if (op > 250) {
                ring.Empty();
                model.clear();
                used = 0;
            }
            break;
        }
        if (ring.NbElems() != model.size() || ring.Used() != used || ring.Used() > ring.Capacity() ||
            ring.IsCorrupt()) {
            std::abort();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The capacity, then operations: pushes (0, 1; the length above), pops
    // (2), a look and a lock toggle (3), an empty (4, above 250).
    seeds.Add("push-pop", {6, 0x28, 0x51, 0x7C, 0x02, 0x03, 0xF5, 0x78, 0x02, 0x02, 0x03, 0x02});
    // Capacity 24: 0xF0 asks for 60 % 32 = 28 bytes and is refused, locked or not; 0x29 then
    // pushes 10 bytes and 0x02 pops them.
    seeds.Add("overflow", {1, 0xF0, 0xF5, 0xF0, 0xF5, 0x03, 0xF0, 0xF5, 0x03, 0xFF, 0x29, 0x02});
}
