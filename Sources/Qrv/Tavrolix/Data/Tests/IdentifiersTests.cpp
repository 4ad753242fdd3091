/*
 * Fixes the byte layouts, text forms and input checks of the 16-byte GUIDs and of the server, clip
 * and position identifiers. The GUIDs for servers, groups and channels pack numbers as decimal
 * digits, two to a byte, so that they can be read straight from the text form. FromString with a
 * length is lenient and FromString with a string is strict, but both answer bad text with the
 * empty GUID. The identifier classes throw std::invalid_argument instead, and the cases compare
 * its message.
 */
#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/Guid.h>
#include <Qrv/Tavrolix/Data/Servers/Guid.h>
#include <Qrv/Tavrolix/Data/Servers/ServerId.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IdentifiersTestsCases {

using namespace Qrv::Tavrolix::Data;
using Servers::ServerId;
using Clips::PyvId;
using Clips::UmId;

namespace {

// A vector lets the test framework compare and print the contents, where raw arrays would compare
// as addresses.
std::vector<unsigned char> Bytes(const unsigned char* data, std::size_t n)
{
    return std::vector<unsigned char>(data, data + n);
}

// The bytes run 0x00, 0x11 up to 0xFF. All of them differ, so a swapped or skipped byte shows in
// the text.
Guid Ramp()
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(0x11 * i);
    return Guid(bytes, 16);
}

const std::string rampText = "00112233-4455-6677-8899-aabbccddeeff";

// Returns the message of the std::invalid_argument that f throws, or a fixed text when it throws
// nothing, so one comparison checks both. An exception of another type passes through and fails
// the test.
template <class F>
std::string InvalidArgument(F f)
{
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(no throw)";
}

} // namespace

TEST(DataGuid, TextFormAndBufferSizes)
{
    EXPECT_EQ(Ramp().ToString(), rampText);
    char buffer[40];
    std::memset(buffer, 'x', sizeof buffer);
    // The text needs 36 characters and a terminator. With 36 bytes nothing at all is written, not
    // even a shortened text; 37 is the smallest size that works, and the byte after it stays
    // untouched.
    Ramp().ToString(buffer, 36);
    EXPECT_EQ(std::string(buffer, 40), std::string(40, 'x'));
    Ramp().ToString(buffer, 37);
    EXPECT_EQ(std::string(buffer), rampText);
    EXPECT_EQ(buffer[37], 'x');

    unsigned char partial[16] = {0xAB, 0xCD};
    // Bytes beyond the given length become zero, and a null source gives the empty GUID whatever
    // the length.
    const Guid short2(partial, 2);
    EXPECT_EQ(short2.ToString(), "abcd0000-0000-0000-0000-000000000000");
    EXPECT_EQ(Guid(nullptr, 16), Guid::Empty());
    unsigned char out[4] = {};
    Ramp().ToBinary(out, 4);
    EXPECT_EQ(Bytes(out, 4), (std::vector<unsigned char>{0x00, 0x11, 0x22, 0x33}));
}

// Takes lower-case digits only, accepts any character in the separator places and ignores what
// follows the 36th character. A length below 36 fails even if the text itself is complete.
TEST(DataGuid, LenientParser)
{
    struct Case {
        std::string text;
        unsigned int length;
        bool parses;
    };
    std::string upper = rampText;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string otherSeparators = rampText;
    for (int at : {8, 13, 18, 23})
        otherSeparators[at] = 'Z';
    const std::vector<Case> cases = {
        {rampText, 36, true},
        {otherSeparators, 36, true},
        {rampText + "trailing", 44, true},
        {upper, 36, false},
        {rampText.substr(0, 35) + "g", 36, false},
        // Never reads past the length the caller gives.
        {rampText, 35, false},
        {rampText, 0, false},
    };
    for (const auto& c : cases) {
        const Guid parsed = Guid::FromString(c.text.c_str(), c.length);
        EXPECT_EQ(parsed == Ramp(), c.parses) << c.text << " " << c.length;
        if (!c.parses) {
            // A failure yields the empty GUID and not the digits read so far.
            EXPECT_EQ(parsed, Guid::Empty()) << c.text;
        }
    }
    EXPECT_EQ(Guid::FromString(nullptr, 36), Guid::Empty());
    // A short buffer that is not NUL-terminated: only its 20 bytes are read.
    const std::vector<char> heapShort(rampText.begin(), rampText.begin() + 20);
    EXPECT_EQ(Guid::FromString(heapShort.data(), 20), Guid::Empty());
}

