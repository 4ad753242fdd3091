/*
 * Pins down the multiviewer value types by three kinds of check: their exact big-endian bytes,
 * their blank-separated text form, and the rules of their setters, getters and comparisons. Small
 * builder functions make sample values with recognisable contents; the golden-byte table and the
 * text round trips share them, so a changed builder needs new literals in both. Bytes and text
 * pass through the helpers Wire, FromWire, Text and FromText, and damaged or oversized data is
 * expected to surface as std::runtime_error with a fixed message. Index arguments out of range are
 * expected to be ignored or answered with a neutral value.
 */
#include "WireHelpers.h"

#include <Vp4z/Types.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ValueTypesTestsCases {

using namespace Vp4z;
using namespace Vp4zTest;

namespace {

// One type's binary form against hand-written big-endian bytes, both ways;
// every shorter reply fails as a short read.
struct WireCase {
    const char* name;
    // std::function hides the concrete type, so one table can hold rows for unrelated value types.
    std::function<Bytes()> write;
    std::function<bool(const Bytes&)> readsBack; // the bytes read give the value written
    // Hex text for Hex(); blanks merely group the digits by field.
    const char* golden;
};

// Both closures hold their own copy of value, so a row outlives the argument it was built from.
// Reading back is judged by the type's own operator==, so a field that operator leaves out, such
// as the address of CYondConfig, is covered here by the written bytes alone.
template <typename T>
WireCase Case(const char* name, T value, const char* golden)
{
    return {name, [value] { return Wire(value); }, [value](const Bytes& b) { return FromWire<T>(b) == value; },
            golden};
}

CThumbnail Thumb()
{
    // Four different numbers expose swapped coordinates: the bytes carry 10, 20, 300, 400 and then
    // a single byte 1 for enabled.
    CThumbnail t(10, 20, 300, 400);
    t.enabled = true;
    return t;
}
ColorConversion Conversion()
{
    // Mode 5 in slot 1 stores Rec2020 with range 4, mode 12 in slot 3 stores Rec709 with range 2,
    // and the mask becomes 2 | 8 = 0xa. The bytes hold the mask first, then a gamut and range pair
    // per slot.
    ColorConversion c;
    c.ConversionMode(1, ColorConversion::Mode(5));
    c.ConversionMode(3, ColorConversion::Mode(12));
    return c;
}
CSeamlessStatus Seamless()
{
    // The bytes are grouped by stream, not by array: 7 1 1 for index 0, then 8 0 2 for index 1.
    CSeamlessStatus s;
    s.info[0] = 7, s.videoPresence[0] = 1, s.currentStream[0] = 1;
    s.info[1] = 8, s.videoPresence[1] = 0, s.currentStream[1] = 2;
    return s;
}
CIpInResetTiming Timing()
{
    // The first and last standard set bits 0 and 7 and the force flag sets bit 31, which gives the
    // leading mask word 0x80000081. The six timings between them stay 0.
    CIpInResetTiming t;
    t.Set(0, 100);
    t.Set(7, 0x01020304);
    t.SetForceApply();
    return t;
}
CIpInStreamParams InStream()
{
    // The numbered fields hold their own number, so a swapped or skipped field is visible in the
    // bytes. Their widths differ: in6, in7, in11 and in12 take two bytes, the other fields four.
    CIpInStreamParams p;
    p.inChannel = CIpInStreamParams::Input1;
    p.sfp = CIpInStreamParams::Sfp2;
    p.in3 = 3, p.in4 = 4, p.in5 = 5, p.in6 = 6, p.in7 = 7, p.in8 = 8, p.in9 = 9, p.in10 = 10, p.in11 = 11, p.in12 = 12;
    return p;
}
CIpOutStreamParams OutStream()
{
    // The letters take one byte apiece, and the two-byte fields are out6, out7, out9 and out10, so
    // the layout is not that of the input parameters.
    CIpOutStreamParams p;
    p.index = 2, p.out1 = 'a', p.out2 = 'b', p.out3 = 'c', p.out4 = 'd', p.out5 = 5, p.out6 = 6, p.out7 = 7;
    p.out8 = 8, p.out9 = 9, p.out10 = 10, p.out11 = 11, p.out12 = 12;
    return p;
}
CMacAddrs Macs()
{
    // The setters take the address first and the index second. Both are integers, so swapped
    // arguments would still compile. The bytes alternate Hps and Sfp per index, with eight bytes
    // per address.
    CMacAddrs m;
    m.Hps(0x001122334455ull, 0), m.Sfp(0x0011223344AAull, 0), m.Hps(0x001122334466ull, 1), m.Sfp(0x0011223344BBull, 1);
    return m;
}
CIpV4Config IpConfig()
{
    // Masks differ between the ports and just one gateway is set, so mixed-up entries show. The
    // bytes begin with flag and two DHCP words, then hps[0], sfp[0], hps[1], sfp[1], and end with
    // one natting byte.
    CIpV4Config c;
    c.flag = 1;
    c.hps[0] = CIpV4Param(0x0A000001, 0xFFFFFF00, 0x0A0000FE);
    c.sfp[0] = CIpV4Param(0x0A000101, 0xFFFFFF00, 0);
    c.hps[1] = CIpV4Param(0x0A000002, 0xFFFF0000, 0);
    c.sfp[1] = CIpV4Param(0x0A000102, 0xFFFF0000, 0);
    c.natting = true;
    return c;
}
CIpStatus IpStatus()
{
    CIpStatus s;
    s.portStatus[0] = 1;
    s.portStatus[1] = 2;
    // Port 0 counts 00 to 27 hex, while port 1 repeats f0 to ff, so the two 40-byte blocks cannot
    // be mistaken for one another.
    for (unsigned i = 0; i < 40; ++i)
        s.portData[0][i] = static_cast<std::uint8_t>(i), s.portData[1][i] = static_cast<std::uint8_t>(0xF0 + i % 16);
    return s;
}
CLLDPConfig Lldp()
{
    // Fills the first text of one port and the last text of the other, which proves the order of
    // the six length-prefixed texts. The untouched numbers keep their defaults 300 and 121, and -1
    // is written as ffffffff.
    CLLDPConfig c;
    c.port[0].text[0] = "ab";
    c.port[1].number1 = -1;
    c.port[1].text[5] = "z";
    return c;
}

const std::vector<WireCase>& WireCases()
{
    // Built once, on the first call, and then shared by reference. A new row needs at least two
    // golden bytes, because the short-read check cuts at size - 1 and expects a failure at each
    // cut.
    static const std::vector<WireCase> cases = {
        Case("CPoint", CPoint(1, 2), "00000001 00000002"),
        Case("CSize", CSize(1920, 1080), "00000780 00000438"),
        Case("CThumbnail", Thumb(), "0000000a 00000014 0000012c 00000190 01"),
        Case("CColor YUV", CColor(0x10, 0x80, 0x80), "00000000 00808010"),
        Case("CColor ARGB", CColor(0xFF, 1, 2, 3), "00000001 ff010203"),
        Case("ColorConversion", Conversion(),
             "0000000a 00000000 00000000 00000001 00000004 00000000 00000000 00000000 00000002"),
        Case("CSeamlessStatus", Seamless(), "00000007 00000001 00000001 00000008 00000000 00000002"),
        Case("CFpgaConfigWords", CFpgaConfigWords{0x11, 0x22}, "00000011 00000022"),
        Case("CIpInResetTiming", Timing(),
             "80000081 00000064 00000000 00000000 00000000 00000000 00000000 00000000 01020304"),
        Case("CIpInStreamParams", InStream(),
             "00000001 00000002 00000003 00000004 00000005 0006 0007 00000008 00000009 0000000a 000b 000c"),
        Case("CIpOutStreamParams", OutStream(),
             "00000002 61 62 63 64 00000005 0006 0007 00000008 0009 000a 0000000b 0000000c"),
        Case("CMacAddrs", Macs(),
             "0000001122334455 00000011223344aa 0000001122334466 00000011223344bb"),
        Case("CIpV4Param", CIpV4Param(0x0A000102, 0xFFFFFF00, 0x0A0001FE),
             "00000000 0a000102 ffffff00 0a0001fe"),
        Case("CIpV4Config", IpConfig(),
             "00000001 00000000 00000000"
             " 0a000001 ffffff00 0a0000fe  0a000101 ffffff00 00000000"
             " 0a000002 ffff0000 00000000  0a000102 ffff0000 00000000 01"),
        Case("CIpOptions", CIpOptions{}, "01 60"),
        Case("CIpStatus", IpStatus(),
             "00000001 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627"
             " 00000002 f0f1f2f3f4f5f6f7f8f9fafbfcfdfefff0f1f2f3f4f5f6f7f8f9fafbfcfdfefff0f1f2f3f4f5f6f7"),
        Case("CLLDPConfig", Lldp(),
             "0000012c 00000079 00000002 6162 00000000 00000000 00000000 00000000 00000000"
             " ffffffff 00000079 00000000 00000000 00000000 00000000 00000000 00000001 7a"),
        Case("CYondConfig", CYondConfig{},
             "00000000 0000000b 3136392e3235342e302e35 2382"
             " 00000007 65746832392f31 00000007 65746833302f31 00000006 657468382f31 00000007 6574683136 2f31"
             " 000a 0014 0000001e 0064 00c8"),
    };
    return cases;
}

} // namespace

