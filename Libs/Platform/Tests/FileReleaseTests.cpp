#include "FileRelease.h"
#include "ReplacedFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileReleaseTestsCases {

namespace Release = QrvPlatform::FileRelease;
using QrvPlatform::ReplacedFile;

constexpr unsigned WaitMs = 30000;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The id of a process that ran and ended (-1 when none could be made).
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? child : -1;
}

// What the release said, kept for the test that asks.
std::mutex g_noticesLock;
std::vector<std::string> g_notices;

void KeepNotice(const char* text)
{
    std::lock_guard<std::mutex> guard(g_noticesLock);
    g_notices.emplace_back(text);
}

std::vector<std::string> Notices()
{
    std::lock_guard<std::mutex> guard(g_noticesLock);
    return g_notices;
}

// A folder of its own, removed with what is in it; the default release step
// back and every release done before it goes.
class FileReleaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(made.Path().empty());
        folder = made.Path() + "/";
    }
    void TearDown() override
    {
        Gate(true);
        EXPECT_TRUE(Release::WaitReleased(WaitMs));
        Release::SetReleaseStep(nullptr);
        Release::SetHoldBound(0, 0);
        Release::SetNoticeHook(nullptr);
    }

    // The entries of the folder.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> SecondNames() const
    {
        std::vector<std::string> names;
        for (const std::string& name : Entries())
            if (Release::IsSecondName(name.c_str()))
                names.push_back(name);
        return names;
    }

    // A release step that waits at its gate (at most 30 s), then unlinks.
    void HoldReleases()
    {
        Gate(false);
        Release::SetReleaseStep([this](const char* path) {
            {
                std::unique_lock<std::mutex> guard(lock);
                stepThread = std::this_thread::get_id();
                ++held;
                changed.notify_all();
                changed.wait_for(guard, std::chrono::milliseconds(WaitMs), [&] { return open; });
            }
            return ::unlink(path);
        });
    }
    void Gate(bool isOpen)
    {
        std::lock_guard<std::mutex> guard(lock);
        open = isOpen;
        changed.notify_all();
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(WaitMs), [&] { return held > 0; });
    }

    QrvTest::TempFolder made{"qrv-release-"};
    std::string folder;
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    int held = 0;
    std::thread::id stepThread;
};

