/*
 * Checks that Path takes path strings apart, joins them, judges their characters and resolves them
 * to full paths. The first two tests work on text alone, mostly through tables of expected
 * results, while the last one needs a real temporary folder. A path with a refused character makes
 * the functions that build a result throw ArgumentException, but IsPathValid and Exists just
 * answer false.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/IO/Path.hpp"
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PathTestCases {

using namespace Jvx::System;
using Jvx::System::IO::Path;

TEST(PathTest, Parts)
{
    struct Case {
        char const* path;
        char const* directory;
        char const* extension;
        char const* name;
        char const* stem;
        char const* root;
    };
    // The directory keeps its final slash but is empty when the file lies directly under the root.
    // A mount folder such as /media/usb/ counts as a root, so /media/usb alone has no file name.
    // Only the last dot of the name starts the extension: archive.tar.gz gives .gz, while the dot
    // in /a.b/c is ignored.
    Case const cases[] = {
        {"/w/a/b.txt", "/w/a/", ".txt", "b.txt", "b", "/"},
        {"/media/usb/d/f.txt", "/media/usb/d/", ".txt", "f.txt", "f", "/media/usb/"},
        {"/media/usb", "", "", "", "", "/media/usb/"},
        {"d/f", "d/", "", "f", "f", ""},
        {"f", "", "", "f", "f", ""},
        {"/f", "", "", "f", "f", "/"},
        {"archive.tar.gz", "", ".gz", "archive.tar.gz", "archive.tar", ""},
        {".profile", "", ".profile", ".profile", "", ""},
        {"name.", "", ".", "name.", "name", ""},
        {"/a.b/c", "/a.b/", "", "c", "c", "/"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        String p(c.path);
        EXPECT_STREQ(c.directory, Path::GetDirectoryName(p).c_str());
        EXPECT_STREQ(c.extension, Path::GetExtension(p).c_str());
        // A non-empty expected extension also means that HasExtension must be true, even for the
        // lone dot of "name.".
        EXPECT_EQ(c.extension[0] != '\0', Path::HasExtension(p));
        EXPECT_STREQ(c.name, Path::GetFileName(p).c_str());
        EXPECT_STREQ(c.stem, Path::GetFileNameWithoutExtension(p).c_str());
        EXPECT_STREQ(c.root, Path::GetPathRoot(p).c_str());
        EXPECT_EQ(c.root[0] != '\0', Path::IsPathRooted(p));
    }
    // Non-ASCII names pass through as their bytes.
    EXPECT_STREQ("caf\xC3\xA9.txt", Path::GetFileName(String("/x/caf\xC3\xA9.txt")).c_str());
}

TEST(PathTest, ValidityAndCombine)
{
    EXPECT_TRUE(Path::IsPathValid(String()));
    EXPECT_FALSE(Path::IsPathValid(String("a\tb")));
    EXPECT_FALSE(Path::IsPathValid(String("a\"b")));
    EXPECT_FALSE(Path::IsPathValid(String("a|b")));
    // A NUL would cut the path short before the system sees it.
    char32 const withNul[] = {U'/', U'a', 0, U'b'};
    // The length is given because a NUL would otherwise end the text after two characters. The
    // check below applies only if the String kept all four.
    String cut(withNul, 4);
    if (cut.Length() == 4) {
        EXPECT_FALSE(Path::IsPathValid(cut));
    }

    struct Case {
        char const* a;
        char const* b;
        char const* combined;
    };
    // A rooted second part replaces the first, and a slash is added only where one is missing.
    Case const cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/b"}, {"", "b", "b"}, {"/a", "", "/a"},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(c.combined, Path::Combine(String(c.a), String(c.b)).c_str());
    }
    EXPECT_THROW(Path::Combine(String("/a|"), String("b")), ArgumentException);
    EXPECT_THROW(Path::Combine(String("/a"), String("b|")), ArgumentException);
    EXPECT_THROW(Path::GetFileName(String("x<y")), ArgumentException);
    EXPECT_THROW(Path::GetPathRoot(String("x>y")), ArgumentException);
    EXPECT_THROW(Path::GetFullPath(String("x\x01")), ArgumentException);

    Array<char32, 1> const& chars = Path::GetInvalidPathChars();
    ASSERT_EQ(35, chars.Count());
    EXPECT_EQ(U'"', chars[0]);
    // Index 34 is the last of the 35 entries and holds code 31, the last control character before
    // the space.
    EXPECT_EQ(char32(31), chars[34]);
    // Comparing addresses shows that both calls hand out the same array, not copies.
    EXPECT_EQ(&chars, &Path::InvalidPathChars());
    EXPECT_STREQ("/", Path::DirectorySeparatorChar().c_str());
    EXPECT_STREQ(":", Path::PathSeparator().c_str());
}

TEST(PathTest, FullPathAndExists)
{
    const QrvTest::TempFolder folder("PathTest");
    ASSERT_FALSE(folder.Path().empty());
    const std::string& dir = folder.Path();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // checks.
    std::ofstream(dir + "/file").put('x');

    EXPECT_STREQ("/", Path::GetFullPath(String("/")).c_str());
    // The folder sub does not exist, so the ".." must be resolved in the text without asking the
    // file system.
    EXPECT_STREQ((dir + "/file").c_str(), Path::GetFullPath(String(dir + "/sub/../file")).c_str());
    EXPECT_STREQ("/", Path::GetFullPath(String("/a/..")).c_str());
    EXPECT_TRUE(Path::Exists(String(dir)));
    EXPECT_TRUE(Path::Exists(String("/")));
    // Exists answers for folders only, so a regular file gives false just like a missing name.
    EXPECT_FALSE(Path::Exists(String(dir + "/file")));
    EXPECT_FALSE(Path::Exists(String(dir + "/missing")));
    EXPECT_FALSE(Path::Exists(String(dir + "|")));

}

}  // namespace PathTestCases
}  // namespace
