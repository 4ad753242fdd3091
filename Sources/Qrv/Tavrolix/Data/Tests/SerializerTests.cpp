/*
 * Pins down, byte by byte, the clip records that Serializer writes and reads: 315 bytes for the
 * microcode form, 319 for the network form, 16 for an essence and 8 for a timecode. FilledClip and
 * FilledRecord describe the same clip, once as fields and once as bytes at fixed offsets, so a
 * change to one needs the matching change in the other. Save produces the real bytes, which are
 * compared with the hand-built ones, and the loaders are then run on records to see what comes
 * back. The remaining cases cover refusals, exceptions, and values that the records cut or
 * replace.
 */
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>

#include "TimeCodeCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerializerTestsCases {

using namespace Qrv::Tavrolix::Data;
using namespace Qrv::Tavrolix::Data::Clips;
namespace E = Qrv::Tavrolix::Data::Clips::Essences;
using Qrv::TimePoints::TimeCode;
using DataTest::Tc;
using Bytes = std::vector<unsigned char>;

namespace {

// Frame counts run from 1900, and these are the counts at the start of 1970, 2208988800 seconds
// later: times 50 gives 110449440000, times 60 gives 132539328000. Drop frame skips numbers, so it
// counts 59.94 per second on average, which gives 132406788672.
constexpr std::int64_t epochPal = 110449440000;
constexpr std::int64_t epochNtscDrop = 132406788672;
constexpr std::int64_t epochNtscNoDrop = 132539328000;

// Writes an integer of the given width at an offset, in the given order.
void Put(Bytes& record, unsigned int offset, unsigned int width, std::uint64_t value, bool bigEndian)
{
    // Byte i takes the bits that belong at its place in the chosen order. For 0x0700 with width 2,
    // big-endian shifts by 8 and then 0 and gives 07 00, while little-endian gives 00 07.
    for (unsigned int i = 0; i < width; ++i) {
        const unsigned int shift = 8 * (bigEndian ? width - 1 - i : i);
        // The cast keeps the low 8 bits of the shifted value, and at() throws if a wrong offset
        // runs past the record.
        record.at(offset + i) = static_cast<unsigned char>(value >> shift);
    }
}

void PutText(Bytes& record, unsigned int offset, const void* text, unsigned int length)
{
    // Only the first byte is checked by at(), so the caller must keep offset plus length inside
    // the record.
    std::memcpy(&record.at(offset), text, length);
}

// Sixteen bytes are listed and the language fills the last eight with zeros. The array is exactly
// as long as the 24-byte name field, so it can be copied into the expected record whole.
const unsigned char nameUtf16[24] = {'N', 0, 'o', 0, 'm', 0, ' ', 0, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
// Starts with a zero byte and holds more between the others, so it survives a round trip only if
// the text is copied by length and not up to the first NUL.
const unsigned char keywordUtf16[12] = {0x00, 0xD8, 'k', 0, 0xFF, 0xFE};

// A clip with a distinct value in every field that the records carry.
Clip FilledClip()
{
    Clip c;
    // Nine bytes take the closing NUL along with the eight characters. The record has room for the
    // eight characters only.
    std::memcpy(c.umId, "CLIP0001", 9);
    std::memcpy(c.secondaryId, "SEC00002", 9);
    std::memcpy(c.fillAndKeyId, "FK000003", 9);
    std::memcpy(c.materialId, "MAT00004", 9);
    c.name.SetUtf16(nameUtf16);
    c.sourceName.SetAscii("Camera 1");
    c.varId.SetAscii("VAR-ID");
    c.keywords[0].SetAscii("goal");
    c.keywords[1].SetUtf16(keywordUtf16);
    c.keywords[2].SetAscii("");
    c.keywords[4].SetAscii("KW5");
    for (int i = 0; i < 8; ++i)
        c.userBits[i] = static_cast<unsigned char>(i + 1);
    // Three of the four flags packed into byte 183. isDual keeps its default, so the expected byte
    // has a gap at 0x02.
    c.is3D = true;
    c.isTwinRec = true;
    c.isLegacyTimecodeDrop = true;
    c.trainStatus = TrainStatus::ActiveTrain;
    c.attribute1 = 0x11;
    c.attribute2 = 0x12;
    c.attribute3 = 0x13;
    c.attribute4 = 0x14;
    c.attribute5 = 0x15;
    c.fillAndKeyType = FillAndKeyStatus::Key;
    c.attribute6 = 0xA1B2;
    c.camera = Camera::C;
    c.aspectRatio = 0x21;
    c.attribute7 = 0x22;
    c.videoFormat = VideoFormat::Hd1080i;
    // Has to agree with the 60/1 timecodes set further down, because on loading, the standard in
    // the record decides which timecodes are accepted.
    c.VideoStandard(VideoStandard::Ntsc);
    c.attribute8 = 0x31;
    c.attribute9 = 0x32;
    c.attribute10 = 0x33;
    c.attribute11 = 0x34;
    c.inBound = 0x01020304;
    c.shortInBound = 0x05060708;
    c.shortOutBound = 0x090A0B0C;
    c.outBound = 0x0D0E0F10;
    c.offsetTimecode = 0xDEADBEEF;
    c.pyvIdPosition = 0x0123;
    // Uses all eight bytes, so it survives only in the network record. The microcode record writes
    // zeros in its place.
    c.lockUser = 0x1122334455667788;
    c.offsetReference = 0xCAFEF00D;
    c.sequenceNumber = 0x4321;
    c.machineSerial = 0x87654321;
    c.channelCount = 4;
    c.attribute12 = 0x0BADF00D;
    // The distance from the 1970 count is what ends up in the record: 1000 frames here, and 7 in
    // the drop frame timecode that follows.
    c.InBoundTodTimecode(Tc(60, epochNtscNoDrop + 1000));
    c.InBoundUserTimecode(Tc(60, epochNtscDrop + 7, true));
    c.userTimecodeType = TimecodeType::AtcLtc;
    c.timePoint = Qrv::TimePoints::TimePoint(0x0102030405060708);
    auto& intra = c.essences[0];
    intra.recordingStatus = E::RecordingStatus::OnDisk;
    intra.archiveStatus = E::ArchiveStatus::Stored;
    intra.Metadata(E::Metadata::IntraEncodingBitLength10);
    intra.attributeA = 5;
    intra.VideoCompressionType(E::VideoCompressionType::IntraDnxHr);
    intra.VideoCompressionInfo(E::VideoCompressionInfo::IntraDnxHr8bHQ);
    intra.attributeB = 6;
    intra.compressionRate = 0x1234;
    intra.value1 = 0x5678;
    intra.value2 = 0x9ABC;
    intra.value3 = 0xDEF0;
    // The fields not set here keep their defaults, so the expected bytes of this essence also
    // check the default codes of its type.
    auto& longGop = c.essences[1];
    longGop.recordingStatus = E::RecordingStatus::RecordInProgress;
    longGop.compressionRate = 0x0102;
    longGop.value3 = 0x0304;
    auto& lowRes = c.essences[2];
    lowRes.recordingStatus = E::RecordingStatus::InCreation;
    lowRes.archiveStatus = E::ArchiveStatus::Stored;
    lowRes.VideoCompressionType(E::VideoCompressionType::LowResH264);
    lowRes.attributeB = 1;
    lowRes.value2 = 0xFFFF;
    return c;
}

// The record of FilledClip(), written field by field from the record layout.
Bytes FilledRecord(bool network, bool bigEndian)
{
    // Starts as zeros, so an offset that is not written below is expected to be zero, including
    // the padding after a short text that was set.
    Bytes r(network ? 319 : 315, 0);
    const unsigned int shift = network ? 4 : 0;  // fields after the lock owner
    Put(r, 0, 2, 0x0700, bigEndian);
    PutText(r, 2, "CLIP0001", 8);
    PutText(r, 10, "SEC00002", 8);
    PutText(r, 18, "FK000003", 8);
    PutText(r, 26, "MAT00004", 8);
    // Each text has one bit: name 0x01, sourceName 0x02, varId 0x04, then the keywords from 0x08
    // upwards. keywords[1] is therefore 0x08 shifted once, 0x10.
    r[34] = 0x01 | 0x10;  // name and keyword 2 are UTF-16
    PutText(r, 35, nameUtf16, 24);
    PutText(r, 59, "Camera 1", 8);
    PutText(r, 83, "VAR-ID", 6);
    PutText(r, 115, "goal", 4);
    PutText(r, 127, keywordUtf16, 12);
    // A text that was never set is written as spaces, unlike the zero padding after a text that
    // was set.
    PutText(r, 151, "            ", 12);  // keyword 4 never set
    PutText(r, 163, "KW5", 3);
    for (int i = 0; i < 8; ++i)
        r[175 + i] = static_cast<unsigned char>(i + 1);
    // 0x0D is 0x01, 0x04 and 0x08 together, the three flags that FilledClip sets.
    r[183] = 0x0D;
    r[184] = 2;
    r[185] = 0x11;
    r[186] = 0x12;
    r[187] = 0x13;
    r[188] = 0x14;
    r[189] = 0x15;
    r[190] = 2;
    Put(r, 191, 2, 0xA1B2, bigEndian);
    r[193] = 3;
    r[194] = 0x21;
    r[195] = 0x22;
    r[196] = 2;
    r[197] = 1;
    r[198] = 0x31;
    r[199] = 0x32;
    r[200] = 0x33;
    r[201] = 0x34;
    Put(r, 202, 4, 0x01020304, bigEndian);
    Put(r, 206, 4, 0x05060708, bigEndian);
    Put(r, 210, 4, 0x090A0B0C, bigEndian);
    Put(r, 214, 4, 0x0D0E0F10, bigEndian);
    Put(r, 218, 4, 0xDEADBEEF, bigEndian);
    Put(r, 222, 2, 0x0123, bigEndian);
    // Without the network form, bytes 224 to 227 stay zero. The owner takes eight bytes instead of
    // four, which is why the later fields move by 4.
    if (network)
        Put(r, 224, 8, 0x1122334455667788, bigEndian);
    Put(r, 228 + shift, 4, 0xCAFEF00D, bigEndian);
    Put(r, 232 + shift, 2, 0x4321, bigEndian);
    Put(r, 234 + shift, 4, 0x87654321, bigEndian);
    r[238 + shift] = 4;
    Put(r, 239 + shift, 4, 0x0BADF00D, bigEndian);
    // Time of day: NTSC non-drop (bit 62), type 0 (bit 61), 1000 frames of 9990 ticks.
    Put(r, 243 + shift, 8, (1ull << 62) | (1ull << 61) | 9990000ull, bigEndian);
    // User: NTSC drop (bit 63), type 1 (bit 60), 7 frames of 10000 ticks.
    Put(r, 251 + shift, 8, (1ull << 63) | (1ull << 60) | 70000ull, bigEndian);
    Put(r, 259 + shift, 8, 0x0102030405060708, bigEndian);
    // The three essences are 16 bytes apart and close the record: 299 + 16 is 315, or 319 with the
    // shift.
    const unsigned int intra = 267 + shift, longGop = 283 + shift, lowRes = 299 + shift;
    // One byte each, in this order: recording status, archive status, metadata, attributeA, video
    // compression type, audio compression type, video compression info, attributeB. The 16-bit
    // compressionRate and value1 to value3 follow from byte 8.
    const unsigned char intraCodes[8] = {4, 1, 2, 5, 27, 0, 13, 6};
    PutText(r, intra, intraCodes, 8);
    Put(r, intra + 8, 2, 0x1234, bigEndian);
    Put(r, intra + 10, 2, 0x5678, bigEndian);
    Put(r, intra + 12, 2, 0x9ABC, bigEndian);
    Put(r, intra + 14, 2, 0xDEF0, bigEndian);
    // Only the first code, the recording status, was set by FilledClip. The other seven are the
    // defaults, the same as in the default record below.
    const unsigned char longGopCodes[8] = {3, 0, 3, 4, 24, 1, 9, 0};
    PutText(r, longGop, longGopCodes, 8);
    Put(r, longGop + 8, 2, 0x0102, bigEndian);
    Put(r, longGop + 14, 2, 0x0304, bigEndian);
    const unsigned char lowResCodes[8] = {2, 1, 4, 2, 26, 2, 10, 1};
    PutText(r, lowRes, lowResCodes, 8);
    Put(r, lowRes + 12, 2, 0xFFFF, bigEndian);
    return r;
}

// The microcode record of a default clip, little-endian, segment by segment.
Bytes DefaultUCodeRecordLittleEndian()
{
    // Each piece is given with an explicit length, because the literals contain zero bytes and a
    // plain C string would end at the first one.
    std::string r;
    r += std::string("\x00\x07", 2);                     // 0-1 version
    r += std::string(32, ' ');                           // 2-33 four identifiers
    r += std::string(1, '\0');                           // 34 text flags
    // The sum is 140 bytes: two texts of 24, one of 32 and five keywords of 12, which leads from
    // offset 35 to 174.
    r += std::string(24 + 24 + 32 + 5 * 12, ' ');        // 35-174 texts
    r += std::string(8, '\0');                           // 175-182 user bits
    r += std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8);  // 183-190 flags, train, attribute1-5, F&K
    r += std::string(10, '\0');                          // 191-200
    r += std::string("\x02", 1);                         // 201 attribute11
    r += std::string(22, '\0');                          // 202-223 positions, offset, clip number
    r += std::string(8, '\0');                           // 224-231 lock owner, offset reference
    r += std::string("\xFF\xFF", 2);                     // 232-233 sequence
    r += std::string(4, '\0');                           // 234-237 machine serial
    r += std::string("\x01", 1);                         // 238 channel count
    r += std::string(4, '\0');                           // 239-242 attribute12
    // The last byte is the highest in little-endian order, so 0x20 there is bit 61, the mark for
    // timecode type 0. The tick count below it is zero.
    r += std::string("\x00\x00\x00\x00\x00\x00\x00\x20", 8);  // 243-250 time of day, type 0, 1900
    r += std::string(8, '\0');                           // 251-258 user, AtcVitc, 1900
    r += std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8);  // 259-266 empty time point
    r += std::string("\x00\x00\x00\x04\x00\x00\x00\x00", 8) + std::string(8, '\0');  // Intra
    r += std::string("\x00\x00\x03\x04\x18\x01\x09\x00", 8) + std::string(8, '\0');  // LongGop
    r += std::string("\x00\x00\x04\x02\x19\x02\x0A\x00", 8) + std::string(8, '\0');  // LowRes
    return Bytes(r.begin(), r.end());
}

