// The gigabit board channel and its downloader against the Sim's gigabit
// board.
#include "MailboxFixture.h"
#include "TestClock.h"

#include <BrzGbe.h>
#include <ParameterStore/Config.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeGbe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzGbeTestsCases {

namespace {

namespace fs = std::filesystem;
// Offset of the gigabit channel in the window. The offsets given to A() count from here: the
// database table at 860 lies at 0x3CE4 + 860 = 0x4040.
constexpr std::size_t Area = 0x3CE4;

// At namespace scope because the sleeper is a plain function and can capture nothing; SetUp
// empties it for the next test.
std::vector<unsigned> g_sleeps;
void RecordSleep(unsigned ms)
{
    g_sleeps.push_back(ms);
}

// Couples a real CBrzGbe to a simulated gigabit board that answers while the board runs. A test
// creates the downloader itself, since its configuration and files have to be in place first.
class GbeTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        // The peer is attached before the board starts, so that the channel object never talks to
        // a board with nobody to answer for it.
        microcode = std::make_unique<Sim::Microcode>(board);
        peer = Sim::GbePeer::Attach(*microcode);
        board.Start();
        gbe = std::make_unique<CBrzGbe>();
        auto& server = CSysLogServer::GetInstance();
        for (unsigned channel : {205u, 218u}) {
            // The old threshold is kept for TearDown: the log server is a single instance shared
            // with other tests.
            thresholds.emplace_back(channel, server.GetThreshold(channel));
            server.SetThreshold(channel, 3);
        }
        // Recording replaces the real waits, which come to 1.25 s for a full download.
        CBrzGbeDownloader::SetSleeper(RecordSleep);
        g_sleeps.clear();
        fs::create_directories(root + "/mnt/APPS/const/gbe");
    }
    void TearDown() override
    {
        CBrzGbeDownloader::SetSleeper(nullptr);
        for (auto& [channel, threshold] : thresholds)
            CSysLogServer::GetInstance().SetThreshold(channel, threshold);
        // The downloader goes first because it was given pointers to the channel and the
        // configuration; the board is stopped before the microcode that serves it is destroyed.
        downloader.reset();
        gbe.reset();
        board.Stop();
        microcode.reset();
        MailboxFixture::TearDown();
    }
    std::uint8_t* A(std::size_t offset) { return Window() + Area + offset; }
    // Queries until the command is over: at most 5 s.
    int Finish(std::uint32_t& cmd, std::uint32_t& status)
    {
        // On the deadline the result is still Busy, so a caller that expects 0 fails instead of
        // hanging.
        int result = CBrzGbe::Busy;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((result = gbe->GbeGetCommandStatus(&cmd, &status)) == CBrzGbe::Busy &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return result;
    }
    void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(root + path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> Image(std::size_t n, unsigned seed)
    {
        std::vector<std::uint8_t> bytes(n);
        // i * seed alone repeats every 256 bytes. Adding i >> 8 shifts each page, so with seed 3
        // byte 0 is 0 and byte 256 is 1, and a chunk sent from the wrong page shows up in the
        // comparison.
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * seed + (i >> 8));
        return bytes;
    }
    // Runs background passes until the downloader rests in 0 or 5: the states seen.
    std::vector<GBE_DOWNLOADER_STATE> Run(unsigned maxPasses = 200)
    {
        // The state before the first pass is the first entry, and repeats are folded into one. A
        // state both entered and left within one pass is not seen.
        std::vector<GBE_DOWNLOADER_STATE> seen(1);
        downloader->GetStateAndCompletion(&seen[0], nullptr);
        for (unsigned pass = 0; pass < maxPasses; ++pass) {
            downloader->BgTask();
            GBE_DOWNLOADER_STATE state;
            downloader->GetStateAndCompletion(&state, nullptr);
            if (seen.back() != state)
                seen.push_back(state);
            // A download starts from a resting state, so resting counts as the end only once
            // another state has been seen. If nothing changes, maxPasses ends the loop.
            if (seen.size() > 1 && (state == GBE_DOWNLOADER_IDLE || state == GBE_DOWNLOADER_FAILED))
                break;
        }
        return seen;
    }
    // Counts the lines of one channel that contain the text, so a test can also tell a message
    // logged twice from one logged once.
    static int Count(const std::vector<std::pair<unsigned, std::string>>& lines, unsigned channel,
                     const std::string& part)
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.first == channel && line.second.find(part) != std::string::npos;
        }));
    }
    std::unique_ptr<Sim::Microcode> microcode;
    std::shared_ptr<Sim::GbePeer> peer;
    std::unique_ptr<CBrzGbe> gbe;
    std::unique_ptr<CBrzGbeDownloader> downloader;
    CConfig config;
    std::vector<std::pair<unsigned, unsigned char>> thresholds;
};

