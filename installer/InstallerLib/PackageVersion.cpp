/*
 * Builds version values from setters, from a JSON or two-line text stream, or from dotted and DOS
 * version strings, and compares them. version_ and revision_ hold the facts; fullVersion_ is their
 * stored join, rewritten only while there is a revision and otherwise left as it was, so a reader
 * must test revision_ first, as GetVersion does. Parsing reports no failure: bad input ends in
 * empty members or in a version padded with zeros.
 */
#include "InstallerLib/PackageVersion.h"

#include <json/json.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

// A two-character field right-aligned in a width of two, filled with '0'.
std::string Field(const char* text)
{
    std::string f(text);
    // An empty field becomes "00", so the parts a parser could not read turn into zeros.
    while (f.size() < 2) {
        f.insert(f.begin(), '0');
    }
    return f;
}

// Scans one field of exactly two characters at `at`: taken whole, or, when
// the text ends before its second character, not at all (the scan stops
// there and the field stays empty). A "%2c" of the C library would take a
// last lone character for the field.
bool TwoCharacters(const char* text, size_t& at, char (&field)[3])
{
    // The order of the tests matters: the second character is looked at only when the first is not
    // the terminator.
    if (text[at] == '\0' || text[at + 1] == '\0') {
        return false;
    }
    field[0] = text[at];
    field[1] = text[at + 1];
    at += 2;
    return true;
}

// Leaves `at` alone on a mismatch, and the false ends the && chain in ParseFullVersion.
bool Literal(const char* text, size_t& at, char c)
{
    if (text[at] != c) {
        return false;
    }
    ++at;
    return true;
}

// Takes digits with an optional '-' and nothing else, so the spaces, plus signs and trailing text
// that strtoll allows are refused here.
bool AsNumber(const std::string& text, long long& value)
{
    if (text.empty()) {
        return false;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    // strtoll sets errno on overflow but does not reset it on success. A revision too large for
    // long long thus counts as text.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

// -1, 0 or 1. Revisions that are both numbers compare as numbers; an empty
// revision orders below every other.
int CompareRevision(const std::string& a, const std::string& b)
{
    long long x = 0;
    long long y = 0;
    if (AsNumber(a, x) && AsNumber(b, y)) {
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // With one side not a number the text decides: "10b" orders below "9".
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string JsonString(const Json::Value& root, const char* key)
{
    if (!root.isObject()) {
        return {};
    }
    // The const operator[] gives a null value for a missing key and adds nothing. A number such as
    // 4567 without quotes reads as empty.
    const Json::Value& v = root[key];
    return v.isString() ? v.asString() : std::string();
}

} // namespace

const char* PackageVersion::GetVersion(bool withRevision) const
{
    return withRevision && !revision_.empty() ? fullVersion_.c_str() : version_.c_str();
}

void PackageVersion::SetVersion(const char* version)
{
    version_ = version ? version : "";
    if (!revision_.empty()) {
        fullVersion_ = version_ + "." + revision_;
    }
}

void PackageVersion::SetRevision(const char* revision)
{
    revision_ = revision ? revision : "";
    if (!revision_.empty()) {
        fullVersion_ = version_ + "." + revision_;
    }
}

bool PackageVersion::operator==(const PackageVersion& other) const
{
    return name_ == other.name_ && version_ == other.version_ && revision_ == other.revision_;
}

bool PackageVersion::operator<(const PackageVersion& other) const
{
    if (name_ != other.name_) {
        return name_ < other.name_;
    }
    if (version_ != other.version_) {
        // Text order equals number order only for fields of equal width, such as "09.01.00" before
        // "10.00.00" from ParseFullVersion.
        return version_ < other.version_;
    }
    return CompareRevision(revision_, other.revision_) < 0;
}

void PackageVersion::ParseFullVersion(const char* text)
{
    char major[3] = {};
    char minor[3] = {};
    char patch[3] = {};
    int revision = 0;
    size_t at = 0;
    // "%2c.%2c.%2c.%d", each field exactly two characters.
    if (text != nullptr && TwoCharacters(text, at, major) && Literal(text, at, '.') && TwoCharacters(text, at, minor) &&
        Literal(text, at, '.') && TwoCharacters(text, at, patch) && Literal(text, at, '.')) {
        // For "15.02.01.4567" the scan stands at index 9 here. "15.0" stops after the first dot
        // and gives "15.00.00".
        std::sscanf(text + at, "%d", &revision);
    }
    version_ = Field(major) + "." + Field(minor) + "." + Field(patch);
    if (revision != 0) {
        revision_ = std::to_string(revision);
        fullVersion_ = version_ + "." + revision_;
    } else {
        revision_.clear();
    }
}

void PackageVersion::ParseDosVersion(const char* text)
{
    dosVersion_ = text ? text : "";
    dos_ = true;
    char major[3] = {};
    char minor[3] = {};
    char patch[3] = {};
    size_t at = 0;
    // "%2c%2c%2c", each field exactly two characters.
    if (text != nullptr && TwoCharacters(text, at, major) && TwoCharacters(text, at, minor)) {
        // The last field may be absent: "1502" gives "15.02.00".
        TwoCharacters(text, at, patch);
    }
    version_ = Field(major) + "." + Field(minor) + "." + Field(patch);
    revision_.clear();
}

PackageVersion PackageVersion::ParseJs(std::istream& in)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    Json::Value root;
    std::string errors;
    PackageVersion v;
    if (!Json::parseFromStream(builder, in, &root, &errors)) {
        return v;
    }
    v.name_ = JsonString(root, "name");
    v.version_ = JsonString(root, "version");
    v.revision_ = JsonString(root, "revision");
    if (!v.revision_.empty()) {
        v.fullVersion_ = v.version_ + "." + v.revision_;
    }
    return v;
}

PackageVersion PackageVersion::ParseTxt(std::istream& in)
{
    PackageVersion v;
    std::string line;
    std::getline(in, line);
    removeLeadingCarriageReturn(line);
    v.name_ = line;
    // At the end of the stream getline leaves its string untouched. Without this, a one-line input
    // would have its name parsed as the version.
    line.clear();
    std::getline(in, line);
    removeLeadingCarriageReturn(line);
    v.ParseFullVersion(line.c_str());
    return v;
}

void PackageVersion::removeLeadingCarriageReturn(std::string& text)
{
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
}

} // namespace Qrv::Tavrolix::InstallerLib
