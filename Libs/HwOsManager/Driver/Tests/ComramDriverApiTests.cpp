// The shared RAM front end: mapping and port access on both board
// generations, the failures that must fail construction, the proxy, and the
// command exchange with the microcode; the main board's version query and
// processor reset on top of it.
#include "DeviceFixture.h"

#include <BrzDriverApi.h>
#include <ComramDriverApi.h>
#include <UcodeApiSystemRecords.h>

#include <HwOsBase/ComramWindow.h>

#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ComramDriverApiTestsCases {

namespace {

using Gen = Sim::Board::Generation;

class ComramTest : public DeviceTest::BoardFixture {
protected:
    // The main board's front end works on top of the shared RAM one, so it is released first. Both
    // go before the base TearDown, so that no instance carries over into the next test.
    void TearDown() override
    {
        BrzDriverApi::S_ReleaseInstance(false);
        ComramDriverApi::S_ReleaseInstance(false);
        BoardFixture::TearDown();
    }
};

TEST_F(ComramTest, OlderBoardMapsTheWindowAndGrantsItsPorts)
{
    ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
    ASSERT_NE(comram, nullptr);
    EXPECT_TRUE(board.ModuleLoaded("kmd_comram"));
    _MMAP_COMRAM volatile* window = nullptr;
    ASSERT_EQ(comram->GetComramPointer(0, &window), 0);
    EXPECT_EQ(window, board.Comram());
    EXPECT_EQ(ZoltGetComramWindow(), board.Comram());
    // Starts as a non-null value, so the null seen below proves that the call wrote it.
    unsigned char volatile* io = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(comram->GetBaseIsaIoPointer(0, &io), 0);
    EXPECT_EQ(io, nullptr);
    ASSERT_EQ(board.IopermCalls().size(), 1u);
    // 100 + 924 = 1024, so the grant covers ports 100 to 1023, which includes the codec board's
    // 0x350 to 0x353.
    EXPECT_EQ(board.IopermCalls()[0].from, 100u);
    EXPECT_EQ(board.IopermCalls()[0].count, 924u);
    EXPECT_EQ(board.IopermCalls()[0].on, 1);
    // A board number other than 0 and a null result pointer are both refused with 22.
    EXPECT_EQ(comram->GetComramPointer(1, &window), 22);
    EXPECT_EQ(comram->GetComramPointer(0, nullptr), 22);

    auto proxy = comram->GetProxy();
    {
        // The inner scope ends this lock before the device is closed below.
        ComramProxy::LockedComram lock(*proxy);
        EXPECT_EQ(lock.Get(), board.Comram());
    }
    COMRAM_CLOSEDEVICE close{0};
    // The proxy taken before the close is used again afterwards, to show that it follows the
    // device's state instead of keeping the old pointer.
    EXPECT_EQ(comram->CloseDevice(0, &close), 0);
    {
        ComramProxy::LockedComram lock(*proxy);
        EXPECT_EQ(lock.Get(), nullptr); // a holder never sees a window that is gone
    }
    EXPECT_EQ(ZoltGetComramWindow(), nullptr);
    EXPECT_EQ(board.IopermCalls().back().on, 0);
    // After the close, asking for the window gives 9 and a second close gives 24.
    EXPECT_EQ(comram->GetComramPointer(0, &window), 9);
    EXPECT_EQ(comram->CloseDevice(0, &close), 24);
}

TEST_F(ComramTest, PcieBoardGrantsTwoPortsAndMapsTheIoWindow)
{
    board.SetGeneration(Gen::Pcie);
    ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
    ASSERT_NE(comram, nullptr);
    EXPECT_TRUE(board.Commands().empty()); // the PCIe module is loaded elsewhere
    ASSERT_EQ(board.IopermCalls().size(), 1u);
    // Only ports 0x70 and 0x71 are granted here; the I/O window is checked separately below.
    EXPECT_EQ(board.IopermCalls()[0].from, 0x70u);
    EXPECT_EQ(board.IopermCalls()[0].count, 2u);
    unsigned char volatile* io = nullptr;
    ASSERT_EQ(comram->GetBaseIsaIoPointer(0, &io), 0);
    EXPECT_EQ(io, board.IoWindow());
}

TEST_F(ComramTest, MappingFailuresFailConstruction)
{
    struct Case {
        const char* what;
        Gen generation;
        std::function<void(Sim::Board&)> script;
    };
    // 0x4000 bytes is 16 KB, half of what the window needs. An I/O zone of 0x353 bytes ends at
    // offset 0x352, one short of the highest port. In the node case the module is loaded
    // beforehand, so that opening is the step that fails.
    const Case cases[] = {
        {"mapping refused", Gen::Older, [](Sim::Board& b) { b.FailMmap(true); }},
        {"memory zone short of 32 KB", Gen::Older, [](Sim::Board& b) { b.SetMemoryZone(0xD8000, 0x4000); }},
        {"I/O zone that misses port 0x353", Gen::Pcie, [](Sim::Board& b) { b.SetIoZone(0x10000, 0x353); }},
        {"node that does not open", Gen::Older, [](Sim::Board& b) { b.LoadModule("kmd_comram"); b.FailOpen("comram0"); }},
        {"configuration ioctl fails", Gen::Older, [](Sim::Board& b) { b.FailIoctl(IOCTL_COMRAM_GETDEVICECONFIG, EIO); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a board of its own, so one scripted failure cannot affect the next.
        Sim::Board sim;
        sim.SetGeneration(c.generation);
        c.script(sim);
        Use(&sim);
        EXPECT_EQ(ComramDriverApi::S_GetInstance(), nullptr);
        // A failed construction must also close whatever it had opened and publish no window.
        EXPECT_EQ(sim.OpenCount(), 0u);
        EXPECT_EQ(ZoltGetComramWindow(), nullptr);
        // Taken out of use before the local board goes out of scope.
        Use(nullptr);
    }
}

TEST_F(ComramTest, RefusedPortAccessIsAWarningNotAFailure)
{
    board.RefuseIoperm(true);
    ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
    ASSERT_NE(comram, nullptr);
    EXPECT_TRUE(log.Contains("I/O port access refused"));
}

TEST_F(ComramTest, ClosingWithoutPrivilegesLeavesThePortsButUnmapsAndCloses)
{
    ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
    ASSERT_NE(comram, nullptr);
    // Equal non-zero ids make HasPrivileges false, so revoking the ports would first need a
    // successful restore.
    identity.real = identity.effective = 1000; // privileges dropped
    identity.refuse = true;             // and no way back
    COMRAM_CLOSEDEVICE close{0};
    EXPECT_EQ(comram->CloseDevice(0, &close), 0);
    // The single recorded call is the grant made during construction.
    EXPECT_EQ(board.IopermCalls().size(), 1u); // no revoke
    EXPECT_EQ(board.OpenCount(), 0u);
}

TEST_F(ComramTest, SeekReadAndWriteStayInsideTheWindow)
{
    ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
    ASSERT_NE(comram, nullptr);
    // The origin 3 is refused with a negative value, because a result of 0 or more is the new
    // position.
    EXPECT_EQ(comram->SetSeekPos(0, 0, 3), -22);
    EXPECT_EQ(comram->SetSeekPos(0, 0x7FFC, 0), 0x7FFC);
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // From 0x7FFC only 0x8000 - 0x7FFC = 4 bytes fit, so 1 to 4 are stored and the last lands at
    // 0x7FFF.
    EXPECT_EQ(comram->WriteData(0, 0, sizeof data, data), 4); // cut at the end
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(board.Comram())[0x7FFF], 4);
    EXPECT_EQ(comram->SetSeekPos(0, 0x7FFE, 0), 0x7FFE);
    unsigned char back[8] = {};
    // Two bytes remain from 0x7FFE, the 3 and 4 written above, so back[1] is 4.
    EXPECT_EQ(comram->ReadData(0, 0, sizeof back, back), 2);
    EXPECT_EQ(back[1], 4);
}

// A fatal assertion in SetUp keeps the test body from running, so the tests can use `comram`
// without checking it for null.
class ExchangeTest : public ComramTest {
protected:
    void SetUp() override
    {
        ComramTest::SetUp();
        comram = ComramDriverApi::S_GetInstance();
        ASSERT_NE(comram, nullptr);
    }
    ComramDriverApi* comram = nullptr;
};

TEST_F(ExchangeTest, ArgumentsAndLengthsAreChecked)
{
    unsigned char data[300] = {};
    unsigned length = 10;
    // The arguments run: interface, command, time-out, repetitions, input length, input, reply
    // length, reply. Interface 3 gives 22 and zero repetitions give 13. Interface 0 sends from
    // byte 2 and interface 1 from byte 4, so inputs of 255 and 253 bytes would each end at 257.
    EXPECT_EQ(comram->ExecuteCommand(3, 1, 10, 1, 0, nullptr, nullptr, nullptr), 22);
    EXPECT_EQ(comram->ExecuteCommand(0, 1, 10, 0, 0, nullptr, nullptr, nullptr), 13);
    EXPECT_EQ(comram->ExecuteCommand(0, 1, 10, 1, 255, data, nullptr, nullptr), 22);
    EXPECT_EQ(comram->ExecuteCommand(1, 1, 10, 1, 253, data, nullptr, nullptr), 22);
    // The reply length is checked like the input length, even when no input is sent.
    length = 253;
    EXPECT_EQ(comram->ExecuteCommand(1, 1, 10, 1, 0, nullptr, &length, data), 22);
    // Refused calls must neither post a command nor ring the doorbell.
    EXPECT_TRUE(board.PostedCommands().empty());
    EXPECT_EQ(board.Doorbells(), 0u);
}

TEST_F(ExchangeTest, TimeoutZeroReadsTheStatusOnceAndATimeoutSpansATickWrap)
{
    // Nobody answers: the status stays pending.
    EXPECT_EQ(comram->ExecuteCommand(0, 5, 0, 1, 0, nullptr, nullptr, nullptr), 0x80);
    // This is 16 ms before the 32-bit counter wraps. Adding 41 takes it round to 25, so a plain
    // comparison of end against start would go wrong.
    clock.now = 0xFFFFFFF0u;
    EXPECT_EQ(comram->ExecuteCommand(0, 5, 40, 1, 0, nullptr, nullptr, nullptr), 0x80);
    // Readings advance by 1 ms: the wait covers the 40 ms across the wrap,
    // neither ending at once nor running for 2^32 ms.
    EXPECT_EQ(clock.now, 0xFFFFFFF0u + 41u);
    // The command is in the high byte and the status in the low one: 5 and 0x80 give 0x0580.
    EXPECT_EQ(comram->GetLastCmdAndStatus(), 0x0580);
}

TEST_F(ExchangeTest, RepetitionsPostEveryTimeAndZonesAreTheirOwn)
{
    // The fake clock is removed before the board starts, so the 500 ms time-outs below do not run
    // on it.
    Qrv::Device::InstallClock(nullptr);
    board.Start();
    Sim::Board::Reply reply;
    reply.status = 0;
    reply.data = {0xAA, 0xBB};
    board.ScriptReply(7, reply);
    unsigned char in[2] = {0x11, 0x22};
    unsigned char out[2] = {};
    unsigned length = 2;
    // Three repetitions with two input bytes; the reply length goes in as the room in `out` and
    // comes back as the bytes received.
    EXPECT_EQ(comram->ExecuteCommand(1, 7, 500, 3, 2, in, &length, out), 0);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[1], 0xBB);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(board.Comram())[4], 0xAA); // reply overwrote the input at byte 4
    EXPECT_EQ(comram->ExecuteCommand(2, 7, 500, 1, 0, nullptr, nullptr, nullptr), 0);
    const auto posted = board.PostedCommands();
    // Three posts from the repeated command and one from interface 2. Success on the first round
    // does not cut the repetitions short.
    ASSERT_EQ(posted.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(posted[i].first, COMRAM_MAILBOX_OFFSET);
    // Interface 2 posts into its own zone, away from the mailbox that interface 1 uses.
    EXPECT_EQ(posted[3].first, COMRAM_ZONE1_OFFSET);
    EXPECT_EQ(board.Doorbells(), 4u); // interface 2 rings the same doorbell

    // Interface 0 sends its data from byte 2.
    EXPECT_EQ(comram->ExecuteCommand(0, 8, 500, 1, 2, in, nullptr, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(board.Comram())[2], 0x11);
    board.Stop();
}

TEST_F(ExchangeTest, VersionQueryReadsTheRecordFromByte4AndResetPulses)
{
    Qrv::Device::InstallClock(nullptr);
    board.Start();
    std::vector<std::uint8_t> record(168);
    // The values step by 3 modulo 256 and do not repeat within 168 bytes, so a record read from a
    // shifted offset cannot compare equal.
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 3 + 1);
    board.SetSystemVersion(record);
    // Mailbox byte 3 is the senders' flag: a record read from byte 2 would
    // start with it.
    reinterpret_cast<std::uint8_t*>(board.Comram())[3] = 0x5A;

    BrzDriverApi* brz = BrzDriverApi::S_GetInstance();
    ASSERT_NE(brz, nullptr);
    SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(brz->GetuCodeVersion(nullptr), 22);
    ASSERT_EQ(brz->GetuCodeVersion(&version), 0);
    EXPECT_EQ(std::memcmp(&version, record.data(), record.size()), 0);
    // Command 0xA0 in the high byte with status 0 in the low byte.
    EXPECT_EQ(ComramDriverApi::S_GetInstance()->GetLastCmdAndStatus(), 0xA000);
    board.Stop();

    // The reset: 1 for 40 ms, then 0 and 100 ms; the board sees the pulse.
    DeviceTest::FakeClock fake;
    // The board looks at the reset byte during each sleep: it finds 1 in the 40 ms one and 0 in
    // the 100 ms one, which makes one pulse.
    fake.onSleep = [&] { board.RespondOnce(); };
    Qrv::Device::InstallClock(&fake);
    EXPECT_EQ(brz->ResetBrzCpu(), 0);
    EXPECT_EQ(fake.sleeps, (std::vector<unsigned>{40, 100}));
    EXPECT_EQ(board.ResetPulses(), 1u);
    // Passing true also unloads the modules, the shared RAM one included; TearDown passes false.
    BrzDriverApi::S_ReleaseInstance(true);
    EXPECT_FALSE(board.ModuleLoaded("kmd_comram"));
    EXPECT_FALSE(board.ModuleLoaded("kmd_brz"));
}

TEST_F(ExchangeTest, NothingIsAnsweredWhileTheProcessorIsInReset)
{
    reinterpret_cast<std::uint8_t*>(board.Comram())[COMRAM_RESET_OFFSET] = 1;
    // Time-out 0 returns after one status read, leaving the command pending in the mailbox for the
    // steps below.
    EXPECT_EQ(comram->ExecuteCommand(1, 9, 0, 1, 0, nullptr, nullptr, nullptr), 0x80);
    board.RespondOnce();
    // Byte 1 of the mailbox is the status. It stays 0x80 while the reset byte is 1, and the same
    // pending command is answered once that byte is cleared.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(board.Comram())[1], 0x80);
    reinterpret_cast<std::uint8_t*>(board.Comram())[COMRAM_RESET_OFFSET] = 0;
    board.RespondOnce();
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(board.Comram())[1], 0x00);
}

TEST_F(ComramTest, BrzWithoutTheSharedRamFrontEndIsNull)
{
    // With no shared RAM window the main board's front end cannot be built either; its static base
    // pointer must stay null and no node may stay open.
    board.FailMmap(true);
    EXPECT_EQ(BrzDriverApi::S_GetInstance(), nullptr);
    EXPECT_EQ(BrzDriverApi::S_mpBaseComramMemory_X, nullptr);
    EXPECT_EQ(board.OpenCount(), 0u);
}

} // namespace

}  // namespace ComramDriverApiTestsCases
}  // namespace