// The reverse of the lenient parser in three points: upper case is accepted, the separators must
// be hyphens, and the text must be exactly 36 characters long, without braces or spaces.
TEST(DataGuid, StrictParser)
{
    std::string upper = rampText;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string otherSeparators = rampText;
    otherSeparators[8] = '_';
    struct Case {
        std::string text;
        bool parses;
    };
    for (const Case& c : std::vector<Case>{{rampText, true},
                                           {upper, true},
                                           {otherSeparators, false},
                                           {"{" + rampText + "}", false},
                                           {rampText + " ", false},
                                           {" " + rampText, false},
                                           {rampText.substr(0, 35), false},
                                           {"", false}}) {
        EXPECT_EQ(Guid::FromString(c.text) == Ramp(), c.parses) << "'" << c.text << "'";
    }
}

TEST(DataGuid, GenerateGivesVersion4Identifiers)
{
    std::vector<Guid> ids(64);
    std::vector<std::thread> threads;
    // Each thread fills its own 16 slots, thread 2 for example 32 to 47, so the vector needs no
    // lock. Generate itself is what runs concurrently.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < 16; ++i)
                ids[static_cast<std::size_t>(t * 16 + i)] = Guid::Generate();
        });
    // All threads must have ended before the slots are read.
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The upper half of byte 6 holds the version, 4, and the top two bits of byte 8 hold the
        // variant, binary 10.
        EXPECT_EQ(ids[i].bytes[6] >> 4, 4);
        EXPECT_EQ(ids[i].bytes[8] & 0xC0, 0x80);
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
}

TEST(ServerIdentifiers, ServerIdValuesAndText)
{
    // Zero, numbers that are not multiples of ten and negative ones are refused, with -1 as the
    // exception: it is the value of None.
    for (int bad : {0, 5, -10, -2, 11})
        EXPECT_EQ(InvalidArgument([bad] { ServerId id(bad); }), "invalid ServerId") << bad;
    EXPECT_NO_THROW(ServerId(-1));
    EXPECT_NO_THROW(ServerId(20));
    // The result is the plain difference, 20 - 50, and not just a sign.
    EXPECT_EQ(ServerId(20).CompareTo(ServerId(50)), -30);
    // The text is padded with spaces to five characters; a longer number such as 123450 is not
    // cut.
    EXPECT_EQ(ServerId(10).ToString(), "   10");
    EXPECT_EQ(ServerId(-1).ToString(), "   -1");
    EXPECT_EQ(ServerId(123450).ToString(), "123450");
    EXPECT_EQ(ServerId::None().Value(), -1);
    EXPECT_TRUE(ServerId(30).Equals(ServerId(30)));
    EXPECT_NE(ServerId(30), ServerId(40));
}

// Byte 7 tells the server type and the serial fills the end as decimal digits, so 1234 appears as
// 0x12 0x34.
TEST(ServerIdentifiers, ServerGuid)
{
    const Servers::Guid id(Servers::Guid::Type::Type1, 1234);
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0x64, 0x01, 0xD2, 0, 0, 0, 0, 0x12, 0x34};
    EXPECT_EQ(Bytes(id.bytes, 16), expected);
    EXPECT_EQ(id.ServerType(), Servers::Guid::Type::Type1);
    EXPECT_EQ(id.MachineSerial(), 1234u);
    EXPECT_EQ(Servers::Guid(Servers::Guid::Type::Type2, 7).bytes[7], 0x65);
    // An unknown type or the serial 0xFFFFFFFF gives the empty GUID. An empty one in turn reads
    // back as type None with that same serial, so the value cannot serve as a real serial.
    EXPECT_EQ(Servers::Guid(static_cast<Servers::Guid::Type>(3), 1234), Servers::Guid());
    EXPECT_EQ(Servers::Guid(Servers::Guid::Type::Type1, 0xFFFFFFFFu), Servers::Guid());
    EXPECT_EQ(Servers::Guid().MachineSerial(), 0xFFFFFFFFu);
    EXPECT_EQ(Servers::Guid().ServerType(), Servers::Guid::Type::None);
}

