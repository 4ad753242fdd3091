// The audio tables sent through the control block's handshake, the peak
// decoding and the DSP close request, against the Sim's audio microcode.
#include "MailboxFixture.h"

#include <BrzAudio.h>
#include <BrzDsp.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeAudio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzAudioTestsCases {

namespace {

// Where the audio control block starts in the window; its byte 1 holds the request bits the tests
// look at.
constexpr std::size_t Block = 0x2004;

// Gives each test an audio peer on the simulated microcode and one output and one input module.
// The board's own thread is stopped after set-up, so requests move only when a test calls for a
// pass, and the block can be examined between the two sides' steps.
class AudioTest : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        // The flag is static and outlives a test; it is cleared before the modules are built so
        // that each test starts from the same state.
        CBrzAudioControl::S_mAlreadyInitialized_B = false;
        microcode = std::make_unique<Sim::Microcode>(board);
        peer = Sim::AudioPeer::Attach(*microcode, 64);
        // The responder answers the modules' start-up commands, then the
        // test runs the microcode's passes by hand.
        board.Start();
        out = std::make_unique<cBrzOut>();
        in = std::make_unique<cBrzIn>();
        board.Stop();
    }
    void TearDown() override
    {
        // Modules go first, while the board and its microcode still exist; the base fixture is
        // torn down last.
        in.reset();
        out.reset();
        // A test may have started the board again, so it is stopped before its microcode is
        // destroyed.
        board.Stop();
        microcode.reset();
        MailboxFixture::TearDown();
    }
    std::uint8_t* B() { return Window() + Block; }
    std::vector<std::uint8_t> Bytes(std::size_t from, std::size_t count)
    {
        return std::vector<std::uint8_t>(Window() + from, Window() + from + count);
    }
    // One field: the PC sends, then the microcode takes what it was given.
    std::uint8_t Field()
    {
        out->ItSendMdlCmd();
        // Read before the microcode's pass, which may clear the bits once it takes the request; 0
        // means the module posted nothing.
        const std::uint8_t bits = B()[1];
        board.RespondOnce();
        return bits;
    }
    std::unique_ptr<Sim::Microcode> microcode;
    std::shared_ptr<Sim::AudioPeer> peer;
    std::unique_ptr<cBrzOut> out;
    std::unique_ptr<cBrzIn> in;
};

TEST_F(AudioTest, AllTablesAskedGoOutOneRequestPerField)
{
    std::uint8_t sim[384], som[696], codecs[16], inGains[344], outGains[348], types[400] = {};
    std::iota(sim, sim + 384, 0);
    for (unsigned i = 0; i < 696; ++i)
        som[i] = static_cast<std::uint8_t>(i * 3);
    std::fill(codecs, codecs + 16, 0xC0);
    std::fill(inGains, inGains + 344, 0x11);
    std::fill(outGains, outGains + 348, 0x22);
    // Signal types are packed one bit each, 400 into 50 bytes. Signal 0 is bit 0 of the first byte
    // (0x01), signal 9 is bit 1 of the second (0x02), and signal 399 = 49 * 8 + 7 is bit 7 of the
    // last (0x80).
    types[0] = types[9] = types[399] = 1;
    CBrzAudioControl::DefAllSim(sim, 384);
    CBrzAudioControl::DefAllInputSignalsType(types, 400);
    CBrzAudioControl::DefAllSom(som, 696);
    CBrzAudioControl::DefAllAESOutputCodecType(codecs, 16);
    CBrzAudioControl::DefAllInputGain(inGains, 344);
    CBrzAudioControl::DefAllOutputGain(outGains, 348);
    // All chips are switched on and then chip 3 off, hence the single 0 in the eight bytes checked
    // at 434, which is 384 routing bytes plus 50 type bytes.
    CBrzAudioControl::DefAESChipsSRC(1);
    CBrzAudioControl::DefAESChipSRC(3, 0);
    CBrzAudioControl::SetAESChipsSRC();

    peer->AskAllTables();
    EXPECT_EQ(Field(), 0x11);
    EXPECT_EQ(B()[3], 0);
    EXPECT_EQ(Field(), 0x02);
    EXPECT_EQ(Field(), 0x0C);
    EXPECT_EQ(Field(), 0x00); // nothing left
    const auto requests = peer->Requests();
    // Four fields ran, but the last had nothing to send and so made no request.
    ASSERT_EQ(requests.size(), 3u);
    const auto& first = requests[0].payload;
    EXPECT_TRUE(std::equal(sim, sim + 384, first.begin()));
    EXPECT_EQ(first[384], 0x01);
    EXPECT_EQ(first[385], 0x02);
    EXPECT_EQ(first[384 + 49], 0x80);
    EXPECT_EQ(std::vector<std::uint8_t>(first.begin() + 434, first.begin() + 442),
              (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 1, 1, 1}));
    const auto& second = requests[1].payload;
    EXPECT_TRUE(std::equal(som, som + 696, second.begin()));
    EXPECT_TRUE(std::equal(codecs, codecs + 16, second.begin() + 696));
    const auto& third = requests[2].payload;
    EXPECT_TRUE(std::equal(inGains, inGains + 344, third.begin()));
    EXPECT_TRUE(std::equal(outGains, outGains + 348, third.begin() + 344));
    // The PC's own copy of the block keeps the last bits posted, even after a field that sent
    // nothing.
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[1], 0x0C);
}

