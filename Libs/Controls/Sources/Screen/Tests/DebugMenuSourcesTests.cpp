// Texts of the debug menu's title taken from other subsystems.
#include "DebugMenuSources.h"

#include <HwOsBase/PyvVersion.h>
#include <ParameterStore/ConfigControl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DebugMenuSources, TestSwitchVersionAndCompiler)
{
    EXPECT_STREQ(DebugMenuTestText(nullptr), "");
    CConfigControl store;
    EXPECT_STREQ(DebugMenuTestText(&store), "");
    ASSERT_EQ(store.SetParamValue(CFG_PARAM_TEST_DEPARTMENT_MODE, 1u), 0);
    EXPECT_STREQ(DebugMenuTestText(&store), "TEST");

    // Four numbers separated by points.
    const std::string version = DebugMenuVersionText();
    int dots = 0;
    for (char c : version) {
        dots += c == '.';
        EXPECT_TRUE(c == '.' || (c >= '0' && c <= '9')) << version;
    }
    EXPECT_EQ(dots, 3) << version;

#if defined(__clang__)
    EXPECT_STREQ(DebugMenuCompilerName(), "clang");
    EXPECT_EQ(DebugMenuCompilerMajor(), __clang_major__);
    EXPECT_EQ(DebugMenuCompilerMinor(), __clang_minor__);
#else
    EXPECT_STREQ(DebugMenuCompilerName(), "gcc");
    EXPECT_EQ(DebugMenuCompilerMajor(), __GNUC__);
    EXPECT_EQ(DebugMenuCompilerMinor(), __GNUC_MINOR__);
#endif
}

} // namespace
