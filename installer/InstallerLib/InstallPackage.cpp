#include "InstallerLib/InstallPackage.h"

#include "PackageContents.h"
#include "PackageReader.h"

#include "ZoltLinuxTools/DiskTools.h"

#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

const std::string InstallPackage::LinuxExtension = "tar.gz";
const std::string InstallPackage::DosExtension = "zip";
const std::string InstallPackage::ManifestFilenameJs = "Version.json";
const std::string InstallPackage::ManifestFilenameTxt = "Version.txt";
const std::string InstallPackage::InstallerFilename = "Install.sh";
const char* const InstallPackage::UsbMountPoint = "/mnt/USB";
const char* const InstallPackage::SystemMountPoint = "/mnt/SYS";
const char* const InstallPackage::DosMountPoint = "/mnt/DOS";
const char* const InstallPackage::VersionsPath = "/Versions";
const char* const InstallPackage::PackagesPath = "/Packages";

namespace {

// Extraction restores permissions, times, ACLs and file flags, and refuses
// entries that would leave the target: "..", absolute paths, symbolic links
// on the way.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_ACL |
                              ARCHIVE_EXTRACT_FFLAGS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                              ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
static_assert((ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_ACL | ARCHIVE_EXTRACT_FFLAGS) == 102);

bool EndsWith(const char* text, const std::string& end)
{
    if (text == nullptr) {
        return false;
    }
    const size_t n = std::strlen(text);
    return n >= end.size() && std::memcmp(text + n - end.size(), end.data(), end.size()) == 0;
}

struct DiskWriter {
    archive* a = nullptr;
    bool closed = false;
    explicit DiskWriter(int flags)
    {
        a = archive_write_disk_new();
        archive_write_disk_set_options(a, flags);
        archive_write_disk_set_standard_lookup(a);
    }
    ~DiskWriter()
    {
        Close();
        archive_write_free(a);
    }
    // Ends the entry in hand, so that nothing touches its file afterwards.
    void Close()
    {
        if (!closed) {
            archive_write_close(a);
            closed = true;
        }
    }
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;
};

// A path inside an archive that stays below its target: relative, without
// ".." components.
bool IsContained(const std::string& rel)
{
    if (rel.empty() || rel.front() == '/') {
        return false;
    }
    size_t start = 0;
    while (start <= rel.size()) {
        const size_t slash = rel.find('/', start);
        const std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

// Copies the data blocks that `read` gives (as archive_read_data_block) to
// the writer: 0 at the entry's end, otherwise the failing side's status.
template <typename Read>
int CopyBlocks(Read read, archive* writer)
{
    const void* buff = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = read(&buff, &size, &offset);
        if (r == ARCHIVE_EOF) {
            return ARCHIVE_OK;
        }
        if (r < ARCHIVE_OK) {
            return r;
        }
        const la_ssize_t w = archive_write_data_block(writer, buff, size, offset);
        if (w < ARCHIVE_OK) {
            return static_cast<int>(w);
        }
    }
}

// Walks a Linux package and extracts the entries that `select` accepts and
// renames (an empty result skips the entry). The package counts only once
// its whole compressed stream matched its checksums; when it does not, or
// anything fails, every file this extraction wrote is removed again, so
// that nothing from a damaged package (an install script above all) is
// left to be run.
template <typename Select>
bool ExtractEntries(const std::string& package, int flags, Select select)
{
    PackageReader reader(package, false);
    if (!reader.Opened()) {
        return false;
    }
    DiskWriter writer(flags);
    std::vector<std::string> written;
    bool ok = false;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.Get(), &entry);
        if (r == ARCHIVE_EOF) {
            ok = reader.ReadToEnd();
            break;
        }
        if (r < ARCHIVE_WARN) {
            break;
        }
        const char* path = archive_entry_pathname(entry);
        if (path == nullptr || archive_entry_size(entry) <= 0) {
            continue;
        }
        bool refused = false;
        const std::string target = select(std::string(path), refused);
        if (refused) {
            break;
        }
        if (target.empty()) {
            continue;
        }
        archive_entry_set_pathname(entry, target.c_str());
        if (archive_write_header(writer.a, entry) < ARCHIVE_WARN) {
            break;
        }
        written.push_back(target);
        const auto checked = [&reader](const void** block, size_t* size, la_int64_t* offset) {
            return reader.ReadDataBlock(block, size, offset);
        };
        if (CopyBlocks(checked, writer.a) != ARCHIVE_OK || archive_write_finish_entry(writer.a) < ARCHIVE_WARN) {
            break;
        }
    }
    writer.Close();
    if (!ok) {
        for (const std::string& file : written) {
            ::unlink(file.c_str());
        }
    }
    return ok;
}

} // namespace

bool IsManifestTextFile(const char* path)
{
    return EndsWith(path, InstallPackage::ManifestFilenameTxt);
}