// Each call answers as the system call would, and once the releases are
// done no second name is left.
TEST_F(FileReleaseTest, UnlinkAndRenameAnswerAsTheSystemCalls)
{
    struct Case {
        const char* name;
        bool rename;
        const char* from;   // Rename's, made with "new" unless null
        const char* target; // what the call works on: a file "old", a folder, a link or nothing
        const char* kind;   // "file", "folder", "link", "none"
        int result;
        int error;
        bool targetStays;       // the path named still there afterwards
        const char* targetText; // and its text (files)
    };
    const std::vector<Case> cases = {
        {"unlink a file", false, nullptr, "a", "file", 0, 0, false, nullptr},
        {"unlink nothing", false, nullptr, "b", "none", -1, ENOENT, false, nullptr},
        {"unlink a folder", false, nullptr, "c", "folder", -1, EISDIR, true, nullptr},
        {"unlink a link", false, nullptr, "d", "link", 0, 0, false, nullptr},
        {"rename over a file", true, "e.new", "e", "file", 0, 0, true, "new"},
        {"rename to nothing", true, "f.new", "f", "none", 0, 0, true, "new"},
        {"rename from nothing", true, "g.missing", "g", "file", -1, ENOENT, true, "old"},
        {"rename over a folder", true, "h.new", "h", "folder", -1, EISDIR, true, nullptr},
    };
    const std::string linked = folder + "linked";
    Put(linked, "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + c.target;
        const std::string kind = c.kind;
        if (kind == "file") {
            Put(target, "old");
        } else if (kind == "folder") {
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        } else if (kind == "link") {
            ASSERT_EQ(::symlink(linked.c_str(), target.c_str()), 0);
        }
        std::string from;
        if (c.from != nullptr) {
            from = folder + c.from;
            if (std::string(c.from).find("missing") == std::string::npos)
                Put(from, "new");
        }
        errno = 0;
        const int result = c.rename ? Release::Rename(from.c_str(), target.c_str()) : Release::Unlink(target.c_str());
        const int error = errno;
        EXPECT_EQ(result, c.result);
        if (c.result != 0) {
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
        EXPECT_EQ(Exists(target), c.targetStays);
        if (c.targetText != nullptr) {
            EXPECT_EQ(Slurp(target), c.targetText);
        }
        if (c.rename && c.result == 0) {
            EXPECT_FALSE(Exists(from));
        }
    }
    EXPECT_EQ(Slurp(linked), "kept") << "the file a removed link named stays";
    // A call that failed left no second name, even before any release.
    ASSERT_TRUE(Release::WaitReleased(WaitMs));
    EXPECT_EQ(SecondNames(), std::vector<std::string>{});
    EXPECT_FALSE(Release::IsSecondName("e.new"));
}

// The caller's thread only changes names: the old file is kept by its
// second name until the releasing thread frees it, whatever the release
// waits for meanwhile.
TEST_F(FileReleaseTest, TheOldFileIsFreedByTheReleasingThreadWhileTheCallerGoesOn)
{
    HoldReleases();
    const std::string saved = folder + "saved.bin";
    Put(saved, "old save");
    const std::string removed = folder + "removed.jpeg";
    Put(removed, "old frame");

    // Each call returns while the release it asked for waits at the gate.
    ASSERT_TRUE(Release::Save(saved, "new save", 8, 0600));
    ASSERT_EQ(Release::Unlink(removed.c_str()), 0);
    ASSERT_TRUE(WaitHeld()) << "the releasing thread took the first second name";
    EXPECT_EQ(Slurp(saved), "new save");
    struct stat st {};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(Exists(removed));

    // The old files, each still there by its second name alone.
    std::multiset<std::string> kept;
    for (const std::string& name : SecondNames()) {
        kept.insert(Slurp(folder + name));
        ASSERT_EQ(::stat((folder + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << name;
    }
    EXPECT_EQ(kept, (std::multiset<std::string>{"old frame", "old save"}));
    EXPECT_FALSE(Release::WaitReleased(0)) << "a release is held";

    Gate(true);
    ASSERT_TRUE(Release::WaitReleased(WaitMs));
    EXPECT_EQ(SecondNames(), std::vector<std::string>{});
    EXPECT_NE(stepThread, std::this_thread::get_id());
    EXPECT_EQ(Entries(), std::set<std::string>{"saved.bin"}) << "no temporary file left";
}

// The first release in a folder, or a sweep of it, also frees the second
// names a process that no longer runs left there; those of a live process
// and other files stay.
TEST_F(FileReleaseTest, SecondNamesLeftByAnEndedProcessAreFreedByTheNextReleaseOrASweep)
{
    const pid_t child = EndedProcess();
    ASSERT_GT(child, 0);
    const std::string ended = ".qrv-release-" + std::to_string(child) + "-3";
    const std::string live = ".qrv-release-" + std::to_string(::getppid()) + "-3";
    for (const bool sweep : {false, true}) {
        SCOPED_TRACE(sweep ? "a sweep" : "a release");
        const std::string sub = folder + (sweep ? "swept" : "released");
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        for (const std::string& name : {ended, live, std::string(".other"), std::string("frame.jpeg")})
            Put(sub + "/" + name, name);
        if (sweep) {
            Release::Sweep(sub);
        } else {
            ASSERT_EQ(Release::Unlink((sub + "/frame.jpeg").c_str()), 0);
        }
        ASSERT_TRUE(Release::WaitReleased(WaitMs));
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(sub))
            left.insert(entry.path().filename().string());
        std::set<std::string> expected = {live, ".other"};
        if (sweep)
            expected.insert("frame.jpeg");
        EXPECT_EQ(left, expected);
    }
}

// Saves faster than the disk frees what they replace: the releasing thread
// holds no more old copies than its bound (a count, or bytes), each save
// past it frees the old copy in place, and that is said once, and once
// more when it happens again after the thread caught up.
TEST_F(FileReleaseTest, PastItsBoundTheOldCopyIsFreedInPlaceAndThatIsSaidOnce)
{
    struct Case {
        const char* name;
        std::size_t files;
        std::uint64_t bytes;
        std::size_t saveSize;
        std::size_t held; // old copies kept by second names, at most
    };
    const Case cases[] = {
        {"a count of files", 8, 1ull << 30, 1024, 8},
        {"bytes", 1000, 4ull << 20, 1u << 20, 4},
    };
    const std::size_t saves = 40;
    Release::SetNoticeHook(&KeepNotice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(g_noticesLock);
            g_notices.clear();
        }
        Release::SetHoldBound(c.files, c.bytes);
        const std::string path = folder + "group" + std::to_string(c.files) + ".bin";
        std::string bytes(c.saveSize, 'x');
        for (int burst = 1; burst <= 2; ++burst) {
            SCOPED_TRACE("burst " + std::to_string(burst));
            HoldReleases();
            for (std::size_t i = 0; i < saves; ++i) {
                bytes[0] = static_cast<char>('a' + i % 26);
                ASSERT_TRUE(Release::Save(path, bytes.data(), bytes.size()));
            }
            EXPECT_EQ(Slurp(path), bytes);
            EXPECT_EQ(SecondNames().size(), c.held) << "old copies held at the bound";
            const std::vector<std::string> said = Notices();
            ASSERT_EQ(said.size(), static_cast<std::size_t>(burst)) << "said once a time the bound was met";
            EXPECT_NE(said.back().find("freed by the call itself"), std::string::npos) << said.back();
            Gate(true);
            ASSERT_TRUE(Release::WaitReleased(WaitMs));
            EXPECT_EQ(SecondNames(), std::vector<std::string>{});
        }
    }
}

// Another account's second name, left by a process that ended, is not this
// process's to free: the sweep leaves it.
TEST_F(FileReleaseTest, TheSweepLeavesAnotherAccountsSecondNames)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another account needs root (chown)";
    const pid_t child = EndedProcess();
    ASSERT_GT(child, 0);
    const std::string ours = ".qrv-release-" + std::to_string(child) + "-1";
    const std::string theirs = ".qrv-release-" + std::to_string(child) + "-2";
    Put(folder + ours, "ours");
    Put(folder + theirs, "theirs");
    const uid_t other = 65534; // nobody
    ASSERT_EQ(::lchown((folder + theirs).c_str(), other, other), 0) << std::strerror(errno);
    Release::Sweep(folder);
    ASSERT_TRUE(Release::WaitReleased(WaitMs));
    EXPECT_EQ(Entries(), std::set<std::string>{theirs});
}

// The end of the releases is bounded as a whole, however long a release
// waits for the disk: the thread inside it is left to end with the process,
// what it had not freed stays for the next sweep, and later files are freed
// in place. A program that never ends them explicitly ends them at its exit
// within the same kind of bound, and says so. (Each in a process of its
// own: a process ends its releases once.)
TEST_F(FileReleaseTest, TheEndOfTheReleasesIsBoundedHoweverLongAReleaseWaits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A release that waits for far longer than any bound here.
    auto stuck = [](const char*) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        return 0;
    };
    const std::string path = folder + "group.bin";
    EXPECT_EXIT(
        {
            Release::SetReleaseStep(stuck);
            const auto started = std::chrono::steady_clock::now();
            bool ok = Release::Save(path, "one", 3) && Release::Save(path, "two", 3) &&
                      Release::Save(path, "three", 5);
            Release::Unfinished left;
            ok = ok && !Release::Finish(500, &left) && left.threadLeft && left.files == 2;
            ok = ok && std::chrono::steady_clock::now() - started < std::chrono::seconds(20);
            const std::size_t held = SecondNames().size();
            ok = ok && Release::Save(path, "four", 4) && SecondNames().size() == held && Slurp(path) == "four";
            std::fprintf(stderr, "%s: left %zu, thread left %d\n", ok ? "bounded" : "unbounded", left.files,
                         left.threadLeft ? 1 : 0);
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "bounded: left 2, thread left 1");
    EXPECT_EXIT(
        {
            Release::SetReleaseStep(stuck);
            const bool ok = Release::Save(path, "one", 3) && Release::Save(path, "two", 3);
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "1 replaced or removed files were not freed within 10000 ms.*releasing thread ends");
}

// A save into a folder that is not there fails and makes nothing; one over
// a file replaces it whole.
TEST_F(FileReleaseTest, ASaveReplacesTheFileWholeOrLeavesItAsItWas)
{
    const std::string path = folder + "table.bin";
    EXPECT_FALSE(Release::Save(folder + "missing/table.bin", "x", 1));
    EXPECT_FALSE(Exists(folder + "missing"));
    ASSERT_TRUE(Release::Save(path, "first", 5));
    ASSERT_TRUE(Release::Save(path, "", 0));
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(Slurp(path), "");
    ASSERT_TRUE(Release::Save(path, "third", 5));
    EXPECT_EQ(Slurp(path), "third");
    ASSERT_TRUE(Release::WaitReleased(WaitMs));
    EXPECT_EQ(Entries(), std::set<std::string>{"table.bin"});
}

// Written in pieces and committed, the file is the new one with the mode
// its options give; the temporary is gone whatever the options.
TEST_F(FileReleaseTest, ACommittedFileIsTheNewOneWithItsMode)
{
    struct Case {
        const char* name;
        ReplacedFile::Options options;
        mode_t mode; // of the new file (the umask is 022)
    };
    const Case cases[] = {
        {"the defaults", {}, 0644},
        {"an exact mode", {0600, true, nullptr, true}, 0600},
        {"a mode beyond the umask", {0666, true, nullptr, true}, 0666},
        {"a fixed temporary under the umask", {0666, true, ".part", true}, 0644},
        {"no flush", {0644, false, ".tmp", true}, 0644},
        {"an empty suffix, the file itself no old temporary", {0666, true, "", true}, 0644},
        {"freed by the rename", {0644, true, nullptr, false}, 0644},
    };
    const mode_t mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "file";
        std::ofstream(path) << "old";
        ReplacedFile file(path, c.options);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("new ", 4));
        EXPECT_TRUE(file.Write("bytes", 5));
        EXPECT_EQ(Slurp(path), "old") << "the old file until the commit";
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(Slurp(path), "new bytes");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_FALSE(file.Commit()) << "once";
        ASSERT_TRUE(Release::WaitReleased(30000));
        EXPECT_EQ(Entries(), std::set<std::string>{"file"});
    }
    ::umask(mask);
}

