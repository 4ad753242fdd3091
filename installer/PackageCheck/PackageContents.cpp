/*
 * Turns one pass over a package archive into a verdict, size totals, a microcode list and manifest
 * text. The path and file name helpers come first, and the reading loop leans on them to compare
 * entries in one normal form. The three ReadPackageContents overloads funnel into the last, which
 * checks that the file opened and is well named before it walks the headers in archive order.
 * Entry data is read only where it is needed, and the remainder of the file is read after the last
 * entry. Only then is the result marked readable, and the required root entries are judged last.
 */
#include "PackageContents.h"

#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

// A manifest is a few lines; a bigger member is not one.
constexpr int64_t kManifestLimit = 1 << 20;

} // namespace

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test comes first: without it the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool EndsWith(const char* text, const std::string& end)
{
    return text != nullptr && EndsWith(std::string(text), end);
}

std::vector<std::string_view> PathComponents(std::string_view path)
{
    // The views point into the caller's text, so they must not outlive it. "/a/" gives "", "a" and
    // "", and an empty path gives one empty part, so the result is never empty.
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

std::string PackageEntryName(const char* path)
{
    // ".." is kept as a component, and a leading slash is lost: "/a/./b/" becomes "a/b". The
    // result therefore cannot show whether a path stays inside its folder; IsContainedEntryPath
    // looks at the raw path for that.
    std::string name;
    for (const std::string_view part : PathComponents(path != nullptr ? path : "")) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (!name.empty()) {
            name += '/';
        }
        name += part;
    }
    return name;
}

bool IsEntryBelow(const char* path, const std::string& prefix)
{
    const std::string name = PackageEntryName(path);
    const std::string folder = PackageEntryName(prefix.c_str());
    // A prefix such as "./" normalises to nothing and stands for the archive's root, which every
    // named entry lies below.
    if (folder.empty()) {
        return !name.empty();
    }
    // The slash must follow the folder's name directly, so that "apps/const/zoltan/x" is not taken
    // as below "apps/const/zolt". The length test also keeps the index in range.
    return name.size() > folder.size() + 1 && name.compare(0, folder.size(), folder) == 0 && name[folder.size()] == '/';
}

bool IsContainedEntryPath(const std::string& path)
{
    if (path.empty() || path.front() == '/') {
        return false;
    }
    // Whole components are compared, so a name like "a..b" passes while "a/../b" does not.
    const std::vector<std::string_view> parts = PathComponents(path);
    return std::find(parts.begin(), parts.end(), "..") == parts.end();
}

bool PackageFileNameParts(const std::string& path, bool dos, std::string& name, std::string& version)
{
    // The name part is greedy and may hold underscores itself: "/tmp/My_Pkg_1.2.tar.gz" gives
    // "My_Pkg" and "1.2". The search is not anchored, which lets a full path be passed. The
    // outputs are left untouched when nothing matches.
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
    const PackageFile file(path);
    return ReadPackageContents(file);
}

PackageContents ReadPackageContents(const PackageFile& file)
{
    return ReadPackageContents(file, nullptr);
}

