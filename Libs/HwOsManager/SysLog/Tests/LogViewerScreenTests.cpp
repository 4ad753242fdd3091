#include "LogViewerScreen.h"

#include "Screen.h"
#include "SysLogServer.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace LogViewerScreenTestsCases {

namespace {

std::string Row(int row, int from, int count)
{
    std::string text;
    for (int c = from; c < from + count; ++c) {
        text.push_back(static_cast<char>(CScreen::getInstance().cell(row, c).character));
    }
    return text;
}

TEST(LogViewerScreen, TailOfTheChannelWithStatusLineAndColours)
{
    TestRoot root;
    CSysLogServer server(false);
    server.SetThreshold(65, 2);
    server.mTavrolixSource.LogMessage(65, 1, 0, 0, 0, "first message");
    server.mTavrolixSource.LogMessage(65, 2, 0, 0, 0, "second message");
    for (int i = 0; i < 5; ++i) {
        server.ProcessMessages();
    }
    CLogViewerScreen viewer(server);
    viewer.v_debugScreen(true);
    EXPECT_EQ(Row(25, 1, 8), "Channel:");
    EXPECT_EQ(Row(25, 75, 4), "Lock");
    EXPECT_EQ(Row(25, 70, 3), "039");
    // The bottom rows, from the message text on; the mark coloured by criticity.
    EXPECT_EQ(Row(23, 3, 14), "second message");
    EXPECT_EQ(Row(22, 3, 13), "first message");
    EXPECT_EQ(CScreen::getInstance().cell(22, 2).attribute, 20);
    EXPECT_EQ(CScreen::getInstance().cell(23, 2).attribute, 30);
    // "+" 39 times shows the line from its first column (the date).
    for (int i = 0; i < 39; ++i) {
        viewer.v_key('+');
    }
    EXPECT_EQ(viewer.ColumnOffset(), 0u);
    EXPECT_NE(Row(23, 3, 17), "second message   ");
    viewer.v_key('l');
    EXPECT_FALSE(viewer.Locked());
    EXPECT_EQ(Row(25, 75, 4), "    ");
}

TEST(LogViewerScreen, ChannelKeysAndGoTo)
{
    TestRoot root;
    CSysLogServer server(false);
    CLogViewerScreen viewer(server);
    struct Case {
        unsigned from;
        std::vector<unsigned short> keys;
        unsigned expected;
    };
    const Case cases[] = {
        {55, {'C'}, 64},
        {0, {'c'}, 277},
        {65, {0x2032, 0x2030, 0x2030}, 200},
        {65, {0x2030, 0x2036, 0x2030}, 65}, // 60 names no channel: dropped
    };
    for (const Case& c : cases) {
        // Reach the start channel through GoTo.
        for (unsigned short k : {static_cast<unsigned short>(0x2030 + c.from / 100),
                                 static_cast<unsigned short>(0x2030 + c.from / 10 % 10),
                                 static_cast<unsigned short>(0x2030 + c.from % 10)}) {
            viewer.v_key(k);
        }
        ASSERT_EQ(viewer.SelectedChannel(), c.from);
        for (unsigned short k : c.keys) {
            viewer.v_key(k);
        }
        EXPECT_EQ(viewer.SelectedChannel(), c.expected) << c.from;
    }
    viewer.v_key(0x2110); // Ctrl+Right: threshold up
    EXPECT_EQ(server.GetThreshold(65), 2u);
    viewer.v_key(0x210F); // Ctrl+Left: back down
    EXPECT_EQ(server.GetThreshold(65), 1u);
    server.DisableLogs();
    viewer.v_key('C');
    EXPECT_EQ(viewer.SelectedChannel(), 65u);
}

} // namespace

namespace {

TEST(LogViewerScreen, NavigationThroughALongFile)
{
    TestRoot root;
    CSysLogServer server(false);
    for (int i = 0; i < 300; ++i) {
        server.mTavrolixSource.LogMessage(65, 1, 0, 0, 0, "message %03d", i);
    }
    for (int i = 0; i < 40; ++i) {
        server.ProcessMessages();
    }
    CLogViewerScreen viewer(server);
    viewer.v_debugScreen(true);
    ASSERT_EQ(Row(23, 3, 11), "message 299");
    struct Step {
        unsigned short key;
        const char* bottom;
    };
    // The file starts with its five header lines.
    const Step steps[] = {
        {0x111, "message 015"},  // Home: the first 21 lines
        {0x112, "message 015"},  // PgUp this near the start: the view stays
        {0x114, "message 016"},  // PgDn: one line down
        {0x4114, "message 036"}, // Shift+PgDn: the bottom row becomes the top
        {0x1114, "message 056"}, // Alt+PgDn: the same
        {0x4114, "message 076"},
        {0x4114, "message 096"},
        {0x4114, "message 116"},
        {0x112, "message 115"},  // PgUp: one line up
        {0x4112, "message 095"}, // Shift+PgUp: the top row becomes the bottom
    };
    for (const Step& s : steps) {
        viewer.v_key(s.key);
        EXPECT_FALSE(viewer.Locked());
        EXPECT_EQ(Row(23, 3, 11), s.bottom) << s.key;
    }
    // End shows the end once without following it.
    viewer.v_key(0x113);
    EXPECT_EQ(Row(23, 3, 11), "message 299");
    EXPECT_FALSE(viewer.Locked());
}

} // namespace

namespace {

TEST(LogViewerScreen, SpecificModeKeepsItsOwnState)
{
    TestRoot root;
    CSysLogServer server(false);
    server.mTavrolixSource.LogMessage(66, 1, 0, 0, 0, "on sixty-six");
    for (int i = 0; i < 5; ++i) {
        server.ProcessMessages();
    }
    CLogViewerScreen viewer(server);
    viewer.Specific_v_debugScreen(66, true);
    EXPECT_EQ(Row(23, 3, 12), "on sixty-six");
    viewer.Specific_v_key('l'); // unlock the specific view
    viewer.Specific_v_key('+');
    viewer.Specific_v_key('C'); // not a key of the specific view
    // The viewer's own state is untouched.
    EXPECT_EQ(viewer.SelectedChannel(), 65u);
    EXPECT_TRUE(viewer.Locked());
    EXPECT_EQ(viewer.ColumnOffset(), 39u);
    viewer.Specific_v_debugScreen(0, false); // the channel of the last full call
    EXPECT_EQ(Row(25, 70, 3), "038");
    EXPECT_EQ(Row(25, 75, 4), "    ");
}

} // namespace

}  // namespace LogViewerScreenTestsCases
}  // namespace