// Whatever fails, or a file never committed, leaves the old file as it was
// and no temporary behind.
TEST_F(FileReleaseTest, AFailureOrNoCommitLeavesTheOldFile)
{
    const std::string path = folder + "file";
    for (const char* suffix : {static_cast<const char*>(nullptr), ".part"}) {
        SCOPED_TRACE(suffix == nullptr ? "a unique temporary" : suffix);
        ReplacedFile::Options options;
        options.temporarySuffix = suffix;
        std::ofstream(path) << "old";
        {
            ReplacedFile abandoned(path, options);
            EXPECT_TRUE(abandoned.Write("new", 3));
        }
        EXPECT_EQ(Slurp(path), "old");
        EXPECT_EQ(Entries(), std::set<std::string>{"file"});

        // A folder that is not there: nothing is made.
        ReplacedFile nowhere(folder + "missing/file", options);
        EXPECT_FALSE(nowhere.IsOpen());
        EXPECT_FALSE(nowhere.Write("x", 1));
        EXPECT_FALSE(nowhere.Commit());
        EXPECT_FALSE(std::filesystem::exists(folder + "missing"));

        // The rename fails: a folder that is not empty holds the name.
        const std::string busy = folder + "busy";
        std::filesystem::create_directories(busy + "/inside");
        ReplacedFile over(busy, options);
        EXPECT_TRUE(over.Write("x", 1));
        EXPECT_FALSE(over.Commit());
        EXPECT_TRUE(std::filesystem::is_directory(busy + "/inside"));
        std::filesystem::remove_all(busy);
        EXPECT_EQ(Entries(), std::set<std::string>{"file"});
    }
}