PackageContents ReadPackageContents(const PackageFile& file, const PackageDigest* expected)
{
    PackageContents contents;
    const std::string& path = file.Path();
    const std::string named = "The package " + path;
    // The ending is tested without its dot; the name rule below demands ".zip", so a path ending
    // in plain "zip" is still refused.
    contents.dos = EndsWith(path, "zip");
    const bool linuxPackage = !contents.dos && EndsWith(path, "tar.gz");
    if (!file.Opened()) {
        contents.problem = named + " " + file.Problem() + ".";
        return contents;
    }
    std::string name;
    std::string version;
    if ((!contents.dos && !linuxPackage) || !PackageFileNameParts(path, contents.dos, name, version)) {
        contents.problem = named + " is not named as a package (" +
                           (contents.dos ? "<version>.zip" : "<name>_<version>.tar.gz") + "): the installer does not offer it.";
        return contents;
    }
    PackageReader reader(file, contents.dos);
    // The expected digest is handed over before the first header is read.
    if (expected != nullptr) {
        reader.ExpectDigest(*expected);
    }
    // A failure of the archive's reading is said by its cause: the file's
    // checksums first, as the rest of it is read to know them.
    const auto fail = [&](const char* otherwise) {
        // The rest must be read before DamageText is asked. The result returned keeps readable
        // false, though totals counted so far may remain in it.
        reader.ReadToEnd();
        const std::string damage = reader.DamageText();
        contents.problem = named + (damage.empty() ? std::string(otherwise) : " " + damage + ".");
        return contents;
    };
    if (!reader.Opened()) {
        return fail(" cannot be opened: it is damaged or not a package.");
    }
    bool installer = false;
    std::string json;
    std::string text;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = reader.NextHeader(&entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) {
            return fail(" is damaged: it cannot be read to its end.");
        }
        const char* entryPath = archive_entry_pathname(entry);
        const std::string full = entryPath != nullptr ? entryPath : "";
        const la_int64_t size = archive_entry_size(entry);
        // Every file of the microcode folder goes onto the key, an empty one too.
        if (!contents.dos && archive_entry_filetype(entry) == AE_IFREG && IsEntryBelow(entryPath, MicrocodePrefix)) {
            // A negative size counts as zero, as the cast would otherwise turn it into a huge
            // number.
            const auto bytes = static_cast<uint64_t>(std::max<la_int64_t>(size, 0));
            contents.microcodeBytes += bytes;
            ++contents.microcodeFiles;
            // IsEntryBelow has ensured that something follows the folder and its slash:
            // "./apps/const/zolt/a/b.bin" is cut after 16 characters of its normal form, leaving
            // "a/b.bin".
            const std::string below = PackageEntryName(entryPath).substr(PackageEntryName(MicrocodePrefix).size() + 1);
            contents.microcode.push_back({below, bytes});
        }
        // Entries without data add nothing to the total and are not considered further, so an
        // empty Install.sh does not count as present.
        if (size <= 0) {
            continue;
        }
        const auto bytes = static_cast<uint64_t>(size);
        // An inner zip of 10 MB adds 20 MB.
        contents.extractedBytes += EndsWith(full, "zip") ? 2 * bytes : bytes;
        if (contents.dos) {
            // A zip entry's CRC-32 is checked only when its data is read.
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            int data = ARCHIVE_OK;
            // The blocks are discarded; only the status that ends the loop matters, and anything
            // but the end of the entry's data is a failure.
            while ((data = reader.ReadDataBlock(&block, &length, &offset)) == ARCHIVE_OK) {
            }
            if (data != ARCHIVE_EOF) {
                return fail(" is damaged: it cannot be read to its end.");
            }
            continue;
        }
        // The whole normalised path is compared, so "sub/Install.sh" does not count as the root's
        // one.
        const std::string rootName = PackageEntryName(entryPath);
        installer = installer || rootName == "Install.sh";
        std::string* manifest = rootName == "Version.json" ? &json : rootName == "Version.txt" ? &text : nullptr;
        // The first manifest of a name that yields text is kept and later duplicates are ignored.
        // One above 1 MiB is passed over unread, as if it were absent.
        if (manifest != nullptr && manifest->empty() && size <= kManifestLimit) {
            manifest->assign(static_cast<size_t>(size), '\0');
            const la_ssize_t n = reader.ReadData(manifest->data(), manifest->size());
            if (n < 0) {
                return fail(" is damaged: it cannot be read to its end.");
            }
            // A read shorter than the header's size must not leave trailing zero bytes in the
            // text.
            manifest->resize(static_cast<size_t>(n));
        }
    }
    // The archive's end is not the file's: what follows it (the tar's end
    // blocks, the rest of the gzip member and its trailer) is checked too.
    if (!reader.ReadToEnd()) {
        return fail("");
    }
    // Readable speaks of the archive alone: a package that reads whole can still get a problem
    // below.
    contents.readable = true;
    contents.digest = reader.Digest();
    // "Version.json" is the one read when a package holds both.
    contents.textManifest = json.empty() && !text.empty();
    contents.manifest = json.empty() ? text : json;
    // Only Linux packages need these root entries; the loop never looks for them in a DOS package,
    // whose manifest stays empty without being a problem.
    if (linuxPackage && !installer) {
        contents.problem = named + " holds no Install.sh: it is not a Tavrolix package.";
    } else if (linuxPackage && contents.manifest.empty()) {
        contents.problem = named + " holds no manifest \"Version.json\" or \"Version.txt\": it is not a Tavrolix package.";
    }
    return contents;
}

} // namespace Qrv::Tavrolix::InstallerLib