TEST_F(AudioTest, OutputRoutingGoesAloneBeforeTheGainsTogether)
{
    // Asked for in the reverse of the order expected, to show that the order of sending does not
    // follow the order of the calls.
    CBrzAudioControl::SetOutputGain();
    CBrzAudioControl::SetInputGain();
    CBrzAudioControl::SetSom();
    EXPECT_EQ(Field(), 0x02);
    EXPECT_EQ(Field(), 0x0C);
    CBrzAudioControl::DefOutputGain(347, 0x5A);
    CBrzAudioControl::DefOutputGain(348, 0x77); // beyond the table: ignored
    CBrzAudioControl::SetOutputGain();
    EXPECT_EQ(Field(), 0x08);
    // Output gains follow the 344 input gains in the payload, so the last of the 348 is at 344 +
    // 347.
    EXPECT_EQ(peer->Requests().back().payload[344 + 347], 0x5A);
    // In the PC's copy the input gains start at 1156 and the output gains at 1500; 1500 + 348 =
    // 1848 is the first byte past them, where index 348 would have landed.
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[1848], 0); // the peaks after the gains untouched
}

TEST_F(AudioTest, NothingIsWrittenWhileTheLastRequestIsPending)
{
    // The peer leaves the request unanswered, so its bits stay set through the following passes.
    peer->Hold(true);
    CBrzAudioControl::SetSim();
    EXPECT_EQ(Field(), 0x01);
    CBrzAudioControl::DefSim(0, 0x42);
    CBrzAudioControl::SetSim();
    CBrzAudioControl::SetSom();
    const auto block = Bytes(Block, 0xB00);
    // Called directly instead of through Field, so that no microcode pass can change the block
    // between the snapshot and the comparison.
    out->ItSendMdlCmd();
    EXPECT_EQ(Bytes(Block, 0xB00), block);
    // The refused request stays marked, which is what gets the changed table sent once the block
    // is free.
    EXPECT_TRUE(CBrzAudioControl::S_mSetSimRequired_B);
    peer->Hold(false);
    board.RespondOnce();
    EXPECT_EQ(Field(), 0x01);
    EXPECT_EQ(peer->Requests().back().payload[0], 0x42);
}

