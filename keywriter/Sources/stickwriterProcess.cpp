#include "stickwriterProcess.h"

#include "ArchiveSupport.h"
#include "DriveLayer.h"
#include "DriveOperations.h"
#include "PackageContents.h"
#include "PackageManifest.h"
#include "PackageReader.h"
#include "ReplacedFile.h"
#include "StickwriterVersion.h"
#include "TarGzExtractor.h"
#include "ZipExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Qrv::Tavrolix::InstallerLib::PackageContents;
using Qrv::Tavrolix::InstallerLib::PackageDigest;
using Qrv::Tavrolix::InstallerLib::PackageDigester;
using Qrv::Tavrolix::InstallerLib::PackageFile;
using Qrv::Tavrolix::InstallerLib::ReadPackageContents;

namespace {

constexpr uint64_t CopyChunk = 1024 * 1024;

std::string local8(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// A refusal before anything was written, as the user reads it.
std::string untouched(const std::string& reason)
{
    const bool ended = !reason.empty() && reason.back() == '.';
    return reason + (ended ? "" : ".") + " The USB key was not touched.";
}

} // namespace

stickwriterProcess::stickwriterProcess(QObject* parent) : QThread(parent) {}

stickwriterProcess::stickwriterProcess(const char* drive_, const char* packagePath_, QObject* parent)
    : QThread(parent), drive(drive_ != nullptr ? drive_ : ""), packagePath(packagePath_ != nullptr ? packagePath_ : "")
{
}

void stickwriterProcess::setPackagePath(const char* path)
{
    packagePath = path != nullptr ? path : "";
}

void stickwriterProcess::reportStatus(int status, const std::string& message, int progressValue)
{
    if (progressValue >= 0)
        stepStatus = status;
    emit progress(QString::fromStdString(message), progressValue, status);
}

std::string stickwriterProcess::packageProblem(const PackageContents& contents) const
{
    // The installer's verdict: a key is never made for a package it refuses.
    if (!contents.problem.empty())
        return contents.problem;
    if (contents.dos)
        return "The package " + packagePath + " is a DOS package: an installation key carries a Linux package (.tar.gz)";
    PackageManifest manifest;
    std::istringstream input(contents.manifest);
    if (contents.textManifest)
        parseTextManifest(manifest, input); // older packages name no requirement
    else
        parsePackageManifest(manifest, input);
    if (!isVersionCompatible(StickwriterVersion, manifest.compatibility))
        return "The package " + packagePath + " needs Tavrolix USB creator " + manifest.compatibility
            + " or later; this one is " + StickwriterVersion;
    return {};
}

std::string stickwriterProcess::inputProblem(const QString& dataRoot, const PackageContents& contents,
                                             const PackageFile* checkedSystem) const
{
    // Everything the creation will need is looked at before the key is
    // erased. Each file takes at least one cluster of the key's FAT.
    constexpr uint64_t Cluster = 4096;
    const std::string systemArchive = local8(dataRoot + "/system/TavrolixInstall.zip");
    uint64_t system = 0;
    // The boot system is read whole, as its extraction will read it, from
    // the file the creation extracts.
    std::optional<PackageFile> ownArchive;
    if (checkedSystem == nullptr)
        ownArchive.emplace(systemArchive);
    const PackageFile& archive = checkedSystem != nullptr ? *checkedSystem : *ownArchive;
    if (!archive.Opened())
        return "Cannot open the system archive " + systemArchive;
    if (std::string problem = zipArchiveProblem(archive, "system archive " + systemArchive, [&system](archive_entry* entry) {
            system += static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) + Cluster;
        });
        !problem.empty())
        return problem;

