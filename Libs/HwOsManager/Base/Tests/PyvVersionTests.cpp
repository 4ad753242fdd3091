// The application version: the full version from the name or version text,
// the four numbers, the masked texts and the packed form.
#include "HwOsBase/PyvVersion.h"

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PyvVersionTestsCases {

namespace {

// Points the build texts at a test's own texts, and back afterwards.
class VersionTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        mName = CPyvVersion::mpName_C;
        mVersion = CPyvVersion::mpVersion_C;
        mMask = CPyvVersion::mpSpecialVersionMask;
    }
    void TearDown() override
    {
        CPyvVersion::mpName_C = mName;
        CPyvVersion::mpVersion_C = mVersion;
        CPyvVersion::mpSpecialVersionMask = mMask;
    }
    const char* mName = nullptr;
    const char* mVersion = nullptr;
    const char* mMask = nullptr;
};

} // namespace

TEST_F(VersionTexts, FullVersionAndNumbers)
{
    struct Case {
        const char* name;
        const char* version;
        std::string full;
        std::uint32_t major, minor, build, revision;
    } cases[] = {
        {"Tavrolix 1.2.3.4", "QRVQRVQRV9.9.9.9", "1.2.3.4", 1, 2, 3, 4},
        {"5.6.7.8", "QRVQRVQRV9.9.9.9", "5.6.7.8", 5, 6, 7, 8},
        {"5.6.7.8 Tavrolix", "QRVQRVQRV9.9.9.9", "9.9.9.9", 9, 9, 9, 9},
        {"Tavrolix 20.03.14.80014         ", "QRVQRVQRV1.1.1.1", "20.03.14.80014", 20, 3, 14, 80014},
        // A letter after the blank: the version text after the marker.
        {"Tavrolix x1.2", "QRVQRVQRV20.03.14.01", "20.03.14.01", 20, 3, 14, 1},
        {"Tavrolix x", "QRVQRVQRV20.03.14", "20.03.14", 0, 0, 0, 0},
        // Numbers above 32 bits fail the parse as a whole.
        {"Tavrolix 1.2.3.4294967296", "QRVQRVQRV1", "1.2.3.4294967296", 0, 0, 0, 0},
        {"Tavrolix 4294967295.0.0.1", "QRVQRVQRV1", "4294967295.0.0.1", 4294967295u, 0, 0, 1},
        {"Tavrolix 99999999999999999999.1", "QRVQRVQRV1", "99999999999999999999.1", 0, 0, 0, 0},
        {"", "", "", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CPyvVersion::mpName_C = c.name;
        CPyvVersion::mpVersion_C = c.version;
        CPyvVersion v;
        EXPECT_EQ(std::string(v.mFullVersion_C), c.full) << c.name;
        EXPECT_EQ(v.GetMajor(), c.major) << c.name;
        EXPECT_EQ(v.GetMinor(), c.minor) << c.name;
        EXPECT_EQ(v.GetBuild(), c.build) << c.name;
        EXPECT_EQ(v.GetRevision(), c.revision) << c.name;
    }
}

TEST_F(VersionTexts, MaskedTexts)
{
    CPyvVersion::mpName_C = "Tavrolix 20.03.14.80014123";
    CPyvVersion::mpVersion_C = "QRVQRVQRV20.03.14.01";
    CPyvVersion plain;
    EXPECT_STREQ(plain.mShortVersion_C, "20.03.14");
    EXPECT_STREQ(plain.mSpecialFullVersion_C, "20.03.14.80014"); // cut to the mask's 14
    CPyvVersion::mpSpecialVersionMask = "**.**.AB.*****";
    CPyvVersion special;
    EXPECT_STREQ(special.mShortVersion_C, "20.03.AB");
    EXPECT_STREQ(special.mSpecialFullVersion_C, "20.03.AB.80014");
    CPyvVersion::mpSpecialVersionMask = "";
    CPyvVersion empty;
    EXPECT_STREQ(empty.mShortVersion_C, "");
    EXPECT_STREQ(empty.mSpecialFullVersion_C, "");
}

TEST_F(VersionTexts, PackedShortVersion)
{
    struct Case {
        const char* version;
        std::uint32_t packed;
    } cases[] = {
        {"QRVQRVQRV20.03.14.01", 0x00200314},
        {"QRVQRVQRV1A.0B.0C", 0x001A0B0C},
        {"QRVQRVQRV20.03", 0x00200000},
        {"QRVQRVQRV200314", 0},
        {"QRVQRVQRV", 0},
        {"QRVQRVQRV123.456.789", 0x00235600}, // 8 digits: "123.456."; low bytes kept
    };
    for (const auto& c : cases) {
        CPyvVersion::mpVersion_C = c.version;
        EXPECT_EQ(GL_PyvVersion_O.ToU32(), c.packed) << c.version;
    }
}

TEST(PyvVersion, BuildTextsOfTheProgram)
{
    EXPECT_EQ(std::string(CPyvVersion::mpVersion_C).rfind("QRVQRVQRV", 0), 0u);
    EXPECT_EQ(std::string(CPyvVersion::mpName_C).size(), 32u);
    EXPECT_EQ(std::string(CPyvVersion::mpDate_C).size(), 8u);
    EXPECT_STREQ(CPyvVersion::mpTag_C, "QRVTAG");
    EXPECT_STREQ(CPyvVersion::mpType_C, "(Release)");
    // The shipped mask keeps the program's own version whole.
    EXPECT_STREQ(GL_PyvVersion_O.mSpecialFullVersion_C, GL_PyvVersion_O.mFullVersion_C);
    EXPECT_EQ(std::string(GL_PyvVersion_O.mFullVersion_C).size(), 14u);
    EXPECT_STREQ(GL_PyvVersion_O.mShortVersion_C, std::string(GL_PyvVersion_O.mFullVersion_C).substr(0, 8).c_str());
}

}  // namespace PyvVersionTestsCases
}  // namespace
