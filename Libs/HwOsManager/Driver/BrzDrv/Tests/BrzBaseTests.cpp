// The mailbox exchange and the module list against the simulated board,
// reached through the real shared RAM front end.
#include "MailboxFixture.h"

#include <BrzBase.h>
#include <ComramDriverApi.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzBaseTestsCases {

namespace {


using MailboxTest = MicrocodeTest::MailboxFixture;

class Probe : public cBrzBase {
public:
    explicit Probe(std::vector<char>* visits = nullptr, char name = '?') : m_visits(visits), m_name(name) {}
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
    // The board is not started: nobody answers, 0x80 stays.
    Probe module; // its version and info queries fail: 4 error entries, 2 sent
    EXPECT_FALSE(cBrzBase::CheckVersion());
    EXPECT_EQ(cBrzBase::Info, 0);
    ASSERT_EQ(cBrzBase::pErrBuff->Held(), 4);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[1], 0x1001);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[2], 0x1180);
    EXPECT_FALSE(module.SendCmd(40, false));
    EXPECT_GE(cBrzBase::S_mpCommandsProcessTime_U32[40], cBrzBase::MailboxTimeoutMs * 900u); // 90 % of the limit, in us
    EXPECT_EQ(cBrzBase::pErrBuff->Held(), 6);
    // Seven held: only the command entry fits.
    cBrzBase::pErrBuff->Write(0x9999);
    EXPECT_FALSE(module.SendCmd(41, false));
    EXPECT_EQ(cBrzBase::pErrBuff->Held(), 8);
    EXPECT_EQ(cBrzBase::pErrBuff->Storage()[0], 0x1000 | 41); // wrapped into the first slot
    EXPECT_EQ(cBrzBase::pCmdSend->Held(), 4);
    for (int i = 0; i < 6; ++i)
        cBrzBase::pCmdSend->Write(7);
    EXPECT_EQ(cBrzBase::pCmdSend->Held(), 8);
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
