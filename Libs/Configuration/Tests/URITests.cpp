#include <gtest/gtest.h>

#include "Qrv/Configuration/URI.hpp"

using namespace Qrv::Configuration;

TEST(URI, Placeholder) { EXPECT_EQ(URI("/a/b").ToString(), "/a/b"); }
