// The argument-vector runner on harmless programs: exit statuses come back,
// a program that cannot run gives a negative value, and no shell reads the
// arguments.
#include "CommandRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CommandRunnerTestsCases {

using QrvPlatform::ProcessCommandRunner;

TEST(CommandRunner, ReturnsTheExitStatusOrANegativeValue)
{
    struct Case {
        std::vector<std::string> argv;
        int expected;
    };
    const Case cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 7"}, 7},
        {{"qrv-no-such-program-38"}, -1},
        {{}, -1},
        // A shell would have run the second command; here it is one argument.
        {{"test", "a;false", "=", "a;false"}, 0},
    };
    ProcessCommandRunner runner;
    for (const Case& c : cases)
        EXPECT_EQ(runner.Run(c.argv), c.expected) << (c.argv.empty() ? "" : c.argv.front());
}

TEST(CommandRunner, AnInstalledRunnerTakesOverUntilRemoved)
{
    struct Fake : QrvPlatform::ICommandRunner {
        int Run(const std::vector<std::string>&) override { return 42; }
    } fake;
    QrvPlatform::InstallCommandRunner(&fake);
    EXPECT_EQ(QrvPlatform::CommandRunner().Run({"true"}), 42);
    QrvPlatform::InstallCommandRunner(nullptr);
    EXPECT_EQ(QrvPlatform::CommandRunner().Run({"true"}), 0);
}

namespace {
// A process id that no longer names a process.
bool Gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
} // namespace

TEST(CommandRunner, APipedChildReadsItsInputAndEndsWhenItCloses)
{
    ::signal(SIGPIPE, SIG_IGN);
    ProcessCommandRunner runner;
    QrvPlatform::ChildPipe child;
    // The child reads to the end and exits with what it counted.
    ASSERT_TRUE(runner.OpenPipe({"sh", "-c", "test \"$(wc -c)\" -eq 5"}, child));
    EXPECT_TRUE(child.Open());
    EXPECT_GT(child.pid, 0);
    // Non-blocking and closed on exec.
    EXPECT_TRUE(::fcntl(child.input, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(child.input, F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(::write(child.input, "hello", 5), 5);
    const int pid = child.pid;
    EXPECT_EQ(runner.ClosePipe(child, 10000), 0);
    EXPECT_FALSE(child.Open());
    EXPECT_TRUE(Gone(pid));
}

TEST(CommandRunner, AChildThatIgnoresItsClosedInputIsKilledWithinTheBound)
{
    ProcessCommandRunner runner;
    QrvPlatform::ChildPipe child;
    // Neither the shell nor its sleep reads the input.
    ASSERT_TRUE(runner.OpenPipe({"sh", "-c", "sleep 60; true"}, child));
    const int pid = child.pid;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(runner.ClosePipe(child, 200), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(Gone(pid));
}

// A descriptor this process opened without close-on-exec (as a library
// might) reaches no child: a socket and a file, through both ways of starting
// a program. The child's shell looks for them in its own descriptor table.
TEST(CommandRunner, AChildInheritsNoDescriptorButItsStandardStreams)
{
    ::signal(SIGPIPE, SIG_IGN);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(socket, 0);
    ASSERT_GE(file, 0);
    const std::string check = "for fd in " + std::to_string(socket) + " " + std::to_string(file) +
                              "; do test -e /proc/$$/fd/$fd && exit 3; done; exit 0";
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.Run({"sh", "-c", check}), 0) << "Run";
    QrvPlatform::ChildPipe child;
    ASSERT_TRUE(runner.OpenPipe({"sh", "-c", "test -e /proc/$$/fd/0 || exit 4; " + check}, child));
    EXPECT_EQ(runner.ClosePipe(child, 10000), 0) << "OpenPipe";
    ::close(socket);
    ::close(file);
}

TEST(CommandRunner, APipeToAMissingProgramIsRefusedAndTheDefaultRefusesAll)
{
    ProcessCommandRunner runner;
    QrvPlatform::ChildPipe child;
    EXPECT_FALSE(runner.OpenPipe({"qrv-no-such-program-58"}, child));
    EXPECT_FALSE(child.Open());
    EXPECT_FALSE(runner.OpenPipe({}, child));
    EXPECT_LT(runner.ClosePipe(child, 0), 0);

    struct Plain : QrvPlatform::ICommandRunner {
        int Run(const std::vector<std::string>&) override { return 0; }
    } plain;
    EXPECT_FALSE(plain.OpenPipe({"cat"}, child));
    EXPECT_FALSE(child.Open());
    EXPECT_LT(plain.ClosePipe(child, 0), 0);
}

}  // namespace CommandRunnerTestsCases
}  // namespace
