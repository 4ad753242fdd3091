// The storage record serializer: item layout, the key search, lists, and the
// size helpers.
#include "KlvBytes.h"

#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Helpers/Serializer.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerializerTestsCases {

using namespace QRV::STRV::Helpers;
using namespace StorageTest;
using QRV::Generic::Hash::Crc32_Runtime;

namespace {

// A small record with one field of every kind.
struct Sample : ISerializableWithParams<Sample> {
    std::uint8_t u8 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    bool flag = false;
    std::string text;
    Bytes blob;
    std::vector<bool> flags;
    std::vector<std::uint64_t> numbers;

    // Assigning a default-built Sample puts every field back to its initializer, so a field added
    // later is cleared too as long as it has one.
    void Clear() override { *this = Sample(); }
    // The order of these calls is the order of the bytes, which the layout test compares one by
    // one. The last list is keyed by a number instead of a text.
    void DoSerialize(KLVSerializer& k) const
    {
        k.AddItem("U8", u8);
        k.AddItem("U32", u32);
        k.AddItem("U64", u64);
        k.AddItem("Flag", flag);
        k.AddItem("Text", text);
        k.AddItemSpecialized("Blob", blob);
        k.AddItemSpecialized("Flags", flags);
        k.AddItemSpecialized(Key(7u), numbers);
    }
    // Each read stands to the left of "&& ok", so it runs even after an earlier one has failed.
    // With the operands swapped, the first failure would leave all later fields unread.
    bool DoDeserialize(const KLVSerializer& k)
    {
        bool ok = k.ReadItemGeneric(Key("U8"), u8);
        ok = k.ReadItemGeneric(Key("U32"), u32) && ok;
        ok = k.ReadItemGeneric(Key("U64"), u64) && ok;
        ok = k.ReadItemGeneric(Key("Flag"), flag) && ok;
        ok = k.ReadItem(Key("Text"), text) && ok;
        ok = k.ReadItemSpecialized(Key("Blob"), blob) && ok;
        ok = k.ReadItemSpecialized(Key("Flags"), flags) && ok;
        ok = k.ReadItemSpecialized(Key(7u), numbers) && ok;
        return ok;
    }
};

// The integers are made of differing bytes, so a swapped byte order shows up. The text holds a
// zero byte and needs its explicit length 3; built from the bare literal it would end after "a".
Sample Filled()
{
    Sample s;
    s.u8 = 0xAB;
    s.u32 = 0x01020304;
    s.u64 = 0x1122334455667788ull;
    s.flag = true;
    s.text = std::string("a\0b", 3);
    s.blob = {9, 8};
    s.flags = {true, false};
    s.numbers = {5};
    return s;
}

// Works on its own copy and drops the last byte while the length field stays as it was: a 12-byte
// u32 item becomes 11 bytes that still claim a 4-byte value. The argument must not be empty, since
// pop_back needs an element.
Bytes Cut(Bytes b)
{
    b.pop_back();
    return b;
}

} // namespace

TEST(StorageSerializer, ItemLayoutIsKeyLengthValueLittleEndian)
{
    const Bytes got = Filled().ToKLV();
    // A list has no item of its own: it becomes a count item and one item per element, numbered
    // from 1. Two flags therefore give Flags_Count, Flags_1 and Flags_2, each flag taking one
    // byte, and the list under key 7 gives 7_Count and 7_1.
    const Bytes want = Klv()
                           .U8("U8", 0xAB)
                           .U32("U32", 0x01020304)
                           .U64("U64", 0x1122334455667788ull)
                           .U8("Flag", 1)
                           .Text("Text", std::string("a\0b", 3))
                           .Item("Blob", {9, 8})
                           .U32("Flags_Count", 2)
                           .U8("Flags_1", 1)
                           .U8("Flags_2", 0)
                           .U32("7_Count", 1)
                           .U64("7_1", 5)
                           .bytes;
    EXPECT_EQ(got, want);
    // The key of "CrcError", as the unit computes it.
    EXPECT_EQ(Key("CrcError").GetKey(), 0x6d99c2f9u);
    EXPECT_EQ(Key("CrcError").ToString(), "CrcError");
    // A numeric key prints as its decimal digits, the same text that begins the names 7_Count and
    // 7_1 above.
    EXPECT_EQ(Key(7u).ToString(), "7");
}

