// The checksummed transfer, file downloads and uploads and the audio codec
// image preparation against the simulated microcode's file store.
#include "ToolboxFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxTransferTestsCases {

namespace {

using namespace MicrocodeTest;

using TransferTest = MicrocodeTest::ToolboxFixture;





// Adds the bytes in 32 bits, wrapping on overflow; an empty vector gives 0. The download test
// compares this with the checksum of the closing block.
std::uint32_t Sum(const Bytes& bytes)
{
    std::uint32_t sum = 0;
    for (auto b : bytes)
        sum += b;
    return sum;
}

// Reads four bytes as a little-endian word without a bounds check, so the caller must make sure
// that at + 3 lies inside the vector.
std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    // The top byte is widened to unsigned before its shift: as a promoted int, a byte of 0x80 or
    // more would be shifted into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Follows each download block by block: data blocks of at most 1536 bytes with running offsets,
// then a block of length 0 that carries the sum and size of the whole file. 1537 bytes therefore
// go out as 1536, 1 and 0, while 3072 fill two blocks exactly and add no short one.
TEST_F(TransferTest, DownloadsArriveWithTheirSums)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    struct Row {
        std::size_t size;
        std::vector<std::uint32_t> lengths; // blocks sent, the closing one last
    } rows[] = {{1537, {1536, 1, 0}}, {0, {0}}, {3072, {1536, 1536, 0}}, {0, {0}}};
    // An empty file after another closes with its own (zero) sum and count.
    for (const Row& row : rows) {
        const Bytes payload = Pattern(row.size);
        const std::string path = root + "/file.bin";
        WriteFile(path, payload);
        // The simulator's block list keeps growing over the rows, so each row looks only at the
        // blocks from this index on.
        const std::size_t before = sim->Blocks().size();
        g_progress.clear();
        EXPECT_EQ(toolbox.UCodeDownloadFile(path.c_str(), "/tmp/file.bin", &Record), 0) << row.size;
        Sim::MicrocodeToolbox::StoredFile stored;
        ASSERT_TRUE(sim->BoardFile(25, "/tmp/file.bin", stored)) << row.size;
        EXPECT_EQ(stored.bytes, payload);
        EXPECT_EQ(stored.announcedTotal, row.size == 0 ? 0u : row.size);
        const auto blocks = sim->Blocks();
        ASSERT_EQ(blocks.size() - before, row.lengths.size());
        // Tracks where the next data block must start; for 1537 bytes the two data blocks are
        // expected at 0 and 1536.
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < row.lengths.size(); ++i) {
            const auto& block = blocks[before + i];
            EXPECT_EQ(block.length, row.lengths[i]);
            if (block.length != 0) {
                EXPECT_EQ(block.offset, offset);
                offset += block.length;
            } else {
                EXPECT_EQ(block.checksum, Sum(payload));
                EXPECT_EQ(block.total, row.size);
            }
        }
        // Progress is reported once for each data block and not for the closing one, so an empty
        // file reports nothing.
        EXPECT_EQ(g_progress.size(), row.lengths.size() - 1);
    }
}

// A file that starts with the eight tag characters has a 128-byte header, which is dropped before
// sending: of the 828 bytes written here the board must store the last 700.
TEST_F(TransferTest, TaggedFileSendsItsPayloadOnly)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    Bytes file(128, 0);
    std::memcpy(file.data(), "QRV TAG ", 8);
    const Bytes payload = Pattern(700, 9);
    file.insert(file.end(), payload.begin(), payload.end());
    WriteFile(root + "/gbe.bin", file);
    EXPECT_EQ(toolbox.GbeDownloadCode((root + "/gbe.bin").c_str(), nullptr), 0);
    Sim::MicrocodeToolbox::StoredFile stored;
    ASSERT_TRUE(sim->BoardFile(20, "", stored));
    EXPECT_EQ(stored.bytes, payload);
    // A null path, a missing file and a null file handle each end in result 1 instead of a crash.
    // The cast gives the null the type of a path.
    EXPECT_EQ(toolbox.GbeDownloadCode(static_cast<const char*>(nullptr), nullptr), 1);
    EXPECT_EQ(toolbox.GbeDownloadCode((root + "/none.bin").c_str(), nullptr), 1);
    EXPECT_EQ(toolbox.GenericFileDownload(nullptr, 20, 0, 0, nullptr, nullptr), 1);
}

