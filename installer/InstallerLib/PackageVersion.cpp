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
    while (f.size() < 2) {
        f.insert(f.begin(), '0');
    }
    return f;
}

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
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string JsonString(const Json::Value& root, const char* key)
{
    if (!root.isObject()) {
        return {};
    }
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
    if (text != nullptr) {
        std::sscanf(text, "%2c.%2c.%2c.%d", major, minor, patch, &revision);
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
    if (text != nullptr) {
        std::sscanf(text, "%2c%2c%2c", major, minor, patch);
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
