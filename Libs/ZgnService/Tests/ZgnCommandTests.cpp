/*
 * Checks the co-processor command classes against literal bytes, numbers and sizes. One
 * table-driven test puts every class in the table through the same round trip and refusals; the
 * others pin down single classes: header bits, the IP settings list, text fields and null buffers.
 * Image() serializes a record for comparison, and HookRecorder collects the reports that some
 * null-buffer calls make. Expected values are written out instead of taken from the classes'
 * constants, so a changed layout fails here.
 */
#include "HookRecorder.h"

#include <IpV4Settings.h>
#include <ZgnCmdDownloadFile.h>
#include <ZgnCmdDownloadFtp.h>
#include <ZgnCmdDownloadPci.h>
#include <ZgnCmdGetCapabilities.h>
#include <ZgnCmdGetIpSettings.h>
#include <ZgnCmdGetVersion.h>
#include <ZgnCmdGetVersion2.h>
#include <ZgnCmdIdle.h>
#include <ZgnCmdInstall.h>
#include <ZgnCmdReboot.h>
#include <ZgnCmdSetDateTime.h>
#include <ZgnCmdSetIpSettings.h>
#include <ZgnCmdSetMediaType.h>
#include <ZgnCmdStart.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ZgnCommandTestsCases {

namespace {

using Bytes = std::vector<unsigned char>;

// One row of the table: what a class must report and how to make a fresh record of it. The size
// counts the two header bytes, so a command without parameters has 2.
struct CommandClass
{
    const char* name;
    unsigned number;
    unsigned imageSize;
    std::function<std::unique_ptr<CZgnBaseCommand>()> make;
};

// The table is built on the first call and shared by later ones. A new command needs a row here to
// get the common checks, and the modulus 14 used for the wrong number below has to grow with it.
const std::vector<CommandClass>& Classes()
{
    static const std::vector<CommandClass> classes = {
        {"Idle", 0, 2, [] { return std::make_unique<CZgnCmdIdle>(); }},
        {"GetVersion", 1, 5, [] { return std::make_unique<CZgnCmdGetVersion>(); }},
        {"GetIpSettings", 2, 123, [] { return std::make_unique<CZgnCmdGetIpSettings>(); }},
        {"SetIpSettings", 3, 123, [] { return std::make_unique<CZgnCmdSetIpSettings>(); }},
        {"Start", 4, 86, [] { return std::make_unique<CZgnCmdStart>(); }},
        {"DownloadFtp", 5, 135, [] { return std::make_unique<CZgnCmdDownloadFtp>(); }},
        {"Install", 6, 2, [] { return std::make_unique<CZgnCmdInstall>(); }},
        {"DownloadPci", 7, 14, [] { return std::make_unique<CZgnCmdDownloadPci>(); }},
        {"SetMediaType", 8, 10, [] { return std::make_unique<CZgnCmdSetMediaType>(); }},
        {"DownloadFile", 9, 26, [] { return std::make_unique<CZgnCmdDownloadFile>(); }},
        {"GetCapabilities", 10, 138, [] { return std::make_unique<CZgnCmdGetCapabilities>(); }},
        {"SetDateTime", 11, 26, [] { return std::make_unique<CZgnCmdSetDateTime>(); }},
        {"Reboot", 12, 6, [] { return std::make_unique<CZgnCmdReboot>(); }},
        {"GetVersion2", 13, 18, [] { return std::make_unique<CZgnCmdGetVersion2>(); }},
    };
    return classes;
}

// The 0xEE fill makes a byte that ToByte skipped show up in the comparison, where a zero fill
// could hide it.
Bytes Image(const CZgnBaseCommand& command, unsigned size)
{
    Bytes image(size, 0xEE);
    EXPECT_EQ(command.ToByte(image.data(), size), size);
    return image;
}

TEST(ZgnCommands, FreshRecordCarriesItsNumberAndRoundTripsAnyImageOfIt)
{
    // The fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 rng(141);
    for (const CommandClass& c : Classes()) {
        SCOPED_TRACE(c.name);
        auto fresh = c.make();
        EXPECT_EQ(fresh->GetCommand(), c.number);
        EXPECT_FALSE(fresh->IsDone());
        EXPECT_EQ(fresh->GetStatus(), 0u);
        // A fresh or cleared record writes its number in byte 0 and zeros everywhere else; the
        // refusal checks below compare with this too.
        Bytes expectedFresh(c.imageSize, 0);
        expectedFresh[0] = static_cast<unsigned char>(c.number);
        EXPECT_EQ(Image(*fresh, c.imageSize), expectedFresh);

        // Any image of this command, done flag set, at an offset: read, then
        // written back the same; one byte short is refused.
        Bytes image(c.imageSize + 3);
        for (auto& b : image)
            b = static_cast<unsigned char>(rng());
        // Byte 0 holds the done flag in its top bit and the number below it: 0x8B is command 11,
        // done. The rest may stay random, since the round trip has to keep any parameter value.
        image[3] = static_cast<unsigned char>(0x80 | c.number);
        auto record = c.make();
        // The size argument counts from the start of the buffer, not from the offset: with offset
        // 3, a size of imageSize + 3 leaves exactly one image.
        ASSERT_EQ(record->FromByte(3, image.data(), c.imageSize + 3), c.imageSize);
        EXPECT_TRUE(record->IsDone());
        Bytes back(c.imageSize + 3, 0);
        ASSERT_EQ(record->ToByte(3, back.data(), c.imageSize + 3), c.imageSize);
        EXPECT_EQ(Bytes(back.begin() + 3, back.end()), Bytes(image.begin() + 3, image.end()));

        Bytes untouched(c.imageSize + 3, 0x5A);
        // Offset 4 leaves one byte too few, so nothing at all may be written, not even the header.
        EXPECT_EQ(record->ToByte(4, untouched.data(), c.imageSize + 3), 0u);
        EXPECT_EQ(untouched, Bytes(c.imageSize + 3, 0x5A));

        // The same image cut by one byte, or carrying another number, leaves
        // the record cleared.
        EXPECT_EQ(record->FromByte(3, image.data(), c.imageSize + 2), 0u);
        EXPECT_EQ(Image(*record, c.imageSize), expectedFresh);
        // Filled again first, so that the clearing seen below comes from the wrong number and not
        // from the short read before it.
        ASSERT_EQ(record->FromByte(3, image.data(), c.imageSize + 3), c.imageSize);
        // The next number, with 13 wrapping to 0, always differs from the record's own. For
        // GetIpSettings it is 3, whose image has the same layout, so only the number can cause the
        // refusal.
        image[3] = static_cast<unsigned char>((c.number + 1) % 14);
        EXPECT_EQ(record->FromByte(3, image.data(), c.imageSize + 3), 0u);
        EXPECT_EQ(Image(*record, c.imageSize), expectedFresh);

        // Null buffers: 0 without the hook; a read clears.
        HookRecorder hook;
        EXPECT_EQ(record->ToByte(nullptr, 100), 0u);
        EXPECT_EQ(record->FromByte(nullptr, 100), 0u);
        EXPECT_TRUE(hook.Take().empty());
    }
}

TEST(ZgnCommands, ImagesOfTheEdgeCases)
{
    CZgnCmdReboot reboot;
    unsigned char six[6];
    EXPECT_EQ(reboot.ToByte(six, 6), 6u);
    EXPECT_EQ(Bytes(six, six + 6), (Bytes{0x0C, 0, 0, 0, 0, 0}));
    Bytes five(5, 0x77);
    // One byte short of the six needed: the buffer keeps its fill.
    EXPECT_EQ(reboot.ToByte(five.data(), 5), 0u);
    EXPECT_EQ(five, Bytes(5, 0x77));

    const unsigned char version[] = {0x81, 0x00, 0x02, 0x07, 0x0F};
    CZgnCmdGetVersion v1;
    EXPECT_EQ(v1.FromByte(version, 5), 5u);
    EXPECT_TRUE(v1.IsDone());
    EXPECT_EQ(v1.GetStatus(), 0u);
    EXPECT_EQ(v1.GetMajor(), 2);
    EXPECT_EQ(v1.GetMinor(), 7);
    EXPECT_EQ(v1.GetBuild(), 15);
    CZgnCmdGetVersion2 v2;
    // A nonzero value beforehand shows that the refused read clears the record instead of leaving
    // it as it was.
    v2.SetMajor(9);
    EXPECT_EQ(v2.FromByte(version, 5), 0u);
    EXPECT_EQ(v2.GetCommand(), 13u);
    EXPECT_EQ(v2.GetMajor(), 0u);

    // SetCommand returns the whole earlier byte, done flag included. The number 5 in 0x85 does not
    // replace this record's own number 1.
    EXPECT_EQ(v1.SetCommand(0x85), 0x81u);
    EXPECT_EQ(v1.GetCommand(), 1u);
    EXPECT_TRUE(v1.IsDone());
    // The argument's top bit is clear, so this call also drops the done flag.
    EXPECT_EQ(v1.SetCommand(1), 0x81u);
    EXPECT_FALSE(v1.IsDone());
    v1.SetDoneFlag(true);
    EXPECT_TRUE(v1.IsDone());
    // The status is one byte: 0x1FF keeps only its low eight bits, 0xFF.
    EXPECT_EQ(v1.SetStatus(0x1FF), 0u);
    EXPECT_EQ(v1.GetStatus(), 0xFFu);

    CZgnCmdSetDateTime dateTime;
    dateTime.SetHours(12);
    dateTime.SetMinutes(34);
    ZGN_SET_DATE_TIME fields{};
    EXPECT_EQ(dateTime.GetStruct(&fields), 1u);
    EXPECT_EQ(fields.minutes, 34u);
    EXPECT_EQ(fields.hours, 12u);
    const Bytes image = Image(dateTime, 26);
    // Hours 12 (0x0C) come before minutes 34 (0x22) in the image, although the structure read
    // above holds minutes first.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 10), (Bytes{0x0B, 0x00, 0x0C, 0, 0, 0, 0x22, 0, 0, 0}));
    EXPECT_EQ(dateTime.GetStruct(nullptr), 0u);

    char text[16];
    // The lowest byte of the word is the first number of the text.
    EXPECT_EQ(CIpV4Settings::IpToString(text, sizeof text, 0x04030201u), 7);
    EXPECT_STREQ(text, "1.2.3.4");
    // Like snprintf, it returns the full length, 7, even when the text is cut: four bytes hold
    // "1.2" and the NUL.
    EXPECT_EQ(CIpV4Settings::IpToString(text, 4, 0x04030201u), 7);
    EXPECT_STREQ(text, "1.2");
    EXPECT_EQ(CIpV4Settings::IpToString(nullptr, 16, 0xFFFFFFFFu), 15);
}

TEST(ZgnCommands, IpSettingsList)
{
    CZgnCmdSetIpSettings set;
    // The refused count must leave the old one, 0, in place.
    EXPECT_EQ(set.SetNbIp(11), 1u);
    EXPECT_EQ(set.GetNbIp(), 0u);
    EXPECT_EQ(set.SetNbIp(2), 0u);
    CIpV4Settings entry;
    entry.SetAddress(0x0100A8C0);
    entry.SetNetmask(0x00FFFFFF);
    entry.SetGateway(0xFE00A8C0);
    EXPECT_EQ(set.SetIpSettings(1, &entry), 0u);
    // An index past the end and a null entry are ignored, yet the result is still 0, so the return
    // value does not tell a caller whether anything was stored.
    EXPECT_EQ(set.SetIpSettings(10, &entry), 0u);
    EXPECT_EQ(set.SetIpSettings(2, nullptr), 0u);

    CIpV4Settings out;
    EXPECT_EQ(set.GetIpSettings(1, &out), 0u);
    EXPECT_EQ(out.GetGateway(), 0xFE00A8C0u);
    // Entry 3 exists in the list but lies beyond the count of 2. The earlier contents of out must
    // be gone afterwards.
    EXPECT_EQ(set.GetIpSettings(3, &out), 1u);
    EXPECT_EQ(out.GetAddress(), 0u);
    EXPECT_EQ(out.GetGateway(), 0u);
    EXPECT_EQ(set.GetIpSettings(0, nullptr), 1u);

    // All ten entries are carried, little-endian, after the count.
    const Bytes image = Image(set, 123);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 3), (Bytes{3, 0, 2}));
    // Entry 1 starts at 3 + 1 * 12 = 15: address, netmask and gateway, four bytes each, lowest
    // byte first.
    EXPECT_EQ(Bytes(image.begin() + 15, image.begin() + 27),
              (Bytes{0xC0, 0xA8, 0, 1, 0xFF, 0xFF, 0xFF, 0, 0xC0, 0xA8, 0, 0xFE}));

    // The other order turns every word, the entries' included.
    set.SetStreamEndianness(STREAM_BIG_ENDIAN);
    const Bytes big = Image(set, 123);
    EXPECT_EQ(Bytes(big.begin() + 15, big.begin() + 19), (Bytes{1, 0, 0xA8, 0xC0}));

    // A count above the ten entries held, as a co-processor could send it.
    Bytes answer = image;
    // The image of command 3 serves as an answer to command 2, as both share one layout; only byte
    // 0 has to change, here to number 2 with the done flag.
    answer[0] = 0x82;
    answer[2] = 200;
    // Byte 111 is the lowest address byte of entry 9, the last one held.
    answer[3 + 9 * 12] = 0x99;
    CZgnCmdGetIpSettings get;
    ASSERT_EQ(get.FromByte(answer.data(), 123), 123u);
    // The count is reported as received, while access stops at the ten entries held: index 9
    // works, 10 and 199 do not.
    EXPECT_EQ(get.GetNbIp(), 200u);
    EXPECT_EQ(get.GetIpSettings(9, &out), 0u);
    EXPECT_EQ(out.GetAddress(), 0x99u);
    EXPECT_EQ(get.GetIpSettings(10, &out), 1u);
    EXPECT_EQ(out.GetAddress(), 0u);
    EXPECT_EQ(get.GetIpSettings(199, &out), 1u);
}

