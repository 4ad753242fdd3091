#include "CursesFixture.h"
#include "TestSupport.h"

#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/NCursesStreams.h"
#include "InstallerWizard/StartStep.h"
#include "InstallerWizard/Wizard.h"

#include <gtest/gtest.h>

#include <curses.h>
#include <getopt.h>
#include <term.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <optional>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace WizardTestsCases {

using namespace Qrv::Tavrolix::InstallerWizard;
using namespace InstallerTest;

namespace {

class PlainStep : public WizardStep {
public:
    using WizardStep::WizardStep;
    bool Run() override { return true; }
};

} // namespace

TEST_F(Curses, StepFrame)
{
    PlainStep step("Install Tavrolix", "<ENTER> to continue");
    EXPECT_EQ(step.Width(), 76);
    EXPECT_EQ(step.Height(), 23);
    step.CreateWindow();
    ASSERT_NE(step.FrameWindow(), nullptr);
    EXPECT_EQ(getbegy(step.FrameWindow()), 1);
    EXPECT_EQ(getbegx(step.FrameWindow()), 2);
    EXPECT_EQ(getmaxy(step.ContentWindow()), 20);
    EXPECT_EQ(Row(step.TitleWindow(), 0), std::string(30, ' ') + "Install Tavrolix" + std::string(30, ' '));
    EXPECT_EQ(Trim(Row(step.BottomWindow(), 1)), "<ENTER> to continue");
    EXPECT_EQ(mvwinch(step.BottomWindow(), 0, 5) & A_CHARTEXT, ACS_HLINE & A_CHARTEXT);

    step.SetBottomText("other text");
    EXPECT_EQ(Trim(Row(step.BottomWindow(), 1)), "other text");
    step.DestroyWindow();
    EXPECT_EQ(step.FrameWindow(), nullptr);
    EXPECT_EQ(step.ContentWindow(), nullptr);

    // Without a window the title is only stored; the next frame shows it.
    step.SetTitle("Versions");
    EXPECT_STREQ(step.GetTitle(), "Versions");
    step.CreateWindow();
    EXPECT_EQ(Trim(Row(step.TitleWindow(), 0)), std::string(34, ' ') + "Versions");
    step.DestroyWindow();
}

TEST_F(Curses, PrintInMiddle)
{
    struct Case {
        int row, col, width;
        const char* text;
        int expectedRow, expectedCol;
    };
    const Case cases[] = {
        {2, 0, 0, "abc", 2, 38},                    // width 0 stands for 80
        {3, 10, 20, "abcd", 3, 18},                  // centred in its width
        {4, 30, 10, "twenty characters!!!", 4, 25}, // longer than the width: starts left of the column
    };
    for (const auto& c : cases) {
        clear();
        WizardStep::PrintInMiddle(stdscr, c.row, c.col, c.width, c.text, 0);
        EXPECT_EQ(Row(stdscr, c.expectedRow, c.expectedCol, static_cast<int>(std::strlen(c.text))), c.text);
        EXPECT_EQ(Row(stdscr, c.expectedRow, c.expectedCol - 1, 1), " ");
    }
    // Row 0: the window's cursor row.
    clear();
    move(7, 3);
    WizardStep::PrintInMiddle(stdscr, 0, 0, 80, "here", 0);
    EXPECT_EQ(Row(stdscr, 7, 38, 4), "here");
    // Outside the window: nothing is written.
    WizardStep::PrintInMiddle(stdscr, 40, 0, 80, "lost", 0);
}