// Pairs the status the board answers with the result the caller sees. Statuses 1, 2, 4 and 9 end
// the transfer after one post and come back as 1, 8, 2 and 10. Status 3 makes the same block go
// out again, up to four posts in total, and becomes result 3 if the fourth one still gets it.
TEST_F(TransferTest, StatusMappingAndRetries)
{
    board.Start();
    struct Row {
        std::vector<int> statuses;
        int result;
        std::size_t posts; // transfers of the first block
    } rows[] = {
        {{1}, 1, 1},           {{2}, 8, 1},          {{4}, 2, 1},          {{9}, 10, 1},
        {{3, 3, 3, 3}, 3, 4},  {{3, 3, 0}, 0, 3},    {{3, 3, 3, 0}, 0, 4},
    };
    const Bytes payload = Pattern(100);
    const std::string path = root + "/code.bin";
    WriteFile(path, payload);
    for (const Row& row : rows) {
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        // The script covers the posts of the first block. In the rows that succeed it is used up
        // by then, and the closing block still has to be accepted for the result to be 0.
        sim->ScriptTransferStatuses(row.statuses);
        const std::size_t before = sim->Blocks().size();
        EXPECT_EQ(toolbox.ACodecDownloadCode(path.c_str(), nullptr), row.result) << row.statuses.size();
        const auto blocks = sim->Blocks();
        std::size_t firstBlock = 0;
        // The payload is 100 bytes and fits one block, so counting blocks of length 100 gives the
        // posts of that block and leaves out the closing one of length 0.
        for (std::size_t i = before; i < blocks.size(); ++i)
            firstBlock += blocks[i].length == 100 ? 1 : 0;
        EXPECT_EQ(firstBlock, row.posts);
        if (row.result == 0) {
            // A repeated block counts once in the closing sum.
            Sim::MicrocodeToolbox::StoredFile stored;
            EXPECT_TRUE(sim->BoardFile(15, "", stored));
            EXPECT_EQ(stored.bytes, payload);
        }
    }
}

// An audio FPGA image shorter than 3 bytes (tagged or not) is refused before
// anything reaches the board; from 3 bytes on it goes out.
TEST_F(TransferTest, ShortAudioFpgaImagesAreRefused)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "QRV TAG ", 8);
    // With a tag the file is 128 to 130 bytes long, so the limit has to be applied to what follows
    // the tag and not to the file size.
    for (const bool tagged : {false, true}) {
        for (const std::size_t size : {0u, 1u, 2u}) {
            SCOPED_TRACE(std::to_string(size) + (tagged ? " bytes behind a tag" : " bytes"));
            Bytes file = tagged ? tag : Bytes();
            const Bytes payload = Pattern(size, 4);
            file.insert(file.end(), payload.begin(), payload.end());
            WriteFile(root + "/short.rbf", file);
            const std::size_t before = sim->Blocks().size();
            EXPECT_EQ(toolbox.ACodecDownloadFpga((root + "/short.rbf").c_str(), nullptr), 1);
            EXPECT_EQ(sim->Blocks().size(), before) << "nothing sent";
        }
    }
    WriteFile(root + "/three.rbf", Pattern(3, 4));
    const std::size_t before = sim->Blocks().size();
    EXPECT_EQ(toolbox.ACodecDownloadFpga((root + "/three.rbf").c_str(), nullptr), 0);
    EXPECT_GT(sim->Blocks().size(), before);
}

