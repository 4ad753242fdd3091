/*
 * Turns the build's name and version texts into a full version, four numbers, two masked texts and
 * one packed number. The constructor cuts the digits and dots out of the name, falls back to the
 * version text, then parses the numbers and applies the mask; both later steps read
 * mFullVersion_C, so it has to be filled first. The build texts and ver_C are static and shared by
 * all objects. An object keeps what it built at construction, while ToU32 reads the version text
 * anew.
 */
#include "HwOsBase/PyvVersion.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if !defined(QRV_FULL_VERSION) || !defined(QRV_NAME_TEXT) || !defined(QRV_VERSION_TEXT) || !defined(QRV_BUILD_DATE)
#error "the version texts are given by the build"
#endif

namespace {
constexpr std::size_t kMarkerLength = 9; // "QRVQRVQRV"
} // namespace

const char* CPyvVersion::mpName_C = QRV_NAME_TEXT;
const char* CPyvVersion::mpVersion_C = QRV_VERSION_TEXT;
const char* CPyvVersion::mpDate_C = QRV_BUILD_DATE;
const char* CPyvVersion::mpUser_C = "";
const char* CPyvVersion::mpType_C = "(Release)";
const char* CPyvVersion::mpComment_C = "                                ";
const char* CPyvVersion::mpTag_C = "QRVTAG";
const char* CPyvVersion::mpSpecialVersionMask = "**.**.**.*****";
char CPyvVersion::ver_C[9] = {};

// The text pointers and ver_C are constant-initialized, so they are in place before this object's
// constructor runs.
CPyvVersion GL_PyvVersion_O;

void CPyvVersion::FillVer()
{
    std::memset(ver_C, 0, sizeof ver_C);
    const char* v = mpVersion_C;
    if (v == nullptr || std::strlen(v) <= kMarkerLength)
        return;
    std::strncpy(ver_C, v + kMarkerLength, sizeof ver_C - 1);
}

CPyvVersion::CPyvVersion()
{
    std::memset(mShortVersion_C, 0, sizeof mShortVersion_C);
    std::memset(mFullVersion_C, 0, sizeof mFullVersion_C);
    std::memset(mSpecialFullVersion_C, 0, sizeof mSpecialFullVersion_C);

    char work[64] = {};
    if (mpName_C != nullptr)
        std::strncpy(work, mpName_C, 32);
    const char* blank = std::strchr(work, ' ');
    const char* run = blank != nullptr ? blank + 1 : work;
    std::size_t n = 0;
    while (n < sizeof mFullVersion_C - 1 && (std::isdigit(static_cast<unsigned char>(run[n])) || run[n] == '.'))
        ++n;
    std::memcpy(mFullVersion_C, run, n);
    if (mFullVersion_C[0] == '\0' && mpVersion_C != nullptr && std::strlen(mpVersion_C) > kMarkerLength)
        std::strncpy(mFullVersion_C, mpVersion_C + kMarkerLength, sizeof mFullVersion_C - 1);

    ParseFullVersion();
    InitSpecialVersion();
}

void CPyvVersion::ParseFullVersion()
{
    // Four numbers separated by '.', each read as an unsigned number and kept
    // only when it fits 32 bits; otherwise all four are 0.
    std::uint32_t numbers[4] = {};
    const char* p = mFullVersion_C;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        if (i > 0) {
            if (*p != '.') {
                ok = false;
                break;
            }
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(p, &end, 10);
        // A missing number leaves end at p, and one beyond 64 bits sets ERANGE; 4294967296
        // converts but fails the 32-bit bound.
        if (end == p || errno == ERANGE || value > 0xFFFFFFFFull) {
            ok = false;
            break;
        }
        numbers[i] = static_cast<std::uint32_t>(value);
        p = end;
    }
    if (!ok)
        std::memset(numbers, 0, sizeof numbers);
    mMajor_U32 = numbers[0];
    mMinor_U32 = numbers[1];
    mBuild_U32 = numbers[2];
    mRevision_U32 = numbers[3];
}

void CPyvVersion::InitSpecialVersion()
{
    std::memset(mShortVersion_C, 0, sizeof mShortVersion_C);
    std::memset(mSpecialFullVersion_C, 0, sizeof mSpecialFullVersion_C);
    FillVer();
    const char* mask = mpSpecialVersionMask != nullptr ? mpSpecialVersionMask : "";
    const std::size_t maskLength = std::strlen(mask);
    const std::size_t verLength = std::strlen(ver_C);
    // Positions match one to one: "20.03.14" under "**.**.AB.*****" gives "20.03.AB".
    for (std::size_t i = 0; i < maskLength && i < verLength && i < sizeof mShortVersion_C - 1; ++i)
        mShortVersion_C[i] = mask[i] == '*' ? ver_C[i] : mask[i];
    const std::size_t fullLength = std::strlen(mFullVersion_C);
    for (std::size_t i = 0; i < maskLength && i < fullLength && i < sizeof mSpecialFullVersion_C - 1; ++i)
        mSpecialFullVersion_C[i] = mask[i] == '*' ? mFullVersion_C[i] : mask[i];
}

// Reads each part as hex, so "20.03.14" packs to 0x00200314, digit for digit, with only the low
// byte of a part kept. A single dot, as in "20.03", gives 0x00200000; no dot gives 0.
std::uint32_t CPyvVersion::ToU32() const
{
    FillVer();
    char copy[sizeof ver_C];
    std::memcpy(copy, ver_C, sizeof copy);
    char* first = std::strchr(copy, '.');
    if (first == nullptr)
        return 0;
    *first = '\0';
    char* second = std::strchr(first + 1, '.');
    if (second != nullptr)
        *second = '\0';
    auto hex = [](const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16)); };
    const std::uint32_t a = hex(copy);
    const std::uint32_t b = second != nullptr ? hex(first + 1) : 0;
    const std::uint32_t c = second != nullptr ? hex(second + 1) : 0;
    return (a & 0xFF) << 16 | (b & 0xFF) << 8 | (c & 0xFF);
}
