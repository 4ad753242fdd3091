/*
 * Drives the Vp4zCmd client over loopback UDP against a simulated MultiviewerBoard and checks both
 * ends of the exchange. A call on the client becomes a request datagram that the board records,
 * and the board's reply becomes return values or an exception. The cases cover exact request
 * bytes, values set and read back, reply layout, refusals and malformed replies, timeouts, foreign
 * or late datagrams, and the chunked file transfer. Board behaviour such as a refusal, a cut or a
 * delay has to be arranged before the client call it is meant for.
 */
#include "WireHelpers.h"

#include <Vp4z/Vp4zCmd.h>

#include <Sim/PeerBoards/MultiviewerBoard.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ClientTestsCases {

using namespace Vp4z;
using namespace Vp4zTest;
using Sim::PeerBoards::MultiviewerBoard;
using Clock = std::chrono::steady_clock;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so recorded requests, scripted replies and
// module state start afresh in each case. Counts such as "six requests in all" rely on that.
class Vp4zClient : public ::testing::Test {
protected:
    // Must stay declared before the client: members are initialised in declaration order, and the
    // client's initialiser asks the board for its port.
    MultiviewerBoard board;
    // The first argument is the time in milliseconds the client waits for a reply; the timeout
    // cases below are tuned to 500.
    Vp4zCmd client{500, "127.0.0.1", static_cast<unsigned short>(board.Port())};

    // Gives an empty Bytes when nothing was recorded, so a comparison fails normally instead of
    // calling back() on an empty list.
    Bytes LastRequest() const
    {
        const auto all = board.Requests();
        return all.empty() ? Bytes() : all.back();
    }
    // Compares the whole message text, not a part of it, and accepts whatever type derives from
    // std::exception. Cases that care about the type catch it themselves.
    template <typename F>
    void ExpectError(F&& f, const std::string& text)
    {
        // A missing exception is recorded as a non-fatal failure, so the rest of the calling case
        // still runs.
        try {
            f();
            ADD_FAILURE() << "no exception, expected " << text;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
};

// The process id in the name keeps test processes running at the same time from sharing a file,
// for example vp4z-123-mv.rbf for process 123.
std::string Temp(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("vp4z-" + std::to_string(::getpid()) + "-" + name)).string();
}

} // namespace