// Four unanswered posts end in result 4. The counting counter stands in for real time, and at
// least 4 * 180000 = 720000 readings show that each of the four waits ran its full length.
TEST_F(TransferTest, SilenceTimesOutFourTimesOnTheTestClock)
{
    board.Start();
    UseCountingCounter();
    sim->ScriptTransferStatuses({-1, -1, -1, -1});
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    WriteFile(root + "/x.bin", Pattern(10));
    EXPECT_EQ(toolbox.GbeDownloadFpga((root + "/x.bin").c_str(), nullptr), 4);
    EXPECT_GE(Readings(), 4u * 180000u);
}

// Status 1 ends a plain transfer at once, as the status table above shows, so a success after two
// of them comes from the wrapper starting over.
TEST_F(TransferTest, RaidWrappersTryThreeTimes)
{
    board.Start();
    WriteFile(root + "/raid.bin", Pattern(50));
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    sim->ScriptTransferStatuses({1, 1, 0});
    EXPECT_EQ(toolbox.RaidDownloadCode((root + "/raid.bin").c_str(), nullptr), 0);
    // Three failures use up the three tries, so the 0 in fourth place comes too late and the
    // result is 1.
    sim->ScriptTransferStatuses({1, 1, 1, 0});
    EXPECT_EQ(toolbox.RaidDownloadFpga((root + "/raid.bin").c_str(), nullptr), 1);
    // The device wrapper does not start over: a second try would have met the 0 and succeeded, yet
    // the result is 1.
    sim->ScriptTransferStatuses({1, 0});
    EXPECT_EQ(toolbox.RaidDownloadDevice((root + "/raid.bin").c_str(), nullptr), 1);
    sim->ScriptTransferStatuses({});
}

// Reads a 4000-byte log back in blocks of 1536, 1536 and 928 bytes, first with the board
// announcing the total from the start and then with the total hidden until the last block. The
// written file must be the same both ways; only the progress reports differ.
TEST_F(TransferTest, UploadsInBlocksWithOrWithoutTotal)
{
    board.Start();
    const Bytes log = Pattern(4000, 5);
    sim->PutBoardFile(3, "", log);
    sim->PutBoardFile(25, "/var/log/messages", log);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    for (bool hidden : {false, true}) {
        sim->SetUploadTotalHidden(hidden);
        g_progress.clear();
        const std::string path = root + "/log.bin";
        EXPECT_EQ(toolbox.RaidUploadLog(path.c_str(), &Record), 0);
        EXPECT_EQ(ReadFile(path), log);
        ASSERT_FALSE(g_progress.empty());
        // The first report is 0 of 100, made before a real total is known.
        EXPECT_EQ(g_progress.front(), std::make_pair(0u, 100u));
        if (hidden) {
            // The total came only with the last block.
            EXPECT_EQ(g_progress.size(), 2u);
            // The report for the last block gives its start, 2 * 1536 = 3072, and not the 4000
            // bytes reached after it.
            EXPECT_EQ(g_progress.back(), std::make_pair(3072u, 4000u));
        } else {
            // The opening report plus one for each of the three blocks.
            EXPECT_EQ(g_progress.size(), 4u);
        }
    }
    EXPECT_EQ(toolbox.UCodeUploadFile("/var/log/messages", (root + "/messages").c_str(), nullptr), 0);
    EXPECT_EQ(ReadFile(root + "/messages"), log);
    EXPECT_EQ(toolbox.ZgnLogUpload((root + "/zgn.tar.gz").c_str(), nullptr), 1); // the board has none
    EXPECT_EQ(toolbox.UCodeUploadFile(nullptr, nullptr, nullptr), 1);
}

