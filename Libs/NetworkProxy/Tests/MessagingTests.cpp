// Messaging records, message buffers and the process-wide pools.
#include "KlvFixture.h"

#include <QRV/Tevo/Messaging/MessageBuffer.h>
#include <QRV/Tevo/Messaging/Records.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Counts the allocations of this test program (for the steady-state checks).
static std::atomic<std::uint64_t> g_allocations{0};
// Replaces the global operator for the whole program, so allocations made by other tests and by
// libraries count too. malloc may return null for 0 bytes, hence the request for at least 1.
void* operator new(std::size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from malloc must go back through free. The sized form below is replaced too, because the
// compiler may call either.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MessagingTestsCases {

using namespace QRV::Tevo::Messaging;
using namespace KlvTest;

namespace {
// Recipients are numbered from node0 with tickets from 1, so 3 gives node0/1, node1/2 and node2/3.
// Time-out and protocol are fixed, which makes two headers with the same arguments equal. Ask for
// 64 at most, since a refused recipient is not reported here.
RemoteMsg MakeHeader(unsigned recipients, std::uint32_t payload = 100)
{
    RemoteMsg m;
    for (unsigned i = 0; i < recipients; ++i)
        m.AddRecipient(Recipient(("node" + std::to_string(i)).c_str(), RemoteTicket(i + 1)));
    m.SetPayloadSize(payload).SetTimeout(10000).SetProtocolId(ProtocolId(7));
    return m;
}
} // namespace

TEST(MessagingRecords, RoundTrips)
{
    CheckRoundTrip(Recipient("n1", RemoteTicket(5)), Recipient("n2", RemoteTicket(6)));
    CheckRoundTrip(MakeHeader(3, 100), MakeHeader(2, 200));
    // 64 recipients is the most a header accepts.
    CheckRoundTrip(MakeHeader(64, 1), MakeHeader(1, 2));
    CheckRoundTrip(RemoteRequest("src", ProtocolId(1), RemoteTicket(2), {1, 2, 3}),
                   RemoteRequest("other", ProtocolId(3), RemoteTicket(4), {9}));
    CheckRoundTrip(RemoteResponse(true, "src", ProtocolId(1), RemoteTicket(2), {1, 2, 3}),
                   RemoteResponse(false, "other", ProtocolId(3), RemoteTicket(4), {}));
}

TEST(MessagingRecords, RecipientLimitsAndEmptyRecipient)
{
    RemoteMsg m = MakeHeader(64);
    // The 65th recipient is refused and the count stays at 64.
    EXPECT_FALSE(m.AddRecipient(Recipient("x", RemoteTicket(1))));
    EXPECT_EQ(m.GetNbRecipients(), 64u);
    EXPECT_EQ(m.GetRecipient(63).GetId(), "node63");
    for (unsigned i : {64u, 65u, 1000u}) {
        EXPECT_TRUE(m.GetRecipient(i).GetId().empty());
        EXPECT_EQ(m.GetRecipient(i).GetTicket().Get(), 0u);
    }
    // Both temporaries and m return the same address, so the empty recipient belongs to no single
    // message.
    EXPECT_EQ(&m.GetRecipient(64), &RemoteMsg().GetRecipient(0)); // one shared instance

    // The shared empty recipient is created safely on first use from several threads.
    std::vector<const Recipient*> seen(4);
    // The vector has its full size before the threads start and each thread writes its own slot,
    // so no lock is needed.
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&seen, t] { seen[t] = &RemoteMsg().GetRecipient(t); });
    for (auto& t : threads)
        t.join();
    for (const Recipient* r : seen)
        EXPECT_EQ(r, seen[0]);

    // An empty id is an "Id" item of length 0.
    const auto bytes = Encode(Recipient("", RemoteTicket(1)), QRV::Generic::Endianness::little);
    // The empty id costs just its 8-byte header. The ticket takes 8 bytes of header and 4 of
    // value, 20 bytes in all.
    EXPECT_EQ(bytes.size(), 8u + 12u);
    // Starts with an id, so the decoding must clear it and not merely leave it alone.
    Recipient back("old", RemoteTicket(9));
    EXPECT_TRUE(Decode(back, bytes, QRV::Generic::Endianness::little));
    EXPECT_TRUE(back.GetId().empty());
}