Bytes Save(const Clip& clip, bool network, bool bigEndian)
{
    // Filled with 0xCC rather than zeros, so that a byte the serializer skips shows up as a
    // difference where zero is expected.
    Bytes out(network ? 319 : 315, 0xCC);
    const unsigned int n = network ? Serializer::SaveToTevoBuffer(clip, out.data(), 400, bigEndian)
                                   : Serializer::SaveToUCodeBuffer(clip, out.data(), 400, bigEndian);
    // Has to be EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(n, out.size());
    return out;
}

std::uint64_t Word(const Bytes& record, unsigned int offset)
{
    // Goes from the last byte to the first, so the byte at the highest offset ends up on top. This
    // fits little-endian records only.
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i)
        w = w << 8 | record.at(offset + static_cast<unsigned int>(i));
    return w;
}

} // namespace

TEST(ClipRecords, DefaultClipMatchesTheHandBuiltMicrocodeRecord)
{
    const Clip clip;
    const Bytes little = DefaultUCodeRecordLittleEndian();
    // Stops the test if the pieces do not add up, because each offset after a wrong length would
    // be off and the comparisons would mean nothing.
    ASSERT_EQ(little.size(), 315u);
    EXPECT_EQ(Save(clip, false, false), little);
    const Bytes big = Save(clip, false, true);
    // In big-endian order the high byte of each number comes first, so 0x20 moves from byte 250 to
    // 243 and the time point's 0x80 from 266 to 259.
    EXPECT_EQ(big[0], 0x07);
    EXPECT_EQ(big[1], 0x00);
    EXPECT_EQ(big[232], 0xFF);
    EXPECT_EQ(big[243], 0x20);
    EXPECT_EQ(big[259], 0x80);
    EXPECT_EQ(big[266], 0x01);

    // The network record: 8 zero bytes of lock owner, then the same tail 4 bytes later.
    const Bytes network = Save(clip, true, false);
    EXPECT_EQ(Bytes(network.begin(), network.begin() + 224), Bytes(little.begin(), little.begin() + 224));
    EXPECT_EQ(Bytes(network.begin() + 224, network.begin() + 232), Bytes(8, 0));
    EXPECT_EQ(Bytes(network.begin() + 232, network.end()), Bytes(little.begin() + 228, little.end()));
}

