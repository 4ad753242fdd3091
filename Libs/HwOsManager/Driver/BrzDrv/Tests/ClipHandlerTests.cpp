// The clip operation mailbox against the simulated microcode's clip area:
// ring bounds, tickets, admission, result parsing, progress tracking, the
// debug screen and the remote-access server's hook.
#include "SimMicrocodeFixture.h"

#include <BrzClipHandler.h>
#include <CQueue.h>
#include <MorbHooks.h>
#include <NqzTimer.h>
#include <Screen.h>

#include <Sim/MicrocodeClips.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ClipHandlerTestsCases {

namespace {

using Clips = Sim::MicrocodeClips;

// Assembled byte by byte, so neither the host's byte order nor the alignment of the address
// matters; the ring tests read at odd offsets.
std::uint16_t Le16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

void PutLe16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Request records in the caller's (PC) order.
std::vector<std::uint8_t> Make(std::uint16_t source, std::uint32_t from, std::uint32_t to)
{
    // Bytes 1 and 2 stay zero here because SendClipOperation writes the ticket there. The fields
    // that follow are unaligned, which is why they go through PutLe16 and PutLe32.
    std::vector<std::uint8_t> r(18, 0);
    r[0] = 1;
    PutLe32(&r[3], 0x11223344);
    PutLe16(&r[7], source);
    PutLe32(&r[9], from);
    PutLe32(&r[13], to);
    r[17] = 0x5A;
    return r;
}

// An update carries its ticket at byte 2, not at byte 1 as the make and the small requests do. The
// record is a 12-byte header plus n data bytes, with n itself at byte 10, so n = 1024 gives 1036
// bytes.
std::vector<std::uint8_t> Update(std::uint16_t sequence, std::uint16_t n)
{
    std::vector<std::uint8_t> r(12 + n, 0xD0);
    r[0] = 4;
    r[1] = 0;
    PutLe16(&r[4], sequence);
    PutLe32(&r[6], 0xFFFFFFFFu);
    PutLe16(&r[10], n);
    return r;
}

// The count at bytes 8 and 9 stays zero, so the record is the bare 10 bytes. A test that needs a
// bad delete overwrites that count afterwards.
std::vector<std::uint8_t> Delete(std::uint16_t sequence)
{
    std::vector<std::uint8_t> r(10, 0);
    r[0] = 6;
    PutLe16(&r[4], sequence);
    r[6] = 7;
    return r;
}

// Builds the short requests that share one layout: ticket at byte 1, sequence at byte 3, one more
// parameter at byte 5. Code 13 has a seventh byte, left zero here; the others used in these tests,
// 11 and 17, are six bytes long.
std::vector<std::uint8_t> Small(std::uint8_t code, std::uint16_t sequence, std::uint8_t byte5)
{
    std::vector<std::uint8_t> r(code == 13 ? 7 : 6, 0);
    r[0] = code;
    PutLe16(&r[3], sequence);
    r[5] = byte5;
    return r;
}

// Joins the handler, which is the PC's side, to a simulated microcode that consumes requests and
// queues answers on its own. Tests must therefore wait, through Collect or SimIdle, before they
// judge what came back.
class ClipHandlerTest : public MicrocodeTest::SimMicrocodeFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the handler needs the window when it is constructed;
        // without one it starts in the shut-down state, as ClipNoWindowTest shows.
        SimMicrocodeFixture::SetUp();
        handler = std::make_unique<CBrzClipHandler>();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the handler goes while the window it works on is still there.
        handler.reset();
        SimMicrocodeFixture::TearDown();
    }
    // The record is not const because a posted request gets its ticket written into it. Tests read
    // that ticket back to match it with the answer.
    int Send(std::vector<std::uint8_t>& r) { return handler->SendClipOperation(r.data()); }
    // Collects until a record is delivered or (bounded) the wait is over.
    int Collect(std::vector<std::uint8_t>& out, unsigned len = 2048)
    {
        // The 0xEE filling lets a test tell bytes the handler wrote from bytes it left alone. The
        // buffer is filled once, before the polling, so the pattern also shows if an attempt that
        // found nothing wrote something.
        out.assign(len, 0xEE);
        int result = CBrzClipHandler::NothingPending;
        WaitFor([&] {
            result = handler->GetClipOperationResult(out.data(), len);
            return result != CBrzClipHandler::NothingPending;
        });
        return result;
    }
    // True once the simulation has taken at least that many requests since the test began and
    // holds no answer back. The answers are then in the return ring, so a single
    // GetClipOperationResult can be checked without polling.
    bool SimIdle(std::size_t requests)
    {
        return WaitFor([&] { return clips.Requests().size() >= requests && clips.QueuedAnswers() == 0; });
    }
    std::uint8_t* Area() { return Window() + CBrzClipHandler::AreaOffset; }

    // Constructed with the fixture, before SetUp makes the handler, so the simulated clip area
    // exists when the handler first looks at the window.
    Sim::MicrocodeClips clips{microcode};
    std::unique_ptr<CBrzClipHandler> handler;
};