TEST(ZgnCommands, TextFields)
{
    const std::string long200(200, 'p');
    CZgnCmdDownloadFtp ftp;
    // The length decides how much is taken: 100 of the 200 characters.
    EXPECT_EQ(ftp.SetPath(long200.c_str(), 100), 1u);
    char text[256];
    // The reader needs room for the NUL as well, so 100 characters take a buffer of 101.
    EXPECT_EQ(ftp.GetPath(text, 100), 0u);
    EXPECT_EQ(ftp.GetPath(text, 101), 1u);
    EXPECT_EQ(std::string(text), std::string(100, 'p'));
    // A length of 128 would leave no room for a NUL in the 128-byte field. It is refused and the
    // earlier path stays, as the next read shows; 127 is accepted below.
    EXPECT_EQ(ftp.SetPath(long200.c_str(), 128), 0u);
    EXPECT_EQ(ftp.GetPath(text, sizeof text), 1u);
    EXPECT_EQ(std::string(text), std::string(100, 'p'));
    EXPECT_EQ(ftp.SetPath("short", 127), 1u);
    EXPECT_EQ(ftp.GetPath(text, 6), 1u);
    EXPECT_STREQ(text, "short");
    EXPECT_EQ(ftp.SetPath(nullptr, 10), 0u);
    EXPECT_EQ(ftp.GetPath(nullptr, 10), 0u);
    EXPECT_EQ(ftp.SetProgress(50), 0);
    EXPECT_EQ(ftp.SetIpAddress(0x0600FEA9), 0u);
    const Bytes image = Image(ftp, 135);
    // Progress is at byte 2, the address at bytes 3 to 6 and the path from byte 7, with no padding
    // between them.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 12), (Bytes{5, 0, 50, 0xA9, 0xFE, 0, 6, 's', 'h', 'o', 'r', 't'}));

    // A description read from the co-processor with no NUL in its 128 bytes.
    Bytes answer(138, 'A');
    answer[0] = 0x8A;
    answer[1] = 0;
    CZgnCmdGetCapabilities caps;
    ASSERT_EQ(caps.FromByte(answer.data(), 138), 138u);
    // Four 'A' bytes give the same word in either byte order.
    EXPECT_EQ(caps.GetCapabilities(), 0x41414141u);
    // All 128 bytes are text here, so the reader must stop at the field's end and add the NUL
    // itself, which takes 129 bytes.
    EXPECT_EQ(caps.GetHardwareDescription(text, 128), 0u);
    EXPECT_EQ(caps.GetHardwareDescription(text, 129), 1u);
    EXPECT_EQ(std::string(text), std::string(128, 'A'));
}

