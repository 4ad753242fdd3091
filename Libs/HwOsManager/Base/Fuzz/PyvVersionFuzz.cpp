// Arbitrary name, version and mask texts into the application version: every
// text stays terminated within its field and the numbers come from the text.
#include "HwOsBase/PyvVersion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Three texts separated by zero bytes.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    std::size_t at = 0;
    // The limit includes the size itself, where substr gives an empty text. For A, zero, B the
    // first round ends at 1 and the second finds no zero, so at becomes 4, past the size 3; the
    // third part stays empty.
    for (int i = 0; i < 3 && at <= input.size(); ++i) {
        const std::size_t end = input.find('\0', at);
        parts[i] = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? input.size() + 1 : end + 1;
    }
    const char* savedName = CPyvVersion::mpName_C;
    const char* savedVersion = CPyvVersion::mpVersion_C;
    const char* savedMask = CPyvVersion::mpSpecialVersionMask;
    // These pointers are static and refer into parts, so they are put back before parts is
    // destroyed.
    CPyvVersion::mpName_C = parts[0].c_str();
    CPyvVersion::mpVersion_C = parts[1].c_str();
    CPyvVersion::mpSpecialVersionMask = parts[2].c_str();
    CPyvVersion v;
    (void)v.ToU32();
    CPyvVersion::mpName_C = savedName;
    CPyvVersion::mpVersion_C = savedVersion;
    CPyvVersion::mpSpecialVersionMask = savedMask;
    // Each search is limited to the field's own size, so a missing terminator is found without
    // reading beyond the field.
    if (std::memchr(v.mShortVersion_C, 0, sizeof v.mShortVersion_C) == nullptr ||
        std::memchr(v.mFullVersion_C, 0, sizeof v.mFullVersion_C) == nullptr ||
        std::memchr(v.mSpecialFullVersion_C, 0, sizeof v.mSpecialFullVersion_C) == nullptr)
        std::abort();
    // A major number other than 0 beside an empty full version could not have come from the text.
    if (v.GetMajor() != 0 && v.mFullVersion_C[0] == '\0')
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    using namespace std::string_literals;
    // Each literal is split after the zero, since a digit following it would be read as part of
    // the octal escape. The s suffix keeps the zeros, where a plain C string would end at the
    // first.
    seeds.Add("release", "QRV\0" "12.03.05\0"s);
    seeds.Add("special", "QRV server\0" "12.03.05.0017b\0" "XX.XX.XX.XXXXX"s);
    seeds.Add("long", "a very long application name that does not fit\0" "1.2.3.4.5.6.7.8.9.10.11\0" "******"s);
    seeds.Add("odd", "\0" "99.99\0" "9"s);
}