// A position is three digits: page, bank and clip. Each runs from 1 to 10, with 10 written as 0,
// so position 0 means 10, 10, 10. A default identifier has no position and returns -1 for all
// three.
TEST(ClipIdentifiers, PyvIdPositions)
{
    const PyvId def;
    EXPECT_EQ(def.ToString(), "0-1A/" + ServerId::None().ToString());
    EXPECT_TRUE(PyvId::IsNullOrEmpty(def));
    EXPECT_EQ(def.GetPage(), -1);
    EXPECT_EQ(def.GetBank(), -1);
    EXPECT_EQ(def.GetClip(), -1);

    PyvId id(1, 2, 3, 'B', ServerId(10));
    EXPECT_EQ(id.GetPosition(), 123);
    EXPECT_EQ(id.ToString(), "123B/   10");
    id.SetBank(5);
    EXPECT_EQ(id.GetPosition(), 153);
    // Page 10 turns 153 into 053, which is 53 as a number. Clip 10 then turns 53 into 50.
    id.SetPage(10);
    EXPECT_EQ(id.GetPosition(), 53);
    EXPECT_EQ(id.GetPage(), 10);
    id.SetClip(10);
    EXPECT_EQ(id.GetPosition(), 50);
    EXPECT_EQ(id.GetClip(), 10);
    EXPECT_EQ(InvalidArgument([&] { id.SetClip(11); }), "Invalid clip: 11");
    EXPECT_EQ(InvalidArgument([&] { id.SetClip(-1); }), "Invalid clip: -1");
    EXPECT_EQ(InvalidArgument([&] { id.SetPage(11); }), "Invalid page: 11");
    EXPECT_EQ(InvalidArgument([&] { id.SetBank(-3); }), "Invalid bank: -3");
    EXPECT_EQ(id.GetPosition(), 50);

    id.SetPosition(0);
    EXPECT_EQ(id.GetPosition(), 0);
    EXPECT_EQ(id.GetPage(), 10);
    EXPECT_EQ(id.GetBank(), 10);
    EXPECT_EQ(id.GetClip(), 10);

    // All or nothing: a failing digit leaves the position as it was.
    id.SetPosition(456);
    // Everything above the last two digits is taken as the page, so 1234 fails with page 12.
    EXPECT_EQ(InvalidArgument([&] { id.SetPosition(1234); }), "Invalid page: 12");
    EXPECT_EQ(InvalidArgument([&] { id.SetPosition(1, 2, 11); }), "Invalid clip: 11");
    // Page 11 is wrong as well, but the bank is checked first and so names the error.
    EXPECT_EQ(InvalidArgument([&] { id.SetPosition(11, 12, 3); }), "Invalid bank: 12");
    EXPECT_EQ(id.GetPosition(), 456);
}