bool IsManifestJsFile(const char* path)
{
    return EndsWith(path, InstallPackage::ManifestFilenameJs);
}

bool IsInstallerFile(const char* path)
{
    return EndsWith(path, InstallPackage::InstallerFilename);
}

bool IsPackageLinuxFile(const char* path)
{
    return EndsWith(path, InstallPackage::LinuxExtension);
}

bool IsPackageDosFile(const char* path)
{
    return EndsWith(path, InstallPackage::DosExtension);
}

InstallPackage::InstallPackage(const char* path) : path_(path ? path : "")
{
    version_.SetPath(path_.c_str());
    if (IsPackageDosFile(path_.c_str())) {
        version_.SetDos(true);
        valid_ = ExtractDosInfos();
    } else if (EndsWith(path_.c_str(), LinuxExtension)) {
        valid_ = ExtractLinuxInfos();
    }
}

bool InstallPackage::IsDos() const
{
    return IsPackageDosFile(path_.c_str());
}

bool InstallPackage::ExtractLinuxInfos()
{
    std::string name;
    std::string version;
    if (!PackageFileNameParts(path_, false, name, version)) {
        return false;
    }
    version_.SetName(name.c_str());
    version_.ParseFullVersion(version.c_str());
    return true;
}

bool InstallPackage::ExtractDosInfos()
{
    std::string name;
    std::string version;
    if (!PackageFileNameParts(path_, true, name, version)) {
        return false;
    }
    version_.ParseDosVersion(version.c_str());
    version_.SetName("Tavrolix");
    return true;
}

bool InstallPackage::ExtractInfosFromManifest()
{
    if (IsDos()) {
        return false;
    }
    PackageReader reader(path_, false);
    if (!reader.Opened()) {
        return false;
    }
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.Get(), &entry);
        if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) {
            return false;
        }
        const char* path = archive_entry_pathname(entry);
        if (IsInstallerFile(path)) {
            return false;
        }
        const bool txt = IsManifestTextFile(path);
        const bool js = IsManifestJsFile(path);
        const la_int64_t size = archive_entry_size(entry);
        if ((!txt && !js) || size <= 0) {
            continue;
        }
        // A manifest is a few lines; a bigger member is not one.
        if (size > (1 << 20)) {
            return false;
        }
        std::string content(static_cast<size_t>(size), '\0');
        const la_ssize_t n = archive_read_data(reader.Get(), content.data(), content.size());
        if (n < 0) {
            return false;
        }
        content.resize(static_cast<size_t>(n));
        std::istringstream in(content);
        version_ = js ? PackageVersion::ParseJs(in) : PackageVersion::ParseTxt(in);
        version_.SetPath(path_.c_str());
        return true;
    }
    return false;
}

std::optional<uint64_t> InstallPackage::GetExtractedSize() const
{
    const PackageContents contents = ReadPackageContents(path_);
    if (!contents.readable) {
        return std::nullopt;
    }
    return contents.extractedBytes;
}

std::string InstallPackage::Problem() const
{
    return ReadPackageContents(path_).problem;
}

bool InstallPackage::ExtractFileFomTar(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    const std::string wanted = name;
    return ExtractEntries(path_, kExtractFlags, [&](const std::string& path, bool&) {
        return EndsWith(path.c_str(), wanted) ? path : std::string();
    });
}

bool InstallPackage::ExtractDirectoryFomTar(const char* prefix, const char* destination)
{
    if (prefix == nullptr || destination == nullptr) {
        return false;
    }
    // The destination is the caller's choice: create it and resolve any
    // symbolic link in it, so that only links inside the extracted tree are
    // refused.
    std::string dest = destination;
    if (!dest.empty()) {
        Qrv::ZoltLinuxTools::DiskTools::CreateDirectories(dest.c_str());
        char resolved[PATH_MAX];
        if (::realpath(dest.c_str(), resolved) == nullptr) {
            return false;
        }
        dest = resolved;
    }
    const bool absolute = !dest.empty() && dest.front() == '/';
    const int flags = absolute ? (kExtractFlags & ~ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS) : kExtractFlags;
    // With or without a leading "./", in the prefix or in the package.
    const std::string wanted = PackageEntryName(prefix);
    return ExtractEntries(path_, flags, [&](const std::string& path, bool& refused) {
        const std::string name = PackageEntryName(path.c_str());
        if (name.compare(0, wanted.size(), wanted) != 0) {
            return std::string();
        }
        std::string rest = name.substr(wanted.size());
        while (!rest.empty() && rest.front() == '/') {
            rest.erase(0, 1);
        }
        if (rest.empty()) {
            return std::string(); // the prefix itself
        }
        if (!IsContained(rest)) {
            refused = true;
            return std::string();
        }
        if (dest.empty()) {
            return rest;
        }
        return dest + (dest.back() == '/' ? "" : "/") + rest;
    });
}

} // namespace Qrv::Tavrolix::InstallerLib
