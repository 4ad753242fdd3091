// The mailbox exchange and the module list against the simulated board,
// reached through the real shared RAM front end.
#include "MailboxFixture.h"

#include <BrzBase.h>
#include <ComramDriverApi.h>
#include <NqzTimer.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzBaseTestsCases {

namespace {


using MailboxTest = MicrocodeTest::MailboxFixture;

class Probe : public cBrzBase {
public:
    explicit Probe(std::vector<char>* visits = nullptr, char name = '?') : m_visits(visits), m_name(name) {}
    // A numbered unit's command with one parameter, as the players send theirs.
    bool UnitCommand(unsigned char cmd, std::uint8_t unit, std::uint8_t value)
    {
        if (!BeginUnit(unit, 7))
            return false;
        Put8(5, value);
        return SendCmd(cmd, false);
    }
    void ItSendMdlCmd() override { Visit(); }
    void ItGrabMdlInf() override { Visit(); }
    void MdlBgTask() override { Visit(); }

private:
    void Visit()
    {
        if (m_visits != nullptr)
            m_visits->push_back(m_name);
    }
    std::vector<char>* m_visits;
    char m_name;
};

// The tick clock in microseconds, a millisecond for each reading this
// thread makes (other threads' readings do not move it); from its `from`-th
// reading on, each first runs `pass`: the board's passes placed in the
// exchange's waits, reading by reading.
class PassingTicks : public ITickGenerator {
public:
    PassingTicks() : m_thread(std::this_thread::get_id()) { GL_NqzTimer_O.SetTickGenerator(this); }
    ~PassingTicks() { GL_NqzTimer_O.SetTickGenerator(nullptr); }
    PassingTicks(const PassingTicks&) = delete;
    PassingTicks& operator=(const PassingTicks&) = delete;
    void PassFrom(unsigned long long from, std::function<void()> pass)
    {
        m_pass = std::move(pass);
        m_from = from;
        m_readings = 0;
    }
    unsigned long long GetCurrentTick() override
    {
        if (std::this_thread::get_id() != m_thread || m_inPass)
            return m_now.load();
        const unsigned long long reading = ++m_readings;
        if (m_pass && reading >= m_from) {
            m_inPass = true;
            m_pass();
            m_inPass = false;
        }
        return m_now.fetch_add(1000) + 1000;
    }
    unsigned long long GetCpuFrequency() override { return 1000000; }
    unsigned long long GetTimerResolution() override { return ~0ull; }

private:
    const std::thread::id m_thread;
    std::atomic<unsigned long long> m_now{1000000};
    unsigned long long m_readings = 0;
    unsigned long long m_from = 0;
    std::function<void()> m_pass;
    bool m_inPass = false;
};

TEST(MailboxPollTest, DecidesOnTwoEqualFinalReads)
{
    using O = MailboxPoll::Outcome;
    struct Row {
        std::uint8_t first, second;
        bool elapsed;
        O expected;
    } rows[] = {
        {0x00, 0x00, false, O::Final},    {0x05, 0x05, false, O::Final},    {0x00, 0x05, false, O::Again},
        {0x80, 0x80, false, O::Again},    {0xFF, 0xFF, false, O::Again},    {0x80, 0x80, true, O::TimedOut},
        {0x00, 0x05, true, O::TimedOut},  {0x05, 0x05, true, O::Final},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MailboxPoll::Decide(row.first, row.second, row.elapsed), row.expected)
            << int(row.first) << "/" << int(row.second);
}

TEST_F(MailboxTest, FirstModuleReadsVersionAndInfoSecondSendsNothing)
{
    board.ScriptReply(1, {0, {16, 22, 1, 2, 3, 4}, 4, 0});
    board.ScriptReply(4, {0, {0x34, 0x12}, 4, 0});
    board.Start();
    {
        Probe first;
        EXPECT_EQ(ZoneZeroCommands(), (std::vector<std::uint8_t>{1, 4}));
        EXPECT_EQ(cBrzBase::Ver[0], 16);
        EXPECT_EQ(cBrzBase::Ver[1], 22);
        EXPECT_EQ(cBrzBase::Ver[5], 4);
        EXPECT_EQ(cBrzBase::Info, 0x1234);
        EXPECT_TRUE(cBrzBase::CheckVersion());
        EXPECT_EQ(cBrzBase::pInfDiv, reinterpret_cast<volatile std::uint8_t*>(board.Comram()) + 0x100);
        EXPECT_EQ(first.InstanceNumber(), 0u);
        Probe second;
        EXPECT_EQ(second.InstanceNumber(), 1u);
        EXPECT_EQ(ZoneZeroCommands().size(), 2u);
        EXPECT_EQ(cBrzBase::NbInst, 2);
        EXPECT_TRUE(first.IsRegistered(&second));
    }
    EXPECT_EQ(cBrzBase::NbInst, 0);
    EXPECT_EQ(cBrzBase::pErrBuff, nullptr);
    EXPECT_EQ(cBrzBase::m_pTimer, nullptr);
    // A new first module gets fresh rings and reads the version again.
    board.ScriptReply(1, {0, {17, 0, 0, 0, 0, 0}, 4, 0});
    Probe again;
    ASSERT_NE(cBrzBase::pCmdSend, nullptr);
    EXPECT_EQ(cBrzBase::pCmdSend->Held(), 2);
    EXPECT_EQ(cBrzBase::Ver[0], 17);
    EXPECT_EQ(ZoneZeroCommands().size(), 4u);
}

TEST_F(MailboxTest, HandledCommandAnswersFromWhatWasPostedAndWinsOverAScript)
{
    board.ScriptReply(33, {0x21, {}, 4, 0});
    std::vector<std::size_t> zones;
    board.SetCommandHandler(33, [&zones](std::size_t zone, const std::vector<std::uint8_t>& posted) {
        zones.push_back(zone);
        // Echo the first argument byte, doubled, into the reply.
        return Sim::Board::Reply{0, {static_cast<std::uint8_t>(posted[4] * 2)}, 5, 0};
    });
    board.Start();
    Probe module;
    module.Mailbox()[4] = 21;
    EXPECT_TRUE(module.SendCmd(33, false));
    EXPECT_EQ(module.Mailbox()[5], 42);
    EXPECT_EQ(board.UnderHandlerLock([&] { return zones; }), (std::vector<std::size_t>{0}));
    // Without the handler the script answers again.
    board.SetCommandHandler(33, nullptr);
    EXPECT_FALSE(module.SendCmd(33, false));
}

TEST_F(MailboxTest, ExchangesAgainstScriptedStatuses)
{
    board.Start();
    Probe module;
    const std::uint32_t sentBefore = cBrzBase::NbCmdSnd;
    board.ScriptReply(30, {0, {}, 4, 0});
    board.ScriptReply(31, {0x21, {}, 4, 0});
    board.ScriptReply(32, {0, {}, 4, 20});
    EXPECT_TRUE(module.SendCmd(30, false));
    EXPECT_EQ(module.Mailbox()[3], 0);
    EXPECT_FALSE(module.SendCmd(31, false));
    EXPECT_TRUE(module.SendCmd(32, false)); // answered after 0xFF for a while
    EXPECT_GE(cBrzBase::S_mpCommandsProcessTime_U32[32], 15000u);
    EXPECT_GE(cBrzBase::S_mpCommandsProcessTimeMax_U32[32], cBrzBase::S_mpCommandsProcessTime_U32[32]);
    EXPECT_EQ(cBrzBase::NbCmdSnd - sentBefore, 3u);
    ASSERT_NE(cBrzBase::pErrBuff, nullptr);
    ASSERT_EQ(cBrzBase::pErrBuff->Held(), 2);
    // The first entry lands in the second slot.
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[1], 0x1000 | 31);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[2], 0x1100 | 0x21);
    EXPECT_GE(cBrzBase::S_mpCommandsProcessCounter_U32[30], 1u);
}