TEST(MessagingRecords, Orderings)
{
    // Unsigned bytes here: 0xE9 orders after 'A'.
    const char e9[] = {static_cast<char>(0xE9), 0};
    // As a signed char 0xE9 would be negative and come first. The larger ticket on the left shows
    // that the id decides before the ticket.
    EXPECT_LT(Recipient("A", RemoteTicket(9)), Recipient(e9, RemoteTicket(0)));
    EXPECT_LT(RemoteRequest("A", ProtocolId(9), RemoteTicket(0), {}), RemoteRequest(e9, ProtocolId(0), RemoteTicket(0), {}));
    EXPECT_LT(RemoteRequest("s", ProtocolId(1), RemoteTicket(1), {1, 2}), RemoteRequest("s", ProtocolId(1), RemoteTicket(1), {1, 3}));
    // When one payload is the beginning of the other, the shorter orders first.
    EXPECT_LT(RemoteRequest("s", ProtocolId(1), RemoteTicket(1), {1, 2}), RemoteRequest("s", ProtocolId(1), RemoteTicket(1), {1, 2, 0}));
    EXPECT_LT(RemoteRequest("s", ProtocolId(1), RemoteTicket(1), {0x7F}), RemoteRequest("s", ProtocolId(1), RemoteTicket(1), {0x80}));
    // The delivered flag decides before all else: false comes first despite the larger protocol
    // and ticket.
    EXPECT_LT(RemoteResponse(false, "s", ProtocolId(9), RemoteTicket(9), {}), RemoteResponse(true, "s", ProtocolId(0), RemoteTicket(0), {}));
    // RemoteMsg orders by count, then payload size, then time-out.
    EXPECT_LT(MakeHeader(1, 999), MakeHeader(2, 1));
    EXPECT_LT(MakeHeader(2, 1), MakeHeader(2, 2));
    RemoteMsg a = MakeHeader(1), b = MakeHeader(1);
    a.SetTimeout(5);
    // With equal count and payload size the time-out decides, 5 against 10000.
    EXPECT_LT(a, b);
    EXPECT_NE(a, b);
    EXPECT_LE(b, MakeHeader(1));
    EXPECT_GE(b, MakeHeader(1));
}

TEST(MessagingRecords, MalformedInput)
{
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        // "Delivered" of length 4 fails the response; the other items are read.
        RemoteResponse r;
        EXPECT_FALSE(Decode(r, Klv(order).Text(Keys::Source, "s").Scalar(Keys::Delivered, std::uint32_t(1))
                                   .Scalar(Keys::Ticket, std::uint32_t(3)).Text(Keys::Request, "ab")
                                   .Scalar(Keys::ProtocolId, std::uint32_t(4)).Get(), order));
        EXPECT_FALSE(r.WasDelivered());
        EXPECT_EQ(r.GetSource(), "s");
        EXPECT_EQ(r.GetPayload().size(), 2u);

        // A request without "ProtocolId".
        RemoteRequest q;
        // A missing item makes the result false, yet the ticket that was present is kept.
        EXPECT_FALSE(Decode(q, Klv(order).Text(Keys::Source, "s").Scalar(Keys::Ticket, std::uint32_t(3)).Text(Keys::Request, "ab").Get(), order));
        EXPECT_EQ(q.GetTicket().Get(), 3u);

        // "Source" of 17 bytes inside the record: not read, emptied, no exception.
        q = RemoteRequest("old", ProtocolId(1), RemoteTicket(1), {});
        EXPECT_FALSE(Decode(q, Klv(order).Text(Keys::Source, std::string(17, 's')).Scalar(Keys::Ticket, std::uint32_t(3))
                                   .Text(Keys::Request, "").Scalar(Keys::ProtocolId, std::uint32_t(4)).Get(), order));
        EXPECT_TRUE(q.GetSource().empty());
        // This item follows the faulty source in the stream, so reading went on after it.
        EXPECT_EQ(q.GetProtocolId().Get(), 4u);

        // A payload whose length runs past the end.
        q = RemoteRequest("old", ProtocolId(1), RemoteTicket(1), {5});
        // The header announces 100 bytes and 4 follow.
        EXPECT_FALSE(Decode(q, Klv(order).Header(Keys::Request, 100).Raw(std::uint32_t(0)).Get(), order));
        // Here the old payload stays, whereas the overlong source above was emptied.
        EXPECT_EQ(q.GetPayload(), std::vector<std::uint8_t>{5});

        // Recipient counts: 65, missing, and "2 with only item 2".
        const auto tail = [&](Klv k) {
            // Adds the three scalar items a header needs besides its recipients. k is a copy, so
            // the caller's stream is untouched, and the result is returned by value.
            return k.Scalar(Keys::PayloadSize, std::uint32_t(1)).Scalar(Keys::Timeout, std::uint32_t(2))
                .Scalar(Keys::ProtocolId, std::uint32_t(3));
        };
        Klv one(order);
        one.Append(Encode(Recipient("r", RemoteTicket(8)), order));
        RemoteMsg m = MakeHeader(3);
        EXPECT_FALSE(Decode(m, tail(Klv(order).Count(Keys::Recipients, 65)).Get(), order));
        // The three recipients set beforehand are gone: a count above 64 empties the list.
        EXPECT_EQ(m.GetNbRecipients(), 0u);
        m = MakeHeader(3);
        EXPECT_FALSE(Decode(m, tail(Klv(order)).Get(), order));
        EXPECT_EQ(m.GetNbRecipients(), 0u);
        EXPECT_EQ(m.GetTimeout(), 2u);
        m = RemoteMsg();
        // Entry 2 of the stream is GetRecipient(1). The missing entry 1 leaves an empty recipient
        // in its slot, and the count stays 2 although the result is false.
        EXPECT_FALSE(Decode(m, tail(Klv(order).Count(Keys::Recipients, 2).Entry(Keys::Recipients, 2, one)).Get(), order));
        ASSERT_EQ(m.GetNbRecipients(), 2u);
        EXPECT_TRUE(m.GetRecipient(0).GetId().empty());
        EXPECT_EQ(m.GetRecipient(1).GetId(), "r");
        m = MakeHeader(3);
        // A count of 0 is valid and differs from a missing count, which failed above.
        EXPECT_TRUE(Decode(m, tail(Klv(order).Count(Keys::Recipients, 0)).Get(), order));
        EXPECT_EQ(m.GetNbRecipients(), 0u);
        // A recipient whose length runs past the enclosing bytes.
        m = RemoteMsg();
        Klv cut(order);
        // The entry claims 300 bytes, while the encoded recipient that follows has 21.
        cut.Count(Keys::Recipients, 1).Header(QRV::Generic::Serialization::Detail::CollectionElementKey(Keys::Recipients, 1), 300)
            .Append(one.Get());
        EXPECT_FALSE(Decode(m, cut.Get(), order));
        EXPECT_TRUE(m.GetRecipient(0).GetId().empty());
    }
}

