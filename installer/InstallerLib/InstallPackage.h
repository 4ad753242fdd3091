// A software package file (Linux tar.gz or DOS zip), its manifest, and the
// versions installed on the server disk.
#pragma once

#include "InstallerLib/PackageVersion.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct archive;

namespace Qrv::Tavrolix::InstallerLib {

class CheckedPackage;
struct ExtractionOptions;
struct PackageContents;

bool IsManifestTextFile(const char* path);
bool IsManifestJsFile(const char* path);
bool IsInstallerFile(const char* path);
bool IsPackageLinuxFile(const char* path);
bool IsPackageDosFile(const char* path);

using PackageVersionList = std::vector<PackageVersion>;

class InstallPackage {
public:
    static const std::string LinuxExtension;      // "tar.gz"
    static const std::string DosExtension;        // "zip"
    static const std::string ManifestFilenameJs;  // "Version.json"
    static const std::string ManifestFilenameTxt; // "Version.txt"
    static const std::string InstallerFilename;   // "Install.sh"
    static const char* const UsbMountPoint;       // "/mnt/USB"
    static const char* const SystemMountPoint;    // "/mnt/SYS"
    static const char* const DosMountPoint;       // "/mnt/DOS"
    static const char* const VersionsPath;        // "/Versions"
    static const char* const PackagesPath;        // "/Packages"

    enum InstallStatus {
        InvalidPackage = 1,
        DestinationNotReady = 2,
        NotEnoughSpace = 3,
        NoDosInstallation = 4,
        InstallFailed = 5,
        InstallSucceeded = 6,
    };

    // The package file; its version's path is the file's path. The name and
    // version come from the file name (a DOS "zip" or a Linux "tar.gz").
    // Copies share the file once it was checked (Problem()).
    explicit InstallPackage(const char* path);

    bool IsValid() const { return valid_; }

    // The valid packages of a directory, newest first.
    static std::unique_ptr<std::vector<InstallPackage>> GetAvailablePackages(const char* directory);

    // Mounts the disk's partitions at the installation mount points, then
    // installs. Messages go to `out`.
    InstallStatus Install(const char* diskPath, std::ostream& out);
    // The same on a disk that was formatted for this installation: a
    // refusal then does not say that the disk was not touched.
    InstallStatus Install(const char* diskPath, std::ostream& out, bool diskFormatted);
    // Installs on the partitions already mounted.
    InstallStatus Install(std::ostream& out);
    bool PrepareDestination(const char* diskPath);
    bool CheckAvailableDiskSpace(std::ostream& out);
    InstallStatus InstallLinuxPackage(std::ostream& out);
    InstallStatus InstallDosPackage(std::ostream& out);
    // Mounts the package's target partition of the disk, then tells whether
    // this version is installed there.
    bool IsInstalled(const char* diskPath) const;
    bool IsInstalled() const;

    const PackageVersion& GetPackageVersion() const { return version_; }
    const char* GetPath() const { return path_.c_str(); }
    bool IsDos() const;

    // Name and version from the file name; false when it does not match.
    bool ExtractLinuxInfos();
    bool ExtractDosInfos();
    // Reads the manifest inside a Linux package; true when one was read.
    bool ExtractInfosFromManifest();
    // Bytes that installing the package writes (an inner zip counts twice);
    // empty when the package cannot be read.
    std::optional<uint64_t> GetExtractedSize() const;
    // Why installing this package cannot work, read from the file itself: it
    // cannot be opened, it is damaged, or a Linux package has no installer
    // script. Empty when it can be installed. The first call opens the file
    // and keeps it open: every later use of the package (this check again,
    // the room count, the extraction, the installation) reads that one
    // file, and refuses it once it is no longer the file first checked ("The
    // package <path> changed since it was checked: the disk was not
    // touched.").
    std::string Problem();
    // Extracts into the working directory the entry `name` at the
    // package's root ("./Install.sh" and "Install.sh" alike), and no other:
    // an entry of that name in a folder of the package is not the one run,
    // and would be written below the working directory. Nothing that is
    // there is replaced: a file in its way fails the extraction and stays
    // as it is.
    bool ExtractFileFomTar(const char* name);
    // Extracts every entry whose path begins with `prefix` below
    // `destination`, with the rest of its path.
    bool ExtractDirectoryFomTar(const char* prefix, const char* destination);
    // Why the last extraction failed, as one sentence naming the package
    // (the words of Problem() when the package is damaged); empty after one
    // that succeeded. A failed extraction leaves no file or folder it made.
    const std::string& ExtractionProblem() const { return extractionProblem_; }

    // ---- installed versions ----
    static std::unique_ptr<PackageVersionList> GetInstalledPackages(const char* versionsDirectory);
    static std::unique_ptr<PackageVersionList> GetInstalledPackages();
    // The version of the "current" link's target; empty when there is none.
    static PackageVersion GetCurrentLinuxVersion();
    // The directory the "current" link resolves to; empty when the link is
    // missing or dangling.
    static std::string GetCurrentLinuxVersionDirectory();
    static bool ChangeCurrentVersion(const PackageVersion& version, std::ostream& out);
    static bool UninstallPackageVersion(const PackageVersion& version, std::ostream& out);
    static bool UninstallAllPackageVersions(std::ostream& out);
    static bool IsPackageInstalled(const PackageVersion& version);

private:
    // The package file, opened and read at its first check.
    CheckedPackage& Checked();
    // Reads the package again through its checked file before anything is
    // written for it; false, said on `out`, when it cannot be installed.
    bool ReadBeforeInstalling(PackageContents& contents, bool diskFormatted, std::ostream& out);
    // The installation proper, on the mounted partitions, of the package
    // `contents` found installable: the room is the one it counted.
    InstallStatus InstallChecked(const PackageContents& contents, std::ostream& out);
    // The space check for `size` bytes (empty: the package cannot be read).
    bool CheckAvailableDiskSpace(std::optional<uint64_t> size, std::ostream& out);
    // Extracts from the checked file when there is one (an extraction that
    // reads other bytes than its check then fails), else from the path.
    bool Extract(const ExtractionOptions& options);
    // Whether the program that reads the package by its path (the install
    // script, unzip) reads the file checked: its path names that file and
    // nothing wrote it. When not, `otherwise` is said on `out`.
    bool StillTheFileChecked(const std::string& otherwise, std::ostream& out) const;

    // The program an installation ran ended by a signal: the failure says so.
    void EndedBySignal(const std::string& program, int signal);

    std::string path_;
    PackageVersion version_;
    bool valid_ = false;
    std::string extractionProblem_;
    // What a failed installation gives as its cause after "Installation
    // failed!": empty, the possible cause of a failed command; an empty text,
    // none (the cause was said before it).
    std::optional<std::string> failureCause_;
    std::shared_ptr<CheckedPackage> checked_;
};

} // namespace Qrv::Tavrolix::InstallerLib
