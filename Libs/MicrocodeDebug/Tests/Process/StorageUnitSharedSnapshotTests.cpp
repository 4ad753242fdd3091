// The storage-unit screen on the process-wide snapshot (no snapshot bound):
// the pages read the snapshot the hub's storage thread refreshes, and their
// commands go to the unit's board address, here the stand-in on a loopback
// /24 of this process's own.
#include "ScreenTestSupport.h"
#include "StorageUnitTestSupport.h"

#include <QRV/STRV/Api/SystemSnapshot.h>

#include <cstdlib>
#include <unistd.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StorageUnitSharedSnapshotTestsCases {

using namespace MicrocodeDebugTest;

namespace {
class SharedSnapshot : public ScreenFixture {
protected:
    static void SetUpTestSuite()
    {
        const unsigned pid = static_cast<unsigned>(::getpid());
        s_net = "127." + std::to_string(1 + (pid >> 8) % 254) + "." + std::to_string(pid & 255);
        ::setenv("QRV_BOARD_NET", s_net.c_str(), 1);
    }
    static std::string s_net;
};
std::string SharedSnapshot::s_net;
} // namespace

TEST_F(SharedSnapshot, PagesReadTheProcessWideSnapshotAndCommandTheUnitAtItsBoardAddress)
{
    Sim::PeerBoards::StorageUnitBoard board;
    ASSERT_GT(board.Start("tcp://" + s_net + ".3:7000"), 0);
    StorageUnit::FixedUnit(board);

    auto* shared = QRV::STRV::Api::Management::SharedSystem();
    EXPECT_EQ(IYQ4DebugScreen::GetYQ4Data(), shared);
    EXPECT_EQ(shared->GetEndpoint(), "tcp://169.254.0.3:7000");
    ASSERT_TRUE(shared->RefreshData());

    YQ4DebugScreen screen("tcp://169.254.0.3:7000");
    EXPECT_EQ(Draw(screen, 1).Row(25), "YQ4 Version 01.02.03.rc1");
    screen.V_Key(YQ4DebugScreen::KeyPageDown);
    screen.V_Key(YQ4DebugScreen::KeyPageDown);
    screen.V_Key('R');
    Draw(screen, 0);
    ASSERT_EQ(board.DebugCalls().size(), 1u);
    EXPECT_EQ(board.DebugCalls()[0].id, 17u);
    shared->Clear();
}

}  // namespace StorageUnitSharedSnapshotTestsCases
}  // namespace
