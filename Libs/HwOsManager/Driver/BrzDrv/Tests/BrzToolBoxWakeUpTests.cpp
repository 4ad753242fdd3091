// Board wake-up and the microcode's diagnostics against the simulated board.
#include "ToolboxFixture.h"

#include <KJ4Management.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxWakeUpTestsCases {

namespace {

using WakeUpTest = MicrocodeTest::ToolboxFixture;
using Personality = Sim::MicrocodeToolbox::Personality;

// With the shared RAM interface gone, the wait polls every 100 ms until more than its ten seconds
// have passed: 101 sleeps, or 10.1 seconds on the test clock.
TEST_F(WakeUpTest, WithoutSharedRamEveryTestFails)
{
    GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.WaitDPRAMAvailable(10), 0);
    EXPECT_EQ(clock.sleeps.size(), 101u);
    for (unsigned ms : clock.sleeps)
        EXPECT_EQ(ms, 100u);
    clock.sleeps.clear();
    // Code 1 reports missing shared RAM. Two attempts run the same wait twice, hence 202 sleeps.
    EXPECT_EQ(toolbox.BoardWakeUp(2), 1);
    EXPECT_EQ(clock.sleeps.size(), 202u);
    // With no attempts allowed nothing can fail, so the result is 0 even without shared RAM.
    EXPECT_EQ(toolbox.BoardWakeUp(0), 0);
}

// Each row sets up one board or one failure and names the code and board data expected. The type
// is settled in steps: if command 5 fails it stays unknown, and if command 3 fails a 0xC8 board is
// still type 2 and not yet type 3. Board 0x10 reports p and q whole, while 0xB1 splits 0x35 into
// version 5 and jumpers 3.
TEST_F(WakeUpTest, EveryWakeUpCode)
{
    struct Row {
        const char* what;
        std::uint8_t boardId, p, q;
        std::uint8_t failCommand, failStatus;
        std::uint8_t i2cStatus;
        int code;
        SYS_CTL_BOARD_TYPE type;
        std::uint8_t pcb, jumpers, components;
    } rows[] = {
        {"codec board with switch", 0xC8, 0x2A, 0x05, 0, 0, 0, 0, SYS_CTL_BOARD_TYPE_3, 0x0A, 2, 5},
        {"codec board", 0xC1, 0x30, 0x17, 0, 0, 0, 0, SYS_CTL_BOARD_TYPE_2, 0, 0, 7},
        {"older board 1", 0xB1, 0x35, 0x17, 0, 0, 0, 0, SYS_CTL_BOARD_TYPE_1, 5, 3, 7},
        {"older board 0", 0x10, 0x35, 0x17, 0, 0, 0, 0, SYS_CTL_BOARD_TYPE_0, 0x35, 0, 0x17},
        {"command 5 fails", 0xC8, 0, 0, 5, 9, 0, 3, SYS_CTL_BOARD_TYPE_UNKNOWN, 0, 0, 0},
        {"command 3 fails", 0xC8, 0, 0, 3, 9, 0, 4, SYS_CTL_BOARD_TYPE_2, 0, 0, 0},
        {"command 146 fails", 0x10, 0, 0, 146, 9, 0, 5, SYS_CTL_BOARD_TYPE_0, 0, 0, 0},
        {"I2C fails", 0x10, 0, 0, 0, 0, 4, 6, SYS_CTL_BOARD_TYPE_0, 0, 0, 0},
    };
    board.Start();
    for (const Row& row : rows) {
        // The simulator is shared by the rows and keeps its state, so each one starts again from
        // the bootstrap.
        sim->SetPersonality(Personality::Bootstrap);
        sim->SetBoardIdentity(row.boardId, row.p, row.q);
        // Sets all three commands each time, which also clears the failure the previous row left.
        for (std::uint8_t command : {3, 5, 146})
            sim->FailBootCommand(command, command == row.failCommand ? row.failStatus : 0);
        sim->SetI2CStatus(row.i2cStatus);
        // The request count runs on over the rows, so only the difference belongs to this one.
        const unsigned i2cBefore = sim->I2CRequests();
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        EXPECT_EQ(toolbox.BoardWakeUp(2), row.code) << row.what;
        SBrzBoardInfos infos{};
        toolbox.GetBoardInfos(&infos);
        EXPECT_EQ(infos.boardType, row.type) << row.what;
        if (row.code == 0) {
            EXPECT_EQ(infos.boardId, row.boardId) << row.what;
            EXPECT_EQ(infos.pcbVersion, row.pcb) << row.what;
            EXPECT_EQ(infos.jumpersState, row.jumpers) << row.what;
            EXPECT_EQ(infos.componentsVersion, row.components) << row.what;
        }
        if (row.code == 6) {
            // Two attempts, each followed by the I2C controller's reset.
            EXPECT_EQ(sim->I2CRequests() - i2cBefore, 2u);
            EXPECT_EQ(sim->PeekMemory(0xF0000128, 1), (std::vector<std::uint8_t>{1}));
        }
    }
    EXPECT_GE(board.ResetPulses(), 1u);
}