// Writing and reading are compared with the same literal separately, so an error made alike in
// both directions cannot cancel out.
TEST(Vp4zValueTypes, BinaryFormMatchesGoldenBytesBothWays)
{
    for (const auto& c : WireCases()) {
        SCOPED_TRACE(c.name);
        const Bytes golden = Hex(c.golden);
        EXPECT_EQ(c.write(), golden);
        EXPECT_TRUE(c.readsBack(golden));
        // Any reply cut short fails as a short read, never reads past it.
        for (std::size_t cut : {std::size_t(0), golden.size() / 2, golden.size() - 1}) {
            // For the two bytes of CIpOptions the cuts are 0, 1 and 1; for the 88 bytes of
            // CIpStatus they are 0, 44 and 87.
            const Bytes shorter(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(cut));
            try {
                c.readsBack(shorter);
                // Reached when the read did not throw. The failure is non-fatal, so the remaining
                // cuts and types still run.
                ADD_FAILURE() << "read " << cut << " of " << golden.size() << " bytes";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "No more data to read in the buffer");
            }
        }
    }
}

TEST(Vp4zValueTypes, WireSizesAreThoseOfTheProtocol)
{
    // Default values are enough here because these types have no variable-length text; types
    // holding strings have no fixed size to compare.
    EXPECT_EQ(Wire(CSeamlessStatus{}).size(), CSeamlessStatus::WireSize);
    EXPECT_EQ(Wire(CIpInStreamParams{}).size(), CIpInStreamParams::WireSize);
    EXPECT_EQ(Wire(CIpOutStreamParams{}).size(), CIpOutStreamParams::WireSize);
    EXPECT_EQ(Wire(CMacAddrs{}).size(), CMacAddrs::WireSize);
    EXPECT_EQ(Wire(CIpV4Config{}).size(), CIpV4Config::WireSize);
    EXPECT_EQ(Wire(CIpStatus{}).size(), CIpStatus::WireSize);
    // Nine 32-bit words: the mask and four gamut and range pairs here, the mask and eight timings
    // below.
    EXPECT_EQ(Wire(ColorConversion{}).size(), 36u);
    EXPECT_EQ(Wire(CIpInResetTiming{}).size(), 36u);
}