TEST_F(Curses, ProgressPopupDots)
{
    PlainStep step("Step", "");
    step.CreateWindow();
    step.ShowProgressPopup("Working", 5);
    ASSERT_NE(step.PopupWindow(), nullptr);
    EXPECT_EQ(getmaxx(step.PopupWindow()), 7 + 5 + 4);
    EXPECT_EQ(getbegy(step.PopupWindow()), 23 / 2);
    EXPECT_EQ(Row(step.PopupWindow(), 1, 2, 7), "Working");
    const char* expected[] = {".    ", "..   ", "...  ", ".... ", ".....", ".    "};
    for (const char* e : expected) {
        step.UpdateProgressPopup();
        EXPECT_EQ(Row(step.PopupWindow(), 1, 9, 5), e);
    }
    step.HideProgressPopup();
    EXPECT_EQ(step.PopupWindow(), nullptr);
    const int result = step.RunWithProgress("Busy", [] { return 42; });
    EXPECT_EQ(result, 42);
    step.DestroyWindow();
}

// What the output pane shows of texts said one below the other from
// column 3, the first one `gap` rows down: the last rows that fit, each
// text wrapped at the window's width less 6.
std::vector<std::string> ExpectedPane(const std::vector<std::string>& said, int gap, int width, int height)
{
    std::vector<std::string> rows(static_cast<size_t>(gap), "");
    for (const std::string& text : said) {
        for (const std::string& row : WizardStep::WrapText(text, width - 6)) {
            rows.push_back("   " + row);
        }
    }
    if (rows.size() > static_cast<size_t>(height)) {
        rows.erase(rows.begin(), rows.end() - height);
    }
    rows.resize(static_cast<size_t>(height));
    return rows;
}

// Lines of an install script's output: some take two or three rows.
std::vector<std::string> ScriptLines(int count)
{
    std::vector<std::string> said;
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i % 4 == 3) {
            for (int word = 0; word < 20; ++word) {
                line += " word" + std::to_string(word);
            }
        }
        said.push_back(line);
    }
    return said;
}

// Each said line is wrapped once and kept: the pane shows the latest rows,
// on the terminal too, and a resize wraps what is kept at the new width,
// which is always more than a screen of rows.
TEST_F(Curses, SaidLinesScrollAndAResizeWrapsThemAgain)
{
    const auto shows = [](Window* content, const std::vector<std::string>& expected, int screenRow, int screenCol) {
        for (int y = 0; y < getmaxy(content); ++y) {
            EXPECT_EQ(Trim(Row(content, y)), expected[static_cast<size_t>(y)]) << "row " << y;
            EXPECT_EQ(Trim(Row(curscr, screenRow + y, screenCol, getmaxx(content))), expected[static_cast<size_t>(y)])
                << "terminal row " << screenRow + y;
        }
    };
    for (const int count : {7, 60, 2500}) {
        SCOPED_TRACE(std::to_string(count) + " lines");
        PlainStep step("Install package", "");
        step.CreateWindow();
        const std::vector<std::string> said = ScriptLines(count);
        for (int i = 0; i < count; ++i) {
            step.Say(said[static_cast<size_t>(i)], i == 0 ? 1 : 0);
            if (i % 100 == 0) {
                wrefresh(step.ContentWindow());
            }
        }
        wrefresh(step.ContentWindow());
        shows(step.ContentWindow(), ExpectedPane(said, 1, 76, 20), 2, 2);
        for (const auto& [rows, cols] : {std::pair {40, 120}, std::pair {25, 80}}) {
            SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
            resizeterm(rows, cols);
            step.Relayout();
            ASSERT_NE(step.ContentWindow(), nullptr);
            ASSERT_EQ(getmaxx(step.ContentWindow()), cols - 4);
            shows(step.ContentWindow(), ExpectedPane(said, 1, cols - 4, rows - 5), 2, 2);
        }
        step.DestroyWindow();
    }
}