// The handler alone on a window whose microcode does nothing with the area.
class ClipRingTest : public MicrocodeTest::MailboxFixture {
protected:
    std::uint8_t* Area() { return Window() + CBrzClipHandler::AreaOffset; }
    // Writes one side's registers as they lie in the window: the lock at byte 0, the read index at
    // bytes 2 and 3 and the write index at bytes 4 and 5, both high byte first. An index of 1141
    // is stored as 0x04, 0x75.
    void SetPair(unsigned offset, std::uint16_t read, std::uint16_t write)
    {
        std::uint8_t* at = Area() + offset;
        at[0] = 0;
        at[2] = static_cast<std::uint8_t>(read >> 8);
        at[3] = static_cast<std::uint8_t>(read);
        at[4] = static_cast<std::uint8_t>(write >> 8);
        at[5] = static_cast<std::uint8_t>(write);
    }
};

// A clock that moves when the test says so. At 1,000,000,000 ticks per second a millisecond is
// 1,000,000 ticks, so AdvanceMs(1100) adds 1.1 seconds without any waiting.
class FakeTicks : public ITickGenerator {
public:
    unsigned long long GetCurrentTick() override { return now.load(); }
    unsigned long long GetCpuFrequency() override { return 1000000000ull; }
    unsigned long long GetTimerResolution() override { return ~0ull; }
    void AdvanceMs(unsigned ms) { now += 1000000ull * ms; }
    std::atomic<unsigned long long> now{1000000000ull};
};

