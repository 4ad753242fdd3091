/*
 * Finds a package's manifest in its archive and turns it into a name, a version and a
 * compatibility requirement. readPackageManifest walks the entries up to the first non-empty
 * manifest, copies its bytes into memory and hands them to the JSON parser or the two-line one, as
 * the entry's name decides. Neither parser reports a text it cannot use, so success means that a
 * manifest was found, not that its fields were filled.
 */
#include "PackageManifest.h"

#include "ArchiveSupport.h"
#include "PackageContents.h"
#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <json/json.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <exception>
#include <sstream>

namespace {

constexpr char ManifestName[] = "Version.json";
constexpr char TextManifestName[] = "Version.txt";
// A manifest is a few lines; anything past this is not read into memory.
constexpr size_t ManifestLimit = 1024 * 1024;

struct Triple
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// sscanf stops at the first mismatch and the rest stay 0: "2.1" gives 2, 1, 0 and "x.3" gives 0,
// 0, 0.
Triple parseTriple(const std::string& text)
{
    Triple t;
    std::sscanf(text.c_str(), "%d.%d.%d", &t.major, &t.minor, &t.patch);
    return t;
}

} // namespace

bool isManifestEntry(const char* path)
{
    return Qrv::Tavrolix::InstallerLib::EndsWith(path, ManifestName);
}

bool isTextManifestEntry(const char* path)
{
    return Qrv::Tavrolix::InstallerLib::EndsWith(path, TextManifestName);
}

void parseTextManifest(PackageManifest& manifest, std::istream& input)
{
    std::string name;
    std::string version;
    std::getline(input, name);
    std::getline(input, version);
    // getline drops only the line feed, so a file with CRLF line ends would leave a carriage
    // return in both values.
    for (std::string* line : {&name, &version})
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    manifest.name = name;
    manifest.version = version;
}

bool parsePackageManifest(PackageManifest& manifest, std::istream& input)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    std::string errors;
    try {
        // The reader throws on some malformed texts (nesting too deep).
        if (!Json::parseFromStream(builder, input, &root, &errors) || !root.isObject())
            return true;
    } catch (const std::exception&) {
        return true;
    }
    // A missing member comes back as null, fails isString and leaves its field as it was.
    const Json::Value& name = root["name"];
    const Json::Value& version = root["version"];
    const Json::Value& revision = root["revision"];
    const Json::Value& compatibility = root["usbCreatorCompatibility"];
    if (name.isString())
        manifest.name = name.asString();
    // Both parts are needed: "1.5" and "19" give "1.5.19", while a version without a revision sets
    // nothing.
    if (version.isString() && revision.isString())
        manifest.version = version.asString() + "." + revision.asString();
    if (compatibility.isString())
        manifest.compatibility = compatibility.asString();
    return true;
}

bool readPackageManifest(PackageManifest& manifest, const char* packagePath)
{
    manifest.packagePath = packagePath != nullptr ? packagePath : "";
    const std::unique_ptr<PackageReader> opened = openArchiveReader(manifest.packagePath, false);
    if (!opened) {
        // Tells a file that cannot be read from one that is no archive; the errno reported is the
        // one access sets.
        const bool readable = ::access(manifest.packagePath.c_str(), R_OK) == 0;
        manifest.problem = "Cannot read the package " + manifest.packagePath + ": "
            + (readable ? std::string("it is not a tar.gz archive") : std::string(std::strerror(errno)));
        return false;
    }
    bool found = false;
    bool textManifest = false;
    std::string text;
    std::string error;
    PackageReader& reader = *opened;
    const bool read = forEachEntry(
        reader,
        [&](archive_entry* entry) {
            const char* path = archive_entry_pathname(entry);
            textManifest = isTextManifestEntry(path);
            // An empty manifest is passed over, so a later one can still be taken.
            if (!(isManifestEntry(path) || textManifest) || archive_entry_size(entry) <= 0)
                return true;
            found = true;
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while (reader.ReadDataBlock(&block, &size, &offset) == ARCHIVE_OK) {
                // Checked before the append, so the text never grows past the limit; the block
                // that would cross it is left out whole.
                if (text.size() + size > ManifestLimit)
                    break;
                text.append(static_cast<const char*>(block), size);
            }
            return false; // the first manifest is the one
        },
        error);
    if (!read)
        manifest.problem = "Cannot read the package " + manifest.packagePath + ": " + error;
    if (!found) {
        if (manifest.problem.empty())
            manifest.problem = "The package " + manifest.packagePath + " holds no manifest \"Version.json\" or \"Version.txt\"";
        return false;
    }
    std::istringstream input(text);
    if (textManifest)
        parseTextManifest(manifest, input);
    else
        parsePackageManifest(manifest, input);
    return true;
}

bool isVersionCompatible(const std::string& ownVersion, const std::string& required)
{
    if (required.empty())
        return true;
    const Triple own = parseTriple(ownVersion);
    const Triple need = parseTriple(required);
    // The patch number plays no part: for a required 1.5.30, own 1.5.19 and 2.0.0 pass, but 1.4.40
    // does not.
    return own.major > need.major || (own.major == need.major && own.minor >= need.minor);
}
