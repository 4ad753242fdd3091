/*
 * Parses, compares and writes four-part versions. Parsing consumes a working copy of the text one
 * part at a time, and a part that cannot be read becomes -1, which then takes part in comparisons
 * as an ordinary number. The library's own version goes through the same parsing and writing.
 */
#include "Dependencies/Version.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Qrv::Tavrolix::Configuration {

namespace {

// The library's version marker: nine marker characters, then the version.
constexpr char VersionMarker[] = "QRVQRVQRV20.03.14.01";
// Both lengths must follow the layout of the literal: skipping 9 characters and taking 8 yields
// "20.03.14", so the trailing ".01" is not used.
constexpr std::size_t MarkerLength = 9;
constexpr std::size_t VersionLength = 8;

} // namespace

Version::Version(int major_, int minor_, int patch_, int revision_)
    : major(major_), minor(minor_), patch(patch_), revision(revision_)
{
}

Version::Version(int major_, int minor_, int patch_) : Version(major_, minor_, patch_, -1) {}

Version::Version(const std::string& text)
{
    // The calls below shorten this copy, so their order decides which part receives which number.
    std::string rest = text;
    major = ParseFirstPartAndRemove(rest);
    minor = ParseFirstPartAndRemove(rest);
    patch = ParseFirstPartAndRemove(rest);
    revision = ParseFirstPartAndRemove(rest);
}

int Version::ParseToInt(const std::string& text, int defaultValue)
{
    if (text.empty())
        return defaultValue;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    long long const value = std::strtoll(begin, &end, 10);
    // end == begin means that no digits were read. Text after leading digits is ignored, so "3a"
    // gives 3.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

int Version::ParseFirstPartAndRemove(std::string& text)
{
    std::size_t const dot = text.find('.');
    // The last part has no dot; clearing the text makes further calls return -1.
    if (dot == std::string::npos) {
        int const value = ParseToInt(text, -1);
        text.clear();
        return value;
    }
    int const value = ParseToInt(text.substr(0, dot), -1);
    // The dot is removed with its part, so "4.2" returns 4 and leaves "2".
    text.erase(0, dot + 1);
    return value;
}

bool Version::operator>(const Version& other) const
{
    if (major != other.major)
        return major > other.major;
    if (minor != other.minor)
        return minor > other.minor;
    if (patch != other.patch)
        return patch > other.patch;
    return revision > other.revision;
}

bool Version::operator!=(const Version& other) const
{
    return major != other.major || minor != other.minor || patch != other.patch || revision != other.revision;
}

bool Version::operator==(const Version& other) const
{
    return !(*this != other);
}

bool Version::operator<(const Version& other) const
{
    // Built from the other two operators, so exactly one of <, == and > holds for any pair.
    return !(*this > other) && !(*this == other);
}

std::string Version::ToString() const
{
    std::string text;
    for (int part : {major, minor, patch, revision}) {
        // Only -1 stops the output; another negative part such as -2 is written.
        if (part == -1)
            break;
        if (!text.empty())
            text += '.';
        text += std::to_string(part);
    }
    return text;
}

const std::string& ConfigurationVersion()
{
    static const std::string text =
        Version(std::string(VersionMarker + MarkerLength, VersionLength)).ToString();
    return text;
}

} // namespace Qrv::Tavrolix::Configuration
