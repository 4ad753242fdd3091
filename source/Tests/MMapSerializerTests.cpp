/*
 * Checks MMapSerializer against references made apart from it: a table of record sizes, golden
 * bytes worked out by hand, and a slow reader that goes value by value. The tests over all records
 * name no record type; they walk MMapRecordIndex and call the entry's toByte and fromByte on raw
 * byte vectors, passing record, offset, buffer and buffer size. A null buffer of size 0 asks for
 * the size alone. Random content comes from generators seeded with constants inside the tests, so
 * a failing case comes back on the next run. The static assertions stop the build when a nested
 * record moves.
 */
#include "RecordSizes.h"

#include <MMapRecordIndex.h>
#include <MMapSerializer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MMapSerializerTestsCases {

namespace {

// Places inside nested records that other code maps directly.
static_assert(offsetof(KJ3P_SWITCH_CONFIG, f52) + offsetof(KJ3P_SWITCH_VLAN_CONFIG, vlanCount) == 94);
static_assert(offsetof(KJ3P_SWITCH_CONFIG, f155) + offsetof(KJ3P_SWITCH_IGMP_CONFIG, f5) == 160);
// Channel 11 begins at 517, the place where the golden case "record channel 11" expects its
// sequence 0xABCD.
static_assert(offsetof(LOGICAL_RECORD_CHANNELS_PARAMS, f22) + 11 * sizeof(LOGICAL_RECORD_CHANNEL_PARAMS) == 517);
static_assert(offsetof(RAID_INFORMATION, f0) + 6 * sizeof(RCTL_RAID_TRAY_STATUS) == 138);
static_assert(offsetof(UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS, f106) + offsetof(UCODE_API_VCODEC_MODULE_GV4_LOWRES_SETUP_PARAMETERS, f21) == 127);
static_assert(offsetof(UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS, f4) + 15 * sizeof(UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUT_STATUS) +
                  offsetof(UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUT_STATUS, receiverInputStreamsDelta) == 192);
static_assert(offsetof(SDTI_PARAMS, f1952) + offsetof(SDTI_PC_TO_HBUF_TRF, f2056) == 4008);
// 14 * 54 is 756, so buffers itself begins at 132.
static_assert(offsetof(SDTI_MESSAGE_FIFO, buffers) + 14 * 54 == 888);
static_assert(offsetof(CLIP_HANDLER_CONTROL, f1160) == 1160 && offsetof(CLIP_HANDLER_CONTROL, f4) == 4);
static_assert(offsetof(SYSLOG_DATA, channel) == 12);
static_assert(offsetof(COMRAM_CONSOLE, consoleBusy) == 69 && offsetof(COMRAM_CONSOLE, text) == 75);
static_assert(offsetof(UCODE_DEBUG_INFOS, f8) == 8 && offsetof(UCODE_DEBUG_INFOS_CONTROL, debugDataId) == 4);

using Bytes = std::vector<unsigned char>;

// Packs into an image of exactly the record's size. The 0xEE fill makes a byte that was not
// written stand out, where a zero fill would pass for an empty field.
template <class R>
Bytes Pack(const R& record)
{
    Bytes image(sizeof(R), 0xEE);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_EQ(MMapSerializer::ToByte(record, 0, image.data(), static_cast<unsigned>(image.size())), static_cast<int>(sizeof(R)));
    return image;
}

// Large records live on the heap.
template <class R>
std::unique_ptr<R> Zeroed()
{
    // R{} zeroes the fields a case leaves unset, so the golden bytes around a set field can be
    // expected as 0.
    return std::make_unique<R>(R{});
}

// Takes the low byte of each number drawn. The generator moves on with each call, so adding or
// reordering calls changes the data of all later ones.
Bytes Random(std::mt19937& rng, std::size_t size)
{
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

TEST(MMapSerializer, SizeQueryGivesTheIndexSizeOfEveryRecordAndValue)
{
    // Equal counts, together with finding each expected name below, show that the index holds no
    // extra record, provided the expected names differ from one another.
    EXPECT_EQ(MMapRecordIndex().size(), std::size(kRecordSizes));
    for (const RecordSize& expected : kRecordSizes) {
        SCOPED_TRACE(expected.name);
        const MMapRecordInfo* info = MMapRecordFind(expected.name);
        // Ends the test here, because info is dereferenced next.
        ASSERT_NE(info, nullptr);
        // The fill shows that a size query leaves the record's memory alone, in both directions.
        Bytes memory(expected.size, 0x5A);
        EXPECT_EQ(info->toByte(memory.data(), 0, nullptr, 0), static_cast<int>(expected.size));
        EXPECT_EQ(info->fromByte(memory.data(), 0, nullptr, 0), static_cast<int>(expected.size));
        EXPECT_EQ(memory, Bytes(expected.size, 0x5A));
    }
    EXPECT_EQ(MMapRecordFind("NO_SUCH_RECORD"), nullptr);

    // The casts choose the overload, since a bare 0 would be an int. FromByte takes its target by
    // reference, so a lambda called on the spot supplies a variable for it.
    struct
    {
        const char* type;
        int toSize;
        int fromSize;
        int width;
    } const values[] = {
        {"unsigned char", MMapSerializer::ToByte((unsigned char)0, 0, nullptr, 0), [] { unsigned char v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 1},
        {"signed char", MMapSerializer::ToByte((signed char)0, 0, nullptr, 0), [] { signed char v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 1},
        {"char", MMapSerializer::ToByte('a', 0, nullptr, 0), [] { char v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 1},
        {"bool", MMapSerializer::ToByte(true, 0, nullptr, 0), [] { bool v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 1},
        {"unsigned short", MMapSerializer::ToByte((unsigned short)0, 0, nullptr, 0), [] { unsigned short v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 2},
        {"short", MMapSerializer::ToByte((short)0, 0, nullptr, 0), [] { short v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 2},
        {"unsigned int", MMapSerializer::ToByte(0u, 0, nullptr, 0), [] { unsigned v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 4},
        {"int", MMapSerializer::ToByte(0, 0, nullptr, 0), [] { int v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 4},
        {"float", MMapSerializer::ToByte(0.0f, 0, nullptr, 0), [] { float v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 4},
        {"unsigned long long", MMapSerializer::ToByte(0ull, 0, nullptr, 0), [] { unsigned long long v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 8},
        {"long long", MMapSerializer::ToByte(0ll, 0, nullptr, 0), [] { long long v; return MMapSerializer::FromByte(v, 0, nullptr, 0); }(), 8},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.type);
        EXPECT_EQ(v.toSize, v.width);
        EXPECT_EQ(v.fromSize, v.width);
    }
}

TEST(MMapSerializer, ValuesAreBigEndian)
{
    // Later writes reuse the buffer, so each check compares just the bytes the last write covered.
    unsigned char buffer[8] = {};
    EXPECT_EQ(MMapSerializer::ToByte(1u, 0, buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0, 0, 0, 1}));
    // 258 is 1 * 256 + 2, giving the bytes 1 and 2.
    EXPECT_EQ(MMapSerializer::ToByte((unsigned short)258, 0, buffer, 2), 2);
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{1, 2}));
    EXPECT_EQ(MMapSerializer::ToByte((short)-2, 0, buffer, 2), 2);
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0xFF, 0xFE}));
    // Offset 5 plus width 4 is 9, one more than the 8 bytes available.
    EXPECT_EQ(MMapSerializer::ToByte(1u, 5, buffer, 8), 0);

    // Starts as true so that the failed read below, at offset 1 of a one-byte buffer, visibly
    // stores false.
    bool flag = true;
    const unsigned char zero = 0;
    EXPECT_EQ(MMapSerializer::FromByte(flag, 1, &zero, 1), 0);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(MMapSerializer::IsWorthSerializing());
}

// Golden images: a record filled by field name, and the bytes expected at
// given offsets of its image.
struct GoldenCase
{
    const char* name;
    // A function rather than a ready image, so that the filling and the size check in Pack run
    // inside the test's trace and a failure carries the case name.
    std::function<Bytes()> pack;
    // Offset and bytes expected there. Places not listed are not compared.
    std::vector<std::pair<unsigned, Bytes>> expected;
};

// Fields get distinct values, mostly near the ends of arrays and nested records, so that a wrong
// element size or a shifted member shows up at a listed offset.
std::vector<GoldenCase> GoldenCases()
{
    return {
        {"switch configuration",
         [] {
             KJ3P_SWITCH_CONFIG c{};
             c.f0.portCount = 6;
             c.f0.f4[0] = {1, 5, 1, 4, 1518};
             // Port entries begin at 4 and take 8 bytes: four single bytes and a word. Entry 5 is
             // at 4 + 5 * 8 = 44, so its maxFrame is expected at 48.
             c.f0.f4[5].maxFrame = 0x01020304;
             c.f52.f0[0].pvid = 0x11;
             c.f52.vlanCount = 5;
             c.f52.f46[0].vlanId = 0x22;
             // The VLAN entries begin at 98 with two words each. Entry 4 is at 98 + 4 * 8 = 130
             // and its portMask is the second word, at 134.
             c.f52.f46[4].portMask = 0x3F;
             c.f138.aggrMode = 7;
             c.f138.aggrGroupPortMask[2] = 0x30;
             c.f155.igmpEnabled = 1;
             c.f155.f5[0].igmpSnooping = 1;
             c.f190.f0[0] = 0xA1;
             c.f190.f0[5] = 0xA6;
             return Pack(c);
         },
         {{0, {0, 0, 0, 6}},
          {4, {1, 5, 1, 4, 0x00, 0x00, 0x05, 0xEE}},
          {48, {1, 2, 3, 4}},
          {52, {0, 0, 0, 0x11}},
          {94, {0, 0, 0, 5}},
          {98, {0, 0, 0, 0x22}},
          {134, {0, 0, 0, 0x3F}},
          {138, {7}},
          {151, {0, 0, 0, 0x30}},
          {155, {1}},
          {164, {1}},
          {190, {0xA1, 0, 0, 0, 0, 0xA6}}}},
        {"player live command",
         [] {
             PLAYER_LIVE_COMMAND_PARAMS p{};
             p.channel = 2;
             p.machine = 7;
             // Lands at the odd offset 5, which holds only if the record is packed without
             // alignment padding.
             p.sequence = 0x1234;
             p.ess = 0;
             p.nnFld = 1;
             return Pack(p);
         },
         {{0, {0x02, 0x00, 0x00, 0x00, 0x07, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}}}},
        {"player speed numerator -1",
         [] {
             PLAYER_SPEED_COMMAND_PARAMS p{};
             p.speedNumerator = -1;
             p.speedDenominator = 2;
             return Pack(p);
         },
         {{2, {0xFF, 0xFF, 0x00, 0x02}}}},
        {"record channel 11",
         [] {
             auto c = Zeroed<LOGICAL_RECORD_CHANNELS_PARAMS>();
             c->f22[11].f0.f0.sequence = 0xABCD;
             // Expected at 561, directly before f562, so channel 11 fills 517 to 561 and no gap
             // follows it.
             c->f22[11].f25.f19 = 0x77;
             c->f562 = 0x62;
             return Pack(*c);
         },
         {{515, {0, 0, 0xAB, 0xCD}}, {560, {0, 0x77, 0x62}}}},
        {"close DSP channel 3",
         [] {
             CHNL_MGR_CLOSE_DSP_COMMAND_PARAMS p{};
             p.entryCount = 1;
             p.f1[0] = 3;
             p.f49[0] = 0x49;
             p.f97[0] = 0x97;
             return Pack(p);
         },
         {{0, {1, 3, 0}}, {49, {0x49, 0}}, {97, {0x97, 0}}}},
        {"storage information tray 6",
         [] {
             RAID_INFORMATION r{};
             // Tray 6 begins at 138. Its first byte is expected there and its f22 at 138 + 22 =
             // 160.
             r.f0[6].f0[0] = 0x61;
             r.f0[6].f22 = 0x62;
             r.f165 = 0x01020304;
             return Pack(r);
         },
         {{137, {0, 0x61}}, {160, {0x62, 0}}, {165, {1, 2, 3, 4}}}},
        {"firmware flash 64-bit value",
         [] {
             RAID_FIRMWARE_FLASH_COMMAND_PARAMS r{};
             // Eight different bytes reveal a value swapped as two 32-bit halves, which would give
             // 5 6 7 8 1 2 3 4.
             r.f4 = 0x0102030405060708ull;
             return Pack(r);
         },
         {{0, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"Gv4 set-up",
         [] {
             UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS s{};
             s.f28 = 0x28;
             s.f32.f0 = 0x32;
             s.f96.f0 = 0x96;
             s.f106.f0 = 0x106;
             // The array begins at 127 and element i holds i + 1, so offset 188 is element 61 with
             // the value 62. The last element, 64, is at 190.
             for (int i = 0; i < 64; ++i)
                 s.f106.f21[i] = static_cast<uint8_t>(i + 1);
             s.f106.f89 = 0xCAFE;
             return Pack(s);
         },
         {{28, {0, 0, 0, 0x28, 0x32}},
          {96, {0x96}},
          {106, {0, 0, 1, 6}},
          {127, {1, 2, 3}},
          {188, {62, 63, 64}},
          {195, {0, 0, 0xCA, 0xFE}}}},
        {"audio IP inputs status",
         [] {
             UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS s{};
             s.moduleIndex = 2;
             // Input entries begin at 4 and take 12 bytes, so entry 15 is at 4 + 15 * 12 = 184,
             // with its delta 8 bytes further at 192.
             s.f4.f0[15].managementLogicRunCount = 0x15;
             s.f4.f0[15].receiverInputStreamsDelta = -2;
             return Pack(s);
         },
         {{0, {0, 0, 0, 2}}, {184, {0x15}}, {192, {0xFF, 0xFF, 0xFF, 0xFE}}}},
        {"SDTI area",
         [] {
             auto s = Zeroed<SDTI_PARAMS>();
             s->f944.writeIndex = 0x44;
             // Held in a single byte, so -2 appears as 0xFE alone.
             s->f1888.incomingTransferState = -2;
             s->f1888.dataRequestCount = 9;
             s->f1952.data[0] = 0x52;
             s->f1952.byteCount = 0x0800;
             s->f1952.f2056.f0 = 0x56;
             s->f4068.data[0] = 0x68;
             s->f6120 = 0x20;
             s->f6121[22] = 0x21;
             // The buffers begin at 132: element 756 falls on 888 and element 809 on 941, next to
             // f942 at 942.
             s->f0.buffers[14 * 54] = 0xB1;
             s->f0.buffers[809] = 0xB2;
             s->f0.f942 = 0x0942;
             return Pack(*s);
         },
         {{888, {0xB1}}, {941, {0xB2, 0x09, 0x42}}, {944, {0x44}}, {1888, {0xFE}}, {1948, {0, 0, 0, 9}},
          {1952, {0x52}}, {4004, {0, 0, 8, 0, 0x56}}, {4068, {0x68}}, {6120, {0x20}}, {6143, {0x21}}}},
        {"lip-sync -40",
         [] {
             ACODEC_LIPSYNC_CONF_COMMAND_PARAMS p{};
             // -40 in 16 bits is 0xFFD8.
             p.f0 = -40;
             return Pack(p);
         },
         {{0, {0xFF, 0xD8}}}},
        {"clip handler control",
         [] {
             auto c = Zeroed<CLIP_HANDLER_CONTROL>();
             c->f4.lock = 1;
             c->f4.writePosition = 0x0102;
             c->f10.readPosition = 0x0A0B;
             c->f16[0] = 0x16;
             c->f1160[0] = 0x60;
             // 1160 + 1143 gives the expected offset 2303.
             c->f1160[1143] = 0x61;
             return Pack(*c);
         },
         {{4, {1, 0, 0, 0, 1, 2, 0, 0, 0x0A, 0x0B, 0, 0, 0x16}}, {1159, {0, 0x60}}, {2303, {0x61}}}},
        {"protected registers",
         [] {
             PROTECTED_REGISTERS r{};
             // 300 is 0x012C.
             r.writePosition = 300;
             return Pack(r);
         },
         {{0, {0x00, 0x00, 0x00, 0x00, 0x01, 0x2C}}}},
        {"log area",
         [] {
             auto d = Zeroed<SYSLOG_DATA>();
             d->command.command = 0xFF;
             d->command.value2 = 0x08;
             d->channel.reserved0 = 0x0C;
             d->channel.readPosition = 0x1B;
             // The read position fills 24 to 27, so the pipe's first byte follows at 28.
             d->pipe[0] = 0x1C;
             return Pack(*d);
         },
         {{0, {0xFF}}, {8, {0, 0, 0, 8, 0, 0, 0, 0x0C}}, {24, {0, 0, 0, 0x1B, 0x1C}}}},
    };
}

TEST(MMapSerializer, RecordsPackToTheirGoldenImages)
{
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        const Bytes image = c.pack();
        for (const auto& [offset, bytes] : c.expected) {
            SCOPED_TRACE(offset);
            // Must come before the iterators below are formed, because an expected range past the
            // image's end would be read out of bounds.
            ASSERT_LE(offset + bytes.size(), image.size());
            EXPECT_EQ(Bytes(image.begin() + offset, image.begin() + offset + bytes.size()), bytes);
        }
    }
}

TEST(MMapSerializer, TemperaturesUnpackFromTheirOffsets)
{
    Bytes image(48, 0);
    // The low byte of a big-endian word at 40, which is element 7 of the module temperatures. Byte
    // 47 does the same for the word at 44. The values chosen equal the offsets of their words.
    image[43] = 40;
    image[47] = 44;
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS t{};
    EXPECT_EQ(MMapSerializer::FromByte(t, 0, image.data(), 48), 48);
    EXPECT_EQ(t.qb10xModuleTemp[7], 40u);
    EXPECT_EQ(t.storageTemp, 44u);
}

TEST(MMapSerializer, SwitchAggregationModeText)
{
    const char* expected[] = {"all", "smac", "dmac", "random", "ip-port", "ip-addr", "ipv6-port", "ipv6-flow"};
    for (unsigned mode = 0; mode < 8; ++mode)
        EXPECT_STREQ(Kj3pSwitchAggrModeText(mode), expected[mode]);
    // The first number past the eight entries of the table.
    EXPECT_STREQ(Kj3pSwitchAggrModeText(8), "unknown");
    EXPECT_STREQ(Kj3pSwitchAggrModeText(9), "unknown");
    EXPECT_STREQ(Kj3pSwitchAggrModeText(255), "unknown");
}

// Every record: a record of random bytes packs into exactly its size between
// guard bytes, with an exact fit at offset 4; one byte less writes nothing;
// unpacking the image gives back the same record.
TEST(MMapSerializer, EveryRecordRoundTripsAndWritesExactlyItsImage)
{
    std::mt19937 rng(46);
    for (const MMapRecordInfo& info : MMapRecordIndex()) {
        SCOPED_TRACE(info.name);
        const Bytes record = Random(rng, info.size);
        // Room for four guard bytes before the image and four after it.
        Bytes buffer(info.size + 8, 0xEE);
        // The image would end at 4 + size, one byte beyond the size passed. The comparison that
        // follows also rules out a partly written image.
        EXPECT_EQ(info.toByte(record.data(), 4, buffer.data(), info.size + 3), 0);
        EXPECT_EQ(buffer, Bytes(info.size + 8, 0xEE));

        ASSERT_EQ(info.toByte(record.data(), 4, buffer.data(), info.size + 4), static_cast<int>(info.size));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), Bytes(4, 0xEE));
        EXPECT_EQ(Bytes(buffer.end() - 4, buffer.end()), Bytes(4, 0xEE));

        // Zeroed first, so a byte that fromByte skips would differ from the random record unless
        // that byte happened to be 0.
        Bytes back(info.size, 0);
        EXPECT_EQ(info.fromByte(back.data(), 4, buffer.data(), info.size + 4), static_cast<int>(info.size));
        EXPECT_EQ(back, record);
    }
}

// A record mapped on the very buffer it is packed into or read from (the
// shared RAM window holds records in place): the image is the same as from a
// separate copy.
TEST(MMapSerializer, RecordLyingInItsOwnBufferGivesTheSameImage)
{
    std::mt19937 rng(4600);
    for (const MMapRecordInfo& info : MMapRecordIndex()) {
        SCOPED_TRACE(info.name);
        const Bytes record = Random(rng, info.size);
        Bytes expected(info.size + 3, 0);
        ASSERT_EQ(info.toByte(record.data(), 3, expected.data(), info.size + 3), static_cast<int>(info.size));
        // The image begins at 3. A record at 0 or 1 overlaps it shifted, and one at 3 coincides
        // with it. With the record at 0, a plain forward copy would overwrite record byte 3 with
        // the first image byte before reading it.
        for (unsigned at : {0u, 1u, 3u}) {
            Bytes buffer(info.size + 3, 0);
            std::copy(record.begin(), record.end(), buffer.begin() + at);
            ASSERT_EQ(info.toByte(buffer.data() + at, 3, buffer.data(), info.size + 3), static_cast<int>(info.size));
            // Bytes before 3 are left out, since they may still hold the start of the record.
            EXPECT_TRUE(std::equal(buffer.begin() + 3, buffer.end(), expected.begin() + 3)) << "record at " << at;

            // A fresh copy for each position, because the read lays the record over its own image.
            Bytes image = expected;
            ASSERT_EQ(info.fromByte(image.data() + at, 3, image.data(), info.size + 3), static_cast<int>(info.size));
            EXPECT_TRUE(std::equal(record.begin(), record.end(), image.begin() + at)) << "record at " << at;
        }
    }
}

// The value-by-value reading of the record index: each value at the offset
// of its image, read by the big-endian serializer, stopping at the first one
// that does not fit.
int ReadValueByValue(const MMapRecordInfo& info, unsigned char* record, unsigned offset, const unsigned char* buffer, unsigned bufferSize)
{
    CSerializer serializer(STREAM_BIG_ENDIAN);
    const MMapLayout::Layout& layout = *info.layout;
    // Position counts bytes within the record and equally within its image. The variable run is
    // the index of the run being read or, between runs, of the next one, which requires runs in
    // ascending order of offset.
    unsigned position = 0;
    std::uint32_t run = 0;
    while (position < layout.size) {
        // Bytes outside the runs are single-byte values. In a layout of size 5 with one run at
        // offset 1, width 4 and count 1, position 0 is read as a byte, position 1 as a word, and
        // the loop ends at 5.
        unsigned width = 1;
        if (run < layout.runCount && position >= layout.runs[run].offset)
            width = layout.runs[run].width;
        unsigned read = 0;
        if (width == 1) {
            read = serializer.FromByte(record + position, offset + position, buffer, bufferSize);
        } else if (width == 2) {
            // Values go through a local and memcpy because their place in the record may be
            // unaligned.
            unsigned short v;
            if ((read = serializer.FromByte(&v, offset + position, buffer, bufferSize)) != 0)
                std::memcpy(record + position, &v, 2);
        } else if (width == 4) {
            unsigned v;
            if ((read = serializer.FromByte(&v, offset + position, buffer, bufferSize)) != 0)
                std::memcpy(record + position, &v, 4);
        } else {
            unsigned long long v;
            if ((read = serializer.FromByte(&v, offset + position, buffer, bufferSize)) != 0)
                std::memcpy(record + position, &v, 8);
        }
        // Stopping without advancing keeps the result equal to the bytes of the whole values read
        // so far. Smaller values further on are not tried.
        if (read == 0)
            break;
        position += read;
        // Leaves the run once the position reaches its end, offset + count * width.
        if (run < layout.runCount && position >= layout.runs[run].offset + layout.runs[run].count * layout.runs[run].width)
            ++run;
    }
    return static_cast<int>(position);
}

// Runs the serializer and the reference reader on the same cut image and requires the same count
// and the same record bytes. A failed ASSERT leaves just this helper, so the caller's loop goes on
// with its next cut.
void ExpectCutReadsMatch(const MMapRecordInfo& info, const Bytes& image, unsigned offset, unsigned bufferSize, std::mt19937& rng)
{
    // Both copies start from the same random content, so a byte that one reader touches and the
    // other does not shows up as a difference.
    const Bytes before = Random(rng, info.size);
    Bytes fast = before;
    Bytes slow = before;
    const int fastRead = info.fromByte(fast.data(), offset, image.data(), bufferSize);
    const int slowRead = ReadValueByValue(info, slow.data(), offset, image.data(), bufferSize);
    ASSERT_EQ(fastRead, slowRead) << "offset " << offset << " size " << bufferSize;
    ASSERT_EQ(fast, slow) << "offset " << offset << " size " << bufferSize;
    // Everything after the values read stays as it was.
    ASSERT_TRUE(std::equal(fast.begin() + fastRead, fast.end(), before.begin() + fastRead));
}

TEST(MMapSerializer, CutImageFillsOnlyTheWholeValuesBeforeTheCut)
{
    std::mt19937 rng(4646);
    // These records are cut at every length from 0 to one byte short of their size. The test over
    // the whole index uses a few random cuts instead.
    const char* sample[] = {"UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS", "PLAYER_JUMP_COMMAND_PARAMS", "KJ3P_SWITCH_CONFIG",
                            "LOGICAL_RECORD_CHANNELS_PARAMS", "UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS",
                            "UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS", "SDTI_MESSAGE_FIFO", "RAID_FIRMWARE_FLASH_COMMAND_PARAMS"};
    for (const char* name : sample) {
        SCOPED_TRACE(name);
        const MMapRecordInfo* info = MMapRecordFind(name);
        ASSERT_NE(info, nullptr);
        const Bytes image = Random(rng, info->size + 3);
        // The image starts at offset 3, so a buffer size of 3 + cut leaves exactly cut bytes of it
        // readable.
        for (unsigned cut = 0; cut < info->size; ++cut)
            ExpectCutReadsMatch(*info, image, 3, 3 + cut, rng);
    }

    // The refresh request cut after two bytes: its word does not fit and its
    // kind byte is not taken from the word's place.
    UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS refresh{7, 3};
    const unsigned char two[] = {0x01, 0x02};
    EXPECT_EQ(MMapSerializer::FromByte(refresh, 0, two, 2), 0);
    EXPECT_EQ(refresh.moduleIndex, 7u);
    EXPECT_EQ(refresh.statusKind, 3);
}

TEST(MMapSerializer, RandomCutsOfEveryRecordMatchTheValueByValueReading)
{
    std::mt19937 rng(460);
    for (const MMapRecordInfo& info : MMapRecordIndex()) {
        SCOPED_TRACE(info.name);
        // Nine spare bytes match the largest values drawn below: offset up to 9 and buffer size up
        // to size + 9, so the size passed never exceeds the image.
        const Bytes image = Random(rng, info.size + 9);
        for (int trial = 0; trial < 8; ++trial) {
            // The offset can lie beyond the buffer size drawn next. Both readers must then return
            // 0 and leave the record as it was.
            const unsigned offset = rng() % 10;
            const unsigned bufferSize = rng() % (info.size + 10);
            ExpectCutReadsMatch(info, image, offset, bufferSize, rng);
        }
        // Adds the exact fit, a complete read ending on the buffer's last byte, which the random
        // trials may not hit.
        ExpectCutReadsMatch(info, image, 9, info.size + 9, rng);
    }
}

} // namespace

}  // namespace MMapSerializerTestsCases
}  // namespace
