// The microcode's log pipe read through the board simulator.
#include "PipeReader.h"

#include <Sim/Board.h>

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PipeReaderTestsCases {

namespace {

// Gives each test a fresh simulated board with a reader attached to it. Tests write records on the
// board's side and take them out with Read, which starts from a new message each time so that text
// of an earlier call cannot pass for a new one. A text length of 0 stands for "no message".
class PipeReaderTest : public ::testing::Test {
protected:
    void SetUp() override { reader.Configure(board.Proxy()); }
    CSysLogMessage Read()
    {
        CSysLogMessage message;
        reader.ReadMessage(&message);
        return message;
    }
    Sim::Board board;
    CPipeReader reader;
};

} // namespace

TEST_F(PipeReaderTest, RecordsAreReadWhole)
{
    EXPECT_TRUE(board.ReaderAttached());
    struct Case {
        std::uint32_t start;   // read and write position before the record
        std::string text;
        std::string expected;
    };
    // A record is a 20-byte head plus its text, and positions run from 0 to 2019. The 48-byte
    // record at 2010 has 10 bytes before the end of the ring and 38 after it, so even its head is
    // split; at 2019 a single byte comes before the wrap.
    const Case cases[] = {
        {0, std::string(25, 'a'), std::string(25, 'a')},      // 45-byte record
        {100, std::string(200, 'b'), std::string(199, 'b')},  // 220 bytes: last text byte lost
        {2010, "split by the end of the ring", "split by the end of the ring"},
        {2019, "", ""},                                       // 20 bytes: empty text
    };
    for (const Case& c : cases) {
        // Equal positions make the pipe empty, so the next record begins exactly at the start
        // under test.
        board.SetPositions(c.start, c.start);
        ASSERT_TRUE(board.WriteLogRecord(33, 0x102, 0xCAFE, 9, c.text));
        const CSysLogMessage message = Read();
        EXPECT_EQ(std::string(message.GetText()), c.expected) << c.start;
        EXPECT_EQ(+message.mChannel_U32, 33u);
        // Written as 0x102: only the low byte, 2, arrives as the criticity.
        EXPECT_EQ(+message.mCriticity_U8, 2u);
        EXPECT_EQ(+message.mFieldStamp_U32, 0xCAFEu);
        EXPECT_EQ(+message.mSequence_U32, 9u);
        EXPECT_EQ(reader.CacheSize(), 0u);
        // The whole record is consumed even when its text was cut, so no stray byte can be taken
        // for the start of the next one.
        EXPECT_EQ(board.ReadPosition(), board.WritePosition());
    }
}

TEST_F(PipeReaderTest, TwoRecordsTwoCallsAndPartialArrival)
{
    ASSERT_TRUE(board.WriteLogRecord(1, 1, 0, 0, "0123456789"));
    ASSERT_TRUE(board.WriteLogRecord(1, 1, 0, 1, "abcdefghij"));
    // This call fetches both 30-byte records from the pipe and keeps the second in the cache,
    // which is why the read position stays put during the next call.
    EXPECT_EQ(std::string(Read().GetText()), "0123456789");
    const std::uint32_t read = board.ReadPosition();
    EXPECT_EQ(std::string(Read().GetText()), "abcdefghij");
    EXPECT_EQ(board.ReadPosition(), read); // nothing new was read
    EXPECT_EQ(+Read().mTextLength_U8, 0u);

    // 15 bytes of a record: no message, they wait in the cache.
    const std::uint8_t head[15] = {0, 0, 0, 30, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_TRUE(board.WriteRaw(head, sizeof head));
    EXPECT_EQ(+Read().mTextLength_U8, 0u);
    EXPECT_EQ(reader.CacheSize(), 15u);
    // Completes the record: 15 + 15 bytes are its announced size of 30, made of 20 for the head
    // and 10 for the text.
    const std::uint8_t rest[15] = {0, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', ' ', 'p', 'i', 'p', 'e'};
    ASSERT_TRUE(board.WriteRaw(rest, sizeof rest));
    const CSysLogMessage message = Read();
    EXPECT_EQ(+message.mChannel_U32, 2u);
    EXPECT_EQ(std::string(message.GetText()), "hello pipe");
}

TEST_F(PipeReaderTest, GarbageResynchronises)
{
    struct Case {
        std::uint32_t size;
    };
    // Sizes 0 and 12 are too small for the 20-byte head, and 1000 goes far beyond the 40 bytes
    // sent. In each case all 40 bytes are dropped instead of waiting in the cache like a partial
    // record, and the next record is read normally.
    for (std::uint32_t size : {0u, 1000u, 12u}) {
        std::uint8_t bytes[40] = {};
        bytes[0] = static_cast<std::uint8_t>(size >> 24);
        bytes[1] = static_cast<std::uint8_t>(size >> 16);
        bytes[2] = static_cast<std::uint8_t>(size >> 8);
        bytes[3] = static_cast<std::uint8_t>(size);
        ASSERT_TRUE(board.WriteRaw(bytes, sizeof bytes));
        EXPECT_EQ(+Read().mTextLength_U8, 0u) << size;
        EXPECT_EQ(reader.CacheSize(), 0u) << size;
        EXPECT_EQ(board.ReadPosition(), board.WritePosition()) << size;
        ASSERT_TRUE(board.WriteLogRecord(3, 1, 0, 0, "next"));
        EXPECT_EQ(std::string(Read().GetText()), "next") << size;
    }
}

TEST_F(PipeReaderTest, InactivePipeAndBadWritePosition)
{
    ASSERT_TRUE(board.WriteLogRecord(3, 1, 0, 0, "waiting"));
    board.SetPipeActive(false);
    EXPECT_EQ(+Read().mTextLength_U8, 0u);
    // The record stays in the pipe while it is inactive; the last part of the test still reads it.
    EXPECT_EQ(board.ReadPosition(), 0u);
    board.SetPipeActive(true);

    // A write position outside the pipe: never used, reported once, checked
    // again on each call.
    const std::uint32_t good = board.WritePosition();
    // 2020 is the first position outside the pipe; 0xFFFFFFF0 is so near the 32-bit limit that
    // adding a small length to it would wrap.
    for (std::uint32_t bad : {2020u, 0xFFFFFFF0u}) {
        board.SetWritePosition(bad);
        EXPECT_EQ(+Read().mTextLength_U8, 0u);
        EXPECT_EQ(reader.GiveLoad(), 0u);
        EXPECT_TRUE(reader.WritePositionInvalid());
        EXPECT_EQ(board.ReadPosition(), 0u);
    }
    // The read position never moved, so restoring the write position makes the waiting record
    // readable and clears the invalid mark.
    board.SetWritePosition(good);
    EXPECT_EQ(std::string(Read().GetText()), "waiting");
    EXPECT_FALSE(reader.WritePositionInvalid());
}

TEST_F(PipeReaderTest, LoadAndDetachedReader)
{
    // A reader without a proxy, and then one with a default-constructed proxy, must both report an
    // empty pipe.
    CPipeReader detached;
    CSysLogMessage message;
    detached.ReadMessage(&message);
    EXPECT_EQ(+message.mTextLength_U8, 0u);
    EXPECT_EQ(detached.GiveLoad(), 0u);
    detached.Configure(std::make_shared<ComramProxy>());
    EXPECT_EQ(detached.GiveLoad(), 0u);

    EXPECT_EQ(reader.GiveLoad(), 0u);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(board.WriteLogRecord(3, 1, 0, static_cast<std::uint32_t>(i), std::string(80, 'x')));
    }
    // Nine records of 20 + 80 bytes fill 900 of 2020: 90000 / 2020 rounds down to 44.
    EXPECT_EQ(reader.GiveLoad(), 900u * 100u / 2020u);
}

}  // namespace PipeReaderTestsCases
}  // namespace
