// Channel log files: lines, headers, lost-message marks, rotation, extract
// and delete.
#include "SysLogFile.h"
#include "SysLogServer.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SysLogFileTestsCases {

namespace {

// The stamp 0xAB, the value 42 and the flag 5 are the same for all messages made here, so the
// expected lines can spell them out as 000000AB, 42 and 5. Only the fields that decide where and
// how a line is written vary between calls.
CSysLogMessage Message(unsigned channel, unsigned char criticity, unsigned sequence, const std::string& text,
                       short code = 0)
{
    CSysLogMessage message;
    message.MakeMessage(channel, criticity, 0xAB, code, 42, 0x5, sequence, text.c_str());
    return message;
}

// Splitting is on the line feed alone, so each entry of a file written with CR LF keeps its
// carriage return. That is why the expected lines end in \r and why a line of 241 bytes on disk
// has size 240 here. A final line feed adds no empty entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(SysLogFile, NamesAndPaths)
{
    TestRoot root;
    struct Case {
        unsigned channel;
        const char* name;
    };
    const Case cases[] = {{0, "mc_boot"},           {28, "mc_avfile_activity"}, {65, "tvq_general"},
                          {95, "tvq_player_17"},    {107, "tvq_p_wxnp_usr06"},  {127, "tvq_p_olvq_rec0x91"},
                          {154, "tvq_p_vdcp_port10"}, {202, "tvq_timecode_15"}, {237, "tvq_vdcp_port15_usr"},
                          {251, "tvq_p_vdcp_rec8c"}, {257, "tvq_p_olvq_rec0x9c"}, {277, "tvq_sfp_monitoring"}};
    for (const Case& c : cases) {
        CSysLogFile file(c.channel, 1, "H", true);
        EXPECT_STREQ(file.Name(), c.name) << c.channel;
        EXPECT_EQ(std::string(file.LogPath()), root.Log(std::string(c.name) + ".log"));
        EXPECT_EQ(std::string(file.ErrorBackupPath()), root.Log(std::string(c.name) + ".err.bak"));
        EXPECT_EQ(std::string(file.ExtractedLogPath()), root.Log("_" + std::string(c.name) + ".log"));
    }
    // The maximum passed in is not taken for this channel: 6000000 goes in and 52428800 comes out.
    // Channel 68 in the rotation case does work with the 2000 it is given.
    EXPECT_EQ(CSysLogFile(28, 1, "H", true, 6000000).MaxSize(), 52428800u);
}

TEST(SysLogFile, LinesHeadersAndLostMessages)
{
    TestRoot root;
    CSysLogFile file(65, 2, "HEADER TEXT", true);
    // The sequences run 4, 6, 7. Starting at 4 counts as no loss, the step from 4 to 6 leaves one
    // lost-message line, and 6 to 7 leaves none.
    std::vector<CSysLogMessage> messages = {Message(65, 2, 4, "first"), Message(65, 1, 6, "second", 0x12),
                                            Message(65, 7, 7, "odd criticity")};
    for (auto& m : messages) {
        file.WriteMessage(&m);
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.LogPath(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    const auto log = Lines(TestRoot::Read(file.LogPath()));
    // Five header lines, then the three messages and the lost-message line between the first two.
    ASSERT_EQ(log.size(), 5u + 4u);
    EXPECT_EQ(log[0], std::string(239, '-') + "\r");
    EXPECT_EQ(log[1].substr(0, 16), "HEADER TEXT --- ");
    EXPECT_EQ(log[2].substr(0, 57), "---------------------------------------- Log file (.log) ");
    EXPECT_NE(log[3].find("Source: Tavrolix - Channel: tvq_general - Criticity threshold: Normal ---"),
              std::string::npos);
    EXPECT_EQ(log[3].size(), 240u);
    // The first 17 characters are checked only through the slash at index 2; from the first bar
    // on, the line is fixed by the message. Criticity 2 prints N and 1 prints C, while 7 has no
    // letter and leaves its column empty without losing the line.
    EXPECT_EQ(log[5].substr(17), "|000000AB|N|    42| 5|first\r");
    EXPECT_EQ(log[5][2], '/');
    EXPECT_EQ(log[6], "---------- Log message lost ----------\r");
    EXPECT_EQ(log[7].substr(17), "|000000AB|C|    42| 5|second\r");
    EXPECT_EQ(log[8].substr(17), "|000000AB||    42| 5|odd criticity\r");

    const auto err = Lines(TestRoot::Read(file.ErrorPath()));
    // Five header lines and a single message: of the three, only the second has a nonzero code.
    // Lines here carry that code in a column of their own, five characters with its bar, which is
    // why the header is 245 wide and not 240.
    ASSERT_EQ(err.size(), 6u);
    EXPECT_EQ(err[0].size(), 245u);
    EXPECT_EQ(err[2].substr(0, 63), "---------------------------------------- Error log file (.err) ");
    EXPECT_EQ(err[5].substr(17), "|000000AB|C|    42| 5|0012|second\r");
    // The count covers both files: two headers of five lines, four lines in the log with the
    // lost-message line included, and one line in the error file.
    EXPECT_EQ(+file.Statistics().NbLines_U32, 10u + 4u + 1u);
    EXPECT_STREQ(file.Statistics().LastText, "odd criticity");

    // A 199-character text fits in a 240-character line.
    CSysLogMessage longest = Message(65, 1, 8, std::string(199, 'z'));
    // The fields before the text take 39 characters, 17 up to the first bar and 22 from there, so
    // 39 + 199 + the carriage return make 239. Sequence 8 follows 7, so no lost-message line comes
    // in between.
    file.WriteMessage(&longest);
    EXPECT_EQ(Lines(TestRoot::Read(file.LogPath())).back().size(), 240u - 1u);
}

TEST(SysLogFile, RotationIntoBackups)
{
    TestRoot root;
    // A file already above its maximum moves to the backup when opened.
    TestRoot::Write(root.Log("tvq_console.log"), std::string(3000, 'o'));
    // Rotation has to replace a backup that already exists, so this text must be gone afterwards.
    TestRoot::Write(root.Log("tvq_console.bak"), "older backup");
    CSysLogFile file(68, 1, "H", true, 2000);
    auto first = Message(68, 1, 0, "first", 1);
    // The constructor opens nothing; the first write does, and there the 3000 bytes are found to
    // exceed 2000.
    file.WriteMessage(&first);
    EXPECT_EQ(TestRoot::Read(root.Log("tvq_console.bak")), std::string(3000, 'o'));

    // Header block (5 x 241) plus lines: the write that passes 2000 rotates.
    for (unsigned i = 1; i < 20; ++i) {
        auto m = Message(68, 1, i, "line " + std::to_string(i), 1);
        file.WriteMessage(&m);
    }
    EXPECT_GE(+file.Statistics().NbRotations_U32, 1u);
    const std::string backup = TestRoot::Read(root.Log("tvq_console.bak"));
    // The line that passes the limit is still written to the old file before it moves, so the
    // backup is above the maximum, but by less than one full line.
    EXPECT_GT(backup.size(), 2000u);
    EXPECT_LT(backup.size(), 2000u + 241u);
    const auto current = Lines(TestRoot::Read(root.Log("tvq_console.log")));
    ASSERT_GE(current.size(), 5u);
    EXPECT_EQ(current[2].rfind(
                  "---------------------------------------- Log file sequel - see backup file for more information ---", 0),
              0u);
    EXPECT_TRUE(std::filesystem::exists(root.Log("tvq_console.err.bak")));
}

TEST(SysLogFile, ExtractAndDelete)
{
    TestRoot root;
    CSysLogFile file(66, 1, "H", true);
    auto m = Message(66, 1, 0, "before", 3);
    file.WriteMessage(&m);
    // Extraction moves both files to their underscore names and opens the channel again at once,
    // so logging can go on without a gap.
    file.ExtractFiles();
    EXPECT_NE(TestRoot::Read(root.Log("_tvq_database.log")).find("before"), std::string::npos);
    EXPECT_NE(TestRoot::Read(root.Log("_tvq_database.err")).find("before"), std::string::npos);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(TestRoot::Read(root.Log("tvq_database.log")), ""); // reopened without header

    auto n = Message(66, 1, 1, "after");
    file.WriteMessage(&n);
    file.DeleteFiles();
    EXPECT_FALSE(file.IsOpen());
    for (const char* name : {"tvq_database.log", "tvq_database.err", "_tvq_database.log", "_tvq_database.err"}) {
        EXPECT_FALSE(std::filesystem::exists(root.Log(name))) << name;
    }
    auto o = Message(66, 1, 2, "new file");
    file.WriteMessage(&o);
    // After a deletion the next write starts a file with its full header, unlike the reopening
    // after extraction: five header lines and one message. Sequence 2 follows 1, so there is no
    // lost-message line.
    EXPECT_EQ(Lines(TestRoot::Read(root.Log("tvq_database.log"))).size(), 6u);

    // A closed channel: extraction moves what is on disk and stays closed.
    CSysLogFile closed(67, 1, "H", true);
    TestRoot::Write(root.Log("tvq_sdti_cmd.log"), "on disk");
    closed.ExtractFiles();
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(TestRoot::Read(root.Log("_tvq_sdti_cmd.log")), "on disk");
}

TEST(SysLogFile, FailedOpenIsReportedOnChannel185)
{
    TestRoot root;
    CSysLogServer server(false);
    // Declared after the server, the file is destroyed first, while the notice source it was given
    // still exists.
    CSysLogFile file(69, 1, "H", true);
    file.SetNoticeSource(&server.mTavrolixSource);
    // A file where the folder should be: it cannot be made.
    TestRoot::Write(root.Log("blocked"), "not a folder");
    file.SetDirectory((root.Log("") + "blocked/").c_str());
    auto m = Message(69, 1, 0, "lost");
    file.WriteMessage(&m);
    EXPECT_FALSE(file.IsOpen());
    CSysLogMessage notice;
    // The notice is read straight from the source. The server has no task running here that could
    // take it first.
    server.mTavrolixSource.ReadMessage(&notice);
    EXPECT_EQ(+notice.mChannel_U32, 185u);
    EXPECT_NE(std::string(notice.GetText()).find("WriteMessage"), std::string::npos);
    EXPECT_EQ(+notice.mValue_S16, 1);
    EXPECT_EQ(+notice.mFlag_U8, 1);
}

// The log folder is made (0755, with the folders above it) before the first
// file opens; without it every line would be lost.
TEST(SysLogFile, MakesItsFolderBeforeOpening)
{
    TestRoot root;
    const std::string logFolder = root.Log("");
    // Cutting after "/mnt" removes several levels at once, so the write has to make the parents as
    // well as the log folder itself.
    std::filesystem::remove_all(logFolder.substr(0, logFolder.rfind("/mnt/") + 4)); // <root>/mnt
    CSysLogFile file(65, 2, "H", true);
    auto m = Message(65, 1, 0, "kept");
    file.WriteMessage(&m);
    EXPECT_TRUE(file.IsOpen());
    struct stat info {};
    ASSERT_EQ(::stat(root.Log("").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_NE(TestRoot::Read(file.LogPath()).find("kept"), std::string::npos);
}

// When the folder cannot be made: one line on stderr for the whole process,
// however many files try.
TEST(SysLogFileDeathTest, AFolderThatCannotBeMadeIsSaidOnceOnStderr)
{
    // In this style the child runs the test program anew, so whatever remembers that the line was
    // already printed starts fresh, even if an earlier case in the parent failed to open a file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends without removing its root: made in this folder, it goes with it.
    const QrvTest::TempFolder childRoots("qrv-syslog-death-");
    const QrvTest::TemporaryFolderIn inside(childRoots.Path());
    EXPECT_EXIT(
        {
            TestRoot root;
            TestRoot::Write(root.Log("blocked"), "not a folder");
            for (unsigned channel : {65u, 66u}) {
                // Both files fail in one process. The pattern is anchored at both ends and allows
                // a single line, so a second report from channel 66 would break the match.
                CSysLogFile file(channel, 2, "H", true);
                file.SetDirectory((root.Log("") + "blocked/").c_str());
                auto m = Message(channel, 1, 0, "lost");
                file.WriteMessage(&m);
                if (file.IsOpen())
                    std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^log: cannot create the log folder [^\n]*/blocked/ \\(Not a directory\\); log lines are lost\n$");
}

}  // namespace SysLogFileTestsCases
}  // namespace