TEST(MessageBuffers, SizesAndValidity)
{
    Allocator& a = GetAllocator();
    EXPECT_EQ(&a, &GetAllocator());
    // 524288 bytes is the largest message. One byte more returns an invalid buffer, so callers
    // must test IsValid.
    EXPECT_TRUE(a.GetMessage(524288).IsValid());
    EXPECT_FALSE(a.GetMessage(524289).IsValid());
    MessageBuffer b = a.GetMessage(1000);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetNbFragments(), 1u);
    EXPECT_EQ(b.GetPayloadSize(), 0u);
    // Capacity is the room in the chunk, at least 1024 for a request of 1000. The payload size
    // counts the bytes written and starts at 0.
    EXPECT_GE(b.GetCapacity(), 1024u);
    const char text[] = "hello";
    EXPECT_TRUE(b.Add(text, 5));
    EXPECT_EQ(b.GetPayloadSize(), 5u);
    EXPECT_EQ(std::memcmp(b.Data(), text, 5), 0);
    EXPECT_FALSE(MessageBuffer().IsValid());
    EXPECT_EQ(MessageBuffer().GetNbFragments(), 0u);
}

TEST(MessageBuffers, PoolTableAndLimit)
{
    const auto infos = GetAllocator().GetDebugInfos();
    std::uint64_t start = 0;
    for (const auto& i : infos) {
        EXPECT_TRUE(i.MayGrow);
        // Widened before the multiplication, so large chunks times their number cannot wrap at 32
        // bits.
        start += std::uint64_t(i.ChunkSize) * i.Owned;
    }
    EXPECT_EQ(infos.size(), 13u);
    // A lower bound, because the pools may grow and earlier tests in the same process may have
    // made them larger.
    EXPECT_GE(start, 2252800u);
}

namespace {
// Takes a fresh reading at each call. The result is 0 for an unknown chunk size as well as for an
// exhausted pool, and callers subtract 1 from it, so they need a free chunk to start with.
std::uint32_t FreeIn(std::uint32_t chunkSize)
{
    for (const auto& i : GetAllocator().GetDebugInfos())
        if (i.ChunkSize == chunkSize)
            return i.Free;
    return 0;
}
} // namespace

