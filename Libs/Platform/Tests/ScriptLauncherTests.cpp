/*
 * Runs real shell commands through the launcher and holds the results to one scheme: a command
 * that ends by itself gives its exit code, while -3 means refused, -4 timed out and -5 ended by a
 * signal. Most calls name their time-out and mode, so they do not depend on the process-wide
 * defaults, which one case changes and puts back. The last cases cover number files and the wait
 * helpers, the latter on a forked child.
 */
#include "ScriptLauncher.h"

#include <QrvTest/TempFolder.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ScriptLauncherTestsCases {

namespace {
using Mode = CScriptLauncher::ExecuteMode;
constexpr Mode kModes[] = {CScriptLauncher::EXECUTE_VFORK, CScriptLauncher::EXECUTE_POPEN,
                           CScriptLauncher::EXECUTE_POSIX_SPAWN};

// Running, not merely an unreaped zombie.
bool Alive(pid_t pid)
{
    // The line starts like "123 (sleep) S". Splitting at blanks finds the state only if the
    // command name has no blank in it, as with sleep.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    if (!(in >> id >> name >> state))
        return false;
    return state != "Z" && state != "X";
}
} // namespace

TEST(ScriptLauncher, NullCommandAndBadMode)
{
    for (Mode m : kModes)
        EXPECT_EQ(CScriptLauncher::Execute(static_cast<const char*>(nullptr), 1000u, m), -3);
    // The command true would give 0 if it ran, so -3 shows that the mode itself was refused.
    EXPECT_EQ(CScriptLauncher::Execute("true", 1000u, static_cast<Mode>(3)), -3);
}

TEST(ScriptLauncher, ExitCodeInEveryMode)
{
    for (Mode m : kModes) {
        // The result is the unpacked exit code: the raw wait status of exit 3 would be 768.
        EXPECT_EQ(CScriptLauncher::Execute("exit 3", 5000u, m), 3) << m;
        EXPECT_EQ(CScriptLauncher::Execute("true", 5000u, m), 0) << m;
    }
}

TEST(ScriptLauncher, CaptureByMode)
{
    char buf[256];
    ASSERT_EQ(CScriptLauncher::Execute(buf, sizeof buf, "echo out; echo err >&2", 5000u, CScriptLauncher::EXECUTE_POPEN), 0);
    EXPECT_NE(std::strstr(buf, "out"), nullptr);
    EXPECT_NE(std::strstr(buf, "err"), nullptr) << "popen joins standard error";

    ASSERT_EQ(CScriptLauncher::Execute(buf, sizeof buf, "echo out; echo err >&2", 5000u, CScriptLauncher::EXECUTE_VFORK), 0);
    EXPECT_STREQ(buf, "out\n") << "vfork captures standard output only";

    // The pause sets the two writes apart, so the exact comparison below does not hang on which
    // stream is read first.
    ASSERT_EQ(CScriptLauncher::Execute(buf, sizeof buf, "echo out; sleep 0.1; echo err >&2", 5000u,
                                       CScriptLauncher::EXECUTE_POSIX_SPAWN), 0);
    EXPECT_STREQ(buf, "out\nerr\n");
}

TEST(ScriptLauncher, OutputCutToBuffer)
{
    for (Mode m : kModes) {
        char buf[16];
        // With no zero byte left in the buffer, the length check below passes only if the launcher
        // writes the terminator itself.
        std::memset(buf, 'Z', sizeof buf);
        // The command prints 20 characters; 16 bytes hold 15 of them and the terminator, and the
        // cut does not change the exit code.
        EXPECT_EQ(CScriptLauncher::Execute(buf, sizeof buf, "printf 0123456789abcdefghij", 5000u, m), 0) << m;
        EXPECT_EQ(std::strlen(buf), 15u) << m;
        EXPECT_EQ(std::string(buf), "0123456789abcde");
    }
}

// A command that prints far more than any pipe holds still ends normally.
TEST(ScriptLauncher, ChattyCommandDoesNotBlock)
{
    for (Mode m : {CScriptLauncher::EXECUTE_POPEN, CScriptLauncher::EXECUTE_POSIX_SPAWN}) {
        char buf[64];
        // The buffer is full after 63 characters, yet the rest must still be drained, or the
        // writer would block on a full pipe and the call would end in -4.
        EXPECT_EQ(CScriptLauncher::Execute(buf, sizeof buf, "head -c 1000000 /dev/zero | tr '\\0' x; exit 4", 10000u, m), 4) << m;
        EXPECT_EQ(CScriptLauncher::Execute("head -c 1000000 /dev/zero | tr '\\0' x >&2; exit 5", 10000u, m), 5) << m;
    }
}

TEST(ScriptLauncher, OverlongCommandIsRefused)
{
    const std::string longPopen = "true " + std::string(260, 'x');
    EXPECT_EQ(CScriptLauncher::Execute(longPopen.c_str(), 1000u, CScriptLauncher::EXECUTE_POPEN), -3);
    const std::string longVfork = "true " + std::string(520, 'x');
    EXPECT_EQ(CScriptLauncher::Execute(longVfork.c_str(), 1000u, CScriptLauncher::EXECUTE_VFORK), -3);
    // A cut command would create this file; a refused one never does.
    const QrvTest::TempFolder dir("qrv-launch-");
    const std::string marker = dir.Path() + "/cut";
    // The shell's ":" ignores its arguments, so cutting the y's would leave a valid command with
    // the touch intact.
    const std::string cmd = "touch " + marker + " ; : " + std::string(300, 'y');
    EXPECT_EQ(CScriptLauncher::Execute(cmd.c_str(), 1000u, CScriptLauncher::EXECUTE_POPEN), -3);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // 245 characters still run in this mode, while the 265 above are refused.
    EXPECT_EQ(CScriptLauncher::Execute(("true " + std::string(240, 'x')).c_str(), 1000u, CScriptLauncher::EXECUTE_POPEN), 0);
}