TEST(StorageSerializer, RoundTripAndItemsInAnyOrder)
{
    const Sample s = Filled();
    std::vector<Bytes> items = SplitItems(s.ToKLV());
    // Whole items are reversed, not bytes, so list elements now come before their counts: 7_1,
    // then 7_Count. Reading must therefore look items up by key and not rely on their position.
    std::reverse(items.begin(), items.end());
    items.insert(items.begin() + 2, Klv().U32("Unknown", 1).bytes); // unknown keys are skipped
    Sample back;
    ASSERT_TRUE(back.FromKLV(Join(items)));
    // Comparing the bytes written again covers all fields at once, without an equality operator on
    // Sample.
    EXPECT_EQ(back.ToKLV(), s.ToKLV());
}

TEST(StorageSerializer, FindStopsAtLengthsPastTheEnd)
{
    KLVSerializer k;
    Bytes s = Klv().U32("A", 1).bytes;
    PutU32(s, Crc32_Runtime("B"));
    PutU32(s, 100); // claims more than remains: hides what follows
    PutU32(s, 0);
    const Bytes tail = Klv().U32("C", 3).bytes;
    s.insert(s.end(), tail.begin(), tail.end());
    ASSERT_TRUE(k.FromStream(s));
    EXPECT_EQ(k.Find(Crc32_Runtime("A")), 0);
    // Item A fills bytes 0 to 11, so B's key starts at 12. B itself is found, because its length
    // matters only for stepping over it: 12 + 8 + 100 is 120, past the 36 bytes of the stream, so
    // the search never reaches C.
    EXPECT_EQ(k.Find(Crc32_Runtime("B")), 12);
    EXPECT_EQ(k.Find(Crc32_Runtime("C")), -1);

    // An offset plus 8 plus the length beyond 32 bits ends the search instead of wrapping to 0.
    Bytes wrap = Klv().U32("A", 1).bytes;
    PutU32(wrap, Crc32_Runtime("B"));
    // The length is 0xFFFFFFEC. In 32-bit arithmetic the next offset would be 0, and a search for
    // a missing key would go round from A to B and back to A without end.
    PutU32(wrap, 0xFFFFFFFFu - 12 - 8 + 1); // 12 + 8 + L == 2^32
    ASSERT_TRUE(k.FromStream(wrap));
    EXPECT_EQ(k.Find(Crc32_Runtime("Missing")), -1);

    // Fewer than 4 bytes left, and a key with no room for its length.
    ASSERT_TRUE(k.FromStream(Bytes{1, 2, 3}));
    // The key asked for is what the three bytes would give if a zero were added as the fourth, so
    // a match on a padded key would be noticed.
    EXPECT_EQ(k.Find(0x00030201u), -1);
    Bytes keyOnly;
    PutU32(keyOnly, 42);
    ASSERT_TRUE(k.FromStream(keyOnly));
    std::uint32_t v = 0;
    EXPECT_FALSE(k.ReadItemGeneric(42u, v));
}

TEST(StorageSerializer, FirstOfTwoItemsWithOneKeyWins)
{
    KLVSerializer k;
    ASSERT_TRUE(k.FromStream(Klv().U32("X", 1).U32("X", 2).bytes));
    std::uint32_t v = 0;
    ASSERT_TRUE(k.ReadItemGeneric(Key("X"), v));
    EXPECT_EQ(v, 1u);
}