// A board whose RAM answers but whose bootstrap does not gives code 2, where missing RAM gives 1.
// The waits grow by 100 ms: after four of them the total is exactly 1000 ms, which is not yet past
// the limit.
TEST_F(WakeUpTest, SilentBootstrapOnTheTestClock)
{
    board.Start();
    UseCountingCounter();
    sim->SetBootstrapSilent(true);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.WaitBootstrapAvailable(1), 0);
    // Waits of 100, 200, ... ms: the fifth takes their total past the second.
    EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{100, 200, 300, 400, 500}));
    clock.sleeps.clear();
    EXPECT_EQ(toolbox.BoardWakeUp(1), 2);
}

TEST_F(WakeUpTest, BootstrapAnswersAfterItsDelay)
{
    sim->SetPersonality(Personality::Bootstrap);
    // The delay and version are set before the board starts, so its first answers already follow
    // them.
    sim->SetBootDelayMs(30);
    sim->SetUcodeVersion(0x04030201, 0x0605);
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.WaitBootstrapAvailable(20), 1);
    SYSTEM_GET_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(toolbox.GetUCodeBootloaderVersion(&version), 0);
    // f0 is the lowest byte of the first version value and f4 the lowest of the second: 0x04030201
    // gives 1 and 0x0605 gives 5.
    EXPECT_EQ(version.f0, 1);
    EXPECT_EQ(version.f4, 5);
}

// Runs the wake-up of a board whose supply is switched through the KJ4 helper. Its tests do not
// call board.Start(); the board advances through the clock hooks set here, on the test's own
// thread, which makes the recorded sleeps repeatable.
class PowerTest : public WakeUpTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the helper is given the board's window and the hooks use
        // the board and clock.
        WakeUpTest::SetUp();
        ASSERT_EQ(QRV::WZ::Hardware::KJ4Helpers::KJ4Management::InitKJ4Helper(board.IoWindow(), Window()), 0);
        // The simulated board moves on in step with the wake-up's test clock,
        // whatever the machine's load: a pass of the board's polling every
        // tenth reading of the clock (a probe's watch takes 1,001) and two at
        // each sleep (the reset line follows the supply, then the processor
        // leaves reset).
        clock.onSleep = [this] {
            board.RespondOnce();
            board.RespondOnce();
        };
        // The counter lives in the lambda and survives from call to call; a watch of 1,001
        // readings started at zero gives 100 passes.
        clock.onRead = [this, readings = 0u]() mutable {
            if (++readings % 10 == 0)
                board.RespondOnce();
        };
        sim->SetPersonality(Personality::Bootstrap);
    }
    // Undoes the set-up in reverse order: the helper was given the board's windows, so it is shut
    // down before the fixture is.
    void TearDown() override
    {
        QRV::WZ::Hardware::KJ4Helpers::KJ4Management::ShutdownKJ4Helper();
        WakeUpTest::TearDown();
    }
    // Counts a byte over everything sent on the serial line so far, not just since the last call.
    unsigned Count(std::uint8_t byte)
    {
        unsigned n = 0;
        for (std::uint8_t b : board.KJ4Bus().uart.sent)
            n += b == byte ? 1 : 0;
        return n;
    }
};