TEST(Vp4zValueTypes, StringLengthBeyondTheBytesFailsBeforeAllocating)
{
    // A text length of 2^32 - 5 with nothing behind it.
    Bytes bytes = Hex("00000000 fffffffb");
    // The length is read at offset 8, and 8 + 0xfffffffb wraps to 3 in 32 bits. A bounds check
    // that adds the two in 32 bits would therefore accept this length.
    try {
        FromWire<CYondConfig>(bytes);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No more data to read in the buffer");
    }
}

TEST(Vp4zValueTypes, WritingPastThePayloadFails)
{
    CYondConfig big;
    // The text has to be longer than the payload buffer Wire() provides; if MaxPayload grows
    // beyond it, this length must grow too.
    big.outLink[0] = std::string(3000, 'x');
    try {
        Wire(big);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No more available space in the buffer");
    }
}

namespace {
// Without text just the round trip is checked; with it the exact spelling is fixed as well,
// including the trailing blank.
template <typename T>
void ExpectTextRoundTrip(const T& value, const char* text = nullptr)
{
    const std::string written = Text(value);
    if (text) {
        EXPECT_EQ(written, text);
    }
    // FromText sets ok inside the next expectation, so the check of ok has to come after it.
    // Starting at false means an unset flag fails the test.
    bool ok = false;
    EXPECT_TRUE(FromText<T>(written, &ok) == value) << written;
    EXPECT_TRUE(ok) << written;
}
} // namespace

TEST(Vp4zValueTypes, TextFormRoundTrips)
{
    ExpectTextRoundTrip(CPoint(3, 4), "3 4 ");
    // The text form puts the height first although the bytes put the width first; the thumbnail
    // below likewise writes its size before its origin.
    ExpectTextRoundTrip(CSize(1920, 1080), "1080 1920 ");
    ExpectTextRoundTrip(Thumb(), "400 300  10 20  1 ");
    // The value comes before the type, the reverse of the bytes: 0xff010203 is 4278256131 in
    // decimal.
    ExpectTextRoundTrip(CColor(0xFF, 1, 2, 3), "4278256131 1 ");
    ExpectTextRoundTrip(Conversion());
    ExpectTextRoundTrip(Seamless(), "7 1 1 8 0 2 ");
    ExpectTextRoundTrip(CFpgaConfigWords{0x11, 0x22});
    ExpectTextRoundTrip(Timing());
    ExpectTextRoundTrip(InStream());
    // out1 precedes index in the text, while the bytes start with index.
    ExpectTextRoundTrip(OutStream(), "a 2 b c d 5 6 7 8 9 10 11 12 ");
    ExpectTextRoundTrip(Macs());
    // Address and mask are written in hexadecimal without leading zeros, so 0x0A000102 appears as
    // a000102.
    ExpectTextRoundTrip(CIpV4Param(0x0A000102, 0xFFFFFF00, 0), "0 a000102 ffffff00 0 ");
    ExpectTextRoundTrip(IpConfig());
    // Both options are written as characters, not numbers: the byte 0x60 appears as a backquote.
    ExpectTextRoundTrip(CIpOptions{}, "\x01 ` ");
    ExpectTextRoundTrip(IpStatus());
    CLLDPConfig lldp;
    // Blank-separated text gives an empty string no token of its own, so the twelve texts are
    // filled before the round trip.
    for (auto& port : lldp.port)
        for (auto& text : port.text)
            text = "t";
    ExpectTextRoundTrip(lldp);
    // The address and port are absent from this text, so saving a configuration as text loses
    // them.
    ExpectTextRoundTrip(CYondConfig{}, "0 eth29/1 eth30/1 eth8/1 eth16/1 10 20 30 100 200 ");
}

