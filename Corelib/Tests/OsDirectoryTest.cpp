/*
 * Tests wildcard matching, directory searches, file operations, path splitting and drive queries,
 * largely on real files in temporary directories. A search runs FindFirst, which already delivers
 * one entry, then FindNext while it returns 0, then FindClose; Search wraps that cycle for the
 * cases that want sorted results. The drive fixture points the file root at a temporary directory
 * so that "/media" has known contents. The current directory and the search handles are shared by
 * the whole process, so the cases have to give both back.
 */
#include "Core/System/Os/Directory.h"
#include "Core/System/Os/Drive.h"
#include "Core/System/Os/RootedPath.h"

#include "OsTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsDirectoryTestCases {

using Jvx::Os::Directory;
using Jvx::Os::Drive;

namespace {

// Creates the file or replaces its contents. The temporary stream closes at the end of the
// statement, so the data is in the file on return.
void Touch(std::string const& path, std::string const& content = "")
{
    std::ofstream(path) << content;
}

// A file that cannot be opened reads as an empty string, so compare with non-empty text when
// existence matters.
std::string Read(std::string const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Found
{
    std::string name;
    int attributes;
    // Comparing names is enough for sorting, because a directory holds a name once.
    bool operator<(Found const& o) const { return name < o.name; }
};

// Every entry a search delivers, sorted by name.
std::vector<Found> Search(std::string const& path)
{
    std::vector<Found> found;
    // Room for the 255 bytes a Linux file name can have, plus the terminator.
    char name[256];
    int attributes = -1;
    void* h = Directory::FindFirst(path.c_str(), name, sizeof name, &attributes);
    // No match and a failed search both end up as an empty list here.
    if (h == Directory::InvalidHandle())
        return found;
    // The first entry is already in name, so it is stored before FindNext overwrites it.
    do
        found.push_back({name, attributes});
    while (Directory::FindNext(h, name, sizeof name, &attributes) == 0);
    EXPECT_EQ(Directory::FindClose(h), 0);
    // The system lists entries in no particular order; sorting makes the results comparable.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> Names(std::vector<Found> const& found)
{
    std::vector<std::string> names;
    for (auto const& f : found)
        names.push_back(f.name);
    return names;
}

// Runs the body with the current directory changed, and changes it back.
class InDirectory
{
public:
    // Callers must check Ok() before relying on relative paths, since a constructor that fails to
    // change directory still completes.
    explicit InDirectory(std::string const& path)
    {
        if (getcwd(old_, sizeof old_) == nullptr)
            old_[0] = '\0';
        ok_ = chdir(path.c_str()) == 0;
    }
    ~InDirectory()
    {
        // The empty branch takes up chdir's result, as a destructor has no caller to report it to.
        if (old_[0] != '\0' && chdir(old_) != 0) {
        }
    }
    bool Ok() const { return ok_; }

private:
    char old_[4096];
    bool ok_ = false;
};

// Normalises into a buffer of exactly `size` bytes. Null becomes "<null>", which cannot be
// confused with a result because those start with '/'.
std::string Full(char const* path, int size = 4096)
{
    std::vector<char> result(static_cast<size_t>(size), '\0');
    char* r = Directory::FullPath(result.data(), path, size);
    return r == nullptr ? std::string("<null>") : std::string(r);
}

} // namespace

TEST(OsPattern, MatchesWildcardsWithoutRegardToCase)
{
    // A pattern must cover the whole name: '*' takes zero or more bytes and '?' exactly one. In
    // "m*iss*p?" against "mississippi", the first star takes nothing, the second takes "issip",
    // and "p?" is left with "pi".
    struct Case
    {
        char const* name;
        char const* pattern;
        bool match;
    } cases[] = {
        {"notes.log", "*.LOG", true}, {"ABC", "a?c", true},        {"ac", "a?c", false},
        {"anything", "*", true},      {"", "*", true},             {"", "?", false},
        {"abc", "abc", true},         {"abcd", "abc", false},      {"abc", "abcd", false},
        {"a.b.c", "*.c", true},       {"aXbXc", "a*b*c", true},    {"ab", "a*b*c", false},
        {"mississippi", "m*iss*p?", true}, {"x", "**", true},      {"star*", "star?", true},
        {"caf\xc3\xa9", "CAF*", true},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Directory::PatternCmp(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    // Many stars against a long name that does not match stays fast.
    std::string name(250, 'a');
    // The name holds no 'b', so the match must fail; a matcher that retried all splits between the
    // stars would take far too long to find that out.
    EXPECT_FALSE(Directory::PatternCmp(name.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*b"));
}

namespace {

// The matching rule as first written down: recursive, exponential at worst.
bool ReferenceMatch(char const* name, char const* pattern)
{
    // Tries the rest of the pattern at each remaining position, starting with a star that takes
    // nothing. The end of the name is tried as well before giving up, so a closing star matches an
    // empty rest.
    if (*pattern == '*') {
        for (;;) {
            if (ReferenceMatch(name, pattern + 1))
                return true;
            if (*name == '\0')
                return false;
            ++name;
        }
    }
    // Once either side has ended, they match just when both have ended.
    if (*name == '\0' || *pattern == '\0')
        return *name == *pattern;
    // The casts are needed because toupper is undefined for negative values, which bytes above 127
    // would be where char is signed.
    if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) !=
                               std::toupper(static_cast<unsigned char>(*name)))
        return false;
    return ReferenceMatch(name + 1, pattern + 1);
}

} // namespace

TEST(OsPattern, AgreesWithTheRecursiveRule)
{
    // The fixed seed gives the same 20000 pairs on each run, so a failure can be repeated.
    // Unsigned arithmetic wraps by definition, which the generator relies on.
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) & 0x7fff;
    };
    // Few different letters, in both cases, make real matches frequent. The divisors 5 and 7 below
    // are the lengths of these two arrays without their terminators and must follow them.
    char const nameChars[] = "abAB.";
    char const patternChars[] = "abAB.*?";
    for (int i = 0; i < 20000; ++i) {
        std::string name, pattern;
        // Names get 0 to 8 characters and patterns 0 to 6. Empty strings are thus included, and
        // the exponential reference stays quick.
        for (unsigned n = next() % 9; n > 0; --n)
            name += nameChars[next() % 5];
        for (unsigned n = next() % 7; n > 0; --n)
            pattern += patternChars[next() % 7];
        ASSERT_EQ(Directory::PatternCmp(name.c_str(), pattern.c_str()),
                  ReferenceMatch(name.c_str(), pattern.c_str()))
            << "'" << name << "' ~ '" << pattern << "'";
    }
}

TEST(OsDirectorySearch, ListsMatchingEntriesWithAttributes)
{
    OsTest::TempDir dir;
    Touch(dir / "notes.log", "x");
    Touch(dir / "other.LOG");
    Touch(dir / "readme.txt");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    Touch(dir / "locked");
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0444), 0);

