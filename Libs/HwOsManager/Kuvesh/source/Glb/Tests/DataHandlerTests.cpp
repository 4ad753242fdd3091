// The keyed data buffer: its edge cases, random operation sequences against a
// simple model, and the check of a buffer loaded from outside.
#include <DataHandler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DataHandlerTestsCases {

using QRV::Tavrolix::DataBackup::DataHandler;
using QRV::Tavrolix::DataBackup::KeyDescriptor;
using Bytes = std::vector<unsigned char>;

namespace {

// The i >> 8 term shifts the pattern every 256 bytes, so bytes moved by a multiple of 256 do not
// look unchanged. Fill(10, 1) starts 31, 38, 45.
Bytes Fill(unsigned length, unsigned seed)
{
    Bytes bytes(length);
    for (unsigned i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(seed * 31 + i * 7 + (i >> 8));
    return bytes;
}

// The offset counts from the start of the buffer, where the record bytes lie. The defaulted
// comparison lets whole layouts be compared at once.
struct Record {
    unsigned key;
    unsigned length;
    unsigned offset;
    bool operator==(const Record&) const = default;
};

// The records in descriptor order, as the lookups see them.
std::vector<Record> Layout(DataHandler& data)
{
    std::vector<Record> out;
    const unsigned size = data.BufferSize();
    // Descriptors take 12 bytes each and grow downwards from below the 12-byte trailer: in a
    // 1024-byte buffer they lie at 1000, 988, 976 and so on. The first zero key ends the list. The
    // bound of 12 stops the unsigned place from wrapping below zero.
    for (unsigned place = size - 24; place >= 12; place -= 12) {
        KeyDescriptor d;
        // Copied rather than read through a cast pointer, so the place needs no particular
        // alignment.
        std::memcpy(&d, data.Buffer() + place, sizeof d);
        if (d.key == 0)
            break;
        out.push_back({d.key, d.length, d.offset});
    }
    return out;
}

// Gives an empty result both for an absent key and for a record of length 0, so a test that must
// tell them apart has to look at the layout too.
Bytes Content(DataHandler& data, unsigned key)
{
    unsigned offset = 0, length = 0;
    if (!data.GetDataInfo(key, offset, length))
        return {};
    Bytes out(length);
    if (length != 0) {
        EXPECT_EQ(data.GetData(key, out.data(), length), 1);
    }
    return out;
}

} // namespace

// Size 0 selects the default of 0x500000 bytes. An empty buffer already uses 24 of them, 12 for
// the trailer and 12 for the end mark, which leaves 5242880 - 24 = 5242856 free. CheckLoaded
// returns null when it finds nothing wrong.
TEST(DataHandler, FreshBuffer)
{
    DataHandler data(0);
    EXPECT_EQ(data.BufferSize(), 0x500000u);
    EXPECT_EQ(data.Signature(), 0x20180321u);
    EXPECT_EQ(data.FreeSpace(), 5242856u);
    EXPECT_EQ(data.DataEnd(), 0u);
    EXPECT_EQ(data.NbElements(), 0);
    EXPECT_EQ(data.DataSize(), 24u);
    EXPECT_EQ(data.CheckLoaded(), nullptr);
}

// One operation of an edge case and what it must give.
struct Step {
    enum Kind { Add, Remove, Write } kind;
    unsigned key;
    unsigned length;
    // For Add, true puts the new bytes in place of the old ones and false appends them to the
    // record.
    bool replace;
    // False passes a null pointer to AddData, which then only reserves the length. The bytes can
    // follow through WriteData.
    bool withData;
    unsigned expected; // AddData's offset or Failure; RemoveData's 0/1; WriteData's position
};

// The layout and free space are those after the last step, with the records in descriptor order.
struct EdgeCase {
    const char* name;
    unsigned size;
    std::vector<Step> steps;
    std::vector<Record> layout;
    unsigned freeSpace;
};

// Free space is the size less the record bytes less 12 * (records + 2), so 100 bytes under one key
// leave 5242880 - 100 - 36 = 5242744. An add needs its length plus 12 bytes free. Changing a
// record that is not the last closes its gap and puts it at the end, so the offsets of the records
// behind it fall.
TEST(DataHandler, EdgeCases)
{
    constexpr unsigned F = DataHandler::Failure;
    constexpr unsigned Big = 0x500000;
    // In the 1024-byte buffer 1000 bytes are free, so 988 + 12 fits exactly and 989 is refused.
    // For the length 0xFFFFFFF8, adding 12 in 32 bits wraps to 4, which would seem to fit if only
    // the sum were compared. In the 256-byte buffer 48 bytes are free before the extension: 36 +
    // 12 fits and 37 + 12 does not.
    const std::vector<EdgeCase> cases = {
        {"100 bytes under key 7", Big, {{Step::Add, 7, 100, true, true, 0}}, {{7, 100, 0}}, 5242744},
        {"the no-op replace keeps everything",
         Big,
         {{Step::Add, 7, 100, true, true, 0}, {Step::Add, 7, 100, true, false, 0}},
         {{7, 100, 0}},
         5242744},
        {"extension of the last record",
         Big,
         {{Step::Add, 7, 100, true, true, 0}, {Step::Add, 7, 50, false, true, 100}},
         {{7, 150, 0}},
         5242694},
        {"replacing a middle record moves it to the end",
         Big,
         {{Step::Add, 1, 10, true, true, 0},
          {Step::Add, 2, 20, true, true, 10},
          {Step::Add, 3, 30, true, true, 30},
          {Step::Add, 2, 25, true, true, 40}},
         {{1, 10, 0}, {3, 30, 10}, {2, 25, 40}},
         Big - 65 - 12 * 5},
        {"extending a middle record moves it to the end with its old bytes",
         Big,
         {{Step::Add, 1, 10, true, true, 0},
          {Step::Add, 2, 20, true, true, 10},
          {Step::Add, 3, 30, true, true, 30},
          {Step::Add, 2, 5, false, true, 60}},
         {{1, 10, 0}, {3, 30, 10}, {2, 25, 40}},
         Big - 65 - 12 * 5},
        {"replacing the last record with a shorter one",
         Big,
         {{Step::Add, 1, 10, true, true, 0}, {Step::Add, 2, 20, true, true, 10}, {Step::Add, 2, 5, true, true, 10}},
         {{1, 10, 0}, {2, 5, 10}},
         Big - 15 - 12 * 4},
        {"exact fit", 1024, {{Step::Add, 9, 1024 - 24 - 12, true, true, 0}}, {{9, 988, 0}}, 0},
        {"one byte more is refused", 1024, {{Step::Add, 9, 1024 - 24 - 11, true, true, F}}, {}, 1000},
        {"key 0 is refused", 1024, {{Step::Add, 0, 10, true, true, F}}, {}, 1000},
        {"length 0 is refused", 1024, {{Step::Add, 4, 0, true, true, F}}, {}, 1000},
        {"a length whose length + 12 overflows is refused", 1024, {{Step::Add, 4, 0xFFFFFFF8u, true, false, F}}, {}, 1000},
        {"a middle record extended with little room left: no descriptor overwritten",
         256,
         // 232 free at first; after two records 232 - 100 - 12 - 60 - 12 = 48.
         {{Step::Add, 1, 100, true, true, 0}, {Step::Add, 2, 60, true, true, 100}, {Step::Add, 1, 36, false, true, 160}},
         {{2, 60, 0}, {1, 136, 60}},
         12},
        {"a middle record extension that does not fit is refused and nothing moves",
         256,
         {{Step::Add, 1, 100, true, true, 0}, {Step::Add, 2, 60, true, true, 100}, {Step::Add, 1, 37, false, true, F}},
         {{1, 100, 0}, {2, 60, 100}},
         48},
        {"removing the last and a middle record",
         Big,
         {{Step::Add, 1, 10, true, true, 0},
          {Step::Add, 2, 20, true, true, 10},
          {Step::Add, 3, 30, true, true, 30},
          {Step::Remove, 3, 0, false, false, 1},
          {Step::Remove, 1, 0, false, false, 1},
          {Step::Remove, 1, 0, false, false, 0}},
         {{2, 20, 0}},
         Big - 20 - 12 * 3},
        {"WriteData stops at the record's capacity",
         Big,
         {{Step::Add, 5, 8, true, false, 0}, {Step::Write, 0, 6, false, true, 6}, {Step::Write, 0, 6, false, true, 8},
          {Step::Write, 0, 1, false, true, 8}},
         {{5, 8, 0}},
         Big - 8 - 36},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataHandler data(c.size);
        std::vector<std::pair<unsigned, Bytes>> written;
        for (const Step& step : c.steps) {
            // The near 4 GiB length of the overflow case must not be allocated here. That step
            // passes no data, so an empty buffer will do.
            const Bytes bytes = Fill(step.length < 0x100000 ? step.length : 0, step.key + step.length);
            switch (step.kind) {
            case Step::Add: {
                // A copy of the whole buffer, against which a refused or no-op add is shown to
                // change not a single byte, descriptors and trailer included.
                const Bytes before(data.Buffer(), data.Buffer() + data.BufferSize());
                const KeyDescriptor* existing = data.FindKey(step.key);
                // Without data, replacing a record by one of the same length leaves it as it is.
                // This is worked out before the call because AddData can rewrite the descriptors.
                const bool noOp = !step.withData && step.replace && existing != nullptr && existing->length == step.length;
                EXPECT_EQ(data.AddData(step.key, step.withData ? bytes.data() : nullptr, step.length, step.replace),
                          step.expected);
                if (step.expected == DataHandler::Failure || noOp) {
                    EXPECT_TRUE(before == Bytes(data.Buffer(), data.Buffer() + data.BufferSize()));
                }
                break;
            }
            case Step::Remove:
                EXPECT_EQ(data.RemoveData(step.key), static_cast<int>(step.expected));
                break;
            case Step::Write:
                // The step's key is not used: the bytes go to where the preceding add left the
                // cursor. The result is the position reached, not the count written. In the 8-byte
                // record two writes of 6 give 6 and then 8, and a further byte leaves it at 8.
                EXPECT_EQ(data.WriteData(bytes.data(), step.length), static_cast<int>(step.expected));
                break;
            }
            // Checked after each step, refused ones included, so a break in the structure is
            // caught at the step that caused it.
            EXPECT_EQ(data.CheckLoaded(), nullptr);
        }
        EXPECT_EQ(Layout(data), c.layout);
        EXPECT_EQ(data.FreeSpace(), c.freeSpace);
        EXPECT_EQ(data.NbElements(), static_cast<int>(c.layout.size()));
    }
}

TEST(DataHandler, MovedRecordsKeepTheirBytes)
{
    DataHandler data(4096);
    const Bytes a = Fill(10, 1), b = Fill(20, 2), c = Fill(30, 3), more = Fill(5, 4);
    data.AddData(1, a.data(), 10, true);
    data.AddData(2, b.data(), 20, true);
    data.AddData(3, c.data(), 30, true);
    // Record 2 lies between the others, so growing it moves record 3 down to offset 10 and puts
    // record 2 at 40 with its 20 old bytes followed by the 5 new ones.
    data.AddData(2, more.data(), 5, false);
    Bytes grown = b;
    grown.insert(grown.end(), more.begin(), more.end());
    EXPECT_EQ(Content(data, 1), a);
    EXPECT_EQ(Content(data, 2), grown);
    EXPECT_EQ(Content(data, 3), c);
    // The no-op replace positions the write cursor at the record's start.
    EXPECT_EQ(data.AddData(1, nullptr, 10, true), 0u);
    const Bytes z = Fill(10, 9);
    // Overwrites record 1 in place through the cursor, without a new descriptor or any move.
    EXPECT_EQ(data.WriteData(z.data(), 10), 10);
    EXPECT_EQ(Content(data, 1), z);
}

TEST(DataHandler, LookupsAndReads)
{
    DataHandler data(4096);
    const Bytes a = Fill(100, 1);
    data.AddData(7, a.data(), 100, true);
    // Both start at 1, so the failed lookup is seen to set them itself: the offset to all ones and
    // the length to 0.
    unsigned offset = 1, length = 1;
    EXPECT_EQ(data.GetDataInfo(8, offset, length), 0);
    EXPECT_EQ(offset, 0xFFFFFFFFu);
    EXPECT_EQ(length, 0u);
    // A failed lookup leaves the cursor at 0.
    EXPECT_EQ(data.CurrentPosition(), 0u);
    EXPECT_EQ(data.GetDataInfo(7, offset, length), 1);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(length, 100u);
    Bytes part(40);
    // Reading starts at the cursor and moves it on by the count read, here from 0 to 40.
    EXPECT_EQ(data.ReadData(part.data(), 40), 40);
    EXPECT_EQ(part, Bytes(a.begin(), a.begin() + 40));
    EXPECT_EQ(data.CurrentPosition(), 40u);
    EXPECT_EQ(data.ReadData(nullptr, 4), 0);
    // A read reaching past the buffer's end is cut there.
    data.SetCurrentPosition(4090);
    Bytes tail(16, 0xAA);
    // Only 4096 - 4090 = 6 bytes remain, so tail[6] keeps its 0xAA. The result is still the 16
    // asked for and does not tell how many bytes were copied.
    EXPECT_EQ(data.ReadData(tail.data(), 16), 16);
    EXPECT_EQ(tail[6], 0xAA);
    Bytes small(10);
    // A destination shorter than the record gets the record's first bytes, and the call still
    // counts as a success.
    EXPECT_EQ(data.GetData(7, small.data(), 10), 1);
    EXPECT_EQ(small, Bytes(a.begin(), a.begin() + 10));
    EXPECT_EQ(data.GetData(7, nullptr, 10), 0);
    EXPECT_EQ(data.GetData(7, small.data(), 0), 0);
    // Key 0 marks an unused descriptor, so it can never be looked up as a record. FindNewEntry
    // returns such a descriptor, ready for the next key.
    EXPECT_EQ(data.GetData(0, small.data(), 10), 0);
    EXPECT_EQ(data.FindKey(0), nullptr);
    ASSERT_NE(data.FindNewEntry(), nullptr);
    EXPECT_EQ(data.FindNewEntry()->key, 0u);
    // Init empties a buffer in use, so the key stored before is no longer found.
    data.Init();
    EXPECT_EQ(data.NbElements(), 0);
    EXPECT_EQ(data.FindKey(7), nullptr);
}

// Random operations against a model: the records in descriptor order with
// their bytes. Every operation passes data, so the model knows every byte.
TEST(DataHandler, RandomSequencesAgainstAModel)
{
    constexpr unsigned Size = 4096;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The generator's sequence is fixed by its seed, and the trace names the seed of a failing
        // run.
        std::mt19937 random(seed);
        DataHandler data(Size);
        std::vector<std::pair<unsigned, Bytes>> model;
        auto find = [&](unsigned key) {
            for (std::size_t i = 0; i < model.size(); ++i)
                if (model[i].first == key)
                    return static_cast<int>(i);
            return -1;
        };
        // The same sum as in the edge cases, taken from the model alone: 4096 - 24 = 4072 when
        // empty, and 4096 - 60 - 60 = 3976 with records of 10, 20 and 30 bytes.
        auto modelFree = [&] {
            unsigned end = 0;
            for (auto& r : model)
                end += static_cast<unsigned>(r.second.size());
            return Size - end - 12 * static_cast<unsigned>(model.size() + 2);
        };
        for (int step = 0; step < 400; ++step) {
            // Twelve keys over 400 steps make repeated keys common, so replacing, extending and
            // removing existing records are all reached.
            const unsigned key = 1 + random() % 12;
            // About a quarter of the lengths may reach 900 bytes, enough to fill the buffer and
            // bring refusals. The others stay at 120 or below.
            const unsigned length = 1 + random() % (random() % 4 == 0 ? 900 : 120);
            const int op = static_cast<int>(random() % 5);
            const Bytes bytes = Fill(length, static_cast<unsigned>(step));
            // Looked up before the operation, because the model is changed only after the buffer
            // has answered.
            const int at = find(key);
            if (op == 4) {
                EXPECT_EQ(data.RemoveData(key), at >= 0 ? 1 : 0);
                if (at >= 0)
                    model.erase(model.begin() + at);
            } else {
                // Operations 0 to 2 replace, 3 appends and 4, handled above, removes. With an
                // absent key both kinds of add create the record.
                const bool replace = op != 3;
                const unsigned got = data.AddData(key, bytes.data(), length, replace);
                // The room rule is the same whether or not the key exists: the space of a record
                // about to be replaced is not counted as free. With 100 bytes free, 88 are
                // accepted and 89 refused. A refusal leaves the model untouched.
                if (length + 12 > modelFree()) {
                    EXPECT_EQ(got, DataHandler::Failure);
                } else if (at < 0) {
                    model.emplace_back(key, bytes);
                } else {
                    Bytes record = replace ? bytes : model[at].second;
                    if (!replace)
                        record.insert(record.end(), bytes.begin(), bytes.end());
                    // The last record changes where it stands. Another one is taken out and
                    // appended, which is how the buffer reorders its descriptors.
                    const bool last = at + 1 == static_cast<int>(model.size());
                    if (last) {
                        model[at].second = record;
                    } else {
                        model.erase(model.begin() + at);
                        model.emplace_back(key, record);
                    }
                }
            }
            // These assertions end the test at the first difference, since later steps would only
            // repeat it.
            ASSERT_EQ(data.CheckLoaded(), nullptr);
            ASSERT_EQ(data.NbElements(), static_cast<int>(model.size()));
            ASSERT_EQ(data.FreeSpace(), modelFree());
            unsigned offset = 0;
            const std::vector<Record> layout = Layout(data);
            ASSERT_EQ(layout.size(), model.size());
            for (std::size_t i = 0; i < model.size(); ++i) {
                EXPECT_EQ(layout[i].key, model[i].first);
                // Records must lie without gaps in descriptor order, so each offset is the sum of
                // the lengths before it.
                EXPECT_EQ(layout[i].offset, offset);
                EXPECT_EQ(Content(data, model[i].first), model[i].second);
                offset += static_cast<unsigned>(model[i].second.size());
            }
        }
    }
}

