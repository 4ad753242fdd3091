// The hub's debug screens: the menu's selection decides which page draws and
// takes the keys ("Syslog Messages" the log viewer, "DataSaveGrp" the save
// groups' page); any other selection is not the hub's to draw here.
#include "ProbeHub.h"

#include <Debug.h>
#include <LogViewerScreen.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ScreensTestsCases {

using HubTest::ProbeFixture;

namespace {

class ScreenProbe : public HubTest::ProbeHub {
public:
    using ProbeHub::ProbeHub;
    using CGlb::m_pLogViewer_O;
};

std::string ScreenText()
{
    // The cells as drawn (the terminal is not refreshed in a test).
    std::string all;
    for (int r = 1; r <= CScreen::Rows; ++r) {
        for (int c = 1; c <= CScreen::Columns; ++c) {
            const char ch = static_cast<char>(CScreen::getInstance().cell(r, c).character);
            all += ch == '\0' ? ' ' : ch;
        }
        all += '\n';
    }
    return all;
}

void Select(unsigned type, unsigned category, unsigned number)
{
    CDebug::m_Type = static_cast<CDebug::u8>(type);
    CDebug::m_Cat = static_cast<CDebug::u8>(category);
    CDebug::m_Num = static_cast<CDebug::u8>(number);
}

} // namespace

class HubScreens : public ProbeFixture {
protected:
    ScreenProbe& Build()
    {
        MakeConfig();
        auto made = std::make_unique<ScreenProbe>(0, false, false, 1000, 0, FFMpegParams{});
        ScreenProbe& probe = *made;
        hub = std::move(made);
        return probe;
    }
    void TearDown() override
    {
        Select(0, 0, 0);
        CScreen::getInstance().clear();
        ProbeFixture::TearDown();
    }
};

TEST_F(HubScreens, SyslogMessagesIsTheLogViewerOverTheLogServer)
{
    ScreenProbe& h = Build();
    ASSERT_NE(h.m_pLogViewer_O, nullptr);
    EXPECT_EQ(CDebug::Screen(0, 15, 1), static_cast<CDebug*>(&h));
    Select(0, 15, 1);
    const unsigned channel = h.m_pLogViewer_O->SelectedChannel();
    h.v_key('C'); // the next channel
    EXPECT_NE(h.m_pLogViewer_O->SelectedChannel(), channel);
    h.v_key('c');
    EXPECT_EQ(h.m_pLogViewer_O->SelectedChannel(), channel);
    CScreen::getInstance().clear();
    h.v_debugScreen(true);
    EXPECT_NE(ScreenText().find_first_not_of(" \n"), std::string::npos) << "the viewer drew nothing";
}

TEST_F(HubScreens, DataSaveGrpIsDrawnAndDrivenThroughTheHub)
{
    ScreenProbe& h = Build();
    EXPECT_EQ(CDebug::Screen(1, 15, 7), static_cast<CDebug*>(&h));
    Select(1, 15, 7);
    CScreen::getInstance().clear();
    h.v_debugScreen(true);
    EXPECT_NE(ScreenText().find("dtsvgrp.bin"), std::string::npos);
    h.v_key(24660); // Ctrl+T: write an external file
    h.v_debugScreen(false);
    EXPECT_NE(ScreenText().find("/tmp/Write.txt"), std::string::npos);
    h.v_key(24658); // Ctrl+R: none
    h.v_debugScreen(false);
    EXPECT_EQ(ScreenText().find("/tmp/Write.txt"), std::string::npos);
}

TEST_F(HubScreens, OtherSelectionsNeitherDrawNorTakeKeys)
{
    ScreenProbe& h = Build();
    const unsigned channel = h.m_pLogViewer_O->SelectedChannel();
    for (auto [type, category, number] : {std::tuple{0u, 15u, 3u}, {0u, 14u, 14u}, {6u, 13u, 1u}, {1u, 15u, 6u}}) {
        Select(type, category, number);
        CScreen::getInstance().clear();
        h.v_debugScreen(true);
        h.v_key('C');
        EXPECT_EQ(ScreenText().find_first_not_of(" \n"), std::string::npos) << type << "," << category << "," << number;
        EXPECT_EQ(h.m_pLogViewer_O->SelectedChannel(), channel);
    }
}

}  // namespace ScreensTestsCases
}  // namespace