    // The wildcard part follows the last slash and ignores case, so "other.LOG" is found too.
    auto logs = Search(dir / "*.log");
    EXPECT_EQ(Names(logs), (std::vector<std::string>{"notes.log", "other.LOG"}));
    EXPECT_EQ(logs[0].attributes, 0xA0);

    // A directory named without wildcards lists its contents; "." and ".."
    // are never delivered; the trailing '/' does the same.
    auto all = Search(dir.Path());
    EXPECT_EQ(Names(all), (std::vector<std::string>{"locked", "notes.log", "other.LOG", "pipe",
                                                    "readme.txt", "sub"}));
    EXPECT_EQ(Names(Search(dir.Path() + "/")), Names(all));
    for (auto const& f : all) {
        if (f.name == "sub") {
            // A directory reports 0x10, without the 0xA0 that the plain files here carry.
            EXPECT_EQ(f.attributes, 0x10);
        } else if (f.name == "pipe") {
            EXPECT_EQ(f.attributes, 0x4);
        } else if (f.name == "locked") {
            // The plain value 0xA0 plus 0x1, because the file has no write permission.
            EXPECT_EQ(f.attributes, 0xA1);
        }
    }

    // A plain file name finds that one entry, regardless of case.
    EXPECT_EQ(Names(Search(dir / "readme.txt")), (std::vector<std::string>{"readme.txt"}));
    EXPECT_TRUE(Search(dir / "missing.txt").empty());
    EXPECT_TRUE(Search(dir / "*.none").empty());
    EXPECT_TRUE(Search("relative-without-slash").empty());
    EXPECT_TRUE(Search(dir / "a-pattern-longer-than-24-chars*").empty());
}