// The board has power at once, so one cycle can be enough. The byte counts are lower bounds
// because a further cycle would send its three bytes again.
TEST_F(PowerTest, ControllerBoardWakesWhenPowered)
{
    sim->SetPowerControlled(true, 0);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_KJ4);
    EXPECT_EQ(toolbox.BoardWakeUp(3), 0);
    EXPECT_GE(Count(0x3F), 3u);
    EXPECT_GE(Count(0x20), 3u);
    // The board answered a probe, then the wake-up waited a second.
    EXPECT_EQ(clock.sleeps.back(), 1000u);
}

// The large second argument keeps the supply off for the whole test. Although three attempts are
// allowed, five power cycles are made in total and not five for each, and the result is the code
// for missing shared RAM.
TEST_F(PowerTest, UnpoweredBoardGivesUpAfterFiveCycles)
{
    sim->SetPowerControlled(true, 3600 * 1000);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_KJ4);
    EXPECT_EQ(toolbox.BoardWakeUp(3), 1);
    EXPECT_EQ(Count(0x3F), 15u); // five cycles, three bytes each
    std::vector<unsigned> expected;
    for (int cycle = 0; cycle < 5; ++cycle) {
        expected.push_back(500);
        expected.push_back(10000);
    }
    // Comparing the whole list also proves that no other sleep took place: five times 500 ms and
    // then 10 s, or 52.5 s on the test clock.
    EXPECT_EQ(clock.sleeps, expected);
}

// A length of 241 is refused in either direction with -2 before a request reaches the board. A
// valid call writes its two lengths to bytes 4 and 6 of the window and fills just the bytes asked
// for.
TEST_F(WakeUpTest, I2CServiceBoundsItsLengths)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    std::uint8_t out[241] = {1, 2, 3};
    std::uint8_t in[241] = {};
    EXPECT_EQ(toolbox.I2CService(0xA2, 241, out, 0, nullptr), -2);
    EXPECT_EQ(toolbox.I2CService(0xA2, 0, nullptr, 241, in), -2);
    EXPECT_EQ(sim->I2CRequests(), 0u);
    EXPECT_EQ(toolbox.I2CService(0xA2, 3, out, 4, in), 0);
    EXPECT_EQ(in[0], 0xA0);
    EXPECT_EQ(in[3], 0xA3);
    // Four bytes were asked for, so the fifth must keep its zero.
    EXPECT_EQ(in[4], 0);
    EXPECT_EQ(Window()[4], 3);
    EXPECT_EQ(Window()[6], 4);
}

