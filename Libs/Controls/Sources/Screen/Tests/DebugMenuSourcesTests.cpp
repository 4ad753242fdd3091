// Texts of the debug menu's title taken from other subsystems.
#include "DebugMenuSources.h"

#include <Dependencies/SystemHardware.h>
#include <HwOsBase/PyvVersion.h>
#include <ParameterStore/ConfigControl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugMenuSourcesTestsCases {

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

TEST(DebugMenuSources, HardwareRevisionOfTheProcessDescription)
{
    // No hardware file under an empty file root: the factory description.
    const QrvTest::TempFolder root("qrv-menu-");
    ASSERT_FALSE(root.Path().empty());
    setenv("QRV_ROOT", root.Path().c_str(), 1);
    const std::string revision = DebugMenuHardwareRevision();
    EXPECT_EQ(revision, Qrv::Tavrolix::Configuration::System::Hardware().Revision());
    EXPECT_EQ(revision, Qrv::Tavrolix::Hardware::ServerHardware().Revision());
    unsetenv("QRV_ROOT");
}

} // namespace

}  // namespace DebugMenuSourcesTestsCases
}  // namespace
