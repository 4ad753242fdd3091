/*
 * Runs the file and directory classes on real entries in a temporary folder. Most steps set up
 * their state with POSIX calls or the support helpers, act through the library, then look at the
 * disk through the helpers again, so the library is not judged by its own answers alone. The steps
 * inside a test build on each other: later expectations rely on files, links and folders left by
 * earlier ones, so reordering them changes what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/File.hpp"
#include "Core/System/IO/FileNotFoundException.hpp"
#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/IO/TextReader.hpp"
#include "Core/System/IO/TextWriter.hpp"
#include "Core/System/Security/SecurityException.hpp"
#include "IOTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileDirectoryTestCases {

using namespace Jvx::System;
using namespace Jvx::System::IO;

namespace {

class FileDirectoryTest : public TempFolder {
protected:
    // Gives the library its String form of a path in the temporary folder, while POSIX calls and
    // helpers take the std::string from At directly.
    String S(std::string const& name) const { return String(At(name)); }
};

// Sorts the names because directory listings come in no fixed order; expected lists can then be
// written alphabetically.
std::vector<std::string> Names(Array<FileInfo, 1> const& files)
{
    std::vector<std::string> names;
    for (int i = 0; i < files.Count(); ++i) {
        names.emplace_back(files[i].Name().c_str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Same sorting for directories, as an overload because the element type differs.
std::vector<std::string> Names(Array<DirectoryInfo, 1> const& dirs)
{
    std::vector<std::string> names;
    for (int i = 0; i < dirs.Count(); ++i) {
        names.emplace_back(dirs[i].Name().c_str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(FileDirectoryTest, InfoNamesAndExistence)
{
    ASSERT_EQ(0, mkdir(At("a").c_str(), 0755));
    Put(At("a/b.txt"), "12345");
    // The working directory is the temporary folder only while the FileInfo is constructed. It is
    // put back before FullName is read, so the match proves that the relative path was made
    // absolute in the constructor. The directory belongs to the whole process, hence the restore.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(dir_.c_str()));
    FileInfo relative(String("a/b.txt"));
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_STREQ(At("a/b.txt").c_str(), relative.FullName().c_str());
    EXPECT_STREQ("b.txt", relative.Name().c_str());
    EXPECT_STREQ(".txt", relative.Extension().c_str());
    // DirectoryName keeps the closing slash; for a file directly under the root it is just "/".
    EXPECT_STREQ((At("a") + "/").c_str(), relative.DirectoryName().c_str());
    EXPECT_EQ(5, relative.GetLength());
    EXPECT_TRUE(relative.Exists());
    EXPECT_TRUE(relative.Directory().Exists());
    EXPECT_STREQ("/", FileInfo(String("/x.cfg")).DirectoryName().c_str());

    // Existence depends on the kind of entry: a directory is no existing file, and a file is no
    // existing directory.
    EXPECT_FALSE(FileInfo(S("a")).Exists());
    EXPECT_FALSE(DirectoryInfo(S("a/b.txt")).Exists());
    EXPECT_TRUE(DirectoryInfo(S("a")).Exists());
    // A name with '|' answers false here instead of throwing.
    EXPECT_FALSE(File::Exists(S("a|b")));
    EXPECT_FALSE(Directory::Exists(S("a|b")));
    // A missing file has length 0 but its attributes throw, so a zero length does not show that
    // the file exists.
    EXPECT_EQ(0, FileInfo(S("missing")).GetLength());
    EXPECT_THROW(FileInfo(S("missing")).Attributes(), IOException);
    // Bit 0x10 is what separates the two: clear for the file, set for the directory.
    EXPECT_EQ(0, File::GetAttributes(S("a/b.txt")) & 0x10);
    EXPECT_NE(0, File::GetAttributes(S("a")) & 0x10);
    // The relative and the absolute spelling give equal objects. The next check casts to Object to
    // reach the general overload, where the same path held by a DirectoryInfo is not equal.
    EXPECT_TRUE(relative.Equals(FileInfo(S("a/b.txt"))));
    EXPECT_FALSE(relative.Equals(static_cast<Object const&>(DirectoryInfo(S("a/b.txt")))));

    // The root has no parent, which is reported as a null or empty object. The test does not
    // create /a/b, so the following answers come from the path text.
    EXPECT_TRUE(FileSystemInfo::IsNullOrEmpty(DirectoryInfo(String("/")).Parent()));
    EXPECT_STREQ("/a", DirectoryInfo(String("/a/b")).Parent().FullName().c_str());
    EXPECT_STREQ("/", DirectoryInfo(String("/a/b")).Root().FullName().c_str());
    EXPECT_STREQ("b", DirectoryInfo(String("/a/b")).Name().c_str());
}

TEST_F(FileDirectoryTest, CreateListAndDelete)
{
    // One call makes all four levels, w, w/a, w/a/b and w/a/b/c. Repeating it on the existing
    // directory is no error, unlike DirectoryInfo::Create further down.
    DirectoryInfo c = Directory::CreateDirectory(S("w/a/b/c"));
    EXPECT_TRUE(c.Exists());
    EXPECT_TRUE(Directory::CreateDirectory(S("w/a/b/c")).Equals(c));
    Put(At("w/a/one.txt"), "1");
    Put(At("w/a/two.log"), "2");
    DirectoryInfo a(S("w/a"));
    a.CreateSubdirectory(String("d"));
    // Files and directories are listed apart and one level deep: "*" gives the two files without b
    // and d, and c inside b does not show up among the directories.
    EXPECT_EQ((std::vector<std::string>{"one.txt"}), Names(a.GetFiles(String("*.txt")).ToObject()));
    EXPECT_EQ((std::vector<std::string>{"one.txt", "two.log"}), Names(a.GetFiles(String("*")).ToObject()));
    EXPECT_EQ((std::vector<std::string>{"b", "d"}), Names(a.GetDirectories(String("*")).ToObject()));
    EXPECT_EQ(0, a.GetFiles(String("*.none")).ToObject().Count());
    EXPECT_THROW(DirectoryInfo(S("w/a/d")).Create(), IOException);

    // Deleting something missing raises SecurityException, whereas copying or moving a missing
    // file raises FileNotFoundException.
    EXPECT_THROW(File::Delete(S("missing")), Security::SecurityException);
    EXPECT_THROW(Directory::Delete(S("missing")), Security::SecurityException);
    // Without the recursive flag a directory that still has entries is refused.
    EXPECT_THROW(Directory::Delete(S("w/a")), IOException);

    // Links inside the tree are removed, never followed out of it; a
    // dangling link does not stop the walk.
    ASSERT_EQ(0, mkdir(At("outside").c_str(), 0755));
    // This file is the witness: both links lead to it, and its content is read back after the
    // deletion.
    Put(At("outside/keep"), "k");
    ASSERT_EQ(0, symlink(At("outside").c_str(), At("w/a/b/to-outside").c_str()));
    ASSERT_EQ(0, symlink(At("outside/keep").c_str(), At("w/a/file-link").c_str()));
    // Nothing is ever created at "nowhere", so a lookup that follows this link fails.
    ASSERT_EQ(0, symlink(At("nowhere").c_str(), At("w/a/dangling").c_str()));
    Directory::Delete(S("w"), true);
    EXPECT_FALSE(Present(At("w")));
    EXPECT_EQ("k", Get(At("outside/keep")));

    // A link named as the directory to delete goes alone.
    ASSERT_EQ(0, symlink(At("outside").c_str(), At("link-dir").c_str()));
    Directory::Delete(S("link-dir"), true);
    EXPECT_FALSE(Present(At("link-dir")));
    EXPECT_EQ("k", Get(At("outside/keep")));
}

TEST_F(FileDirectoryTest, CopyAndMove)
{
    // Different contents let each later check tell which file's bytes are in d.txt.
    Put(At("s.txt"), "source");
    Put(At("d.txt"), "old");
    EXPECT_THROW(File::Copy(S("s.txt"), S("d.txt")), IOException);
    EXPECT_EQ("old", Get(At("d.txt")));
    File::Copy(S("s.txt"), S("d.txt"), true);
    EXPECT_EQ("source", Get(At("d.txt")));
    // A missing source never costs the destination.
    EXPECT_THROW(File::Copy(S("missing"), S("d.txt"), true), FileNotFoundException);
    EXPECT_EQ("source", Get(At("d.txt")));
    // An unreadable source is reported, and the destination stays.
    if (getuid() != 0) {
        // Root can read a file whatever its mode bits, so this step runs only for other users. The
        // mode is restored afterwards because s.txt is copied again below.
        chmod(At("s.txt").c_str(), 0);
        EXPECT_THROW(File::Copy(S("s.txt"), S("d.txt"), true), IOException);
        chmod(At("s.txt").c_str(), 0644);
    }
    // The overwrite flag does not make missing parent directories of the destination.
    EXPECT_THROW(File::Copy(S("s.txt"), S("nodir/x"), true), IOException);
    File::Copy(S("s.txt"), S("fresh"));
    EXPECT_EQ("source", Get(At("fresh")));

    // Files move whatever their name; an existing destination is refused.
    File::Move(S("fresh"), S("target"));
    EXPECT_EQ("source", Get(At("target")));
    EXPECT_FALSE(Present(At("fresh")));
    EXPECT_THROW(File::Move(S("target"), S("d.txt")), IOException);
    EXPECT_THROW(File::Move(S("missing"), S("x")), FileNotFoundException);

    // A directory with a dot in its name moves as a directory, with its
    // subdirectories and files without extension.
    Directory::CreateDirectory(S("old.d/sub"));
    Put(At("old.d/plain"), "p");
    Put(At("old.d/sub/deep.txt"), "d");
    // The directory goes inside the destination and keeps its own name: old.d moved to z becomes
    // z/old.d. The test had not made z, so the move creates it.
    Directory::Move(S("old.d"), S("z"));
    EXPECT_FALSE(Present(At("old.d")));
    EXPECT_EQ("p", Get(At("z/old.d/plain")));
    EXPECT_EQ("d", Get(At("z/old.d/sub/deep.txt")));

    Directory::CreateDirectory(S("m"));
    // z exists since the move above. The next two lines cover a move into the directory itself and
    // a source that is missing.
    EXPECT_THROW(DirectoryInfo(S("m")).MoveTo(S("z")), IOException); // exists
    EXPECT_THROW(DirectoryInfo(S("m")).MoveTo(S("m/inner")), IOException);
    EXPECT_THROW(DirectoryInfo(S("gone")).MoveTo(S("y")), DirectoryNotFoundException);
    DirectoryInfo m(S("m"));
    // Both y and y/deeper are made on the way. The object follows its directory, so FullName and
    // Exists afterwards refer to y/deeper/m.
    m.MoveTo(S("y/deeper"));
    EXPECT_STREQ(At("y/deeper/m").c_str(), m.FullName().c_str());
    EXPECT_TRUE(m.Exists());
}

TEST_F(FileDirectoryTest, WholeFileText)
{
    // A final newline ends the last line and does not begin another, so this text has two lines,
    // and an empty file has none.
    File::WriteAllText(S("t"), String("a\nb\n"));
    Jvx::Up<Array<String, 1>> lines = File::ReadAllLines(S("t"));
    ASSERT_EQ(2, lines.ToObject().Count());
    EXPECT_STREQ("a", lines.ToObject()[0].c_str());
    EXPECT_STREQ("b", lines.ToObject()[1].c_str());
    File::WriteAllText(S("empty"), String(""));
    EXPECT_EQ(0, File::ReadAllLines(S("empty")).ToObject().Count());

    Array<String, 1> two(2);
    two[0] = String("x");
    two[1] = String("y");
    // Each line gets a newline, the last one too; that is why the appended "z" starts on a line of
    // its own.
    File::WriteAllLines(S("lines"), two);
    EXPECT_EQ("x\ny\n", Get(At("lines")));
    Collections::Generic::List<String> more;
    more.Add(String("z"));
    File::AppendAllLines(S("lines"), more);
    File::AppendAllText(S("lines"), String("!"));
    EXPECT_STREQ("x\ny\nz\n!", File::ReadAllText(S("lines")).c_str());
    {
        // The block destroys the writer, so its text has reached the file before it is read. Had
        // the old content been kept, the first line would still be "x".
        Jvx::Up<StreamWriter> w = File::CreateText(S("lines"));
        w->WriteLine(String("new"));
    }
    EXPECT_STREQ("new", File::OpenText(S("lines"))->ReadLine().c_str());
    EXPECT_THROW(File::ReadAllText(S("missing")), FileNotFoundException);
}

TEST_F(FileDirectoryTest, TimesToTheSecondInLocalTime)
{
    // Access and modification times set by hand; the status-change time is now.
    std::string const file = At("stamped.txt");
    Put(file, "x");
    std::string const link = At("link-to-stamped");
    ASSERT_EQ(0, symlink(file.c_str(), link.c_str()));
    // utimes takes the access time first, then the modification time. The extra half second must
    // be dropped: 1234567890.5 is expected as 1234567890.
    struct timeval const times[2] = {{1000000000, 0}, {1234567890, 500000}};
    ASSERT_EQ(0, utimes(file.c_str(), times));
    // One second is 10,000,000 ticks, counted from the Unix epoch's own tick value.
    auto utcTicks = [](long long seconds) { return DateTime::UnixEpochTicks + seconds * 10000000LL; };

    // The link must report the times of the file it names; its own times are those of its creation
    // just now.
    for (std::string const& path : {file, link}) {
        FileInfo info{String(path)};
        EXPECT_EQ(utcTicks(1000000000), info.LastAccessTime().ToUniversalTime().Ticks()) << path;
        EXPECT_EQ(utcTicks(1234567890), info.GetLastWriteTime().ToUniversalTime().Ticks()) << path;
        // Checks the local ticks themselves, since a comparison in UTC alone would not show them.
        EXPECT_EQ(DateTime(utcTicks(1234567890), DateTimeKind::Utc).ToLocalTime().Ticks(),
                  info.LastWriteTime().Ticks());
        EXPECT_EQ(DateTimeKind::Local, info.LastWriteTime().Kind());
        // utimes cannot choose the status-change time, so it is held to a window: not after now
        // and less than 600 seconds old. A zero remainder shows whole seconds.
        long long const changed = info.CreationTime().ToUniversalTime().Ticks();
        long long const now = DateTime::UtcNow().Ticks();
        EXPECT_LE(changed, now);
        EXPECT_GT(changed, now - 600LL * 10000000LL);
        EXPECT_EQ(0, changed % 10000000LL);
    }

    // Making an entry in a directory renews its modification time, so these checks come before the
    // next link is created.
    ASSERT_EQ(0, utimes(dir_.c_str(), times));
    EXPECT_EQ(utcTicks(1234567890), Directory::GetLastWriteTime(String(dir_)).ToUniversalTime().Ticks());
    EXPECT_EQ(utcTicks(1000000000), Directory::GetLastAccessTime(String(dir_)).ToUniversalTime().Ticks());
    EXPECT_EQ(Directory::GetCreationTime(String(dir_)).ToUniversalTime().Ticks(),
              Directory::GetCreationTimeUtc(String(dir_)).Ticks());
    EXPECT_EQ(DateTimeKind::Utc, Directory::GetCreationTimeUtc(String(dir_)).Kind());

    std::string const dangling = At("dangling");
    ASSERT_EQ(0, symlink(At("nowhere").c_str(), dangling.c_str()));
    // Times are read through a link, so a dangling one fails just as a missing path does.
    for (std::string const& path : {At("missing"), dangling}) {
        EXPECT_THROW(FileInfo(String(path)).LastWriteTime(), IOException) << path;
        EXPECT_THROW(Directory::GetCreationTime(String(path)), IOException) << path;
    }
}

}  // namespace FileDirectoryTestCases
}  // namespace
