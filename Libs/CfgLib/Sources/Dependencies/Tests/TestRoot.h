#pragma once
// A temporary file root for one test: QRV_ROOT points at it while the test
// runs, with the given folder made inside it.

#include <FileRelease.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <QrvTest/TempFolder.h>

class TestRoot : public ::testing::Test
{
protected:
    explicit TestRoot(const char* folder) : folder_(folder) {}

    void SetUp() override
    {
        std::string pattern = QrvTest::TempPattern("qrv-cfgdeps-");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / folder_);
        setenv("QRV_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QRV_ROOT");
        // A file the test replaced may still have its old copy's second
        // name in the root, which the releasing thread removes meanwhile.
        EXPECT_TRUE(QrvPlatform::FileRelease::WaitReleased(30000)) << "replaced files not freed within 30 s";
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;

private:
    const char* folder_;
};