TEST_F(AudioTest, BusyMicrocodeHoldsTheTablesForALaterField)
{
    auto& server = CSysLogServer::GetInstance();
    // The log server is shared by the whole process, so the threshold is kept here and put back at
    // the end.
    const unsigned char threshold = server.GetThreshold(185);
    server.SetThreshold(185, 1);
    // Drops earlier lines, so that the count below covers only this test.
    MicrocodeTest::DrainLog();
    peer->SetBusy(std::chrono::milliseconds(-1));
    CBrzAudioControl::SetSim();
    const std::uint32_t before = CBrzAudioControl::S_mHandshakeGiveUps_U32;
    for (int field = 0; field < 2; ++field) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Field(), 0);
        // The wait for a busy microcode has to be bounded, since it is spent inside the field's
        // own pass.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(B()[2], 0);
        EXPECT_TRUE(CBrzAudioControl::S_mSetSimRequired_B);
    }
    // Each field gives up once, yet the log gets a single line for both, so a long busy spell does
    // not flood it.
    EXPECT_EQ(CBrzAudioControl::S_mHandshakeGiveUps_U32, before + 2);
    const auto lines = MicrocodeTest::DrainLog();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.second.find("audio microcode busy") != std::string::npos; }),
              1);
    server.SetThreshold(185, threshold);
    peer->SetFree();
    EXPECT_EQ(Field(), 0x01);
    EXPECT_FALSE(CBrzAudioControl::S_mSetSimRequired_B);
}

TEST_F(AudioTest, PeakCodesDecodeToLevels)
{
    struct Row {
        // The rows cover both ends of the scale: 0x00 and 0x0F give 0, and from 0xDF on the listed
        // codes stay at 255.
        std::uint8_t code, level;
    } rows[] = {{0xDF, 255}, {0x00, 0}, {0x0F, 0}, {0x60, 1}, {0xE0, 255}, {0xFF, 255}, {0x9F, 15}};
    for (const Row& row : rows)
        EXPECT_EQ(CBrzAudioControl::DecodePeak(row.code), row.level) << int(row.code);

    std::vector<std::uint8_t> codes(536, 0xDF);
    peer->WritePeaks(codes);
    // Cleared so that a 255 afterwards can only come from the decoding.
    std::memset(CBrzAudioControl::S_GetpRawAudioPeaks(), 0, 536);
    ASSERT_TRUE(out->DecodePeaks());
    EXPECT_EQ(in->GetpRawAudioPeaks()[151], 255);
    EXPECT_EQ(in->GetpRawAudioPeaks()[152], 0); // code 64: 152 peaks
    peer->SetCode(192);
    ASSERT_TRUE(out->DecodePeaks());
    EXPECT_EQ(out->pRawAudioPeaks()[535], 255);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[0], 192);
    // A code that is not accepted makes the decoding fail even with no request pending.
    peer->SetCode(100);
    EXPECT_FALSE(out->DecodePeaks());
    peer->SetCode(96);
    B()[1] = 2; // a request pending: the block is not read
    EXPECT_FALSE(out->DecodePeaks());
    out->GrabAudioPeaks();
    EXPECT_FALSE(out->GrabAudioPeaks()); // once per frame
}

