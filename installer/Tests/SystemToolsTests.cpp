/*
 * Checks the tool layer by running it: shell quoting, command splitting, launching and waiting,
 * switching user ids, time arithmetic, and reading paths and settings. Cases that depend on real
 * process behaviour use RealSystemRunner and start actual programs. Cases about what would be
 * launched put a RecordingRunner in force through ScopedRunner, call SystemTools, then read the
 * recorded calls. Kernel text is read from a temporary folder named by QRV_ROOT, and id changes
 * happen in forked children, so neither touches the test process's own state.
 */
#include "TestSupport.h"

#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>

#include <memory>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SystemToolsTestsCases {

using namespace Qrv::ZoltLinuxTools;
using namespace InstallerTest;

namespace {

// A pid of 0 or below is skipped because waitpid would take it as a process group or as any child,
// and could collect a child that another check still needs.
void Reap(int pid)
{
    if (pid > 0) {
        int st = 0;
        ::waitpid(pid, &st, 0);
    }
}

} // namespace

// The shell itself is the judge: each word is quoted, parsed by a real /bin/sh and printed back,
// so a quoting slip shows as changed output or a failed command.
TEST(ShellQuote, HostileWordsReachTheProgramUnchanged)
{
    // Together the words cover quotes, substitution, variables, separators, globs, whitespace and
    // a leading dash. "-n" comes after the format, so printf prints it as data.
    const std::vector<std::string> words = {
        "",
        "plain",
        "with space",
        "it's",
        "''",
        "$(touch /tmp/qrv-pwned)",
        "`id`",
        "$HOME and ${PATH}",
        "line1\nline2",
        "back\\slash",
        "semi;colon && pipe | amp &",
        "\"double\"",
        "-n",
        "*?[a-z]",
        "\t tab",
    };
    RealSystemRunner real;
    for (const auto& w : words) {
        std::ostringstream out;
        // The %s format adds no newline and interprets no escapes in the word, so the output can
        // be compared byte for byte.
        const std::string script = "printf %s " + ShellQuote(w);
        ASSERT_TRUE(real.Run({"/bin/sh", "-c", script}, out, false)) << w;
        EXPECT_EQ(out.str(), w);
    }
}

