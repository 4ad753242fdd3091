#include "PackageManifest.h"

#include "ArchiveSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>

namespace {

constexpr char ManifestName[] = "Version.json";
// A manifest is a few lines; anything past this is not read into memory.
constexpr size_t ManifestLimit = 1024 * 1024;

struct Triple
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

Triple parseTriple(const std::string& text)
{
    Triple t;
    std::sscanf(text.c_str(), "%d.%d.%d", &t.major, &t.minor, &t.patch);
    return t;
}

} // namespace

bool isManifestEntry(const char* path)
{
    if (path == nullptr)
        return false;
    const size_t length = std::strlen(path);
    const size_t nameLength = sizeof ManifestName - 1;
    return length >= nameLength && std::strcmp(path + length - nameLength, ManifestName) == 0;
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
    const Json::Value& name = root["name"];
    const Json::Value& version = root["version"];
    const Json::Value& revision = root["revision"];
    const Json::Value& compatibility = root["usbCreatorCompatibility"];
    if (name.isString())
        manifest.name = name.asString();
    if (version.isString() && revision.isString())
        manifest.version = version.asString() + "." + revision.asString();
    if (compatibility.isString())
        manifest.compatibility = compatibility.asString();
    return true;
}

bool readPackageManifest(PackageManifest& manifest, const char* packagePath)
{
    manifest.packagePath = packagePath != nullptr ? packagePath : "";
    archive* reader = openArchiveReader(manifest.packagePath, false);
    if (reader == nullptr)
        return false;
    bool found = false;
    std::string text;
    for (;;) {
        archive_entry* entry = nullptr;
        if (archive_read_next_header(reader, &entry) != ARCHIVE_OK)
            break;
        if (!isManifestEntry(archive_entry_pathname(entry)) || archive_entry_size(entry) <= 0)
            continue;
        found = true;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (archive_read_data_block(reader, &block, &size, &offset) == ARCHIVE_OK) {
            if (text.size() + size > ManifestLimit)
                break;
            text.append(static_cast<const char*>(block), size);
        }
        break;
    }
    closeArchiveReader(reader);
    if (!found)
        return false;
    std::istringstream input(text);
    parsePackageManifest(manifest, input);
    return true;
}

bool isVersionCompatible(const std::string& ownVersion, const std::string& required)
{
    if (required.empty())
        return true;
    const Triple own = parseTriple(ownVersion);
    const Triple need = parseTriple(required);
    return own.major > need.major || (own.major == need.major && own.minor >= need.minor);
}