TEST(OsDirectorySearch, AttributesOfDevicesAndSockets)
{
    int a = 0;
    ASSERT_EQ(Directory::FileAttributes("/dev/null", &a), 0);
    EXPECT_EQ(a, 0x40);
    EXPECT_EQ(Directory::FileAttributes("/definitely/not/here", &a), -1);
    // A null path is refused with -1, like a missing file.
    EXPECT_EQ(Directory::FileAttributes(nullptr, &a), -1);

    OsTest::TempDir dir;
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = dir / "sock";
    // sun_path is a small fixed array; the copy below is valid because the path is known to fit
    // with its terminator.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    // Binding creates the socket file, and the attributes are then asked of that file by path.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(Directory::FileAttributes(path.c_str(), &a), 0);
    EXPECT_EQ(a, 0xB4);
    close(s);
}

// The limit holds for searches open at the same time: the 26th is refused until one is closed. A
// search left open elsewhere in the process would use up a place and make this case fail.
TEST(OsDirectorySearch, TwentyFiveHandlesAtMost)
{
    OsTest::TempDir dir;
    Touch(dir / "one");
    std::vector<void*> open;
    char name[64];
    int attributes = 0;
    for (int i = 0; i < 25; ++i) {
        void* h = Directory::FindFirst(dir.Path().c_str(), name, sizeof name, &attributes);
        ASSERT_NE(h, Directory::InvalidHandle()) << i;
        open.push_back(h);
    }
    EXPECT_EQ(Directory::FindFirst(dir.Path().c_str(), name, sizeof name, &attributes),
              Directory::InvalidHandle());
    EXPECT_EQ(Directory::FindClose(open.back()), 0);
    // Checked before the next FindFirst, while the place is still free; closing a handle twice
    // must be reported and not accepted.
    EXPECT_EQ(Directory::FindClose(open.back()), -1); // already closed
    // The closed handle leaves the list so that the final loop does not close it again.
    open.pop_back();
    void* h = Directory::FindFirst(dir.Path().c_str(), name, sizeof name, &attributes);
    // Closing one search has made room for exactly this new one.
    EXPECT_NE(h, Directory::InvalidHandle());
    open.push_back(h);
    for (void* o : open)
        EXPECT_EQ(Directory::FindClose(o), 0);
    EXPECT_EQ(Directory::FindClose(nullptr), -1);
    EXPECT_EQ(Directory::FindClose(Directory::InvalidHandle()), -1);
    EXPECT_EQ(Directory::FindNext(Directory::InvalidHandle(), name, sizeof name, &attributes), -1);
}

TEST(OsDirectorySearch, LinksAreMarkedAndDanglingOnesDoNotEndTheSearch)
{
    // The link's target sits in a second temporary directory, so the link leads out of the tree
    // being searched.
    OsTest::TempDir outside;
    Touch(outside / "precious");
    OsTest::TempDir dir;
    Touch(dir / "a-file");
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "b-link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "c-dangling").c_str()), 0);
    Touch(dir / "d-file");

    auto all = Search(dir.Path());
    ASSERT_EQ(Names(all), (std::vector<std::string>{"a-file", "b-link-to-dir", "c-dangling", "d-file"}));
    EXPECT_EQ(all[0].attributes, 0xA0);
    // A link to a directory carries the link bit along with its target's 0x10. Code walking a tree
    // has to test the link bit first, or it would follow the link out of the tree.
    EXPECT_EQ(all[1].attributes, Directory::AttributeReparsePoint | 0x10);
    // Without a target there is nothing to add, so the link bit stands alone.
    EXPECT_EQ(all[2].attributes, Directory::AttributeReparsePoint);
    EXPECT_EQ(all[3].attributes, 0xA0);
}

TEST(OsDirectorySearch, NonAsciiNamesSurviveByteForByte)
{
    OsTest::TempDir dir;
    // Accented and currency characters in UTF-8; the pattern below spells out ASCII letters and
    // lets the star take the multi-byte part.
    std::string name = "caf\xc3\xa9 \xe2\x82\xac.mxf";
    Touch(dir / name, "x");
    EXPECT_EQ(Names(Search(dir / "CAF*.MXF")), (std::vector<std::string>{name}));
    int attributes = 0;
    EXPECT_EQ(Directory::FileAttributes((dir / name).c_str(), &attributes), 0);
    EXPECT_EQ(attributes, 0xA0);
}

