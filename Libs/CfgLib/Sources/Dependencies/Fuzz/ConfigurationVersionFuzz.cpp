// Arbitrary text as a version: the parse never throws, the text form reads
// back as the same leading parts, and exactly one ordering holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dependencies/Version.h"

#include "QrvFuzz.h"

using Qrv::Tavrolix::Configuration::Version;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const text(reinterpret_cast<const char*>(data), size);
    Version const version(text);
    Version const again(version.ToString());
    int const parts[] = {version.Major(), version.Minor(), version.Patch(), version.Revision()};
    int const read[] = {again.Major(), again.Minor(), again.Patch(), again.Revision()};
    for (int i = 0; i < 4 && parts[i] != -1; ++i)
        Check(parts[i] == read[i]);
    Version const other(std::string(text.rbegin(), text.rend()));
    int const orderings = (version < other ? 1 : 0) + (version == other ? 1 : 0) + (version > other ? 1 : 0);
    Check(orderings == 1);
    Check((version != other) == !(version == other));
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("version", {"1.5.19.1234", "2.0", "10", "1.2.3-beta", "3.4.", "99999999999.1", "0.0.0.0.7", ""});
}
