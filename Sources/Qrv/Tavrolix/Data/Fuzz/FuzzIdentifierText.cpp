// The GUID text parsers and the identifiers built on them.
#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/Guid.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using namespace Qrv::Tavrolix::Data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size heap copy, not NUL-terminated, so a read past the length is caught.
    std::vector<char> text(data, data + size);
    const auto length = static_cast<unsigned int>(size);
    const Guid lenient = Guid::FromString(text.data(), length);
    const std::string asString(text.begin(), text.end());
    // The same bytes go through the std::string overload as well, whose result is checked
    // separately below.
    const Guid strict = Guid::FromString(asString);
    if (!(lenient == Guid::Empty())) {
        // What the lenient parser accepts prints back as its first 36 characters, hyphens aside.
        const std::string printed = lenient.ToString();
        // Indexes 8, 13, 18 and 23 are the hyphen places of the 36-character form. Reading
        // asString[i] relies on accepted text having at least 36 characters.
        for (std::size_t i = 0; i < 36; ++i) {
            if (i != 8 && i != 13 && i != 18 && i != 23 && printed[i] != asString[i])
                std::abort();
        }
    }
    // Printing and parsing again must give the same value; an empty result is skipped because it
    // has nothing to compare.
    if (!(strict == Guid::Empty()) && Guid::FromString(strict.ToString()) != strict)
        std::abort();
    Clips::Guid::FromString(text.data(), length);
    Clips::Groups::Guid::FromString(asString).MachineSerial();
    Channels::Guid::FromString(text.data(), length).ChannelType();
    // invalid_argument is an expected answer to bad text, so it ends this step quietly; another
    // exception type would escape and stop the run.
    try {
        Clips::UmId id(asString);
        Clips::UmId::GetUmIdEditNumber(id);
        Clips::PyvId pyv;
        // The int needs four input bytes, and memcpy reads them without any demand on alignment.
        if (size >= 4) {
            int number;
            std::memcpy(&number, data, sizeof number);
            pyv.SetPosition(number);
            pyv.SetCamera(static_cast<char>(data[0]));
        }
        pyv.ToString();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Covers hyphenated, plain and braced forms, a last character G that is no hex digit, and
    // short clip ids.
    seeds.AddTexts("id", {"0123ABCD-4567-89ef-0123-456789ABCDEF", "0123ABCD456789ef0123456789ABCDEF",
                          "{0123ABCD-4567-89EF-0123-456789ABCDEF}", "0123ABCD-4567-89EF-0123-456789ABCDEG",
                          "00000000-0000-0000-0000-000000000000", "AB12CD34", "AB12CD34-0001"});
}