TEST(ClipRecords, FilledClipMatchesTheFieldTableInBothRecordsAndByteOrders)
{
    const Clip clip = FilledClip();
    for (bool network : {false, true}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(network ? "network" : "microcode") + (bigEndian ? " big" : " little"));
            const Bytes expected = FilledRecord(network, bigEndian);
            const Bytes written = Save(clip, network, bigEndian);
            // Compared one by one so that a failure names its offset, and as int so that the
            // values print as numbers instead of characters.
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(int(written[i]), int(expected[i])) << "byte " << i;

            Clip back;
            // Loads the hand-built bytes and not the ones just saved, so the same mistake in
            // saving and loading cannot cancel itself out.
            const unsigned int n = network ? Serializer::LoadFromTevoBuffer(expected.data(), 319, back, bigEndian)
                                           : Serializer::LoadFromUCodeBuffer(expected.data(), 315, back, bigEndian);
            EXPECT_EQ(n, expected.size());
            Clip wanted = clip;
            if (!network)
                wanted.lockUser = 0;  // the microcode record carries no lock owner
            EXPECT_TRUE(back == wanted);
            EXPECT_EQ(back.lockUser, network ? 0x1122334455667788 : 0);
        }
    }
}

TEST(ClipRecords, ShortOrNullBuffersAreRefusedWithoutATouch)
{
    const Clip clip = FilledClip();
    Bytes buffer(400, 0xCC);
    // Each length here is one below what the record needs: 314, 318, 15 and 7. A refusal is
    // reported by returning 0, not by an exception.
    EXPECT_EQ(Serializer::SaveToUCodeBuffer(clip, buffer.data(), 314, false), 0u);
    EXPECT_EQ(Serializer::SaveToTevoBuffer(clip, buffer.data(), 318, false), 0u);
    EXPECT_EQ(Serializer::SaveToUCodeBuffer(clip, nullptr, 400, false), 0u);
    EXPECT_EQ(Serializer::SaveEssenceToBuffer(clip.essences[0], buffer.data(), 15, false), 0u);
    EXPECT_EQ(Serializer::SaveTimecodeToBuffer(clip.inBoundTodTimecode, TimecodeType::AtcLtc, buffer.data(), 7, false), 0u);
    EXPECT_EQ(buffer, Bytes(400, 0xCC));

    const Bytes record = Save(clip, true, false);
    Clip untouched;
    EXPECT_EQ(Serializer::LoadFromUCodeBuffer(record.data(), 314, untouched, false), 0u);
    EXPECT_EQ(Serializer::LoadFromTevoBuffer(record.data(), 318, untouched, false), 0u);
    EXPECT_EQ(Serializer::LoadFromTevoBuffer(nullptr, 319, untouched, false), 0u);
    EXPECT_EQ(Serializer::LoadEssenceFromBuffer(record.data(), 15, untouched.essences[0], false), 0u);
    // Values that differ from what the record would give, so that a load which writes before
    // checking the length is noticed.
    TimeCode tc = Tc(25, 3);
    TimecodeType type = TimecodeType::AtcLtc;
    EXPECT_EQ(Serializer::LoadTimecodeFromBuffer(record.data(), 7, tc, type, false), 0u);
    EXPECT_TRUE(untouched == Clip());
    EXPECT_EQ(tc, Tc(25, 3));
    EXPECT_EQ(type, TimecodeType::AtcLtc);
}