TEST_F(GbeTest, BusyChannelRefusesAndTimesOutAfterItsFields)
{
    // The board leaves the command unanswered, so only the field countdown can end it.
    peer->NeverComplete(true);
    MicrocodeTest::DrainLog();
    std::uint32_t cmd = 0, status = 0;
    EXPECT_EQ(gbe->GbeGetCommandStatus(&cmd, &status), 0);
    // Before the first command the query itself succeeds and the status says that there is none.
    EXPECT_EQ(status, CBrzGbe::NoCommandYet);
    EXPECT_EQ(gbe->GbeSendCommand(2500, 3, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(gbe->GbeSendCommand(2500, 4, 0, nullptr, 0, nullptr), CBrzGbe::Busy);
    const auto lines = MicrocodeTest::DrainLog();
    // The refusal names both commands, 4 refused and 3 running, and goes to channels 218 and 205.
    // 0xE82 and 3714 are the same number.
    EXPECT_EQ(Count(lines, 218, "GbeSendCommand 4 Cmd 3 is running PweSts 0xE82 Rts 3714"), 1);
    EXPECT_EQ(Count(lines, 205, "GbeSendCommand 4 Cmd 3 is running PweSts 0xE82 Rts 3714"), 1);
    // One field short of the 2500 given to the command: it must still be running here, and the
    // next call ends it with status 3713.
    for (int field = 0; field < 2499; ++field)
        gbe->ProcessRTSendCmd();
    EXPECT_EQ(gbe->GbeGetCommandStatus(&cmd, &status), CBrzGbe::Busy);
    EXPECT_EQ(status, 0x80u); // the flags while running
    gbe->ProcessRTSendCmd();
    EXPECT_EQ(gbe->GbeGetCommandStatus(&cmd, &status), 0);
    EXPECT_EQ(cmd, 3u);
    EXPECT_EQ(status, 3713u);
    // The three upper flag bits have to be clear after a timeout, or the channel would go on
    // looking occupied.
    EXPECT_EQ(*A(16) & 0xE0, 0);
    EXPECT_EQ(Count(MicrocodeTest::DrainLog(), 205, "TIMEOUT !"), 1);
    EXPECT_EQ(gbe->GbeGetCommandStatus(nullptr, &status), CBrzGbe::BadArgument);
}

TEST_F(GbeTest, CompletionCopiesTheAnswerAndAStatusCanBeForced)
{
    peer->SetStatus(5, 0x21);
    std::uint8_t data[16], answer[16] = {};
    // Fills the data with 0x30 to 0x3F, which the board gives back as the answer.
    std::iota(data, data + 16, 0x30);
    ASSERT_EQ(gbe->GbeSendCommand(10, 5, 16, data, 16, answer), 0);
    std::uint32_t cmd = 0, status = 0;
    ASSERT_EQ(Finish(cmd, status), 0);
    EXPECT_EQ(cmd, 5u);
    EXPECT_EQ(status, 0x21u);
    EXPECT_TRUE(std::equal(data, data + 16, answer));
    EXPECT_EQ(peer->Commands(), (std::vector<std::uint8_t>{5}));

    // One byte past the 544 allowed in either direction. The data array holds 16 bytes, so the
    // length has to be refused before anything is copied.
    EXPECT_EQ(gbe->GbeSendCommand(10, 5, 545, data, 0, nullptr), CBrzGbe::BadArgument);
    EXPECT_EQ(gbe->GbeSendCommand(10, 5, 0, nullptr, 545, answer), CBrzGbe::BadArgument);

    peer->NeverComplete(true);
    ASSERT_EQ(gbe->GbeSendCommand(10, 2, 16, data, 0, nullptr), 0);
    MicrocodeTest::DrainLog();
    // Forcing a status ends the running command 2 under the number 9. The channel is free at once
    // and its 544 data bytes, offsets 20 to 563, are zeroed.
    EXPECT_EQ(gbe->GbeSetCommandStatus(9, 0x55), 0);
    EXPECT_EQ(Count(MicrocodeTest::DrainLog(), 218, "GbeSetCommandStatus to Cmd 2->9 PweSts 0xE82->0x55"), 1);
    EXPECT_FALSE(gbe->IsBusy());
    EXPECT_EQ(*A(16) & 0xE0, 0);
    EXPECT_TRUE(std::all_of(A(20), A(20) + 544, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(gbe->GbeGetCommandStatus(&cmd, &status), 0);
    EXPECT_EQ(cmd, 9u);
    EXPECT_EQ(status, 0x55u);
}

std::vector<std::uint8_t> Frame(char a, char b, std::uint16_t lengthField, std::size_t bytes)
{
    // The length field is set apart from the real size, so that frames with a wrong length can be
    // made. At least 10 bytes are needed, as offsets 8 and 9 are written.
    std::vector<std::uint8_t> frame(bytes, 0x5A);
    frame[0] = static_cast<std::uint8_t>(a);
    frame[1] = static_cast<std::uint8_t>(b);
    frame[8] = static_cast<std::uint8_t>(lengthField);
    frame[9] = static_cast<std::uint8_t>(lengthField >> 8);
    return frame;
}

TEST_F(GbeTest, RequestFrames)
{
    // "HB" frames hold their length low byte first, "BH" frames high byte first: 0x1400 stands for
    // 20 and 0x2C01 for 300. The size given back is the field as it stands, unswapped, while an
    // unknown tag leaves the caller's size alone.
    struct Row {
        const char* name;
        std::vector<std::uint8_t> frame;
        std::uint32_t room;
        int result;
        std::uint32_t size;   // as given back
        std::size_t copied;
    } rows[] = {
        {"HB", Frame('H', 'B', 20, 20), 64, 0, 20, 20},
        {"BH", Frame('B', 'H', 0x1400, 20), 64, 0, 0x1400, 20},
        {"short room", Frame('H', 'B', 40, 40), 10, CBrzGbe::BadArgument, 40, 10},
        {"unknown tag", Frame('X', 'Y', 20, 20), 64, CBrzGbe::BadArgument, 64, 0},
        {"too long", Frame('H', 'B', 300, 292), 400, CBrzGbe::BadArgument, 300, 0},
        {"too long swapped", Frame('B', 'H', 0x2C01, 292), 400, CBrzGbe::BadArgument, 0x2C01, 0},
    };
    for (const Row& row : rows) {
        std::uint8_t out[400];
        // The 0xEE fill shows where copying stopped: the byte just after the expected part must
        // still hold it. With room for 10 of 40 bytes, 10 are copied and 40 is given back, so the
        // caller learns what was needed.
        std::memset(out, 0xEE, sizeof out);
        std::uint32_t size = row.room;
        // This call must leave size alone too, because the next one takes the room from it.
        EXPECT_EQ(gbe->GbeGetRpcRequestFrame(&size, out), CBrzGbe::Busy) << row.name; // nothing waiting
        *A(564) = 0;
        ASSERT_TRUE(peer->PostRequest(row.frame)) << row.name;
        EXPECT_EQ(gbe->GbeGetRpcRequestFrame(&size, out), row.result) << row.name;
        EXPECT_EQ(size, row.size) << row.name;
        EXPECT_TRUE(std::equal(row.frame.begin(), row.frame.begin() + row.copied, out)) << row.name;
        EXPECT_EQ(out[row.copied], 0xEE) << row.name;
        // Holds for refused frames as well: bit 0x40 is cleared and 0x80 set, so a bad request
        // does not block the channel, but an answer is still owed.
        EXPECT_EQ(*A(564) & 0xC0, 0x80) << row.name; // answer owed, request taken
        // The board has its answer owed: clear it for the next row.
        *A(564) = 0;
        board.RespondOnce();
    }
}

TEST_F(GbeTest, AnswerFrames)
{
    std::uint32_t size = 64;
    std::uint8_t request[64];
    ASSERT_TRUE(peer->PostRequest(Frame('H', 'B', 12, 12)));
    // Taking a request is what makes an answer owed; without it a valid answer is turned down as
    // Busy.
    ASSERT_EQ(gbe->GbeGetRpcRequestFrame(&size, request), 0);
    auto answer = Frame('B', 'H', 24, 24);
    // The refusals from here on must leave the answer owed, since the valid frame further down
    // still has to go out. They cover a "BH" tag, a size of 23 against a field of 24, a size of
    // 293 with a matching field, and a size of 0.
    EXPECT_EQ(gbe->GbeSendRpcAnswerFrame(24, answer.data()), CBrzGbe::BadArgument);
    answer = Frame('H', 'B', 24, 24);
    EXPECT_EQ(gbe->GbeSendRpcAnswerFrame(23, answer.data()), CBrzGbe::BadArgument);
    auto big = Frame('H', 'B', 293, 293);
    EXPECT_EQ(gbe->GbeSendRpcAnswerFrame(293, big.data()), CBrzGbe::BadArgument);
    EXPECT_EQ(gbe->GbeSendRpcAnswerFrame(0, answer.data()), CBrzGbe::BadArgument);
    // A byte unlike the 0x5A fill, so the comparison at the end also proves that the frame's
    // contents arrived.
    answer[20] = 0x77;
    ASSERT_EQ(gbe->GbeSendRpcAnswerFrame(24, answer.data()), 0);
    EXPECT_EQ(*A(564) & 0x80, 0);
    EXPECT_EQ(gbe->GbeSendRpcAnswerFrame(24, answer.data()), CBrzGbe::Busy); // nothing owed
    // The board picks the answer up on its own time, so the test waits for it, about 5 s at most.
    for (int i = 0; i < 5000 && peer->Answers().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(peer->Answers().size(), 1u);
    EXPECT_EQ(peer->Answers()[0], answer);
}

TEST_F(GbeTest, BoardStateAndLinks)
{
    peer->SetValues(0x01020304, 0x0506, 0x0708090A, 0x0B0C, 0x0D0E, 0x0F10);
    // With flag bit 0 clear the link state is 2 whatever the type. With it set, type 1 turns value
    // 0 into 1 and 5 into 0, while type 2 turns 0, 1, 2 and 7 into 1, 4, 3 and 0.
    struct Row {
        std::uint8_t flags, type, value, state, flag;
    } rows[] = {
        {0x2, 1, 0, 2, 0}, // link information not valid
        {0x1, 0, 0, 2, 0}, {0x1, 1, 0, 1, 0}, {0x1, 1, 5, 0, 0}, {0x1, 2, 0, 1, 1},
        {0x1, 2, 1, 4, 1}, {0x1, 2, 2, 3, 1}, {0x1, 2, 7, 0, 1},
        {0x3, 3, 0, 0x99, 1}, // other types leave the state as it was
    };
    for (const Row& row : rows) {
        peer->SetBoardState(7, 8, 9, row.flags);
        peer->SetLink(1, row.type, row.value);
        BRZGBESTATE st;
        // The 0x99 fill makes a field that was not written recognisable, which is how the type 3
        // row shows that the state is left alone.
        std::memset(&st, 0x99, sizeof st);
        gbe->GetGbeState(&st);
        EXPECT_EQ(st.linkState[1], row.state) << int(row.flags) << " " << int(row.type) << " " << int(row.value);
        EXPECT_EQ(st.linkFlag[1], row.flag) << int(row.type);
        // Only bit 1 of the board's flags is passed on; bit 0 is used for the link state but does
        // not appear here.
        EXPECT_EQ(st.flags, row.flags & 2);
        EXPECT_EQ(st.state[2], 9);
        // The unary plus hands EXPECT_EQ a value, so no reference is bound to the field inside the
        // structure.
        EXPECT_EQ(+st.valueA, 0x01020304u);
        EXPECT_EQ(+st.valueB, 0x0506);
        EXPECT_EQ(+st.valueC, 0x0708090Au);
        EXPECT_EQ(+st.valueD, 0x0B0C);
        EXPECT_EQ(+st.valueE, 0x0D0E);
        EXPECT_EQ(+st.valueF, 0x0F10);
    }
}

TEST_F(GbeTest, DatabaseStatesWithinTheirTable)
{
    GBEDBOPERATIONSTATE s{1, 2, 3};
    gbe->GbeSetDbOperationState(25, &s);
    ASSERT_NE(gbe->GbeGetDbOperationState(25), nullptr);
    EXPECT_EQ(gbe->GbeGetDbOperationState(25)->f8, 3u);
    // The pointer leads into the window itself, so a caller reads the shared entry and not a copy.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(gbe->GbeGetDbOperationState(0)), Window() + 0x4040);
    EXPECT_EQ(gbe->GbeGetDbOperationState(26), nullptr);
    // The 16 bytes behind the last of the 26 entries, at 860 + 26 * 12 = 1172, where a write to
    // index 26 would land.
    const std::vector<std::uint8_t> after(A(860 + 26 * 12), A(860 + 26 * 12) + 16);
    gbe->GbeSetDbOperationState(26, &s);
    gbe->GbeSetDbOperationState(0, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(A(860 + 26 * 12), A(860 + 26 * 12) + 16), after);
}

TEST_F(GbeTest, PciAccessToTheBoardMemory)
{
    downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
    std::vector<std::uint8_t> data = Image(532, 3);
    // 532 bytes is the most one access carries; 533 is refused below with 3712.
    EXPECT_EQ(downloader->GbePciWrite(0xF8100, data.data(), 532), 0u);
    EXPECT_EQ(peer->Memory(0xF8100, 532), data);
    std::vector<std::uint8_t> back(532);
    EXPECT_EQ(downloader->GbePciRead(0xF8100, back.data(), 532), 0u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(downloader->GbePciWrite(0xF8100, data.data(), 533), 3712u);
    EXPECT_EQ(downloader->GbePciRead(0x100, back.data(), 4), 1u); // outside the board's memory

    // No real-time thread counts the fields: the wait ends on the wall clock.
    peer->NeverComplete(true);
    // The clock moves a second at a step, so the wait runs out without real delay. It gives the
    // same status, 3713, as a command whose fields ran out, and leaves the channel free.
    MicrocodeTest::SteppingTicks ticks(1000000);
    EXPECT_EQ(downloader->GbePciRead(0xF8100, back.data(), 4), 3713u);
    EXPECT_FALSE(gbe->IsBusy());
}

TEST_F(GbeTest, FullDownloadSendsTheImagesTheBoardChecks)
{
    // Images go out in chunks of 512 bytes: kind 1 for the first, 0 between, 2 for the last, and 2
    // alone for a single chunk. 1125 bytes make 512 + 512 + 101, the last padded to 104. Padding
    // is added even to a multiple of four: 512 goes out as 516.
    struct Row {
        bool header;
        int variant; // parameter 35; -1 left as it is
        std::uint32_t parameter;
        std::size_t fpgaSize;
        std::size_t sent; // with the padding of the last chunk
        std::vector<std::uint8_t> kinds;
    } rows[] = {
        {false, -1, 8, 1125, 1128, {1, 0, 2}},
        {true, 1, 5, 101, 104, {2}},
        {false, 0, 8, 100, 104, {2}},
        {true, 0, 8, 103, 108, {2}},
        {false, 1, 8, 512, 516, {2}},
        {false, 0, 8, 612, 616, {1, 2}},
    };
    const auto microcode = Image(1300, 7);
    WriteFile("/mnt/APPS/const/gbe/brzx_gbe.bin", microcode);
    // The image number appears in the file name as two hexadecimal digits: 0x2A selects
    // gbe_2a.rbf.
    ASSERT_EQ(config.Set(CONFIGPARAM(42), 0x2A), 0u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fpgaSize);
        // The row with -1 must come first: the store lives through the loop, so after any other
        // row parameter 35 would no longer be unset.
        if (row.variant >= 0) {
            ASSERT_EQ(config.Set(CONFIGPARAM(35), static_cast<unsigned>(row.variant)), 0u);
        }
        const auto fpga = Image(row.fpgaSize, 11);
        std::vector<std::uint8_t> file;
        if (row.header) {
            // A file that begins with this tag has 128 bytes in front of the image. They must be
            // neither sent nor counted in the total.
            file.assign(128, 0);
            std::memcpy(file.data(), "QRV TAG ", 8);
        }
        file.insert(file.end(), fpga.begin(), fpga.end());
        // Both names are removed, so choosing the wrong variant fails to open a file instead of
        // finding one from an earlier row.
        fs::remove(root + "/mnt/APPS/const/gbe/gbe_2a.rbf");
        fs::remove(root + "/mnt/APPS/const/gbe/gbe_2as.rbf");
        WriteFile(row.variant == 1 ? "/mnt/APPS/const/gbe/gbe_2as.rbf" : "/mnt/APPS/const/gbe/gbe_2a.rbf", file);

        downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
        // The peer counts resets over all rows, hence the comparison with a starting value; the
        // downloader is new in each row and counts from 0.
        const unsigned resets = peer->Resets();
        downloader->ResetAndDownloadGbe(row.parameter);
        EXPECT_EQ(Run(), (std::vector<GBE_DOWNLOADER_STATE>{GBE_DOWNLOADER_IDLE, GBE_DOWNLOADER_RESETTING,
                                                            GBE_DOWNLOADER_UCODE, GBE_DOWNLOADER_FPGA,
                                                            GBE_DOWNLOADER_STARTING, GBE_DOWNLOADER_IDLE}));
        EXPECT_EQ(downloader->GetResetCount(), 1u);
        EXPECT_EQ(peer->Resets(), resets + 1);
        EXPECT_EQ(peer->MicrocodeImage(), microcode);
        EXPECT_TRUE(peer->MicrocodeComplete());
        EXPECT_EQ(peer->CommandLine(), "/" + std::to_string(row.parameter));
        const auto sent = peer->Fpga();
        // Stops here on a wrong size, because the comparisons below step through the sent bytes by
        // the size of the image.
        ASSERT_EQ(sent.size(), row.sent);
        EXPECT_TRUE(std::equal(fpga.begin(), fpga.end(), sent.begin()));
        EXPECT_TRUE(std::all_of(sent.begin() + row.fpgaSize, sent.end(), [](std::uint8_t b) { return b == 0; }));
        // The board is told the true size, without the padding.
        EXPECT_EQ(peer->FpgaTotal(), row.fpgaSize);
        EXPECT_EQ(peer->FpgaKinds(), row.kinds);
        EXPECT_TRUE(peer->FpgaComplete());
        std::uint32_t percent = 0;
        downloader->GetStateAndCompletion(nullptr, &percent);
        EXPECT_EQ(percent, 100u);
    }
    // Two waits for each download, 12 over the six rows: 1000 ms, then 250 ms.
    EXPECT_EQ(g_sleeps.size(), 2u * std::size(rows));
    EXPECT_EQ(g_sleeps[0], 1000u);
    EXPECT_EQ(g_sleeps[1], 250u);
}

TEST_F(GbeTest, CompletionFollowsTheFilePosition)
{
    WriteFile("/mnt/APPS/const/gbe/brzx_gbe.bin", Image(10, 1));
    WriteFile("/mnt/APPS/const/gbe/gbe_00.rbf", Image(4096, 5));
    // Without a store the image number is 0, hence the name gbe_00.rbf.
    downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), nullptr); // no store: image 0
    downloader->ResetAndDownloadGbe(8);
    GBE_DOWNLOADER_STATE state = GBE_DOWNLOADER_IDLE;
    for (int pass = 0; pass < 20 && state != GBE_DOWNLOADER_FPGA; ++pass) {
        downloader->BgTask();
        downloader->GetStateAndCompletion(&state, nullptr);
    }
    ASSERT_EQ(state, GBE_DOWNLOADER_FPGA);
    downloader->BgTask(); // opens the image
    downloader->BgTask();
    downloader->BgTask(); // two chunks sent: 1,024 of 4,096
    // A value that is not expected, so a call that wrote nothing would be noticed.
    std::uint32_t percent = 99;
    downloader->GetStateAndCompletion(&state, &percent);
    EXPECT_EQ(percent, 25u);

    WriteFile("/mnt/APPS/const/gbe/gbe_00.rbf", {});
    downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), nullptr);
    downloader->ResetAndDownloadGbe(8);
    for (int pass = 0; pass < 20 && state != GBE_DOWNLOADER_FPGA; ++pass) {
        downloader->BgTask();
        downloader->GetStateAndCompletion(&state, nullptr);
    }
    state = GBE_DOWNLOADER_IDLE;
    for (int pass = 0; pass < 20 && state != GBE_DOWNLOADER_FPGA; ++pass) {
        downloader->BgTask();
        downloader->GetStateAndCompletion(&state, nullptr);
    }
    // With a total of 0 there is nothing to divide by, and the completion has to come out as 0.
    downloader->BgTask(); // the empty image is open: a total of 0
    percent = 99;
    downloader->GetStateAndCompletion(&state, &percent);
    EXPECT_EQ(percent, 0u);
}

TEST_F(GbeTest, EachFailureEndsInStateFiveAndANewRequestStartsOver)
{
    // The scripts make the download fail at successive steps: the reset, the microcode file, its
    // sum, the command line, the FPGA chunk, the FPGA file and the start. Image 164 fails because
    // it uses GBE.RBF, which this test does not write.
    struct Row {
        const char* name;
        std::function<void()> script;
    } rows[] = {
        {"reset refused", [&] { peer->SetStatus(6, 1); }},
        {"missing microcode", [&] { fs::remove(root + "/mnt/APPS/const/gbe/brzx_gbe.bin"); }},
        {"bad sum", [&] { peer->FailBoardCommand(4, 1); }},
        {"command line refused", [&] { peer->FailBoardCommand(20, 2); }},
        {"bad fpga chunk", [&] { peer->FailBoardCommand(5, 3); }},
        {"missing fpga", [&] { fs::remove(root + "/mnt/APPS/const/gbe/gbe_2a.rbf"); }},
        {"legacy fpga path", [&] { ASSERT_EQ(config.Set(CONFIGPARAM(42), 164), 0u); }},
        {"start refused", [&] { peer->SetStatus(7, 2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile("/mnt/APPS/const/gbe/brzx_gbe.bin", Image(600, 3));
        WriteFile("/mnt/APPS/const/gbe/gbe_2a.rbf", Image(700, 9));
        ASSERT_EQ(config.Set(CONFIGPARAM(42), 0x2A), 0u);
        ASSERT_EQ(config.Set(CONFIGPARAM(35), 0u), 0u);
        // Files, parameters and scripted answers are restored before the row's script runs, so
        // that it is the only cause of the failure.
        peer->SetStatus(6, 0);
        peer->SetStatus(7, 0);
        for (std::uint8_t cmd : {4, 5, 20})
            peer->FailBoardCommand(cmd, 0);
        row.script();
        downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
        downloader->ResetAndDownloadGbe(8);
        const auto seen = Run();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), GBE_DOWNLOADER_FAILED);
        // A reset is counted only when the whole download succeeds: even the refused start, the
        // last step, leaves the count at 0.
        EXPECT_EQ(downloader->GetResetCount(), 0u);
        downloader->BgTask();
        GBE_DOWNLOADER_STATE state;
        std::uint32_t percent = 0;
        downloader->GetStateAndCompletion(&state, &percent);
        EXPECT_EQ(state, GBE_DOWNLOADER_FAILED); // no request: it stays
        // The completion reads 100 after a failure as well, so it takes the state to tell success
        // from failure.
        EXPECT_EQ(percent, 100u);
        downloader->ResetAndDownloadGbe(8);
        downloader->BgTask();
        downloader->GetStateAndCompletion(&state, nullptr);
        EXPECT_EQ(state, GBE_DOWNLOADER_RESETTING);
    }
}

// The boards numbered 164 and 161 take the one image "GBE.RBF" of the
// folder the other images are in; without it the download fails, logged.
TEST_F(GbeTest, ImagesOf164And161ComeFromTheGigabitFolder)
{
    const auto microcode = Image(300, 2);
    WriteFile("/mnt/APPS/const/gbe/brzx_gbe.bin", microcode);
    for (unsigned image : {164u, 161u}) {
        SCOPED_TRACE(image);
        ASSERT_EQ(config.Set(CONFIGPARAM(42), image), 0u);
        // The sizes differ, 864 and 861 bytes, so the image sent for the first board cannot pass
        // for the second.
        const auto fpga = Image(700 + image, 5);
        WriteFile("/mnt/APPS/const/gbe/GBE.RBF", fpga);
        downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
        downloader->ResetAndDownloadGbe(8);
        EXPECT_EQ(Run().back(), GBE_DOWNLOADER_IDLE);
        const auto sent = peer->Fpga();
        // The padding makes the sent data longer than the image. The check comes first because
        // std::equal would otherwise read past the end of a shorter one.
        ASSERT_GE(sent.size(), fpga.size());
        EXPECT_TRUE(std::equal(fpga.begin(), fpga.end(), sent.begin()));
        EXPECT_EQ(peer->FpgaTotal(), fpga.size());
        EXPECT_TRUE(peer->FpgaComplete());
    }

    fs::remove(root + "/mnt/APPS/const/gbe/GBE.RBF");
    MicrocodeTest::DrainLog();
    downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
    downloader->ResetAndDownloadGbe(8);
    // Parameter 42 still holds 161 from the last row, so this download looks for the file just
    // removed.
    EXPECT_EQ(Run().back(), GBE_DOWNLOADER_FAILED);
    const std::string line = "GbeDownloader cannot open " + root + "/mnt/APPS/const/gbe/GBE.RBF";
    EXPECT_EQ(Count(MicrocodeTest::DrainLog(), CBrzGbe::Channel, line), 1);
}

TEST_F(GbeTest, SilentBoardFailsTheResetAfterFiveSeconds)
{
    downloader = std::make_unique<CBrzGbeDownloader>(gbe.get(), &config);
    peer->NeverComplete(true);
    // At 100,000 microseconds a step, five seconds take about 50 steps, so the timeout comes
    // without a real wait.
    MicrocodeTest::SteppingTicks ticks(100000);
    downloader->ResetAndDownloadGbe(8);
    EXPECT_EQ(Run().back(), GBE_DOWNLOADER_FAILED);
    // The reset is still posted: a new request waits for the channel.
    downloader->ResetAndDownloadGbe(8);
    downloader->BgTask();
    downloader->BgTask();
    GBE_DOWNLOADER_STATE state;
    downloader->GetStateAndCompletion(&state, nullptr);
    // The new request must neither be dropped nor fail at once while the earlier command occupies
    // the channel.
    EXPECT_EQ(state, GBE_DOWNLOADER_RESETTING);
}

} // namespace

}  // namespace BrzGbeTestsCases
}  // namespace