// The transfer parameter of a switch image holds the low byte of the image's byte sum in its top 8
// bits and a number for the sort of image below: 1 for the microcode, 911 for the bootloader.
TEST_F(TransferTest, SwitchImagesCarryTheirByteSum)
{
    board.Start();
    Bytes image(3, 0);
    image[0] = 0x30;
    image[1] = 0xF0;
    image[2] = 0x14; // 0x134: low byte 0x34
    WriteFile(root + "/switch.bin", image);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.SwitchDownloadUCode((root + "/switch.bin").c_str(), nullptr), 0);
    Sim::MicrocodeToolbox::StoredFile stored;
    ASSERT_TRUE(sim->BoardFile(26, "", stored));
    // 0x30 + 0xF0 + 0x14 = 0x134. The carry above 8 bits is dropped, and 0x34 shifted up by 24
    // with the 1 added gives 0x34000001.
    EXPECT_EQ(stored.parameter, 0x34000001u);
    EXPECT_EQ(stored.bytes, image);
    // Both images go to file number 26, so this download replaces the stored one and only the
    // parameter tells them apart.
    EXPECT_EQ(toolbox.SwitchDownloadBootloader((root + "/switch.bin").c_str(), nullptr), 0);
    ASSERT_TRUE(sim->BoardFile(26, "", stored));
    EXPECT_EQ(stored.parameter, 0x34000000u | 911u);
}

// Turns a tagged source into the image the board takes: a 32-byte header, the data without its
// tag, then 0xFF up to a multiple of 128 bytes. Here 32 + 100 = 132 is padded to 256. The result
// is written next to the source and is also what gets sent.
TEST_F(TransferTest, AudioCodeImageIsPreparedAndPadded)
{
    board.Start();
    Bytes source(128, 0);
    std::memcpy(source.data(), "QRV TAG ", 8);
    // Bytes 9 to 11 of the tag return as the second header word, lowest byte first; bytes 12 to 14
    // are day, month and two-digit year.
    source[9] = 0x11;
    source[10] = 0x22;
    source[11] = 0x33;
    source[12] = 15;
    source[13] = 6;
    source[14] = 24;
    const Bytes data = Pattern(100, 3);
    source.insert(source.end(), data.begin(), data.end());
    const std::string path = root + "/nf3code.binX";
    WriteFile(path, source);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.ACodecDownloadNF3Code(path.c_str(), nullptr), 0);
    // The prepared file takes the source's name without its last letter, so nf3code.binX gives
    // nf3code.bin.
    const Bytes prepared = ReadFile(root + "/nf3code.bin");
    ASSERT_EQ(prepared.size(), 256u);
    EXPECT_EQ(Le32(prepared, 0), 0xA5A5A5A5u);
    EXPECT_EQ(Le32(prepared, 4), 0x00332211u);
    std::tm when{};
    when.tm_mday = 15;
    // tm counts months from 0 and years from 1900, so month 6 becomes 5 and year 24 becomes 124.
    // The time is local midnight, and -1 leaves it to mktime to work out daylight saving.
    when.tm_mon = 5;
    when.tm_year = 124;
    when.tm_isdst = -1;
    EXPECT_EQ(Le32(prepared, 8), static_cast<std::uint32_t>(std::mktime(&when)));
    EXPECT_EQ(Le32(prepared, 12), 100u);
    // This checksum covers the 100 data bytes alone, without header or padding.
    EXPECT_EQ(Le32(prepared, 16), CBrzToolBox::CalculateCrc32Inverted(data.data(), 100, 0xFFFFFFFFu));
    // The header's own checksum sits in its last word and covers the 28 bytes before it, so it can
    // be computed only once the length and data checksum are in place.
    EXPECT_EQ(Le32(prepared, 28), CBrzToolBox::CalculateCrc32Inverted(prepared.data(), 28, 0xFFFFFFFFu));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), prepared.begin() + 32));
    EXPECT_TRUE(std::all_of(prepared.begin() + 132, prepared.end(), [](std::uint8_t b) { return b == 0xFF; }));
    Sim::MicrocodeToolbox::StoredFile stored;
    ASSERT_TRUE(sim->BoardFile(17, "", stored));
    EXPECT_EQ(stored.bytes, prepared);
    // A null path counts as success here, unlike in GbeDownloadCode, where it gives 1; a missing
    // file is still an error.
    EXPECT_EQ(toolbox.ACodecDownloadNF3Code(static_cast<const char*>(nullptr), nullptr), 0);
    EXPECT_EQ(toolbox.ACodecDownloadNF3Code((root + "/none.binX").c_str(), nullptr), 1);
}