// The timecodes lie at offset 243 and later, behind most of the record. For the buffer to stay as
// it was after a throw, both must be encoded before the first byte is written to it. Each of them
// is made the bad one in turn, for both kinds of record.
TEST(ClipRecords, AFailedWriteLeavesTheBufferUntouched)
{
    for (bool user : {false, true}) {
        Clip clip;
        (user ? clip.inBoundUserTimecode : clip.inBoundTodTimecode).dropFrame = 1;  // 50/1 with drop frame
        for (bool network : {false, true}) {
            Bytes buffer(319, 0xCC);
            try {
                network ? Serializer::SaveToTevoBuffer(clip, buffer.data(), 319, false)
                        : Serializer::SaveToUCodeBuffer(clip, buffer.data(), 319, false);
                ADD_FAILURE() << "no throw";
            } catch (const std::out_of_range& e) {
                // Compared letter for letter, so any change to the wording of the message in the
                // serializer fails here.
                EXPECT_STREQ(e.what(), "TimeCode Incompatibilty");
            }
            EXPECT_EQ(buffer, Bytes(319, 0xCC)) << user << network;
        }
    }
}

TEST(ClipRecords, LockOwnerPositionsAndTexts)
{
    Clip clip;
    clip.lockUser = 5;
    // Needs more than 32 bits. The record keeps the low 32, so 0x123456789 comes back as
    // 0x23456789, and -2 comes back as the positive 0xFFFFFFFE.
    clip.inBound = 0x123456789;
    clip.outBound = -2;
    const Bytes ucode = Save(clip, false, false);
    const Bytes network = Save(clip, true, false);
    // The owner is 5 in the clip, yet the microcode record still has four zeros here: saving drops
    // it.
    EXPECT_EQ(Bytes(ucode.begin() + 224, ucode.begin() + 228), Bytes(4, 0));
    EXPECT_EQ(Bytes(network.begin() + 224, network.begin() + 232), (Bytes{5, 0, 0, 0, 0, 0, 0, 0}));
    Clip back;
    Serializer::LoadFromUCodeBuffer(ucode.data(), 315, back, false);
    EXPECT_EQ(back.lockUser, 0);
    EXPECT_EQ(back.inBound, 0x23456789);
    EXPECT_EQ(back.outBound, 0xFFFFFFFE);

    // Non-zero lock owner bytes in a board record are read as 32 bits.
    Bytes board = ucode;
    // Sets the lowest and the highest of the four bytes, which gives 0x80000078. The set top bit
    // must not turn the result negative.
    board[224] = 0x78;
    board[227] = 0x80;
    Serializer::LoadFromUCodeBuffer(board.data(), 315, back, false);
    EXPECT_EQ(back.lockUser, 0x80000078);

    // An 8-bit text stops at its first NUL; UTF-16 keeps every byte, flag set.
    Bytes texts = ucode;
    texts[34] = 0x04;  // varId is UTF-16
    PutText(texts, 35, "AB\0CD", 5);
    PutText(texts, 83, "\x00\x00\x41\x00", 4);
    // Read as big-endian although the record was saved little-endian: the text bytes must still
    // come out in their stored order, so the byte order applies to numbers and not to texts.
    Serializer::LoadFromUCodeBuffer(texts.data(), 315, back, true);
    // The name's flag bit is clear, so CD after the NUL is dropped and replaced by zeros.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.name.text), 5), std::string("AB\0\0\0", 5));
    EXPECT_TRUE(back.varId.IsUtf16());
    EXPECT_EQ(Bytes(back.varId.text, back.varId.text + 32), Bytes(texts.begin() + 83, texts.begin() + 115));
    // The 32 bytes fill the field, and two zero bytes after them close the text as a UTF-16
    // terminator.
    EXPECT_EQ(back.varId.text[32] | back.varId.text[33], 0);
    EXPECT_EQ(Serializer::Utf16Flag(back), 0x04);
}

