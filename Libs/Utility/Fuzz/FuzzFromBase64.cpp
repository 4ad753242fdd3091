// FromBase64 over random text: it either throws invalid_argument or decodes,
// and encoding what it decoded decodes to the same bytes.
#include <QRV/Generic/Hash.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    try {
        bytes = QRV::Generic::FromBase64(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (bytes.size() > size)
        __builtin_trap();
    if (QRV::Generic::FromBase64(QRV::Generic::ToBase64(bytes)) != bytes)
        __builtin_trap();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("text", {"", "Zg==", "Zm8=", "Zm9v", "cmVwbGF5IHNlcnZlcg==", "YW\nJj", "A===", "@@@@",
                            "QUJD\r\nREVG"});
}
