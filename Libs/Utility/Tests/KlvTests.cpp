/*
 * Exercises the binary reader and writer and the key-length-value records built on them. Small
 * record types write their fields as items and read them back by key, so a test can compare exact
 * bytes, round-trip a nested record or hand-build a malformed buffer. An item is a 4-byte key, a
 * 4-byte length and the value, with key and length in the chosen byte order. Nested records and
 * collections reuse that same item layout inside a value or side by side. Reader and writer must
 * agree on the order, as the item bytes carry no mark of it.
 */
#include <QRV/Generic/Serialization/KLV.h>

#include <gtest/gtest.h>

#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace KlvTestsCases {

using namespace QRV::Generic;
using namespace QRV::Generic::Serialization;
using QRV::Generic::Memory::ArrayFrame;
using QRV::Generic::Memory::VectorFrame;

namespace {
// Takes ints so that call sites can list values such as 0xff without a narrowing error; each one
// is cut to its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> l)
{
    std::vector<std::uint8_t> v;
    for (int b : l) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

constexpr NumericKey kState = NumericKey::FromName("State");
constexpr NumericKey kServices = NumericKey::FromName("Services");

struct StateRecord : IKLVSerializable {
    std::uint8_t state = 0;
    bool WriteKLV(KLVWriter& w) const override { return w.AddItem(kState, state); }
    bool ReadKLV(const KLVReader& r) override { return r.ReadItem(kState, state); }
};

struct Inner : IKLVSerializable {
    std::uint32_t value = 0;
    bool WriteKLV(KLVWriter& w) const override { return w.AddItem(NumericKey::FromName("Value"), value); }
    bool ReadKLV(const KLVReader& r) override { return r.ReadItem(NumericKey::FromName("Value"), value); }
};

struct Service : IKLVSerializable {
    stack_string<16> name;
    std::uint64_t weight = 0;
    bool WriteKLV(KLVWriter& w) const override
    {
        // Writing stops at the first item that fails, since a partly written record is reported as
        // a failure anyway.
        return w.AddItem(NumericKey::FromName("Name"), name) && w.AddItem(NumericKey::FromName("Weight"), weight);
    }
    bool ReadKLV(const KLVReader& r) override
    {
        // Both reads run before the results are combined. With && in one expression a bad name
        // would leave the weight unread, and the over-long name case below relies on the weight
        // still arriving.
        const bool a = r.ReadItem(NumericKey::FromName("Name"), name);
        const bool b = r.ReadItem(NumericKey::FromName("Weight"), weight);
        return a && b;
    }
};

struct Node : IKLVSerializable {
    stack_string<16> id;
    bool master = false;
    std::int16_t level = 0;
    std::chrono::nanoseconds timeout{0};
    std::vector<std::uint8_t> blob;
    Inner inner;
    std::vector<Service> services;
    bool WriteKLV(KLVWriter& w) const override
    {
        return w.AddItem(NumericKey::FromName("Id"), id) && w.AddItem(NumericKey::FromName("Master"), master) &&
               w.AddItem(NumericKey::FromName("Level"), level) &&
               w.AddItem(NumericKey::FromName("Timeout"), timeout) && w.AddItem(NumericKey::FromName("Blob"), blob) &&
               w.AddItem(NumericKey::FromName("Inner"), inner) && w.AddItemSpecialized(kServices, services);
    }
    bool ReadKLV(const KLVReader& r) override
    {
        // The &= does not short-circuit, so a missing or bad item makes the result false while the
        // items after it are still read.
        bool ok = r.ReadItem(NumericKey::FromName("Id"), id);
        ok &= r.ReadItem(NumericKey::FromName("Master"), master);
        ok &= r.ReadItem(NumericKey::FromName("Level"), level);
        ok &= r.ReadItem(NumericKey::FromName("Timeout"), timeout);
        ok &= r.ReadItem(NumericKey::FromName("Blob"), blob);
        ok &= r.ReadItem(NumericKey::FromName("Inner"), inner);
        ok &= r.ReadItemSpecialized(kServices, services);
        return ok;
    }
};

// Uses values that a too narrow or unsigned conversion would spoil: a negative level, a 32-bit
// value with its top bit set and a weight of 1 << 40, which needs more than 32 bits.
Node Sample()
{
    Node n;
    n.id = "node-7";
    n.master = true;
    n.level = -5;
    n.timeout = std::chrono::milliseconds(1500);
    n.blob = {1, 2, 3};
    n.inner.value = 0xCAFEBABE;
    Service a, b;
    a.name = "alpha";
    a.weight = 10;
    b.name = "beta";
    b.weight = 1ull << 40;
    n.services = {a, b};
    return n;
}
} // namespace

TEST(Binary, RunsInBothOrders)
{
    // Pairs each byte order with the length prefix expected for three bytes: only the 4-byte count
    // changes with the order, the text after it does not.
    for (auto [order, head] : {std::pair{Endianness::big, Bytes({0, 0, 0, 3})},
                               std::pair{Endianness::little, Bytes({3, 0, 0, 0})}}) {
        VectorFrame f;
        BinaryWriter w(f, order);
        ASSERT_TRUE(w.Write("abc", 3));
        auto expect = head;
        expect.insert(expect.end(), {0x61, 0x62, 0x63});
        EXPECT_EQ(f.Bytes(), expect);

        BinaryReader r(order);
        ASSERT_TRUE(r.FromStream(f.Bytes().data(), 7));
        std::uint8_t out[8] = {};
        // Room is the capacity on the way in and the length read on the way out. Two bytes cannot
        // take the three stored, so the read fails, but the position has already moved past the
        // 4-byte prefix.
        std::uint32_t room = 2;
        EXPECT_FALSE(r.Read(out, room));
        EXPECT_EQ(r.GetPos(), 4u);
        // Going back to 0 is needed before the retry; from position 4 the reader would take the
        // text itself for a length.
        r.Seek(0);
        room = 3;
        EXPECT_TRUE(r.Read(out, room));
        EXPECT_EQ(room, 3u);
        EXPECT_EQ(r.GetPos(), 7u);
        EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
        // Seven is the end of the data, one past the last valid position, and is refused; 6 is the
        // last byte.
        EXPECT_FALSE(r.Seek(7));
        EXPECT_TRUE(r.Seek(6));
    }
}

TEST(Binary, WriterAppendsAndSwaps)
{
    // The frame already holds ten bytes, so the writer starts at index 10 and the bool lands there
    // instead of overwriting the start.
    VectorFrame f(std::vector<std::uint8_t>(10, 0xEE));
    BinaryWriter w(f);
    EXPECT_EQ(w.GetIdx(), 10u);
    w.Write(true);
    EXPECT_EQ(f.Bytes()[10], 1);
    VectorFrame g;
    BinaryWriter bw(g, Endianness::big);
    bw.Write(std::uint64_t(0x0102030405060708ull));
    EXPECT_EQ(g.Bytes(), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    BinaryReader r(static_cast<Endianness::endian>(999));
    std::uint16_t v;
    r.FromStream("\x01\x02", 2);
    r.Read(v);
    EXPECT_EQ(v, 0x0201) << "an unknown order acts as little-endian";
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    EXPECT_EQ(Swap32(0x11223344u), 0x44332211u);
    EXPECT_EQ(Swap64(0x0102030405060708ull), 0x0807060504030201ull);
}

TEST(Klv, StateItemBytes)
{
    StateRecord rec;
    rec.state = 3;
    // The key 0x6252FDFF comes out low byte first, then the length 1, then the value. With
    // big-endian order key and length are both reversed, while the one-byte value stays as it is.
    EXPECT_EQ(rec.ToKLV().Bytes(), Bytes({0xff, 0xfd, 0x52, 0x62, 1, 0, 0, 0, 3}));
    EXPECT_EQ(rec.ToKLV(Endianness::big).Bytes(), Bytes({0x62, 0x52, 0xfd, 0xff, 0, 0, 0, 1, 3}));
}

TEST(Klv, RoundTripBothOrders)
{
    for (auto order : {Endianness::little, Endianness::big}) {
        const Node n = Sample();
        auto buf = n.ToKLV(order);
        ASSERT_GT(buf.size(), 0u);
        // Starts from defaults that differ from the sample, so a field that was never read shows
        // up as a mismatch.
        Node m;
        ASSERT_TRUE(m.FromKLV(buf, order));
        EXPECT_EQ(m.id, n.id);
        EXPECT_TRUE(m.master);
        EXPECT_EQ(m.level, -5);
        EXPECT_EQ(m.timeout, n.timeout);
        EXPECT_EQ(m.blob, n.blob);
        EXPECT_EQ(m.inner.value, 0xCAFEBABEu);
        ASSERT_EQ(m.services.size(), 2u);
        EXPECT_EQ(m.services[1].name, stack_string<16>("beta"));
        EXPECT_EQ(m.services[1].weight, 1ull << 40);
    }
}

// Items are found by key, not by position: weight comes before name here, although Service writes
// them the other way round, and the unknown item between them is stepped over by its length.
TEST(Klv, ItemsInAnyOrderAndUnknownSkipped)
{
    VectorFrame f;
    KLVWriter w(f);
    w.AddItem(NumericKey::FromName("Weight"), std::uint64_t(9));
    w.AddItem(NumericKey::FromName("Unknown"), std::uint32_t(77));
    w.AddItem(NumericKey::FromName("Name"), stack_string<16>("zz"));
    Service s;
    ASSERT_TRUE(s.FromKLV(f.Bytes().data(), f.GetPayloadSize()));
    EXPECT_EQ(s.weight, 9u);
    EXPECT_EQ(s.name, stack_string<16>("zz"));
}

TEST(Klv, WrongWidthFailsAndKeepsValue)
{
    VectorFrame f;
    KLVWriter w(f);
    // Two bytes are stored under a key whose reader wants four. The value is neither widened nor
    // partly filled, and 42 survives.
    w.AddItem(NumericKey::FromName("Value"), std::uint16_t(5));
    Inner in;
    in.value = 42;
    EXPECT_FALSE(in.FromKLV(f.Bytes().data(), f.GetPayloadSize()));
    EXPECT_EQ(in.value, 42u);
}

TEST(Klv, NestedLengthIsPatched)
{
    struct Outer : IKLVSerializable {
        Inner inner;
        bool WriteKLV(KLVWriter& w) const override { return w.AddItem(NumericKey::FromName("Inner"), inner); }
        bool ReadKLV(const KLVReader& r) override { return r.ReadItem(NumericKey::FromName("Inner"), inner); }
    } o;
    auto b = o.ToKLV().Bytes();
    // The outer header takes 8 bytes and the inner item 12: key 4, length 4, value 4. The length
    // at offset 4 counts those 12 bytes only, not its own header.
    ASSERT_EQ(b.size(), 20u);
    std::uint32_t len;
    std::memcpy(&len, b.data() + 4, 4);
    EXPECT_EQ(len, 12u);
}

TEST(Klv, CollectionKeys)
{
    // The count and the elements each get a key of their own derived from the collection's key,
    // with elements numbered from 1.
    EXPECT_EQ(Detail::CollectionCountKey(kServices), 0x5a499f6eu);
    EXPECT_EQ(Detail::CollectionElementKey(kServices, 1), 0xa8860c53u);
    EXPECT_EQ(Detail::CollectionElementKey(kServices, 2), 0x318f5de9u);
    std::vector<Service> two(2);
    VectorFrame f;
    KLVWriter w(f);
    ASSERT_TRUE(w.AddItemSpecialized(kServices, two));
    KLVReader r;
    r.FromStream(f.Bytes().data(), f.GetPayloadSize());
    // Items in order: count, element 1, element 2.
    std::vector<std::uint32_t> keys;
    std::uint32_t off = 0;
    // Walks the raw items without the reader: the condition makes sure a whole 8-byte header is
    // left, and each step skips that header plus the l bytes of value.
    while (off + 8 <= f.GetPayloadSize()) {
        std::uint32_t k, l;
        std::memcpy(&k, f.Bytes().data() + off, 4);
        std::memcpy(&l, f.Bytes().data() + off + 4, 4);
        keys.push_back(k);
        off += 8 + l;
    }
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{0x5a499f6eu, 0xa8860c53u, 0x318f5de9u}));
    std::vector<Service> empty;
    VectorFrame g;
    KLVWriter wg(g);
    ASSERT_TRUE(wg.AddItemSpecialized(kServices, empty));
    // An empty collection still writes its count item, 8 bytes of header and a 4-byte zero, so it
    // can be told from an absent one.
    EXPECT_EQ(g.GetPayloadSize(), 12u);
}

