#include "PackageContents.h"

#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

constexpr size_t kBlockSize = 10240;
// A manifest is a few lines; a bigger member is not one.
constexpr int64_t kManifestLimit = 1 << 20;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The entry's path without a leading "./".
std::string AtRoot(const char* path)
{
    std::string p = path != nullptr ? path : "";
    while (p.rfind("./", 0) == 0) {
        p.erase(0, 2);
    }
    return p;
}

class Reader {
public:
    Reader(const std::string& path, bool zip) : a_(archive_read_new())
    {
        if (zip) {
            archive_read_support_format_zip(a_);
        } else {
            archive_read_support_filter_gzip(a_);
            archive_read_support_format_tar(a_);
        }
        opened_ = archive_read_open_filename(a_, path.c_str(), kBlockSize) == ARCHIVE_OK;
    }
    ~Reader()
    {
        archive_read_close(a_);
        archive_read_free(a_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool Opened() const { return opened_; }
    archive* Get() const { return a_; }

private:
    archive* a_;
    bool opened_ = false;
};

} // namespace

bool PackageFileNameParts(const std::string& path, bool dos, std::string& name, std::string& version)
{
    static const std::regex linuxName(R"((\w+)[_]([a-zA-Z0-9.]+)\.tar\.gz)", std::regex::ECMAScript);
    static const std::regex msdos(R"(([a-zA-Z0-9.]+)\.zip)", std::regex::ECMAScript);
    std::smatch m;
    if (dos) {
        if (!std::regex_search(path, m, msdos) || !m[1].matched) {
            return false;
        }
        name.clear();
        version = m[1].str();
        return true;
    }
    if (!std::regex_search(path, m, linuxName) || !m[1].matched || !m[2].matched) {
        return false;
    }
    name = m[1].str();
    version = m[2].str();
    return true;
}

PackageContents ReadPackageContents(const std::string& path)
{
    PackageContents contents;
    const std::string named = "The package " + path;
    contents.dos = EndsWith(path, "zip");
    const bool linuxPackage = !contents.dos && EndsWith(path, "tar.gz");
    if (::access(path.c_str(), R_OK) != 0) {
        contents.problem = named + " cannot be read: " + std::strerror(errno) + ".";
        return contents;
    }
    std::string name;
    std::string version;
    if ((!contents.dos && !linuxPackage) || !PackageFileNameParts(path, contents.dos, name, version)) {
        contents.problem = named + " is not named as a package (" +
                           (contents.dos ? "<version>.zip" : "<name>_<version>.tar.gz") + "): the installer does not offer it.";
        return contents;
    }
    Reader reader(path, contents.dos);
    if (!reader.Opened()) {
        contents.problem = named + " cannot be opened: it is damaged or not a package.";
        return contents;
    }
    bool installer = false;
    std::string json;
    std::string text;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.Get(), &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r < ARCHIVE_WARN) {
            contents.problem = named + " is damaged: it cannot be read to its end.";
            return contents;
        }
        const char* entryPath = archive_entry_pathname(entry);
        const std::string full = entryPath != nullptr ? entryPath : "";
        const la_int64_t size = archive_entry_size(entry);
        if (size <= 0) {
            continue;
        }
        const auto bytes = static_cast<uint64_t>(size);
        contents.extractedBytes += EndsWith(full, "zip") ? 2 * bytes : bytes;
        if (contents.dos) {
            continue;
        }
        if (full.rfind(MicrocodePrefix, 0) == 0) {
            contents.microcodeBytes += bytes;
            ++contents.microcodeFiles;
        }
        const std::string rootName = AtRoot(entryPath);
        installer = installer || rootName == "Install.sh";
        std::string* manifest = rootName == "Version.json" ? &json : rootName == "Version.txt" ? &text : nullptr;
        if (manifest != nullptr && manifest->empty() && size <= kManifestLimit) {
            manifest->assign(static_cast<size_t>(size), '\0');
            const la_ssize_t n = archive_read_data(reader.Get(), manifest->data(), manifest->size());
            if (n < 0) {
                contents.problem = named + " is damaged: it cannot be read to its end.";
                return contents;
            }
            manifest->resize(static_cast<size_t>(n));
        }
    }
    contents.readable = true;
    // "Version.json" is the one read when a package holds both.
    contents.textManifest = json.empty() && !text.empty();
    contents.manifest = json.empty() ? text : json;
    if (linuxPackage && !installer) {
        contents.problem = named + " holds no Install.sh: it is not a Tavrolix package.";
    } else if (linuxPackage && contents.manifest.empty()) {
        contents.problem = named + " holds no manifest \"Version.json\" or \"Version.txt\": it is not a Tavrolix package.";
    }
    return contents;
}

} // namespace Qrv::Tavrolix::InstallerLib