// Runs each command once and compares the recorded datagram byte for byte. The board state checks
// at the end depend on commands run by the table, so removing a row can break them.
TEST_F(Vp4zClient, RequestBytesOfTheCommands)
{
    CThumbnail thumb(10, 20, 300, 400);
    thumb.enabled = true;
    CAudioIn audioIn;
    // Four different values make the wire order visible: the request carries 1, 3, 4, 2, so
    // audioIn2 goes last.
    audioIn.audioIn1 = 1, audioIn.audioIn2 = 2, audioIn.audioIn3 = 3, audioIn.audioIn4 = 4;
    CBorder border;
    border.value = 9;
    border.color = CColor(0x10, 0x80, 0x81);
    border.enabled = true;
    CBorder argbBorder;
    // A colour built from four components goes out as three zero words, unlike the three-component
    // border above, whose components are sent as 10, 80 and 81 hex.
    argbBorder.color = CColor(0xFF, 1, 2, 3);
    CTally tally;
    tally.value = 2;
    tally.color = CColor(1, 2, 3);
    // This flag is the one part of the area that a set carries: it is the final word 00000001 of
    // the "Tally set" row.
    tally.area.enabled = true;
    tally.area.move(50, 60); // a set does not carry the area
    CIpInStreamParams in;
    // The channel is an input even for a get: it becomes the last word of the "IpInStream get"
    // request, as the index 3 does for the output stream.
    in.inChannel = CIpInStreamParams::Input1;
    CIpOutStreamParams out;
    out.index = 3;
    CIpOptions options;
    CYondConfig yond;
    LayoutId_t layout = 4;
    unsigned standard = 7, value = 0x55;

    // The lambdas capture the variables above by reference, so those must live until the loop has
    // run, and a row that reads into one of them would change what later rows send.
    struct Row {
        const char* name;
        std::function<void()> run;
        const char* request;
    };
    // The first word holds the command code in its upper half, so 80510000 is the command the
    // board counts as 0x8051. Numbers are big-endian: the thumbnail 10, 20, 300, 400 is sent with
    // its size first, as 12c, 190, a, 14. In the "Start" row 0018 is the length 24, which is the
    // 23 characters of the path plus its terminating zero.
    const std::vector<Row> rows = {
        {"ClearFrameBuffer", [&] { client.ClearFrameBuffer(); }, "800d0000"},
        {"RefreshAllYondRoutes", [&] { client.RefreshAllYondRoutes(); }, "80540000"},
        {"ResetFilters", [&] { client.ResetFilters(0xABCDEF01); }, "80120000 abcdef01"},
        // The two bytes before the flags are zero, whatever the last payload held.
        {"EnableFrameBuffer", [&] { client.EnableFrameBuffer(true, false); }, "80050000 0000 0001 0000"},
        {"RefreshBackground", [&] { client.RefreshBackground(2); }, "80140000 00000002"},
        {"Thumbnail set", [&] { client.ThumnailConfig(1, 2, 3, thumb); },
         "80110000 00000002 00000003 00000000 00000001 0000012c 00000190 0000000a 00000014"},
        {"Thumbnail get", [&] { CThumbnail t; client.ThumnailConfig(0, 2, 3, t); }, "80100000 00000002 00000003"},
        {"Layout set", [&] { client.LayoutConfig(1, 1, layout, standard); },
         "80180000 00000001 00000004 00000000 00000000 00000007"},
        {"Layout get", [&] { LayoutId_t l; unsigned s; client.LayoutConfig(0, 6, l, s); }, "80170000 00000006"},
        {"VideoPeaking set", [&] { client.VideoPeaking(1, 2, value); }, "801c0000 00000002 00000055"},
        {"VideoInputLinkMask set", [&] { client.VideoInputLinkMask(1, 0, value); }, "801e0000 00000000 00000055"},
        {"ThumbAudioPeaks", [&] { unsigned p[16]; client.GetThumbAudioPeaks(7, 8, p); }, "80290000 00000007 00000008"},
        {"AudioPAES", [&] { unsigned v; client.GetAudioPAES(1, 2, v); }, "802a0000 00000001 00000002"},
        {"ChannelAudioPeaks", [&] { unsigned p[16]; client.GetChannelAudioPeaks(5, true, p); },
         "802f0000 00000005 00000001"},
        {"AudioIn set", [&] { client.AudioInConfig(1, 4, audioIn); },
         "802c0000 00000004 00000001 00000003 00000004 00000002"},
        {"AudioOut set", [&] { CAudioOut a{6, true}; client.AudioOutConfig(1, 1, a); },
         "802e0000 00000001 00000006 00000001"},
        {"Border set", [&] { client.Border(1, 3, border); },
         "80310000 00000003 00000009 00000010 00000080 00000081 00000001"},
        {"Border set ARGB", [&] { client.Border(1, 3, argbBorder); },
         "80310000 00000003 00000000 00000000 00000000 00000000 00000000"},
        {"Tally set", [&] { client.Tally(1, 5, tally); },
         "80330000 00000005 00000002 00000001 00000002 00000003 00000001"},
        {"PeaksDB", [&] { unsigned p[512]; client.GetPeaksDB(p); }, "80340000"},
        {"Start", [&] { client.Start(); }, "000f0000 03 00 0018 2f726f6f742f6170702f7172762f7670347a55636f646500"},
        {"SetLoggerLevel", [&] { client.SetLoggerLevel(-2); }, "00190000 fffffffe"},
        {"GetCurrentRbf", [&] { std::string n; client.GetCurrentRbf(n); }, "c0010000 00"},
        {"MacAddrs", [&] { CMacAddrs m; client.MacAddrs(m); }, "80440000"},
        {"IpInStream get", [&] { client.IpInStream(0, in); }, "80470000 00000000 00000001"},
        {"IpOutStream get", [&] { client.IpOutStream(0, out); }, "80460000 00000000 00000003"},
        {"IpStatus", [&] { CIpStatus s; client.IpStatus(1, s); }, "804e0000 00000000"},
        {"FpgaConfigWords", [&] { CFpgaConfigWords w; client.FpgaConfigWords(w); }, "804f0000 00000000"},
        {"SeamlessStatus", [&] { CSeamlessStatus s; client.SeamlessStatus(s); }, "80510000"},
        {"IpOptions set", [&] { client.IpOptions(1, options); }, "80520000 00000001 01 60"},
        {"Yond other direction", [&] { client.YondConfig(2, yond); }, "80500000 00000002"},
        {"SfpSpeed set", [&] { SdioSpeed_t s = 3; client.SfpSpeed(1, s); }, "804b0000 00000001 00000003"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A throw ends the case here; otherwise the next line could compare this row with the
        // request of the row before it.
        ASSERT_NO_THROW(row.run());
        EXPECT_EQ(LastRequest(), Hex(row.request));
    }

    // Longer than the 64-byte name field on purpose. The cut name fills the field completely, so
    // no terminating zero follows it.
    const std::string name(70, 'n');
    unsigned char status = 9;
    client.GetRbfStatus(status, name);
    const Bytes request = LastRequest();
    ASSERT_EQ(request.size(), 4u + 2u + 64u) << "the name is cut to its field";
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 6), Hex("c0010000 01 00"));
    EXPECT_EQ(std::string(request.begin() + 6, request.end()), std::string(64, 'n'));
    EXPECT_EQ(status, MultiviewerBoard::RbfUnknown);

    // Each of the two calls sends four messages, one for each part from 0 to 3 in ascending order.
    client.StoreConfig();
    client.RestoreConfig();
    EXPECT_EQ(board.StoredParts(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(board.RestoredParts(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // These values were left by the table rows: EnableFrameBuffer(true, false),
    // SetLoggerLevel(-2), which travels as fffffffe, one ClearFrameBuffer and one Start.
    EXPECT_EQ(board.FrameBuffer(), std::make_pair(true, false));
    EXPECT_EQ(board.LoggerLevel(), -2);
    EXPECT_EQ(board.FrameBufferClears(), 1u);
    EXPECT_EQ(board.Maintenance().Executed(), std::vector<std::string>{"/root/app/qrv/vp4zUcode"});
    client.IpInStream(1, in);
    EXPECT_EQ(LastRequest().size(), 4u + 4u + 40u + 4u) << "a set of an input stream ends with a zero word";
}

// A first argument of 1 sets and 0 gets. The values are read back into separate objects, so a
// match has to come from the board's reply and not from the object that was sent.
TEST_F(Vp4zClient, SetThenGetThroughTheModule)
{
    CThumbnail thumb(1, 2, 3, 4);
    thumb.enabled = true;
    client.ThumnailConfig(1, 0, 7, thumb);
    CThumbnail t;
    client.ThumnailConfig(0, 0, 7, t);
    EXPECT_EQ(t, thumb);
    // Index 8 was never set. The variable still holds the thumbnail of index 7, so this also shows
    // that a get overwrites the old contents.
    client.ThumnailConfig(0, 0, 8, t);
    EXPECT_EQ(t, CThumbnail());

    LayoutId_t layout = 12;
    unsigned standard = 3;
    client.LayoutConfig(1, 2, layout, standard);
    LayoutId_t gotLayout = 0;
    unsigned gotStandard = 0;
    client.LayoutConfig(0, 2, gotLayout, gotStandard);
    EXPECT_EQ(gotLayout, 12u);
    EXPECT_EQ(gotStandard, 3u);

    unsigned inputs[16], back[16] = {};
    for (unsigned i = 0; i < 16; ++i)
        inputs[i] = 100 + i;
    client.ThumbnailsInput(1, 1, inputs);
    client.ThumbnailsInput(0, 1, back);
    EXPECT_TRUE(std::equal(inputs, inputs + 16, back));

    // Both member functions need the same signature, because the braced list must deduce a single
    // pointer type.
    for (auto run : {&Vp4zCmd::VideoPeaking, &Vp4zCmd::VideoInputLinkMask}) {
        unsigned v = 0x1234, got = 0;
        (client.*run)(1, 3, v);
        (client.*run)(0, 3, got);
        EXPECT_EQ(got, 0x1234u);
    }

    // The leading 0 is not one of the four inputs and is not compared after the read.
    CAudioIn ain{0, 11, 22, 33, 44}, ainBack;
    client.AudioInConfig(1, 0, ain);
    client.AudioInConfig(0, 0, ainBack);
    EXPECT_EQ(ainBack.audioIn1, 11u);
    EXPECT_EQ(ainBack.audioIn2, 22u);
    EXPECT_EQ(ainBack.audioIn3, 33u);
    EXPECT_EQ(ainBack.audioIn4, 44u);

    CAudioOut aout{5, true}, aoutBack;
    client.AudioOutConfig(1, 1, aout);
    client.AudioOutConfig(0, 1, aoutBack);
    EXPECT_EQ(aoutBack.value, 5u);
    EXPECT_TRUE(aoutBack.enabled);

    CBorder border{3, CColor(0x10, 0x20, 0x30), true}, borderBack;
    client.Border(1, 2, border);
    client.Border(0, 2, borderBack);
    EXPECT_EQ(borderBack.value, 3u);
    EXPECT_EQ(borderBack.color, CColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(borderBack.enabled);

    // The area is placed on the board directly because a tally set does not send it. The get then
    // returns this area together with the value, colour and enabled flag from the set.
    board.SetTallyArea(4, 10, 20, 30, 40);
    CTally tally;
    tally.value = 6;
    tally.color = CColor(7, 8, 9);
    tally.area.enabled = true;
    client.Tally(1, 4, tally);
    CTally tallyBack;
    client.Tally(0, 4, tallyBack);
    EXPECT_EQ(tallyBack.area.origin, CPoint(10, 20));
    EXPECT_EQ(tallyBack.area.size, CSize(30, 40));
    EXPECT_TRUE(tallyBack.area.enabled);
    EXPECT_EQ(tallyBack.value, 6u);
    EXPECT_EQ(tallyBack.color, CColor(7, 8, 9));

    CIpV4Config ip;
    ip.flag = 1;
    ip.hps[1] = CIpV4Param(0x0A000002, 0xFFFFFF00, 0x0A000001);
    client.IpParams(1, ip);
    CIpV4Config ipBack;
    client.IpParams(0, ipBack);
    EXPECT_EQ(ipBack, ip);

    CIpOutStreamParams out;
    out.index = 2, out.out1 = 1, out.out12 = 12;
    client.IpOutStream(1, out);
    CIpOutStreamParams outBack;
    // The index selects which stream to read, so it has to be filled in before the get. The same
    // goes for inChannel of the input stream below.
    outBack.index = 2;
    client.IpOutStream(0, outBack);
    EXPECT_EQ(outBack, out);

    CIpInStreamParams in;
    in.inChannel = CIpInStreamParams::Input1, in.sfp = CIpInStreamParams::Sfp2, in.in12 = 7;
    client.IpInStream(1, in);
    CIpInStreamParams inBack;
    inBack.inChannel = CIpInStreamParams::Input1;
    client.IpInStream(0, inBack);
    EXPECT_EQ(inBack, in);

    ColorConversion cc;
    cc.ConversionMode(0, ColorConversion::Mode(3));
    client.ColorConversionMode(1, cc);
    ColorConversion ccBack;
    client.ColorConversionMode(0, ccBack);
    EXPECT_EQ(ccBack, cc);

    SdioSpeed_t speed = 2, speedBack = 0;
    client.SfpSpeed(1, speed);
    client.SfpSpeed(0, speedBack);
    EXPECT_EQ(speedBack, 2u);

    unsigned std = 6, stds[16], last = 0, stdBack = 0, stdsBack[16] = {};
    for (unsigned i = 0; i < 16; ++i)
        stds[i] = i;
    client.InputStd(1, std, stds, last);
    client.InputStd(0, stdBack, stdsBack, last);
    EXPECT_EQ(stdBack, 6u);
    EXPECT_TRUE(std::equal(stds, stds + 16, stdsBack));
    EXPECT_EQ(last, 5u) << "the standard before";

    CIpInResetTiming timing;
    timing.Set(2, 99);
    client.IpRxReset(1, timing);
    CIpInResetTiming timingBack;
    client.IpRxReset(0, timingBack);
    EXPECT_EQ(timingBack, timing);

    CYondConfig yond;
    yond.enabled = 1;
    yond.address = "127.0.0.5";
    yond.WzLink(CYondConfig::Vlan1, "eth9/9");
    client.YondConfig(1, yond);
    CYondConfig yondBack;
    // Starts with a wrong address so that the comparison passes only if the get replaces it.
    yondBack.address = "x";
    client.YondConfig(0, yondBack);
    EXPECT_EQ(yondBack, yond);
    EXPECT_EQ(yondBack.address, "127.0.0.5");

    CIpOptions options;
    options.ipOutRef = CIpOptions::FreeRun;
    client.IpOptions(1, options);
    CIpOptions optionsBack;
    client.IpOptions(0, optionsBack);
    EXPECT_EQ(optionsBack, options);

    CLLDPConfig lldp;
    // Only one text deep inside the second port is filled; comparing the whole object then shows
    // that it lands in the same place and that the other fields stay at their defaults.
    lldp.port[1].text[3] = "chassis";
    client.LLDPConfig(1, lldp);
    CLLDPConfig lldpBack;
    client.LLDPConfig(0, lldpBack);
    EXPECT_EQ(lldpBack, lldp);

    // A direction other than get or set sends the word alone and reads nothing.
    CLLDPConfig untouched;
    untouched.port[0].number1 = 1;
    client.LLDPConfig(7, untouched);
    EXPECT_EQ(untouched.port[0].number1, 1);
}

TEST_F(Vp4zClient, ModuleStateReads)
{
    // The six words are two groups of three, each in the order info, videoPresence, currentStream.
    // Here the second group is 2, 0, 2.
    board.SetSeamlessStatus({1, 1, 1, 2, 0, 2});
    CSeamlessStatus s;
    client.SeamlessStatus(s);
    EXPECT_EQ(s.info[0], 1u);
    EXPECT_EQ(s.videoPresence[0], 1u);
    EXPECT_EQ(s.currentStream[0], 1u);
    EXPECT_EQ(s.info[1], 2u);
    EXPECT_EQ(s.videoPresence[1], 0u);
    EXPECT_EQ(s.currentStream[1], 2u);

    CMacAddrs macs;
    client.MacAddrs(macs);
    EXPECT_EQ(macs.Hps(0), 0x00A0B0C0D000ull);
    EXPECT_EQ(macs.Sfp(1), 0x00A0B0C0D003ull);

    CFpgaConfigWords words;
    client.FpgaConfigWords(words);
    EXPECT_TRUE(words.FpgaFeature(CFpgaConfigWords::Feature0));

    CIpStatus status;
    client.IpStatus(0, status);
    EXPECT_EQ(status.portStatus[0], 1u);
    CIpStatus notRead;
    notRead.portStatus[0] = 77;
    client.IpStatus(1, notRead);
    EXPECT_EQ(notRead.portStatus[0], 77u) << "read only for a get";

    // Sixteen different values, 0x100 to 0x10f, so a shifted or swapped entry would be noticed.
    std::array<std::uint32_t, 16> peaks{};
    for (unsigned i = 0; i < 16; ++i)
        peaks[i] = 0x100 + i;
    board.SetThumbAudioPeaks(peaks);
    board.SetChannelAudioPeaks(peaks);
    board.SetAudioPAES(0x77);
    unsigned got[16] = {};
    client.GetThumbAudioPeaks(0, 1, got);
    EXPECT_TRUE(std::equal(peaks.begin(), peaks.end(), got));
    // Both peak reads return the same numbers, so the buffer is cleared in between to keep the
    // second check from passing on leftovers.
    std::fill(got, got + 16, 0u);
    client.GetChannelAudioPeaks(0, false, got);
    EXPECT_TRUE(std::equal(peaks.begin(), peaks.end(), got));
    unsigned paes = 0;
    client.GetAudioPAES(0, 0, paes);
    EXPECT_EQ(paes, 0x77u);

    // The table holds 512 words; one reply carries 511 and the last stays 0.
    unsigned table[512];
    // Filled with ones so that the final zero in entry 511 must have been written by the client.
    std::fill(table, table + 512, 0xFFFFFFFFu);
    client.GetPeaksDB(table);
    for (unsigned i = 0; i < 511; ++i)
        ASSERT_EQ(table[i], i);
    EXPECT_EQ(table[511], 0u);

    std::string name = "old";
    client.GetCurrentRbf(name);
    EXPECT_EQ(name, "vp4z_factory");
}

// Feeds hand-written replies to the client to fix the offset of each field. Filler such as aaaaaa
// or 11111111 would show up in a result if the client skipped too few or too many bytes.
TEST_F(Vp4zClient, RepliesAreReadAfterTheirSkippedBytes)
{
    using Sim::PeerBoards::ScriptedUdpResponder;
    // Queues one raw reply, beginning with its status byte, for the next command. Each call is
    // therefore followed by exactly one client request.
    auto script = [&](const char* reply) {
        ScriptedUdpResponder::Step step;
        step.reply = Hex(reply);
        board.Push(step);
    };
    script("00 000000 0000abcd");
    unsigned mask = 0;
    client.VideoInputLinkMask(0, 0, mask);
    EXPECT_EQ(mask, 0xabcdu) << "skip 3";

    // After the status byte come 3 + 4 = 7 skipped bytes, then the layout 7, then two words to
    // skip, then the standard 5.
    script("00 aaaaaa 11111111 00000007 22222222 33333333 00000005");
    LayoutId_t layout = 0;
    unsigned standard = 0;
    client.LayoutConfig(0, 0, layout, standard);
    EXPECT_EQ(layout, 7u) << "skip 7";
    EXPECT_EQ(standard, 5u) << "then 8 more";

    script("00 000000 ffffffff eeeeeeee 00000009");
    unsigned paes = 0;
    client.GetAudioPAES(0, 0, paes);
    EXPECT_EQ(paes, 9u) << "skip 11";

    // The skip is 3 + 3 * 4 = 15 bytes. The enabled word is 2 here to show that it is not compared
    // with 1.
    script("00 000000 11111111 22222222 33333333 00000002 00000010 00000020 00000030 00000040");
    CThumbnail t;
    client.ThumnailConfig(0, 0, 0, t);
    EXPECT_TRUE(t.enabled) << "skip 15; any non-zero word is true";
    EXPECT_EQ(t.size, CSize(0x10, 0x20));
    EXPECT_EQ(t.origin, CPoint(0x30, 0x40));

    script("00 000000 02");
    unsigned char status = 0;
    client.GetRbfStatus(status, "x");
    EXPECT_EQ(status, 2);

    // A name ends at its first zero byte, so "mv" drops the bytes after it, or else at the end of
    // the datagram, as with "ab". A reply too short to reach the name gives an empty string and no
    // error.
    struct Name {
        const char* reply;
        const char* name;
    };
    for (const Name& n : {Name{"00 000000 6d7600 7878", "mv"}, Name{"00 000000 6162", "ab"}, Name{"00", ""},
                          Name{"00 0000", ""}}) {
        script(n.reply);
        std::string name = "before";
        client.GetCurrentRbf(name);
        EXPECT_EQ(name, n.name) << n.reply;
    }

    // The skip is 3 + 4 = 7 bytes. A tally reply has the area between the skipped word and the
    // value, so its layout differs from that of the set request.
    script("00 000000 99999999 00000001 00000002 00000003 00000004 00000005 00000010 00000020 00000030 00000001");
    CTally tally;
    tally.color = CColor(0, 0, 0);
    client.Tally(0, 0, tally);
    EXPECT_EQ(tally.area.origin, CPoint(1, 2));
    EXPECT_EQ(tally.area.size, CSize(3, 4));
    EXPECT_EQ(tally.value, 5u);
    EXPECT_EQ(tally.color, CColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(tally.area.enabled);
}

TEST_F(Vp4zClient, RefusalsAndBadReplies)
{
    // A non-zero status byte is a refusal. std::to_string promotes it to int, so 255 appears in
    // the message as a number and not as a character.
    for (std::uint8_t status : {1, 3, 5, 255}) {
        board.Refuse(status);
        ExpectError([&] { client.ClearFrameBuffer(); }, "Cmd NACK, Status " + std::to_string(status));
    }
    board.Refuse(3);
    CSeamlessStatus s;
    ExpectError([&] { client.SeamlessStatus(s); }, "Cmd NACK, Status 3");

    // A reply without its status byte is no acknowledgement.
    board.EmptyDatagram();
    ExpectError([&] { client.ClearFrameBuffer(); }, "Empty reply from the multiviewer: no status byte");

    // A reply cut short fails; the fields read before keep their values.
    board.SetSeamlessStatus({1, 2, 3, 4, 5, 6});
    // Leaves 16 bytes: 8 that come before the first field and 8 for two words. The third read
    // therefore fails, with info[0] and videoPresence[0] already stored.
    board.CutTo(4 + 4 + 8);
    // Reset so that the zero expected in currentStream[0] shows a field that was never reached.
    s = CSeamlessStatus{};
    ExpectError([&] { client.SeamlessStatus(s); }, "No more data to read in the buffer");
    EXPECT_EQ(s.info[0], 1u);
    EXPECT_EQ(s.videoPresence[0], 2u);
    EXPECT_EQ(s.currentStream[0], 0u);
    // Six bytes end inside the 8 that come before the first field, so the failure arises while
    // skipping and not only while reading a value.
    board.CutTo(6);
    ExpectError([&] { client.SeamlessStatus(s); }, "No more data to read in the buffer");

    // A failed message of a sequence stops it.
    using Step = Sim::PeerBoards::ScriptedUdpResponder::Step;
    // A single zero byte is a complete acknowledgement for a command that returns no data.
    board.Push(Step{Bytes{0}});
    board.EmptyDatagram();
    ExpectError([&] { client.StoreConfig(); }, "Empty reply from the multiviewer: no status byte");
    board.Push(Step{Bytes{0}});
    board.Push(Step{Bytes{0}});
    board.Refuse(2);
    ExpectError([&] { client.RestoreConfig(); }, "Cmd NACK, Status 2");
    // Storing stopped at its second message and restoring at its third, out of the four that each
    // would send, so nothing follows a failed message.
    EXPECT_EQ(board.Count(0x8020), 2u);
    EXPECT_EQ(board.Count(0x8021), 3u);
    client.ClearFrameBuffer(); // the script is used up
}

TEST_F(Vp4zClient, BadArgumentsSendNothing)
{
    LayoutId_t layout = 1;
    // The values lie on both sides of the accepted range: 8 is refused here, while 7 passes in the
    // request table.
    for (unsigned standard : {0u, 1u, 8u, 100u}) {
        try {
            client.LayoutConfig(1, 0, layout, standard);
            ADD_FAILURE() << standard;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Bad Video Standard");
        }
    }
    CThumbnail t;
    unsigned v = 0;
    CBorder b;
    // These commands reject a direction other than 0 or 1 before sending. That is not true of the
    // whole client: YondConfig and LLDPConfig send the direction word as given.
    EXPECT_THROW(client.ThumnailConfig(2, 0, 0, t), std::invalid_argument);
    EXPECT_THROW(client.VideoPeaking(5, 0, v), std::invalid_argument);
    EXPECT_THROW(client.Border(0xFFFFFFFF, 0, b), std::invalid_argument);

    CYondConfig big;
    // The text is too long for the request buffer, so the error arises while the message is being
    // built and no partial request leaves the client.
    big.outLink[1] = std::string(2100, 'x');
    ExpectError([&] { client.YondConfig(1, big); }, "No more available space in the buffer");

    // Serves as a marker: the call returns after the board has answered, so a datagram sent by one
    // of the rejected calls would already be in the list ahead of it.
    client.ClearFrameBuffer();
    const auto requests = board.Requests();
    ASSERT_EQ(requests.size(), 1u) << "only the last command reached the module";
    EXPECT_EQ(requests[0], Hex("800d0000"));

    EXPECT_ANY_THROW(Vp4zCmd(500, "not.an.address", 1979));
    EXPECT_ANY_THROW(Vp4zCmd(500, nullptr, 1979));
}

TEST_F(Vp4zClient, SilentModuleTimesOut)
{
    board.Silence();
    CSeamlessStatus s;
    const auto start = Clock::now();
    try {
        client.SeamlessStatus(s);
        FAIL();
    } catch (const std::system_error& e) {
        // A receive timeout can be reported under either of these codes, so both are accepted.
        EXPECT_TRUE(e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::timed_out)
            << e.code().message();
        // Checked separately because comparing with std::errc also succeeds for an equivalent code
        // of the system category.
        EXPECT_EQ(&e.code().category(), &std::generic_category());
    }
    const auto elapsed = Clock::now() - start;
    // The lower bound leaves 50 ms of tolerance below the 500 ms wait; the upper bound is wide so
    // that a loaded machine does not fail the case.
    EXPECT_GE(elapsed, std::chrono::milliseconds(450));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(Vp4zClient, LateReplyIsNotTakenForTheNextOne)
{
    board.SetSeamlessStatus({1, 1, 1, 1, 1, 1});
    // 800 ms is longer than the client's 500 ms wait, so the first call gives up before its reply
    // is sent.
    board.Late(std::chrono::milliseconds(800));
    CSeamlessStatus s;
    EXPECT_THROW(client.SeamlessStatus(s), std::system_error);
    // The late reply is in the client's socket once the module has sent it.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (board.RepliesSent() < 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without the late reply actually sent, the next call would have nothing stale to discard and
    // the case would prove nothing.
    ASSERT_EQ(board.RepliesSent(), 1u);
    // Different from the first status, so reading 1 below would mean that the old reply was taken
    // for the new one.
    board.SetSeamlessStatus({2, 2, 2, 2, 2, 2});
    client.SeamlessStatus(s);
    EXPECT_EQ(s.info[0], 2u);
}

TEST_F(Vp4zClient, StrayDatagramFromAnotherHostIsIgnored)
{
    board.SetSeamlessStatus({3, 1, 2, 4, 0, 1});
    // Arranges for a datagram from elsewhere to arrive ahead of the real reply; the first and last
    // status words are then checked against the values set above.
    board.StrayFirst();
    CSeamlessStatus s;
    client.SeamlessStatus(s);
    EXPECT_EQ(s.info[0], 3u);
    EXPECT_EQ(s.currentStream[1], 1u);
}

TEST_F(Vp4zClient, SendRbfInChunksByOffset)
{
    const std::string path = Temp("mv.rbf");
    // Exactly two chunks of 1400 bytes, the case in which the transfer needs an extra empty chunk
    // to mark its end.
    Bytes image(2800);
    // The pattern repeats every 256 bytes, which does not divide 1400: the first chunk starts with
    // 0 and the second with 72, so swapped chunks would change the image.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    {
        // The inner scope closes the stream, which flushes the image to disk before the client
        // opens the file.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    const std::string file = path.substr(path.rfind('/') + 1);
    client.SendRbf(path);
    std::filesystem::remove(path);

    const auto chunks = board.RbfChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].offset, 0u);
    EXPECT_EQ(chunks[0].length, 1400u);
    EXPECT_EQ(chunks[1].offset, 1400u);
    EXPECT_EQ(chunks[1].length, 1400u);
    EXPECT_EQ(chunks[2].offset, 2800u);
    EXPECT_EQ(chunks[2].length, 0u) << "a file of whole chunks ends with an empty one";
    EXPECT_EQ(board.Rbf(file), image);
    // The closing message names the image without its extension, and that is also the name the
    // board reports as current afterwards.
    const std::string stem = file.substr(0, file.rfind('.'));
    EXPECT_EQ(board.RbfClosings(), std::vector<std::string>{stem});
    std::string current;
    client.GetCurrentRbf(current);
    EXPECT_EQ(current, stem);

    const auto requests = board.Requests();
    // One begin, three chunks, one closing message and the GetCurrentRbf above.
    ASSERT_EQ(requests.size(), 6u);
    // The begin message carries the file name without its directory, padded with zeros to 64
    // bytes.
    Bytes begin = Hex("c0010000 02 01");
    begin.insert(begin.end(), file.begin(), file.end());
    begin.resize(4 + 2 + 64, 0);
    EXPECT_EQ(requests[0], begin);
    // A chunk header is 12 bytes: the command word, two selector bytes, a 16-bit length and a
    // 32-bit offset. Here both numbers are 1400, or 578 hex; the data follows. The empty chunk
    // below is the header alone, with offset af0 hex, or 2800.
    EXPECT_EQ(Bytes(requests[2].begin(), requests[2].begin() + 12), Hex("c0010000 02 00 0578 00000578"));
    EXPECT_EQ(requests[3], Hex("c0010000 02 00 0000 00000af0"));
    EXPECT_EQ(requests[4].size(), 70u);
    EXPECT_EQ(Bytes(requests[4].begin(), requests[4].begin() + 6), Hex("c0010000 03 01"));
}

TEST_F(Vp4zClient, SendRbfFailures)
{
    // A path that is a directory: the read fails, the transfer stops with the read's error.
    const std::string dir = Temp("dir.rbf");
    // A directory can be opened for reading on Linux, but reading from it fails with EISDIR, which
    // gives a read error without a damaged file.
    std::filesystem::create_directory(dir);
    try {
        client.SendRbf(dir);
        ADD_FAILURE();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(EISDIR, std::generic_category()));
    }
    std::filesystem::remove(dir);
    // After a failed read the client sends neither a chunk nor the closing message, so the board
    // does not take the transfer as finished.
    EXPECT_TRUE(board.RbfClosings().empty());
    EXPECT_TRUE(board.RbfChunks().empty());

    // No such file: the begin message named it as given, without a directory.
    try {
        client.SendRbf("no-such-image.rbf");
        ADD_FAILURE();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(ENOENT, std::generic_category()));
    }
    // The last request is the begin message although the file does not exist, so the client sends
    // it before it finds out that the file cannot be opened.
    const Bytes begin = board.Requests().back();
    // The name starts after the 4-byte command word and two more bytes. It is shorter than its
    // field, so the zero padding ends the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&begin[6])), "no-such-image.rbf");

    // A refused begin sends nothing more.
    const std::size_t before = board.Requests().size();
    board.Refuse(4);
    EXPECT_THROW(client.SendRbf("/tmp"), std::runtime_error);
    // The one extra request is the refused begin message itself.
    EXPECT_EQ(board.Requests().size(), before + 1);
}

// The module's own address reaches the stand-in on its loopback address once
// the board network is mapped there.
TEST(Vp4zBoardNet, ModuleAddressResolvesToTheLoopbackBoard)
{
    ::setenv("QRV_BOARD_NET", "127.0.0", 1);
    {
        MultiviewerBoard board(0, "127.0.0.4");
        board.SetSeamlessStatus({0, 1, 2, 0, 0, 1});
        Vp4zCmd client(500, "169.254.0.4", static_cast<unsigned short>(board.Port()));
        CSeamlessStatus s;
        client.SeamlessStatus(s);
        EXPECT_EQ(s.currentStream[0], 2u);
        // Confirms that the request really arrived at this board, and only once.
        EXPECT_EQ(board.Count(0x8051), 1u);
    }
    ::unsetenv("QRV_BOARD_NET");
}

}  // namespace ClientTestsCases
}  // namespace