// Below 80 x 24 the step is covered by the line the program starts with,
// whether the size changes while it waits for a key or works under its
// pop-up; what it says meanwhile is kept, keys are not taken, and a
// terminal large enough again shows the step whole.
TEST_F(Curses, ATooSmallTerminalIsCoveredUntilItIsLargeAgain)
{
    const auto terminal = [] {
        std::string text;
        for (int y = 0; y < LINES; ++y) {
            text += Trim(Row(curscr, y, 0, COLS)) + "\n";
        }
        return text;
    };
    PlainStep step("Install package", "");
    step.CreateWindow();
    step.Say("before the resize");
    step.ShowProgressPopup("Installation in progress", 5);
    wrefresh(step.ContentWindow());

    // While it works: followed at the pop-up's next dot.
    resizeterm(20, 70);
    step.UpdateProgressPopup();
    EXPECT_TRUE(step.Covered());
    std::string screen = terminal();
    EXPECT_EQ(screen.rfind("setupwizard needs a terminal of at least 80 x 24 characters; this one\nis 70 x 20.\n", 0), 0U)
        << screen;
    EXPECT_EQ(screen.find("before the resize"), std::string::npos) << screen;
    step.Say("said while covered");
    wrefresh(step.ContentWindow());
    step.UpdateProgressPopup();
    screen = terminal();
    EXPECT_EQ(screen.find("said while covered"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Installation in progress"), std::string::npos) << screen;
    resizeterm(25, 80);
    step.UpdateProgressPopup();
    EXPECT_FALSE(step.Covered());
    screen = terminal();
    for (const char* text : {"Install package", "before the resize", "said while covered", "Installation in progress"}) {
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    EXPECT_EQ(screen.find("needs a terminal"), std::string::npos) << screen;
    step.HideProgressPopup();

    // While it waits for a key: the keys typed under the notice are not
    // the step's (the input then ends).
    resizeterm(22, 90);
    LastKeys("y\n");
    EXPECT_EQ(step.ReadKey(), ERR);
    EXPECT_TRUE(step.Covered());
    EXPECT_EQ(terminal().rfind("setupwizard needs a terminal of at least 80 x 24 characters; this one is 90 x 22.\n", 0), 0U)
        << terminal();
    resizeterm(24, 80);
    EXPECT_EQ(step.ReadKey(), ERR);
    EXPECT_FALSE(step.Covered());
    EXPECT_NE(terminal().find("said while covered"), std::string::npos) << terminal();
    step.DestroyWindow();
}

TEST_F(Curses, OutputStreams)
{
    Window* win = newwin(5, 20, 0, 0);
    {
        NCursesOutputStream out(win);
        out << "hello " << 42;
        EXPECT_EQ(Trim(Row(win, 0)), "hello 42");
    }
    std::ostringstream plain;
    {
        NCursesRedirectStream redirect(win, plain, A_BOLD);
        plain << "into window";
        plain.flush();
        EXPECT_EQ(Trim(Row(win, 0)), "into window");
        EXPECT_TRUE(mvwinch(win, 0, 0) & A_BOLD);
        EXPECT_EQ(plain.str(), "");
    }
    plain << "back";
    EXPECT_EQ(plain.str(), "back");
    delwin(win);
}

TEST_F(Curses, InstallMenuEntriesAndKeys)
{
    TempDir tmp; // the installer log goes to the working directory
    InstallWizard::CloseLog();
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Path());
    set_escdelay(25);
    const char* down = tigetstr(const_cast<char*>("kcud1"));
    ASSERT_NE(down, nullptr);
    ASSERT_NE(down, reinterpret_cast<char*>(-1));
    {
        StartStep step;
        step.SetMaintenance(false);
        // Eight entries: '9' is ignored, '8' is "Shutdown".
        Keys("98");
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::Shutdown);

        // Ten entries with the maintenance tools and the BIOS entry; the
        // tenth is reached with the arrow keys and Enter.
        step.SetMaintenanceTools(true);
        step.SetBiosAvailable(true);
        std::string keys;
        for (int i = 0; i < 9; ++i) {
            keys += down;
        }
        Keys(keys + "\n");
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::Shutdown);

        // The menu reopens on the entry chosen last.
        Keys("\n");
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::Shutdown);

        // "Versions" opens the sub-menu; Escape leaves it with no action.
        Keys("3\x1b");
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::NoAction);
        Keys("32");
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::DeleteAllUnusedVersions);
    }
    std::filesystem::current_path(old);
    const std::string log = tmp.Read("installer.log");
    EXPECT_NE(log.find("\t|\t0\t|\tLog created!\n"), std::string::npos);
    EXPECT_NE(log.find("\t|\t0\t|\tStartStep selected item: 6\n"), std::string::npos);
}