TEST(ClipRecords, VideoStandardByteDecidesWhichTimecodesAreTaken)
{
    Clip pal = FilledClip();
    pal.VideoStandard(VideoStandard::Pal);
    pal.InBoundTodTimecode(Tc(50, epochPal + 1));
    Bytes record = Save(pal, false, false);
    // Only the standard is changed and the timecode words stay Pal, which makes the record
    // contradict itself.
    record[197] = 1;  // the record says Ntsc
    Clip into;
    Serializer::LoadFromUCodeBuffer(record.data(), 315, into, false);
    EXPECT_EQ(into.videoStandard, VideoStandard::Ntsc);
    // Loading does not fail on the mismatch. The timecode is left at frame 0 with the rate that
    // fits the standard read from the record.
    EXPECT_EQ(into.inBoundTodTimecode, Tc(60, 0));  // the 50/1 record is not taken
    EXPECT_EQ(into.inBoundUserTimecode, Tc(60, 0));
}

TEST(ClipRecords, EssenceRecordsGoThroughTheTypeChecks)
{
    // The type belongs to the object being filled and is not stored in the 16 bytes. Codes of
    // another type are therefore replaced by an Intra default: metadata 3, video type 24 and audio
    // type 2 are refused, while info 12 is valid for Intra and is kept. attributeA is taken as it
    // is.
    Clip::Essence intra(E::Type::Intra);
    Bytes record(16, 0);
    record[0] = 4;
    record[2] = 3;   // LongGopNone metadata
    record[4] = 24;  // LongGopXdCam
    record[5] = 2;
    record[6] = 12;
    record[3] = 9;
    record[8] = 0x12;
    record[9] = 0x34;
    EXPECT_EQ(Serializer::LoadEssenceFromBuffer(record.data(), 16, intra, true), 16u);
    EXPECT_EQ(intra.recordingStatus, E::RecordingStatus::OnDisk);
    EXPECT_EQ(intra.metadata, E::Metadata::IntraEncodingBitLengthUnknown);
    EXPECT_EQ(intra.videoCompressionType, E::VideoCompressionType::IntraMjpegRegular);
    EXPECT_EQ(intra.audioCompressionType, E::AudioCompressionType::IntraNone);
    EXPECT_EQ(intra.videoCompressionInfo, E::VideoCompressionInfo::IntraDnxHr8bSQ);
    EXPECT_EQ(intra.attributeA, 9u);
    EXPECT_EQ(intra.compressionRate, 0x1234u);
    EXPECT_EQ(intra.type, E::Type::Intra);
    Bytes out(16, 0);
    // Read big-endian and saved little-endian, so 0x1234 leaves in the opposite byte order, 34 12.
    EXPECT_EQ(Serializer::SaveEssenceToBuffer(intra, out.data(), 16, false), 16u);
    EXPECT_EQ(out[8], 0x34);
    EXPECT_EQ(out[9], 0x12);
}

