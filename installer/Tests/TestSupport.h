// Shared fixtures of the installer tests: a recording runner, a temporary
// folder, environment overrides.
#pragma once

#include "ZoltLinuxTools/SystemRunner.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Disk reads switch to user 0 as the installer does; without root they fail
// by design, so such tests are skipped.
#define QRV_REQUIRE_ROOT()                                                   \
    do {                                                                     \
        if (::geteuid() != 0) {                                              \
            GTEST_SKIP() << "needs root: disk reads switch to user 0";       \
        }                                                                    \
    } while (false)

namespace InstallerTest {

using Qrv::ZoltLinuxTools::CommandLine;

// Records every action; programs answer from a table, mounts succeed, the
// restart is only recorded. Programs named in `realPrograms` run for real,
// but never with an argument under /dev.
class RecordingRunner : public Qrv::ZoltLinuxTools::SystemRunner {
public:
    struct Call {
        std::string kind; // "run", "start", "mount", "umount", "reboot"
        CommandLine argv;
        bool asRoot = false;
        unsigned long flags = 0;
    };
    using Handler = std::function<bool(const CommandLine&, std::ostream&)>;

    bool Run(const CommandLine& argv, std::ostream& out, bool asRoot) override;
    int Start(const CommandLine& argv, bool asRoot) override;
    int Mount(const std::string& source, const std::string& target, const std::string& type,
              unsigned long flags) override;
    int Umount(const std::string& target) override;
    bool Reboot() override;

    // Answer of a program (by argv[0]); without one it succeeds silently.
    void On(const std::string& program, Handler handler);
    void Fail(const std::string& program, const std::string& output = "");
    void RunForReal(const std::string& program) { realPrograms_.insert(program); }
    int umountError = 0;
    int mountError = 0;

    std::vector<Call> Calls() const;
    // Argument vectors of the "run" calls, each joined by single spaces.
    std::vector<std::string> RunLines() const;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::map<std::string, Handler> handlers_;
    std::set<std::string> realPrograms_;
};

// A temporary folder removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    // Writes a file (parents created).
    void Write(const std::string& rel, const std::string& content) const;
    std::string Read(const std::string& rel) const;
    void MakeDir(const std::string& rel) const;

private:
    std::string path_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Creates a sparse image file of the given size in bytes.
void MakeImage(const std::string& path, long long bytes);

// One member of a test archive.
struct Entry {
    std::string path;
    std::string content;
    std::string symlink; // a symbolic link to this target when not empty
    long long declaredSize = -1; // size in the header when set (content not written)
};

// Writes a tar.gz (or, with `zip`, a zip) archive of the entries.
void MakeArchive(const std::string& file, bool zip, const std::vector<Entry>& entries);

// Two whole Linux packages (a manifest and an Install.sh) whose files have
// one length and one CRC-32, and differ in their Install.sh: `script`, and
// `other` of the same length. Each is a tar in one gzip member of stored
// blocks; four bytes of the tar's padding after the second's script make
// its CRC-32 the first's, so its gzip trailer and its whole file's CRC-32
// are the first's too.
void MakeTwinPackages(const std::string& first, const std::string& second, const std::string& script,
                      const std::string& other);

// Runs the body with the working directory changed.
template <typename F>
void InDirectory(const std::string& dir, F body)
{
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(old);
}

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

} // namespace InstallerTest