TEST(ClipIdentifiers, PyvIdCameraAndComparison)
{
    PyvId id(111, 'A', ServerId(10));
    EXPECT_EQ(InvalidArgument([&] { id.SetCamera('M'); }), "Invalid cam: 77");
    EXPECT_EQ(InvalidArgument([&] { id.SetCamera('a'); }), "Invalid cam: 97");
    // The message prints the character as a signed number: 0xC8 is 200, and 200 - 256 gives -56.
    EXPECT_EQ(InvalidArgument([&] { id.SetCamera(static_cast<char>(0xC8)); }), "Invalid cam: -56");
    EXPECT_EQ(id.GetCamera(), 'A');
    EXPECT_NO_THROW(id.SetCamera(0));
    EXPECT_NO_THROW(id.SetCamera('Z'));
    EXPECT_EQ(InvalidArgument([] { PyvId bad(111, 'W', ServerId(10)); }), "Invalid cam: 87");

    const PyvId a(111, 'A', ServerId(10));
    const PyvId c(111, 'C', ServerId(10));
    // Each comparison differs in one part only and returns that part's difference: 2 for the
    // camera, 1 for the position, 20 for the server.
    EXPECT_EQ(c.CompareTo(a), 2);
    EXPECT_EQ(PyvId(112, 'A', ServerId(10)).CompareTo(a), 1);
    EXPECT_EQ(PyvId(111, 'A', ServerId(30)).CompareTo(a), 20);
    EXPECT_TRUE(a == PyvId(111, 'A', ServerId(10)));
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(a.Equals(PyvId(111, 'A', ServerId(10))));
    EXPECT_FALSE(PyvId::IsNullOrEmpty(a));
}

TEST(ClipIdentifiers, UmIdTextsAndReservedIdentifiers)
{
    const UmId abc("ABC");
    // The text always fills nine bytes, eight characters and a terminator, with zeros after a
    // short one. Longer input is cut at eight.
    EXPECT_EQ(std::string(abc.text, 9), std::string("ABC\0\0\0\0\0\0", 9));
    EXPECT_FALSE(UmId::IsNullOrEmpty(abc));
    EXPECT_TRUE(UmId::IsNullOrEmpty(UmId()));
    EXPECT_FALSE(UmId::IsNullOrEmpty(UmId("")));
    EXPECT_STREQ(UmId("ABCDEFGHIJ").GetUmId(), "ABCDEFGH");
    EXPECT_EQ(InvalidArgument([] { UmId id(static_cast<const char*>(nullptr)); }), "null pointer for UmId");
    UmId kept("KEEP");
    // The pointer is checked before anything is stored, so both the text and the Unicode flag
    // survive the failed call.
    EXPECT_EQ(InvalidArgument([&] { kept.SetUmId(nullptr, true); }), "null pointer for UmId");
    EXPECT_STREQ(kept.GetUmId(), "KEEP");
    EXPECT_FALSE(kept.IsUnicode());

    struct Case {
        const char* text;
        int edit;
        bool macro;
        bool pattern;
    };
    // The prefix alone makes a macro clip. The edit number also needs three digits and the closing
    // exclamation mark, otherwise it is -1.
    for (const Case& c : std::vector<Case>{{"@PLS042!", 42, true, false},
                                           {"@PLS04X!", -1, true, false},
                                           {"@PLS999!", 999, true, false},
                                           {"@PLS042?", -1, true, false},
                                           {"@BLKCLP!", -1, false, true},
                                           {"@WHTCLP!", -1, false, true},
                                           {"@VIRTUA!", -1, false, true},
                                           {"CLIP0001", -1, false, false}}) {
        const UmId id(c.text);
        EXPECT_EQ(UmId::GetUmIdEditNumber(id), c.edit) << c.text;
        EXPECT_EQ(UmId::IsMacroClip(id), c.macro) << c.text;
        EXPECT_EQ(UmId::IsPatternClip(id), c.pattern) << c.text;
    }
    EXPECT_TRUE(UmId::IsBlackClip(UmId(UmId::UmIdBlack())));
    const UmId plain("SAME", false);
    const UmId wide(std::string("SAME"), true);
    // The operator compares the text only, while Equals also takes the Unicode flag into account.
    EXPECT_TRUE(plain == wide);
    EXPECT_FALSE(plain.Equals(wide));
    EXPECT_LT(UmId("AAA").CompareTo(UmId("AAB")), 0);
}