// An FPGA source of 1024-byte blocks: a sync pair at `pairAt` of block
// `syncBlock`, then `dataBlocks` blocks, the last ending in 100 bytes of
// 0xFF, then (when `closed`) a block of 0xFF.
Bytes FpgaSource(std::size_t syncBlock, std::size_t pairAt, std::size_t dataBlocks, bool closed)
{
    Bytes source;
    for (std::size_t b = 0; b <= syncBlock; ++b) {
        Bytes block = Pattern(1024, static_cast<std::uint8_t>(b + 7));
        // Taking 0xFF out of the pattern leaves the planted pair as the only place where 0xFF is
        // followed by 0x6A, so the search cannot stop early.
        for (auto& byte : block)
            if (byte == 0xFF)
                byte = 0xFE;
        if (b == syncBlock) {
            // The pair needs two bytes, so pairAt may be at most 1022.
            block[pairAt] = 0xFF;
            block[pairAt + 1] = 0x6A;
        }
        source.insert(source.end(), block.begin(), block.end());
    }
    for (std::size_t d = 0; d < dataBlocks; ++d) {
        Bytes block = Pattern(1024, static_cast<std::uint8_t>(d + 40));
        // Without 0xFF in the pattern, the run at the end of the last data block is exactly 100
        // bytes long and the place of the cut is known.
        for (auto& byte : block)
            if (byte == 0xFF)
                byte = 0x00;
        if (d + 1 == dataBlocks)
            std::fill(block.end() - 100, block.end(), 0xFF);
        source.insert(source.end(), block.begin(), block.end());
    }
    if (closed)
        source.insert(source.end(), 1024, 0xFF);
    return source;
}

// Builds the expected cut by hand from a 5120-byte source: 555 bytes of the sync block, 1024 of
// block 2, 924 of block 3 and a trailer of 255, together 2758. The closing block itself is not
// copied.
TEST_F(TransferTest, AudioFpgaImageIsCutBetweenSyncAndClosingBlock)
{
    board.Start();
    // The pair at 500 of the second block, data blocks 2 and 3.
    const Bytes source = FpgaSource(1, 500, 2, true);
    WriteFile(root + "/nf3.rbfX", source);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_EQ(toolbox.ACodecDownloadNF3Fpga((root + "/nf3.rbfX").c_str(), nullptr), 0);
    const Bytes prepared = ReadFile(root + "/nf3.rbf");

    Bytes expected(source.begin() + 1024 + 500 - 31, source.begin() + 2048); // sync block from 31 before
    // Index 31 is the first byte of the pair. The bit must be set before the checksum is taken,
    // because byte 10 after the pair lies within the 40 bytes it covers (2 to 41).
    expected[31 + 10] |= 0x08;
    const std::uint16_t crc = CBrzToolBox::CalculateCrc16Inverted(expected.data() + 31 + 2, 40);
    // The checksum goes in low byte first, right behind the bytes it covers.
    expected[31 + 42] = static_cast<std::uint8_t>(crc);
    expected[31 + 43] = static_cast<std::uint8_t>(crc >> 8);
    expected.insert(expected.end(), source.begin() + 2048, source.begin() + 3072);        // block 2 whole
    expected.insert(expected.end(), source.begin() + 3072, source.begin() + 4096 - 100); // block 3 cut
    expected.insert(expected.end(), 255, 0xFF);
    // Stops the test if the prepared file is too short, since the comparison below would otherwise
    // read past its end.
    ASSERT_GE(prepared.size(), 32 + expected.size());
    EXPECT_EQ(Le32(prepared, 0), 0x40A5A5A5u);
    // The length counts the trailer but neither the 32-byte header nor the padding.
    EXPECT_EQ(Le32(prepared, 12), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), prepared.begin() + 32));
    EXPECT_EQ(prepared.size() % 128, 0u);
    Sim::MicrocodeToolbox::StoredFile stored;
    ASSERT_TRUE(sim->BoardFile(16, "", stored));
    EXPECT_EQ(stored.bytes, prepared);
}

