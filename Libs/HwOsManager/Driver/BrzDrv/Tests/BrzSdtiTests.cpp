// The SDTI module: set-up commands, messages, data requests, the watchdog and
// both block transfers, step by step and whole against the Sim's SDTI peer.
#include "MailboxFixture.h"

#include <BrzSdti.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeSdti.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzSdtiTestsCases {

namespace {

// Start of the SDTI area inside the mailbox window; the offsets given to A() count from here.
constexpr std::size_t Area = 0x4CE4;

// Runs cBrzSdti against a simulated microcode with an SDTI peer. The module and the peer meet in
// the window's state and command bytes, and neither side moves on unless its own pass runs: the
// module's through the status calls, the peer's through the board.
class SdtiTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        // The microcode and its peer are attached before the board starts, so they are in place
        // for the first command.
        microcode = std::make_unique<Sim::Microcode>(board);
        peer = Sim::SdtiPeer::Attach(*microcode);
        board.Start();
        sdti = std::make_unique<cBrzSdti>();
    }
    void TearDown() override
    {
        // The board is stopped first so that no pass runs while the module and the microcode are
        // being destroyed. Several cases have already stopped it, so Stop must accept a second
        // call. The base goes last because the others use its window.
        board.Stop();
        sdti.reset();
        microcode.reset();
        MailboxFixture::TearDown();
    }
    std::uint8_t* A(std::size_t offset) { return Window() + Area + offset; }
    // Steps until the condition holds: at most 5 s and 200,000 passes.
    bool Until(const std::function<bool()>& done, const std::function<void()>& step)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int pass = 0; pass < 200000 && std::chrono::steady_clock::now() < deadline; ++pass) {
            // Tested before stepping, so a condition that already holds costs no extra pass, which
            // could move the state on.
            if (done())
                return true;
            step();
            // Gives the board's own thread a chance to answer between two passes.
            std::this_thread::yield();
        }
        // Covers a condition that came true through the very last step.
        return done();
    }
    std::unique_ptr<Sim::Microcode> microcode;
    std::shared_ptr<Sim::SdtiPeer> peer;
    std::unique_ptr<cBrzSdti> sdti;
};

TEST_F(SdtiTest, SetUpCommands)
{
    std::vector<std::vector<std::uint8_t>> recorded;
    // Replaces the replies for the three set-up commands with one that keeps the posted bytes and
    // returns a default answer.
    for (std::uint8_t cmd : {96, 100, 102})
        board.SetCommandHandler(cmd, [&](std::size_t, const std::vector<std::uint8_t>& bytes) {
            recorded.push_back(bytes);
            return Sim::Board::Reply{};
        });
    EXPECT_TRUE(sdti->SdtiDef(7));
    EXPECT_TRUE(sdti->InNet(true, false));
    EXPECT_TRUE(sdti->Kill(3));
    // The list is filled by the handlers, so it is copied under their lock before being examined.
    const std::vector<std::vector<std::uint8_t>> posted = board.UnderHandlerLock([&] { return recorded; });
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0][0], 96);
    EXPECT_EQ(posted[0][4], 7);
    EXPECT_EQ(posted[1][0], 100);
    EXPECT_EQ(posted[1][4], 1);
    EXPECT_EQ(posted[1][5], 0);
    EXPECT_EQ(posted[2][0], 102);
    EXPECT_EQ(posted[2][4], 3);
}

