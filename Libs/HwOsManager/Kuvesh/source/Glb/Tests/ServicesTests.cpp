// The hub's services: lo-res frames and codec-module information from the
// main board, the gigabit pass-through, the control PC's facts, the "snmp"
// configuration word, the command timing log and the statistics resets.
#include "ProbeHub.h"

#include <BrzBase.h>
#include <BrzGbe.h>
#include <BrzGlb.h>
#include <Core/System/Os/Processes/SharedMemory.h>
#include <Core/System/Os/RootedPath.h>
#include <Monitoring.h>
#include <MorbHooks.h>
#include <MorbServer.h>
#include <Sim/PeerBoards/DataExchangeBoard.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ServicesTestsCases {

using namespace std::chrono_literals;
using HubTest::ProbeFixture;
using HubTest::ProbeHub;

namespace {

using Bytes = std::vector<unsigned char>;

// Byte i is i * 13 + seed modulo 256, so Pattern(3, 1) gives 1, 14, 27. Small different seeds give
// different bytes at every index, which lets a comparison tell one frame from another at byte 0.
Bytes Pattern(std::size_t n, unsigned seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 13 + seed);
    return b;
}

// Creates the missing parent folders first, since ofstream makes none, and replaces what the file
// held. The stream is a temporary, closed at the end of its statement, so the text can be read
// back as soon as the call returns.
void WriteRooted(const char* path, const std::string& text)
{
    const std::filesystem::path file = Jvx::Os::RootedPath(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error, so callers notice it only
// through their checks on the content.
std::string ReadRooted(const char* path)
{
    std::ifstream in(Jvx::Os::RootedPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class HubServices : public ProbeFixture {};

// A frame is kept when the recorder is below 12, the header has at least 12 bytes, and the size it
// states is at most 204,800 and no more than the payload received. Each case uses its own
// recorder, so a frame stored by one case cannot answer for another.
TEST_F(HubServices, LoResFrameMessagesAreStoredOnlyWhenWhole)
{
    ProbeHub& h = BuildProbe();
    // One byte more than the largest frame a slot takes, so that the 204,801-byte case has real
    // bytes behind its whole length.
    const Bytes frame = Pattern(204801, 1);
    struct Case {
        const char* what;
        std::uint32_t recorder, id, size;
        // The payload and header lengths as told to the hub, apart from the size written inside
        // the header. In "a longer header is fine" 9 bytes arrive but the header states 5, and 5
        // is the size given back.
        unsigned length, headerLength;
        bool stored;
    } const cases[] = {
        {"recorder 0", 0, 0x10, 100, 100, 12, true},
        {"recorder 11, a whole slot", 11, 0x11, 204800, 204800, 12, true},
        {"a longer header is fine", 3, 0x12, 5, 9, 16, true},
        {"recorder 12", 12, 0x13, 100, 100, 12, false},
        {"204,801 bytes", 4, 0x14, 204801, 204801, 12, false},
        {"size beyond the payload", 5, 0x15, 101, 100, 12, false},
        {"short header", 6, 0x16, 100, 100, 11, false},
    };
    for (const Case& c : cases) {
        auto header = HubTest::FrameHeader(c.recorder, c.id, c.size);
        Bytes longHeader(header.begin(), header.end());
        // Never shorter than 12 bytes, even for the case that announces 11: there only the
        // announced length is short, not the buffer. Added bytes are 0xEE.
        longHeader.resize(std::max<unsigned>(c.headerLength, 12), 0xEE);
        h.OnLoResFrameReceived(const_cast<unsigned char*>(frame.data()), c.length, longHeader.data(), c.headerLength);
        // Non-zero start values, here and in the pointer below, so that the zeros and the null
        // expected after a refusal must have been written by the call.
        unsigned id = 1, size = 1;
        unsigned char* data = reinterpret_cast<unsigned char*>(1);
        const bool got = h.GetLastLoResFrame(c.recorder, id, size, data);
        EXPECT_EQ(got, c.stored) << c.what;
        if (got) {
            EXPECT_EQ(id, c.id) << c.what;
            EXPECT_EQ(size, c.size) << c.what;
            EXPECT_EQ(std::memcmp(data, frame.data(), c.size), 0) << c.what;
            // Only a successful take holds the slot, so only that one is given back.
            h.ReleaseLastLoResFrame(c.recorder);
        } else {
            EXPECT_EQ(id, 0u) << c.what;
            EXPECT_EQ(size, 0u) << c.what;
            EXPECT_EQ(data, nullptr) << c.what;
        }
    }
    h.ReleaseLastLoResFrame(12); // ignored
}

// Taking a frame holds its slot until it is released. A frame that arrives meanwhile is lost, not
// queued: after the release the reader gets frame 3, never frame 2.
TEST_F(HubServices, AFrameForATakenSlotIsDroppedAndTheNextOneStored)
{
    ProbeHub& h = BuildProbe();
    const Bytes first = Pattern(1000, 1), second = Pattern(2000, 2), third = Pattern(3000, 3);
    // Everything goes to recorder 7, with the header's size equal to the payload, so a taken slot
    // is the only reason left for a frame not to be stored.
    auto put = [&](std::uint32_t id, const Bytes& b) {
        auto header = HubTest::FrameHeader(7, id, static_cast<std::uint32_t>(b.size()));
        h.OnLoResFrameReceived(const_cast<unsigned char*>(b.data()), static_cast<unsigned>(b.size()), header.data(), 12);
    };
    put(1, first);
    unsigned id = 0, size = 0;
    unsigned char* data = nullptr;
    ASSERT_TRUE(h.GetLastLoResFrame(7, id, size, data));
    put(2, second); // the reader holds the slot: dropped
    EXPECT_EQ(id, 1u);
    // The reader's bytes must still be the first frame. Had the second been written over them,
    // byte 0 would already differ: 2 instead of 1.
    EXPECT_EQ(std::memcmp(data, first.data(), first.size()), 0);
    // Taken twice is refused; the reader's hold stays.
    unsigned id2 = 0, size2 = 0;
    unsigned char* data2 = nullptr;
    EXPECT_FALSE(h.GetLastLoResFrame(7, id2, size2, data2));
    // Without this release the third frame would be dropped like the second.
    h.ReleaseLastLoResFrame(7);
    put(3, third);
    ASSERT_TRUE(h.GetLastLoResFrame(7, id, size, data));
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(size, 3000u);
    EXPECT_EQ(std::memcmp(data, third.data(), third.size()), 0);
    h.ReleaseLastLoResFrame(7);
}

TEST_F(HubServices, ARecorderThatNeverReceivedAFrameGivesNothing)
{
    ProbeHub& h = BuildProbe();
    // 0 and 11 are the first and last valid recorders, still without a frame; 12 and 0xFFFFFFFF
    // lie past the end. All four must give the same answer.
    for (unsigned recorder : {0u, 11u, 12u, 0xFFFFFFFFu}) {
        unsigned id = 9, size = 9;
        unsigned char* data = reinterpret_cast<unsigned char*>(9);
        EXPECT_FALSE(h.GetLastLoResFrame(recorder, id, size, data)) << recorder;
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(data, nullptr);
    }
    // Not taken by the failed attempt: a frame still arrives.
    const Bytes b = Pattern(10, 0);
    auto header = HubTest::FrameHeader(0, 5, 10);
    h.OnLoResFrameReceived(const_cast<unsigned char*>(b.data()), 10, header.data(), 12);
    unsigned id = 0, size = 0;
    unsigned char* data = nullptr;
    EXPECT_TRUE(h.GetLastLoResFrame(0, id, size, data));
    h.ReleaseLastLoResFrame(0);
}

TEST_F(HubServices, CodecInformationIsTakenOnlyFromExactly512Bytes)
{
    ProbeHub& h = BuildProbe();
    // One byte more than a whole block, so the call that announces 513 bytes stays inside the
    // buffer.
    Bytes block(513);
    // Word k holds 0x10203040 + k, most significant byte first: the shift is 24 for b = 0 and 0
    // for b = 3, so the block starts 10 20 30 40.
    for (unsigned k = 0; k < 128; ++k)
        for (unsigned b = 0; b < 4; ++b)
            block[4 * k + b] = static_cast<unsigned char>((0x10203040u + k) >> (24 - 8 * b));
    // Both wrong lengths come before the right one, while the stored information is still all
    // zero; anything taken from them would show in the check below.
    h.OnGv4InfoReceived(block.data(), 511, nullptr, 0);
    h.OnGv4InfoReceived(block.data(), 513, nullptr, 0);
    const GLB_GV4_INFO none = h.GetGv4Info();
    for (unsigned w = 0; w < 4; ++w)
        for (unsigned r = 0; r < 32; ++r)
            ASSERT_EQ(none.Word_U32[w][r], 0u);
    h.OnGv4InfoReceived(block.data(), 512, nullptr, 0);
    // The words come back as host integers, regrouped by word. Word 5 of the block is word 1 of
    // record 1 (4 * 1 + 1), so Word_U32[1][1] must be 0x10203045.
    const GLB_GV4_INFO info = h.GetGv4Info();
    // Word j of record i goes to array j, element i.
    for (unsigned r = 0; r < 32; ++r)
        for (unsigned w = 0; w < 4; ++w)
            ASSERT_EQ(info.Word_U32[w][r], 0x10203040u + 4 * r + w) << r << "," << w;
}

// The main board sends its codec information while the hub is being built:
// the first message may arrive as soon as the exchange is started. The state
// it lands in is reset before the exchange starts, so nothing wipes it (the
// thread checker sees the reset ordered before the exchange's thread), and
// the hub holds the board's information.
TEST_F(HubServices, CodecInformationSentWhileTheHubStartsIsKept)
{
    // A port of the hub's address that the exchange will bind, known before.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = ::inet_addr(BoardAddress(1).c_str());
    // The port in the address is still 0, so the system picks a free one, and getsockname reads
    // back which. The socket is closed afterwards, or the exchange could not bind the same port.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length), 0);
    ::close(probe);
    const unsigned port = ntohs(at.sin_port);
    // Set before the hub is built, because the exchange takes its port while the hub starts.
    CGlb::ProcessSettings().UdpLocalPort = port;

    Sim::PeerBoards::DataExchangeBoard board;
    ASSERT_TRUE(board.Start(BoardAddress(6).c_str(), 60100, BoardAddress(1).c_str(), port));
    std::array<std::uint32_t, 128> words{};
    words[0] = 0xC1;
    // Word 127 is word 3 of record 31 (4 * 31 + 3), the last of the block. Checking it together
    // with word 0 shows that both ends arrived.
    words[127] = 0xD2;
    board.SetCodecInfo(words);
    // The sending is under way before the hub exists. Datagrams sent before the exchange has bound
    // its port are lost, so the board repeats them every millisecond to have one ready when the
    // port opens.
    board.SendCodecInfoEvery(1ms);
    ProbeHub& h = BuildProbe();
    ASSERT_NE(h.UdpExchange(), nullptr);
    bool arrived = false;
    // Waits at most about 5 s, 500 tries of 10 ms, and stops as soon as both marked words are
    // there.
    for (int i = 0; i < 500 && !arrived; ++i) {
        const GLB_GV4_INFO info = h.GetGv4Info();
        arrived = info.Word_U32[0][0] == 0xC1 && info.Word_U32[3][31] == 0xD2;
        if (!arrived)
            std::this_thread::sleep_for(10ms);
    }
    board.StopCodecInfo();
    EXPECT_TRUE(arrived);
    // Tells a hub that lost the information from a board that never sent any.
    EXPECT_GT(board.CodecInfoSent(), 0u);
}

TEST_F(HubServices, FramesAndCodecInformationComeFromTheMainBoardOverTheExchange)
{
    // The main board at .6:60100 of the test's board network, the hub at .1.
    ProbeHub& h = BuildProbe();
    ASSERT_NE(h.UdpExchange(), nullptr);
    Sim::PeerBoards::DataExchangeBoard board;
    // Here the hub is built first, so the board can ask the running exchange for its port.
    ASSERT_TRUE(board.Start(BoardAddress(6).c_str(), 60100, BoardAddress(1).c_str(), h.UdpExchange()->GetLocalPort()));
    board.ServeFrames();
    const Bytes frame = Pattern(204800, 5);
    board.SetFrame(2, 0xCAFE, frame);
    // The board has a frame for recorder 3 too, so its absence at the hub later comes from the
    // request, not from an empty board.
    board.SetFrame(3, 0xBEEF, Pattern(10, 6));

    // The request is a bit mask, bit r for recorder r: 1 << 2 is 4, the value the board must
    // report having received.
    EXPECT_EQ(h.RequestLastLoResFrame(1u << 2), 1);
    ASSERT_TRUE(board.WaitForFrameRequests(1, 5s));
    EXPECT_EQ(board.FrameRequests().at(0), 4u);
    unsigned id = 0, size = 0;
    unsigned char* data = nullptr;
    bool got = false;
    // The request does not wait for the frame, so the slot is polled for up to about 5 s. The
    // successful try also takes the slot, which stays held through the comparison below.
    for (int i = 0; i < 500 && !got; ++i) {
        got = h.GetLastLoResFrame(2, id, size, data);
        if (!got)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(id, 0xCAFEu);
    // An ASSERT, since the comparison that follows reads this many bytes from both buffers.
    ASSERT_EQ(size, 204800u);
    EXPECT_EQ(std::memcmp(data, frame.data(), size), 0);
    h.ReleaseLastLoResFrame(2);
    // Recorder 3 was not asked for.
    EXPECT_FALSE(h.GetLastLoResFrame(3, id, size, data));

    std::array<std::uint32_t, 128> words{};
    words[0] = 0xA1;   // record 0, word 0
    words[127] = 0xB2; // record 31, word 3
    board.SetCodecInfo(words);
    ASSERT_TRUE(board.SendCodecInfo());
    bool arrived = false;
    for (int i = 0; i < 500 && !arrived; ++i) {
        const GLB_GV4_INFO info = h.GetGv4Info();
        arrived = info.Word_U32[0][0] == 0xA1 && info.Word_U32[3][31] == 0xB2;
        if (!arrived)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(arrived);
}

TEST_F(HubServices, TheThumbnailCallbackLogsEachWholeFrame)
{
    ProbeHub& h = BuildProbe();
    CSysLogServer& server = CSysLogServer::GetInstance();
    // The threshold belongs to the one log server of the process and would outlast this test. It
    // is put back before the first ASSERT that could end the test early.
    const unsigned char threshold = server.GetThreshold(100);
    server.SetThreshold(100, 3);
    unsigned char byte = 0;
    // The result is dropped on purpose: lines logged on channel 100 before this point must not
    // count among those checked below.
    Logged(100);
    // Only one byte stands behind the pointer although 1234 are announced, so the call depends on
    // the callback logging the size without reading the data. The id is logged in hexadecimal,
    // 0x2A as "2A", the size in decimal.
    EXPECT_EQ(h.TranscodeThumbnail(4, 0x2A, 1234, &byte), 0);
    h.TranscodeThumbnail(4, 0x2B, 0, &byte);    // empty
    h.TranscodeThumbnail(4, 0x2C, 10, nullptr); // no data
    h.TranscodeThumbnail(12, 0x2D, 10, &byte);  // no such recorder
    const auto lines = Logged(100);
    server.SetThreshold(100, threshold);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "<4>Received LoRes frame 2A (1234 bytes)");
    EXPECT_TRUE(h.RegisterCallback([](unsigned, unsigned, unsigned, unsigned char*) {}));
}

// The expected fields fit a whole division by 20 ms for standard 0 and by 16 ms for 1 and 2, with
// a minimum of one: 100 / 20 = 5, 100 / 16 = 6, 1000 / 16 = 62, while 10 / 20 = 0 becomes 1.
TEST_F(HubServices, GigabitCommandTimeLimitsBecomeFields)
{
    struct Case {
        unsigned standard, ms, fields;
    } const cases[] = {{0, 100, 5}, {1, 100, 6}, {0, 10, 1}, {1, 10, 1}, {0, 0, 1}, {2, 1000, 62}};
    for (const Case& c : cases) {
        HubTest::ServerChoice choice;
        choice.values = {{CFG_PARAM_VIDEO_STANDARD, c.standard}};
        // The video standard is part of the configuration, so each case makes its own before it
        // builds a hub.
        MakeConfig(choice);
        ProbeHub& h = BuildProbe();
        ASSERT_NE(h.BrzGbe(), nullptr);
        ASSERT_EQ(h.GbeSendCommand(c.ms, 3, 0, nullptr, 0, nullptr), 0) << c.standard << " " << c.ms;
        EXPECT_EQ(h.BrzGbe()->WaitFields(), c.fields) << c.standard << " " << c.ms;
        h.BrzGbe()->ForceTimeout();
        // The hub goes before the next case changes the configuration. The reference h is dead
        // from here on.
        hub.reset();
    }
}

TEST_F(HubServices, GigabitCallsAreRefusedOnBadArguments)
{
    ProbeHub& h = BuildProbe();
    unsigned char frame[128] = {};
    // The size starts one below the smallest accepted, 64.
    unsigned a = 0, b = 0, size = 63;
    EXPECT_EQ(h.GbeSendCommand(100, 10, 0, nullptr, 0, nullptr), CGlb::GbeRefused);
    EXPECT_EQ(h.GbeSendCommand(100, 1, 4, nullptr, 0, nullptr), CGlb::GbeRefused);
    EXPECT_EQ(h.GbeGetAsyncCommandStatus(nullptr, &b), CGlb::GbeRefused);
    EXPECT_EQ(h.GbeGetAsyncCommandStatus(&a, nullptr), CGlb::GbeRefused);
    EXPECT_EQ(h.GbeGetRpcRequestFrame(&size, frame), CGlb::GbeRefused); // below 64
    EXPECT_EQ(h.GbeGetRpcRequestFrame(nullptr, frame), CGlb::GbeRefused);
    // Now a valid size, so that the null frame is the only reason left to refuse.
    size = 64;
    EXPECT_EQ(h.GbeGetRpcRequestFrame(&size, nullptr), CGlb::GbeRefused);
    // The buffer has 128 bytes, so it is the length argument of 65 that is refused, not a read
    // past the end.
    EXPECT_EQ(h.GbeSendRpcAnswerFrame(65, frame), CGlb::GbeRefused);
    EXPECT_EQ(h.GbeSendRpcAnswerFrame(10, nullptr), CGlb::GbeRefused);
    // The counterpart of the refusals: with both pointers given, the status may be anything except
    // refused.
    EXPECT_NE(h.GbeGetAsyncCommandStatus(&a, &b), CGlb::GbeRefused);
}

TEST_F(HubServices, RecordPoolsAndBitratesPassThroughTheGlobalModule)
{
    ProbeHub& h = BuildProbe();
    ASSERT_NE(h.BrzGlb(), nullptr);
    // Points at the module's own structure: what is written through it here must show in the copy
    // the hub hands out.
    UCODE_API_RECORD_POOLS_INFOS* live = h.BrzGlb()->RecordPoolsInfosGet();
    live->f0.f0 = 0x1234;
    live->f104[663] = 0x56;
    UCODE_API_RECORD_POOLS_INFOS copy{};
    h.GetRecordPoolsInfos(&copy);
    // Compares the whole structure byte for byte, any padding included, not only the two fields
    // set above.
    EXPECT_EQ(std::memcmp(&copy, live, sizeof copy), 0);
    // A null destination must simply be ignored; returning is all that is checked.
    h.GetRecordPoolsInfos(nullptr);

    h.TheoreticalBitrateSet(900u);
    // The form with two arguments must leave slot 0 at the 900 set by the line above.
    h.TheoreticalBitrateSet(4u, 50u);
    EXPECT_EQ(h.BrzGlb()->TheoreticalBitrate(0), 900u);
    h.TheoreticalBitratesReset();
    for (unsigned slot = 0; slot < cBrzGlb::BitrateSlots; ++slot)
        EXPECT_EQ(h.BrzGlb()->TheoreticalBitrate(slot), 0u) << slot;
}

// The memory figure is ExtendedMemory / 1024 + 1: 2097152 gives 2049, 4096 gives 5, and no usable
// value gives 1. The clock drops its fraction, 2394.5 to 2394, and is 0 when absent, not a number
// or beyond an int. A memory value too large for an int ends at 1073741824 + 1.
TEST_F(HubServices, InfoIniGivesTheMemorySizeAndTheClock)
{
    ProbeHub& h = BuildProbe();
    struct Case {
        const char* what;
        std::string text;
        int dim, clock;
    } const cases[] = {
        {"values", "[System]\nExtendedMemory = 2097152\nCPUClock = 2394.5\n", 2049, 2394},
        {"the last line counts", "ExtendedMemory = 1024\nExtendedMemory = 4096\n", 5, 0},
        {"a line too short to hold a value", "ExtendedMemory =\nCPUClock =\n", 1, 0},
        {"no line end", "CPUClock = 3000", 1, 3000},
        {"numbers no int holds", "ExtendedMemory = 99999999999999999999999\nCPUClock = 1e300\n", 1073741825, 0},
        {"not a number", "ExtendedMemory = lots\nCPUClock = nan\n", 1, 0},
        {"an overlong line is one line",
         std::string(600, 'x') + "ExtendedMemory = 99999\nExtendedMemory = 2048\n", 3, 0},
    };
    for (const Case& c : cases) {
        // Each case replaces the file under the same running hub, so both calls must read it anew
        // and keep nothing from the case before.
        WriteRooted("/mnt/APPS/data/info.ini", c.text);
        EXPECT_EQ(h.GetDIMSize(), c.dim) << c.what;
        EXPECT_EQ(CGlb::GetCpuClock(), c.clock) << c.what;
    }
    // A missing file must give the same answers as one without values.
    std::filesystem::remove(Jvx::Os::RootedPath("/mnt/APPS/data/info.ini"));
    EXPECT_EQ(h.GetDIMSize(), 1);
    EXPECT_EQ(CGlb::GetCpuClock(), 0);
}

TEST_F(HubServices, TheSnmpWordMapsToAMorbConfigurationMode)
{
    // The hub comes first, as the test then opens the "snmp" memory by name and writes into it the
    // word that GetMorbCfgMode reads.
    BuildProbe();
    ASSERT_NE(GL_pSnmpVarLayout_X.load(), nullptr);
    Jvx::Osa::Processes::SharedMemory snmp;
    ASSERT_TRUE(snmp.Open("snmp", MORB_SNMP_SIZE));
    auto* bytes = static_cast<unsigned char*>(snmp.Map());
    ASSERT_NE(bytes, nullptr);
    // Words 3 to 5 and 8 give the word less one, 10 to 12 the word less two, and 9 stands apart
    // with mode 1. The other words tried, up to 0xFFFFFFFF, fall back to mode 0.
    const std::pair<std::uint32_t, int> cases[] = {{0, 0},  {2, 0},  {3, 2},  {4, 3},  {5, 4},  {8, 7},  {9, 1},
                                                   {10, 8}, {11, 9}, {12, 10}, {13, 0}, {0xFFFFFFFF, 0}};
    for (auto [word, mode] : cases) {
        // Copied bytewise because offset 45718 is not a multiple of 4, so a 32-bit store through a
        // cast pointer would be misaligned.
        std::memcpy(bytes + 45718, &word, sizeof word);
        EXPECT_EQ(CGlb::GetMorbCfgMode(), mode) << word;
    }
    snmp.Unmap(bytes);
    snmp.Close();
}

TEST_F(HubServices, TheTimingLogListsTheSlowestCommandsFirst)
{
    ProbeHub& h = BuildProbe();
    // These figures are static and shared by the whole process; maxima left by an earlier test
    // would take rows in the listing.
    std::memset(cBrzBase::S_mpCommandsProcessTimeMax_U32, 0, sizeof cBrzBase::S_mpCommandsProcessTimeMax_U32);
    // Equal maxima of 0x05, 0x09 and 0x30: the exchange ordering leaves them
    // highest number first (the Interruptions page shows the same order).
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x05] = 700;
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x09] = 700;
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x30] = 700;
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x42] = 900;
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0xFF] = 50;
    cBrzBase::S_mpCommandsProcessTime_U32[0x42] = 12;
    cBrzBase::S_mpCommandsProcessTimeMaxLine_S16[0x42] = 85;
    cBrzBase::S_mpCommandsProcessCounter_U32[0x42] = 3;
    cBrzBase::S_mCommandsGlobalProcessTime_U32 = 1500;
    cBrzBase::S_mCommandsGlobalProcessTimeMax_U32 = 2500;
    cBrzBase::S_mCommandsPerItTask_U32 = 4;
    cBrzBase::S_mCommandsMaxPerItTask_U32 = 9;
    // The log server makes the log folder at start; this root is the test's own.
    std::filesystem::create_directories(Jvx::Os::RootedPath("/mnt/APPS/data/log"));
    h.logInfo();
    std::istringstream text(ReadRooted("/mnt/APPS/data/log/timings_uCode.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        // Removes the carriage return that getline leaves when lines end in CR LF, so the
        // comparisons below see the text alone.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 4u + 16u + 2u + 2u);
    EXPECT_EQ(lines[0], " uCode commands timings (unit: micro-seconds)");
    EXPECT_EQ(lines[1], std::string(58, '-'));
    EXPECT_EQ(lines[2], " CMD   CURRENT      MAX          END VID LINE #sent");
    EXPECT_EQ(lines[4], " 0x042 000000000012 000000000900           85 000000000003");
    auto idOf = [&](int row) { return lines[4 + row].substr(0, 6); };
    EXPECT_EQ(idOf(1), " 0x030");
    EXPECT_EQ(idOf(2), " 0x009");
    EXPECT_EQ(idOf(3), " 0x005");
    EXPECT_EQ(idOf(4), " 0x0ff");
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], " ALL   000000001500 000000002500");
    EXPECT_EQ(lines[23], " #/it  000000000004 000000000009");
}

