#pragma once

#include "CommandRunner.h"
#include "ProgressCallback.h"

#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A temporary folder, removed with everything in it at the end of the test.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// Sets QRV_ROOT for the life of the object, restoring the previous value.
class RootGuard
{
public:
    explicit RootGuard(const std::string& root);
    ~RootGuard();

private:
    bool hadOld = false;
    std::string old;
};

// Records every command instead of running it. Exit codes and output come
// from scripted answers per program; "mount" and "umount" keep the fake mount
// table (<root>/proc/mounts) current. Programs named in passThrough run for real.
class RecordingCommandRunner : public CommandRunner
{
public:
    struct Answer
    {
        int exitCode = 0;
        std::string output;
    };

    int run(const std::vector<std::string>& argv, const OutputHandler& onOutput) override;

    std::vector<std::vector<std::string>> calls() const;
    std::vector<std::vector<std::string>> callsOf(const std::string& program) const;
    // Answers given in turn to the program's runs; the last one repeats.
    void script(const std::string& program, std::vector<Answer> answers);

    std::vector<std::string> passThrough;
    // Called with every command before it is answered (outside the lock).
    std::function<void(const std::vector<std::string>&)> onRun;
    std::string mountTable; // fake /proc/mounts to keep current, if set

private:
    mutable std::mutex mutex;
    std::vector<std::vector<std::string>> recorded;
    std::map<std::string, std::vector<Answer>> answers;
    std::map<std::string, size_t> used;
};

// One member of an archive built by a test.
struct ArchiveMember
{
    enum Kind { File, Directory, Symlink, Hardlink };
    ArchiveMember(std::string path_, std::string content_ = {}, Kind kind_ = File, std::string link_ = {})
        : path(std::move(path_)), content(std::move(content_)), kind(kind_), link(std::move(link_))
    {
    }
    std::string path;
    std::string content;
    Kind kind = File;
    std::string link;
};

// Test names and failure messages show a member by its path.
void PrintTo(const ArchiveMember& member, std::ostream* out);

void writeTarGz(const std::string& path, const std::vector<ArchiveMember>& members);
void writeZip(const std::string& path, const std::vector<ArchiveMember>& members);
// A plain tar archive of the members in memory, without the padding of a
// last record; with `endBlocks` false, cut where its last entry ends (its
// two end-of-archive blocks left out).
std::string tarBytes(const std::vector<ArchiveMember>& members, bool endBlocks = true);
// The bytes as one gzip member.
std::string gzipBytes(const std::string& data);

std::string readFile(const std::string& path);

// The display number from which `xvfb-run -a` looks for a free one
// ("--server-num=N"), one of this process's own: every run of xvfb-run -a
// starts at 99 otherwise, and two that start at once take the same number;
// the one whose server then fails to start runs its program on the other's
// display, whose authority it does not have.
std::string xvfbServerNumberOption();
void writeFile(const std::string& path, const std::string& content);
// A sparse file of the given length.
void makeSparseFile(const std::string& path, uint64_t length);
bool fileExists(const std::string& path);
// Bytes of a file at an offset.
std::string bytesAt(const std::string& path, uint64_t offset, size_t count);
// Bytes the file system has allocated for a file (0 for an untouched sparse file).
uint64_t allocatedBytes(const std::string& path);

// The volume path the process's drive layer gives the listed drive `device`;
// empty when it is not listed.
std::string volumeOf(const std::string& device);

// A format or a restore of the drive behind the volume as the user agreed to
// it: its target is the drive's identity taken now.
bool formatAsked(const std::string& volume, const std::string& fileSystem, const std::string& label,
                 ProgressCallback callback);
bool restoreAsked(const std::string& imagePath, const std::string& volume, ProgressCallback callback);

// The device numbers ("major:minor") of the file system that holds `path`.
std::string fileSystemNumberOf(const std::string& path);
// The fake kernel tree <root>/sys/block lists the test folder's file system
// as a local disk, "vdz", so that the key writer can tell that files there
// lie on no key: every device a file lies on must be listed. Nothing is
// listed for a file system of no device number (tmpfs), which lies on no
// drive anyway.
void writeFakeLocalDisk(const std::string& root);
// A loop device in the fake kernel tree <root>/sys/block: its file system has
// the numbers given, and its backing file is `backingFile`. It takes the
// place of the local disk of writeFakeLocalDisk.
void writeFakeLoopDevice(const std::string& root, const std::string& name, const std::string& numbers,
                         const std::string& backingFile);