TEST_F(SdtiTest, MessagesBothWays)
{
    board.Stop(); // the microcode's passes run by hand here
    std::vector<std::uint8_t> data(108 * 2);
    std::iota(data.begin(), data.end(), 0);
    EXPECT_EQ(sdti->WrMsg(1, 0x1234, 4, 1, data.data()), 0);
    EXPECT_EQ(sdti->WrMsg(2, 0x0506, 7, 2, data.data()), 0);
    // Counted before the microcode's pass, while both messages still occupy their buffers.
    EXPECT_EQ(sdti->GetNbOutMsgFree(), 13u);
    board.RespondOnce();
    auto messages = peer->TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    // The lengths 1 and 2 given to WrMsg both arrive as 108 bytes, two buffers of 54. Field b is 0
    // because WrMsg has no argument for it.
    for (const auto& message : messages) {
        EXPECT_EQ(message.data, std::vector<std::uint8_t>(data.begin(), data.begin() + 108));
        EXPECT_EQ(message.b, 0);
    }
    EXPECT_EQ(messages[0].a, 1);
    EXPECT_EQ(messages[0].c, 0x1234);
    EXPECT_EQ(messages[1].d, 7);

    // 54 bytes fill one buffer and 60 need two, which gives the 3 counted below.
    ASSERT_TRUE(peer->PostMessage(9, 8, 0x0A0B, 6, std::vector<std::uint8_t>(54, 0x77)));
    ASSERT_TRUE(peer->PostMessage(1, 1, 1, 1, std::vector<std::uint8_t>(60, 0x66)));
    EXPECT_EQ(sdti->GetNbInMsg(), 3u);
    // The size starts at 99 so that the reported 0 is known to have been written.
    unsigned char a = 0, b = 0, d = 0, size = 99;
    unsigned short c = 0;
    unsigned char buffer[54 * 3] = {};
    ASSERT_EQ(sdti->RdMsg(&a, &b, &c, &d, &size, buffer, 0), 0);
    EXPECT_EQ(size, 0); // one buffer is reported as 0
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 0x0A0B);
    EXPECT_EQ(d, 6);
    EXPECT_EQ(buffer[53], 0x77);
    // A refused read leaves the message queued: the same message is read by the next call, which
    // allows two buffers.
    EXPECT_EQ(sdti->RdMsg(&a, &b, &c, &d, &size, buffer, 0), -1); // two buffers do not fit in one
    ASSERT_EQ(sdti->RdMsg(&a, &b, &c, &d, &size, buffer, 2), 0);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(sdti->RdMsg(&a, &b, &c, &d, &size, buffer, 2), -1); // empty
}

TEST_F(SdtiTest, DataRequestAndItsAnswer)
{
    board.Stop();
    unsigned char record[55];
    std::iota(record, record + 55, 1);
    *A(1888) = 1;
    *A(1889) = 0x33;
    // The flag at 1888 marks a request as still pending, so RqDt returns -1 and leaves the code
    // 0x33 alone.
    EXPECT_EQ(sdti->RqDt(5, record), -1);
    EXPECT_EQ(*A(1889), 0x33);
    // Cancelling frees the slot: the state becomes 254, RqDtSt reports a negative value, and the
    // next RqDt is accepted.
    sdti->CancelIncomingTransfer();
    EXPECT_EQ(sdti->GetIncomingTransferState(), 254);
    EXPECT_LT(sdti->RqDtSt(), 0);
    ASSERT_EQ(sdti->RqDt(5, record), 0);
    EXPECT_EQ(*A(1888), 1);
    EXPECT_EQ(*A(1889), 5);
    EXPECT_EQ(A(1890)[54], 55);
    // Set before the pass, because the peer writes its answer during RespondOnce.
    peer->SetAnswerCode(0x44);
    board.RespondOnce();
    EXPECT_EQ(sdti->RqDtSt(), 0);
    EXPECT_EQ(sdti->NbRqDt(), 1u);
    unsigned char code = 0, answer[55] = {};
    sdti->RdRqDtMsg(&code, answer);
    EXPECT_EQ(code, 0x44);
    // The peer sends the 55 record bytes back unchanged, so request and answer can be compared
    // directly.
    EXPECT_TRUE(std::equal(record, record + 55, answer));
    ASSERT_EQ(peer->DataRequests().size(), 1u);
    EXPECT_EQ(peer->DataRequests()[0].code, 5);
}

TEST_F(SdtiTest, WatchdogBits)
{
    // The base value is 0x2A; the first argument adds 0x40 and the second 0x80, so both together
    // give 0xEA.
    const int rows[][3] = {{0, 0, 0x2A}, {1, 0, 0x6A}, {0, 1, 0xAA}, {1, 1, 0xEA}};
    for (const auto& row : rows) {
        sdti->ResetWatchDog(row[0], row[1]);
        EXPECT_EQ(*A(6120), row[2]) << row[0] << row[1];
    }
}

