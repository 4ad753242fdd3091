/*
 * The character encoders and decoders are checked here in two ways: against tables of chosen byte
 * sequences, and against iconv over large ranges of code points. Feed pushes bytes through a
 * decoder one at a time and gathers the code points it reports, while Encode runs an encoder and
 * watches for writes past the announced length. The UTF-8 and UTF-16 tests then join the two, so
 * that what one side writes the other must read back. The last tests cover whole-string
 * conversion, trimming and the removal of control characters.
 */
#include <Qrv/Tavrolix/Data/StringEncoder.h>
#include <Qrv/Tavrolix/Data/Unicode/Decoders.h>
#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodecsTestsCases {

using namespace Qrv::Tavrolix::Unicode;
using Qrv::Tavrolix::Data::StringEncoder;
using Qrv::Tavrolix::Data::StringUtils;
using Bytes = std::vector<unsigned char>;

namespace {

// glibc's iconv as the oracle for the standard code-page tables.
class Iconv {
public:
    // iconv_open takes the target encoding first. On failure the handle is -1, so Ok has to be
    // asked before Convert is used.
    Iconv(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle);
    }
    bool Ok() const { return handle != reinterpret_cast<iconv_t>(-1); }
    std::optional<Bytes> Convert(const Bytes& in)
    {
        // A call with null buffers puts the converter back into its initial state, so a conversion
        // that failed earlier cannot affect this one.
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        // The tests convert one character per call, for which 16 bytes are more than enough.
        Bytes out(16);
        // iconv wants a pointer to non-const input although it does not write to it, hence the
        // cast.
        char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in.data()));
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = in.size(), outLeft = out.size();
        // An error here mostly means that the target encoding has no such character. Callers read
        // the empty result as "no mapping", not as a broken test.
        if (iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        // outLeft is the unused space, so the difference is the number of bytes written.
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t handle;
};