// Bit 63 marks Ntsc drop, bit 62 Ntsc non-drop, and neither means Pal. Bit 61 marks AnalogLtc, bit
// 60 AtcLtc, and neither means AtcVitc. The low bits count ticks since 1970 at 599400 per second,
// so a frame is 11988 ticks at 50, 9990 at 60 and 10000 with drop frame.
TEST(TimecodeRecords, WordsForEachKindAndType)
{
    struct Case {
        const char* what;
        TimeCode tc;
        TimecodeType type;
        std::uint64_t word;
        TimeCode back;
        TimecodeType typeBack;
    };
    // Counts at or before 1970 give zero ticks, and zero reads back as frame 0, not as the 1970
    // count. For example, Pal frame 1000 comes back as 0. A rate other than 50 or 60, such as 25,
    // is written as Pal with zero ticks, and an unlisted type sets no type bit, so it returns as
    // AtcVitc.
    const std::vector<Case> cases = {
        {"pal 1900 type 0", Tc(50, 0), TimecodeType::AnalogLtc, 0x2000000000000000, Tc(50, 0), TimecodeType::AnalogLtc},
        {"pal 1900 AtcVitc", Tc(50, 0), TimecodeType::AtcVitc, 0, Tc(50, 0), TimecodeType::AtcVitc},
        {"pal epoch + 1", Tc(50, epochPal + 1), TimecodeType::AtcLtc, (1ull << 60) | 11988, Tc(50, 110449440001),
         TimecodeType::AtcLtc},
        {"pal at the epoch", Tc(50, epochPal), TimecodeType::AtcVitc, 0, Tc(50, 0), TimecodeType::AtcVitc},
        {"pal before 1970", Tc(50, 1000), TimecodeType::AtcVitc, 0, Tc(50, 0), TimecodeType::AtcVitc},
        {"ntsc drop epoch + 2", Tc(60, epochNtscDrop + 2, true), TimecodeType::AtcVitc, (1ull << 63) | 20000,
         Tc(60, epochNtscDrop + 2, true), TimecodeType::AtcVitc},
        {"ntsc non-drop epoch + 3", Tc(60, epochNtscNoDrop + 3), TimecodeType::AnalogLtc,
         (1ull << 62) | (1ull << 61) | 29970, Tc(60, epochNtscNoDrop + 3), TimecodeType::AnalogLtc},
        {"ntsc drop before 1970", Tc(60, 5, true), TimecodeType::AtcVitc, 1ull << 63, Tc(60, 0, true),
         TimecodeType::AtcVitc},
        {"other rate", Tc(25, epochPal * 2), TimecodeType::AtcLtc, 1ull << 60, Tc(50, 0), TimecodeType::AtcLtc},
        {"unknown type", Tc(50, epochPal + 2), static_cast<TimecodeType>(7), 2 * 11988, Tc(50, epochPal + 2),
         TimecodeType::AtcVitc},
    };
    for (const auto& c : cases) {
        for (bool bigEndian : {false, true}) {
            unsigned char out[8];
            ASSERT_EQ(Serializer::SaveTimecodeToBuffer(c.tc, c.type, out, 8, bigEndian), 8u) << c.what;
            std::uint64_t word = 0;
            // Puts the word together without the serializer's loader, so the written bits are
            // checked on their own before the round trip.
            for (int i = 0; i < 8; ++i)
                word |= std::uint64_t{out[i]} << (8 * (bigEndian ? 7 - i : i));
            EXPECT_EQ(word, c.word) << c.what;
            TimeCode tc;
            TimecodeType type = TimecodeType::AnalogLtc;
            ASSERT_EQ(Serializer::LoadTimecodeFromBuffer(out, 8, tc, type, bigEndian), 8u);
            EXPECT_EQ(tc, c.back) << c.what;
            EXPECT_EQ(type, c.typeBack) << c.what;
        }
    }
}