// Two writers of one file, each with a temporary of its own: whichever
// commits last, every commit says true and leaves a whole file, the
// writer's own, and the next commit the other's whole.
TEST_F(FileReleaseTest, TwoWritersOfOneFileEachLeaveAWholeFile)
{
    const std::string path = folder + "image";
    for (const char* suffix : {static_cast<const char*>(nullptr), ".part"}) {
        for (const bool firstCommitsFirst : {true, false}) {
            SCOPED_TRACE(std::string(suffix == nullptr ? "a unique temporary" : suffix) +
                         (firstCommitsFirst ? ", the first writer commits first" : ", the second commits first"));
            ReplacedFile::Options options;
            options.temporarySuffix = suffix;
            std::ofstream(path) << "old";
            const std::string a = std::string(512 << 10, 'A');
            const std::string b = std::string(4 << 10, 'B');
            ReplacedFile first(path, options);
            ASSERT_TRUE(first.Write(a.data(), a.size()));
            ReplacedFile second(path, options);
            ASSERT_TRUE(second.IsOpen());
            ASSERT_TRUE(second.Write(b.data(), b.size()));
            ReplacedFile& early = firstCommitsFirst ? first : second;
            ReplacedFile& late = firstCommitsFirst ? second : first;
            const std::string earlyBytes = firstCommitsFirst ? a : b + b;
            const std::string lateBytes = firstCommitsFirst ? b + b : a;
            if (!firstCommitsFirst) {
                ASSERT_TRUE(second.Write(b.data(), b.size()));
            }
            ASSERT_TRUE(early.Commit());
            EXPECT_EQ(Slurp(path), earlyBytes);
            if (firstCommitsFirst) {
                ASSERT_TRUE(second.Write(b.data(), b.size()));
            }
            ASSERT_TRUE(late.Commit());
            EXPECT_EQ(Slurp(path), lateBytes);
            ASSERT_TRUE(Release::WaitReleased(WaitMs));
            EXPECT_EQ(Entries(), std::set<std::string>{"image"});
        }
    }
}

