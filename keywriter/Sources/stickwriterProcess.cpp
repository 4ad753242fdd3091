#include "stickwriterProcess.h"

#include "ArchiveSupport.h"
#include "DriveOperations.h"
#include "PackageManifest.h"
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
#include <filesystem>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t CopyChunk = 1024 * 1024;

std::string local8(const QString& text)
{
    return text.toLocal8Bit().toStdString();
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
    emit progress(QString::fromStdString(message), progressValue, status);
}

bool stickwriterProcess::isPackageCompatible()
{
    PackageManifest manifest;
    // A package that cannot be read, or carries no manifest, is refused
    // before anything touches the key, with the cause in the report.
    unusablePackage.clear();
    if (!readPackageManifest(manifest, packagePath.c_str())) {
        unusablePackage = manifest.problem;
        reportStatus(CheckingCompatibility, manifest.problem, -1);
        return false;
    }
    return isVersionCompatible(StickwriterVersion, manifest.compatibility);
}

std::string stickwriterProcess::inputProblem(const QString& dataRoot) const
{
    // Everything the creation will need is looked at before the key is erased.
    const std::string systemArchive = local8(dataRoot + "/system/TavrolixInstall.zip");
    uint64_t needed = 0;
    archive* reader = openArchiveReader(systemArchive, true);
    if (reader == nullptr)
        return "Cannot open the system archive " + systemArchive;
    std::string error;
    const bool listed = forEachEntry(
        reader,
        [&needed](archive_entry* entry) {
            needed += static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
            return true;
        },
        error);
    closeArchiveReader(reader);
    if (!listed)
        return "Cannot read the system archive " + systemArchive + ": " + error;

    for (const char* folder : {"/maintenance/const/", "/maintenance/bin/"}) {
        const std::string path = local8(dataRoot + folder);
        std::error_code ec;
        if (!fs::is_directory(path, ec))
            return "The maintenance folder " + path + " is missing";
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sizeError;
            if (it->is_regular_file(sizeError))
                needed += it->file_size(sizeError);
        }
    }
    std::error_code ec;
    const uintmax_t packageSize = fs::file_size(packagePath, ec);
    if (ec)
        return "Cannot read the package " + packagePath + ": " + ec.message();
    // The package is copied whole and its microcode extracted beside it.
    needed += 2 * static_cast<uint64_t>(packageSize);

    const std::string bootProblem = bootLoaderProblem();
    if (!bootProblem.empty())
        return bootProblem;

    // The partition starts 1 MiB in; the file system takes a little more.
    constexpr uint64_t Overhead = 8ull << 20;
    const int64_t length = getDiskLength(drive);
    if (length > 0 && needed + Overhead > static_cast<uint64_t>(length))
        return "The USB key is too small: " + std::to_string((needed + Overhead) >> 20) + " MB needed, "
            + std::to_string(static_cast<uint64_t>(length) >> 20) + " MB available";
    return {};
}

QString stickwriterProcess::dataRoot() const
{
    return dataDirectory.isEmpty() ? QCoreApplication::applicationDirPath() + "/../data" : dataDirectory;
}

std::string stickwriterProcess::creationProblem() const
{
    PackageManifest manifest;
    if (!readPackageManifest(manifest, packagePath.c_str()))
        return "The package cannot be used: " + manifest.problem;
    if (!isVersionCompatible(StickwriterVersion, manifest.compatibility))
        return "The package " + packagePath + " needs Tavrolix USB creator " + manifest.compatibility
            + " or later; this one is " + StickwriterVersion;
    return inputProblem(dataRoot());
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
    lastCopyPercentage = -1;
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const off_t total = ::lseek(in, 0, SEEK_END);
    ::lseek(in, 0, SEEK_SET);
    // Written beside the destination and renamed once complete.
    const std::string temporary = std::string(destination) + ".part";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || total < 0) {
        ::close(in);
        if (out >= 0)
            ::close(out);
        return false;
    }
    std::vector<char> buffer(CopyChunk);
    uint64_t copied = 0;
    bool ok = true;
    copyProgressRoutine(static_cast<uint64_t>(total), 0);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ssize_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            written += w;
        }
        if (!ok)
            break;
        copied += static_cast<uint64_t>(n);
        copyProgressRoutine(std::max<uint64_t>(static_cast<uint64_t>(total), copied), copied);
    }
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    ok = ok && std::rename(temporary.c_str(), destination) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

