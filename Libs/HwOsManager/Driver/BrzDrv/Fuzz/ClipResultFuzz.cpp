// Random return-ring bytes and microcode register pair, then results
// collected until none is pending: nothing is read outside the window and
// nothing is written past the room given.
#include <BrzClipHandler.h>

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
    if (size < 8)
        return 0;
    static CBrzClipHandler* handler = new CBrzClipHandler(); // no window yet
    // The window alone on the heap, so the sanitizer sees any access outside it.
    auto window = std::make_unique<_MMAP_COMRAM>();
    auto* bytes = reinterpret_cast<std::uint8_t*>(window.get());
    std::memset(bytes, 0, sizeof(_MMAP_COMRAM));
    handler->Init(window.get());
    std::uint8_t* area = bytes + CBrzClipHandler::AreaOffset;
    // After start-up, as the microcode writes them: its pair (lock clear),
    // then the ring's bytes; the room given comes from the input too.
    area[CBrzClipHandler::UcodeRegisters] = 0;
    std::memcpy(area + CBrzClipHandler::UcodeRegisters + 2, data, 4);
    const unsigned room = 1u + ((data[4] | (data[5] << 8)) % 1200u);
    data += 6;
    size -= 6;
    std::memcpy(area + CBrzClipHandler::ReturnRing, data, size < CBrzClipHandler::RingSize ? size : CBrzClipHandler::RingSize);
    for (int call = 0; call < 4000; ++call) {
        auto out = std::make_unique<std::uint8_t[]>(room);
        if (handler->GetClipOperationResult(out.get(), room) == CBrzClipHandler::NothingPending)
            break;
        if (call == 3999)
            std::abort(); // collection never ends
    }
    handler->Init(nullptr);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The microcode's read and write positions (big-endian), the room given
    // (16 bits), then the return ring: records of every code.
    const auto record = [](std::vector<std::uint8_t>& ring, std::uint8_t code, std::size_t size) {
        ring.push_back(code);
        for (std::size_t i = 1; i < size; ++i)
            ring.push_back(static_cast<std::uint8_t>(i));
    };
    std::vector<std::uint8_t> ring;
    record(ring, 2, 10);
    record(ring, 3, 28);
    record(ring, 5, 9);
    record(ring, 12, 11);
    record(ring, 14, 7);
    std::vector<std::uint8_t> element(51, 0);
    element[0] = 10;
    element[50] = 20; // 20 bytes of element after the 51
    ring.insert(ring.end(), element.begin(), element.end());
    ring.resize(ring.size() + 20, 0xDB);
    std::vector<std::uint8_t> notice{19, 0, 0, 1, 0, 0, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f'};
    ring.insert(ring.end(), notice.begin(), notice.end());
    for (std::uint16_t room : {600, 12}) {
        std::vector<std::uint8_t> bytes;
        QrvFuzz::PutBe(bytes, 0, 2);
        QrvFuzz::PutBe(bytes, ring.size(), 2);
        QrvFuzz::PutLe(bytes, room - 1, 2);
        bytes.insert(bytes.end(), ring.begin(), ring.end());
        seeds.Add("results-room-" + std::to_string(room), bytes);
    }
    std::vector<std::uint8_t> wrapped;
    QrvFuzz::PutBe(wrapped, 1100, 2);
    QrvFuzz::PutBe(wrapped, 60, 2);
    QrvFuzz::PutLe(wrapped, 300, 2);
    for (unsigned i = 0; i < CBrzClipHandler::RingSize; ++i)
        wrapped.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 2 : i));
    seeds.Add("wrapped", wrapped);
}
