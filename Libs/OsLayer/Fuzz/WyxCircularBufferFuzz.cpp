// Drives the raw circular buffer with arbitrary operations and checks every
// element against a plain queue.
#include <Wyx/WyxCircularBuffer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "QrvFuzz.h"

// Treats the input as a small program: two bytes choose the shape of the ring, and each later byte
// is one push, pop or peek made on the ring and on the model alike. A difference in return code,
// length, content or element count aborts, which the fuzzer reports as a crash. The model takes an
// element only when the ring accepted it, so it needs no idea of its own of when the ring is full.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Gives 8 to 127 bytes, small enough that positions wrap often; a first byte of 40 gives 48.
    const std::uint32_t capacity = 8u + data[0] % 120u;
    const bool fixed = (data[1] & 1) != 0;
    // An odd second byte selects slots: 3 gives 1 + 3 = 4 of them, and the buffer size is then
    // capacity times slots.
    const std::uint32_t slots = fixed ? 1u + data[1] % 7u : 0u;
    WYXRAWCIRCULARBUFFERPARAM param{false, fixed ? capacity * slots : capacity, slots, nullptr, 0};
    WyxRawCircularBuffer ring(&param);
    if (param.Status_U32 != 0)
        return 0;
    std::deque<std::vector<std::uint8_t>> model;
    // Runs on across elements and wraps after 255, so bytes taken from a neighbouring element show
    // up as a mismatch.
    std::uint8_t counter = 0;
    for (std::size_t i = 2; i < size; ++i) {
        const std::uint8_t op = data[i];
        if ((op & 3) <= 1) {
            // Lengths run from 1 to 64; the operation 0x14 has low bits 0 and pushes 1 + 5 = 6
            // bytes.
            const unsigned int length = 1u + (op >> 2);
            std::vector<std::uint8_t> element(length);
            for (auto& b : element)
                b = counter++;
            if (ring.PushBuffer(length, element.data()) == WYX_ERR_NO_ERROR)
                model.push_back(element);
        } else if ((op & 3) == 2) {
            // Bigger than the longest element, so a pop is never refused for lack of room and a
            // peek is never cut short.
            std::uint8_t out[256];
            unsigned int length = sizeof(out);
            const unsigned int rc = ring.PopBuffer(&length, out);
            if (model.empty()) {
                if (rc != WYX_ERR_EMPTY)
                    std::abort();
                continue;
            }
            if (rc != WYX_ERR_NO_ERROR || length != model.front().size() ||
                std::memcmp(out, model.front().data(), length) != 0)
                std::abort();
            model.pop_front();
        } else {
            std::uint8_t out[256];
            unsigned int length = sizeof(out);
            const unsigned int index = op >> 2;
            const unsigned int rc = ring.Peek(index, &length, out);
            if (index >= model.size()) {
                if (rc != WYX_ERR_EMPTY)
                    std::abort();
            } else if (rc != WYX_ERR_NO_ERROR || length != model[index].size() ||
                       std::memcmp(out, model[index].data(), length) != 0) {
                std::abort();
            }
        }
        if (ring.GetNbElement() != model.size())
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Capacity, slot choice, then operations: pushes (low bits 0 or 1, the
    // length above), pops (2) and peeks (3, the index above).
    seeds.Add("bytes-ring", {40, 0, 0x14, 0x21, 0x02, 0x7C, 0x0B, 0x03, 0x07, 0x02, 0x02, 0x02, 0xFC, 0x01, 0x02});
    seeds.Add("fixed-slots", {16, 3, 0x10, 0x11, 0x14, 0x15, 0x18, 0x03, 0x07, 0x0B, 0x02, 0x02, 0x02, 0x02, 0x02});
}