TEST(Klv, CollectionWithMissingElementReadsDefault)
{
    VectorFrame f;
    KLVWriter w(f);
    Service s;
    s.name = "x";
    // Builds a collection by hand that claims three elements but holds only the first and the
    // third.
    w.AddItem(NumericKey(Detail::CollectionCountKey(kServices)), std::uint32_t(3));
    w.AddItem(NumericKey(Detail::CollectionElementKey(kServices, 1)), static_cast<const IKLVWritable&>(s));
    w.AddItem(NumericKey(Detail::CollectionElementKey(kServices, 3)), static_cast<const IKLVWritable&>(s));
    KLVReader r;
    r.FromStream(f.Bytes().data(), f.GetPayloadSize());
    std::vector<Service> out;
    EXPECT_FALSE(r.ReadItemSpecialized(kServices, out));
    // The vector keeps the claimed size, and element n sits at index n - 1, so the gap stays a
    // default Service and the third element is not shifted into it.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].name.empty());
    EXPECT_EQ(out[2].name, stack_string<16>("x"));
}

// Outside bytes: every bad length or count fails the item, never throws, never
// reads past the buffer and never allocates from a peer's count.
TEST(Klv, HostileInputFailsCleanly)
{
    Service s;
    // Text of 17 characters into a stack_string<16>.
    {
        VectorFrame f;
        KLVWriter w(f);
        // A wider string type is needed here, as 17 characters would not fit the 16-character one
        // when writing.
        w.AddItem(NumericKey::FromName("Name"), stack_string<32>(std::string(17, 'q')));
        w.AddItem(NumericKey::FromName("Weight"), std::uint64_t(1));
        s.name = "old";
        bool ok = true;
        EXPECT_NO_THROW(ok = s.FromKLV(f.Bytes().data(), f.GetPayloadSize()));
        EXPECT_FALSE(ok);
        // Text that is too long empties the target, unlike a length past the end of the data,
        // which leaves the old text alone in a later case.
        EXPECT_TRUE(s.name.empty());
        EXPECT_EQ(s.weight, 1u);
    }
    // A length beyond the data.
    {
        // Eight header bytes plus a length of 0xFFFFFFF8 add up to 0 in 32 bits, so an unchecked
        // sum would never move on. A valid weight item follows the three stray bytes and must not
        // be found.
        auto b = Bytes({0, 0, 0, 0, 0xf8, 0xff, 0xff, 0xff, 1, 2, 3});
        std::uint32_t k = NumericKey::FromName("Weight").value;
        auto item = Bytes({0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
        std::memcpy(item.data(), &k, 4);
        b.insert(b.end(), item.begin(), item.end());
        Service t;
        EXPECT_FALSE(t.FromKLV(b.data(), static_cast<std::uint32_t>(b.size())));
        EXPECT_EQ(t.weight, 0u) << "the search stops at a length of 0xFFFFFFF8";
    }
    // A text whose length runs past the end.
    {
        auto b = Bytes({0, 0, 0, 0, 100, 0, 0, 0, 'a', 'b'});
        std::uint32_t k = NumericKey::FromName("Name").value;
        std::memcpy(b.data(), &k, 4);
        Service t;
        t.name = "keep";
        EXPECT_FALSE(t.FromKLV(b.data(), static_cast<std::uint32_t>(b.size())));
        EXPECT_EQ(t.name, stack_string<16>("keep"));
    }
    // A collection count far above what the bytes can hold.
    {
        VectorFrame f;
        KLVWriter w(f);
        w.AddItem(NumericKey(Detail::CollectionCountKey(kServices)), std::uint32_t(0xFFFFFFF0u));
        KLVReader r;
        r.FromStream(f.Bytes().data(), f.GetPayloadSize());
        std::vector<Service> out;
        EXPECT_FALSE(r.ReadItemSpecialized(kServices, out));
        EXPECT_TRUE(out.empty());
        // Zero capacity shows that the claimed count was turned down before any memory was
        // reserved for it.
        EXPECT_EQ(out.capacity(), 0u);
    }
    // A count item of the wrong width.
    {
        VectorFrame f;
        KLVWriter w(f);
        w.AddItem(NumericKey(Detail::CollectionCountKey(kServices)), std::uint16_t(1));
        KLVReader r;
        r.FromStream(f.Bytes().data(), f.GetPayloadSize());
        // Starts with three elements to show that a failed read clears the old contents instead of
        // leaving them behind.
        std::vector<Service> out(3);
        EXPECT_FALSE(r.ReadItemSpecialized(kServices, out));
        EXPECT_TRUE(out.empty());
    }
    // A nested record's length beyond the data.
    {
        Node n = Sample();
        auto b = n.ToKLV().Bytes();
        // Tries every proper prefix of a valid record, the empty one included. The services are
        // written last, so each cut loses at least part of them and the whole read has to fail.
        for (std::size_t cut = 0; cut < b.size(); ++cut) {
            Node m;
            EXPECT_FALSE(m.FromKLV(b.data(), static_cast<std::uint32_t>(cut))) << cut;
        }
    }
    // A reader that was never given a stream finds no key.
    KLVReader none;
    EXPECT_FALSE(none.FindKey(kState));
}

TEST(Klv, FullFrameFailsWrite)
{
    StateRecord rec;
    // The record needs nine bytes, 8 of header and 1 of state, so this frame is one byte short and
    // the 9-byte one below fits exactly.
    ArrayFrame<8> small;
    EXPECT_FALSE(rec.ToKLV(small));
    ArrayFrame<8> ok8;
    ArrayFrame<9> ok;
    EXPECT_TRUE(rec.ToKLV(ok));
    VectorFrame f;
    EXPECT_TRUE(f.Add(rec));
    EXPECT_EQ(f.GetPayloadSize(), 9u);
    (void)ok8;
}

}  // namespace KlvTestsCases
}  // namespace