// The outgoing machine driven by hand: the microcode's state byte is set by
// the test. Reaches a given state along the transfer's own path.
class OutgoingByHand : public SdtiTest {
protected:
    void SetUp() override
    {
        SdtiTest::SetUp();
        // With the board running, its own passes could overwrite the state byte the test sets.
        board.Stop();
        // 5000 bytes make two full blocks of 2048 and a rest of 904.
        source.assign(5000, 0);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint8_t>(i * 13);
    }
    // Plays one exchange: puts m in the microcode's state byte, lets the module make one pass and
    // returns the state it is in afterwards.
    std::uint16_t Step(std::uint8_t m)
    {
        *A(4000) = m;
        return sdti->WrRqDtSt();
    }
    // Expects a module fresh in state 1. It returns void because the ASSERT macros need that, and
    // a failed one leaves just this helper, so callers check the state again where it matters.
    void Reach(std::uint16_t target, std::size_t bytes = 5000)
    {
        if (target == 1)
            return;
        ASSERT_EQ(Step(1), 2);
        if (target == 2)
            return;
        // State 4 belongs to the empty request: no source and a length of 0, given while armed in
        // state 2.
        if (target == 4) {
            ASSERT_TRUE(sdti->WrRqDt(nullptr, 0));
            ASSERT_EQ(Step(1), 4);
            return;
        }
        ASSERT_TRUE(sdti->WrRqDt(source.data(), static_cast<unsigned>(bytes)));
        ASSERT_EQ(Step(1), 8);
        ASSERT_EQ(Step(1), 8); // command 4
        if (target == 8)
            return;
        ASSERT_EQ(Step(2), 32);
        if (target == 32)
            return;
        // The fork depends on the source. 5000 bytes fill the block and lead to 64, ready to send;
        // 10 bytes run out first and lead to 16, waiting for more data or the end. Target 16
        // therefore needs a short source.
        ASSERT_EQ(Step(2), target == 16 ? 16 : 64);
        if (target == 16 || target == 64)
            return;
        ASSERT_EQ(Step(8), 128);
    }
    std::vector<std::uint8_t> source;
};

TEST_F(OutgoingByHand, FiveThousandBytesGoOutInTwoBlocksAndThenTheRest)
{
    Reach(64);
    EXPECT_EQ(*A(4001), 4); // command 4 asked for the transfer
    EXPECT_EQ(std::vector<std::uint8_t>(A(1952), A(1952) + 2048),
              std::vector<std::uint8_t>(source.begin(), source.begin() + 2048));
    // Entering a state and writing its command take separate passes: the first Step reached 64,
    // this one writes command 8 and the byte count, low byte first.
    EXPECT_EQ(Step(2), 64);
    EXPECT_EQ(*A(4001), 8);
    EXPECT_EQ(A(4004)[0] | A(4004)[1] << 8, 2048);
    EXPECT_EQ(Step(8), 128);
    EXPECT_EQ(Step(8), 128);
    EXPECT_EQ(*A(4001), 16);
    EXPECT_EQ(Step(2), 32);
    EXPECT_EQ(Step(2), 64);
    EXPECT_EQ(std::vector<std::uint8_t>(A(1952), A(1952) + 2048),
              std::vector<std::uint8_t>(source.begin() + 2048, source.begin() + 4096));
    // The microcode may answer before the module has made its second pass in 64; the transfer goes
    // on to 128 all the same.
    EXPECT_EQ(Step(8), 128);
    EXPECT_EQ(Step(2), 32);
    // 5000 - 2 * 2048 = 904 bytes do not fill the third block, so the module stays in 16 until it
    // is given more or told that this was the end.
    EXPECT_EQ(Step(2), 16); // 904 bytes in the block, the source is spent
    EXPECT_EQ(Step(2), 16);
    EXPECT_FALSE(sdti->ReSendRqDt());
    // A null source of length 0 ends the transfer, and the 904 bytes go out as a short block.
    ASSERT_TRUE(sdti->WrRqDt(nullptr, 0));
    EXPECT_EQ(Step(2), 64);
    EXPECT_EQ(Step(2), 64);
    EXPECT_EQ(*A(4001), 8);
    EXPECT_EQ(A(4004)[0] | A(4004)[1] << 8, 904);
    EXPECT_EQ(std::vector<std::uint8_t>(A(1952), A(1952) + 904),
              std::vector<std::uint8_t>(source.begin() + 4096, source.end()));
}