TEST_F(MailboxTest, SilentMicrocodeTimesOutAndRingsStopAtEight)
{
    // The board is not started: nobody answers, 0x80 stays. The version
    // query goes out and is given up; every command after it finds that
    // post standing, waits as long for it and fails unsent.
    Probe module; // 4 error entries, 1 sent
    EXPECT_FALSE(cBrzBase::CheckVersion());
    EXPECT_EQ(cBrzBase::Info, 0);
    ASSERT_EQ(cBrzBase::pErrBuff->Held(), 4);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[1], 0x1001);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[2], 0x1180);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[3], 0x1004);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[4], 0x1180);
    EXPECT_GE(cBrzBase::S_mpCommandsProcessTime_U32[1], cBrzBase::MailboxTimeoutMs * 900u); // 90 % of the limit, in us
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(module.SendCmd(40, false));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(cBrzBase::MailboxTimeoutMs * 9 / 10));
    EXPECT_EQ(Window()[0], 1);
    EXPECT_EQ(cBrzBase::pErrBuff->Held(), 6);
    // Seven held: only the command entry fits.
    cBrzBase::pErrBuff->Write(0x9999);
    EXPECT_FALSE(module.SendCmd(41, false));
    EXPECT_EQ(cBrzBase::pErrBuff->Held(), 8);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[0], 0x1000 | 41); // wrapped into the first slot
    EXPECT_EQ(cBrzBase::pCmdSend->Held(), 1);
    for (int i = 0; i < 8; ++i)
        cBrzBase::pCmdSend->Write(7);
    EXPECT_EQ(cBrzBase::pCmdSend->Held(), 8);
}