// A stream of many items is searched through an index built once; it finds
// exactly what a scan from the start finds, on short and long streams alike.
TEST(StorageSerializer, FindIsTheSameOnShortAndLongStreams)
{
    for (const unsigned fillers : {0u, 3u, 40u, 5000u}) {
        SCOPED_TRACE(fillers);
        Klv front;
        for (unsigned i = 0; i < fillers; ++i)
            front.U32("Filler_" + std::to_string(i), i);
        const Bytes head = front.bytes;
        // Expected offsets are counted from here. A u32 item takes 12 bytes (key 4, length 4,
        // value 4), so 3 fillers give 36 and 5000 give 60000.
        const int base = static_cast<int>(head.size());
        auto stream = [&](const Bytes& tail) {
            Bytes b = head;
            b.insert(b.end(), tail.begin(), tail.end());
            return b;
        };
        // One serializer takes all the streams of a pass in turn, so anything remembered from the
        // previous stream would show up as a wrong offset.
        KLVSerializer k;
        std::uint32_t v = 0;

        // The first of two items with one key; a filler read back.
        ASSERT_TRUE(k.FromStream(stream(Klv().U32("X", 1).U32("Y", 5).U32("X", 2).bytes)));
        EXPECT_EQ(k.Find(Crc32_Runtime("X")), base);
        ASSERT_TRUE(k.ReadItemGeneric(Key("X"), v));
        EXPECT_EQ(v, 1u);
        ASSERT_TRUE(k.ReadItemGeneric(Key("Y"), v));
        EXPECT_EQ(v, 5u);
        // Without fillers there is nothing to read back, and the unsigned fillers - 1 would wrap
        // to 4294967295.
        if (fillers > 0) {
            ASSERT_TRUE(k.ReadItemGeneric(Crc32_Runtime("Filler_" + std::to_string(fillers - 1)), v));
            EXPECT_EQ(v, fillers - 1);
        }
        EXPECT_EQ(k.Find(Crc32_Runtime("Missing")), -1);

        // A length past the end hides what follows it.
        Bytes hidden = Klv().U32("A", 1).bytes;
        PutU32(hidden, Crc32_Runtime("B"));
        PutU32(hidden, 100);
        const Bytes c = Klv().U32("C", 3).bytes;
        hidden.insert(hidden.end(), c.begin(), c.end());
        ASSERT_TRUE(k.FromStream(stream(hidden)));
        EXPECT_EQ(k.Find(Crc32_Runtime("A")), base);
        EXPECT_EQ(k.Find(Crc32_Runtime("B")), base + 12);
        EXPECT_EQ(k.Find(Crc32_Runtime("C")), -1);

        // A key with no room for its length, and one with part of it.
        Bytes keyOnly;
        PutU32(keyOnly, 42);
        ASSERT_TRUE(k.FromStream(stream(keyOnly)));
        EXPECT_EQ(k.Find(42u), -1);
        Bytes partial = keyOnly;
        partial.push_back(1);
        ASSERT_TRUE(k.FromStream(stream(partial)));
        // Key and one length byte, five bytes in all, are enough for Find to report the offset,
        // while the bare key above is not. Reading still fails, because the length is incomplete,
        // so a found offset does not promise a readable value.
        EXPECT_EQ(k.Find(42u), base);
        EXPECT_FALSE(k.ReadItemGeneric(42u, v));

        // Items written after a search are found; a new byte order reads the
        // keys anew.
        ASSERT_TRUE(k.FromStream(stream(Klv().U32("X", 1).bytes)));
        // This failing search has to come before AddItem: it makes the serializer search the
        // stream once without Z, so the read below proves that later items are still noticed.
        EXPECT_EQ(k.Find(Crc32_Runtime("Z")), -1);
        k.AddItem(Key("Z"), std::uint32_t{9});
        ASSERT_TRUE(k.ReadItemGeneric(Key("Z"), v));
        EXPECT_EQ(v, 9u);
        k.SetEndianness(QRV::Generic::Endianness::big);
        // The bytes are unchanged, but X's key now reads with its four bytes reversed and no
        // longer matches.
        EXPECT_EQ(k.Find(Crc32_Runtime("X")), -1);
        // The key is pushed by hand, highest byte first, because PutU32 writes the lowest byte
        // first. The zero length may go through PutU32, as it reads the same in both orders.
        Bytes big = stream({});
        for (int shift = 24; shift >= 0; shift -= 8)
            big.push_back(static_cast<std::uint8_t>(0x0A0B0C0Du >> shift));
        PutU32(big, 0);
        ASSERT_TRUE(k.FromStream(big));
        // A filler's length bytes 4, 0, 0, 0 read big-endian as 0x04000000, or 67108864, far more
        // than even the longest stream here, so the search ends at the first filler.
        EXPECT_EQ(k.Find(0x0A0B0C0Du), fillers == 0 ? 0 : -1) << "the fillers' lengths read big-endian run past the end";
        k.SetEndianness(QRV::Generic::Endianness::little);
    }
}