TEST(Vp4zValueTypes, TextOfIpStatusShowsBlocksAsLittleEndianWords)
{
    // The bytes 00 01 02 03 read as 0x03020100 = 50462976, and 04 05 06 07 as 0x07060504 =
    // 117835012. The substring length adds up the status, the two words and their blanks.
    const std::string text = Text(IpStatus());
    EXPECT_EQ(text.substr(0, 2 + 9 + 1 + 9), "1 50462976 117835012 ");
}

TEST(Vp4zValueTypes, BadTextLeavesTheValueAndFailsTheStream)
{
    // Two numbers parse before the x fails, yet neither may show up in the result: a read has to
    // succeed as a whole before it changes the value. ok starts at true so that the failure must
    // be reported.
    bool ok = true;
    const CSeamlessStatus read = FromText<CSeamlessStatus>("1 2 x", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(read == CSeamlessStatus{});
}

TEST(Vp4zValueTypes, EqualityRules)
{
    CYondConfig a, b;
    b.address = "10.0.0.1";
    b.port = 1;
    EXPECT_TRUE(a == b) << "address and port are not compared";
    b.vlanId3 = 201;
    EXPECT_TRUE(a != b);

    CIpStatus s1 = IpStatus(), s2 = IpStatus();
    EXPECT_TRUE(s1 == s2);
    // Flips one bit in the last byte of the second block, the place a comparison that stops early
    // would miss.
    s2.portData[1][39] ^= 1;
    EXPECT_TRUE(s1 != s2) << "equal status words, different blocks";

    ColorConversion c1, c2;
    c2.enableMask = 1;
    EXPECT_TRUE(c1 != c2);

    CLLDPConfig l;
    EXPECT_TRUE(l.IsEmpty());
    l.port[1].text[2] = "x";
    EXPECT_FALSE(l.IsEmpty());
    l.Clear();
    EXPECT_TRUE(l.IsEmpty());
    // Empty means equal to the defaults, not zero: number2 defaults to 121, so 0 counts as
    // content.
    l.port[0].number2 = 0;
    EXPECT_FALSE(l.IsEmpty());
}

TEST(Vp4zValueTypes, SizePresetsAndSixteenByNine)
{
    // Pairs each setter with its query through member pointers, so one loop covers the seven
    // presets.
    struct Preset {
        void (CSize::*set)();
        bool (CSize::*is)() const;
        std::uint32_t width, height;
        bool hd;
    };
    // The 1080i height is 540, the lines of one field. isHD holds for the 720 and 1080 presets and
    // is false for the smaller and the larger ones.
    const Preset presets[] = {
        {&CSize::set525i, &CSize::is525i, 1440, 480, false},  {&CSize::set625i, &CSize::is625i, 1440, 576, false},
        {&CSize::set720p, &CSize::is720p, 1280, 720, true},   {&CSize::set1080i, &CSize::is1080i, 1920, 540, true},
        {&CSize::set1080p, &CSize::is1080p, 1920, 1080, true}, {&CSize::set4k, &CSize::is4k, 3840, 2160, false},
        {&CSize::set8k, &CSize::is8k, 7680, 4320, false},
    };
    for (const auto& p : presets) {
        CSize s;
        EXPECT_TRUE(s.isNull());
        (s.*p.set)();
        EXPECT_EQ(s, CSize(p.width, p.height));
        EXPECT_TRUE((s.*p.is)());
        EXPECT_EQ(s.isHD(), p.hd) << p.width << "x" << p.height;
        EXPECT_FALSE(s.isNull());
    }

    struct By {
        bool byWidth;
        std::uint32_t given;
        bool interlaced;
        CSize expected;
    };
    // The missing side follows from 16:9, rounded down: 100 * 9 / 16 = 56.25 gives 56. Interlaced
    // sizes use the field height, so width 1920 gives 1080 / 2 = 540, and height 540 leads back to
    // 1920.
    const By cases[] = {
        {true, 1920, false, CSize(1920, 1080)}, {true, 1920, true, CSize(1920, 540)},
        {true, 1280, false, CSize(1280, 720)},  {true, 100, false, CSize(100, 56)},
        {false, 540, true, CSize(1920, 540)},   {false, 1080, false, CSize(1920, 1080)},
        {false, 720, false, CSize(1280, 720)},  {false, 0, true, CSize(0, 0)},
    };
    for (const auto& c : cases) {
        CSize s;
        c.byWidth ? s.setByWidth(c.given, c.interlaced) : s.setByHeight(c.given, c.interlaced);
        EXPECT_EQ(s, c.expected) << (c.byWidth ? "width " : "height ") << c.given << (c.interlaced ? "i" : "p");
    }

    // Integer and floating-point factors are separate cases, hence both 2u and 0.5.
    const CSize hd(1920, 1080);
    EXPECT_EQ(hd * 2u, CSize(3840, 2160));
    EXPECT_EQ(hd / 2u, CSize(960, 540));
    EXPECT_EQ(hd * 0.5, CSize(960, 540));
    EXPECT_EQ(hd / 3.0, CSize(640, 360));
    EXPECT_EQ(hd - CSize(20, 80), CSize(1900, 1000));
    EXPECT_TRUE(CSize(10, 10) < CSize(11, 11));
    // The width is smaller but the height is not, so the sizes are not ordered. Comparing areas,
    // 120 against 121, or the width alone would wrongly give true.
    EXPECT_FALSE(CSize(10, 12) < CSize(11, 11));
    EXPECT_TRUE(CSize(11, 11) > CSize(10, 10));
}

TEST(Vp4zValueTypes, ThumbnailsFromPointsAndMoves)
{
    // An end point left of or above the start gives the default thumbnail; an unsigned difference
    // such as 5 - 10 would otherwise become a huge width.
    const CThumbnail inverted(CPoint(10, 10), CPoint(5, 20));
    EXPECT_EQ(inverted, CThumbnail());
    const CThumbnail upward(CPoint(10, 10), CPoint(20, 5));
    EXPECT_EQ(upward, CThumbnail());
    CThumbnail t(CPoint(10, 10), CPoint(30, 50));
    EXPECT_EQ(t.origin, CPoint(10, 10));
    EXPECT_EQ(t.size, CSize(20, 40));
    EXPECT_FALSE(t.enabled);
    // Moving replaces the origin and keeps the size, so the end point becomes 5 + 20 and 6 + 40.
    t.move(5, 6);
    EXPECT_EQ(t.size, CSize(20, 40));
    EXPECT_EQ(t.EndPoint(), CPoint(25, 46));
    t.move(CPoint(0, 0));
    EXPECT_EQ(t.EndPoint(), CPoint(20, 40));
}

TEST(Vp4zValueTypes, ColorComponentsAndNoCrossEncoding)
{
    // U and V differ here so that exchanging them is noticed: V lies in bits 16-23, U in bits
    // 8-15, Y in the lowest byte.
    const CColor yuv(0x10, 0x80, 0x81);
    EXPECT_EQ(yuv.type, YUV);
    EXPECT_EQ(yuv.value, 0x818010u);
    EXPECT_EQ(yuv.Y(), 0x10);
    EXPECT_EQ(yuv.U(), 0x80);
    EXPECT_EQ(yuv.V(), 0x81);
    EXPECT_EQ(yuv.ARGB(), 0u);
    // The combined value is 0 just when the four components are 0.
    EXPECT_EQ(yuv.A() | yuv.R() | yuv.G() | yuv.B(), 0);

    CColor argb(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(argb.type, ARGB);
    EXPECT_EQ(argb.ARGB(), 0x11223344u);
    EXPECT_EQ(argb.A(), 0x11);
    EXPECT_EQ(argb.R(), 0x22);
    EXPECT_EQ(argb.G(), 0x33);
    EXPECT_EQ(argb.B(), 0x44);
    EXPECT_EQ(argb.YUV(), 0u);
    argb.YUV(0x123456);
    EXPECT_EQ(argb.value, 0u) << "a YUV value stored into an ARGB colour is 0";
    // The copy keeps its YUV type even after an ARGB store has zeroed its value, so the later YUV
    // store works again.
    CColor y2 = yuv;
    y2.ARGB(0x123456);
    EXPECT_EQ(y2.value, 0u);
    y2.YUV(0x123456);
    EXPECT_EQ(y2.value, 0x123456u);
}

TEST(Vp4zValueTypes, ColorConversionModes)
{
    using CC = ColorConversion;
    // Goes past both ends of the two mode ranges, so 0, 10, 19 and 20 prove that the gaps convert
    // nothing.
    for (std::uint32_t m = 0; m <= 20; ++m) {
        SCOPED_TRACE(m);
        for (unsigned i = 0; i < 4; ++i) {
            CC c;
            c.ConversionMode(i, CC::Mode(m));
            // Mode 10 would mean Rec709 with SDR, which is already the target format, so it counts
            // as no conversion.
            const bool converts = (m >= 1 && m <= 9) || (m >= 11 && m <= 18);
            EXPECT_EQ(c.ConversionMode(i), converts ? m : 0u);
            EXPECT_EQ(c.EnableMask(), converts ? 1u << i : 0u);
            if (m >= 1 && m <= 9) {
                EXPECT_EQ(c.Gamut(i), CC::Rec2020);
                EXPECT_EQ(c.Dynamic(i), CC::DynamicRange(m - 1));
            } else if (converts) {
                EXPECT_EQ(c.Gamut(i), CC::Rec709);
                EXPECT_EQ(c.Dynamic(i), CC::DynamicRange(m - 10));
            } else {
                EXPECT_EQ(c.Gamut(i), CC::Rec709);
                EXPECT_EQ(c.Dynamic(i), CC::SDR);
            }
        }
    }
    CC c;
    c.ConversionMode(2, CC::Mode(5));
    EXPECT_EQ(c.Gamut(2), CC::Rec2020);
    EXPECT_EQ(c.Dynamic(2), CC::PQ_100_NITS);
    EXPECT_EQ(c.EnableMask(), 4u);
    // Setting a non-converting mode must also clear the slot's bit, here bit 2, which mode 5 had
    // set to 4.
    c.ConversionMode(2, CC::Mode(10));
    EXPECT_EQ(c.EnableMask(), 0u);
    const CC before = c;
    c.ConversionMode(4, CC::Mode(5));
    c.ConversionMode(7, CC::Rec2020, CC::HLG);
    EXPECT_EQ(c, before) << "an index above 3 changes nothing";
    EXPECT_EQ(c.ConversionMode(4), 0u);
    EXPECT_EQ(c.Gamut(4), CC::Rec709);
    // Out-of-range stored values convert nothing.
    c.ConversionMode(0, CC::Rec2020, CC::DynamicRange(9));
    EXPECT_EQ(c.ConversionMode(0), 0u);
    c.ConversionMode(0, CC::ColorGamut(5), CC::HLG);
    // A gamut other than Rec2020 is treated as Rec709, so HLG gives 10 + 1 = 11.
    EXPECT_EQ(c.ConversionMode(0), 11u);

    EXPECT_EQ(CC::Mode_toString(CC::Mode(0)), "No Conversion");
    EXPECT_EQ(CC::Mode_toString(CC::Mode(5)), "REC2020-PQ 100 NITS -> REC709-SDR");
    EXPECT_EQ(CC::Mode_toString(CC::Mode(10)), "No Conversion");
    EXPECT_EQ(CC::Mode_toString(CC::Mode(18)), "REC709-PQ 4000 NITS -> REC709-SDR");
    EXPECT_EQ(CC::Mode_toString(CC::Mode(19)), "No Conversion");
    EXPECT_EQ(CC::Gamut_toString(CC::Rec2020), "Rec2020");
    EXPECT_EQ(CC::Gamut_toString(CC::ColorGamut(7)), "Rec709");
    EXPECT_EQ(CC::Dynamic_toString(CC::PQ_4000_NITS), "PQ_4000_NITS");
    EXPECT_EQ(CC::Dynamic_toString(CC::DynamicRange(9)), "SDR");

    // Stepping cycles through 0 to 9. The Rec709 modes 11 to 18 cannot be reached this way, and
    // stepping from one of them lands on 0.
    const std::pair<std::uint32_t, std::uint32_t> next[] = {{0, 1}, {8, 9}, {9, 0}, {10, 0}, {11, 0}, {18, 0}};
    for (auto [m, n] : next)
        EXPECT_EQ(CC::NextMode(CC::Mode(m)), n) << m;
    const std::pair<std::uint32_t, std::uint32_t> prev[] = {{0, 9}, {1, 0}, {9, 8}, {10, 0}, {12, 0}};
    for (auto [m, p] : prev)
        EXPECT_EQ(CC::PrevMode(CC::Mode(m)), p) << m;
}

TEST(Vp4zValueTypes, SeamlessStreamNamesAndFpgaFeatures)
{
    EXPECT_EQ(CSeamlessStatus::CurrentStreamName(0), "none");
    EXPECT_EQ(CSeamlessStatus::CurrentStreamName(1), "primary");
    EXPECT_EQ(CSeamlessStatus::CurrentStreamName(2), "secondary");
    EXPECT_EQ(CSeamlessStatus::CurrentStreamName(3), "");

    struct Feature {
        std::uint32_t word0, word1;
        bool f0, f1, f2, f3, f4;
    };
    // In these rows Feature0 holds when bits 4-7 of word0 equal 1: 0x110 qualifies, 0x30 does not.
    // Feature2 and Feature3 follow bit 4 of word1, which 0xEF lacks and 0x30 has. Feature1 holds
    // throughout, and the unknown feature 4 is false.
    const Feature cases[] = {
        {0x00, 0x00, false, true, false, false, false}, {0x10, 0x00, true, true, false, false, false},
        {0x1F, 0x10, true, true, true, true, false},    {0x30, 0xEF, false, true, false, false, false},
        {0x110, 0x30, true, true, true, true, false},
    };
    for (const auto& c : cases) {
        const CFpgaConfigWords w{c.word0, c.word1};
        EXPECT_EQ(w.FpgaFeature(CFpgaConfigWords::Feature0), c.f0) << c.word0;
        EXPECT_EQ(w.FpgaFeature(CFpgaConfigWords::Feature1), c.f1);
        EXPECT_EQ(w.FpgaFeature(CFpgaConfigWords::Feature2), c.f2) << c.word1;
        EXPECT_EQ(w.FpgaFeature(CFpgaConfigWords::Feature3), c.f3);
        EXPECT_EQ(w.FpgaFeature(CFpgaConfigWords::FpgaFeature_t(4)), c.f4);
    }
}

TEST(Vp4zValueTypes, ResetTimingsPerStandard)
{
    CIpInResetTiming t;
    // Standards run from 0 to 7; beyond them the getter answers with all bits set, which a caller
    // must tell apart from a real timing.
    EXPECT_EQ(t.Get(8), 0xFFFFFFFFu);
    t.Set(8, 5);
    EXPECT_EQ(t, CIpInResetTiming()) << "standard 8 changes nothing";
    t.Set(3, 42);
    EXPECT_EQ(t.Get(3), 42u);
    EXPECT_EQ(t.GetMask(), 8u);
    // With an argument the result is the bit moved down to 0 or 1; without one it is the whole
    // mask, here 1 << 3 = 8.
    EXPECT_EQ(t.GetMask(3), 1u);
    EXPECT_EQ(t.GetMask(2), 0u);
    // Shifting a 32-bit value by 40 is undefined in C++, so the index has to be checked before the
    // shift.
    EXPECT_EQ(t.GetMask(40), 0u);
    EXPECT_FALSE(t.IsForceApply());
    t.SetForceApply();
    EXPECT_TRUE(t.IsForceApply());
    EXPECT_EQ(t.GetMask(), 0x80000008u);
    t.Reset();
    EXPECT_EQ(t, CIpInResetTiming());
}

TEST(Vp4zValueTypes, StreamParameterSetters)
{
    CIpInStreamParams p;
    EXPECT_EQ(p.sfp, CIpInStreamParams::Sfp1);
    // These setters return 0 when they accept a value and 1 when they refuse it; a refused value
    // leaves the earlier one in place.
    EXPECT_EQ(p.InChannel(CIpInStreamParams::Input1), 0);
    EXPECT_EQ(p.InChannel(CIpInStreamParams::InId(2)), 1);
    EXPECT_EQ(p.inChannel, CIpInStreamParams::Input1);
    EXPECT_EQ(p.SFP(CIpInStreamParams::Sfp2), 0);
    EXPECT_EQ(p.SFP(CIpInStreamParams::Sfp(0)), 1);
    EXPECT_EQ(p.SFP(CIpInStreamParams::Sfp(3)), 1);
    EXPECT_EQ(p.sfp, CIpInStreamParams::Sfp2);

    CMacAddrs m = Macs();
    // Here 1 is the address and 2 the index, which is out of range, so nothing is stored.
    m.Hps(1, 2);
    m.Sfp(1, 5);
    EXPECT_EQ(m, Macs());
    EXPECT_EQ(m.Hps(2), 0u);
    EXPECT_EQ(m.Sfp(1), 0x0011223344BBull);
}

TEST(Vp4zValueTypes, IpV4ConfigDhcpTravelsPerPort)
{
    CIpV4Config c;
    CIpV4Param sfp0;
    sfp0.DHCP(true);
    c.Sfp(sfp0, 0);
    const Bytes wire = Wire(c);
    // Skips the four bytes of flag and takes the two DHCP words, one per port.
    EXPECT_EQ(Bytes(wire.begin() + 4, wire.begin() + 12), Hex("00000001 00000000"));
    // One DHCP word serves both interfaces of a port, so hps[0] comes back with DHCP although it
    // was set on sfp[0] alone. Such a configuration does not survive the trip unchanged.
    const CIpV4Config back = FromWire<CIpV4Config>(wire);
    EXPECT_TRUE(back.Hps(0).dhcp);
    EXPECT_TRUE(back.Sfp(0).dhcp);
    EXPECT_FALSE(back.Hps(1).dhcp);
    EXPECT_FALSE(back.Sfp(1).dhcp);

    CIpV4Config n;
    n.Hps(CIpV4Param(0x0A000001, 0, 0), 1);
    EXPECT_TRUE(n.SingleIp(0)) << "no Hps address on port 0";
    EXPECT_FALSE(n.SingleIp(1));
    n.Natting(true);
    // Port 1 has its own Hps address, so natting alone turns the answer to true; DHCP on its Sfp
    // does the same below. An index past the last port stays false even with natting on.
    EXPECT_TRUE(n.SingleIp(1));
    EXPECT_FALSE(n.SingleIp(2));
    n.Natting(false);
    n.Sfp(sfp0, 1);
    EXPECT_TRUE(n.SingleIp(1));
    EXPECT_EQ(n.Hps(5), CIpV4Param());
    // Resetting with true clears the addresses and switches DHCP on for both kinds of interface.
    n.Reset(true);
    EXPECT_TRUE(n.Hps(1).dhcp && n.Sfp(0).dhcp);
    EXPECT_EQ(n.Hps(1).address, 0u);

    // The plain record: flag, natting, then the network ports before the Hps interfaces.
    const CIpV4Config cfg = IpConfig();
    const _STRUCT_IP_GLOBAL_PARAMS plain = cfg.value();
    EXPECT_EQ(plain.flag, 1);
    EXPECT_EQ(plain.natting, 1);
    EXPECT_EQ(plain.sfp[0].address, 0x0A000101u);
    EXPECT_EQ(plain.hps[1].address, 0x0A000002u);
    CIpV4Config again;
    // Loading the record into a fresh object and comparing shows that value() and its setter are
    // inverse for this configuration.
    again.value(plain);
    EXPECT_EQ(again, cfg);
}

TEST(Vp4zValueTypes, DottedAddresses)
{
    EXPECT_EQ(CIpV4Param::makeU32(10, 0, 1, 2), 10u << 24 | 1u << 8 | 2u);
    struct Parse {
        const char* text;
        std::uint32_t address;
    };
    // Parsing is lenient and does not report errors. Parts keep their low 8 bits, so 256 gives 0
    // and -1 gives 0xFF, and trailing letters are dropped. The text after the last dot fills the
    // lowest byte, so "7" is 7, "1.2" is 0x01000002, and the fourth of five parts is lost.
    const Parse cases[] = {
        {"10.0.1.2", 0x0A000102},  {"255.255.255.0", 0xFFFFFF00}, {"10.0.1.", 0x0A000100},
        {"256.1.2.3", 0x00010203}, {"-1.0.0.0", 0xFF000000},      {"a.b.c.d", 0},
        {"", 0},                   {"7", 7},                      {"1.2", 0x01000002},
        {"1.2.3.4.5", 0x01020305}, {"...", 0},                    {"1x.2y.3z.4w", 0x01020304},
        {"99999999999999999999.1.1.1", 0xFF010101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CIpV4Param::makeUint32(c.text), c.address) << '"' << c.text << '"';
    EXPECT_EQ(CIpV4Param::makeStr(0x0A000102), "10.0.1.2");
    EXPECT_EQ(CIpV4Param::makeStr(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(CIpV4Param::makeUint32(CIpV4Param::makeStr(0xC0A80A01)), 0xC0A80A01u);

    CIpV4Param p;
    p.IpAddr(192, 168, 1, 2);
    p.NetMask(255, 255, 255, 0);
    p.Gateway(192, 168, 1, 1);
    EXPECT_EQ(p.address, 0xC0A80102u);
    EXPECT_EQ(p.value().netmask, 0xFFFFFF00u);
    EXPECT_EQ(p.value().dhcp, 0u);
    // Reset(true) leaves DHCP as the one non-zero field.
    p.Reset(true);
    EXPECT_EQ(p.value().dhcp, 1u);
    EXPECT_EQ(p.address | p.netmask | p.gateway, 0u);
}

TEST(Vp4zValueTypes, YondLinksAndVlans)
{
    // The four Vlans share two links per direction: even ones use the first entry and odd ones the
    // second. Setting the link of Vlan2 below therefore changes outLink[0], which Vlan0 reads too.
    CYondConfig y;
    EXPECT_EQ(y.OutLink(CYondConfig::Vlan0), "eth29/1");
    EXPECT_EQ(y.OutLink(CYondConfig::Vlan3), "eth30/1");
    EXPECT_EQ(y.WzLink(CYondConfig::Vlan2), "eth8/1");
    EXPECT_EQ(y.WzLink(CYondConfig::Vlan1), "eth16/1");
    y.OutLink(CYondConfig::Vlan2, "eth1/1");
    EXPECT_EQ(y.outLink[0], "eth1/1");
    const CYondConfig before = y;
    // Numbers past Vlan3 are ignored by the setters, and the getter answers 0 for them.
    y.OutLink(CYondConfig::Vlan(4), "x");
    y.WzLink(CYondConfig::Vlan(9), "x");
    y.VlanId(CYondConfig::Vlan(4), 1);
    EXPECT_EQ(y, before);
    EXPECT_EQ(y.VlanId(CYondConfig::Vlan(4)), 0);
    // The default 30, which stands between 20 and 100 in the text form, is not reachable through
    // VlanId.
    const std::uint16_t ids[] = {10, 20, 100, 200};
    for (unsigned v = 0; v < 4; ++v) {
        EXPECT_EQ(y.VlanId(CYondConfig::Vlan(v)), ids[v]);
        y.VlanId(CYondConfig::Vlan(v), static_cast<std::uint16_t>(v + 1));
        EXPECT_EQ(y.VlanId(CYondConfig::Vlan(v)), v + 1);
    }
    EXPECT_EQ(CIpOptions::to_string(CIpOptions::FreeRun), "Free Run");
    EXPECT_EQ(CIpOptions::to_string(CIpOptions::Ptp), "Ptp");
    EXPECT_EQ(CIpOptions::to_string(CIpOptions::IpOutRef(2)), "");
}

}  // namespace ValueTypesTestsCases
}  // namespace
