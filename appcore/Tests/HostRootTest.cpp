// A root's removal, the start's sweep of the private roots killed runs left
// and the quit's removal of its own: it stays on the root's file system (a
// mount point inside is kept with its content), follows no link, and names
// what it could not remove.
#include "../HostRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HostRootTestCases {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A folder of the test's own, removed whole at the end; its path without links.
struct TestFolder {
    QrvTest::TempFolder made{"qrv-root-removal-"};
    std::string path = made.Path().empty() ? std::string() : fs::canonical(made.Path()).string();
};

// TMPDIR, where the sweep looks, for the length of a test.
struct TemporaryFolderSet {
    std::string before;
    bool wasSet = false;
    explicit TemporaryFolderSet(const std::string& folder)
    {
        if (const char* tmp = std::getenv("TMPDIR")) {
            before = tmp;
            wasSet = true;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSet() { wasSet ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR"); }
};

void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : "(missing)";
}

// What is left under a folder, each entry's path below it, sorted.
Lines Tree(const std::string& folder)
{
    Lines entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        entries.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The root a killed private run left: its lock file says it was private.
std::string AbandonedRoot(const std::string& folder, const std::string& name)
{
    const std::string root = folder + "/" + name;
    WriteFile(root + "/appcore.lock", "4242\nprivate\n");
    WriteFile(root + "/mnt/APPS/data/qrv/state.bin", "state\n");
    WriteFile(root + "/tmp/Thumbnails/frame", "frame\n");
    fs::create_directories(root + "/mnt/APPS/data/log");
    return root;
}

Lines Sorted(Lines lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool WriteWhole(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) {
        ::close(fd);
    }
    return written;
}

// In a forked (so single-threaded) child: mounts of its own that never reach
// the machine's, as root or through a user namespace. "" once made, else why not.
std::string MakeMountsPrivate()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    std::string why;
    if (uid != 0 || ::unshare(CLONE_NEWNS) != 0) {
        if (uid == 0) {
            why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno) + "; ";
        }
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return why + "unshare(CLONE_NEWUSER | CLONE_NEWNS): " + std::strerror(errno);
        }
        if (!WriteWhole("/proc/self/setgroups", "deny") ||
            !WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return std::string("the user namespace's maps cannot be written: ") + std::strerror(errno);
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("the mounts cannot be made private: ") + std::strerror(errno);
    }
    return "";
}

// What `body` said, run in a child with mounts of its own (gone with it).
struct PrivateMountsRun {
    std::string skip; // why no such child could be made here
    Lines lines;
    bool ended = false;
};

PrivateMountsRun InPrivateMounts(const std::function<Lines()>& body)
{
    PrivateMountsRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.skip = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string text;
        if (const std::string why = MakeMountsPrivate(); !why.empty()) {
            text = "skip " + why + "\n";
        } else {
            text = "made\n";
            for (const std::string& line : body()) {
                text += line + "\n";
            }
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(out[1], text.data() + at, text.size() - at);
            if (n <= 0) {
                break;
            }
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    if (child < 0) {
        run.skip = std::string("fork: ") + std::strerror(errno);
        ::close(out[0]);
        return run;
    }
    // A child that never ends is a fault of the test, ended here.
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (bool open = true; open && std::chrono::steady_clock::now() < until;) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, 1000) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            open = n > 0;
            if (open) {
                text.append(chunk, static_cast<std::size_t>(n));
            }
        }
        run.ended = !open;
    }
    ::close(out[0]);
    if (!run.ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.ended = run.ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream lines(text);
    std::string line;
    if (std::getline(lines, line) && line.rfind("skip ", 0) == 0) {
        run.skip = line.substr(5);
    }
    while (std::getline(lines, line)) {
        run.lines.push_back(line);
    }
    return run;
}