TEST(SystemTools, SplitsBackgroundCommandText)
{
    struct Case {
        const char* text;
        CommandLine expected;
    };
    // Every single space ends a word, so the two spaces before c leave an empty argument between
    // "a b" and c, and a leading space gives an empty first word. Quotes group text and vanish,
    // even inside a word: x""y becomes xy. Empty and null text both give no words at all.
    const std::vector<Case> cases = {
        {"/bin/echo \"a b\"  c", {"/bin/echo", "a b", "", "c"}},
        {"", {}},
        {nullptr, {}},
        {"/sbin/reboot -d 5", {"/sbin/reboot", "-d", "5"}},
        {"x\"\"y", {"xy"}},
        {" lead", {"", "lead"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemTools::SplitCommandLine(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(SystemTools, RunsCommandsThroughTheInstalledRunner)
{
    auto rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope(rec);
    // Only udevadm has a handler; the other programs below take the recorder's default, which is
    // success with no output.
    rec->On("udevadm", [](const CommandLine&, std::ostream& out) {
        out << "ID_BUS=ata\n";
        return true;
    });
    std::ostringstream out;
    EXPECT_TRUE(SystemTools::ExecuteCommand({"udevadm", "info"}, out, true));
    EXPECT_EQ(out.str(), "ID_BUS=ata\n");
    // A text goes to /bin/sh -c whole, so that the shell handles the redirection.
    EXPECT_TRUE(SystemTools::ExecuteCommand("halt 2>&1", out, true));
    const std::string text = "echo x";
    EXPECT_TRUE(SystemTools::ExecuteCommand(text.c_str(), out));
    // A braced list of one word is an argument vector, not a shell text.
    EXPECT_TRUE(SystemTools::ExecuteCommand({"halt"}, out, true));
    const auto calls = rec->Calls();
    // An assertion, because the lines below index four calls and must not run on a shorter list.
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_TRUE(calls[0].asRoot);
    EXPECT_EQ(calls[1].argv, (CommandLine {"/bin/sh", "-c", "halt 2>&1"}));
    EXPECT_EQ(calls[2].argv, (CommandLine {"/bin/sh", "-c", "echo x"}));
    // The form without a third argument does not ask for root.
    EXPECT_FALSE(calls[2].asRoot);
    EXPECT_EQ(calls[3].argv, (CommandLine {"halt"}));
}

TEST(SystemTools, RebootGoesThroughTheRunner)
{
    auto rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope(rec);
    EXPECT_TRUE(SystemTools::Reboot());
    // The delayed form starts a background command and hands back what Start returned; the
    // recorder's Start returns -1.
    EXPECT_EQ(SystemTools::Reboot(5), -1);
    const auto calls = rec->Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].kind, "reboot");
    EXPECT_EQ(calls[1].kind, "start");
    EXPECT_EQ(calls[1].argv, (CommandLine {"/sbin/reboot", "-d", "5"}));
    EXPECT_TRUE(calls[1].asRoot);
}

TEST(SystemTools, CommandOutputIsCopiedWholeIncludingByteFF)
{
    RealSystemRunner real;
    std::ostringstream out;
    // printf turns the octal escapes into bytes 0xFF and 0x00. The first equals EOF once narrowed
    // to a signed char, and the second ends a C string, so a copy that stops at either would lose
    // the tail.
    EXPECT_TRUE(real.Run({"printf", "a\\377b\\000c"}, out, false));
    // The literal is split because \xff directly followed by b would read as one longer hex
    // escape. The length 5 keeps the bytes after the embedded null.
    EXPECT_EQ(out.str(), std::string("a\xff" "b\0c", 5));
    std::ostringstream err;
    // Error output lands in the same stream, and an exit code other than 0 makes Run return false.
    EXPECT_FALSE(real.Run({"sh", "-c", "echo oops >&2; exit 3"}, err, false));
    EXPECT_EQ(err.str(), "oops\n");
    EXPECT_FALSE(real.Run({"/nonexistent/program"}, err, false));
}

TEST(SystemTools, BackgroundCommandsAndTheirStatus)
{
    ScopedRunner scope(std::make_shared<RealSystemRunner>());
    unsigned long status = 99;
    // Neither 0 nor a negative number is a child's pid, so both forms of the wait must return
    // false.
    EXPECT_FALSE(SystemTools::WaitEndBackgroundCommand(0, status));
    EXPECT_FALSE(SystemTools::WaitEndBackgroundCommand(-4, 10, status));

    struct Case {
        const char* text;
        unsigned long status;
    };
    // An empty text or a missing program still yields a valid pid; the failure appears only as the
    // child's status 1. Exit code 7 shows that the status is passed on and not reduced to success
    // or failure.
    for (const Case c : {Case {"/bin/true", 0}, Case {"/bin/false", 1}, Case {"", 1}, Case {"/no/such/tool", 1},
                         Case {"/bin/sh -c \"exit 7\"", 7}}) {
        const int pid = SystemTools::ExecuteBackgroundCommand(c.text);
        ASSERT_GT(pid, 0);
        // 99 matches no expected status, so a wait that leaves the variable unset cannot pass.
        status = 99;
        EXPECT_TRUE(SystemTools::WaitEndBackgroundCommand(pid, 5000, status)) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
        // Not reaped by the wait: the untimed form sees the same child.
        status = 99;
        EXPECT_TRUE(SystemTools::WaitEndBackgroundCommand(pid, status));
        EXPECT_EQ(status, c.status);
        // The child is collected only after both waits have looked at it; earlier, the second wait
        // would have nothing to see.
        Reap(pid);
    }

    const int sleeper = SystemTools::ExecuteBackgroundCommand("/bin/sleep 5");
    ASSERT_GT(sleeper, 0);
    // The child sleeps for five seconds, so this short limit runs out first and the wait returns
    // false with the child still alive.
    EXPECT_FALSE(SystemTools::WaitEndBackgroundCommand(sleeper, 100, status));
    ::kill(sleeper, SIGKILL);
    EXPECT_TRUE(SystemTools::WaitEndBackgroundCommand(sleeper, 5000, status));
    // For a child ended by a signal, the status is the signal number, here 9.
    EXPECT_EQ(status, static_cast<unsigned long>(SIGKILL));
    Reap(sleeper);
}

namespace {
// Filled by the reporter inside a forked child. Each child writes to its own copy of the memory,
// so the parent's string stays empty.
std::string reportedFailure;
}

TEST(RootScope, RestoresExactlyTheSavedIdsAndReportsAFailure)
{
    // Only a privileged process may set its three user ids to arbitrary values.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: the child starts with distinct real, effective and saved ids";
    }
    // Each case runs in a child that sets its ids first; the exit code tells
    // which check failed.
    const struct {
        // The first row is already root by effective id; in the second, root can be regained only
        // from the saved id. All three ids differ in each row, so restoring just one of them would
        // be noticed.
        uid_t real, effective, saved;
        bool dropInside; // something inside the scope gives up root
    } cases[] = {
        {1001, 0, 1002, false},
        {1001, 1003, 0, false},
        {1001, 0, 1002, true},
    };
    // User ids belong to the whole process, so each row gets its own child and the test process
    // keeps root for the next fork.
    for (const auto& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            reportedFailure.clear();
            Qrv::ZoltLinuxTools::SetFailureReporter([](const char* text) { reportedFailure = text; });
            if (::setresuid(c.real, c.effective, c.saved) != 0) {
                ::_exit(10);
            }
            bool restored = false;
            {
                Qrv::ZoltLinuxTools::RootScope root;
                // Starting at 1 keeps a failed getresuid from looking like root.
                uid_t r = 1, e = 1, s = 1;
                ::getresuid(&r, &e, &s);
                if (!root.Ok() || e != 0) {
                    ::_exit(11);
                }
                // With all three ids at 1005 the process has no way back to the saved ones, so
                // Restore has to fail.
                if (c.dropInside && ::setresuid(1005, 1005, 1005) != 0) {
                    ::_exit(12);
                }
                // Called by hand, before the destructor, because the result is needed after the
                // scope closes.
                restored = root.Restore();
            }
            uid_t r = 0, e = 0, s = 0;
            ::getresuid(&r, &e, &s);
            // Comparing rfind at position 0 with 0 tests for a prefix. The child leaves through
            // _exit, which skips the exit handlers and static destructors inherited from the test
            // program.
            if (c.dropInside) {
                ::_exit(!restored && reportedFailure.rfind("Error restoring user right", 0) == 0 ? 0 : 13);
            }
            ::_exit(restored && r == c.real && e == c.effective && s == c.saved && reportedFailure.empty() ? 0 : 14);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so that is ruled out before the code is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.real << " " << c.effective << " " << c.saved;
    }
}

TEST(SystemTools, TimespecArithmetic)
{
    timespec r {};
    // 1.2 s less 0.5 s: the nanoseconds would go below zero, so one second is borrowed, giving
    // 1200000000 - 500000000 = 700000000 and 0 seconds.
    EXPECT_TRUE(SubTimseSpec({1, 200000000}, {0, 500000000}, r));
    EXPECT_EQ(r.tv_sec, 0);
    EXPECT_EQ(r.tv_nsec, 700000000);
    // A negative result returns false, and its nanoseconds stay positive: -0.7 s is held as -1 s
    // plus 300000000 ns.
    EXPECT_FALSE(SubTimseSpec({0, 500000000}, {1, 200000000}, r));
    EXPECT_EQ(r.tv_sec, -1);
    EXPECT_EQ(r.tv_nsec, 300000000);
    // 600000000 + 700000000 passes one second, so 1 is carried: 1 + 2 + 1 = 4 seconds and
    // 300000000 ns.
    const timespec s = AddTimseSpec({1, 600000000}, {2, 700000000});
    EXPECT_EQ(s.tv_sec, 4);
    EXPECT_EQ(s.tv_nsec, 300000000);
}

TEST(SystemTools, KernelCommandLineKeepsLastTextWhenUnreadable)
{
    TempDir root;
    ScopedEnv env("QRV_ROOT", root.Path());
    root.Write("proc/cmdline", "BOOT_IMAGE=/Versions/15.02.01.4567/boot/vmlinuz ro quiet\nsecond line\n");
    // Only the first line counts, without its newline. This call must come before the removal, as
    // it supplies the text that the second call falls back on.
    EXPECT_STREQ(SystemTools::GetKernelCommandLine(), "BOOT_IMAGE=/Versions/15.02.01.4567/boot/vmlinuz ro quiet");
    std::remove((root / "proc/cmdline").c_str());
    EXPECT_STREQ(SystemTools::GetKernelCommandLine(), "BOOT_IMAGE=/Versions/15.02.01.4567/boot/vmlinuz ro quiet");
}

TEST(SystemTools, RamSizeIsInBytesAndWide)
{
    struct sysinfo info {};
    ASSERT_EQ(::sysinfo(&info), 0);
    // The kernel counts memory in units of mem_unit bytes; widening before the multiplication
    // keeps the product from overflowing a narrower type.
    const int64_t expected = static_cast<int64_t>(info.totalram) * info.mem_unit;
    EXPECT_EQ(SystemTools::GetRamTotalSize(), expected);
    // Any machine that builds this has well above 2 GiB.
    EXPECT_GT(SystemTools::GetRamTotalSize(), int64_t {1} << 31);
}

TEST(SystemTools, ProcessListIsAppended)
{
    std::vector<std::string> names = {"a", "b", "c"};
    const int n = SystemTools::GetProcessList(names);
    // The return value is the length of the whole list, including the three names already in it,
    // not the number added.
    EXPECT_EQ(n, static_cast<int>(names.size()));
    EXPECT_GT(n, 3);
    // The running test program has to find itself, so this depends on the binary being called
    // InstallerTests.
    EXPECT_NE(std::find(names.begin(), names.end(), "InstallerTests"), names.end());
}

TEST(InstallerSettings, RootedPathsAndDeviceLists)
{
    struct Case {
        const char* root; // null: unset
        const char* path;
        const char* expected;
    };
    // An unset or empty root leaves the path alone, trailing slashes of the root are dropped so
    // that "/" becomes nothing, and a relative path is not moved under the root.
    const Case cases[] = {
        {nullptr, "/proc/cmdline", "/proc/cmdline"},
        {"", "/proc/cmdline", "/proc/cmdline"},
        {"/tmp/r", "/proc/cmdline", "/tmp/r/proc/cmdline"},
        {"/tmp/r//", "/mnt/USB", "/tmp/r/mnt/USB"},
        {"/", "/mnt/USB", "/mnt/USB"},
        {"/tmp/r", "installer.log", "installer.log"},
    };
    for (const auto& c : cases) {
        // Held by pointer so that a null row creates no override; the destructor puts the old
        // value back before the next row.
        std::unique_ptr<ScopedEnv> env;
        if (c.root != nullptr) {
            env = std::make_unique<ScopedEnv>("QRV_ROOT", c.root);
        }
        EXPECT_EQ(RootedPath(c.path), c.expected) << (c.root ? c.root : "(unset)") << " " << c.path;
    }
    // The empty items between the double colon and after the last one are dropped.
    EXPECT_EQ(InstallerSettings::ParseDeviceList("/dev/sda:/tmp/a.img::/dev/nvme0n1:"),
              (std::vector<std::string> {"/dev/sda", "/tmp/a.img", "/dev/nvme0n1"}));
    EXPECT_TRUE(InstallerSettings::ParseDeviceList("").empty());
    EXPECT_EQ(InstallerSettings::ParseDeviceList("/dev/sdb"), (std::vector<std::string> {"/dev/sdb"}));
}

}  // namespace SystemToolsTestsCases
}  // namespace