TEST(CQueueTest, BoundedFifoWithWaterMarks)
{
    CQueue<unsigned short> queue(3);
    unsigned short v = 0;
    EXPECT_FALSE(queue.Dequeue(&v));
    EXPECT_TRUE(queue.Enqueue(1));
    EXPECT_TRUE(queue.Enqueue(2));
    EXPECT_TRUE(queue.Enqueue(3));
    // With three slots taken the fourth value is turned away and the stored ones are kept; the 1
    // dequeued below shows that the oldest was not overwritten.
    EXPECT_FALSE(queue.Enqueue(4));
    EXPECT_EQ(queue.HighWater(), 3u);
    ASSERT_TRUE(queue.Dequeue(&v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(queue.Enqueue(4)); // wraps
    // A null target discards the oldest value, here the 2, which leaves 3 and then 4 for the loop.
    EXPECT_TRUE(queue.Dequeue(nullptr));
    for (unsigned short expected : {3, 4}) {
        ASSERT_TRUE(queue.Dequeue(&v));
        EXPECT_EQ(v, expected);
    }
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(queue.LowWater(), 0u);
    EXPECT_TRUE(queue.Enqueue(9)); // an emptied queue starts again at its first slot
    ASSERT_TRUE(queue.Dequeue(&v));
    EXPECT_EQ(v, 9);
}

TEST_F(ClipRingTest, RingBoundsAndTheSplitOfARequest)
{
    CBrzClipHandler handler;
    // The ring holds 1144 bytes but takes 1143 at most. One byte stays free because equal read and
    // write indices mean an empty ring, and a completely filled one would look the same.
    EXPECT_TRUE(handler.CanIPostInMailbox(1143));
    EXPECT_FALSE(handler.CanIPostInMailbox(1144));
    EXPECT_TRUE(handler.CanIPostInMailbox(0x10000 + 5)); // only the low 16 bits count
    std::vector<std::uint8_t> bytes(1143, 0x42);
    // The refused post must leave the ring as it was, or the 1143 bytes on the next line would no
    // longer fit.
    EXPECT_EQ(handler.PostInMailbox(bytes.data(), 1144), CBrzClipHandler::Refused);
    EXPECT_EQ(handler.PostInMailbox(bytes.data(), 1143), CBrzClipHandler::Posted);
    EXPECT_FALSE(handler.CanIPostInMailbox(1));
    // The PC's write index is published big-endian with the lock clear.
    EXPECT_EQ(Area()[4], 0);
    EXPECT_EQ((Area()[8] << 8) | Area()[9], 1143);
}

TEST_F(ClipRingTest, ARequestThreeBytesBeforeTheEndIsSplit)
{
    // The request ring's read index is the microcode's and its write index is the PC's. With both
    // at 1141 the ring is empty, and three bytes remain before it ends at 1144.
    SetPair(CBrzClipHandler::UcodeRegisters, 1141, 0);
    SetPair(CBrzClipHandler::PcRegisters, 0, 1141);
    CBrzClipHandler handler;
    auto recycle = Small(13, 0x0102, 3);
    recycle[6] = 0x77;
    ASSERT_EQ(handler.SendClipOperation(recycle.data()), CBrzClipHandler::Posted);
    EXPECT_EQ(Le16(&recycle[1]), 256); // the ticket written into the caller's record
    // The 7-byte request puts three bytes at 1141 to 1143 and the other four at 0 to 3, so the new
    // write index is (1141 + 7) - 1144 = 4. The split falls right after the ticket.
    const std::uint8_t* ring = Area() + CBrzClipHandler::RequestRing;
    // 13, ticket 256 (little-endian), sequence big-endian, pool, byte 6.
    EXPECT_EQ(std::vector<std::uint8_t>(ring + 1141, ring + 1144), (std::vector<std::uint8_t>{13, 0x00, 0x01}));
    EXPECT_EQ(std::vector<std::uint8_t>(ring, ring + 4), (std::vector<std::uint8_t>{0x01, 0x02, 3, 0x77}));
    EXPECT_EQ((Area()[8] << 8) | Area()[9], 4);
    // The caller's record keeps its own order.
    EXPECT_EQ(Le16(&recycle[3]), 0x0102);
}

TEST_F(ClipRingTest, RequestLayoutsAndBadRequests)
{
    CBrzClipHandler handler;
    auto make = Make(0x0304, 0x10, 0x20);
    ASSERT_EQ(handler.SendClipOperation(make.data()), CBrzClipHandler::Posted);
    const std::uint8_t* ring = Area() + CBrzClipHandler::RequestRing;
    // The ticket stays little-endian, 256 being 0x00, 0x01, while the other multi-byte fields are
    // turned to big-endian: the source 0x0304 becomes 0x03, 0x04 and the start 0x10 becomes 0, 0,
    // 0, 0x10.
    const std::vector<std::uint8_t> expected = {1,    0x00, 0x01, 0x11, 0x22, 0x33, 0x44, 0x03, 0x04,
                                                0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x5A};
    EXPECT_EQ(std::vector<std::uint8_t>(ring, ring + 18), expected);
    auto update = Update(0x0A0B, 2);
    ASSERT_EQ(handler.SendClipOperation(update.data()), CBrzClipHandler::Posted);
    EXPECT_EQ(Le16(&update[2]), 257);
    // The second request starts right behind the 18 bytes of the make and takes 12 + 2 = 14 bytes,
    // up to offset 32.
    EXPECT_EQ(std::vector<std::uint8_t>(ring + 18, ring + 32),
              (std::vector<std::uint8_t>{4, 0, 0x01, 0x01, 0x0A, 0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0xD0, 0xD0}));

    const auto before = handler.Stats().requests;
    // 1025 data bytes make a 1037-byte request, and the ring still has 1143 - 32 = 1111 bytes
    // free. So it is the limit of 1024 data bytes that turns it down, not lack of room, and the
    // result is BadRequest rather than Refused.
    auto big = Update(1, 1025);
    EXPECT_EQ(handler.SendClipOperation(big.data()), CBrzClipHandler::BadRequest);
    // The record itself is only 10 bytes long; the count is checked before the data it announces
    // could be copied.
    auto bigDelete = Delete(1);
    PutLe16(&bigDelete[8], 1025);
    EXPECT_EQ(handler.SendClipOperation(bigDelete.data()), CBrzClipHandler::BadRequest);
    std::uint8_t unknown[4] = {0x30, 0, 0, 0};
    EXPECT_EQ(handler.SendClipOperation(unknown), CBrzClipHandler::BadRequest);
    EXPECT_EQ(handler.Stats().requests, before); // nothing counted
    auto full = Update(1, 1024);
    EXPECT_EQ(CBrzClipHandler::GetRequestDataSize(full.data()), 1036);
}

TEST_F(ClipHandlerTest, TicketsStartAt256AndComeBackToTheEndOfTheQueue)
{
    // Tickets come from a first-in first-out queue of 4096, so consecutive sends get consecutive
    // numbers until returned ones come round again.
    auto first = Small(13, 1, 0);
    auto second = Small(13, 2, 0);
    ASSERT_EQ(Send(first), 0);
    ASSERT_EQ(Send(second), 0);
    EXPECT_EQ(Le16(&first[1]), 256);
    EXPECT_EQ(Le16(&second[1]), 257);
    EXPECT_EQ(handler->FreeTickets(), 4094u);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(out[0], 14);
    EXPECT_EQ(Le16(&out[1]), 256); // as posted
    // The four bytes behind the ticket are the operation's result, and zero means success.
    EXPECT_EQ(Le32(&out[3]), 0u);
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(Le16(&out[1]), 257);
    // Collecting an answer is what gives its ticket back. 256 and 257 are free again here, yet the
    // next send still takes 258 because they rejoined at the end.
    EXPECT_EQ(handler->FreeTickets(), 4096u);
    auto third = Small(13, 3, 0);
    ASSERT_EQ(Send(third), 0);
    EXPECT_EQ(Le16(&third[1]), 258); // returned tickets wait behind the others
}

TEST_F(ClipHandlerTest, AdmissionBlocksAndMeasuresRefusedKinds)
{
    // With consumption stopped the requests pile up in the ring, which makes the lack of room
    // below certain instead of a matter of timing.
    clips.StopConsuming(true);
    // A make pending, no update pending, updates not blocked: an update goes.
    auto m0 = Make(1, 0, 10);
    ASSERT_EQ(Send(m0), 0);
    auto u1 = Update(9, 1024);
    ASSERT_EQ(Send(u1), 0);
    // The make takes 18 bytes and the first update 1036, together 1054. That leaves 1143 - 1054 =
    // 89 bytes, far too few for a second update of 1036.
    auto u2 = Update(9, 1024);
    EXPECT_EQ(Send(u2), CBrzClipHandler::Refused); // no room: updates are blocked
    EXPECT_NE(handler->Stats().updateBlockedTick, 0u);
    EXPECT_EQ(handler->Stats().lastRefusedCode, 4);
    EXPECT_EQ(handler->FreeTickets(), 4094u); // the refused one took no ticket
    clips.StopConsuming(false);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(out[0], 2);
    ASSERT_EQ(Collect(out), 0); // the update's answer (unknown sequence)
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(Le32(&out[5]), Clips::UnknownSequence);
    // The answer ends the pending state even though it reports an error. The update block,
    // however, stays on: its tick is cleared by the next update that is posted, not by an answer,
    // and the following cases depend on that.
    EXPECT_EQ(handler->Stats().pendingUpdates, 0u);
    EXPECT_EQ(handler->Stats().updateErrors, 1u);

    // A make while nothing is pending goes; a second make, and an update,
    // are refused while that make is pending and updates are blocked.
    auto m1 = Make(1, 0, 10);
    ASSERT_EQ(Send(m1), 0);
    // A make counts as pending until its answer is collected, so this one is refused even if the
    // simulation has already answered m1. The same holds for the update below, which at 16 bytes
    // would have found room.
    auto m2 = Make(1, 0, 10);
    EXPECT_EQ(Send(m2), CBrzClipHandler::Refused);
    auto u3 = Update(9, 4);
    EXPECT_EQ(Send(u3), CBrzClipHandler::Refused);
    EXPECT_NE(handler->Stats().makeBlockedTick, 0u);

    // Deletes: up to two pending admit a third; then, with no update pending
    // and updates blocked, a fourth is refused.
    std::vector<std::vector<std::uint8_t>> deletes(4, Delete(77));
    clips.StopConsuming(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Send(deletes[i]), 0) << i;
    // This refusal is a matter of admission, not of space, since the three deletes take just 30
    // bytes of the ring.
    EXPECT_EQ(Send(deletes[3]), CBrzClipHandler::Refused);
    EXPECT_EQ(handler->Stats().deleteRefusals, 1u);
    // The four are u2 for lack of room, then m2, u3 and the fourth delete by the admission rules.
    EXPECT_EQ(handler->Stats().refusals, 4u);

    // Once the make is answered, an update goes again and ends the block.
    clips.StopConsuming(false);
    int answered = 0;
    // Answers come back in the order of the requests, so the make should be first; the bound of
    // ten keeps a wrong count from looping forever.
    while (handler->Stats().pendingMakes != 0 && answered < 10) {
        ASSERT_EQ(Collect(out), 0);
        ++answered;
    }
    auto u4 = Update(9, 4);
    EXPECT_EQ(Send(u4), 0);
    EXPECT_EQ(handler->Stats().updateBlockedTick, 0u);
    EXPECT_GE(handler->Stats().updateBlockedMaxMs, handler->Stats().updateBlockedMs);
}

TEST_F(ClipHandlerTest, AnEmptyReturnRingLeavesOutUntouched)
{
    std::uint8_t out[16];
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(handler->GetClipOperationResult(out, sizeof out), CBrzClipHandler::NothingPending);
    EXPECT_EQ(std::count(out, out + 16, 0xAB), 16);
    // A null buffer or a zero length gives the same result as an empty ring, so a caller cannot
    // tell these cases apart by the return value.
    EXPECT_EQ(handler->GetClipOperationResult(nullptr, 16), CBrzClipHandler::NothingPending);
    EXPECT_EQ(handler->GetClipOperationResult(out, 0), CBrzClipHandler::NothingPending);
}

TEST_F(ClipHandlerTest, APercentAnswerIsConsumedWithTheUpdateAnswerAfterIt)
{
    Clips::Clip clip;
    clip.sequence = 5;
    clip.rangeStart = 100;
    clip.rangeEnd = 300;
    clips.AddClip(clip);
    CLIP_HANDLER_RETURN_PERCENT query{};
    query.sequence = 5;
    query.essence = 1;
    // The first query for a sequence has no answer to give yet. It enters the sequence in the
    // tracking table and reports 0, and a later percent answer fills that entry.
    handler->GetSeqPercent(&query); // starts tracking
    EXPECT_EQ(query.percent, 0);
    auto percent = Small(11, 5, 1);
    ASSERT_EQ(Send(percent), 0);
    EXPECT_EQ(handler->OutstandingPercentQueries(), 1u);
    auto update = Update(5, 3);
    ASSERT_EQ(Send(update), 0);
    // Both answers must be in the return ring before the single call below. Otherwise it could
    // consume the percent answer, find nothing behind it and return NothingPending.
    ASSERT_TRUE(SimIdle(2));
    std::vector<std::uint8_t> out(64, 0xEE);
    unsigned char code = 0;
    // The handler keeps the percent answer for itself and goes on to the next record, so the
    // caller sees just the update's answer, with its code also in the separate argument.
    ASSERT_EQ(handler->GetClipOperationResult(code, out.data(), 64), 0);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(Le16(&out[1]), 5);                    // sequence in the PC's order
    EXPECT_EQ(Le16(&out[3]), Le16(&update[2]));     // ticket as posted
    EXPECT_EQ(Le32(&out[5]), 0u);
    EXPECT_EQ(out[9], 0xEE);                        // 9 bytes, nothing more
    EXPECT_EQ(handler->OutstandingPercentQueries(), 0u);
    EXPECT_EQ(handler->Stats().percentAnswers, 1u);
    handler->GetSeqPercent(&query);
    // The simulation advances a clip by 25 percent per query, and one query was sent. The value
    // 200 checked next equals the length of the clip's range, 300 - 100.
    EXPECT_EQ(query.percent, 25);
    EXPECT_EQ(+query.value, 200u);
    EXPECT_EQ(clips.Clips()[0].data, (std::vector<std::uint8_t>{0xD0, 0xD0, 0xD0}));
    EXPECT_EQ(handler->GetClipOperationResult(out.data(), 64), CBrzClipHandler::NothingPending);
}

TEST_F(ClipHandlerTest, ATooSmallBufferTakesTheRecordCut)
{
    auto recycle = Small(13, 1, 0);
    auto check = Small(17, 1, 2);
    ASSERT_EQ(Send(recycle), 0);
    ASSERT_EQ(Send(check), 0);
    ASSERT_TRUE(SimIdle(2));
    std::uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    // The answer to code 13 is 7 bytes long, one more than offered. The record is removed from the
    // ring all the same, so its last byte is lost and the next call delivers the answer behind it.
    EXPECT_EQ(handler->GetClipOperationResult(out, 6), CBrzClipHandler::TooSmall);
    EXPECT_EQ(out[0], 14);
    EXPECT_EQ(out[6], 0xEE); // nothing past len
    unsigned char code = 0;
    EXPECT_EQ(handler->GetClipOperationResult(code, out, 8), 0);
    EXPECT_EQ(code, 18);
    EXPECT_EQ(Le32(&out[3]), Clips::UnknownSequence);
    EXPECT_EQ(handler->Stats().checkErrors, 1u);
    EXPECT_EQ(handler->Stats().checkLastError, Clips::UnknownSequence);
}

TEST_F(ClipHandlerTest, DatabaseWalkAndFinishedNotification)
{
    Clips::Clip clip;
    clip.sequence = 3;
    clip.data = {1, 2, 3};
    clips.AddClip(clip);
    // These two requests are a single byte each, just the code: 8 starts the walk and 9 continues
    // it. They carry no ticket, so nothing is written back into them.
    std::uint8_t first = 8, next = 9;
    std::vector<std::uint8_t> out;
    ASSERT_EQ(handler->SendClipOperation(&first), 0);
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(out[0], 10);
    // A database element is a 51-byte header followed by its data. The sequence is at byte 5 and
    // the data length at byte 49, so the three data bytes are at 51 to 53 and byte 54 keeps its
    // filling.
    EXPECT_EQ(Le16(&out[5]), 3);
    EXPECT_EQ(Le16(&out[49]), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 51, out.begin() + 55), (std::vector<std::uint8_t>{1, 2, 3, 0xEE}));
    ASSERT_EQ(handler->SendClipOperation(&next), 0);
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(Le16(&out[5]), Clips::EndOfWalk); // a 51-byte element with no data
    EXPECT_EQ(Le16(&out[49]), 0);
    EXPECT_EQ(out[51], 0xEE);
    // The element that marks the end of the walk is counted like a real one.
    EXPECT_EQ(handler->Stats().dbElements, 2u);

    // A made clip reaches 100 % after four queries, and is reported finished once.
    auto make = Make(2, 0x100, 0x200);
    ASSERT_EQ(Send(make), 0);
    ASSERT_EQ(Collect(out), 0);
    ASSERT_EQ(out[0], 2);
    const std::uint16_t sequence = Le16(&out[3]);
    EXPECT_EQ(out[5], 1);
    for (int i = 0; i < 4; ++i) {
        auto percent = Small(11, sequence, 1);
        ASSERT_EQ(Send(percent), 0);
    }
    // The four percent answers lie in front of this record and are consumed on the way, so the
    // first thing delivered is the finished notification, code 3.
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(Le16(&out[3]), sequence);
    EXPECT_EQ(Le32(&out[7]), 0x100u);
    EXPECT_EQ(Le32(&out[11]), 0x200u);
    EXPECT_EQ(out[19], 1);
    EXPECT_EQ(handler->Stats().finished, 1u);
    EXPECT_EQ(handler->Stats().percentAnswers, 4u);

    // Notifications on demand.
    clips.Notify(20, 0x1234, {9, 8});
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(Le16(&out[2]), 0x1234);
    // The data length is at byte 6 and the data starts at byte 8, so byte 9 holds the second of
    // the two data bytes.
    EXPECT_EQ(Le16(&out[6]), 2);
    EXPECT_EQ(out[9], 8);
    EXPECT_EQ(handler->Stats().updateNotices, 1u);
}

TEST_F(ClipHandlerTest, BadRecordsEndTheBatchAndCollectionGoesOn)
{
    // Empties the log first, so that the lines examined further down come from this test's
    // records.
    MicrocodeTest::DrainLog();
    // A record of an unknown code, and an answer behind it in the same batch.
    clips.InjectResult({0x63, 1, 2, 3, 14, 0x00, 0x01, 0, 0, 0, 0});
    // Without this wait an empty ring would give the same NothingPending, and the bad record would
    // not have been tried at all.
    ASSERT_TRUE(WaitFor([&] { return clips.QueuedAnswers() == 0; }));
    std::uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    // The length of a record follows from its code. With an unknown code there is no telling where
    // the next record starts, so the valid-looking answer behind it is dropped with the rest of
    // the batch.
    EXPECT_EQ(handler->GetClipOperationResult(out, sizeof out), CBrzClipHandler::NothingPending);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(handler->Stats().accessErrors, 1u);
    // A database element that claims more bytes than were written.
    std::vector<std::uint8_t> cut(51, 0);
    cut[0] = 10;
    // The length field is big-endian in the ring, so this low byte makes it 100. The record then
    // claims 51 + 100 = 151 bytes, the size in the log line, while just 51 were written.
    cut[50] = 100;
    clips.InjectResult(cut);
    ASSERT_TRUE(WaitFor([&] { return clips.QueuedAnswers() == 0; }));
    EXPECT_EQ(handler->GetClipOperationResult(out, sizeof out), CBrzClipHandler::NothingPending);
    EXPECT_EQ(handler->Stats().accessErrors, 2u);
    const auto lines = MicrocodeTest::DrainLog();
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto& line) { return line.first == 222 && line.second == text; });
    };
    EXPECT_TRUE(has("<=Unknown return code 0x63"));
    EXPECT_TRUE(has("<=Cut return record code 0xA size 151"));
    // Later results are still collected.
    auto recycle = Small(13, 1, 0);
    // The bad batches must have been taken out of the ring, or this answer would stay stuck behind
    // them.
    ASSERT_EQ(Send(recycle), 0);
    std::vector<std::uint8_t> answer;
    ASSERT_EQ(Collect(answer), 0);
    EXPECT_EQ(answer[0], 14);
}

