/*
 * Tells packages apart by the end of their path, takes name and version from the file name or the
 * manifest, and checks and extracts the contents. The constructor fills the version from the file
 * name alone; ExtractInfosFromManifest can replace it later. Problem() reads the package through a
 * CheckedPackage, which records it when it proves installable. From then on GetExtractedSize and
 * both extraction methods read that same held file, so Problem() has to run before them for this
 * protection to apply; otherwise they open the path anew.
 */
#include "InstallerLib/InstallPackage.h"

#include "InstallerLib/CheckedPackage.h"
#include "PackageContents.h"
#include "PackageExtraction.h"
#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sstream>

namespace Qrv::Tavrolix::InstallerLib {

// These strings may be constructed at run time, so an InstallPackage should not be created while
// another source file's static objects are being initialised: the constructor already compares
// against them.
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

// Extraction restores permissions, times, ACLs and file flags.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_ACL | ARCHIVE_EXTRACT_FFLAGS;
// The libarchive flags add up to 2 + 4 + 32 + 64 = 102. The owner flag (1) is not among them, so
// ownership is not restored from the archive.
static_assert(kExtractFlags == 102);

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

// A null path is treated as an empty one. A path with neither ending skips both parsers and leaves
// valid_ at its initial value.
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
    // The name found in the file name is not used: DOS packages get this fixed one.
    version_.SetName("Tavrolix");
    return true;
}

// Walks the tar entries in order and takes the first non-empty manifest. The search ends at the
// install script, so a manifest stored after Install.sh is not found. On failure version_ keeps
// what the file name gave.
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
        // The end of the archive also gives a code other than ARCHIVE_OK, so a package without a
        // manifest leaves the loop here.
        if (reader.NextHeader(&entry) != ARCHIVE_OK) {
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
        const la_ssize_t n = reader.ReadData(content.data(), content.size());
        if (n < 0) {
            return false;
        }
        content.resize(static_cast<size_t>(n));
        std::istringstream in(content);
        version_ = js ? PackageVersion::ParseJs(in) : PackageVersion::ParseTxt(in);
        // The parsed version replaced the whole object, including the path set in the constructor.
        version_.SetPath(path_.c_str());
        return true;
    }
    return false;
}

// Reads the package through on each call, so it is not a cheap getter. An unreadable package gives
// no value rather than 0.
std::optional<uint64_t> InstallPackage::GetExtractedSize() const
{
    bool changed = false;
    const PackageContents contents =
        checked_ && checked_->Recorded() ? checked_->Read(changed) : ReadPackageContents(path_);
    if (!contents.readable) {
        return std::nullopt;
    }
    return contents.extractedBytes;
}

// Created on first use and then kept, so that later checks compare against the same file instead
// of opening the path again.
CheckedPackage& InstallPackage::Checked()
{
    if (!checked_) {
        checked_ = std::make_shared<CheckedPackage>(path_, IsDos());
    }
    return *checked_;
}

std::string InstallPackage::Problem()
{
    bool changed = false;
    const PackageContents contents = Checked().Read(changed);
    if (changed) {
        // The wording holds only if callers ask for the problem before they write anything to the
        // disk.
        return checked_->ChangedText() + ": the disk was not touched.";
    }
    return contents.problem;
}

bool InstallPackage::ExtractFileFomTar(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    // Only the entry of that name at the package's root: the one the
    // installation runs. Another of the same name deeper in the package
    // would be written under its own path below the working directory,
    // over whatever is there; and nothing there is replaced.
    const std::string wanted = PackageEntryName(name);
    ExtractionOptions options;
    options.restore = kExtractFlags;
    options.replace = false;
    options.select = [&](const std::string& entry, archive_entry* header) -> std::optional<std::string> {
        // Returning no value skips the entry. The size test leaves out directories and empty
        // files.
        if (archive_entry_size(header) <= 0 || entry != wanted) {
            return std::nullopt;
        }
        return entry;
    };
    return Extract(options);
}

bool InstallPackage::ExtractDirectoryFomTar(const char* prefix, const char* destination)
{
    if (prefix == nullptr || destination == nullptr) {
        return false;
    }
    // The prefix is matched as text against the entry's name (both with or
    // without a leading "./"); what follows it is the path below the
    // destination.
    std::string wanted = PackageEntryName(prefix);
    // The slash is put back because it sets where the match ends: "files/" takes only what lies
    // below that directory, while "files" also matches "files2/x" and leaves "2/x".
    if (!wanted.empty() && std::string(prefix).back() == '/') {
        wanted += '/';
    }
    ExtractionOptions options;
    options.destination = destination;
    options.restore = kExtractFlags;
    options.select = [&](const std::string& entry, archive_entry* header) -> std::optional<std::string> {
        if (archive_entry_size(header) <= 0 || entry.compare(0, wanted.size(), wanted) != 0) {
            return std::nullopt;
        }
        std::string rest = entry.substr(wanted.size());
        // With the prefix "files" the entry "files/a" leaves "/a"; dropping the slash makes it the
        // relative path "a" below the destination.
        while (!rest.empty() && rest.front() == '/') {
            rest.erase(0, 1);
        }
        if (rest.empty()) {
            return std::nullopt; // the prefix itself
        }
        return rest;
    };
    return Extract(options);
}

bool InstallPackage::Extract(const ExtractionOptions& options)
{
    const bool fromChecked = checked_ && checked_->Recorded();
    const auto reader = fromChecked ? std::make_unique<PackageReader>(checked_->File(), false)
                                    : std::make_unique<PackageReader>(path_, false);
    // The expected digest must be set before ExtractPackage starts reading, so that the bytes
    // extracted are held against the ones checked.
    if (fromChecked) {
        reader->ExpectDigest(*checked_->Digest());
    }
    const ExtractionResult result = ExtractPackage(*reader, options);
    // Success clears the text of an earlier failure. Damage to the package is reported ahead of a
    // failure to extract it.
    if (result.done) {
        extractionProblem_.clear();
    } else if (!result.damage.empty()) {
        extractionProblem_ = "The package " + path_ + " " + result.damage + ".";
    } else {
        extractionProblem_ = "The package " + path_ + " could not be extracted: " + result.failure + ".";
    }
    return result.done;
}

} // namespace Qrv::Tavrolix::InstallerLib