TEST_F(Curses, CountdownStartsTheCurrentVersionUnlessAKeyStopsIt)
{
    using namespace std::chrono_literals;
    TempDir tmp;
    ScopedEnv root("QRV_ROOT", tmp.Path());
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Path());
    {
        // No key: the seven seconds of a fast clock run out.
        StartStep step;
        step.SetMaintenance(true);
        step.SetCountdown(true);
        step.SetCountdownSecond(1ms);
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::StartCurrentVersion);
    }
    {
        // A key stops it for good: the next choice comes long after the
        // countdown would have ended, and it is the one taken.
        StartStep step;
        step.SetMaintenance(true);
        step.SetCountdown(true);
        step.SetCountdownSecond(1ms);
        Keys(Down());
        std::thread later([this] {
            std::this_thread::sleep_for(100ms);
            const char exitToShell = '4';
            EXPECT_EQ(::write(keys_[1], &exitToShell, 1), 1);
        });
        EXPECT_TRUE(step.Run());
        later.join();
        EXPECT_EQ(step.GetAction(), StartStep::ExitToShell);
    }
    {
        // Under the size line of a terminal too small a key stops it too,
        // and chooses nothing; the input then ends.
        resizeterm(20, 70);
        StartStep step;
        step.SetMaintenance(true);
        step.SetCountdown(true);
        step.SetCountdownSecond(1ms);
        LastKeys("4");
        EXPECT_FALSE(step.Run());
        EXPECT_EQ(step.GetAction(), StartStep::NoAction);
        resizeterm(25, 80);
    }
    std::filesystem::current_path(old);
}

TEST_F(Curses, StartMenuFailsWhenKeysCannotBeRead)
{
    TempDir tmp;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Path());
    ::close(keys_[1]);
    keys_[1] = -1;
    StartStep step;
    step.SetMaintenance(false);
    EXPECT_FALSE(step.Run());
    EXPECT_EQ(step.GetAction(), StartStep::NoAction);
    std::filesystem::current_path(old);
}

TEST(InstallWizard, BootSourceAndPaths)
{
    TempDir root;
    ScopedEnv env("QRV_ROOT", root.Path());
    struct Case {
        const char* cmdline;
        bool disk;
        bool key;
    };
    const Case cases[] = {
        {"BOOT_IMAGE=/Versions/15.02.01.4567/boot/vmlinuz ro", true, false},
        {"BOOT_IMAGE=/Versions", true, false},
        {"BOOT_IMAGE=/boot/vmlinuz ro", false, true},
        {"BOOT_IMAGE=/versions/x", false, true},
        {"ro BOOT_IMAGE=/Versions/x", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        root.Write("proc/cmdline", std::string(c.cmdline) + "\n");
        EXPECT_EQ(InstallWizard::IsRunningFromDisk(), c.disk) << c.cmdline;
        EXPECT_EQ(InstallWizard::IsRunningFromUsbKey(), c.key) << c.cmdline;
        if (c.disk) {
            EXPECT_STREQ(InstallWizard::GetDataPath(), "/mnt/APPS/const/maintenance/");
            EXPECT_STREQ(InstallWizard::GetExePath(), "/mnt/SYS/Versions/current/apps/code/");
            EXPECT_STREQ(InstallWizard::GetUcodeZoltPath(), "/mnt/APPS/const/zolt/");
        } else {
            EXPECT_STREQ(InstallWizard::GetDataPath(), "/mnt/USB/data/");
            EXPECT_STREQ(InstallWizard::GetExePath(), "/mnt/USB/");
            EXPECT_STREQ(InstallWizard::GetUcodeZoltPath(), "/mnt/USB/data/zolt/");
        }
    }
    utsname name {};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(std::string(InstallWizard::GetDriversPath()), std::string("/lib/modules/") + name.release + "/extra/");
}

TEST(InstallWizard, CommandLineOptions)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<bool> maintenance;
        bool timer;
        bool revisions;
        std::string message;
    };
    const Case cases[] = {
        {{}, std::nullopt, false, false, ""},
        {{"-m", "-i"}, false, false, false, ""},
        {{"-i", "-m"}, true, false, false, ""},
        {{"--maintenance", "--timer", "--show-revisions"}, true, true, true, ""},
        {{"-e", "Call support: 555"}, std::nullopt, false, false, "Call support: 555"},
        {{"--message=two words", "-x", "-r"}, std::nullopt, false, true, "two words"},
        {{"-tri"}, false, true, true, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> storage = {"setupwizard"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& s : storage) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        opterr = 0;
        const WizardOptions o = InstallWizard::ParseOptions(static_cast<int>(storage.size()), argv.data());
        opterr = 1;
        EXPECT_EQ(o.maintenance, c.maintenance) << storage.size();
        EXPECT_EQ(o.timer, c.timer);
        EXPECT_EQ(o.showRevisions, c.revisions);
        EXPECT_EQ(o.message, c.message);
    }
}