TEST_F(ClipHandlerTest, RegisterTimeOutsAreLogged)
{
    MicrocodeTest::DrainLog();
    // While the other side holds the lock the handler cannot read the indices. It gives up after a
    // bounded wait and returns the same code as for an empty ring, so the log line is the only
    // visible difference in this test.
    clips.HoldLock(true);
    std::uint8_t out[16];
    EXPECT_EQ(handler->GetClipOperationResult(out, sizeof out), CBrzClipHandler::NothingPending);
    clips.HoldLock(false);
    const auto lines = MicrocodeTest::DrainLog();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.first == 222 && line.second == "ReadRegisters timed out";
    }));
}

TEST_F(ClipHandlerTest, SequenceWordsDatabaseStatesAndShutdown)
{
    clips.SetMaxSequences(0x0123);
    Clips::Clip clip;
    clip.sequence = 1;
    clips.AddClip(clip);
    EXPECT_EQ(handler->GetMaxNbSeq(), 0x0123);
    EXPECT_EQ(handler->GetCurrentNbSeq(), 1);
    EXPECT_EQ(handler->GbeGetDbOperationState(26), nullptr);
    // The states are 12 bytes each and are numbered 0 to 25. Number 25 therefore lies 25 * 12 =
    // 300 bytes into the table at 0x4040, and its third word 8 bytes further on.
    GBEDBOPERATIONSTATE state{1, 2, 0x03040506};
    EXPECT_EQ(handler->GbeSetDbOperationState(25, &state), 0);
    EXPECT_EQ(Le32(Window() + 0x4040 + 300 + 8), 0x03040506u);
    EXPECT_EQ(handler->GbeGetDbOperationState(25)->f4, 2u);
    EXPECT_EQ(handler->GbeSetDbOperationState(26, &state), -1);
    EXPECT_EQ(handler->GbeSetDbOperationState(0, nullptr), -1);
    // After Shutdown a send says so with a code of its own, while collecting just reports that
    // nothing is pending.
    handler->Shutdown();
    auto recycle = Small(13, 1, 0);
    EXPECT_EQ(Send(recycle), CBrzClipHandler::ShutDownResult);
    std::uint8_t out[16];
    EXPECT_EQ(handler->GetClipOperationResult(out, sizeof out), CBrzClipHandler::NothingPending);
}