TEST_F(OutgoingByHand, ResetFromEveryStateAndRefusedData)
{
    for (std::uint16_t state : {1, 2, 4, 8, 16, 32, 64, 128}) {
        // A new module per state, because Reach starts from state 1; the command byte is cleared
        // so the 128 checked below comes from this round.
        sdti = std::make_unique<cBrzSdti>();
        *A(4001) = 0;
        Reach(state, state == 16 ? 10 : 5000);
        ASSERT_EQ(sdti->GetOutgoingTransferState(), state);
        // Data is taken in two states: 2, where a transfer begins, and 16, where it wants more.
        const bool accepts = state == 2 || state == 16;
        EXPECT_EQ(sdti->WrRqDt(source.data(), 1), accepts) << state;
        // WrRqDt only hands over the source; the state changes on the next pass.
        EXPECT_EQ(sdti->GetOutgoingTransferState(), state);
        // A microcode state of 16 resets the module to 1 from any of these states and is answered
        // with command 128.
        EXPECT_EQ(Step(16), 1) << state;
        EXPECT_EQ(*A(4001), 128) << state;
        EXPECT_FALSE(sdti->ResendRequested());
    }
    // The microcode asking for a resend of a transfer without a source.
    sdti = std::make_unique<cBrzSdti>();
    Reach(16, 10);
    ASSERT_TRUE(sdti->WrRqDt(nullptr, 0));
    ASSERT_EQ(Step(2), 64);
    // 128 also ends in state 1 but, unlike the reset by 16, leaves the resend request set.
    EXPECT_EQ(Step(128), 1);
    EXPECT_TRUE(sdti->ResendRequested());
    EXPECT_FALSE(sdti->ReSendRqDt()); // only once armed again
    EXPECT_EQ(Step(1), 2);
    // Once the module is back in state 2 the resend is accepted, and having no source it takes the
    // empty request's way to state 4.
    EXPECT_TRUE(sdti->ReSendRqDt());
    EXPECT_EQ(Step(1), 4);
}

TEST_F(SdtiTest, IncomingRefusesRoomOutsideItsWaitAndEndsOnSixteen)
{
    board.Stop();
    unsigned char buffer[16];
    // Room offered before the module asks for it is not kept, which is why state 4 below still
    // finds none.
    sdti->RdRqDt(buffer, sizeof buffer); // state 1: ignored
    sdti->RstRdRqDt();
    *A(6116) = 0;
    // The way to the wait for room is 1, 32, 64, 4: the microcode's 0 leads to 32, its 128 to 64
    // and a further 0 to 4. Commands 32 and 1 are in place after the second pass in their states.
    EXPECT_EQ(sdti->RdRqDtSt(), 32);
    EXPECT_EQ(sdti->RdRqDtSt(), 32);
    EXPECT_EQ(*A(6117), 32);
    *A(6116) = 128;
    EXPECT_EQ(sdti->RdRqDtSt(), 64);
    EXPECT_EQ(sdti->RdRqDtSt(), 64);
    EXPECT_EQ(*A(6117), 1);
    *A(6116) = 0;
    EXPECT_EQ(sdti->RdRqDtSt(), 4); // no room was given
    EXPECT_EQ(sdti->RdRqDtSt(), 4);
    // Brings a new module to each of three states and shows that a microcode state of 16 ends the
    // transfer there. State 16 of the module itself lies beyond 4 and needs room first.
    for (std::uint16_t from : {16, 32, 64}) {
        sdti = std::make_unique<cBrzSdti>();
        sdti->RstRdRqDt();
        *A(6116) = 0;
        sdti->RdRqDtSt(); // 32
        if (from != 32) {
            *A(6116) = 128;
            sdti->RdRqDtSt(); // 64
        }
        if (from == 16) {
            *A(6116) = 0;
            sdti->RdRqDtSt(); // 4
            std::vector<unsigned char> room(2048);
            sdti->RdRqDt(room.data(), 2048);
            ASSERT_EQ(sdti->RdRqDtSt(), 16);
        }
        ASSERT_EQ(sdti->GetIncomingBlockState(), from);
        *A(6116) = 16;
        EXPECT_EQ(sdti->RdRqDtSt(), 1) << from;
    }
}

