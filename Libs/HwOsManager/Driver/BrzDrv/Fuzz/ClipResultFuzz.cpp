// Random return-ring bytes and microcode register pair, then results
// collected until none is pending: nothing is read outside the window and
// nothing is written past the room given.
#include <BrzClipHandler.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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
