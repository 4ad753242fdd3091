// The hub's shutdown against the simulated microcode: the progress texts,
// the microcode going down in time or not, its commands sent under the
// global interrupt-exclusion lock, and the shutdown asked of the real-time
// thread.
#include "HubFixture.h"

#include <Sim/SharedRam.h>

#include <HwOsBase/GlobalIntLock.h>
#include <Screen.h>
#include <SysLogCapture.h>

#include <algorithm>
#include <atomic>
#include <chrono>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HubShutdownTestsCases {

namespace {

using namespace HubTest;
using SysLogCapture::DrainLog;

// Looks at the lines of all channels, for a piece of the text.
bool Logged(const SysLogCapture::Lines& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.second.find(text) != std::string::npos; });
}

// Reads the 25 rows of 80 characters, counted from 1, and ends each with a newline. A text that
// runs over from one row to the next is therefore not found by a search.
std::string ScreenText()
{
    std::string all;
    for (unsigned row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column)
            all += static_cast<char>(CScreen::getInstance().cell(static_cast<int>(row), column).character);
        all += '\n';
    }
    return all;
}

class HubShutdown : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        DataSaveGrpSettings d;
        d.shutdownLimitMs = 300;
        // The settings belong to the class, not to an object, so they are in place before a test
        // builds its hub.
        CDataSaveGrp::SetSettings(d);
    }
    // The board's view of command 82: whether the sender held the lock.
    void WatchShutdownCommand()
    {
        // The command is held in work (0xFF) for a while before its answer.
        Sim::Microcode::Script slow;
        // The 30 ms leave the board time to poll while the command is still in work. An answer at
        // once could come between two polls, and the hook would see nothing.
        slow.delayMs = 30;
        microcode.SetScript(Sim::MicrocodeInformation::ShutDownCommand, slow);
        board.AddPollHook([this](Sim::Board& b) {
            // The board's side of the window (see Sim::SharedRam).
            const auto* window = reinterpret_cast<const std::uint8_t*>(b.Comram());
            // The first byte of the window holds the command and the second its state, so only a
            // command 82 in work is looked at.
            if (Sim::SharedRam::Load(window) == Sim::MicrocodeInformation::ShutDownCommand &&
                Sim::SharedRam::Load(window + 1) == 0xFF) {
                // Counts polls, not commands: one command held for 30 ms can be seen many times.
                // The tests therefore ask for at least one.
                ++seen82;
                if (GL_WyxCsRefCount_U32 == 0)
                    ++unlocked82;
            }
        });
    }
    // Atomic because the hook may run on another thread than the test. Zero in the second proves
    // something only when the first is not zero.
    std::atomic<unsigned> seen82{0}, unlocked82{0};
};

TEST(HubShutdownText, ProgressTexts)
{
    // The known values have gaps. 11, 21 and 255 have no text of their own and are shown in
    // hexadecimal, 11 as 0xb and 21 as 0x15.
    const std::pair<unsigned, const char*> rows[] = {
        {0, "System shutdown scheduled"},  {5, "Waiting System Backup complete"},
        {10, "Waiting AV Caches down"},    {11, "Unknown (0xb)"},
        {12, "Waiting Readers down"},      {19, "Waiting GBE down"},
        {20, "uCode down"},                {21, "Unknown (0x15)"},
        {255, "Unknown (0xff)"},
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ(CGlb::ShutdownProgressText(value), text) << value;
}

TEST_F(HubShutdown, MicrocodeGoesDownInTimeWithItsCommandsUnderTheLock)
{
    information.SetShutdownTime(std::chrono::milliseconds(60));
    Build();
    // Installed after the build, so the slow answer and the polls concern only the shutdown that
    // follows.
    WatchShutdownCommand();
    DrainLog();
    const auto start = std::chrono::steady_clock::now();
    hub->shutDown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    const auto lines = DrainLog();
    EXPECT_TRUE(Logged(lines, "ShutDown Morb"));
    EXPECT_TRUE(Logged(lines, "ShutDown Brz"));
    EXPECT_TRUE(Logged(lines, "uCode shutdown done"));
    EXPECT_FALSE(Logged(lines, "uCode shutdown failed"));
    EXPECT_TRUE(information.ShutdownStarted());
    // 20 is the progress whose text is "uCode down", also expected on the screen below.
    EXPECT_EQ(information.ShutdownProgress(), 20);
    EXPECT_GE(seen82.load(), 1u);
    EXPECT_EQ(unlocked82.load(), 0u);
    const std::string screen = ScreenText();
    EXPECT_NE(screen.find("uCode shutdown ..."), std::string::npos) << screen;
    EXPECT_NE(screen.find("uCode down"), std::string::npos) << screen;
    EXPECT_NE(screen.find("uCode shutdown done"), std::string::npos) << screen;
    EXPECT_NE(screen.find("timeout:0:"), std::string::npos) << screen;
}

TEST_F(HubShutdown, MicrocodeThatNeverEndsTimesOut)
{
    // The hub gives up after 250 ms while the microcode would need 60 s, so only the limit can end
    // the wait.
    CGlb::ProcessSettings().MicrocodeShutdownLimitMs = 250;
    information.SetShutdownTime(std::chrono::seconds(60));
    Build();
    DrainLog();
    const auto start = std::chrono::steady_clock::now();
    hub->shutDown();
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the whole limit was waited, the upper one that the microcode's 60
    // s were not.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(5));
    const auto lines = DrainLog();
    EXPECT_TRUE(Logged(lines, "uCode shutdown failed (timeout)"));
    EXPECT_FALSE(Logged(lines, "uCode shutdown done"));
    EXPECT_NE(ScreenText().find("uCode shutdown failed (timeout)"), std::string::npos);
}

TEST_F(HubShutdown, TheRealTimeThreadSendsTheShutdownWhenAsked)
{
    information.SetShutdownTime(std::chrono::milliseconds(40));
    Build();
    WatchShutdownCommand();
    // Index 1 selects the command work of the field; 0 would run the blanking work. The work is
    // called on the test's own thread, so no genlock is needed.
    CProcessRT::S_NumIntr_i = 1;
    hub->m_ShutdownRequest_S16 = 1;
    hub->ProcessRT()->RTIntrWork(false);
    // The request goes from 1 to 2 when the work has sent the command, so one call is enough.
    EXPECT_EQ(hub->m_ShutdownRequest_S16.load(), 2);
    EXPECT_GE(seen82.load(), 1u);
    EXPECT_EQ(unlocked82.load(), 0u);
    // From then on every command work copies the progress.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (hub->ShutdownProgress() != 20 && std::chrono::steady_clock::now() < until) {
        // A finished command work moves the index on to the blanking work, so it is set back
        // before each call.
        CProcessRT::S_NumIntr_i = 1;
        hub->ProcessRT()->RTIntrWork(false);
        // Gives the simulated microcode time to get through its 40 ms. The loop ends at progress
        // 20 or after 5 s, and the check below tells which.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(hub->ShutdownProgress(), 20);
}

} // namespace

}  // namespace HubShutdownTestsCases
}  // namespace
