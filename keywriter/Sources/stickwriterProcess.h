#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {
struct PackageContents;
struct PackageDigest;
class PackageFile;
}

// Worker thread that turns a package file and a removable drive into an
// installation key, reporting every step through its progress signal.
class stickwriterProcess : public QThread
{
    Q_OBJECT

public:
    enum stickwriterProcessStatus {
        CheckingCompatibility = 1,
        PackageCompatible = 2,
        PackageNotCompatible = 3,
        Formatting = 4,
        FormatFailed = 5,
        Formatted = 6,
        InstallingSystem = 7,
        SystemInstallFailed = 8,
        SystemInstalled = 9,
        CopyingInstaller = 10,
        InstallerCopyFailed = 11,
        InstallerCopied = 12,
        ExtractingUcode = 13,
        UcodeExtractFailed = 14,
        UcodeExtracted = 15,
        CopyingPackage = 16,
        PackageCopied = 17,
        PackageCopyFailed = 18,
        InstallingBootLoader = 19,
        BootLoaderFailed = 20,
        BootLoaderInstalled = 21,
        CreationFailed = 22,
        KeyCreated = 23
    };

    explicit stickwriterProcess(QObject* parent = nullptr);
    stickwriterProcess(const char* drive, const char* packagePath, QObject* parent = nullptr);

    void setPackagePath(const char* path);

    // Why the package cannot go on a key: the installer's own verdict on it
    // (unreadable, damaged, misnamed, no install script or manifest), a DOS
    // package, or a writer too old for it. Empty when it can.
    std::string packageProblem(const Qrv::Tavrolix::InstallerLib::PackageContents& contents) const;
    // Why the creation cannot succeed (a missing input, a boot system that
    // does not read whole, a key that could not be mounted here, or too
    // little room on it), empty when everything is in place. The boot system
    // is read from `checkedSystem` when given, else from its path.
    std::string inputProblem(const QString& dataRoot, const Qrv::Tavrolix::InstallerLib::PackageContents& contents,
                             const Qrv::Tavrolix::InstallerLib::PackageFile* checkedSystem = nullptr) const;
    // Everything a creation needs, looked at before the key is erased (and
    // before the user is asked): packageProblem, then inputProblem. Empty
    // when the creation can start.
    std::string creationProblem() const;
    // Folder of "system" and "maintenance": dataDirectory, else "../data"
    // beside the program.
    QString dataRoot() const;
    // Copies the package onto the key. The destination is made exclusively:
    // a file there already, or a name the key's FAT file system holds as one
    // with it, fails the copy; a failed copy leaves nothing there.
    bool copyFileWithProgress(const char* source, const char* destination);
    // The same from a file already open. With `checked`, the digest of the
    // file's check: a copy that reads other bytes fails and says so.
    bool copyFileWithProgress(const Qrv::Tavrolix::InstallerLib::PackageFile& source, const char* destination,
                              const Qrv::Tavrolix::InstallerLib::PackageDigest* checked);
    // Progress of the package copy: percentage of the bytes transferred.
    void copyProgressRoutine(uint64_t totalSize, uint64_t transferred);
    void reportStatus(int status, const std::string& message, int progress);
    // Ends a running creation (another thread, a signal): between two steps,
    // or before a block of a copy or extraction is read; it then unmounts
    // the key as after a failure. A step that has written its last byte
    // finishes, and a stop once the last step has begun finishing lets the
    // key be created.
    void requestStop() { stopRequested = true; }

    std::string drive;
    std::string packagePath;
    bool result = false;
    // Folder that holds "system" and "maintenance"; empty means "../data"
    // beside the program.
    QString dataDirectory;
    // The drive's identity when the user was asked to erase it; the
    // creation writes nothing on another drive, nor when it is empty.
    std::string driveIdentity;

signals:
    void progress(const QString& message, int progress, int status);

protected:
    void run() override;

private:
    int lastCopyPercentage = -1;
    // Status of the last step report; lines of the details pane (progress
    // -1) carry it.
    int stepStatus = CheckingCompatibility;
    std::atomic<bool> stopRequested{false};
};