TEST_F(ClipHandlerTest, SeveralSendersAndOneCollectorAccountForEveryTicket)
{
    constexpr int Senders = 4;
    constexpr int PerSender = 150;
    std::atomic<int> posted{0};
    std::atomic<bool> sending{true};
    std::vector<std::thread> threads;
    for (int s = 0; s < Senders; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < PerSender; ++i) {
                // Codes 13 and 17 are mixed because the answers to both carry the ticket at byte
                // 1, which lets the collector treat them alike.
                auto r = Small(s % 2 == 0 ? 13 : 17, static_cast<std::uint16_t>(i), 1);
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // A refusal is expected while the ring is full, so the sender tries again. The
                // limit applies to each request and turns a stall into a failed count instead of a
                // hung test.
                while (std::chrono::steady_clock::now() < giveUp) {
                    if (handler->SendClipOperation(r.data()) == 0) {
                        ++posted;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        });
    // A multiset, so that an answer delivered twice would raise the count instead of vanishing.
    // The collector alone touches it until it is joined.
    std::multiset<std::uint16_t> tickets;
    std::thread collector([&] {
        std::uint8_t out[64];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            const int result = handler->GetClipOperationResult(out, sizeof out);
            if (result == 0)
                tickets.insert(Le16(out + 1));
            else if (!sending.load() && static_cast<int>(tickets.size()) >= posted.load())
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (auto& t : threads)
        t.join();
    // Must come after the senders are joined and before the collector is; the collector would
    // otherwise leave too early or run to its time limit.
    sending = false;
    collector.join();
    EXPECT_EQ(posted.load(), Senders * PerSender);
    EXPECT_EQ(static_cast<int>(tickets.size()), posted.load());
    // Each of the 600 tickets is back, so none was lost between the senders and the collector.
    EXPECT_EQ(handler->FreeTickets(), 4096u);
    EXPECT_EQ(handler->Stats().recycleAnswers + handler->Stats().checkAnswers, tickets.size());
}

TEST_F(ClipHandlerTest, ProgressIsTrackedAndForgottenOnTheTickClock)
{
    clips.StopConsuming(true); // queries go out and stay unanswered
    FakeTicks ticks;
    // Installed before the first GetSeqPercent, so that all query times are taken from the same
    // clock.
    GL_NqzTimer_O.SetTickGenerator(&ticks);
    // Declared after ticks and so destroyed before it, which means the global timer stops pointing
    // at the fake clock while that still exists, even if a failed assertion leaves the test early.
    struct Restore {
        ~Restore() { GL_NqzTimer_O.SetTickGenerator(nullptr); }
    } restore;
    // Neither sequence 0xFFFF nor essence 0 may create an entry.
    CLIP_HANDLER_RETURN_PERCENT ignored{};
    ignored.sequence = 0xFFFF;
    ignored.essence = 1;
    handler->GetSeqPercent(&ignored);
    ignored.sequence = 4;
    ignored.essence = 0;
    handler->GetSeqPercent(&ignored);
    EXPECT_EQ(handler->TrackedSequences(), 0u);

    CLIP_HANDLER_RETURN_PERCENT a{}, b{}, c{};
    a.sequence = 1, a.essence = 1;
    b.sequence = 2, b.essence = 1;
    c.sequence = 3, c.essence = 1;
    handler->GetSeqPercent(&a);
    handler->GetSeqPercent(&b);
    handler->GetSeqPercent(&c);
    EXPECT_EQ(handler->TrackedSequences(), 3u);
    // BgTask sends percent queries for the tracked sequences. Three are tracked, but with two
    // queries unanswered the third has to wait.
    handler->BgTask(); // two queries at most are outstanding
    EXPECT_EQ(handler->OutstandingPercentQueries(), 2u);
    EXPECT_EQ(handler->Stats().percentRequests, 2u);

    // An answer for sequence 2 at 100 %: forgotten after a second without a
    // query; the others after three seconds.
    CLIP_HANDLER_RETURN_PERCENT done{};
    done.sequence = 2;
    done.essence = 1;
    done.percent = 100;
    // Hands the handler the answer directly, since the simulation has been stopped from giving
    // one.
    handler->SetSeqPercent(&done);
    // Sequences 1 and 3 are asked again at 1100 ms, while sequence 2, already at 100 percent, was
    // last asked at 0 and is past its one second.
    ticks.AdvanceMs(1100);
    handler->GetSeqPercent(&a);
    handler->GetSeqPercent(&c);
    handler->BgTask();
    EXPECT_EQ(handler->TrackedSequences(), 2u);
    handler->GetSeqPercent(&b); // asked again: tracked anew, at 0
    EXPECT_EQ(b.percent, 0);
    EXPECT_EQ(handler->TrackedSequences(), 3u);
    // The clock now stands 4200 ms after the start. Sequences 1 and 2 were last asked at 1100 ms,
    // 3100 ms ago and so over the three-second limit; sequence 3 is asked once more and is the one
    // left.
    ticks.AdvanceMs(3100);
    handler->GetSeqPercent(&c);
    handler->BgTask();
    EXPECT_EQ(handler->TrackedSequences(), 1u);
}

TEST_F(ClipHandlerTest, DebugScreenAndResetKey)
{
    auto recycle = Small(13, 1, 0);
    ASSERT_EQ(Send(recycle), 0);
    ASSERT_TRUE(SimIdle(1));
    std::uint8_t out[16];
    ASSERT_EQ(handler->GetClipOperationResult(out, sizeof out), 0);
    handler->v_debugScreen(true);
    // Reads characters back from the screen's cells. The expected numbers include a following
    // blank, so that a 1 is not mistaken for the start of 10 or 12.
    auto text = [](int row, int column, int count) {
        std::string s;
        for (int c = column; c < column + count; ++c)
            s.push_back(static_cast<char>(CScreen::getInstance().cell(row, c).character));
        return s;
    };
    EXPECT_EQ(text(2, 1, 16), "Requests posted ");
    EXPECT_EQ(text(2, 17, 2), "1 ");
    EXPECT_EQ(text(3, 30, 2), "1 ");
    EXPECT_EQ(text(16, 1, 7), "Recycle");
    EXPECT_EQ(text(16, 30, 2), "1 ");
    EXPECT_EQ(text(16, 43, 2), "1 ");
    EXPECT_EQ(text(16, 69, 10), "0x00000000");
    EXPECT_EQ(text(11, 21, 8), "Refusals");
    EXPECT_EQ(CScreen::getInstance().cell(2, 17).attribute, CScreen::color(14, 0));
    // The key clears the statistics, and the redraw below has to bring the zero onto the screen.
    handler->v_key('R');
    EXPECT_EQ(handler->Stats().requests, 0u);
    EXPECT_EQ(handler->Stats().recycleAnswers, 0u);
    handler->v_debugScreen(false);
    EXPECT_EQ(text(16, 30, 2), "0 ");
}

// The microcode's side counts what the PC's side posted: its requests, each
// operation with its errors, the database walk, the percent queries and the
// finished notification, and both rings stand where the PC's page shows them.
TEST_F(ClipHandlerTest, TheMicrocodesCountersAreThoseOfWhatThePcPosted)
{
    std::vector<std::uint8_t> out;
    auto make = Make(2, 0x100, 0x200);
    ASSERT_EQ(Send(make), 0);
    // The make has to be answered first, because the sequence it returns goes into most of the
    // requests that follow.
    ASSERT_EQ(Collect(out), 0);
    const std::uint16_t sequence = Le16(&out[3]);
    // Sequences 77 and 78 are not held by the simulation and supply one update error and one
    // delete error. These five requests, four percent queries, the make and the walk's first step
    // add up to 11.
    std::vector<std::vector<std::uint8_t>> requests = {Update(sequence, 4), Update(77, 2), Delete(78), Small(13, 1, 0),
                                                       Small(17, sequence, 0)};
    for (int i = 0; i < 4; ++i)
        requests.push_back(Small(11, sequence, 1));
    for (auto& r : requests)
        ASSERT_EQ(Send(r), 0);
    std::uint8_t first = 8;
    ASSERT_EQ(handler->SendClipOperation(&first), 0);
    ASSERT_TRUE(SimIdle(1 + requests.size() + 1));
    // Takes whatever has arrived until a negative result says nothing is left. The handler's own
    // figures are complete only after it has parsed the answers, and the bound of 20 prevents an
    // endless loop.
    for (int answers = 0; answers < 20 && handler->GetClipOperationResult(out.data(), 2048) >= 0;)
        ++answers;

    const Clips::Figures f = clips.GetFigures();
    const CBrzClipHandler::Statistics& s = handler->Stats();
    EXPECT_EQ(f.requests, s.requests);
    EXPECT_EQ(f.requests, 11u);
    // The order must match that of the simulation's operations array: make, update, delete,
    // recycle, flush, check. The indices used for errors and lastErrors below follow it too.
    const std::uint32_t posted[6] = {s.makes, s.updates, s.deletes, s.recycles, s.flushes, s.checks};
    const std::uint32_t expected[6] = {1, 2, 1, 1, 0, 1};
    for (unsigned k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(f.operations[k], posted[k]);
        EXPECT_EQ(f.operations[k], expected[k]);
    }
    EXPECT_EQ(f.errors[1], 1u) << "the update of a sequence it does not hold";
    EXPECT_EQ(f.lastErrors[1], Clips::UnknownSequence);
    EXPECT_EQ(f.errors[2], 1u);
    EXPECT_EQ(f.errors[0] + f.errors[3] + f.errors[4] + f.errors[5], 0u);
    EXPECT_EQ(f.getFirst, s.getFirst);
    EXPECT_EQ(f.percent, s.percentRequests);
    EXPECT_EQ(f.finished, 1u);
    EXPECT_EQ(f.unknown, 0u);

    // The rings, as the PC's page shows them, once the microcode has seen
    // the PC's last read (at its next pass).
    auto number = [](int row, int column) {
        std::string s;
        for (int c = column; c < column + 9; ++c)
            s.push_back(static_cast<char>(CScreen::getInstance().cell(row, c).character));
        // stoul skips leading blanks and stops at the first character that is not a digit, so the
        // blanks that pad the field do no harm. A field without a digit would throw and fail the
        // test.
        return static_cast<unsigned>(std::stoul(s));
    };
    std::vector<unsigned> pc, microcode;
    // The page is redrawn on each try and both sides are sampled together. The result of the wait
    // is not checked here, because the comparison afterwards shows the differing numbers if it ran
    // out.
    WaitFor([&] {
        handler->v_debugScreen(true);
        const Clips::Figures now = clips.GetFigures();
        pc = {number(6, 30), number(6, 48), number(6, 69), number(7, 30), number(7, 48), number(7, 69)};
        microcode = {now.requestFree, now.requestRead, now.requestWrite, now.returnFree, now.returnRead, now.returnWrite};
        return pc == microcode;
    });
    EXPECT_EQ(microcode, pc) << "request ring free, read, write; return ring free, read, write";
    EXPECT_NE(microcode[1], 0u) << "requests went through the ring";
}

TEST_F(ClipHandlerTest, TheRemoteAccessServerPostsThroughTheHook)
{
    // Nothing in the test registers a sender; constructing the handler in SetUp did that.
    ASSERT_TRUE(MorbHasClipSender());
    Clips::Clip clip;
    clip.sequence = 8;
    clips.AddClip(clip);
    auto update = Update(8, 0);
    // The hook gives 0 for a posted request and 4 for a bad one. As with a direct send, the ticket
    // is written into the caller's record.
    EXPECT_EQ(MorbSendClipOperation(update.data()), 0u);
    EXPECT_EQ(Le16(&update[2]), 256);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Collect(out), 0);
    EXPECT_EQ(out[0], 5);
    auto big = Update(8, 1025);
    EXPECT_EQ(MorbSendClipOperation(big.data()), 4u);
    // Destroying the handler has to withdraw both the hook and the instance pointer, or a later
    // call would reach an object that is gone.
    handler.reset();
    EXPECT_FALSE(MorbHasClipSender());
    EXPECT_EQ(CBrzClipHandler::S_mpBrzClipHandlerInstance_O, nullptr);
}

TEST(ClipNoWindowTest, WithoutAWindowTheHandlerIsShutDown)
{
    // Cleared before the handler is constructed, since the constructor is where the missing window
    // has to be noticed. Queries then give harmless values, zero or null, even for database state
    // 0, which is valid when there is a window.
    GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
    CBrzClipHandler handler;
    auto recycle = Small(13, 1, 0);
    EXPECT_EQ(handler.SendClipOperation(recycle.data()), CBrzClipHandler::ShutDownResult);
    std::uint8_t out[8];
    EXPECT_EQ(handler.GetClipOperationResult(out, sizeof out), CBrzClipHandler::NothingPending);
    EXPECT_EQ(handler.GetMaxNbSeq(), 0);
    EXPECT_EQ(handler.GbeGetDbOperationState(0), nullptr);
}

} // namespace

}  // namespace ClipHandlerTestsCases
}  // namespace