TEST(TimecodeRecords, ReadingOddBitCombinationsAndRefusingDropAtPal)
{
    struct Case {
        std::uint64_t word;
        int rate;
        TimecodeType type;
    };
    // With both standard bits set the word reads as Pal, and with both type bits set as AtcVitc.
    // The third word is a regular one: 2 shifted by 60 is bit 61 alone, so it reads as AnalogLtc.
    for (const Case& c : std::vector<Case>{{(3ull << 62) | 11988, 50, TimecodeType::AtcVitc},
                                           {(3ull << 60) | 11988, 50, TimecodeType::AtcVitc},
                                           {(1ull << 62) | (2ull << 60) | 9990, 60, TimecodeType::AnalogLtc}}) {
        unsigned char in[8];
        for (int i = 0; i < 8; ++i)
            in[i] = static_cast<unsigned char>(c.word >> (8 * i));
        TimeCode tc;
        TimecodeType type;
        Serializer::LoadTimecodeFromBuffer(in, 8, tc, type, false);
        EXPECT_EQ(tc.rate.numerator, c.rate);
        // Each word carries the ticks of exactly one frame, 11988 or 9990, so the result is one
        // past the 1970 count.
        EXPECT_EQ(tc.frameCount, (c.rate == 50 ? epochPal : epochNtscNoDrop) + 1);
        EXPECT_EQ(type, c.type);
    }
    unsigned char out[8] = {};
    // Drop frame exists only for Ntsc here, so a 50/1 timecode with it has no matching bits and is
    // refused by a throw.
    EXPECT_THROW(Serializer::SaveTimecodeToBuffer(Tc(50, epochPal + 1, true), TimecodeType::AtcVitc, out, 8, false),
                 std::out_of_range);
    // The largest tick count still reads as a positive frame count.
    unsigned char all[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00};
    TimeCode tc;
    TimecodeType type;
    // The low 52 bits are all set and the marks are clear, so this is Pal. The division drops the
    // partial frame, and the count goes far beyond 32 bits.
    Serializer::LoadTimecodeFromBuffer(all, 8, tc, type, false);
    EXPECT_EQ(tc.frameCount, epochPal + static_cast<std::int64_t>(((1ull << 52) - 1) / 11988));
}