// The lines of `run` that start with `tag`, without it.
Lines Tagged(const Lines& lines, const std::string& tag)
{
    Lines tagged;
    for (const std::string& line : lines) {
        if (line.rfind(tag, 0) == 0) {
            tagged.push_back(line.substr(tag.size()));
        }
    }
    return tagged;
}

constexpr char MountPointKept[] = ": a mount point (another file system), kept with its content";

// A folder and a file bound into an abandoned root from the same file system
// (so the device number tells nothing), and a folder bound into the run's own
// root before its quit: the start's sweep and the quit remove everything
// around them, keep what they hold, and name them.
TEST(HostRootRemoval, AMountInsideARootIsKeptWithItsContent)
{
    TestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string killed = AbandonedRoot(folder.path, "qrv-sim-killed");
    struct Bound {
        const char* what;
        std::string target; // in the root
        std::string source; // outside it
        std::string kept;   // the source's file and its text
    };
    const std::vector<Bound> bound = {
        {"a folder", killed + "/mnt/APPS/data/log", folder.path + "/log", folder.path + "/log/kept.log"},
        {"a file", killed + "/mnt/APPS/data/qrv/dtsvgrp.bin", folder.path + "/dtsvgrp.bin",
         folder.path + "/dtsvgrp.bin"},
    };
    for (const Bound& b : bound) {
        WriteFile(b.kept, std::string(b.what) + " kept\n");
    }
    WriteFile(killed + "/mnt/APPS/data/qrv/dtsvgrp.bin", "");
    const std::string ownSource = folder.path + "/own-log";
    WriteFile(ownSource + "/appcore.log", "the quit's own\n");

    const PrivateMountsRun run = InPrivateMounts([&] {
        Lines said;
        for (const Bound& b : bound) {
            if (::mount(b.source.c_str(), b.target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                said.push_back("error binding " + b.target + ": " + std::strerror(errno));
            }
        }
        ::setenv("TMPDIR", folder.path.c_str(), 1);
        ::unsetenv("QRV_ROOT");
        ::unsetenv("QRV_IPC_PREFIX");
        HostRoot::Failure failure;
        std::unique_ptr<HostRoot> root = HostRoot::Take(true, failure);
        if (!root) {
            said.push_back("error " + failure.text);
            return said;
        }
        said.push_back("root " + root->Path());
        for (const std::string& line : root->AbandonedRootsLines()) {
            said.push_back("sweep " + line);
        }
        const std::string ownLog = root->Path() + "/mnt/APPS/data/log";
        if (::mount(ownSource.c_str(), ownLog.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            said.push_back("error binding " + ownLog + ": " + std::strerror(errno));
        }
        for (const std::string& line : root->Release()) {
            said.push_back("quit " + line);
        }
        return said;
    });
    if (!run.skip.empty()) {
        GTEST_SKIP() << "no mount namespace of the test's own can be made here (" << run.skip
                     << "), so no mount can be put inside a root";
    }
    ASSERT_TRUE(run.ended) << "the child in its own mount namespace did not end well";
    EXPECT_EQ(Tagged(run.lines, "error "), Lines{});
    const Lines roots = Tagged(run.lines, "root ");
    ASSERT_EQ(roots.size(), 1u);
    const std::string own = roots[0];

    Lines swept;
    for (const Bound& b : bound) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(ReadFile(b.kept), std::string(b.what) + " kept\n") << "what the mount holds is kept";
        swept.push_back("appcore: an abandoned private root's removal left " + b.target + MountPointKept);
    }
    EXPECT_EQ(Sorted(Tagged(run.lines, "sweep ")), Sorted(swept));
    EXPECT_EQ(Tree(killed), (Lines{"appcore.lock", "mnt", "mnt/APPS", "mnt/APPS/data", "mnt/APPS/data/log",
                                   "mnt/APPS/data/qrv", "mnt/APPS/data/qrv/dtsvgrp.bin"}))
        << "everything but the mount points, the folders above them and the lock (for the next start) is removed";

    EXPECT_EQ(ReadFile(ownSource + "/appcore.log"), "the quit's own\n");
    EXPECT_EQ(Tagged(run.lines, "quit "),
              Lines{"appcore: the private root's removal left " + own + "/mnt/APPS/data/log" + MountPointKept});
    EXPECT_EQ(Tree(own), (Lines{"appcore.lock", "mnt", "mnt/APPS", "mnt/APPS/data", "mnt/APPS/data/log"}));
}

// What keeps a folder from going, as the test's account can make it: for
// root, whom permissions do not stop, an empty folder made immutable; for
// another account, a folder it may not read. Undone at the end.
struct Unremovable {
    std::string path;
    std::string why; // what the removal says of it
    std::string skip;
    bool immutable = false;
    bool lifted = false;

    explicit Unremovable(const std::string& folder) : path(folder)
    {
        fs::create_directories(path);
        if (::geteuid() != 0) {
            WriteFile(path + "/inside", "inside\n");
            ::chmod(path.c_str(), 0);
            why = std::string("cannot be opened (") + std::strerror(EACCES) + ")";
            return;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
            (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)) {
            skip = std::string("a folder cannot be made immutable here (") + std::strerror(errno) +
                   "), and permissions do not keep root from removing one";
        } else {
            immutable = true;
            why = std::string("cannot be removed (") + std::strerror(EPERM) + ")";
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ~Unremovable() { Lift(); }
    // The folder may be removed again.
    void Lift()
    {
        if (lifted) {
            return;
        }
        lifted = true;
        if (immutable) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) {
                ::close(fd);
            }
        } else {
            ::chmod(path.c_str(), 0755);
        }
    }
};

// A folder of an abandoned root that cannot be removed is named, and the
// sweep goes on: everything else of that root goes, a link in it is removed
// without what it points to, and another abandoned root beside it goes whole.
// The root left in part keeps its lock file and its mark, so every next start
// tries it again, names it again while it cannot go, and removes it once it can.
TEST(HostRootRemoval, WhatCannotBeRemovedIsNamedAndTheRestGoes)
{
    TestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string kept = AbandonedRoot(folder.path, "qrv-sim-holder");
    const std::string elsewhere = folder.path + "/elsewhere";
    WriteFile(elsewhere + "/kept.log", "kept\n");
    fs::create_directory_symlink(elsewhere, kept + "/mnt/APPS/data/log/elsewhere");
    const std::string gone = AbandonedRoot(folder.path, "qrv-sim-whole1");
    fs::create_directory_symlink(elsewhere, gone + "/tmp/elsewhere");

    Unremovable held(kept + "/mnt/APPS/data/qrv/held");
    if (!held.skip.empty()) {
        GTEST_SKIP() << held.skip;
    }
    const TemporaryFolderSet tmpdir(folder.path);
    Lines left;
    EXPECT_EQ(HostRoot::RemoveAbandonedPrivateRoots("", left), 1) << "the other root goes whole";
    EXPECT_EQ(left, Lines{held.path + ": " + held.why});
    EXPECT_EQ(Tree(kept), (Lines{"appcore.lock", "mnt", "mnt/APPS", "mnt/APPS/data", "mnt/APPS/data/qrv",
                               "mnt/APPS/data/qrv/held"}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone)));
    EXPECT_EQ(ReadFile(elsewhere + "/kept.log"), "kept\n") << "no link is followed";

    // The part-removed root keeps its lock file and its mark, the rest gone:
    // every later start tries it again, and removes it once it can.
    EXPECT_TRUE(fs::exists(kept + "/appcore.lock"));
    Lines again;
    EXPECT_EQ(HostRoot::RemoveAbandonedPrivateRoots("", again), 0);
    EXPECT_EQ(again, Lines{held.path + ": " + held.why});
    held.Lift();
    Lines last;
    EXPECT_EQ(HostRoot::RemoveAbandonedPrivateRoots("", last), 1);
    EXPECT_EQ(last, Lines{});
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
}

} // namespace HostRootTestCases
} // namespace
