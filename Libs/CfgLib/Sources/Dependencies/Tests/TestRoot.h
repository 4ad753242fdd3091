#pragma once
// A temporary file root for one test: QRV_ROOT points at it while the test
// runs, with the given folder made inside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <QrvTest/ReleasedFolder.h>

class TestRoot : public ::testing::Test
{
protected:
    explicit TestRoot(const char* folder) : folder_(folder) {}

    void SetUp() override
    {
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        std::filesystem::create_directories(root / folder_);
        setenv("QRV_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QRV_ROOT");
    }

    // Removed after the teardown, once the files the test replaced have
    // their old copies freed.
    QrvTest::ReleasedFolder rootFolder{"qrv-cfgdeps-"};
    std::filesystem::path root;

private:
    const char* folder_;
};
