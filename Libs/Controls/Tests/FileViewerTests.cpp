/*
 * Writes log files to a temporary folder, loads them into CFileViewer and compares the painted
 * rows with the expected text. The cases cover how a file becomes an index of lines, including the
 * entry for the end of the file, the splitting of long lines and the limit of 100,000 entries.
 * Height, starting line and starting row persist in the viewer between steps, so the checks within
 * a test depend on their order.
 */
#include "FileViewer.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileViewerTestsCases {

namespace {
struct TempFile {
    QrvTest::TempFolder dir{"viewer"};
    // Must follow dir, as members are initialised in the order of declaration and this one reads
    // dir.
    std::filesystem::path path = std::filesystem::path(dir.Path()) / "file.log";
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // viewer opens it. Binary mode keeps the line ends as written.
    explicit TempFile(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
};

std::vector<std::string> Rows(CFileViewer& v)
{
    RecordingDevice dev;
    v.V_Paint(&dev);
    std::vector<std::string> rows;
    for (const auto& p : dev.Prints()) {
        // Drops seven characters in front and one behind the recorded text.
        std::string s = p.substr(7, p.size() - 8);
        // For an all-blank row the search gives npos, and npos + 1 is 0, so the whole string is
        // erased.
        s.erase(s.find_last_not_of(' ') + 1);
        rows.push_back(s);
    }
    return rows;
}
} // namespace

TEST(FileViewer, SmallFilesAndTheEndEntry)
{
    TempFile empty("");
    CFileViewer v(0, 0, 20, "", 1, 0, 7);
    EXPECT_EQ(v.V_GetType(), 22u);
    ASSERT_TRUE(v.SetFilePath(empty.path.c_str()));
    EXPECT_EQ(v.GetLineCount(), 1u);
    v.SetHeight(2);
    EXPECT_EQ(Rows(v), (std::vector<std::string>{"", ""}));

    TempFile three("abc\r\ndef\nghi\n");
    ASSERT_TRUE(v.SetFilePath(three.path.c_str()));
    // Three lines plus the entry for the end of the file.
    EXPECT_EQ(v.GetLineCount(), 4u);
    v.SetHeight(23);
    v.V_KeyPressed(KEY_END);
    // 4 - 23 in unsigned arithmetic is 4294967277, far beyond the index, so the start stays at 0.
    EXPECT_EQ(v.GetStartingLine(), 0u) << "count minus height wraps";
    auto rows = Rows(v);
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows[0], "abc");
    EXPECT_EQ(rows[2], "ghi");
    EXPECT_EQ(rows[3], "");
    v.SetHeight(1);
    struct Case {
        unsigned startingRow;
        // The starting row is a horizontal offset: "abc" from 2 on leaves "c", and from 3 on
        // nothing.
        std::string shown;
    } cases[] = {{2, "c"}, {3, ""}, {4, ""}};
    for (const auto& c : cases) {
        v.SetStartingRow(c.startingRow);
        EXPECT_EQ(Rows(v)[0], c.shown) << c.startingRow;
    }

    EXPECT_FALSE(v.SetFilePath((std::filesystem::path(three.dir.Path()) / "missing").c_str()));
    // Back to offset 0, so the blank row comes from the failed load and not from scrolling
    // sideways.
    v.SetStartingRow(0);
    EXPECT_EQ(Rows(v), (std::vector<std::string>{""}));
    EXPECT_FALSE(v.SetFilePath(nullptr));
    char path[8];
    EXPECT_TRUE(v.GetFilePath(path, sizeof path));
    // Seven characters and the terminator fill the eight bytes, so a longer path is cut.
    EXPECT_EQ(std::string(path).size(), 7u);
}

TEST(FileViewer, LongLinesAndBinaryBytes)
{
    const std::string longLine(300, 'x');
    // The literal is split because "b" is a hex digit and would be read as part of \x7f. The
    // length 9 counts the bytes up to and including the line feed.
    TempFile f(longLine + "\n" + std::string("a\x01\x7f" "b\x02\x03\xff\r\n", 9) + "end");
    CFileViewer v(0, 0, 80, "", 1, 0, 7);
    ASSERT_TRUE(v.SetFilePath(f.path.c_str()));
    EXPECT_EQ(v.GetLineCount(), 5u) << "255 + 45 characters, a binary line, a last line without end, EOF";
    v.SetHeight(4);
    auto rows = Rows(v);
    EXPECT_EQ(rows[0], std::string(80, 'x')) << "cut to the width";
    EXPECT_EQ(rows[1], std::string(45, 'x'));
    EXPECT_EQ(rows[2], std::string("a\x01\x7f" "b", 4)) << "trailing unprintable bytes dropped, inner kept";
    EXPECT_EQ(rows[3], "end");
}

TEST(FileViewer, HundredThousandLines)
{
    std::string content;
    // The lines add up to about 1.09 million bytes, so the string never has to grow.
    content.reserve(1'300'000);
    for (unsigned i = 0; i < 100'001; ++i)
        content += "line " + std::to_string(i) + "\n";
    TempFile f(content);
    CFileViewer v(0, 0, 30, "", 1, 0, 7);
    ASSERT_TRUE(v.SetFilePath(f.path.c_str()));
    EXPECT_EQ(v.GetLineCount(), 100'000u);
    v.SetHeight(23);
    v.V_KeyPressed(KEY_END);
    EXPECT_EQ(v.GetStartingLine(), 100'000u - 23);
    auto rows = Rows(v);
    EXPECT_EQ(rows.back(), "line 99999");
    EXPECT_EQ(v.SetStartingLine(100'000u), 100'000u - 23);
    EXPECT_EQ(v.GetStartingLine(), 100'000u - 23) << "beyond the index";

    // Returns the previous start. The match lies far above the current position, so the search is
    // not confined to the lines below it.
    EXPECT_EQ(v.SetStartingLine("line 4242"), 100'000u - 23);
    EXPECT_EQ(v.GetStartingLine(), 4242u);
    v.SetStartingLine("line 100000");
    EXPECT_EQ(v.GetStartingLine(), 4242u) << "the 100,001st line is not indexed";
    v.SetStartingLine("nowhere");
    EXPECT_EQ(v.GetStartingLine(), 4242u);

    // Both bounds are inclusive: moving down stops at 12 and paging up stops at 10.
    v.SetFileBounds(10, 12);
    v.V_KeyPressed(KEY_HOME);
    EXPECT_EQ(v.GetStartingLine(), 10u);
    for (int i = 0; i < 5; ++i)
        v.V_KeyPressed(KEY_DOWN);
    EXPECT_EQ(v.GetStartingLine(), 12u);
    for (int i = 0; i < 5; ++i)
        v.V_KeyPressed(KEY_PAGE_UP);
    EXPECT_EQ(v.GetStartingLine(), 10u);
    v.V_KeyPressed(KEY_LEFT);
    EXPECT_EQ(v.GetStartingRow(), 0u);
    v.V_KeyPressed(KEY_RIGHT);
    EXPECT_EQ(v.GetStartingRow(), 1u);
    EXPECT_EQ(Rows(v)[0], "ine 10");
    EXPECT_EQ(Rows(v)[3], "") << "beyond the last line";
}

}  // namespace FileViewerTestsCases
}  // namespace