// What stands at the fixed name that writers of before took for their
// temporary ("<file>.part") is never opened for writing nor followed: a
// pipe, a link or a folder there is left as it is, and the writer writes a
// temporary of its own.
TEST_F(FileReleaseTest, WhatStandsAtTheOldTemporaryNameIsLeftAndNeverWritten)
{
    const std::string path = folder + "image";
    const std::string fixed = path + ".part";
    std::ofstream(folder + "elsewhere") << "theirs";
    struct Case {
        const char* name;
        std::function<int()> make;
    };
    const Case cases[] = {
        {"a pipe", [&] { return ::mkfifo(fixed.c_str(), 0644); }},
        {"a link to a file", [&] { return ::symlink((folder + "elsewhere").c_str(), fixed.c_str()); }},
        {"a link to nothing", [&] { return ::symlink((folder + "nothing").c_str(), fixed.c_str()); }},
        {"a folder", [&] { return ::mkdir(fixed.c_str(), 0755); }},
    };
    ReplacedFile::Options options;
    options.temporarySuffix = ".part";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << "old";
        ASSERT_EQ(c.make(), 0) << std::strerror(errno);
        struct stat before {};
        ASSERT_EQ(::lstat(fixed.c_str(), &before), 0);
        // Made on a thread of its own: a writer that opened the pipe would
        // wait there for a reader, which the test then is, after 30 s.
        auto made = std::async(std::launch::async, [&] {
            ReplacedFile file(path, options);
            return file.Write("new", 3) && file.Commit();
        });
        if (made.wait_for(std::chrono::milliseconds(WaitMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the writer waits at " << fixed;
            const int reader = ::open(fixed.c_str(), O_RDONLY | O_NONBLOCK);
            (void)made.wait_for(std::chrono::milliseconds(WaitMs));
            if (reader >= 0)
                ::close(reader);
        }
        EXPECT_TRUE(made.get());
        EXPECT_EQ(Slurp(path), "new");
        struct stat after {};
        ASSERT_EQ(::lstat(fixed.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Slurp(folder + "elsewhere"), "theirs");
        ASSERT_TRUE(Release::WaitReleased(WaitMs));
        EXPECT_EQ(Entries(), (std::set<std::string>{"elsewhere", "image", "image.part"}));
        std::filesystem::remove(fixed);
    }
}

// A writer killed between its temporary and its rename leaves the
// temporary; the next writer of the file removes it, and the regular file a
// writer of before left at the fixed name, but neither a temporary that a
// live writer holds nor anything of another file or kind.
TEST_F(FileReleaseTest, TheNextWriterRemovesWhatAKilledWriterLeftButNoLiveOnes)
{
    const std::string path = folder + "image";
    for (const char* suffix : {static_cast<const char*>(nullptr), ".part"}) {
        SCOPED_TRACE(suffix == nullptr ? "a unique temporary" : suffix);
        ReplacedFile::Options options;
        options.temporarySuffix = suffix;
        const std::string fixed = suffix != nullptr ? path + suffix : std::string();
        std::ofstream(path) << "old";

        // The killed writer: a child that made its temporary and waits.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplacedFile file(path, options);
            const bool made = file.Write("killed", 6);
            (void)!::write(ready[1], made ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char said = 0;
        const bool answered = ::poll(&wait, 1, static_cast<int>(WaitMs)) == 1 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(answered && said == 'y') << "the child made no temporary";

        std::set<std::string> others;
        if (suffix != nullptr) {
            Put(fixed, "a writer of before's");
            others = {"image.tmp.qrv-ABCDEF", "other.part.qrv-ABCDEF", "image.part.qrv-ABCDEFG", "image.part.qrv-"};
        } else {
            others = {"image.part.qrv-ABCDEF", "other.qrv-ABCDEF", "image.qrv-ABC!EF", "image.XXXXXX"};
        }
        for (const std::string& other : others)
            Put(folder + other, "another file's");
        std::set<std::string> left;
        for (const std::string& name : Entries())
            if (ReplacedFile::IsTemporaryOf("image", suffix, name))
                left.insert(name);
        ASSERT_EQ(left.size(), 1u) << "the killed writer's temporary";

        ReplacedFile live(path, options);
        ASSERT_TRUE(live.Write("live", 4));
        std::set<std::string> liveTemporary;
        for (const std::string& name : Entries())
            if (ReplacedFile::IsTemporaryOf("image", suffix, name))
                liveTemporary.insert(name);
        EXPECT_EQ(liveTemporary.size(), 1u);
        EXPECT_EQ(liveTemporary.count(*left.begin()), 0u) << "the killed writer's is gone";
        if (suffix != nullptr) {
            EXPECT_FALSE(Exists(fixed)) << "a writer of before's removed";
        }

        {
            ReplacedFile next(path, options);
            ASSERT_TRUE(next.Write("next", 4));
            for (const std::string& name : liveTemporary)
                EXPECT_TRUE(Exists(folder + name)) << "the live writer's temporary is kept";
            ASSERT_TRUE(next.Commit());
        }
        EXPECT_EQ(Slurp(path), "next");
        ASSERT_TRUE(live.Commit());
        EXPECT_EQ(Slurp(path), "live");
        ASSERT_TRUE(Release::WaitReleased(WaitMs));
        std::set<std::string> expected = others;
        expected.insert("image");
        EXPECT_EQ(Entries(), expected);
        for (const std::string& other : others)
            std::filesystem::remove(folder + other);
    }
}

} // namespace FileReleaseTestsCases
} // namespace
