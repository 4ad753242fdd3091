// The aggregate: its failure statuses, the flag correction, the published
// pointers and the global lock that outlives it; and, end to end over a
// simulated board of each generation, everything the runtime needs at
// start-up.
#include "DeviceFixture.h"

#include <ComramDriverApi.h>
#include <DspUartDriverApi.h>
#include <GenlockDriverApi.h>
#include <TimecodeDriverApi.h>
#include <UcodeApiSystemRecords.h>
#include <BrzDriverApi.h>
#include <WzDriverApi.h>

#include <HwOsBase/GlobalIntLock.h>

#include <cstring>
#include <set>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace WzDriverApiTestsCases {

namespace {

using Gen = Sim::Board::Generation;

class WzTest : public DeviceTest::BoardFixture {
protected:
    void TearDown() override
    {
        WzDriverApi::S_ReleaseInstance(false);
        BoardFixture::TearDown();
    }
};

TEST_F(WzTest, FailureStatusNamesTheFailingStep)
{
    struct Case {
        const char* what;
        unsigned flags;
        const char* failingNode;
        int status;
    };
    const Case cases[] = {
        {"timecode", 15, "timecode0", 10015},
        {"genlock", 15, "genlock0", 20015},
        {"DSP serial", 15, "dspuart0", 30015},
        {"shared RAM", 15, "comram0", 50015},
        {"shared RAM alone", 8, "comram0", 10015},
        {"genlock without the timecode flag", 2, "genlock0", 20015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim::Board sim;
        sim.AttachProcessTable(root + "/proc");
        sim.FailOpen(c.failingNode);
        Use(&sim);
        WZDRIVERAPIPARAM param{c.flags, -1, 0};
        {
            WzDriverApi aggregate(&param);
            EXPECT_EQ(param.Status_S32, c.status);
            EXPECT_EQ(aggregate.Status(), c.status);
        }
        EXPECT_EQ(WzDriverApi::S_GetInstance(c.flags), nullptr);
        Use(nullptr);
    }
}

TEST_F(WzTest, FlagsAreCorrectedAndASecondCallChangesNothing)
{
    EXPECT_EQ(WzDriverApi::S_GetInstance(0), nullptr);
    EXPECT_TRUE(board.Commands().empty());
    WzDriverApi* first = WzDriverApi::S_GetInstance(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Flags(), 3u);
    EXPECT_EQ(WzDriverApi::S_GetInstance(8), first);
    EXPECT_EQ(WzDriverApi::S_GetInstance(0), first);
    WZDRIVER_FESKOINTERFACE fesko{};
    EXPECT_EQ(first->GetWzDriverInterface(nullptr), 22);
    EXPECT_EQ(first->GetWzDriverInterface(&fesko), 0);
    EXPECT_EQ(fesko.pComramDriverApi_O, nullptr);
    EXPECT_EQ(fesko.pGenlockDriverApi_O, GenlockDriverApi::S_GetInstance());
    EXPECT_EQ(fesko.pTimecodeDriverApi_O, TimecodeDriverApi::S_GetInstance());
    EXPECT_EQ(first->ZoltBoardType(), 0);
    EXPECT_EQ(first->GetInitWzFlag(), 0u);
}

TEST_F(WzTest, TheGlobalLockOutlivesTheAggregate)
{
    ASSERT_NE(WzDriverApi::S_GetInstance(1), nullptr);
    ASSERT_NE(GL_WyxCs_X, nullptr);
    WYX_CRITICAL_SECTION lock = GL_WyxCs_X;
    WzDriverApi::S_ReleaseInstance(true);
    EXPECT_EQ(GL_WyxCs_X, lock);
    ZoltDisableInterrupt(__FILE__, __LINE__);
    EXPECT_EQ(GL_WyxCsRefCount_U32, 1u);
    ZoltEnableInterrupt(__FILE__, __LINE__);
    ASSERT_NE(WzDriverApi::S_GetInstance(1), nullptr);
    EXPECT_EQ(GL_WyxCs_X, lock); // never created twice
}

void RunWholeStart(Sim::Board& board, Gen generation)
{
    board.SetGeneration(generation);
    Qrv::Device::InstallClock(nullptr);
    board.Start(true); // genlock on real time, responder running
    const std::set<std::string> before{"kmd_genlock", "kmd_timecode", "kmd_dspuart", "kmd_comram"};

    WzDriverApi* aggregate = WzDriverApi::S_GetInstance(WZDRIVER_TIMECODE | WZDRIVER_GENLOCK | WZDRIVER_DSPUART |
                                                        WZDRIVER_COMRAM);
    ASSERT_NE(aggregate, nullptr);
    ASSERT_EQ(aggregate->GetWzDriverInterface(&GL_FeskoInterface_X), 0);
    EXPECT_NE(GL_FeskoInterface_X.pComramDriverApi_O, nullptr);
    EXPECT_NE(GL_FeskoInterface_X.pDspUartDriverApi_O, nullptr);
    EXPECT_NE(GL_FeskoInterface_X.pGenlockDriverApi_O, nullptr);
    EXPECT_NE(GL_FeskoInterface_X.pTimecodeDriverApi_O, nullptr);
    EXPECT_NE(GL_FeskoInterface_X.pCeDspUart_O, nullptr); // the serial port manager
    EXPECT_EQ(GL_FeskoInterface_X.pReserved, nullptr);

    if (generation == Gen::Older) {
        for (const char* module : {"kmd_genlock", "kmd_timecode", "kmd_dspuart", "kmd_comram"})
            EXPECT_TRUE(board.ModuleLoaded(module)) << module;
        const auto scheduling = board.SchedulingCalls();
        EXPECT_EQ(scheduling.at(board.PidOf("(irq/11-genlock)")).priority, 97);
        EXPECT_EQ(scheduling.at(board.PidOf("(irq/7-dspuart)")).priority, 95);
    } else {
        EXPECT_TRUE(board.Commands().empty());
        EXPECT_EQ(board.SchedulingCalls().at(board.PidOf("(irq/16-wm4pciedrv)")).priority, 97);
    }

    _MMAP_COMRAM volatile* window = nullptr;
    ASSERT_EQ(GL_FeskoInterface_X.pComramDriverApi_O->GetComramPointer(0, &window), 0);
    EXPECT_EQ(window, board.Comram());

    // The real-time thread's waits: lines 6 and 85 in turn. The genlock runs
    // on real time, so by the time the test looks the line may have moved on
    // to the next field: each wait is judged by the field count and line
    // read in one call before and after it (the next time the line came).
    GenlockDriverApi* genlock = GL_FeskoInterface_X.pGenlockDriverApi_O;
    const std::uint64_t lpf = board.LinesPerField();
    auto absoluteLine = [&]() -> std::uint64_t {
        GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
        EXPECT_EQ(genlock->GetInfo(0, &info), 0);
        return std::uint64_t{info.NbTotalInterrupt_U32} * lpf + info.LastLine_U32;
    };
    for (int round = 0; round < 4; ++round) {
        const std::uint32_t line = round % 2 == 0 ? 6 : 85;
        const std::uint64_t before = absoluteLine();
        std::uint64_t due = before - before % lpf + line;
        if (due <= before)
            due += lpf;
        GENLOCK_WAITFORINTERRUPT_IOCTL wait{1000, line};
        ASSERT_EQ(genlock->WaitForGenlockInterrupt(0, &wait), 0) << "line " << line;
        EXPECT_GE(absoluteLine(), due) << "line " << line;
    }

    // Command 160 through the main board front end.
    BrzDriverApi* brz = BrzDriverApi::S_GetInstance();
    ASSERT_NE(brz, nullptr);
    SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(brz->GetuCodeVersion(&version), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(version.f40), "simulated main board microcode");

    board.ClearCommands();
    WzDriverApi::S_ReleaseInstance(true);
    GL_FeskoInterface_X = {};
    // Exactly what this run loaded is unloaded again.
    std::set<std::string> unloaded;
    for (const auto& command : board.Commands())
        if (command.argv[0] == "rmmod")
            unloaded.insert(command.argv[1]);
    if (generation == Gen::Older) {
        EXPECT_EQ(unloaded, (std::set<std::string>{"kmd_genlock", "kmd_timecode", "kmd_dspuart", "kmd_comram", "kmd_brz"}));
        for (const char* module : {"kmd_genlock", "kmd_timecode", "kmd_dspuart", "kmd_comram", "kmd_brz"})
            EXPECT_FALSE(board.ModuleLoaded(module)) << module;
    } else {
        EXPECT_TRUE(board.ModuleLoaded("wm4pciedrv"));
        EXPECT_FALSE(board.ModuleLoaded("kmd_brz"));
    }
    EXPECT_EQ(board.OpenCount(), 0u);
    board.Stop();
}

TEST_F(WzTest, WholeStartOnTheOlderBoard)
{
    RunWholeStart(board, Gen::Older);
}

TEST_F(WzTest, WholeStartOnThePcieBoard)
{
    RunWholeStart(board, Gen::Pcie);
}

} // namespace

}  // namespace WzDriverApiTestsCases
}  // namespace
