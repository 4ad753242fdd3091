// The Linux-console operations through the seam, with a fake console over a
// pseudo-terminal and a fake /proc under the file root: medium-raw keyboard
// and its restore, lock flags and keymap, the processes of the console
// stopped and continued, and the console contents saved to a private file
// and written back.
#include "LinuxConsole.h"
#include "PtyFixture.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConsoleSeamTestsCases {

namespace {

class FakeConsole : public ILinuxConsole {
public:
    bool GetKeyboardMode(int, int& m) override
    {
        m = mode;
        return true;
    }
    bool SetKeyboardMode(int, int m) override
    {
        modes.push_back(m);
        mode = m;
        return true;
    }
    bool GetLockFlags(int, unsigned char& f) override
    {
        f = 2; // Num Lock on
        return true;
    }
    bool SetLockFlags(int, unsigned char f) override
    {
        leds.push_back(f);
        return true;
    }
    bool GetKeymapEntry(int, int table, int key, unsigned short& value) override
    {
        if (key != 30) {
            return false;
        }
        value = table == 1 ? 0xFB41 : 0xFB61;
        return true;
    }
    bool HasConsoleMemory(const char*) override { return true; }
    int OpenConsoleMemory() override { return open(memoryPath.c_str(), O_RDWR); }
    void StopProcess(int pid) override { stopped.push_back(pid); }
    void ContinueProcess(int pid) override { continued.push_back(pid); }

    int mode = 3; // K_UNICODE
    std::vector<int> modes;
    std::vector<unsigned char> leds;
    std::vector<int> stopped;
    std::vector<int> continued;
    std::string memoryPath;
};

class ConsoleSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        setenv("QRV_ROOT", root.c_str(), 1);
        // Two processes on the pty, one elsewhere, one entry that is no process.
        Link("/proc/4242/fd", pty.slaveName);
        Link("/proc/4343/fd", pty.slaveName);
        Link("/proc/4444/fd", "/dev/pts/elsewhere");
        ASSERT_EQ(mkdir((root + "/proc/self").c_str(), 0755), 0);
        mkdir((root + "/tmp").c_str(), 0755);
        // Console memory: a 4-byte header and 2,000 cells.
        console.memoryPath = root + "/vcsa";
        std::ofstream(console.memoryPath, std::ios::binary) << std::string(4004, 'M');
        screen.setConsole(&console);
    }
    void TearDown() override
    {
        screen.closeScreen();
        unsetenv("QRV_ROOT");
    }
    void Link(const std::string& dir, const std::string& target)
    {
        ASSERT_EQ(std::system(("mkdir -p " + root + dir).c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), (root + dir + "/0").c_str()), 0);
    }
    std::string Memory()
    {
        std::ifstream in(console.memoryPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QrvTest::TempFolder rootFolder{"qrv-console-"};
    Pty pty;
    FakeConsole console;
    CScreen screen;
    std::string root;
};

TEST_F(ConsoleSeam, ProcessesOfATerminal)
{
    auto pids = screen.getProcessesOnTerminal(pty.slaveName.c_str());
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<int>{4242, 4343}));
    EXPECT_EQ(screen.getTerminalByPid(4444), "/dev/pts/elsewhere");
    EXPECT_EQ(screen.getTerminalByPid(1), "");
    EXPECT_TRUE(CScreen::isLocalTerminal("/dev/tty1"));
    EXPECT_FALSE(CScreen::isLocalTerminal("/dev/tty2"));
}

TEST_F(ConsoleSeam, TakeoverAndGiveBack)
{
    ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), true));
    EXPECT_TRUE(screen.rawKeyboard());
    EXPECT_EQ(console.modes, (std::vector<int>{ConsoleMediumRawMode}));
    std::vector<int> stopped = console.stopped;
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<int>{4242, 4343}));

    // The contents were saved to a private file.
    const std::string backup = screen.backupScreenPath();
    struct stat st {};
    ASSERT_EQ(lstat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 4004);

    // Medium-raw events: Shift, a, Shift released, Caps Lock, keypad 7 (Num Lock on).
    pty.Type(std::string("\x2a\x1e\xaa\x3a\x47", 5));
    std::vector<unsigned> keys;
    ASSERT_TRUE(WaitFor([&] {
        while (unsigned k = screen.getch(false)) {
            keys.push_back(k);
        }
        return keys.size() >= 2;
    }));
    EXPECT_EQ(keys, (std::vector<unsigned>{0x41, '7'}));
    EXPECT_EQ(console.leds, (std::vector<unsigned char>{6}));

    // The console is changed while the screen owns it; closing writes the
    // saved contents back, continues the processes and restores the mode.
    std::ofstream(console.memoryPath, std::ios::binary | std::ios::in) << "XXXX";
    screen.closeScreen();
    EXPECT_EQ(console.modes, (std::vector<int>{ConsoleMediumRawMode, 3}));
    EXPECT_EQ(console.continued.size(), 2u);
    EXPECT_EQ(Memory(), std::string(4004, 'M'));
    EXPECT_NE(lstat(backup.c_str(), &st), 0) << "backup removed";
}

TEST_F(ConsoleSeam, BackupNeverFollowsALink)
{
    const std::string victim = root + "/victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(symlink(victim.c_str(), screen.backupScreenPath().c_str()), 0);
    ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), true));
    std::ifstream in(victim);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
    struct stat st {};
    ASSERT_EQ(lstat(screen.backupScreenPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was replaced by a file of our own";
}

} // namespace

}  // namespace ConsoleSeamTestsCases
}  // namespace