// Kind 0 delivers 1020 bytes of the second part, with the first word turned; kind 1 delivers 960
// bytes unchanged. The core dump status is 3 without an exception and for kind 0, and the raised
// value 2 shows only for kind 1.
TEST_F(WakeUpTest, ExceptionReportOfBothKinds)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_FALSE(toolbox.ExceptionRaised(nullptr));
    EXPECT_EQ(toolbox.GetCoreDumpGenerationStatus(), 3u);

    std::vector<std::uint8_t> head(256);
    for (std::size_t i = 0; i < head.size(); ++i)
        head[i] = static_cast<std::uint8_t>(i + 1);
    std::vector<std::uint8_t> part(1020);
    for (std::size_t i = 0; i < part.size(); ++i)
        part[i] = static_cast<std::uint8_t>(i * 3);
    sim->RaiseException(head, 0, part, 2);
    EXPECT_EQ(toolbox.GetCoreDumpGenerationStatus(), 3u); // kind 0
    OS_EXCEPTION_DEBUG_INFOS infos{};
    EXPECT_TRUE(toolbox.ExceptionRaised(&infos));
    EXPECT_EQ(std::memcmp(infos.head, head.data(), 256), 0);
    EXPECT_EQ(infos.kind, 0u);
    std::uint32_t first = 0;
    std::memcpy(&first, infos.part, 4);
    // The board's bytes 0, 3, 6 and 9 must read as the value 0x00030609.
    EXPECT_EQ(first, (0u << 24) | (3u << 16) | (6u << 8) | 9u); // big-endian word turned
    // From byte 24 on the data is copied as it is, up to 24 + 996 = 1020.
    EXPECT_EQ(std::memcmp(infos.part + 24, part.data() + 24, 996), 0);
    EXPECT_EQ(clock.sleeps.back(), 1000u);

    sim->RaiseException(head, 1, part, 2);
    EXPECT_EQ(toolbox.GetCoreDumpGenerationStatus(), 2u);
    // Clears the first report. Its byte 960 was 64 (960 * 3 modulo 256), and left in place it
    // would fail the last check.
    infos = {};
    EXPECT_TRUE(toolbox.ExceptionRaised(&infos));
    EXPECT_EQ(infos.kind, 1u);
    EXPECT_EQ(std::memcmp(infos.part, part.data(), 960), 0);
    EXPECT_EQ(infos.part[960], 0);
}

// The ring has 949 bytes from 0x234F. Its read and write indexes lie at 0x234B and 0x234D, high
// byte first, the lock at 0x2349 and the request byte at 0x234A. A dump writes from the read index
// up to the write index and then moves the read index there.
TEST_F(WakeUpTest, ConsoleRingIsDumpedOnce)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    std::uint8_t* w = Window();
    for (std::uint32_t i = 0; i < 949; ++i)
        w[0x234F + i] = static_cast<std::uint8_t>('a' + i % 26);
    auto setIndexes = [w](std::uint16_t read, std::uint16_t write) {
        w[0x234B] = static_cast<std::uint8_t>(read >> 8);
        w[0x234C] = static_cast<std::uint8_t>(read);
        w[0x234D] = static_cast<std::uint8_t>(write >> 8);
        w[0x234E] = static_cast<std::uint8_t>(write);
    };
    const std::string path = root + "/console.txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);

    // The write index is behind the read index, so the dump runs over the end: positions 940 to
    // 948, then 0 to 4, or 14 characters.
    setIndexes(940, 5);
    toolbox.DumpUCodeConsoleToFile(file);
    EXPECT_EQ(w[0x234B], 0);
    EXPECT_EQ(w[0x234C], 5);
    EXPECT_EQ(w[0x234A], 0);

    // Locked by the microcode: nothing read.
    setIndexes(5, 20);
    w[0x2349] = 1;
    toolbox.DumpUCodeConsoleToFile(file);
    EXPECT_EQ(w[0x234C], 5);
    w[0x2349] = 0;

    // Equal indexes: nothing written, the request byte cleared.
    setIndexes(100, 100);
    // A value other than zero makes the clearing visible.
    w[0x234A] = 7;
    toolbox.DumpUCodeConsoleToFile(file);
    EXPECT_EQ(w[0x234A], 0);

    // The microcode appends; the next dump takes only the new text.
    setIndexes(5, 5);
    sim->AppendConsole("hello");
    toolbox.DumpUCodeConsoleToFile(file);
    // Closing flushes the text to disk before it is read back below.
    std::fclose(file);

    std::ifstream in(path, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string expected;
    for (std::uint32_t i = 940; i < 949; ++i)
        expected.push_back(static_cast<char>('a' + i % 26));
    for (std::uint32_t i = 0; i < 5; ++i)
        expected.push_back(static_cast<char>('a' + i % 26));
    // One comparison covers the four dumps: the locked one and the one with equal indexes must
    // have added nothing between the wrapped text and the new one.
    EXPECT_EQ(got, expected + "hello");
}

} // namespace

}  // namespace BrzToolBoxWakeUpTestsCases
}  // namespace