TEST_F(SdtiTest, WholeTransfersBothWaysArriveEqual)
{
    // The sizes are the edges: an empty request, a single byte, exactly one block, and two blocks
    // with a rest of 904.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(2048), std::size_t(5000)}) {
        std::vector<std::uint8_t> data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + size);

        // PC to microcode.
        const auto received = peer->ReceivedCount();
        // The peer outlives the rounds, so each wait compares with the counts taken at its start.
        const unsigned empty = peer->EmptyRequests();
        peer->Arm();
        ASSERT_TRUE(Until([&] { return sdti->GetOutgoingTransferState() == 2; }, [&] { sdti->WrRqDtSt(); })) << size;
        ASSERT_TRUE(sdti->WrRqDt(size != 0 ? data.data() : nullptr, static_cast<unsigned>(size)));
        ASSERT_TRUE(Until(
            [&] {
                // Both ends must be finished: the module idle and the peer's count one higher.
                // State 1 alone would not show that the data arrived.
                return sdti->GetOutgoingTransferState() == 1 &&
                       (size == 0 ? peer->EmptyRequests() == empty + 1 : peer->ReceivedCount() == received + 1);
            },
            [&] {
                // 16 means the source is spent with the block not full; the empty call closes the
                // transfer.
                if (sdti->WrRqDtSt() == 16)
                    sdti->WrRqDt(nullptr, 0);
            }))
            << size;
        if (size != 0) {
            EXPECT_EQ(peer->Received().back(), data) << size;
        }

        // Microcode to PC: the room is whole blocks.
        const unsigned done = peer->IncomingDone();
        // Rounded up to whole blocks plus one guard byte: 5000 gives 3 * 2048 + 1 = 6145. The
        // guard is left out of the room offered and must still be 0xEE at the end.
        std::vector<std::uint8_t> into((size + 2047) / 2048 * 2048 + 1, 0xEE);
        bool given = false;
        peer->QueueIncoming(data);
        sdti->RstRdRqDt();
        ASSERT_TRUE(Until([&] { return peer->IncomingDone() == done + 1 && sdti->GetIncomingBlockState() == 1; },
                          [&] {
                              // Room is offered the first time the module reports 4, and once
                              // only, so one room must serve the whole transfer.
                              if (sdti->RdRqDtSt() == 4 && !given) {
                                  sdti->RdRqDt(into.data(), static_cast<unsigned>(into.size() - 1));
                                  given = true;
                              }
                          }))
            << size;
        EXPECT_EQ(std::vector<std::uint8_t>(into.begin(), into.begin() + size), data) << size;
        EXPECT_EQ(into.back(), 0xEE);
    }
}

// A transfer that is not whole blocks, received into a room of exactly its
// size: the last partial block ends it, and the module goes back to idle.
TEST_F(SdtiTest, IncomingTransferOfPartialLastBlockIntoItsExactRoom)
{
    // One size is a lone partial block, the other two full blocks and then a partial one.
    for (std::size_t size : {std::size_t(100), std::size_t(2048 * 2 + 100)}) {
        std::vector<std::uint8_t> data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<std::uint8_t>(i * 13 + 5);
        const unsigned done = peer->IncomingDone();
        std::vector<std::uint8_t> into(size + 1, 0xEE);
        bool given = false;
        peer->QueueIncoming(data);
        sdti->RstRdRqDt();
        ASSERT_TRUE(Until([&] { return peer->IncomingDone() == done + 1 && sdti->GetIncomingBlockState() == 1; },
                          [&] {
                              if (sdti->RdRqDtSt() == 4 && !given) {
                                  // The length passed is the true size, not rounded up, so the
                                  // byte behind it shows any write past the room.
                                  sdti->RdRqDt(into.data(), static_cast<unsigned>(size));
                                  given = true;
                              }
                          }))
            << size << " bytes, state " << sdti->GetIncomingBlockState();
        EXPECT_EQ(std::vector<std::uint8_t>(into.begin(), into.begin() + static_cast<long>(size)), data) << size;
        EXPECT_EQ(into.back(), 0xEE) << "nothing past the room";
    }
}

TEST_F(SdtiTest, MicrocodeAbortEndsBothTransfers)
{
    peer->Arm();
    ASSERT_TRUE(Until([&] { return sdti->GetOutgoingTransferState() == 2; }, [&] { sdti->WrRqDtSt(); }));
    peer->AbortOutgoing();
    // The abort is carried through by further passes of the module, so it keeps stepping until the
    // peer is back at 0.
    ASSERT_TRUE(Until([&] { return peer->OutgoingState() == 0; }, [&] { sdti->WrRqDtSt(); }));
    EXPECT_EQ(sdti->GetOutgoingTransferState(), 1);

    peer->QueueIncoming(std::vector<std::uint8_t>(5000, 1));
    sdti->RstRdRqDt();
    ASSERT_TRUE(Until([&] { return sdti->GetIncomingBlockState() == 4; }, [&] { sdti->RdRqDtSt(); }));
    // 6144 is 5000 rounded up to three blocks, so the transfer can reach state 16 and is aborted
    // while under way.
    std::vector<std::uint8_t> into(6144);
    sdti->RdRqDt(into.data(), 6144);
    ASSERT_TRUE(Until([&] { return sdti->GetIncomingBlockState() == 16; }, [&] { sdti->RdRqDtSt(); }));
    peer->AbortIncoming();
    ASSERT_TRUE(Until([&] { return sdti->GetIncomingBlockState() == 1; }, [&] { sdti->RdRqDtSt(); }));
}

} // namespace

}  // namespace BrzSdtiTestsCases
}  // namespace
