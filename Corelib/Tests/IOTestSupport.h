/*
 * Gives file tests a scratch folder and small helpers that write, read back and probe files in it
 * by full path.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <QrvTest/TempFolder.h>

// A fresh temporary folder per test, removed with everything in it.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.Path().empty());
        dir_ = folder_.Path();
    }
    std::string At(std::string const& name) const { return dir_ + "/" + name; }
    static void Put(std::string const& path, std::string const& bytes)
    {
        // The unnamed stream closes at the semicolon, so the bytes are written out before Put
        // returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(std::string const& path)
    {
        // A file that can't be opened reads as empty text; Present tells that apart from an empty
        // file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static bool Present(std::string const& path) { return access(path.c_str(), F_OK) == 0; }

    QrvTest::TempFolder folder_{"CorelibIO"};
    std::string dir_;
};