// A cut needs 31 bytes before the pair and room for the checksum behind it in the same block. At
// 1000 the checksum would end at 1000 + 44 = 1044, past the block's 1024. At 10 of the second
// block the 31 bytes reach back into the first one, which is allowed.
TEST_F(TransferTest, AudioFpgaSourcesThatCannotBeCut)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    struct Row {
        const char* what;
        Bytes source;
        int result;
    } rows[] = {
        {"no pair", Bytes(3000, 0x11), 1},
        {"pair within the first 31 bytes", FpgaSource(0, 10, 1, true), 1},
        {"no closing block", FpgaSource(0, 200, 2, false), 1},
        {"pair too near the block end", FpgaSource(0, 1000, 1, true), 1},
        {"pair at the start of a later block", FpgaSource(1, 10, 1, true), 0},
    };
    // The accepted row has to stay last: it leaves bad.rbf behind, and the check that a refused
    // source writes no such file would then fail.
    for (const Row& row : rows) {
        WriteFile(root + "/bad.rbfX", row.source);
        const std::size_t before = sim->Blocks().size();
        EXPECT_EQ(toolbox.ACodecDownloadNF3Fpga((root + "/bad.rbfX").c_str(), nullptr), row.result) << row.what;
        if (row.result != 0) {
            EXPECT_FALSE(std::filesystem::exists(root + "/bad.rbf")) << row.what;
            EXPECT_EQ(sim->Blocks().size(), before) << row.what;
        }
    }

    // The closing block right after the sync block: its data once, then the trailer.
    const Bytes source = FpgaSource(0, 100, 0, true);
    WriteFile(root + "/short.rbfX", source);
    EXPECT_EQ(toolbox.ACodecDownloadNF3Fpga((root + "/short.rbfX").c_str(), nullptr), 0);
    const Bytes prepared = ReadFile(root + "/short.rbf");
    // The kept part starts at 100 - 31 = 69, so 955 bytes of the sync block and the 255 of the
    // trailer make 1210.
    EXPECT_EQ(Le32(prepared, 12), (1024u - 69u) + 255u);
}

// Two toolboxes with different interface settings share one board. The files take 14 and 12 data
// blocks, so the transfers have many chances to mix, and they go to file numbers 20 and 21 so that
// each can be compared on its own.
TEST_F(TransferTest, TwoThreadsDownloadingBothArriveIntact)
{
    board.Start();
    const Bytes first = Pattern(20000, 1), second = Pattern(17000, 77);
    WriteFile(root + "/a.bin", first);
    WriteFile(root + "/b.bin", second);
    // Starts at -1 so that a thread which never stored its result cannot pass for a success.
    int resultA = -1, resultB = -1;
    std::thread a([&] {
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        toolbox.SetUCodeInterface(1, 0);
        resultA = toolbox.GbeDownloadCode((root + "/a.bin").c_str(), nullptr);
    });
    std::thread b([&] {
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        toolbox.SetUCodeInterface(2, 0);
        resultB = toolbox.GbeDownloadFpga((root + "/b.bin").c_str(), nullptr);
    });
    // Both threads must be joined before the results are read; until then they may still be
    // written.
    a.join();
    b.join();
    EXPECT_EQ(resultA, 0);
    EXPECT_EQ(resultB, 0);
    Sim::MicrocodeToolbox::StoredFile stored;
    ASSERT_TRUE(sim->BoardFile(20, "", stored));
    EXPECT_EQ(stored.bytes, first);
    ASSERT_TRUE(sim->BoardFile(21, "", stored));
    EXPECT_EQ(stored.bytes, second);
}