TEST(ZgnCommands, HeaderAndIpSettingNullBuffersReportTheirLines)
{
    HookRecorder hook;
    CZgnCmdIdle idle;
    unsigned char two[2];
    // The qualified name bypasses the virtual call, so the base class's own header read and write
    // are tested rather than an override.
    EXPECT_EQ(idle.CZgnBaseCommand::FromByte(0, nullptr, 2), 0u);
    EXPECT_EQ(idle.CZgnBaseCommand::ToByte(0, nullptr, 2), 0u);
    // One byte is left after the offset, too few for the header. This gives 0 without a report,
    // which is why five failing calls lead to four entries.
    EXPECT_EQ(idle.CZgnBaseCommand::ToByte(1, two, 2), 0u);
    CIpV4Settings settings;
    EXPECT_EQ(settings.FromByte(nullptr, 12), 0u);
    EXPECT_EQ(settings.ToByte(nullptr, 12), 0u);
    // The reports must come in call order. They include line numbers of the two sources, so moving
    // code there means updating these values.
    EXPECT_EQ(hook.Take(), (std::vector<HookRecorder::Report>{{"Libs/ZgnService/Sources/ZgnBaseCmd", 255},
                                                              {"Libs/ZgnService/Sources/ZgnBaseCmd", 310},
                                                              {"Libs/ZgnService/Sources/IpV4Settings", 382},
                                                              {"Libs/ZgnService/Sources/IpV4Settings", 438}}));

    // The header read returns what fits.
    const unsigned char header[] = {0x81, 0x07};
    EXPECT_EQ(idle.CZgnBaseCommand::FromByte(1, header, 2), 1u);

    // The IPv4 setting: whole writes, partial reads, copies without the order.
    settings.SetAddress(1);
    settings.SetNetmask(2);
    settings.SetGateway(3);
    unsigned char image[13] = {};
    // Offset 1 leaves 11 of the 12 bytes needed, and a write is whole or nothing.
    EXPECT_EQ(settings.ToByte(1, image, 12), 0u);
    EXPECT_EQ(settings.ToByte(1, image, 13), 12u);
    CIpV4Settings read;
    // A read takes whole words that fit: 9 - 1 = 8 bytes give address and netmask, and the gateway
    // stays 0.
    EXPECT_EQ(read.FromByte(1, image, 9), 8u);
    EXPECT_EQ(read.GetNetmask(), 2u);
    EXPECT_EQ(read.GetGateway(), 0u);
    CIpV4Settings big;
    big.SetStreamEndianness(STREAM_BIG_ENDIAN);
    // The target was set to big-endian first, so an assignment that copied the order as well would
    // be noticed.
    big = settings;
    EXPECT_EQ(big.GetGateway(), 3u);
    EXPECT_EQ(big.GetStreamEndianness(), STREAM_BIG_ENDIAN);
    IPV4_SETTINGS plain{};
    EXPECT_EQ(big.GetStruct(&plain), 1u);
    EXPECT_EQ(plain.netmask, 2u);
    EXPECT_EQ(big.GetStruct(nullptr), 0u);
    EXPECT_EQ(big.SetStruct(nullptr), 0u);
}

} // namespace

}  // namespace ZgnCommandTestsCases
}  // namespace
