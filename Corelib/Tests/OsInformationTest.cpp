#include "Core/System/Os/Information.h"

#include "OsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsInformationTestCases {

using Jvx::Os::Information;

TEST(OsInformation, ParsesKernelReleases)
{
    struct Case
    {
        char const* text;
        int major, minor, build, revision;
    } cases[] = {
        {"4.19.94-rt39\n", 4, 19, 94, 0},
        {"5.10.0\n", 5, 10, 0, 0},
        {"6.1.0-18-amd64\n", 6, 1, 0, 18},
        {"5.10.7", 5, 10, 0, 0}, // the last number counts only before a cut
        {"", 0, 0, 0, 0},
        {"x.y\n", 0, 0, 0, 0},
    };
    for (auto const& c : cases) {
        int a = -1, b = -1, d = -1, r = -1;
        Information::ParseVersion(c.text, &a, &b, &d, &r);
        EXPECT_EQ(a, c.major) << c.text;
        EXPECT_EQ(b, c.minor) << c.text;
        EXPECT_EQ(d, c.build) << c.text;
        EXPECT_EQ(r, c.revision) << c.text;
    }
}

TEST(OsInformation, ReadsTheRunningKernelAndHost)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    int major = -1, minor = -1, build = -1, revision = -1;
    EXPECT_EQ(Information::GetOsVersion(&major, &minor, &build, &revision), 0);
    EXPECT_EQ(major, std::atoi(names.release));
    EXPECT_GE(minor, 0);

    char const* machine = Information::GetMachineName();
    EXPECT_STREQ(machine, names.nodename);
    EXPECT_EQ(Information::GetMachineName(), machine); // same buffer every time
    EXPECT_STREQ(Information::GetUserDomainName(), names.nodename);
    EXPECT_NE(Information::GetUserDomainName(), machine);
}

TEST(OsInformation, FixedAnswers)
{
    EXPECT_STREQ(Information::NewLine(), "\n");
    EXPECT_EQ(Information::GetOsPlatformID(), 4);
    EXPECT_FALSE(Information::IsOs64Bit());
    EXPECT_EQ(Information::GetProcessorCount(), 1);
    EXPECT_EQ(Information::GetTickCount(), 0);
    EXPECT_FALSE(Information::GetUserInteractive());
    EXPECT_EQ(Information::GetWorkingSet(), 0);
}

TEST(OsInformation, UserNameComesFromTheEnvironmentOnce)
{
    // The buffer is filled on the first call that finds it empty; an unset
    // USER leaves it empty so a later call reads again.
    {
        OsTest::ScopedEnv user("USER", nullptr);
        EXPECT_STREQ(Information::GetUserName(), "");
    }
    {
        OsTest::ScopedEnv user("USER", "operator");
        EXPECT_STREQ(Information::GetUserName(), "operator");
    }
    OsTest::ScopedEnv user("USER", "somebody-else");
    EXPECT_STREQ(Information::GetUserName(), "operator");
}

}  // namespace OsInformationTestCases
}  // namespace