TEST_F(TransferTest, BoardSideNamesTakeTheirWholeField)
{
    // The name field holds 128 bytes: a name that fills it has no end mark
    // and arrives whole, in either direction.
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const std::string path = root + "/named.bin";
    const Bytes payload = Pattern(300, 3);
    WriteFile(path, payload);
    // 127 is the longest name that leaves room for an end mark in the field, and 128 the first
    // that does not.
    for (std::size_t length : {1u, 127u, 128u}) {
        const std::string name = "/" + std::string(length - 1, 'n');
        EXPECT_EQ(toolbox.UCodeDownloadFile(path.c_str(), name.c_str(), nullptr), 0) << length;
        Sim::MicrocodeToolbox::StoredFile stored;
        ASSERT_TRUE(sim->BoardFile(25, name, stored)) << length;
        EXPECT_EQ(stored.bytes, payload) << length;

        // Replaces the file just downloaded with other bytes, so the upload cannot pass by
        // returning the earlier payload.
        sim->PutBoardFile(25, name, Pattern(length, 4));
        const std::string back = root + "/back.bin";
        EXPECT_EQ(toolbox.UCodeUploadFile(name.c_str(), back.c_str(), nullptr), 0) << length;
        EXPECT_EQ(ReadFile(back), Pattern(length, 4)) << length;
    }
}

TEST_F(TransferTest, BoardLengthsAreBounded)
{
    // A board that hands out nothing and never flags the last block ends the
    // upload instead of being asked forever; one that delivers more than the
    // room asked for is refused.
    struct Row {
        std::uint32_t length;
        std::uint8_t last;
        int result;
    } rows[] = {{0, 0, 1}, {1537, 0, 1}, {0, 1, 0}};
    board.Start();
    for (const Row& row : rows) {
        // Answers each upload request with the same made-up block. The row is captured by value
        // because the handler stays installed after the loop variable is gone.
        board.SetCommandHandler(6, [row](std::size_t, const std::vector<std::uint8_t>&) {
            Sim::Board::Reply reply;
            reply.data.assign(161, 0);
            // The length goes in low byte first: 1537 is 0x0601 and gives 0x01, then 0x06.
            reply.data[8] = static_cast<std::uint8_t>(row.length);
            reply.data[9] = static_cast<std::uint8_t>(row.length >> 8);
            reply.data[16] = 170; // the checksum of no bytes
            reply.data[156] = row.last;
            return reply;
        });
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        FILE* file = std::fopen((root + "/up.bin").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The third row shows that an empty block is fine when it is flagged as the last: the
        // upload ends with 0. The file stays open, and the caller closes it.
        EXPECT_EQ(toolbox.GenericFileUpload(file, 25, "/tmp/x", nullptr), row.result) << row.length;
        std::fclose(file);
    }

    // Boot packets hold 512 bytes at most: a longer one is refused unsent.
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const Bytes big(513, 1);
    // Taken before the three packet calls and compared after them, as none of them may post a
    // command.
    const std::size_t posted = board.PostedCommands().size();
    EXPECT_EQ(toolbox.DownloadUCodePacket(big.data(), 513, 1), -2);
    DOWNLOAD_FLEX_PARAMS packet{};
    packet.length = 513;
    EXPECT_EQ(toolbox.DownloadFPGAPacket(&packet, big.data()), -2);
    // An empty packet is a success that needs no command, unlike the oversized one.
    packet.length = 0;
    EXPECT_EQ(toolbox.DownloadFPGAPacket(&packet, big.data()), 0);
    EXPECT_EQ(board.PostedCommands().size(), posted);
}

} // namespace

}  // namespace BrzToolBoxTransferTestsCases
}  // namespace