TEST_F(AudioTest, WideRoutingKeepsWithinItsTables)
{
    // With 192 buffers each routing entry takes two bytes, so 192 entries fill the same 384 bytes.
    // The byte-wide table is therefore refused, and the first entry stays 0.
    CBrzAudioControl::S_SetNbBuffers(192);
    std::uint8_t bytes[384];
    std::fill(bytes, bytes + 384, 0xAB);
    CBrzAudioControl::DefAllSim(bytes, 384);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[2], 0);
    CBrzAudioControl::DefSim(10, 0x1234);
    // Entry 10 starts at 2 + 10 * 2 = 22, low byte first.
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[22], 0x34);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[23], 0x12);

    // Fills everything behind the routing table with a pattern, so that any write past a table's
    // end shows.
    std::memset(CBrzAudioControl::S_mControl_X + 386, 0x5C, 2384 - 386);
    CBrzAudioControl::DefSim(191, 0xBBAA);
    CBrzAudioControl::DefSim(192, 0xFFFF);
    // The output routing starts at 444, so entry 347 takes bytes 1138 and 1139, the last two;
    // entry 348 would spill into 1140.
    CBrzAudioControl::DefSom(347, 0xDDCC);
    CBrzAudioControl::DefSom(348, 0xFFFF);
    std::vector<unsigned short> wide(400, 0x0101);
    std::vector<unsigned int> wider(700, 0x0202);
    // Both arrays are longer than their tables (400 against 192, 700 against 348), so the copy has
    // to be cut at the table's end.
    CBrzAudioControl::DefAllSim(wide.data(), 400);
    CBrzAudioControl::DefAllSom(wider.data(), 700);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[385], 0x01);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[386], 0x5C); // signal types untouched
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[1139], 0x02);
    for (std::size_t at = 1140; at < 2384; ++at)
        ASSERT_EQ(CBrzAudioControl::S_mControl_X[at], 0x5C) << at;

    CBrzAudioControl::S_SetNbBuffers(64);
    CBrzAudioControl::DefAllSim(wide.data(), 400);
    // Back at one byte per entry, index 383 is the last, at 385, and 0x1FF is cut to its low byte.
    CBrzAudioControl::DefSim(383, 0x1FF);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[2 + 383], 0xFF);
    EXPECT_EQ(CBrzAudioControl::S_mControl_X[386], 0x5C);
}

TEST_F(AudioTest, CloseDspsSendsThePreparedRequestOrOnlyWarns)
{
    auto& server = CSysLogServer::GetInstance();
    const unsigned char threshold = server.GetThreshold(65);
    server.SetThreshold(65, 3);
    std::vector<std::uint8_t> recorded;
    board.SetCommandHandler(68, [&](std::size_t, const std::vector<std::uint8_t>& posted) {
        recorded = posted;
        return Sim::Board::Reply{};
    });
    // The handler runs in the board's thread once it is started, so the recorded bytes are read
    // under its lock.
    auto seenNow = [&] { return board.UnderHandlerLock([&] { return recorded; }); };
    board.Start();
    // The request's parameters start at byte 4 of the mailbox with the entry count; 0 there means
    // nothing was prepared.
    Window()[4] = 0;
    MicrocodeTest::DrainLog();
    EXPECT_FALSE(out->CloseDsps());
    auto lines = MicrocodeTest::DrainLog();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const auto& l) { return l.first == 65 && l.second == "UCODE COMMAND WARNING : no DSP to close"; }));
    EXPECT_TRUE(seenNow().empty());

    cBrzDsp dsp0(0), dsp7(7), dsp40(40);
    // The first argument picks the slot in the request, not the DSP: DSP 7 goes to slot 0, 40 to
    // slot 1 and 0 to slot 2, which gives the order 7, 40, 0 below. The other two go to the
    // parallel arrays f49 and f97, where 0x104 is cut to 4.
    dsp7.PrepareDspClosure(0, 1, 2);
    dsp40.PrepareDspClosure(1, 3, 0x104);
    dsp0.PrepareDspClosure(2, 5, 6);
    EXPECT_TRUE(out->CloseDsps());
    const std::vector<std::uint8_t> seen = seenNow();
    ASSERT_EQ(seen.size(), 256u);
    CHNL_MGR_CLOSE_DSP_COMMAND_PARAMS request;
    // Skips the mailbox's four leading bytes; copying into a real struct avoids reading it through
    // a byte pointer.
    std::memcpy(&request, seen.data() + 4, sizeof request);
    EXPECT_EQ(request.entryCount, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(request.f1, request.f1 + 3), (std::vector<std::uint8_t>{7, 40, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(request.f49, request.f49 + 3), (std::vector<std::uint8_t>{1, 3, 5}));
    EXPECT_EQ(std::vector<std::uint8_t>(request.f97, request.f97 + 3), (std::vector<std::uint8_t>{2, 4, 6}));
    lines = MicrocodeTest::DrainLog();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const auto& l) { return l.first == 65 && l.second == "UCODE COMMAND : CloseDsps (3)"; }));
    server.SetThreshold(65, threshold);
}

} // namespace

}  // namespace BrzAudioTestsCases
}  // namespace