// Two resets with different reach: ResetDebugCounters clears the hub's statistics and the
// monitoring, ResetPerfTracketVariable the command timings, the reference maximum and the
// remote-access traffic. Every figure is first made non-zero, so that a zero afterwards proves a
// reset.
TEST_F(HubServices, ResettingThePerformanceFiguresClearsTheCountersOfEveryLayer)
{
    ProbeHub& h = BuildProbe();
    h.m_Stats.BgPasses_U32 = 5;
    h.m_Stats.BgPassesTotal_U64 = 50;
    h.m_Stats.ExclusionErrors_U32[2] = 3;
    h.m_Stats.SerialIoCalls_U32[1] = 7;
    h.m_Stats.DebugCounter_U32[3] = 1;
    // Starts as false because the reset must raise this flag, unlike the counters around it, which
    // it clears.
    h.m_Stats.CountersReset_B = false;
    cBrzBase::S_mpCommandsProcessTimeMax_U32[0x11] = 99;
    cBrzBase::S_mpCommandsProcessCounter_U32[0x11] = 4;
    cBrzBase::S_mCommandsMaxPerItTask_U32 = 8;
    GL_pMonitoring_O->fieldCount = 123;
    GL_pMonitoring_O->maxLine[4] = 200;
    GL_MaxWyxCsRefCount_U32 = 6;
    // The remote-access server's traffic records, first and last of each kind.
    ASSERT_NE(GL_pMorbServer_O, nullptr);
    // The server hands out its records as const; the cast lets the test fill them. The reference
    // is used again after the reset, so the records must be cleared in place.
    auto& client = const_cast<MORB_TCPCLIENT&>(GL_pMorbServer_O->TcpClient(MORB_MAX_TCP_CLIENT - 1));
    client.Rx_X.Count_U32 = 5;
    client.NbDbWrite_U32 = 2;
    auto& link = const_cast<MORB_UDPLINK&>(GL_pMorbServer_O->Link(0));
    link.Tx_X.MaxSize_U32 = 9;
    link.NbEvent_U64 = 4;
    link.pEventCount_U32[1] = 3;

    h.ResetDebugCounters();
    EXPECT_EQ(h.m_Stats.BgPasses_U32.load(), 0u);
    EXPECT_EQ(h.m_Stats.BgPassesTotal_U64.load(), 0u);
    EXPECT_EQ(h.m_Stats.ExclusionErrors_U32[2].load(), 0u);
    EXPECT_EQ(h.m_Stats.SerialIoCalls_U32[1].load(), 0u);
    EXPECT_EQ(h.m_Stats.DebugCounter_U32[3].load(), 0u);
    EXPECT_TRUE(h.m_Stats.CountersReset_B.load());
    EXPECT_EQ(GL_pMonitoring_O->fieldCount, 0u);
    EXPECT_EQ(GL_pMonitoring_O->maxLine[4], 0u);
    EXPECT_EQ(cBrzBase::S_mpCommandsProcessTimeMax_U32[0x11], 99u); // the debug counters only

    // Called only after the checks above, since it clears the command maximum that the first reset
    // had to leave at 99.
    h.ResetPerfTracketVariable();
    EXPECT_EQ(cBrzBase::S_mpCommandsProcessTimeMax_U32[0x11], 0u);
    EXPECT_EQ(cBrzBase::S_mpCommandsProcessCounter_U32[0x11], 0u);
    EXPECT_EQ(cBrzBase::S_mCommandsMaxPerItTask_U32, 0u);
    EXPECT_EQ(GL_MaxWyxCsRefCount_U32, 0u);
    EXPECT_EQ(client.Rx_X.Count_U32, 0u);
    EXPECT_EQ(client.NbDbWrite_U32, 0u);
    EXPECT_EQ(link.Tx_X.MaxSize_U32, 0u);
    EXPECT_EQ(link.NbEvent_U64, 0u);
    EXPECT_EQ(link.pEventCount_U32[1], 0u);
}

TEST_F(HubServices, WithoutADiskModuleTheStorageAreasAreNull)
{
    ProbeHub& h = BuildProbe();
    // The precondition of the whole case: with a disk module present, the null pointers expected
    // below would not apply.
    ASSERT_EQ(h.BrzDisk(), nullptr);
    EXPECT_EQ(h.GetPointerOnDiskInfos(), nullptr);
    EXPECT_EQ(h.GetPointerOnPoolInfos(), nullptr);
    EXPECT_EQ(h.GetPointerOnEnclosureInfos(), nullptr);
    EXPECT_EQ(h.GetPointerOnMiscInfos(), nullptr);
    // Must also return without a disk module and with a null argument; there is no result to
    // check.
    h.UCodeExceptionRaised(nullptr);
}

}  // namespace ServicesTestsCases
}  // namespace