TEST(MessageBuffers, MovesReturnTheBufferToItsPool)
{
    // The pools are shared by the whole process, so the test compares with these starting counts
    // and not with fixed numbers.
    const std::uint32_t free1k = FreeIn(1024);
    const std::uint32_t free2k = FreeIn(2048);
    {
        MessageBuffer small = GetAllocator().GetMessage(1000);
        MessageBuffer large = GetAllocator().GetMessage(2000);
        EXPECT_EQ(FreeIn(1024), free1k - 1);
        EXPECT_EQ(FreeIn(2048), free2k - 1);

        // The chunk changes owner without passing through the pool, so the free count does not
        // move.
        MessageBuffer moved(std::move(small));
        EXPECT_FALSE(small.IsValid());
        EXPECT_TRUE(moved.IsValid());
        EXPECT_EQ(FreeIn(1024), free1k - 1);

        // Assignment gives the target's own chunk back to its own pool first.
        moved = std::move(large);
        EXPECT_EQ(FreeIn(1024), free1k);
        EXPECT_EQ(FreeIn(2048), free2k - 1);
        EXPECT_FALSE(large.IsValid());
    }
    // At the end of the scope just moved still holds a chunk, the 2048 one. The two emptied
    // buffers return nothing, so no chunk goes back twice.
    EXPECT_EQ(FreeIn(1024), free1k);
    EXPECT_EQ(FreeIn(2048), free2k);
}

TEST(MessageBuffers, NoAllocationInSteadyState)
{
    { auto warm = GetAllocator().GetMessage(1024); }
    Allocator::GetThreadBuffer(true);
    RemoteMsg header = MakeHeader(64);
    header.ToKLV(Allocator::GetThreadBuffer(true)); // grows the thread buffer once
    // Read after the warm-up, so first-use allocations are left out. The counter covers the whole
    // program, so no other thread may allocate during the loop.
    const std::uint64_t before = g_allocations.load();
    for (int i = 0; i < 100; ++i) {
        MessageBuffer b = GetAllocator().GetMessage(1024);
        ASSERT_TRUE(b.IsValid());
        b.Add("x", 1);
        // Passing true empties the buffer, so each round writes from the start. Without it the
        // headers would pile up and the buffer would have to grow.
        auto& t = Allocator::GetThreadBuffer(true);
        ASSERT_TRUE(header.ToKLV(t));
    }
    EXPECT_EQ(g_allocations.load(), before);
}

TEST(MessageBuffers, EachThreadHasItsOwnBuffer)
{
    auto& mine = Allocator::GetThreadBuffer(true);
    mine.Add("abc", 3);
    // Passing false returns the same buffer with its 3 bytes intact.
    auto& again = Allocator::GetThreadBuffer(false);
    EXPECT_EQ(&mine, &again);
    EXPECT_EQ(again.GetPayloadSize(), 3u);
    EXPECT_EQ(&Allocator::GetThreadBuffer(true), &mine);
    EXPECT_EQ(mine.GetPayloadSize(), 0u);

    QRV::Generic::Memory::IWritable* other = nullptr;
    // Starts at a value the thread does not produce, so the 2 below proves that it ran.
    std::uint32_t otherSize = 99;
    std::thread t([&] {
        other = &Allocator::GetThreadBuffer(true);
        other->Add("zz", 2);
        // Read inside the thread, because its buffer may be gone once the thread has ended.
        // Afterwards just the address is compared.
        otherSize = other->GetPayloadSize();
    });
    t.join();
    EXPECT_NE(other, &mine);
    EXPECT_EQ(otherSize, 2u);
    EXPECT_EQ(mine.GetPayloadSize(), 0u);
}

TEST(MessageBuffers, WritesAtAnyPosition)
{
    MessageBuffer b = GetAllocator().GetMessage(64);
    ASSERT_TRUE(b.Add("abc", 3));
    ASSERT_TRUE(b.WriteAt(1, "Z", 1));
    ASSERT_TRUE(b.WriteAt(5, "x", 1)); // past the end: the gap is zero-filled
    // The source lies in the buffer being extended, so Add must keep those bytes readable while it
    // writes or grows.
    ASSERT_TRUE(b.Add(b.Data(), 2));   // its own bytes
    // abc becomes aZc, the write at 5 extends it to 6 bytes with zeros at 3 and 4, and the first
    // two bytes are added again, making 8.
    const std::vector<std::uint8_t> expected{'a', 'Z', 'c', 0, 0, 'x', 'a', 'Z'};
    ASSERT_EQ(b.GetPayloadSize(), expected.size());
    EXPECT_EQ(std::memcmp(b.Data(), expected.data(), expected.size()), 0);
    // A buffer without a chunk refuses the write and returns false.
    EXPECT_FALSE(MessageBuffer().Add("a", 1));
}

}  // namespace MessagingTestsCases
}  // namespace
