// Both keyboard decoders on fuzzed input: random bytes in random read sizes
// through the VT100 decoder, random key numbers and events through the
// medium-raw decoder. Every key is a valid code and no read gives more keys
// than bytes.
#include "KeyDecoders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "QrvFuzz.h"

namespace {

class Keymap : public RawKeyDecoder::Console {
public:
    void SetLockFlags(unsigned char) override {}
    bool KeymapEntry(int table, int key, unsigned short& value) override
    {
        value = static_cast<unsigned short>(0xFB00 | ((key * 7 + table * 13) & 0xFF));
        return key % 5 != 0;
    }
};

void Check(std::uint16_t key)
{
    const std::uint16_t low = key & 0x0FFF;
    if (key == 0 || (key != 0x9000 && low > 0x1FF)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Vt100KeyDecoder vt100;
    std::vector<std::uint16_t> keys;
    std::size_t i = 0;
    std::size_t total = 0;
    while (i < size) {
        const std::size_t n = std::min<std::size_t>(1 + data[i] % 18, size - i);
        vt100.Feed(data + i, n, keys);
        total += n;
        if (data[i] % 3 == 0) {
            vt100.Flush(keys);
        }
        i += n;
    }
    vt100.Flush(keys);
    if (keys.size() > total) {
        std::abort();
    }
    for (std::uint16_t k : keys) {
        Check(k);
    }

    Keymap keymap;
    RawKeyDecoder raw(&keymap, size > 0 ? data[0] & 7 : 0);
    keys.clear();
    raw.Feed(data, size, keys);
    for (std::size_t j = 0; j + 1 < size; j += 2) {
        raw.Key(data[j] | ((data[j + 1] & 1) << 8), (data[j + 1] & 2) != 0, keys);
    }
    for (std::uint16_t k : keys) {
        Check(k);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Escape sequences as a terminal sends them (read sizes come from the
    // bytes themselves), then key numbers with press and release.
    seeds.Add("arrows", "\x1B[A\x1B[B\x1B[1;5C\x1B[D\x1BOP\x1B[15~\x1B[3;2~\x7F\r\t");
    seeds.Add("partial", "\x1B[\x1B[1;\x1B\x1B\x1BO");
    seeds.Add("raw", {0x1C, 0x00, 0x9C, 0x02, 0x2A, 0x00, 0x1E, 0x00, 0xAA, 0x02, 0x48, 0x01, 0xE0, 0x00, 0x38, 0x02});
}