    for (const char* folder : {"/maintenance/const/", "/maintenance/bin/"}) {
        const std::string path = local8(dataRoot + folder);
        std::error_code ec;
        if (!fs::is_directory(path, ec))
            return "The maintenance folder " + path + " is missing";
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sizeError;
            if (it->is_regular_file(sizeError))
                system += it->file_size(sizeError) + Cluster;
        }
    }
    // The size of the file the check read.
    std::error_code ec;
    const uintmax_t packageSize = contents.digest ? contents.digest->length : fs::file_size(packagePath, ec);
    if (ec)
        return "Cannot read the package " + packagePath + ": " + ec.message();
    // The package is copied whole; its microcode is unpacked beside it, at
    // the sizes its archive headers give.
    const uint64_t package = static_cast<uint64_t>(packageSize) + Cluster;
    const uint64_t microcode = contents.microcodeBytes + contents.microcodeFiles * Cluster;

    for (const std::string& problem : {bootLoaderProblem(), fileSystemProblem()})
        if (!problem.empty())
            return problem;

    // The partition starts 1 MiB in; the file system's two tables take 8
    // bytes per cluster, and a little more is kept free.
    const int64_t length = getDiskLength(drive);
    if (length <= 0)
        return {};
    const uint64_t overhead = (8ull << 20) + static_cast<uint64_t>(length) / Cluster * 8;
    const uint64_t needed = system + package + microcode + overhead;
    auto mb = [](uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; };
    if (needed > static_cast<uint64_t>(length))
        return "The USB key is too small: " + mb(needed) + " needed (the package " + mb(package) + ", its microcode "
            + mb(microcode) + " once unpacked, the system files " + mb(system) + "), "
            + mb(static_cast<uint64_t>(length)) + " on the key";
    return {};
}

QString stickwriterProcess::dataRoot() const
{
    return dataDirectory.isEmpty() ? QCoreApplication::applicationDirPath() + "/../data" : dataDirectory;
}

std::string stickwriterProcess::creationProblem() const
{
    const PackageContents contents = ReadPackageContents(packagePath);
    if (std::string problem = packageProblem(contents); !problem.empty())
        return problem;
    return inputProblem(dataRoot(), contents);
}

void stickwriterProcess::copyProgressRoutine(uint64_t totalSize, uint64_t transferred)
{
    // An empty package is copied whole at once.
    const int percentage = totalSize == 0 ? 100 : static_cast<int>(transferred * 100 / totalSize);
    if (percentage == lastCopyPercentage)
        return;
    lastCopyPercentage = percentage;
    reportStatus(CopyingPackage, "Copy Tavrolix package", percentage);
}

bool stickwriterProcess::copyFileWithProgress(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr)
        return false;
    const PackageFile file(source);
    return copyFileWithProgress(file, destination, nullptr);
}

bool stickwriterProcess::copyFileWithProgress(const PackageFile& source, const char* destination,
                                              const PackageDigest* checked)
{
    if (destination == nullptr || !source.Opened())
        return false;
    lastCopyPercentage = -1;
    const uint64_t total = source.Size();
    // Made exclusively on the key (a name its FAT holds as one with another
    // there is never written over), and removed again unless the whole
    // package checked is in it.
    const int out = ::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        const std::string taken = error == EEXIST ? keyNameProblem(destination, false) : std::string();
        reportStatus(CopyingPackage,
                     !taken.empty() ? taken : "Cannot write " + std::string(destination) + ": " + std::strerror(error), -1);
        return false;
    }
    std::string failure;
    bool copiedWhole = false;
    std::vector<char> buffer(CopyChunk);
    uint64_t copied = 0;
    PackageDigester digest;
    copyProgressRoutine(total, 0);
    for (;;) {
        // A stop is taken before a block is read, while the package has
        // bytes left to copy: once its last byte is written the copy is
        // finished (flushed), however long that takes.
        if (stopRequested && copied < total)
            break;
        const ssize_t n = source.ReadAt(buffer.data(), buffer.size(), copied);
        if (n < 0) {
            failure = "Cannot read the package " + source.Path() + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            copiedWhole = true;
            break;
        }
        if (!QrvPlatform::WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            failure = "Cannot write " + std::string(destination) + ": " + std::strerror(errno);
            break;
        }
        digest.Add(buffer.data(), static_cast<size_t>(n));
        copied += static_cast<uint64_t>(n);
        copyProgressRoutine(std::max<uint64_t>(total, copied), copied);
    }
    // The key gets the package that was checked, byte for byte, or none.
    if (copiedWhole && checked != nullptr && digest.Digest() != *checked) {
        failure = "The package " + source.Path() + " changed since it was checked: it was not copied onto the key.";
        copiedWhole = false;
    }
    if (copiedWhole && ::fsync(out) != 0) {
        failure = "Cannot write " + std::string(destination) + ": " + std::strerror(errno);
        copiedWhole = false;
    }
    if (::close(out) != 0 && copiedWhole) {
        failure = "Cannot write " + std::string(destination) + ": " + std::strerror(errno);
        copiedWhole = false;
    }
    if (copiedWhole)
        return true;
    ::unlink(destination);
    if (!failure.empty())
        reportStatus(CopyingPackage, failure, -1);
    return false;
}

