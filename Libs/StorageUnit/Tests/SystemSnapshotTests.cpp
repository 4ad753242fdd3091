// The process's one storage-unit picture: the same object for every caller,
// built with the endpoint set before its first use and never another.
#include <QRV/STRV/Api/SystemSnapshot.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SystemSnapshotTestsCases {

namespace {

using namespace QRV::STRV::Api::Management;

TEST(SharedSystem, OneObjectWithTheEndpointChosenBeforeFirstUse)
{
    EXPECT_TRUE(SetSharedSystemEndpoint("tcp://127.0.0.1:7000"));
    System* first = SharedSystem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, SharedSystem());
    EXPECT_EQ(first->GetEndpoint(), "tcp://127.0.0.1:7000");
    // Too late once built: nothing changes.
    EXPECT_FALSE(SetSharedSystemEndpoint("tcp://127.0.0.2:7000"));
    EXPECT_EQ(SharedSystem()->GetEndpoint(), "tcp://127.0.0.1:7000");
}

} // namespace

}  // namespace SystemSnapshotTestsCases
}  // namespace
