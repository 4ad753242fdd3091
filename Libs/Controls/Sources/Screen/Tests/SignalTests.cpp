// A forked child owns a screen on a pseudo-terminal and is killed: the
// terminal gets the reset sequence and its settings back, and the child dies
// of the signal it got.
#include "PtyFixture.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

void RunChild(const std::string& slave, int sig)
{
    // The action before the screen is the default one, whatever the test
    // runner installed.
    signal(sig, SIG_DFL);
    CScreen screen;
    if (!screen.openScreen(slave.c_str(), false)) {
        _exit(3);
    }
    screen.say(1, 1, "child");
    raise(sig);
    _exit(4);
}

TEST(ScreenSignals, TerminalIsGivenBackBeforeTheSignalTakesEffect)
{
    for (int sig : {SIGTERM, SIGSEGV, SIGINT}) {
        Pty pty;
        const termios before = pty.SlaveSettings();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunChild(pty.slaveName, sig);
        }
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000))
            << "child did not end";
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        const std::string out = pty.Take();
        EXPECT_NE(out.find("child"), std::string::npos);
        EXPECT_NE(out.find("\x1b[0m\x1b[40m\x1b[37;1m\x1b[2J\x1b[1;1f\x1b[?25h"), std::string::npos)
            << "reset sequence after signal " << sig;
        const termios after = pty.SlaveSettings();
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "cooked settings back after signal " << sig;
        EXPECT_NE(after.c_lflag & ICANON, 0u);
    }
}

} // namespace