// A buffer read back from the board is checked whole before use.
TEST(DataHandler, LoadCheckFindsCorruptions)
{
    constexpr unsigned Size = 1024;
    // Gives a 32-bit word of the buffer for changing in place. In a descriptor the key is at +0,
    // the length at +4 and the offset at +8. The trailer holds the signature at Size - 12, the
    // free space at Size - 8 and the data end at Size - 4.
    auto word = [](DataHandler& d, unsigned offset) -> std::uint32_t& {
        return *reinterpret_cast<std::uint32_t*>(d.Buffer() + offset);
    };
    // Three records: 10, 20 and 30 bytes; descriptors at 1000, 988, 976; end mark at 964.
    struct Corruption {
        const char* name;
        std::function<void(DataHandler&)> apply;
    };
    // Each entry breaks one rule. Where the data end grows by 4, the free space is lowered by 4 so
    // that those two still agree, and only the comparison with the records can find it. The gap
    // moves the third offset from 30 to 31. The huge length makes the second record end at 10 +
    // 0xFFFFFFF0 = 0xFFFFFFFA, and adding the third record's 30 bytes wraps to 24.
    const std::vector<Corruption> corruptions = {
        {"an all-zero buffer (a fresh board)", [](DataHandler& d) { std::memset(d.Buffer(), 0, Size); }},
        {"wrong signature", [&](DataHandler& d) { word(d, Size - 12) ^= 1; }},
        {"free space one byte off", [&](DataHandler& d) { word(d, Size - 8) += 1; }},
        {"data end beyond the buffer", [&](DataHandler& d) { word(d, Size - 4) = 0xFFFFFFF0u; }},
        {"data end beyond the records", [&](DataHandler& d) { word(d, Size - 4) += 4; word(d, Size - 8) -= 4; }},
        {"a zero key with a length", [&](DataHandler& d) { word(d, 988) = 0; }},
        {"a gap between records", [&](DataHandler& d) { word(d, 976 + 8) += 1; }},
        {"a record beyond the data end", [&](DataHandler& d) { word(d, 976 + 4) += 100; }},
        {"a huge length wrapping the offsets", [&](DataHandler& d) { word(d, 988 + 4) = 0xFFFFFFF0u; }},
        {"no end mark before the data",
         [&](DataHandler& d) {
             // Sets a key in the end mark at 964 and in each descriptor place below it down to
             // 100, close above the data's end at byte 60, so a walk meets no zero key on that
             // stretch.
             for (unsigned place = 964; place >= 100; place -= 12)
                 word(d, place) = 0x55;
         }},
        {"an end mark with an offset", [&](DataHandler& d) { word(d, 964 + 8) = 4; }},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.name);
        // A new buffer for each entry, so one corruption cannot hide or cause the next result.
        DataHandler data(Size);
        // The temporary from Fill lives until the call has returned. The expected results 0, 10
        // and 30 are the offsets at which the records start.
        ASSERT_EQ(data.AddData(1, Fill(10, 1).data(), 10, true), 0u);
        ASSERT_EQ(data.AddData(2, Fill(20, 2).data(), 20, true), 10u);
        ASSERT_EQ(data.AddData(3, Fill(30, 3).data(), 30, true), 30u);
        // The buffer must pass before it is changed, so that the failure below can come only from
        // the corruption.
        ASSERT_EQ(data.CheckLoaded(), nullptr);
        c.apply(data);
        EXPECT_NE(data.CheckLoaded(), nullptr);
        // Lookups of a corrupted buffer stay inside it.
        Bytes out(64);
        // Keys 1 to 3 were stored, while 0 and 4 were not. No result is compared, because what a
        // lookup gives depends on the corruption.
        for (unsigned key = 0; key < 5; ++key) {
            data.GetData(key, out.data(), 64);
            unsigned offset = 0, length = 0;
            data.GetDataInfo(key, offset, length);
        }
    }
}

}  // namespace DataHandlerTestsCases
}  // namespace