void stickwriterProcess::run()
{
    auto callbackFor = [this](int status) {
        return ProgressCallback([this, status](const std::string& message, int value) { reportStatus(status, message, value); });
    };
    const QString dataRoot = this->dataRoot();
    lastCopyPercentage = -1;

    reportStatus(CheckingCompatibility, "Check package compatibility", 0);
    // The package is read through this one descriptor from its check to its
    // copy: the key gets the file that was checked, whatever happens to its
    // path, and a reading that sees other bytes fails.
    const PackageFile checkedPackage(packagePath);
    const PackageContents contents = ReadPackageContents(checkedPackage);
    // So is the boot system, from its check to its extraction.
    const PackageFile checkedSystem(local8(dataRoot + "/system/TavrolixInstall.zip"));
    std::string unusable = packageProblem(contents);
    if (unusable.empty() && !contents.digest)
        unusable = "The package " + packagePath + " could not be read whole";
    result = unusable.empty();
    if (result) {
        reportStatus(PackageCompatible, "Tavrolix package compatible.", 100);
    } else if (unusable.find(" needs Tavrolix USB creator ") != std::string::npos) {
        reportStatus(CheckingCompatibility, untouched(unusable), -1);
        reportStatus(PackageNotCompatible, "Tavrolix package not compatible!", 0);
    } else {
        // The cause of a package that cannot be used at all, never an upgrade.
        reportStatus(CheckingCompatibility, untouched(unusable), -1);
        reportStatus(PackageNotCompatible, "Tavrolix package cannot be used: " + unusable, 0);
    }

    if (result) {
        std::string problem = inputProblem(dataRoot, contents, &checkedSystem);
        if (!problem.empty())
            problem = untouched(problem);
        else
            problem = driveChangeProblem(drive, driveIdentity);
        if (!problem.empty()) {
            reportStatus(PackageCompatible, problem, -1);
            reportStatus(CreationFailed, "USB key creation failed!", 0);
            result = false;
            return;
        }
    }

    // From the format's first write on the key is no longer what it was:
    // every way out unmounts it and says that it must be made again.
    WriteTarget target{driveIdentity};
    bool noMicrocode = false;
    // Each later step runs only while nothing failed and no stop was asked.
    auto going = [this, &target] {
        if (result && stopRequested) {
            reportStatus(stepStatus, target.written ? "Interrupted." : untouched("Interrupted"), -1);
            result = false;
        }
        return result;
    };

    if (going()) {
        result = formatVolume(drive, "FAT32", "TVQRINST", callbackFor(Formatting), target);
        if (result) {
            reportStatus(Formatted, "USB key formated.", 100);
        } else if (!target.written) {
            // Refused or failed before its first write (another drive in its
            // place, one still in use): the key is as it was.
            const std::string cause = getLastErrorText();
            reportStatus(Formatting, untouched(cause.empty() ? "The USB key could not be formatted" : cause), -1);
            reportStatus(CreationFailed, "USB key creation failed!", 0);
            return;
        } else {
            reportStatus(FormatFailed, "USB key format failed!", 0);
        }
    }

    if (going()) {
        reportStatus(InstallingSystem, "Install system", 0);
        const std::string archivePath = local8(QDir::toNativeSeparators(dataRoot + "/system/TavrolixInstall.zip"));
        ProgressCallback callback = callbackFor(InstallingSystem);
        ZipExtractor extractor(archivePath.c_str());
        extractor.progressCallback = &callback;
        extractor.stop = &stopRequested;
        extractor.checkedFile = &checkedSystem;
        result = extractor.extractAll(drive.c_str(), "Install system");
        if (result)
            reportStatus(SystemInstalled, "System installed.", 100);
        else
            reportStatus(SystemInstallFailed, "System installation failed!", 0);
    }

    if (going()) {
        reportStatus(CopyingInstaller, "Copy installer wizard", 0);
        const std::string constFolder = local8(QDir::toNativeSeparators(dataRoot + "/maintenance/const/"));
        const std::string binFolder = local8(QDir::toNativeSeparators(dataRoot + "/maintenance/bin/"));
        const std::string dataFolder = (fs::path(drive) / "data").string();
        result = makeKeyFolders(drive, "data") && copyDirectory(constFolder, dataFolder, true)
            && copyDirectory(binFolder, drive, true);
        if (result) {
            reportStatus(InstallerCopied, "Installer wizard copied.", 100);
        } else {
            reportStatus(CopyingInstaller, getLastErrorText(), -1);
            reportStatus(InstallerCopyFailed, "Installer wizard copy failed!", 0);
        }
    }

    if (going()) {
        result = installBootLoader(drive, callbackFor(InstallingBootLoader));
        if (result)
            reportStatus(BootLoaderInstalled, "Boot loader installed.", 100);
        else
            reportStatus(BootLoaderFailed, "Install bootloader failed!", 0);
    }

    const QFileInfo packageInfo(QString::fromLocal8Bit(packagePath.c_str()));
    const std::string absolutePackage = local8(packageInfo.absoluteFilePath());

    if (going()) {
        reportStatus(ExtractingUcode, "Extract ucode", 0);
        const std::string zoltFolder = (fs::path(drive) / "data/zolt/").string();
        ProgressCallback callback = callbackFor(ExtractingUcode);
        TarGzExtractor extractor(absolutePackage.c_str());
        extractor.progressCallback = &callback;
        extractor.stop = &stopRequested;
        extractor.checkedFile = &checkedPackage;
        extractor.checkedDigest = &*contents.digest;
        result = makeKeyFolders(drive, "data/zolt");
        if (!result)
            reportStatus(ExtractingUcode, getLastErrorText(), -1);
        else
            result = extractor.extractEntries(Qrv::Tavrolix::InstallerLib::MicrocodePrefix, zoltFolder.c_str(),
                                              "Extract ucode");
        noMicrocode = result && extractor.extractedFiles == 0;
        if (noMicrocode) {
            // Not a success to be taken for one: the key gets no microcode.
            reportStatus(ExtractingUcode, "The package holds no microcode (no file below apps/const/zolt/).", -1);
            reportStatus(UcodeExtracted, "No ucode in the package.", 100);
        } else if (result) {
            reportStatus(UcodeExtracted, "Ucode extracted.", 100);
        } else {
            reportStatus(UcodeExtractFailed, "Ucode extraction failed!", 0);
        }
    }

    if (going()) {
        reportStatus(CopyingPackage, "Copy Tavrolix package.", -1);
        const std::string destination = (fs::path(drive) / "Packages" / local8(packageInfo.fileName())).string();
        result = makeKeyFolders(drive, "Packages");
        if (!result)
            reportStatus(CopyingPackage, getLastErrorText(), -1);
        else
            result = copyFileWithProgress(checkedPackage, destination.c_str(), &*contents.digest);
        if (result)
            reportStatus(PackageCopied, "Tavrolix package copied.", 100);
        else
            reportStatus(PackageCopyFailed, "Package copy Tavrolix failed!", 0);
    }
    // A stop that came once the last step had begun finishing is no reason
    // to throw the key away: it is whole.

    if (result) {
        // The key holds each microcode file the check counted, with its size.
        const std::string missing = microcodeOnKeyProblem(contents.microcode, (fs::path(drive) / "data/zolt/").string());
        if (!missing.empty()) {
            reportStatus(ExtractingUcode, missing, -1);
            reportStatus(UcodeExtractFailed, "Ucode extraction failed!", 0);
            result = false;
        }
    }

    if (target.written) {
        // The key is unmounted so that it may be pulled, whatever the outcome.
        if (releaseVolume(drive))
            reportStatus(stepStatus, result ? "USB key unmounted: it may be removed." : "USB key unmounted.", -1);
        else
            reportStatus(stepStatus, "The USB key could not be unmounted: " + getLastErrorText()
                                     + ". Unmount it before removing it.", -1);
        if (!result)
            reportStatus(stepStatus, "The USB key was erased and is not usable: create it again.", -1);
    }
    if (result && noMicrocode)
        reportStatus(stepStatus, "The key holds no microcode: the package " + local8(packageInfo.fileName())
                                     + " has none.", -1);
    if (result)
        reportStatus(KeyCreated, "USB key created.", 100);
    else
        reportStatus(CreationFailed, "USB key creation failed!", 0);
}