Bytes Ucs4(std::int32_t cp)
{
    // Lowest byte first, to fit the "UCS-4LE" name given to iconv: 0x1F600 becomes 00 F6 01 00.
    return Bytes{static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                 static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
}

std::int32_t FromUcs4(const Bytes& b)
{
    // Needs at least four bytes. The top byte is widened to unsigned before the shift, because a
    // value of 0x80 or more moved up by 24 does not fit a signed int.
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Code points that a decoder reports for a byte stream.
std::vector<std::int32_t> Feed(Decoder& decoder, const Bytes& bytes)
{
    std::vector<std::int32_t> out;
    // Completion is asked after each byte, because one stream can hold several characters. The
    // decoder keeps its state after the call, so an unfinished sequence would run on into the next
    // Feed with the same decoder.
    for (unsigned char b : bytes) {
        decoder.Add(b);
        if (decoder.IsComplete())
            out.push_back(decoder.GetResult());
    }
    return out;
}

Bytes Encode(const Encoder& encoder, std::int32_t cp)
{
    // The buffer is filled with 0xEE so that a byte written beyond the announced length stands
    // out. A code point that cannot be encoded may announce 0 bytes; then nothing may be written
    // and the result is empty.
    Bytes out(4, 0xEE);
    const int n = encoder.GetNbBytes(cp);
    encoder.Encode(cp, out.data());
    for (std::size_t i = static_cast<std::size_t>(n); i < 4; ++i)
        EXPECT_EQ(out[i], 0xEE) << "wrote beyond GetNbBytes for " << cp;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Code points that our code page 437 encoder sends to a byte of similar shape, whatever iconv
// says. Several can share one byte: 0x00F8, 0x03D5, 0x2205 and 0x2300 all give 0xED, so decoding
// does not bring them back.
const std::map<std::int32_t, unsigned char> codePage437LookAlikes = {
    {0x00F0, 0xEB}, {0x00F8, 0xED}, {0x03A0, 0xE3}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x03D5, 0xED}, {0x20AC, 0xEE},
    {0x2126, 0xEA}, {0x2202, 0xEB}, {0x2205, 0xED}, {0x2208, 0xEE}, {0x220F, 0xE3}, {0x2211, 0xE4}, {0x2300, 0xED}};

// The pointers are borrowed from objects in the test, which must outlive the case.
struct CodePageCase {
    const char* iconvName;
    const EncoderANSI* encoder;
    DecoderANSI* decoder;
    unsigned int firstMapped;  // bytes below this decode to themselves in our tables
};

} // namespace

TEST(CodePages, DecodersAndEncodersAgreeWithIconv)
{
    EncoderCodePage437 e437;
    EncoderCodePage28591 e28591;
    EncoderCodePage28592 e28592;
    DecoderCodePage437 d437;
    DecoderCodePage28591 d28591;
    DecoderCodePage28592 d28592;
    for (const CodePageCase& c : {CodePageCase{"CP437", &e437, &d437, 0x80},
                                  CodePageCase{"ISO-8859-1", &e28591, &d28591, 0x100},
                                  CodePageCase{"ISO-8859-2", &e28592, &d28592, 0xA1}}) {
        SCOPED_TRACE(c.iconvName);
        Iconv decode("UCS-4LE", c.iconvName);
        Iconv encode(c.iconvName, "UCS-4LE");
        ASSERT_TRUE(decode.Ok() && encode.Ok());
        for (unsigned int byte = 0; byte < 256; ++byte) {
            const auto reference = decode.Convert(Bytes{static_cast<unsigned char>(byte)});
            ASSERT_TRUE(reference.has_value()) << byte;
            // A firstMapped of 0x100 is above every byte, so for ISO-8859-1 the whole table is
            // expected to map to itself.
            const std::int32_t expected = byte < c.firstMapped ? static_cast<std::int32_t>(byte) : FromUcs4(*reference);
            c.decoder->Add(static_cast<unsigned char>(byte));
            ASSERT_TRUE(c.decoder->IsComplete());
            EXPECT_EQ(c.decoder->GetResult(), expected) << "byte " << byte;
        }
        for (std::int32_t cp = 0; cp < 0x10000; ++cp) {
            // Surrogates are not characters and iconv has no answer for them.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            const auto reference = encode.Convert(Ucs4(cp));
            // The expectation is built up in order: "?" for no mapping, then the code point itself
            // for ASCII, then iconv's byte. The two exceptions below come last because they must
            // win over the reference.
            unsigned char expected = '?';
            if (cp < 0x80)
                expected = static_cast<unsigned char>(cp);
            // Our code page 437 maps no graphic forms onto the control bytes.
            else if (reference && reference->size() == 1 && reference->at(0) >= 0x80)
                expected = reference->at(0);
            if (c.encoder == &e437 && codePage437LookAlikes.count(cp))
                expected = codePage437LookAlikes.at(cp);
            // Our ISO-8859-2 table passes 0x80 to 0xA0 through unchanged.
            if (c.encoder == &e28592 && cp >= 0x80 && cp <= 0xA0)
                expected = static_cast<unsigned char>(cp);
            // The casts make a failure print numbers and not raw characters.
            EXPECT_EQ(int(c.encoder->GetByte(cp)), int(expected)) << "U+" << std::hex << cp;
            EXPECT_EQ(c.encoder->GetNbBytes(cp), 1);
        }
    }
}

TEST(CodePages, NamedCases)
{
    const EncoderCodePage437 e437;
    const EncoderCodePage28592 e28592;
    const EncoderCodePage28591 e28591;
    const EncoderASCII ascii;
    struct Case {
        const EncoderANSI* encoder;
        std::int32_t cp;
        unsigned char byte;
    };
    // Code point and byte must not be confused: in code page 437 byte 0x80 stands for 0xC7, so
    // code point 0x80 itself has no place and gives "?". Negative values and the first values past
    // a table, such as 0x2DE and 0x100, take the same way out.
    for (const Case& c : std::vector<Case>{{&e437, 0x2500, 0xC4},
                                           {&e437, 0x20AC, 0xEE},
                                           {&e437, 0x41, 0x41},
                                           {&e437, 0x263A, '?'},
                                           {&e437, 0x80, '?'},
                                           {&e437, 0xC7, 0x80},
                                           {&e437, 0xA0, 0xFF},
                                           {&e437, -5, '?'},
                                           {&e28592, 0x104, 0xA1},
                                           {&e28592, 0x2DD, 0xBD},
                                           {&e28592, 0xA2, '?'},
                                           {&e28592, 0x2DE, '?'},
                                           {&e28591, 0xFF, 0xFF},
                                           {&e28591, 0x100, '?'}}) {
        EXPECT_EQ(int(c.encoder->GetByte(c.cp)), int(c.byte)) << std::hex << c.cp;
        EXPECT_EQ(Encode(*c.encoder, c.cp), Bytes{c.byte});
    }
    EXPECT_EQ(Encode(ascii, 0x41), Bytes{0x41});
    EXPECT_EQ(Encode(ascii, 0xE9), Bytes{'?'});
    DecoderASCII decoderAscii;
    // The ASCII decoder hands bytes above 0x7F on as they are, while the encoder replaces such
    // code points with "?".
    EXPECT_EQ(Feed(decoderAscii, {0xC8}), std::vector<std::int32_t>{0xC8});
    DecoderCodePage437 d437;
    EXPECT_EQ(Feed(d437, {0x80, 0xFF}), (std::vector<std::int32_t>{0xC7, 0xA0}));
}

TEST(Utf8, EncoderLengthsAndBytes)
{
    const EncoderUTF8 utf8;
    struct Case {
        std::int32_t cp;
        Bytes bytes;
    };
    // The rows sit on the edges where the length changes. 0xE9 splits into 3 and 0x29, which give
    // C3 and A9. An empty byte list means that surrogates and values outside 0 to 0x10FFFF
    // announce no bytes and write none.
    for (const Case& c : std::vector<Case>{{0x41, {0x41}},
                                           {0, {0x00}},
                                           {0xE9, {0xC3, 0xA9}},
                                           {0x7FF, {0xDF, 0xBF}},
                                           {0x20AC, {0xE2, 0x82, 0xAC}},
                                           {0xFFFF, {0xEF, 0xBF, 0xBF}},
                                           {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
                                           {0xD800, {}},
                                           {0xDFFF, {}},
                                           {0x110000, {}},
                                           {-1, {}}}) {
        EXPECT_EQ(Encode(utf8, c.cp), c.bytes) << std::hex << c.cp;
    }
    Iconv toUtf8("UTF-8", "UCS-4LE");
    // Every code point below 0x20000 is tried, and above that one in 97, which keeps the run
    // short.
    for (std::int32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x20000 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const auto reference = toUtf8.Convert(Ucs4(cp));
        ASSERT_TRUE(reference.has_value());
        // An assertion, not an expectation, so that one wrong rule stops the test at its first
        // code point and does not print thousands of failures.
        ASSERT_EQ(Encode(utf8, cp), *reference) << std::hex << cp;
    }
}

TEST(Utf8, DecoderDropsMalformedSequences)
{
    struct Case {
        const char* what;
        Bytes in;
        std::vector<std::int32_t> out;
    };
    // A bad sequence vanishes without a replacement character, and the decoder must be ready for
    // the next good byte, which is why many rows end in a plain letter. C0 80 would spell 0 in two
    // bytes, ED A0 80 is the surrogate 0xD800 and F4 90 80 80 is 0x110000. The old five- and
    // six-byte forms are swallowed whole.
    const std::vector<Case> cases = {
        {"two bytes", {0xC3, 0xA9}, {0xE9}},
        {"cut by a new lead byte", {0xC3, 0x41}, {0x41}},
        {"overlong NUL", {0xC0, 0x80, 0x42}, {0x42}},
        {"overlong slash", {0xC1, 0xAF}, {}},
        {"overlong three bytes", {0xE0, 0x80, 0xAF}, {}},
        {"overlong four bytes", {0xF0, 0x82, 0x82, 0xAC}, {}},
        {"encoded surrogate", {0xED, 0xA0, 0x80, 0x43}, {0x43}},
        {"smallest three bytes", {0xE0, 0xA0, 0x80}, {0x800}},
        {"above the code space", {0xF4, 0x90, 0x80, 0x80, 0x45}, {0x45}},
        {"largest four-byte form", {0xF7, 0xBF, 0xBF, 0xBF}, {}},
        {"largest code point", {0xF4, 0x8F, 0xBF, 0xBF}, {0x10FFFF}},
        {"five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80, 0x41}, {0x41}},
        {"six bytes", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x41}, {0x41}},
        {"lone continuation", {0x80}, {}},
        {"invalid bytes", {0xFE, 0xFF, 0x44}, {0x44}},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}},
    };
    for (const auto& c : cases) {
        // A new decoder for each row, since some rows may end in the middle of a sequence.
        DecoderUTF8 decoder;
        EXPECT_EQ(Feed(decoder, c.in), c.out) << c.what;
    }
    // Every valid scalar decodes back from its UTF-8 form.
    const EncoderUTF8 utf8;
    // One decoder serves the whole loop, so this also shows that a finished character leaves
    // nothing behind for the next.
    DecoderUTF8 decoder;
    for (std::int32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x20000 ? 1 : 89)) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        ASSERT_EQ(Feed(decoder, Encode(utf8, cp)), std::vector<std::int32_t>{cp}) << std::hex << cp;
    }
    // 0xE2 opens a three-byte sequence; Reset must forget both the byte and the length it
    // announced.
    decoder.Add(0xE2);
    decoder.Reset();
    EXPECT_EQ(decoder.count, 0);
    EXPECT_EQ(decoder.expectedLength, 0);
}