// A command given up is answered late: the next command writes nothing
// while it is in work, and once its answer is in, posts its own and takes
// only its own answer.
TEST_F(MailboxTest, ALateAnswerIsNotTakenForTheNextCommand)
{
    board.Start();
    Probe module; // the version and information queries, answered
    board.Stop();
    board.ScriptReply(40, {0, {0xA1, 0xA2}, 4, 0});
    std::vector<std::uint8_t> taken; // unit and parameter of each 41 the microcode took
    board.SetCommandHandler(41, [&](std::size_t, const std::vector<std::uint8_t>& posted) {
        taken.push_back(posted[4]);
        taken.push_back(posted[5]);
        Sim::Board::Reply reply;
        reply.data = {0xB1};
        return reply;
    });
    PassingTicks ticks;
    board.HoldNextAnswer(0);
    EXPECT_FALSE(module.SendCmd(40, false)); // nobody passes: given up
    board.RespondOnce();                     // taken, its answer held
    ASSERT_EQ(Window()[1], 0xFF);

    // In work for the whole wait: nothing written, nothing sent.
    const std::vector<std::uint8_t> before(Window(), Window() + 256);
    EXPECT_FALSE(module.UnitCommand(41, 3, 0x77));
    EXPECT_EQ(std::vector<std::uint8_t>(Window(), Window() + 256), before);
    EXPECT_EQ(Window()[cBrzBase::DoorbellOffset], 0);

    // Answered at the wait's third reading of the clock, the board passing
    // at every reading after.
    bool released = false;
    ticks.PassFrom(3, [&] {
        if (!released)
            board.ReleaseAnswer(0);
        released = true;
        board.RespondOnce();
    });
    EXPECT_TRUE(module.UnitCommand(41, 3, 0x77));
    EXPECT_TRUE(released);
    EXPECT_EQ(Window()[4], 0xB1);
    EXPECT_EQ(board.UnderHandlerLock([&] { return taken; }), (std::vector<std::uint8_t>{3, 0x77}));
    EXPECT_EQ(ZoneZeroCommands().back(), 41);
}

TEST_F(MailboxTest, PassesVisitTheListNewestFirst)
{
    board.Start();
    std::vector<char> visits;
    Probe a(&visits, 'A');
    Probe b(&visits, 'B');
    {
        Probe c(&visits, 'C');
        cBrzBase::ItSendAllCmd();
        cBrzBase::ItGrabAllInf();
        cBrzBase::AllBgTask();
        EXPECT_EQ(std::string(visits.begin(), visits.end()), "CBACBACBA");
    }
    visits.clear();
    cBrzBase::ItSendAllCmd();
    EXPECT_EQ(std::string(visits.begin(), visits.end()), "BA");
    EXPECT_TRUE(a.IsRegistered(&b));
}

TEST_F(MailboxTest, PassTotalsAreKeptAsMaxima)
{
    board.Start();
    struct Sender : cBrzBase {
        void ItSendMdlCmd() override { SendCmd(13, false); SendCmd(13, false); }
    } sender;
    cBrzBase::S_mCommandsMaxPerItTask_U32 = 0;
    cBrzBase::ItSendAllCmd();
    EXPECT_EQ(cBrzBase::S_mCommandsPerItTask_U32, 2u);
    EXPECT_EQ(cBrzBase::S_mCommandsMaxPerItTask_U32, 2u);
    EXPECT_GE(cBrzBase::S_mCommandsGlobalProcessTimeMax_U32, cBrzBase::S_mCommandsGlobalProcessTime_U32);
}

TEST(CheckVersionTest, AboveSixteenTwentyOne)
{
    struct Row {
        std::uint8_t major, minor;
        bool expected;
    } rows[] = {{16, 21, false}, {16, 22, true}, {17, 0, true}, {15, 99, false}};
    for (const Row& row : rows) {
        cBrzBase::Ver[0] = row.major;
        cBrzBase::Ver[1] = row.minor;
        EXPECT_EQ(cBrzBase::CheckVersion(), row.expected) << int(row.major) << "." << int(row.minor);
    }
}

TEST(NoWindowTest, ModuleWithoutWindowStaysInert)
{
    GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
    const std::uint32_t before = cBrzBase::NbCmdSnd;
    Probe module;
    EXPECT_FALSE(module.HasWindow());
    EXPECT_FALSE(module.SendCmd(30, false));
    EXPECT_EQ(cBrzBase::NbCmdSnd, before); // no version query, nothing sent
    EXPECT_EQ(cBrzBase::NbInst, 1);
}

} // namespace

}  // namespace BrzBaseTestsCases
}  // namespace