void stickwriterProcess::run()
{
    auto callbackFor = [this](int status) {
        return ProgressCallback([this, status](const std::string& message, int value) { reportStatus(status, message, value); });
    };
    const QString dataRoot = this->dataRoot();
    const QString driveText = QString::fromLocal8Bit(drive.c_str());

    reportStatus(CheckingCompatibility, "Check package compatibility", 0);
    result = isPackageCompatible();
    if (result)
        reportStatus(PackageCompatible, "Tavrolix package compatible.", 100);
    else if (!unusablePackage.empty())
        reportStatus(PackageNotCompatible, "Tavrolix package cannot be used: " + unusablePackage, 0);
    else
        reportStatus(PackageNotCompatible, "Tavrolix package not compatible!", 0);

    if (result) {
        const std::string problem = inputProblem(dataRoot);
        if (!problem.empty()) {
            reportStatus(PackageCompatible, problem + ". The USB key was not touched.", -1);
            reportStatus(CreationFailed, "USB key creation failed!", 0);
            result = false;
            return;
        }
    }

    if (result) {
        result = formatVolume(drive, "FAT32", "TVQRINST", callbackFor(Formatting));
        if (result)
            reportStatus(Formatted, "USB key formated.", 100);
        else
            reportStatus(FormatFailed, "USB key format failed!", 0);
    }

    if (result) {
        reportStatus(InstallingSystem, "Install system", 0);
        const std::string archivePath = local8(QDir::toNativeSeparators(dataRoot + "/system/TavrolixInstall.zip"));
        ProgressCallback callback = callbackFor(InstallingSystem);
        ZipExtractor extractor(archivePath.c_str());
        extractor.progressCallback = &callback;
        result = extractor.extractAll(drive.c_str(), "Install system");
        if (result)
            reportStatus(SystemInstalled, "System installed.", 100);
        else
            reportStatus(SystemInstallFailed, "System installation failed!", 0);
    }

    if (result) {
        reportStatus(CopyingInstaller, "Copy installer wizard", 0);
        const std::string constFolder = local8(QDir::toNativeSeparators(dataRoot + "/maintenance/const/"));
        const std::string binFolder = local8(QDir::toNativeSeparators(dataRoot + "/maintenance/bin/"));
        const QString dataFolder = driveText + "/data";
        QDir().mkpath(dataFolder);
        result = copyDirectory(constFolder, local8(dataFolder), true) && copyDirectory(binFolder, drive, true);
        if (result)
            reportStatus(InstallerCopied, "Installer wizard copied.", 100);
        else
            reportStatus(InstallerCopyFailed, "Installer wizard copy failed!", 0);
    }

    if (result) {
        result = installBootLoader(drive, callbackFor(InstallingBootLoader));
        if (result)
            reportStatus(BootLoaderInstalled, "Boot loader installed.", 100);
        else
            reportStatus(BootLoaderFailed, "Install bootloader failed!", 0);
    }

    const QFileInfo packageInfo(QString::fromLocal8Bit(packagePath.c_str()));
    const std::string absolutePackage = local8(packageInfo.absoluteFilePath());

    if (result) {
        reportStatus(ExtractingUcode, "Extract ucode", 0);
        const QString zoltFolder = driveText + "/data/zolt/";
        QDir().mkpath(zoltFolder);
        ProgressCallback callback = callbackFor(ExtractingUcode);
        TarGzExtractor extractor(absolutePackage.c_str());
        extractor.progressCallback = &callback;
        result = extractor.extractEntries("./apps/const/zolt/", local8(zoltFolder).c_str(), "Extract ucode");
        if (result)
            reportStatus(UcodeExtracted, "Ucode extracted.", 100);
        else
            reportStatus(UcodeExtractFailed, "Ucode extraction failed!", 0);
    }

    if (result) {
        reportStatus(CopyingPackage, "Copy Tavrolix package.", -1);
        QDir().mkpath(driveText + "Packages");
        const QString destination = driveText + "Packages" + QDir::separator() + packageInfo.fileName();
        result = copyFileWithProgress(absolutePackage.c_str(), local8(destination).c_str());
        if (result)
            reportStatus(PackageCopied, "Tavrolix package copied.", 100);
        else
            reportStatus(PackageCopyFailed, "Package copy Tavrolix failed!", 0);
    }

    if (result) {
        // The key is unmounted so that it may be pulled out.
        if (releaseVolume(drive))
            reportStatus(PackageCopied, "USB key unmounted: it may be removed.", -1);
        else
            reportStatus(PackageCopied, "The USB key could not be unmounted: " + getLastErrorText()
                                            + ". Unmount it before removing it.", -1);
    }
    if (result)
        reportStatus(KeyCreated, "USB key created.", 100);
    else
        reportStatus(CreationFailed, "USB key creation failed!", 0);
}
