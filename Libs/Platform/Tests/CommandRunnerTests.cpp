// The argument-vector runner on harmless programs: exit statuses come back,
// a program that cannot run gives a negative value, and no shell reads the
// arguments.
#include "CommandRunner.h"

#include <gtest/gtest.h>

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
