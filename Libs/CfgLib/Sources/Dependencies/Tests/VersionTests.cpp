/*
 * Pins how version text is parsed, written back and ordered. A table feeds each text to the
 * parsing constructor and checks all four parts and the normalised output; the other tests cover
 * comparison with absent parts and the library's own version string.
 */
#include <gtest/gtest.h>

#include "Dependencies/Version.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace VersionTestsCases {

using Qrv::Tavrolix::Configuration::ConfigurationVersion;
using Qrv::Tavrolix::Configuration::Version;

TEST(Version, ParsesAndWritesItself)
{
    struct Case
    {
        const char* text;
        int major, minor, patch, revision;
        const char* written;
    };
    // The written text can be shorter than what was parsed: "1.x.3" keeps patch 3, yet writing
    // stops at the absent minor and gives "1". Leading zeros are lost as well, so "03" comes back
    // as "3".
    const Case cases[] = {
        {"20.03.14", 20, 3, 14, -1, "20.3.14"},
        {"4.2", 4, 2, -1, -1, "4.2"},
        {"1.x.3", 1, -1, 3, -1, "1"},
        {"", -1, -1, -1, -1, ""},
        {"10.2.3.4.5", 10, 2, 3, 4, "10.2.3.4"},
        {" 7.-2", 7, -2, -1, -1, "7.-2"},
        {"1.2.", 1, 2, -1, -1, "1.2"},          // a trailing dot ends the version
        {"1.", 1, -1, -1, -1, "1"},
        {"99999999999.1", -1, 1, -1, -1, ""},    // outside int: absent, no throw
        {"1.-99999999999.3", 1, -1, 3, -1, "1"},
        {"2147483647.0", 2147483647, 0, -1, -1, "2147483647.0"},
    };
    for (const Case& c : cases) {
        Version const v{std::string(c.text)};
        EXPECT_EQ(v.Major(), c.major) << c.text;
        EXPECT_EQ(v.Minor(), c.minor) << c.text;
        EXPECT_EQ(v.Patch(), c.patch) << c.text;
        EXPECT_EQ(v.Revision(), c.revision) << c.text;
        EXPECT_EQ(v.ToString(), c.written) << c.text;
    }
    // An absent major gives empty text even though the later parts are present.
    EXPECT_EQ(Version(-1, 5, 0, 0).ToString(), "");
}

TEST(Version, Compares)
{
    // The minor parts 2 and 1 decide, so the larger patch and revision on the right are not
    // consulted.
    EXPECT_TRUE(Version(4, 2, 0) > Version(4, 1, 9, 9));
    EXPECT_TRUE(Version(4, 2, 0) < Version(4, 2, 0, 0));  // an absent revision is below 0
    EXPECT_TRUE(Version(1, 2, 3) == Version(std::string("1.2.3")));
    EXPECT_TRUE(Version(1, 2, 3) != Version(1, 2, 3, 0));
    EXPECT_FALSE(Version(1, 2, 3) < Version(1, 2, 3));
    EXPECT_FALSE(Version(1, 2, 3) > Version(1, 2, 3));
    // Empty text leaves every part at -1, which orders below an explicit 0.
    EXPECT_TRUE(Version(std::string("")) < Version(0, 0, 0));
}

TEST(Version, ConfigurationVersionIsTheLibraryMarker)
{
    EXPECT_EQ(ConfigurationVersion(), "20.3.14");
    // Equal addresses show that repeated calls return one stored string.
    EXPECT_EQ(&ConfigurationVersion(), &ConfigurationVersion());
}

}  // namespace VersionTestsCases
}  // namespace