TEST(ClipRecords, FlagHelpersAndSwaps)
{
    Clip clip;
    clip.keywords[4].SetUtf16(keywordUtf16);
    clip.sourceName.SetUtf16(nameUtf16);
    // keywords[4] is the last keyword, 0x08 shifted four times, which is 0x80. The index given to
    // IsKeywordUtf16 starts at 0 as well.
    const unsigned char flags = Serializer::Utf16Flag(clip);
    EXPECT_EQ(flags, 0x80 | 0x02);
    EXPECT_TRUE(Serializer::IsKeywordUtf16(flags, 4));
    EXPECT_FALSE(Serializer::IsKeywordUtf16(flags, 0));
    EXPECT_TRUE(Serializer::IsSourceNameUtf16(flags));
    EXPECT_FALSE(Serializer::IsNameUtf16(flags));
    clip.isDual = true;
    EXPECT_EQ(Serializer::BoolFlag(clip), 0x02);
    EXPECT_TRUE(Serializer::IsDual(0x02));
    // The second argument decides whether to swap at all. With false the value comes back
    // unchanged.
    EXPECT_EQ(Serializer::Swap16(0x1234, true), 0x3412);
    EXPECT_EQ(Serializer::Swap16(0x1234, false), 0x1234);
    EXPECT_EQ(Serializer::Swap32(0x12345678, true), 0x78563412u);
    EXPECT_EQ(Serializer::Swap64(0x0102030405060708ull, true), 0x0807060504030201ull);
    EXPECT_EQ(Word(Save(Clip(), false, false), 243), 0x2000000000000000ull);
}

}  // namespace SerializerTestsCases
}  // namespace