TEST(ClipIdentifiers, ClipAndGroupGuids)
{
    // The identifier is stored as its characters from byte 0 on, at most 16 of them. Reading stops
    // at the first zero byte, so a GUID that starts with zero gives an empty text.
    const Clips::Guid fromId(std::string("CLIP0001"));
    EXPECT_EQ(fromId.UmId(), "CLIP0001");
    EXPECT_EQ(Bytes(fromId.bytes + 8, 8), std::vector<unsigned char>(8, 0));
    EXPECT_EQ(Clips::Guid(std::string("ABCDEFGHIJKLMNOPQRST")).UmId(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Clips::Guid().UmId(), "");
    EXPECT_EQ(Clips::Guid::FromString(rampText).UmId().size(), 0u);  // byte 0 is zero
    EXPECT_EQ(Bytes(Clips::Guid::FromString(rampText.c_str(), 36).bytes, 16), Bytes(Ramp().bytes, 16));
    EXPECT_EQ(Clips::Guid::FromString("nonsense", 8), Clips::Guid::Empty());

    const Clips::Groups::Guid group(1234, 567890);
    EXPECT_EQ(group.bytes[8], 0x12);
    EXPECT_EQ(group.bytes[9], 0x34);
    EXPECT_EQ(Bytes(group.bytes + 10, 6), (std::vector<unsigned char>{0, 0, 0, 0x56, 0x78, 0x90}));
    EXPECT_EQ(group.PyvIndex(), 1234);
    EXPECT_EQ(group.MachineSerial(), 567890u);
    // Two bytes hold four decimal digits, so the leading 1 of 12345 is lost.
    EXPECT_EQ(Clips::Groups::Guid(12345, 1).PyvIndex(), 2345);
    EXPECT_EQ(Clips::Groups::Guid(), Clips::Groups::Guid(0, 0));
    EXPECT_EQ(Clips::Groups::Guid::FromString(Guid(group.bytes, 16).ToString()), group);
}

// Byte 7 holds the type, bytes 8 and 9 the index and the last six bytes the serial, again as
// decimal digits. Index 12 and serial 1234567 can therefore be read directly in the text form.
TEST(ChannelIdentifiers, LayoutTypeIndexAndSerial)
{
    using Channels::Guid;
    const Guid player(Guid::Type::Player, 12, 1234567);
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x12, 0x00, 0x00, 0x01, 0x23, 0x45, 0x67};
    EXPECT_EQ(Bytes(player.bytes, 16), expected);
    EXPECT_EQ(player.ChannelIndex(), 12);
    EXPECT_EQ(player.MachineSerial(), 1234567u);
    EXPECT_EQ(player.ChannelType(), Guid::Type::Player);
    const Guid recorder(Guid::Type::Recorder, 12, 1234567);
    EXPECT_EQ(recorder.bytes[7], 0x02);
    EXPECT_EQ(recorder.ChannelType(), Guid::Type::Recorder);
    // A type other than Player and None is stored as a recorder, while None or a negative index
    // gives the empty GUID.
    EXPECT_EQ(Guid(static_cast<Guid::Type>(7), 1, 1).bytes[7], 0x02);
    EXPECT_EQ(Guid(Guid::Type::None, 5, 10), Guid());
    EXPECT_EQ(Guid(Guid::Type::Player, -1, 10), Guid());
    EXPECT_EQ(Guid().ChannelType(), Guid::Type::None);
    EXPECT_EQ(Guid(Guid::Type::Player, 12345, 10).ChannelIndex(), 2345);
    // The legacy store passes the serial times ten.
    EXPECT_EQ(Guid(Guid::Type::Recorder, 0, 4294967290u).MachineSerial(), 4294967290u);
    // The using declaration above hides the general Guid in this test, hence the full name.
    const Qrv::Tavrolix::Data::Guid asText(player.bytes, 16);
    EXPECT_EQ(asText.ToString(), "00000000-0000-0001-0012-000001234567");
    EXPECT_EQ(Guid::FromString(asText.ToString()), player);
    EXPECT_EQ(Guid::FromString(asText.ToString().c_str(), 36), player);
    EXPECT_EQ(Guid::FromString("bad", 3), Guid());
}

}  // namespace IdentifiersTestsCases
}  // namespace
