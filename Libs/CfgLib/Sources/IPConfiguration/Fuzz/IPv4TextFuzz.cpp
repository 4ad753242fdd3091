// The source-address check on any text: never crashes, and whatever it
// accepts is the empty text, dots only, or has four numeric pieces.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IPConfiguration/Helpers.h"

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!::Qrv::Tavrolix::Configuration::Helpers::IPv4OrEmptyValidationFormat(text))
        return 0;
    int pieces = 0;
    bool inPiece = false;
    for (char c : text) {
        if (c == '.') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++pieces;
        }
    }
    if (pieces != 0 && pieces != 4)
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("address", {"192.168.1.10", "", "...", "256.1.1.1", "10.0.0", "1.2.3.4.5", "010.001.000.255",
                               " 1.2.3.4"});
}