// A number typed in the start menu: with ten entries "1" waits for a
// second digit or <ENTER>.
TEST(StartMenu, TypedEntryNumbers)
{
    using Qrv::Tavrolix::InstallerWizard::StartStep;
    const struct {
        const char* keys;
        int count;
        int chosen; // after the last key; 0: none
    } cases[] = {
        {"3", 8, 3}, {"1", 8, 1}, {"9", 8, 0}, {"0", 8, 0},
        {"1", 10, 0}, {"10", 10, 10}, {"1\n", 10, 1}, {"11", 10, 0}, {"2", 10, 2}, {"1x", 10, 0},
        {"12", 12, 12}, {"13", 12, 0},
    };
    for (const auto& c : cases) {
        int pending = -1;
        int chosen = 0;
        for (const char* k = c.keys; *k != '\0'; ++k) {
            chosen = StartStep::TypedEntryNumber(pending, *k, c.count);
        }
        EXPECT_EQ(chosen, c.chosen) << c.keys << " of " << c.count;
    }
}

// Texts said on the screens: wrapped between words at the window's edge,
// never cut inside one.
TEST(ScreenTexts, WrappedBetweenWords)
{
    using Qrv::Tavrolix::InstallerWizard::WizardStep;
    const struct {
        std::string text;
        int width;
        std::vector<std::string> wrapped;
    } cases[] = {
        {"The disk can only be formatted when the server was started from the USB key.", 70,
         {"The disk can only be formatted when the server was started from the", "USB key."}},
        {"short", 70, {"short"}},
        {"", 10, {""}},
        {"  two  spaces  ", 20, {"two spaces"}},
        {"abcdefghij klm", 4, {"abcd", "efgh", "ij", "klm"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WizardStep::WrapText(c.text, c.width), c.wrapped) << c.text;
    }
}


// libparted runs its helper commands through system(): an interrupt that is
// pending while one runs stays pending (the C library's system() would set
// SIGINT to ignored meanwhile, which discards it), and the command's status
// comes back as the C library gives it.
TEST(InstallWizard, AnInterruptPendingAcrossASystemCommandIsKept)
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigset_t old;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &interrupt, &old), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    const int status = std::system("exit 3");
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(std::system(nullptr), 0);
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(sigpending(&pending), 0);
    const bool kept = sigismember(&pending, SIGINT) == 1;
    EXPECT_TRUE(kept);
    if (kept) {
        int taken = 0;
        EXPECT_EQ(sigwait(&interrupt, &taken), 0);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace WizardTestsCases
}  // namespace
