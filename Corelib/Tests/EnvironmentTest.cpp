/*
 * Exercises the process-wide Environment state, the OperatingSystem description and the library
 * version. The fixture saves the command line and HOME before each of its tests and restores them
 * afterwards; the working directory and exit code are put back inside the test that changes them.
 * Variables are seen in two ways, through a stored snapshot and through the live process
 * environment, and the tests keep the two apart. Several accessors are checked by address, because
 * they must hand out one shared object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Collections/Generic/IDictionary.hpp"
#include "Core/System/Environment.hpp"
#include "Core/System/IO/DirectoryNotFoundException.hpp"
#include "Core/System/IO/File.hpp"
#include "Core/System/OperatingSystem.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Version.hpp"

using namespace Jvx::System;

namespace {

// Environment state is process-wide: each test puts back what it changes.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Environment::CommandLine();
        // The value is copied into a std::string because later setenv calls may invalidate the
        // pointer from getenv. hadHome_ keeps an unset HOME distinct from an empty one.
        char const* home = std::getenv("HOME");
        home_ = home == nullptr ? "" : home;
        hadHome_ = home != nullptr;
    }
    void TearDown() override
    {
        Environment::CommandLine(saved_);
        // Setting an empty HOME would not restore an unset one, so the two cases need different
        // calls.
        if (hadHome_) {
            setenv("HOME", home_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    String saved_;
    std::string home_;
    bool hadHome_ = false;
};

} // namespace

TEST_F(EnvironmentTest, CommandLine)
{
    // Starting from an empty command line keeps text left by the test runner out of the
    // comparison.
    Environment::CommandLine(String());
    char const* argv[] = {"prog", "two words", "x"};
    Environment::SetCommandLineArgs(argv, 3);
    // The argument with a space is quoted in the joined line, but the argument array keeps it as
    // passed, without quotes.
    EXPECT_STREQ("prog \"two words\" x", Environment::CommandLine().c_str());
    Array<String, 1> const& args = Environment::GetCommandLineArgs();
    ASSERT_EQ(3, args.Count());
    EXPECT_STREQ("two words", args[1].c_str());

    Environment::CommandLine(String());
    Environment::Initialize(String("prog"), String("x  y"));
    EXPECT_STREQ("prog x  y", Environment::CommandLine().c_str());
    // The count of 3 fits splitting "x  y" at each single space into "x", "" and "y". The program
    // name is not in this array, unlike the one filled by SetCommandLineArgs.
    ASSERT_EQ(3, Environment::GetCommandLineArgs().Count());
    EXPECT_STREQ("", Environment::GetCommandLineArgs()[1].c_str());
    EXPECT_STREQ("y", Environment::GetCommandLineArgs()[2].c_str());
}

TEST_F(EnvironmentTest, VariablesSnapshotAndLive)
{
    // Four entries give three keys: the second "A" replaces the first, and "B", having no "=",
    // gets an empty value. The null pointer ends the list.
    char const* envp[] = {"A=1", "B", "C=x=y", "A=2", nullptr};
    Environment::SetEnvironmentVariables(envp);
    auto& snapshot = Environment::GetEnvironmentVariables();
    EXPECT_EQ(3, snapshot.Count());
    EXPECT_STREQ("2", snapshot[String("A")].c_str());
    EXPECT_STREQ("", snapshot[String("B")].c_str());
    EXPECT_STREQ("x=y", snapshot[String("C")].c_str()); // split at the first "="

    // The process id makes a clash with an inherited variable unlikely.
    std::string name = "CORELIB_ENV_TEST_" + std::to_string(getpid());
    Environment::SetEnvironmentVariable(String(name), String("v=1"));
    EXPECT_STREQ("v=1", Environment::GetEnvironmentVariable(String(name)).c_str());
    // Setting a variable changes the live environment and leaves the snapshot as it was.
    EXPECT_FALSE(snapshot.ContainsKey(String(name)));
    EXPECT_STREQ("", Environment::GetEnvironmentVariable(String(name + "_UNSET")).c_str());
    // A name must be non-empty and free of "=", and an empty value is refused as well. That is why
    // the variable is removed with unsetenv below.
    EXPECT_THROW(Environment::SetEnvironmentVariable(String(""), String("v")), ArgumentException);
    EXPECT_THROW(Environment::SetEnvironmentVariable(String(name), String("")), ArgumentException);
    EXPECT_THROW(Environment::SetEnvironmentVariable(String("A=B"), String("v")), ArgumentException);
    unsetenv(name.c_str());
    // Neither the shell style nor the percent style is expanded; the text comes back unchanged.
    EXPECT_STREQ("$HOME %PATH%", Environment::ExpandEnvironmentVariables(String("$HOME %PATH%")).c_str());
    // A null list empties the snapshot, and the reference taken earlier sees it because it refers
    // to the same dictionary.
    Environment::SetEnvironmentVariables(nullptr);
    EXPECT_EQ(0, snapshot.Count());
}

TEST_F(EnvironmentTest, FoldersDirectoriesAndFacts)
{
    // A fixed HOME makes the expected paths exact; TearDown restores the real one.
    setenv("HOME", "/home/op", 1);
    EXPECT_STREQ("/home/op/Desktop", Environment::GetFolderPath(Environment::Desktop).c_str());
    EXPECT_STREQ("/home/op", Environment::GetFolderPath(Environment::UserProfile).c_str());
    EXPECT_STREQ("/home/op/.local/share", Environment::GetFolderPath(Environment::LocalApplicationData).c_str());
    EXPECT_STREQ("/usr/share", Environment::GetFolderPath(Environment::CommonApplicationData).c_str());
    // A folder number outside the known ones gives an empty path and no exception.
    EXPECT_STREQ("", Environment::GetFolderPath(static_cast<Environment::SpecialFolder>(99)).c_str());
    EXPECT_STREQ("", Environment::SystemDirectory().c_str());
    // Paths below the home directory cannot be formed without HOME, so the result is empty and not
    // a relative path.
    unsetenv("HOME");
    EXPECT_STREQ("", Environment::GetFolderPath(Environment::MyMusic).c_str());

    // The fixture does not save the working directory, so this copy is what the test returns to at
    // the end of the block.
    String before = Environment::CurrentDirectory();
    EXPECT_STREQ(before.c_str(), IO::Directory::GetCurrentDirectory().c_str());
    EXPECT_THROW(Environment::CurrentDirectory(String("")), ArgumentException);
    EXPECT_THROW(Environment::CurrentDirectory(String("/no/such/dir/here")), IO::DirectoryNotFoundException);
    Environment::CurrentDirectory(String("/"));
    EXPECT_STREQ("/", Environment::CurrentDirectory().c_str());
    Environment::CurrentDirectory(before);

    EXPECT_FALSE(Environment::GetExecutablePath().IsEmpty());
    Array<String, 1> const& drives = Environment::GetLogicalDrives();
    ASSERT_GE(drives.Count(), 1);
    EXPECT_STREQ("/", drives[0].c_str());
    // Equal addresses show that the array is kept and not rebuilt per call.
    EXPECT_EQ(&drives, &Environment::GetLogicalDrives());
    EXPECT_EQ(sizeof(void*) == 8, Environment::Is64BitProcess());
    EXPECT_FALSE(Environment::Is64BitOperatingSystem());
    EXPECT_EQ(1, Environment::ProcessorCount());
    EXPECT_EQ(0, Environment::TickCount());
    EXPECT_EQ(0, Environment::WorkingSet());
    Environment::ExitCode(3);
    EXPECT_EQ(3, Environment::ExitCode());
    // The exit code belongs to the whole process, so it goes back to 0 before other tests run.
    Environment::ExitCode(0);
    std::string trace = Environment::StackTrace().c_str();
    EXPECT_EQ(0u, trace.find("   at "));
    EXPECT_EQ('\n', trace.back());
}

TEST(OperatingSystemTest, TextAndServicePack)
{
    // The constructor receives just a platform and a version, so the service pack text is derived
    // from those two. When it is not empty it follows the version after one space; otherwise
    // nothing is appended.
    struct Case {
        PlatformID platform;
        Version version;
        char const* text;
        char const* servicePack;
    };
    Case const cases[] = {
        {PlatformID::Unix, Version(4, 19, 82), "Unix 4.19.82 Service Pack 9", "Service Pack 9"},
        {PlatformID::Unix, Version(5, 10, 0), "Unix 5.10.0", ""},
        {PlatformID::Unix, Version(6, 1, 40), "Unix 6.1.40", ""},
        {PlatformID::Unix, Version(6, 1), "Unix 6.1", ""},
        {PlatformID::Win32NT, Version(5, 2, 3), "Microsoft Windows NT 5.2.3 Service Pack 2", "Service Pack 2"},
        {PlatformID::MacOSX, Version(10, 4, 11), "Mac OS X 10.4.11", ""},
        {PlatformID::Unknown, Version(1, 0, 1), "<Unknown> 1.0.1", ""},
        {PlatformID::Android, Version(8, 1, 3), "Android 8.1.3", ""},
    };
    for (Case const& c : cases) {
        OperatingSystem const os(c.platform, c.version);
        EXPECT_STREQ(os.ToString().c_str(), c.text);
        EXPECT_STREQ(os.ServicePack().c_str(), c.servicePack);
    }
    // Numbers that match no platform are rejected, whereas PlatformID::Unknown is a legal value
    // and prints as "<Unknown>".
    EXPECT_THROW(OperatingSystem(static_cast<PlatformID>(9), Version(1, 0)), ArgumentException);
    EXPECT_THROW(OperatingSystem(static_cast<PlatformID>(-2), Version(1, 0)), ArgumentException);
}

TEST(OperatingSystemTest, EnvironmentDescribesThisKernelOnce)
{
    OperatingSystem const& os = Environment::OSVersion();
    EXPECT_EQ(&os, &Environment::OSVersion());
    EXPECT_EQ(os.Platform(), PlatformID::Unix);
    std::string const text = os.ToString().c_str();
    // With a start position of 0, rfind can match nowhere but at the beginning, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("Unix ", 0), 0u) << text;
    // A trailing space would mean that a separator was written for an empty service pack.
    EXPECT_NE(text.back(), ' ');
    // An absent build would be -1, so this requires the kernel version to have at least three
    // parts.
    EXPECT_GE(os.GetVersion().Build(), 0);
}

TEST(LibraryVersionTest, OneObjectThreeZeroZero)
{
    Version const& first = Jvx::GetVersion();
    EXPECT_EQ(&first, &Jvx::GetVersion());
    EXPECT_EQ(&first, &Environment::Version());
    EXPECT_STREQ(first.ToString().c_str(), "3.0.0");
    // The revision must stay unset, since a 0 there would print as a fourth part.
    EXPECT_EQ(first.Revision(), -1);
}
