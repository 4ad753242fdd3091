// Status and scalar replies of the storage unit from random bytes: the number
// rule of the u32 and bool arguments against strtoull itself.
#include <QRV/STRV/Api/Cmd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QrvFuzz.h"

using namespace QRV::STRV;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Helpers::SerializedStream stream(data, static_cast<std::uint32_t>(size));
    // The input has no terminator; the string copy adds the NUL that strtoull needs to stop.
    const std::string text(reinterpret_cast<const char*>(data), size);
    char* end = nullptr;
    errno = 0;
    const unsigned long long expected = std::strtoull(text.c_str(), &end, 10);
    const bool parses = end != text.c_str() && errno != ERANGE;

    Api::OneArgument<unsigned int> u(5);
    const bool uOk = u.Deserialize(stream);
    if (uOk != (parses && expected <= 0xFFFFFFFFull))
        __builtin_trap();
    if (uOk && u.Get() != expected)
        __builtin_trap();
    // A number that parses but is too large, such as 4294967296, must leave the initial 5 alone,
    // while text without a usable number must reset the value to 0.
    if (!uOk && u.Get() != (parses ? 5u : 0u))
        __builtin_trap();
    if (uOk && Api::OneArgument<unsigned int>(u.Get()).Serialize().ToString() != std::to_string(expected))
        __builtin_trap();

    // Starting from true shows that a failed parse really writes false.
    Api::OneArgument<bool> b(true);
    const bool bOk = b.Deserialize(stream);
    if (bOk != parses || b.Get() != (parses && expected != 0))
        __builtin_trap();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // strtoull takes "-1" as 18446744073709551615 without a range error, so it fails as u32 but
    // reads as true.
    seeds.AddTexts("number", {"0", "1", "4294967295", "4294967296", "18446744073709551616", "  12 ", "-1", "+7",
                              "12abc", ""});
}
