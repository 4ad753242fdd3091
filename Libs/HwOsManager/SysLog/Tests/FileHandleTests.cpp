// The buffered file wrapper used by report files.
#include "FileHandle.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileHandleTestsCases {

TEST(FileHandle, WriteReadAndRewind)
{
    TestRoot root;
    const std::string path = root.Log("report.txt");
    CFileHandle none("");
    EXPECT_FALSE(none.FExist());
    EXPECT_FALSE(none.FOpen("w"));
    EXPECT_EQ(none.FLength(), -1);
    EXPECT_TRUE(none.FReadLine(10));

    CFileHandle file(path.c_str());
    EXPECT_FALSE(file.FExist());
    ASSERT_TRUE(file.FOpen("w"));
    EXPECT_TRUE(file.FWriteLine("first"));
    EXPECT_TRUE(file.FWriteLine("second line"));
    EXPECT_EQ(file.FLength(), 20);
    EXPECT_TRUE(file.FClose());

    ASSERT_TRUE(file.FOpen("r"));
    EXPECT_TRUE(file.FBoF());
    EXPECT_TRUE(file.FReadLine(100));
    EXPECT_STREQ(file.Line(), "first");
    EXPECT_TRUE(file.FReadLine(100));
    EXPECT_STREQ(file.Line(), "second line");
    EXPECT_TRUE(file.FEoF());
    EXPECT_TRUE(file.FRewind());
    EXPECT_EQ(file.FPos(), 7);
    EXPECT_TRUE(file.FReadLine(100));
    EXPECT_STREQ(file.Line(), "second line");
    EXPECT_TRUE(file.FTop());
    EXPECT_TRUE(file.FRead(3));
    EXPECT_STREQ(file.Line(), "fir");
    EXPECT_TRUE(file.FBot());
    EXPECT_FALSE(file.FRead(3));
}

}  // namespace FileHandleTestsCases
}  // namespace