TEST(StorageSerializer, ScalarWidthsAreChecked)
{
    struct Case {
        const char* what;
        Bytes stream;
        bool ok;
    };
    // The stored length must equal the width of the target exactly: 7 would fit a u32 whether sent
    // in one byte or eight, yet both are refused. In the cut row the length is right, but only 3
    // of the 4 value bytes are left.
    const Case cases[] = {
        {"u32 of length 4", Klv().U32("V", 7).bytes, true},
        {"u32 sent with length 8", Klv().U64("V", 7).bytes, false},
        {"u32 sent with length 1", Klv().U8("V", 7).bytes, false},
        {"u32 whose value runs past the end", Cut(Klv().U32("V", 7).bytes), false},
        {"missing", Klv().U32("W", 7).bytes, false},
        {"empty stream", Bytes{}, false},
    };
    for (const auto& c : cases) {
        KLVSerializer k;
        ASSERT_TRUE(k.FromStream(c.stream));
        std::uint32_t v = 0;
        EXPECT_EQ(k.ReadItemGeneric(Key("V"), v), c.ok) << c.what;
    }
    // Bools: any non-zero byte is true, length 4 fails.
    KLVSerializer k;
    bool b = false;
    ASSERT_TRUE(k.FromStream(Klv().U8("B", 2).bytes));
    EXPECT_TRUE(k.ReadItemGeneric(Key("B"), b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(k.FromStream(Klv().U32("B", 1).bytes));
    EXPECT_FALSE(k.ReadItemGeneric(Key("B"), b));
}

TEST(StorageSerializer, TextsAndByteRuns)
{
    KLVSerializer k;
    ASSERT_TRUE(k.FromStream(Klv().Text("T", "").bytes));
    // The old content shows that an empty text counts as a successful read and overwrites the
    // target, unlike a failed read, which keeps it.
    std::string t = "old";
    EXPECT_TRUE(k.ReadItem(Key("T"), t));
    EXPECT_EQ(t, "");

    // A text whose length runs past the end leaves the target as it was.
    Bytes cut = Klv().Text("T", "hello").bytes;
    cut.pop_back();
    ASSERT_TRUE(k.FromStream(cut));
    t = "old";
    EXPECT_FALSE(k.ReadItem(Key("T"), t));
    EXPECT_EQ(t, "old");

    // The buffer form refuses a value above the capacity given.
    BinarySerializer bin;
    // Takes 8 bytes in the stream: a 4-byte length and the four characters.
    bin.Write(std::string("abcd"));
    ASSERT_TRUE(bin.Seek(0));
    char buffer[4];
    std::uint32_t size = 3;
    EXPECT_FALSE(bin.Read(buffer, size));
    // No Seek is needed before the second attempt: the refused read has left the position at the
    // start of the text, so a caller can retry with more room.
    size = 4;
    EXPECT_TRUE(bin.Read(buffer, size));
    EXPECT_EQ(std::string(buffer, size), "abcd");
    EXPECT_FALSE(bin.Seek(8)) << "never onto the end";
    EXPECT_EQ(bin.GetPos(), 8u);
}

TEST(StorageSerializer, BigEndianOptionIsCarried)
{
    BinarySerializer bin(QRV::Generic::Endianness::big);
    bin.Write(std::uint32_t{0x01020304});
    EXPECT_EQ(bin.GetStream(), (Bytes{1, 2, 3, 4}));
    BinarySerializer other(static_cast<QRV::Generic::Endianness::endian>(77));
    other.Write(std::uint32_t{0x01020304});
    EXPECT_EQ(other.GetStream(), (Bytes{4, 3, 2, 1})) << "anything but 4321 is little-endian";
}

TEST(StorageSerializer, ListsFailWithoutCountOrElement)
{
    struct Case {
        const char* what;
        Bytes stream;
        bool ok;
        // Compared only in rows that succeed; the 0 in the failing rows is never looked at.
        std::size_t size;
    };
    // Counts must be 4 bytes wide and these elements 8, and every index from 1 up to the count
    // must be present, in whatever order. The huge count has to fail for lack of element 1;
    // setting aside room for all of them first would ask for about 32 GiB.
    const Case cases[] = {
        {"empty list", Klv().U32("7_Count", 0).bytes, true, 0},
        {"count 3, element 2 missing", Klv().U32("7_Count", 3).U64("7_1", 1).U64("7_3", 3).bytes, false, 0},
        {"elements without a count", Klv().U64("7_1", 1).bytes, false, 0},
        {"count of 8 bytes", Klv().U64("7_Count", 1).U64("7_1", 1).bytes, false, 0},
        {"element of the wrong width", Klv().U32("7_Count", 1).U32("7_1", 1).bytes, false, 0},
        {"huge count, nothing behind it", Klv().U32("7_Count", 0xFFFFFFFFu).bytes, false, 0},
        {"two elements", Klv().U32("7_Count", 2).U64("7_2", 2).U64("7_1", 1).bytes, true, 2},
    };
    for (const auto& c : cases) {
        KLVSerializer k;
        ASSERT_TRUE(k.FromStream(c.stream));
        // Starts with one element, so a read that added to the list instead of replacing it would
        // give 1 for the empty list and 3 for the two elements.
        std::vector<std::uint64_t> list{99};
        EXPECT_EQ(k.ReadItemSpecialized(Key(7u), list), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(list.size(), c.size) << c.what;
        }
    }
}

TEST(StorageSerializer, SerializedStreamOperations)
{
    SerializedStream a(std::string("ab"));
    const SerializedStream b(Bytes{'c'});
    // The addition changes a itself, so the checks below depend on this line having run: a is
    // "abc" from here on, and "d" makes it 4 bytes.
    EXPECT_EQ((a + b).ToString(), "abc");
    EXPECT_EQ(a.ToString(), "abc") << "the left operand grows";
    // The explicit 3 keeps the literal's closing zero byte out of the stream.
    EXPECT_TRUE(a == SerializedStream("abc", 3));
    EXPECT_TRUE(a != SerializedStream());
    a.Append(std::string("d"));
    EXPECT_EQ(a.size(), 4u);
}

TEST(StorageSerializer, SizeHelpers)
{
    // 8 disks less 2 parity leave 6 for data; 100 / 6 rounds up to 17, and the next multiple of 16
    // is 32. The call below without an alignment stays at 17. No data disks (4 - 4) or an
    // alignment of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(ComputeBlockSlice(8, 2, 100, 16), 32u);
    EXPECT_EQ(ComputeBlockSlice(8, 2, 100), 17u);
    EXPECT_EQ(ComputeBlockSlice(4, 4, 100, 16), 0u);
    EXPECT_EQ(ComputeBlockSlice(8, 2, 100, 0), 0u);
    EXPECT_EQ(ComputeBlockSlice(2, 1, 0xFFFFFFFFu), 0xFFFFFFFFu) << "rounding up does not wrap";
    // The aligned slice times the data disks: 32 * 6 = 192.
    EXPECT_EQ(ComputeBlockSizeAlignedForTransfer(8, 2, 100, 16), 192u);
    EXPECT_EQ(ComputeBlockSizeAlignedForTransfer(8, 2, 100, 0), 0u);
    // A gigabyte is 10^9 bytes here and the rest is cut off, so one byte short of two still gives
    // 1.
    EXPECT_EQ(ConvertBytesToGB(1999999999ull), 1u);
}

}  // namespace SerializerTestsCases
}  // namespace
