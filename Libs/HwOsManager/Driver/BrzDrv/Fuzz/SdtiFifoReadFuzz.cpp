// A random FIFO area as the microcode might leave it, then GetFree and
// ReadMessage with random rooms: nothing is read outside the area, nothing is
// written past the room given, and the free count stays within 0 to 15.
#include <ComRamFifo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using QRV::Ucode::Api::Sdti::ComRamFifo;
    if (size < 2)
        return 0;
    // The area alone on the heap, so the sanitizer sees any read outside it:
    // the two indexes and the slots from the input, the rest zero.
    auto area = std::make_unique<SDTI_MESSAGE_FIFO>();
    ComRamFifo fifo(area.get());
    const std::size_t head = size / 2 < 132 ? size / 2 : 132;
    std::memcpy(area.get(), data, head);
    data += head;
    size -= head;
    for (std::size_t i = 0; i < size && i < 32; ++i) {
        if (fifo.GetFree() > ComRamFifo::Buffers)
            std::abort();
        unsigned room = data[i] * 4u;
        auto out = std::make_unique<std::uint8_t[]>(room + 1);
        unsigned length = room;
        std::uint8_t a, b, d;
        std::uint16_t c;
        if (fifo.ReadMessage(a, b, c, d, out.get(), length) && length > room)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The first half of the input (at most 132 bytes) is the FIFO's head as
    // its writer leaves it; the rest are the rooms of the reads.
    using QRV::Ucode::Api::Sdti::ComRamFifo;
    for (unsigned messages : {1u, 3u, 15u}) {
        auto area = std::make_unique<SDTI_MESSAGE_FIFO>();
        std::memset(area.get(), 0, sizeof *area);
        ComRamFifo fifo(area.get());
        std::vector<unsigned char> payload(200);
        for (unsigned i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>(i);
        for (unsigned m = 0; m < messages; ++m)
            fifo.WriteMessage(1, 2, static_cast<unsigned short>(m), 4, payload.data(), 1 + (m * 37) % 200);
        std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(area.get()),
                                        reinterpret_cast<const std::uint8_t*>(area.get()) + 132);
        for (unsigned i = 0; i < 132; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i % 5 == 0 ? 0 : 64));
        seeds.Add("messages-" + std::to_string(messages), bytes);
    }
}