TEST(OsDirectorySearch, NameIsCutToTheBuffer)
{
    OsTest::TempDir dir;
    Touch(dir / "abcdefgh");
    // Five bytes leave room for four characters and the terminator. The search still succeeds with
    // "abcd", so a cut name cannot be told from a complete one.
    char name[5];
    int attributes = 0;
    void* h = Directory::FindFirst((dir / "abc*").c_str(), name, sizeof name, &attributes);
    ASSERT_NE(h, Directory::InvalidHandle());
    EXPECT_STREQ(name, "abcd");
    Directory::FindClose(h);
}

TEST(OsDirectoryFiles, TimesSizesAndOperations)
{
    OsTest::TempDir dir;
    std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
    Touch(a, "hello");
    long long size = -1;
    EXPECT_EQ(Directory::GetFileSize(a.c_str(), &size), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(Directory::GetFileSize((dir / "none").c_str(), &size), -1);
    long long created = 0, accessed = 0, written = 0;
    // Null may be passed for a time that is not wanted.
    EXPECT_EQ(Directory::GetFileTime(a.c_str(), &created, nullptr, &written), 0);
    EXPECT_LE(std::llabs(written - time(nullptr)), 5);
    EXPECT_EQ(Directory::GetFileTime(a.c_str(), nullptr, &accessed, nullptr), 0);
    EXPECT_NE(Directory::GetFileTime((dir / "none").c_str(), &created, &accessed, &written), 0);

    // Rename never replaces an existing file.
    Touch(b, "keep me");
    // Both files are read back afterwards to show that the refused rename touched neither of them.
    EXPECT_EQ(Directory::Rename(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(Read(a), "hello");
    EXPECT_EQ(Read(b), "keep me");
    EXPECT_EQ(Directory::Rename(a.c_str(), c.c_str()), 0);
    EXPECT_EQ(Read(c), "hello");

    // Copy overwrites its target and leaves no temporary behind.
    EXPECT_EQ(Directory::Copy(c.c_str(), b.c_str()), 0);
    EXPECT_EQ(Read(b), "hello");
    // Longer than both the previous contents and the first copy, so the overwrite has to extend
    // the target.
    std::string big(5000, 'z');
    Touch(a, big);
    EXPECT_EQ(Directory::Copy(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(Read(b), big);
    // Source and target are the same file here; emptying the target before reading the source
    // would lose the contents.
    EXPECT_EQ(Directory::Copy(b.c_str(), b.c_str()), 0); // onto itself: nothing lost
    EXPECT_EQ(Read(b), big);
    // The codes tell the failing side apart: -1 for a source that cannot be read, -2 for a target
    // that cannot be created.
    EXPECT_EQ(Directory::Copy((dir / "none").c_str(), b.c_str()), -1);
    EXPECT_EQ(Directory::Copy(a.c_str(), (dir / "no/such/dir/x").c_str()), -2);
    // Listing the whole directory would reveal a temporary file left by one of the copies,
    // including the failed ones.
    EXPECT_EQ(Names(Search(dir.Path())), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    std::string sub = dir / "sub";
    EXPECT_EQ(Directory::MakeDir(sub.c_str()), 0);
    // Making a directory that already exists is an error, so callers cannot use MakeDir to mean
    // "make sure it is there".
    EXPECT_EQ(Directory::MakeDir(sub.c_str()), -1);
    EXPECT_EQ(Directory::MakeDir(nullptr), -1);
    EXPECT_EQ(Directory::RemoveDir(sub.c_str()), 0);
    EXPECT_EQ(Directory::RemoveDir(sub.c_str()), -1);
    EXPECT_EQ(Directory::RemoveFile(c.c_str()), 0);
    EXPECT_EQ(Directory::RemoveFile(c.c_str()), -1);
}

TEST(OsDirectoryFiles, CopyReportsAFailedWriteAndKeepsTheTarget)
{
    // A file-size limit makes the writes fail part-way, as a full disk would.
    OsTest::TempDir dir;
    std::string from = dir / "from", to = dir / "to";
    Touch(from, std::string(10000, 'n'));
    Touch(to, "old");
    // Runs in a child because a lowered hard limit generally cannot be raised again and would hit
    // later cases.
    int rc = OsTest::RunInChild([&] {
        // Going over the limit raises this signal, which ends the process by default; ignored, it
        // lets the write fail with an error that Copy can report.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is less than the 10000 of the source, so the copy cannot complete.
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 50;
        // Exit codes cannot be negative, so -3 is passed on as 3; the 50 above keeps a setup
        // failure apart from Copy's own codes.
        return -Directory::Copy(from.c_str(), to.c_str());
    });
    EXPECT_EQ(rc, 3);
    // The old contents survive, so Copy must not write into the target until the new data is
    // complete.
    EXPECT_EQ(Read(to), "old");
    EXPECT_EQ(Names(Search(dir.Path())), (std::vector<std::string>{"from", "to"}));
}

TEST(OsDirectoryFiles, CurrentDirectoryAndExecutable)
{
    OsTest::TempDir dir;
    char buffer[4096];
    ASSERT_NE(Directory::GetCwd(buffer, sizeof buffer), nullptr);
    std::string before = buffer;
    {
        InDirectory in(dir.Path());
        ASSERT_TRUE(in.Ok());
        ASSERT_EQ(Directory::GetCwd(buffer, sizeof buffer), buffer);
        EXPECT_EQ(std::string(buffer), dir.Path());
        // The path does not fit into three bytes, and null is returned instead of a shortened
        // path.
        EXPECT_EQ(Directory::GetCwd(buffer, 3), nullptr);
    }
    EXPECT_EQ(Directory::ChDir(nullptr), -1);
    EXPECT_EQ(Directory::ChDir("/definitely/not/here"), -1);

    char exe[4096];
    ASSERT_EQ(Directory::GetExecutablePath(exe, sizeof exe), exe);
    // Ties the case to the name of the test program; renaming the executable means changing this
    // text.
    EXPECT_NE(std::string(exe).find("CorelibTests"), std::string::npos);
    EXPECT_EQ(Directory::GetExecutablePath(exe, 5), nullptr);
}

TEST(OsDirectoryPaths, SeparatorsAndValidity)
{
    EXPECT_EQ(Directory::DirectorySeparatorChar(), '/');
    EXPECT_EQ(Directory::AltDirectorySeparatorChar(), '/');
    EXPECT_EQ(Directory::VolumeSeparator(), '/');
    EXPECT_EQ(Directory::PathSeparator(), ':');
    EXPECT_EQ(std::strlen(Directory::InvalidPathChars()), 35u);
    EXPECT_TRUE(Directory::IsPathValid("/home/op/clip 1.mxf"));
    // The literal is split because a hex escape runs on through further hex digits, and the 'd' of
    // "dia" is one.
    EXPECT_TRUE(Directory::IsPathValid("/m\xc3\xa9" "dia/caf\xc3\xa9")); // UTF-8 bytes pass
    // An empty path passes while a null one does not.
    EXPECT_TRUE(Directory::IsPathValid(""));
    for (char const* bad : {"a\"b", "a<b", "a>b", "a|b", "a\tb", "a\nb", "\x1f"})
        EXPECT_FALSE(Directory::IsPathValid(bad)) << bad;
    EXPECT_FALSE(Directory::IsPathValid(nullptr));
}

TEST(OsDirectoryPaths, FullPathNormalises)
{
    OsTest::TempDir dir;
    InDirectory in(dir.Path());
    ASSERT_TRUE(in.Ok());
    std::string cwd = dir.Path();
    // Paths are worked out as text, since names such as "/a" need not exist. "/a/./b/../c/" drops
    // the dot, lets ".." remove b, and loses its trailing slash to give "/a/c". Dots inside a
    // longer name are ordinary characters, and ".." at the root stays there.
    struct Case
    {
        char const* path;
        std::string expected;
    } cases[] = {
        {"/a/./b/../c/", "/a/c"},
        {"", cwd},
        {"logs/./a/../b/", cwd + "/logs/b"},
        {"x", cwd + "/x"},
        {"/", "/"},            // the root stays the root
        {"/a/..", "/"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"./x/./y", cwd + "/x/y"},
        {"/a/file..txt", "/a/file..txt"},
        {"/a/..b/c", "/a/..b/c"},
        {"/a/b.", "/a/b."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Full(c.path), c.expected) << c.path;

    // A path that does not fit gives null.
    EXPECT_EQ(Full("/abcdefgh/ijk", 10), "<null>");
    // Nine characters and the terminator fill the ten bytes exactly, which marks the largest path
    // that fits.
    EXPECT_EQ(Full("/abcdefgh", 10), "/abcdefgh");
    char result[16] = "";
    // A null path hands the buffer back, whereas a null buffer on the next line gives null.
    EXPECT_EQ(Directory::FullPath(result, nullptr, sizeof result), result);
    EXPECT_EQ(Directory::FullPath(nullptr, "/a", 10), nullptr);
}

TEST(OsDirectoryPaths, FullPathOfTheRootAsCurrentDirectory)
{
    // With the root as current directory, joining needs care: "tmp" must become "/tmp" and not
    // "//tmp".
    InDirectory in("/");
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(Full(""), "/");
    EXPECT_EQ(Full("."), "/");
    EXPECT_EQ(Full(".."), "/");
    EXPECT_EQ(Full("tmp"), "/tmp");
}

TEST(OsDirectoryPaths, SplitPathParts)
{
    // Joining the four parts gives the original path again. That is why the directory starts with
    // '/' after "/media/usb1" but not after the drive "/". The extension starts at the last dot,
    // so ".profile" is an extension with an empty name.
    struct Case
    {
        char const* path;
        char const* drive;
        char const* directory;
        char const* name;
        char const* extension;
    } cases[] = {
        {"/home/op/clip.tar.gz", "/", "home/op/", "clip.tar", ".gz"},
        {"/media/usb1/x/y.log", "/media/usb1", "/x/", "y", ".log"},
        {"/media/usb1", "/media/usb1", "", "", ""},
        {"/media/", "/", "media/", "", ""},
        {"file", "", "", "file", ""},
        {"dir/.profile", "", "dir/", "", ".profile"},
        {"/", "/", "", "", ""},
        {"", "", "", "", ""},
    };
    for (auto const& c : cases) {
        char drive[64], directory[64], name[64], extension[64];
        // Filled with non-zero bytes so that an empty drive, or a missing terminator, cannot pass
        // by luck.
        std::memset(drive, 'x', sizeof drive);
        ASSERT_EQ(Directory::SplitPath(c.path, drive, 64, directory, 64, name, 64, extension, 64), 0)
            << c.path;
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
    }
}

TEST(OsDirectoryPaths, SplitPathRefusesBadArgumentsAndSmallBuffers)
{
    // The parts start non-empty to show that a failing call clears them.
    char drive[8] = "d", directory[8] = "d", name[4] = "n", extension[8] = "e";
    // "clip.tar" needs nine bytes and name has four. The result is 34, and the parts that would
    // have fitted are emptied as well, so no half-filled answer is left.
    EXPECT_EQ(Directory::SplitPath("clip.tar.gz", drive, 8, directory, 8, name, 4, extension, 8), 34);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(directory, "");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(extension, "");

    EXPECT_EQ(Directory::SplitPath(nullptr, drive, 8, directory, 8, name, 4, extension, 8), 22);
    // A buffer and its size go together: null with a size, or a buffer with size 0, is refused
    // with 22. Null with 0 means that the part is not wanted.
    EXPECT_EQ(Directory::SplitPath("a", nullptr, 8, directory, 8, name, 4, extension, 8), 22);
    EXPECT_EQ(Directory::SplitPath("a", drive, 0, directory, 8, name, 4, extension, 8), 22);
    // A part without a buffer is not produced.
    EXPECT_EQ(Directory::SplitPath("/x/abc.d", nullptr, 0, nullptr, 0, name, 4, nullptr, 0), 0);
    // Three characters and the terminator fill the four bytes exactly.
    EXPECT_STREQ(name, "abc");
}

TEST(OsDirectoryPaths, KnownFolders)
{
    OsTest::ScopedEnv home("HOME", "/home/op");
    // Most of these folders are built from HOME, so it is pinned; 35 and 45 lie under /usr/share
    // and do not depend on it.
    struct Case
    {
        int folder;
        char const* path;
    } cases[] = {{0, "/home/op/Desktop"},  {16, "/home/op/Desktop"},  {5, "/home/op"},
                 {40, "/home/op"},         {13, "/home/op/Music"},    {14, "/home/op/Videos"},
                 {20, "/home/op/.fonts"},  {21, "/home/op/Templates"}, {26, "/home/op/.config"},
                 {28, "/home/op/.local/share"}, {35, "/usr/share"},   {39, "/home/op/Pictures"},
                 {45, "/usr/share/templates"}, {7, ""},               {-1, ""}};
    for (auto const& c : cases) {
        char* path = Directory::GetKnowFolderPath(c.folder);
        EXPECT_STREQ(path, c.path) << c.folder;
        // The caller owns the returned array and must free it with delete[], also for unknown
        // folder numbers, which give an empty string and not null.
        delete[] path;
    }
    OsTest::ScopedEnv noHome("HOME", nullptr);
    char* path = Directory::GetKnowFolderPath(13);
    // Without a home directory the prefix is empty, which leaves the folder directly under the
    // root.
    EXPECT_STREQ(path, "/Music");
    delete[] path;
}

// ---------------------------------------------------------------------------
// Drives, with "/media" under a file root of the test's own.

class OsDrive : public ::testing::Test
{
protected:
    // The fixture's members are built before this runs, so the directory exists and the root
    // setting is already in force.
    void SetUp() override
    {
        ASSERT_EQ(mkdir((root_ / "media").c_str(), 0755), 0);
        // Two of these are expected as volumes; the floppy entries, the hidden one and the plain
        // file added below must be left out of the listing.
        for (char const* d : {"usb1", "floppy", "floppy0", ".hidden", "usb2"})
            ASSERT_EQ(mkdir((root_ / "media/" + d).c_str(), 0755), 0);
        Touch(root_ / "media/not-a-volume");
        ASSERT_EQ(mkdir((root_ / "media/usb1/dir").c_str(), 0755), 0);
    }

    OsTest::TempDir root_;
    // Declared after root_ because it uses that path; destruction runs in reverse, so the setting
    // is undone before the directory goes.
    OsTest::ScopedEnv env_{Jvx::Os::RootVariable, root_.Path().c_str()};
};

TEST_F(OsDrive, LogicalDrivesListTheRootAndTheVolumes)
{
    char buffer[256];
    int length = Drive::GetLogicalDriveStrings(buffer, sizeof buffer);
    std::vector<std::string> drives;
    // The buffer holds strings one after another, each with its terminator, and an empty string
    // ends the list.
    for (char const* p = buffer; *p != '\0'; p += std::strlen(p) + 1)
        drives.push_back(p);
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0], "/");
    // The root is required to come first, but the order of the volumes is left open, hence the
    // set.
    std::set<std::string> volumes(drives.begin() + 1, drives.end());
    EXPECT_EQ(volumes, (std::set<std::string>{"/media/usb1", "/media/usb2"}));
    // "/" takes 2 bytes with its terminator, each volume 11 + 1 = 12, and the closing empty string
    // 1, so 27 in total. The listed paths do not contain the temporary root.
    EXPECT_EQ(length, 2 + 12 + 12 + 1);

    // Only what fits, and always the final empty string.
    char small[20];
    length = Drive::GetLogicalDriveStrings(small, sizeof small);
    // After 2 + 12 = 14 bytes the second volume would need 12 more and exceed 20. It is left out
    // whole, and the closing zero makes 15.
    EXPECT_EQ(length, 2 + 12 + 1);
    EXPECT_STREQ(small, "/");
    EXPECT_EQ(small[length - 1], '\0');
    char tiny[3];
    EXPECT_EQ(Drive::GetLogicalDriveStrings(tiny, sizeof tiny), 1);
}

TEST_F(OsDrive, LogicalDrivesWithoutMediaHoldTheRootAlone)
{
    OsTest::TempDir empty;
    // Overrides the fixture's root for this scope with one that has no "media" directory.
    OsTest::ScopedEnv env(Jvx::Os::RootVariable, empty.Path().c_str());
    char buffer[64];
    EXPECT_EQ(Drive::GetLogicalDriveStrings(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "/");
    EXPECT_EQ(buffer[2], '\0');
}

TEST_F(OsDrive, DriveTypes)
{
    EXPECT_EQ(Drive::GetDriveType("/"), Drive::Fixed);
    EXPECT_EQ(Drive::GetDriveType("/media/usb1"), Drive::Removable);
    // A volume must exist to get a type; being named under "/media" is not enough.
    EXPECT_EQ(Drive::GetDriveType("/media/usb9"), Drive::Unknown);
    EXPECT_EQ(Drive::GetDriveType("/media/"), Drive::Unknown);
    EXPECT_EQ(Drive::GetDriveType("/home"), Drive::Unknown);
    EXPECT_EQ(Drive::GetDriveType(nullptr), Drive::Unknown);
}

TEST_F(OsDrive, VolumeInformation)
{
    char volume[64], fs[64];
    // A path deeper inside a volume is answered with the volume's name.
    ASSERT_TRUE(Drive::GetVolumeInformation("/media/usb1/dir", volume, sizeof volume, fs, sizeof fs));
    EXPECT_STREQ(volume, "usb1");
    struct statfs expected;
    // The fake volumes are plain directories on the same file system as the temporary root, so its
    // type is the one to expect.
    ASSERT_EQ(statfs(root_.Path().c_str(), &expected), 0);
    // The cast matches the parameter and keeps large type numbers, such as 0xFF534D42 below, from
    // turning negative.
    EXPECT_STREQ(fs, Drive::FileSystemName(static_cast<unsigned int>(expected.f_type)));
    char cut[3];
    // The label is cut to fit and the call still succeeds; the file system name may be skipped
    // with null and size 0.
    ASSERT_TRUE(Drive::GetVolumeInformation("/media/usb1", cut, sizeof cut, nullptr, 0));
    EXPECT_STREQ(cut, "us");
    ASSERT_TRUE(Drive::GetVolumeInformation("/", volume, sizeof volume, nullptr, 0));
    EXPECT_STREQ(volume, "/");
    EXPECT_FALSE(Drive::GetVolumeInformation("/media/usb9", volume, sizeof volume, fs, sizeof fs));
    EXPECT_FALSE(Drive::SetVolumeLabel("/", "label"));
}

TEST(OsDriveSystem, FileSystemNamesAndSpace)
{
    EXPECT_STREQ(Drive::FileSystemName(0xEF53), "EXT4");
    EXPECT_STREQ(Drive::FileSystemName(0x9FA0), "PROC");
    EXPECT_STREQ(Drive::FileSystemName(0x1021994), "TMPFS");
    EXPECT_STREQ(Drive::FileSystemName(0xFF534D42u), "CIFS");
    EXPECT_STREQ(Drive::FileSystemName(0x12345), "UNKNOWN");

    // Takes the redirection away, so "/proc" and "/" below refer to the real system.
    OsTest::ScopedEnv env(Jvx::Os::RootVariable, nullptr);
    char fs[16];
    ASSERT_TRUE(Drive::GetVolumeInformation("/proc", nullptr, 0, fs, sizeof fs));
    EXPECT_STREQ(fs, "PROC");

    long long free = -1, total = -1, totalFree = -1;
    ASSERT_TRUE(Drive::GetAvailableFreeSpace("/", &free, &total, &totalFree));
    struct statfs figures;
    ASSERT_EQ(statfs("/", &figures), 0);
    // The total size can be compared exactly, while free space may change between the two calls
    // and is checked by order alone.
    EXPECT_EQ(total, static_cast<long long>(figures.f_bsize) * static_cast<long long>(figures.f_blocks));
    EXPECT_GT(total, 0);
    // Space open to the caller can be smaller than the space that is free, since file systems may
    // hold some back for the superuser.
    EXPECT_LE(free, totalFree);
    EXPECT_TRUE(Drive::GetAvailableFreeSpace("/", nullptr, nullptr, nullptr));
    EXPECT_FALSE(Drive::GetAvailableFreeSpace("/definitely/not/here", &free, &total, &totalFree));
}

}  // namespace OsDirectoryTestCases
}  // namespace
