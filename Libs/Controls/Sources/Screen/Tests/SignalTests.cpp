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

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SignalTestsCases {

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
        // No drain thread: the fork happens while this process has one thread,
        // and the little the child writes fits in the terminal's buffer.
        int master = -1;
        int slave = -1;
        char name[128] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios before{};
        tcgetattr(slave, &before);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunChild(name, sig);
        }
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000))
            << "child did not end";
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        std::string out;
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 200) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_NE(out.find("child"), std::string::npos);
        EXPECT_NE(out.find("\x1b[0m\x1b[40m\x1b[37;1m\x1b[2J\x1b[1;1f\x1b[?25h"), std::string::npos)
            << "reset sequence after signal " << sig;
        termios after{};
        tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "cooked settings back after signal " << sig;
        EXPECT_NE(after.c_lflag & ICANON, 0u);
        close(master);
        close(slave);
    }
}

} // namespace

}  // namespace SignalTestsCases
}  // namespace