TEST(ScriptLauncher, TimeoutStopsCommandAndItsChildren)
{
    const QrvTest::TempFolder dir("qrv-launch-");
    const std::string pidFile = dir.Path() + "/grandchild.pid";
    for (Mode m : kModes) {
        // A pid left by the previous mode must not pass for this one's.
        std::filesystem::remove(pidFile);
        // The background sleep is the shell's child and records its pid through $!; the second
        // sleep keeps the shell itself busy past the 200 ms limit.
        const std::string cmd = "sleep 30 & echo $! > " + pidFile + "; sleep 30";
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(CScriptLauncher::Execute(cmd.c_str(), 200u, m), -4) << m;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        std::ifstream in(pidFile);
        pid_t grandchild = 0;
        in >> grandchild;
        // A failed read leaves 0, which Alive would report as gone, so the check below would pass
        // without testing anything.
        ASSERT_GT(grandchild, 0);
        bool gone = false;
        // Polls for about a second at most, since a signalled process may take a moment to
        // disappear after Execute returns.
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !Alive(grandchild);
            if (!gone) usleep(10000);
        }
        EXPECT_TRUE(gone) << "mode " << m << ": the whole process group is stopped";
    }
}

TEST(ScriptLauncher, SignalledCommand)
{
    // $$ is the shell's own pid, so the shell dies by the signal and leaves no exit code to
    // report.
    EXPECT_EQ(CScriptLauncher::Execute("kill -TERM $$", 5000u, CScriptLauncher::EXECUTE_VFORK), -5);
    EXPECT_EQ(CScriptLauncher::Execute("kill -TERM $$", 5000u, CScriptLauncher::EXECUTE_POSIX_SPAWN), -5);
}

TEST(ScriptLauncher, Defaults)
{
    EXPECT_EQ(CScriptLauncher::GetDefaultTimeout(), 120000u);
    EXPECT_EQ(CScriptLauncher::GetDefaultExecuteMode(), CScriptLauncher::EXECUTE_POPEN);
    EXPECT_TRUE(CScriptLauncher::SetDefaultTimeout(150));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(CScriptLauncher::Execute("sleep 20"), -4) << "the default mode honours the time-out";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    CScriptLauncher::SetDefaultExecuteMode(CScriptLauncher::EXECUTE_POSIX_SPAWN);
    EXPECT_EQ(CScriptLauncher::GetDefaultExecuteMode(), CScriptLauncher::EXECUTE_POSIX_SPAWN);
    // The 150 ms default still applies here, so the command has to be a short one.
    EXPECT_EQ(CScriptLauncher::Execute("exit 7"), 7);
    // The defaults are static and outlive this case; later callers in the process would otherwise
    // inherit the short time-out.
    CScriptLauncher::SetDefaultExecuteMode(CScriptLauncher::EXECUTE_POPEN);
    CScriptLauncher::SetDefaultTimeout(120000);
}

TEST(ScriptLauncher, FileNumbersWithoutShell)
{
    const QrvTest::TempFolder folder("qrv-launch-");
    const std::string& dir = folder.Path();
    const std::string f = dir + "/value";
    // 4294967295 has the same 32 bits as -1: the file holds the signed text, and reading it back
    // restores the unsigned value.
    EXPECT_TRUE(CScriptLauncher::WriteU32ToFile(f.c_str(), 4294967295u));
    std::ifstream in(f);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "-1");
    unsigned int v = 0;
    EXPECT_TRUE(CScriptLauncher::ReadU32FromFile(f.c_str(), &v));
    EXPECT_EQ(v, 4294967295u);
    EXPECT_FALSE(CScriptLauncher::ReadU32FromFile((dir + "/missing").c_str(), &v));
    EXPECT_FALSE(CScriptLauncher::ReadU32FromFile(nullptr, &v));
    EXPECT_FALSE(CScriptLauncher::ReadU32FromFile(f.c_str(), nullptr));
    EXPECT_FALSE(CScriptLauncher::WriteU32ToFile(nullptr, 1));
    // A path with shell syntax is only ever a path.
    const std::string odd = dir + "/x; touch injected";
    // A shell would split this name at the semicolon and create "injected" in the working
    // directory, where the relative check below looks.
    EXPECT_TRUE(CScriptLauncher::WriteU32ToFile(odd.c_str(), 5));
    EXPECT_FALSE(std::filesystem::exists("injected"));
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_TRUE(CScriptLauncher::ReadU32FromFile(odd.c_str(), &v));
    EXPECT_EQ(v, 5u);
}

TEST(ScriptLauncher, WaitHelpers)
{
    int status = 0;
    EXPECT_EQ(WaitForPid(999999, &status, 10), -1);
    const pid_t child = fork();
    if (child == 0) {
        usleep(300000);
        // _exit skips the exit handlers and stream buffers copied from the test process, which a
        // plain exit would run and flush a second time.
        _exit(9);
    }
    // 20 ms fall well inside the child's 300 ms sleep, so 0 means still running; the longer wait
    // below then gets exit code 9.
    EXPECT_EQ(WaitForPid(child, &status, 20), 0);
    EXPECT_EQ(WaitForProcessCompletion(child, 5000), 9);
    // KillSubProcess never signals pid itself.
    EXPECT_EQ(KillSubProcess(getpid(), 0), 0);
}

}  // namespace ScriptLauncherTestsCases
}  // namespace
