// Key presses as the terminal may send them: any bytes at all.
#include "Core/System/Os/KeyInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size > 64)
        size = 64; // the console takes at most this many bytes for one key
    int keyChar = 0, key = 0;
    bool alt = false, shift = false, control = false;
    bool known = Jvx::Os::KeyInfo::Decode(data, static_cast<int>(size), &keyChar, &key, &alt, &shift,
                                          &control);
    if (!known && (key != 0 || keyChar != 0 || alt || shift || control))
        std::abort();
    if (control && shift)
        std::abort();
    (void)Jvx::Os::KeyInfo::SequenceText(data, static_cast<int>(size));
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("key", {"a", "\x1B", "\x1B[A", "\x1B[1;5C", "\x1B[1;2D", "\x1BOP", "\x1B[15~", "\x1B[3;3~",
                           "\x1B[H", "\x1B[Z", "\x7F", "\x03", "\r", "\x1Bx", "\xC3\xA9"});
}
