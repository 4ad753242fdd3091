// The hub's handler of lo-res frame messages (id 2) over random user headers
// and payloads: a frame is stored only whole, in its own recorder's slot,
// never past it, and never while the reader holds the slot.
#include <GlbExchangeMessages.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<GLB_LORES_SLOT[]> slots(new GLB_LORES_SLOT[CGlb::LoResRecorders]());
    static std::atomic<std::uint8_t> locks[CGlb::LoResRecorders];
    if (size < 2)
        return 0;
    // Byte 0: the user header's length (up to 63); byte 1: slots the reader holds.
    const unsigned headerLength = data[0] & 0x3F;
    const unsigned held = data[1];
    data += 2;
    size -= 2;
    const unsigned fromInput = static_cast<unsigned>(size < headerLength ? size : headerLength);
    // The header as the exchange hands it over: its own buffer of that length.
    std::unique_ptr<unsigned char[]> header(new unsigned char[headerLength + 1]());
    std::memcpy(header.get(), data, fromInput);
    data += fromInput;
    size -= fromInput;
    std::unique_ptr<unsigned char[]> payload(new unsigned char[size + 1]);
    std::memcpy(payload.get(), data, size);
    const unsigned length = static_cast<unsigned>(size);

    for (unsigned r = 0; r < CGlb::LoResRecorders; ++r) {
        locks[r].store((held >> (r % 8)) & 1 ? 1 : 0);
        slots[r].FrameId_U32 = 0xFFFFFFFF;
        slots[r].Size_U32 = 0xFFFFFFFF;
    }
    GlbExchange::LoResHeader frame{};
    const bool whole = GlbExchange::DecodeLoResHeader(payload.get(), length, header.get(), headerLength, frame);
    if (whole && (frame.recorder >= CGlb::LoResRecorders || frame.size > CGlb::LoResFrameSize || frame.size > length))
        std::abort();
    bool stored = false;
    if (whole)
        stored = GlbExchange::StoreLoResFrame(slots[frame.recorder], locks[frame.recorder], frame, payload.get());
    for (unsigned r = 0; r < CGlb::LoResRecorders; ++r) {
        const bool mine = stored && r == frame.recorder;
        if (locks[r].load() != ((held >> (r % 8)) & 1 ? 1 : 0))
            std::abort(); // a lock left changed
        if (!mine && (slots[r].FrameId_U32 != 0xFFFFFFFF || slots[r].Size_U32 != 0xFFFFFFFF))
            std::abort(); // another slot touched
    }
    if (stored) {
        if ((held >> (frame.recorder % 8)) & 1)
            std::abort(); // written while the reader held it
        const GLB_LORES_SLOT& slot = slots[frame.recorder];
        if (slot.FrameId_U32 != frame.frameId || slot.Size_U32 != frame.size ||
            std::memcmp(slot.Data_U8, payload.get(), frame.size) != 0)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Header length, held slots, the header (recorder, frame id, size), the
    // frame.
    const auto frame = [](std::uint8_t headerLength, std::uint8_t held, std::uint32_t recorder, std::uint32_t size,
                          std::size_t payload) {
        std::vector<std::uint8_t> bytes{headerLength, held};
        QrvFuzz::PutBe(bytes, recorder, 4);
        QrvFuzz::PutBe(bytes, 0x1234, 4);
        QrvFuzz::PutBe(bytes, size, 4);
        bytes.resize(2 + headerLength, 0xEE);
        for (std::size_t i = 0; i < payload; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i));
        return bytes;
    };
    seeds.Add("frame", frame(12, 0, 3, 200, 200));
    seeds.Add("held", frame(16, 0x08, 3, 100, 120));
    seeds.Add("recorder-11", frame(12, 0xF7, 11, 0, 0));
    seeds.Add("too-big", frame(12, 0, 12, 300, 100));
}