TEST(Utf16And32, EncodersAndDecoders)
{
    const EncoderUTF16 little(false), big(true);
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00. The byte order applies within each unit, but the high surrogate comes
    // first in both.
    EXPECT_EQ(Encode(little, 0x1F600), (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(Encode(big, 0x1F600), (Bytes{0xD8, 0x3D, 0xDE, 0x00}));
    EXPECT_EQ(little.GetNbBytes(0x1F600), 4);
    EXPECT_EQ(Encode(little, 0x20AC), (Bytes{0xAC, 0x20}));
    EXPECT_EQ(Encode(little, 0xDC00), Bytes{});
    const EncoderUTF32 u32little(false), u32big(true);
    EXPECT_EQ(Encode(u32little, 0x1F600), (Bytes{0x00, 0xF6, 0x01, 0x00}));
    // Unlike the UTF-8 and UTF-16 encoders, this one does not check the range and writes 0x110000
    // as it stands.
    EXPECT_EQ(Encode(u32big, 0x110000), (Bytes{0x00, 0x11, 0x00, 0x00}));

    struct Case {
        const char* what;
        bool bigEndian;
        Bytes in;
        std::vector<std::int32_t> out;
    };
    // A lone low surrogate is reported as it is, so callers have to deal with 0xDC00. A high
    // surrogate followed by something else takes that unit down with it: 0x41 is lost and only
    // 0x42 comes out. An odd last byte just waits for its partner.
    for (const Case& c : std::vector<Case>{{"lone low surrogate", false, {0x00, 0xDC}, {0xDC00}},
                                           {"pair", false, {0x3D, 0xD8, 0x00, 0xDE}, {0x1F600}},
                                           {"pair big-endian", true, {0xD8, 0x3D, 0xDE, 0x00}, {0x1F600}},
                                           {"high then other", false, {0x00, 0xD8, 0x41, 0x00, 0x42, 0x00}, {0x42}},
                                           {"odd byte", false, {0x41, 0x00, 0x42}, {0x41}}}) {
        DecoderUTF16 decoder(c.bigEndian);
        EXPECT_EQ(Feed(decoder, c.in), c.out) << c.what;
    }
    DecoderUTF16 afterDrop(false);
    // The result is ignored on purpose; what matters is that the dropped pair leaves the decoder
    // empty and not marked complete.
    Feed(afterDrop, {0x00, 0xD8, 0x41, 0x00});
    EXPECT_EQ(afterDrop.count, 0);
    EXPECT_FALSE(afterDrop.IsComplete());

    DecoderUTF32 d32(true);
    // The UTF-32 decoder does not check the range either, so four FF bytes come out as -1.
    EXPECT_EQ(Feed(d32, {0x00, 0x01, 0xF6, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), (std::vector<std::int32_t>{0x1F600, -1}));

    // Round trips against iconv for UTF-16LE.
    Iconv toUtf16("UTF-16LE", "UCS-4LE");
    DecoderUTF16 decoder(false);
    // Single steps up to 0x10400 cover every low surrogate once, all behind the high surrogate
    // 0xD800; beyond that, samples are enough.
    for (std::int32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x10400 ? 1 : 101)) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const auto reference = toUtf16.Convert(Ucs4(cp));
        ASSERT_TRUE(reference.has_value());
        ASSERT_EQ(Encode(little, cp), *reference) << std::hex << cp;
        ASSERT_EQ(Feed(decoder, *reference), std::vector<std::int32_t>{cp}) << std::hex << cp;
    }
}

TEST(StringEncoder, Ucs2ToUtf8)
{
    struct Case {
        const char* what;
        Bytes in;
        std::string out;
    };
    // Lengths are in bytes. Text ends at a zero unit or at the given length, and whatever is
    // incomplete there, an odd byte or half a surrogate pair, is left out without a replacement.
    for (const Case& c : std::vector<Case>{
             {"stops at zero", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, "A"},
             {"trailing odd byte", {0x41, 0x00, 0x42}, "A"},
             {"euro and emoji", {0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, "\xE2\x82\xAC\xF0\x9F\x98\x80"},
             {"lone low surrogate dropped", {0x00, 0xDC, 0x43, 0x00}, "C"},
             {"high surrogate at the end", {0x44, 0x00, 0x3D, 0xD8}, "D"},
         }) {
        EXPECT_EQ(StringEncoder::Ucs2ToUtf8(c.in.data(), static_cast<unsigned int>(c.in.size())), c.out) << c.what;
    }
    // A null pointer gives an empty string even when the length says otherwise.
    EXPECT_EQ(StringEncoder::Ucs2ToUtf8(nullptr, 10), "");
}

TEST(StringEncoder, Utf8ToUcs2)
{
    const std::string text = "A\xE2\x82\xAC\xF0\x9F\x98\x80";
    // The text is 8 bytes: one for A, three for the euro sign and four for the emoji. The emoji
    // does not fit one 16-bit unit and becomes a single "?". The result ends in a zero unit, which
    // even empty text gets.
    EXPECT_EQ(StringEncoder::Utf8ToUcs2(text, 8), (Bytes{0x41, 0x00, 0xAC, 0x20, 0x3F, 0x00, 0x00, 0x00}));
    EXPECT_EQ(StringEncoder::Utf8ToUcs2("", 0), (Bytes{0x00, 0x00}));
    // The length counts UTF-8 bytes, not characters. Two bytes cut the euro sign after its first
    // byte, and the remainder is dropped.
    EXPECT_EQ(StringEncoder::Utf8ToUcs2(text, 2), (Bytes{0x41, 0x00, 0x00, 0x00}));
    // A length beyond the text is clamped to it.
    EXPECT_EQ(StringEncoder::Utf8ToUcs2("AB", 1000), (Bytes{0x41, 0x00, 0x42, 0x00, 0x00, 0x00}));
    // An overlong NUL no longer ends the text.
    EXPECT_EQ(StringEncoder::Utf8ToUcs2(std::string("A\xC0\x80" "B", 4), 4),
              (Bytes{0x41, 0x00, 0x42, 0x00, 0x00, 0x00}));
    // A real zero byte ends the text even inside the given length, so B is not converted.
    EXPECT_EQ(StringEncoder::Utf8ToUcs2(std::string("A\0B", 3), 3), (Bytes{0x41, 0x00, 0x00, 0x00}));
}

TEST(StringUtils, TrimAndControlCharacters)
{
    // Only codes below 0x20 are removed, so 0x7F stays.
    EXPECT_EQ(StringUtils::RemoveControlCharacters("a\tb\x7F"), "ab\x7F");
    // Zero is the exception among the low codes and is kept.
    EXPECT_EQ(StringUtils::RemoveControlCharacters(std::string("a\0b", 3)), std::string("a\0b", 3));
    // Bytes from 0x80 up must survive. Where char is signed they are negative, and a plain "less
    // than 0x20" test would tear UTF-8 characters apart.
    EXPECT_EQ(StringUtils::RemoveControlCharacters("\xC3\xA9\x1F"), "\xC3\xA9");
    EXPECT_EQ(StringUtils::trim("  \tx y\n"), "x y");
    EXPECT_EQ(StringUtils::ltrim(" \v\f\rx "), "x ");
    EXPECT_EQ(StringUtils::rtrim(" x \r\n"), " x");
    EXPECT_EQ(StringUtils::trim("   "), "");
    // 0xA0 does not count as white space: it can be the last byte of a UTF-8 character, as in C3
    // A0, and trimming it would leave half a character.
    EXPECT_EQ(StringUtils::trim("\xA0x\xA0"), "\xA0x\xA0");
}

}  // namespace CodecsTestsCases
}  // namespace
