// The SDI and IP status caches: values as read, counters against their
// reset references, indexes out of range, and reads the microcode refused
// or never answered.
#include "CodecTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StatusCacheTestsCases {

namespace {

using namespace CodecTest;
namespace Ip = QRV::WZ::Hardware::GV4IPStreaming::Monitoring;
namespace Sdi = QRV::WZ::Hardware::VCodec::Monitoring;

// For the cases that read through the simulated microcode. The cases on plain records and fresh
// caches use TEST and need no simulation.
class StatusCacheTest : public CodecFixture {};

TEST(StatusCacheFresh, EveryValueStartsAtZero)
{
    Ip::StatusCache ip;
    Sdi::StatusCache sdi;
    // Covers the eight modules a cache holds, before any read has filled them.
    for (unsigned m = 0; m < 8; ++m) {
        for (unsigned p = 0; p < 2; ++p) {
            EXPECT_EQ(ip.SFPInterfaceCRCErrors(m, p), 0u);
            EXPECT_EQ(ip.SFPInterfacePacketOkCounterRaw(m, p), 0u);
            EXPECT_EQ(ip.SFPInterfaceRxBytesPerSec(m, p), 0u);
            EXPECT_EQ(ip.SFPInterfaceMacAddress(m, p), 0u);
            EXPECT_EQ(ip.SFPInterfaceMacAddressFormatted(m, p), "");
            EXPECT_EQ(ip.SFPInterfaceDHCPIPAddress(m, p), 0u);
        }
        for (unsigned r = 0; r < 16; ++r)
            EXPECT_EQ(ip.AudioReceiverStatus(m, r), 0u);
        EXPECT_EQ(ip.VideoReceiverInputStreamsDeltaUs(m, 3), 0);
        EXPECT_EQ(ip.MetadatasReceiverInputStreamsValidMask(m, 3, 1), 0u);
        EXPECT_EQ(ip.PTPClockValue(m), 0u);
        EXPECT_FALSE(ip.PTPLocked(m));
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(sdi.SDIInputCRCErrors(m, i), 0u);
    }
}

// raw, reference and current through sets and resets, on both record kinds.
TEST(StatusCacheCounters, CurrentIsRawLessTheReferenceModulo32Bits)
{
    struct Row {
        const char* name;
        std::vector<std::uint32_t> reads; // a reset comes after the first read
        std::uint32_t current, raw;
    };
    // The third row sets the reference to 100, so 130 shows as 30. In the fourth the raw count
    // falls to 5, and 5 - 100 wraps modulo 2^32 to 4294967201. The last one resets after its only
    // read and shows 0 while raw stays 100.
    const Row rows[] = {
        {"no reset: current is raw", {100}, 100, 100},
        {"two reads without reset", {100, 130}, 130, 130},
        {"reset at 100, then 130", {100, 130}, 30, 130},
        {"module restarted after reset at 100, then 5", {100, 5}, 4294967201u, 5},
        {"reset then nothing new", {100}, 0, 100},
    };
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        const Row& row = rows[n];
        // The first two rows run without a reset, so the order of the table matters: a new row
        // without a reset has to go before the third.
        const bool reset = n >= 2;
        SCOPED_TRACE(row.name);
        Ip::IPInterfacesStatus ip;
        Sdi::SDIInputsStatus sdi;
        for (std::size_t i = 0; i < row.reads.size(); ++i) {
            // Each read arrives in a new record whose own reference is zero, as a decoded reply
            // does. Merge must take the raw count from it and leave the reference of the kept
            // record alone.
            Ip::IPInterfacesStatus fresh;
            fresh.setCRCErrors(1, row.reads[i]);
            ip.Merge(fresh);
            Sdi::SDIInputsStatus freshSdi;
            freshSdi.setPVidErrors(3, row.reads[i]);
            sdi.Merge(freshSdi);
            // The reset falls between the first read and the second, so a later read is measured
            // against the first value.
            if (i == 0 && reset) {
                ip.resetInterfaceCounters(1);
                sdi.ResetSDIInputsCounters();
            }
        }
        EXPECT_EQ(ip.getCRCErrors(1), row.current);
        EXPECT_EQ(ip.getCRCErrorsRaw(1), row.raw);
        EXPECT_EQ(sdi.getPVidErrors(3), row.current);
        EXPECT_EQ(sdi.getRawPVidErrors(3), row.raw);
    }
}

// A record keeps its values in a separate block, so copying has to copy the block and not share
// it. Writing 9 into the copy must leave 7 in the source, and assignment must then carry the 9
// over.
TEST(StatusCacheRecords, CopiesOwnTheirValues)
{
    Ip::AudioIPInputsStatus a;
    a.setReceiverStatus(15, 7);
    Ip::AudioIPInputsStatus b = a;
    b.setReceiverStatus(15, 9);
    EXPECT_EQ(a.getReceiverStatus(15), 7u);
    a = b;
    EXPECT_EQ(a.getReceiverStatus(15), 9u);
}

TEST(StatusCacheRecords, IndexesOutOfRangeReadZeroAndWriteNothing)
{
    Ip::IPInterfacesStatus ip;
    // Index 2 is the first past the two ports. The setter drops the value, and the getter gives 0
    // instead of reading beyond the array.
    ip.setCRCErrors(2, 5);
    ip.setMacAddressFormatted(7, "x");
    ip.resetInterfaceCounters(9);
    EXPECT_EQ(ip.getCRCErrors(2), 0u);
    EXPECT_EQ(ip.getMacAddressFormatted(7), "");
    Ip::VideoIPInputsStatus video;
    video.setReceiverStatus(4, 1);
    EXPECT_EQ(video.getReceiverStatus(4), 0u);
    Ip::MetadatasIPInputsStatus anc;
    // Two indexes are checked separately here: a valid receiver with stream 2 out of range, then
    // receiver 4 out of range with a valid stream.
    anc.setReceiverInputStreamsDeltaUs(0, 2, 5);
    anc.setReceiverInputStreamsValidMask(4, 0, 5);
    EXPECT_EQ(anc.getReceiverInputStreamsDeltaUs(0, 2), 0);
    EXPECT_EQ(anc.getReceiverInputStreamsValidMask(4, 0), 0u);
    Sdi::SDIInputsStatus sdi;
    sdi.setCRCErrors(4, 1);
    EXPECT_EQ(sdi.getCRCErrors(4), 0u);

    Ip::StatusCache cache;
    // Module 8 is the first past the cache, and neither the reset nor the read may touch a
    // neighbouring record.
    cache.SFPInterfaceResetCounters(8, 0);
    EXPECT_EQ(cache.SFPInterfaceCRCErrors(8, 0), 0u);
    EXPECT_EQ(cache.AudioReceiverStatus(0, 16), 0u);
    EXPECT_EQ(cache.PTPStatus(200), 0u);
    Sdi::StatusCache sdiCache;
    EXPECT_EQ(sdiCache.SDIInputCRCErrors(8, 0), 0u);
    EXPECT_EQ(sdiCache.SDIInputPVidErrors(0, 4), 0u);
}

TEST(StatusCacheRecords, MacTextStopsAtNulAndAtTwentyCharacters)
{
    Ip::IPInterfacesStatus ip;
    // The literal goes on after the embedded NUL, but a C string ends there, so only the first
    // five characters count.
    ip.setMacAddressFormatted(0, "aa:bb\0cc");
    EXPECT_EQ(ip.getMacAddressFormatted(0), "aa:bb");
    // 24 characters are given and the first 20 are kept.
    ip.setMacAddressFormatted(1, "0123456789abcdefghijKLMN");
    EXPECT_EQ(ip.getMacAddressFormatted(1), "0123456789abcdefghij");
    // A null pointer clears the text that was set just before.
    ip.setMacAddressFormatted(1, nullptr);
    EXPECT_EQ(ip.getMacAddressFormatted(1), "");

    // A 20-byte field with no NUL, as the microcode may send it.
    auto record = Interfaces(0, 1);
    // The text is exactly 20 characters long, so copying 20 bytes leaves its terminating NUL out
    // and fills the field completely.
    std::memcpy(record.f4.f0.macAddressFormatted, "AA-BB-CC-DD-EE-FF-01", 20);
    EXPECT_EQ(Ip::IPInterfacesStatusCacheReader::Decode(record).getMacAddressFormatted(0), "AA-BB-CC-DD-EE-FF-01");
}

// Every value of a module goes where its name says, through the microcode.
TEST_F(StatusCacheTest, ReadsTakeEveryValueOfTheModuleNamed)
{
    // The images give neighbouring fields different values, so a getter wired to the wrong field
    // fails. They are set for module 3 only, which also shows that the index travels with the
    // command.
    sim->SetModuleStatusImage(216, 3, Image(Interfaces(3, 100, "00:0a:0b:0c:0d:0e")));
    sim->SetModuleStatusImage(218, 3, Image(Receivers<UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS>(3, 4, -2)));
    sim->SetModuleStatusImage(219, 3, Image(Receivers<UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS>(3, 10, 9)));
    sim->SetModuleStatusImage(220, 3, Image(Metadatas(3, 7)));
    sim->SetModuleStatusImage(221, 3, Image(Ptp(3, 0x1111222233334444ull, 0xAAAABBBBCCCCDDDDull, 2, 1)));
    UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS dhcp{};
    dhcp.moduleIndex = 3;
    // This fills the second port's part of the record, which is why the DHCP checks below ask for
    // port 1.
    dhcp.f4.f16 = {1, 0xC0A80102, 0xFFFFFF00, 0xC0A80101};
    sim->SetModuleStatusImage(217, 3, Image(dhcp));

    Ip::StatusCache cache;
    cache.ReadSFPInterfaceInfos(3);
    cache.ReadSFPInterfaceDHCPInfos(3);
    cache.ReadVideoReceiverInfos(3);
    cache.ReadAudioReceiverInfos(3);
    cache.ReadMetadatasReceiverInfos(3);
    cache.ReadPTPInfos(3);
    // The request on the wire is the whole record with only the module index set.
    EXPECT_EQ(sim->LastRequest(216), Image(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS{3, {}}));

    // Port 1 counts from 16 above port 0, so a base of 100 gives 116 here and one more for the
    // next field.
    EXPECT_EQ(cache.SFPInterfaceCRCErrors(3, 1), 116u);
    EXPECT_EQ(cache.SFPInterfaceOverflowErrors(3, 1), 117u);
    EXPECT_EQ(cache.SFPInterfacePacketOkCounter(3, 1), 119u);
    EXPECT_EQ(cache.SFPInterfacePauseFrameCounter(3, 1), 120u);
    EXPECT_EQ(cache.SFPInterfaceHpsRxOverflowErrors(3, 0), 105u);
    EXPECT_EQ(cache.SFPInterfaceRxBytesPerSec(3, 0), 106u);
    EXPECT_EQ(cache.SFPInterfaceTxBytesPerSec(3, 0), 107u);
    EXPECT_EQ(cache.SFPInterfaceMacAddress(3, 1), 0x001122334456ull);
    EXPECT_EQ(cache.SFPInterfaceMacAddressFormatted(3, 0), "00:0a:0b:0c:0d:0e");
    EXPECT_EQ(cache.SFPInterfaceDHCPIPAddress(3, 1), 0xC0A80102u);
    EXPECT_EQ(cache.SFPInterfaceDHCPSubnetMask(3, 1), 0xFFFFFF00u);
    EXPECT_EQ(cache.SFPInterfaceDHCPDefaultGateway(3, 1), 0xC0A80101u);
    EXPECT_EQ(cache.SFPInterfaceDHCPLeaseChange(3, 1), 1u);
    EXPECT_EQ(cache.VideoReceiverManagementLogicRunCount(3, 2), 12u);
    EXPECT_EQ(cache.VideoReceiverManagementLogicStatus(3, 2), 2u);
    EXPECT_EQ(cache.VideoReceiverStatus(3, 2), 4u);
    EXPECT_EQ(cache.VideoReceiverMeanDelay(3, 2), 1002u);
    EXPECT_EQ(cache.VideoReceiverInputStreamsValidMask(3, 2), 3u);
    // The delta falls by one per receiver: -2 at receiver 0 gives -4 at receiver 2.
    EXPECT_EQ(cache.VideoReceiverInputStreamsDeltaUs(3, 2), -4);
    EXPECT_EQ(cache.AudioReceiverStatus(3, 15), 10u);
    // By the same rule 9 - 15 gives -6 at the last audio receiver, which also checks that the
    // value stays signed.
    EXPECT_EQ(cache.AudioReceiverInputStreamsDeltaSamples(3, 15), -6);
    EXPECT_EQ(cache.MetadatasReceiverManagementLogicRunCount(3, 1), 21u);
    EXPECT_EQ(cache.MetadatasReceiverStatus(3, 1), 7u);
    EXPECT_EQ(cache.MetadatasReceiverInputStreamsValidMask(3, 1, 0), 1u);
    EXPECT_EQ(cache.MetadatasReceiverInputStreamsValidMask(3, 1, 1), 2u);
    EXPECT_EQ(cache.MetadatasReceiverInputStreamsDeltaUs(3, 1, 0), -6);
    EXPECT_EQ(cache.MetadatasReceiverInputStreamsDeltaUs(3, 1, 1), 8);
    // The record's first u64 is the clock value, the second the grand master.
    EXPECT_EQ(cache.PTPClockValue(3), 0x1111222233334444ull);
    EXPECT_EQ(cache.PTPGrandMasterClockID(3), 0xAAAABBBBCCCCDDDDull);
    EXPECT_EQ(cache.PTPStatus(3), 2u);
    EXPECT_TRUE(cache.PTPLocked(3));
    // Other modules untouched.
    EXPECT_EQ(cache.SFPInterfaceCRCErrors(2, 1), 0u);
}

TEST_F(StatusCacheTest, ResetAllKeepsRatesAndMacTextsAndSurvivesLaterReads)
{
    // Each module gets its own base, 100 for module 0 up to 800 for module 7, so a value stored
    // under the wrong module would be noticed.
    for (std::uint32_t m = 0; m < 8; ++m)
        sim->SetModuleStatusImage(216, m, Image(Interfaces(m, 100 * (m + 1))));
    Ip::StatusCache cache;
    for (std::uint8_t m = 0; m < 8; ++m)
        cache.ReadSFPInterfaceInfos(m);
    cache.SFPInterfaceResetAllCounters();
    for (unsigned m = 0; m < 8; ++m)
        for (unsigned p = 0; p < 2; ++p) {
            EXPECT_EQ(cache.SFPInterfaceCRCErrors(m, p), 0u);
            EXPECT_EQ(cache.SFPInterfacePacketOkCounter(m, p), 0u);
            EXPECT_EQ(cache.SFPInterfaceHpsRxOverflowErrors(m, p), 0u);
            // The raw count survives the reset; for module 5 and port 1 it is 600 + 16 = 616.
            EXPECT_EQ(cache.SFPInterfaceCRCErrorsRaw(m, p), 100 * (m + 1) + 16 * p);
            // Rates are not measured against a reference, so the reset leaves them: 622 for module
            // 5 and port 1.
            EXPECT_EQ(cache.SFPInterfaceRxBytesPerSec(m, p), 100 * (m + 1) + 16 * p + 6);
            EXPECT_EQ(cache.SFPInterfaceMacAddressFormatted(m, p), p == 0 ? "00:11:22:33:44:55" : "00:11:22:33:44:56");
        }
    // The module counts 30 more: only those show.
    sim->SetModuleStatusImage(216, 5, Image(Interfaces(5, 630)));
    cache.ReadSFPInterfaceInfos(5);
    // The reference of module 5, port 0 was set at 600, so a raw count of 630 shows 30.
    EXPECT_EQ(cache.SFPInterfaceCRCErrors(5, 0), 30u);
    EXPECT_EQ(cache.SFPInterfaceCRCErrorsRaw(5, 0), 630u);
}

TEST_F(StatusCacheTest, SdiReadsAndResets)
{
    sim->SetModuleStatusImage(222, 6, Image(SdiRecord(6, 100, 200)));
    Sdi::StatusCache cache;
    cache.ReadInfos(6);
    EXPECT_EQ(cache.SDIInputCRCErrors(6, 3), 103u);
    EXPECT_EQ(cache.SDIInputPVidErrors(6, 0), 200u);
    // Sets the references of module 6, input 0 to 100 for CRC and 200 for video presence. After
    // the next read 130 - 100 shows 30 and 200 - 200 shows 0.
    cache.ResetSDIAllCounters();
    sim->SetModuleStatusImage(222, 6, Image(SdiRecord(6, 130, 200)));
    cache.ReadInfos(6);
    EXPECT_EQ(cache.SDIInputCRCErrors(6, 0), 30u);
    EXPECT_EQ(cache.SDIInputPVidErrors(6, 0), 0u);
    EXPECT_EQ(cache.Module(6).getRawCRCErrors(0), 130u);
}

// A module that does not answer keeps what the cache had: never zeros, and
// never a counter turned into some four billion errors (refused, pending
// past the toolbox's second, answered too late).
TEST_F(StatusCacheTest, FailedReadsKeepTheCachedRecord)
{
    // One way for a codec command to fail, applied to a given command number of the simulation.
    struct Row {
        const char* name;
        std::function<void(Sim::MicrocodeToolbox&, std::uint8_t)> fail;
    };
    const Row rows[] = {
        {"refused", [](Sim::MicrocodeToolbox& s, std::uint8_t c) { s.SetCodecStatus(c, 4); }},
        {"pending", [](Sim::MicrocodeToolbox& s, std::uint8_t c) { s.SetCodecPending(c, true); }},
        {"late", [](Sim::MicrocodeToolbox& s, std::uint8_t c) { s.SetCodecReplyDelay(c, 3000); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The simulation is shared by the rows, so the failure set by the previous row has to be
        // undone before good records can be read.
        for (std::uint8_t c = 216; c <= 222; ++c) {
            sim->SetCodecStatus(c, 0);
            sim->SetCodecPending(c, false);
            sim->SetCodecReplyDelay(c, 0);
        }
        sim->SetModuleStatusImage(216, 1, Image(Interfaces(1, 500)));
        sim->SetModuleStatusImage(219, 1, Image(Receivers<UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS>(1, 5, 3)));
        sim->SetModuleStatusImage(221, 1, Image(Ptp(1, 9, 8, 2, 1)));
        sim->SetModuleStatusImage(222, 1, Image(SdiRecord(1, 40, 50)));
        Ip::StatusCache ip;
        Sdi::StatusCache sdi;
        // The first reads, on the real clock, each until its record is in: a loaded machine may
        // hold the simulated microcode past the toolbox's wait.
        auto readUntil = [](const std::function<void()>& read, const std::function<bool()>& in) {
            // Stops at the first read that brings the record in, and gives up after 100.
            for (int i = 0; i < 100 && !in(); ++i)
                read();
            // Checked once more so that a success at the very last read still counts.
            return in();
        };
        ASSERT_TRUE(readUntil([&] { ip.ReadSFPInterfaceInfos(1); }, [&] { return ip.SFPInterfaceCRCErrorsRaw(1, 0) == 500u; }));
        ASSERT_TRUE(readUntil([&] { ip.ReadAudioReceiverInfos(1); }, [&] { return ip.AudioReceiverStatus(1, 0) == 5u; }));
        ASSERT_TRUE(readUntil([&] { ip.ReadPTPInfos(1); }, [&] { return ip.PTPClockValue(1) == 9u; }));
        // Input 2 of a record that starts at 40 holds 42.
        ASSERT_TRUE(readUntil([&] { sdi.ReadInfos(1); }, [&] { return sdi.SDIInputCRCErrors(1, 2) == 42u; }));
        // Gives port 0 a reference of 500. If a failed read stored zeros, 0 - 500 would wrap to
        // 4294966796, which is the false count this case guards against.
        ip.SFPInterfaceResetCounters(1, 0);

        for (std::uint8_t c = 216; c <= 222; ++c)
            row.fail(*sim, c);
        // The toolbox's second passes in a thousand counter readings.
        UseCountingCounter();
        ip.ReadSFPInterfaceInfos(1);
        ip.ReadAudioReceiverInfos(1);
        ip.ReadPTPInfos(1);
        sdi.ReadInfos(1);
        // Takes the counting counter away again; the next row's first reads must run on the real
        // clock.
        CTscTimer::SetCounter(nullptr);
        // Zero alone could also come from a wiped record, so the raw count of 500 is checked with
        // it.
        EXPECT_EQ(ip.SFPInterfaceCRCErrors(1, 0), 0u);
        EXPECT_EQ(ip.SFPInterfaceCRCErrorsRaw(1, 0), 500u);
        // Port 1 was not reset and still shows its full count, 500 + 16.
        EXPECT_EQ(ip.SFPInterfaceCRCErrors(1, 1), 516u);
        EXPECT_EQ(ip.SFPInterfaceMacAddressFormatted(1, 0), "00:11:22:33:44:55");
        EXPECT_EQ(ip.AudioReceiverStatus(1, 0), 5u);
        EXPECT_EQ(ip.PTPClockValue(1), 9u);
        EXPECT_TRUE(ip.PTPLocked(1));
        EXPECT_EQ(sdi.SDIInputCRCErrors(1, 2), 42u);
    }
}

TEST_F(StatusCacheTest, RefreshRequestsCarryModuleAndKind)
{
    Ip::StatusCache cache;
    // The number beside each call is the kind expected in the last byte of the request.
    const std::pair<std::function<void()>, std::uint8_t> rows[] = {
        {[&] { cache.RequestSFPInterfaceInfosUpdate(2); }, 0},
        {[&] { cache.RequestVideoReceiverInfosUpdate(2); }, 1},
        {[&] { cache.RequestAudioReceiverInfosUpdate(2); }, 2},
        {[&] { cache.RequestMetadatasReceiverInfosUpdate(2); }, 3},
        {[&] { cache.RequestSFPInterfaceDHCPInfosUpdate(2); }, 4},
    };
    for (auto& [request, kind] : rows) {
        request();
        // The first four bytes carry the module index with the highest byte first, and the fifth
        // carries the kind.
        EXPECT_EQ(sim->LastRequest(215), (Bytes{0, 0, 0, 2, kind}));
    }
    // An index past the last module must stop both a request and a read before anything is sent,
    // so the number of commands stays the same.
    const auto before = CodecCommands().size();
    cache.RequestSFPInterfaceInfosUpdate(8);
    cache.ReadPTPInfos(8);
    EXPECT_EQ(CodecCommands().size(), before);
}

TEST_F(StatusCacheTest, ReadInfosReadsSixRecordsOfEveryModuleWithoutRequests)
{
    Ip::StatusCache cache;
    cache.ReadInfos();
    const auto commands = CodecCommands();
    // Eight modules of six reads make 48 commands. An update request would raise the number.
    ASSERT_EQ(commands.size(), 48u);
    EXPECT_EQ(std::vector<std::uint8_t>(commands.begin(), commands.begin() + 6),
              (std::vector<std::uint8_t>{216, 217, 218, 219, 220, 221}));
    Sdi::StatusCache sdi;
    sdi.ReadInfos();
    // The SDI side adds one read per module: 48 + 8 = 56.
    EXPECT_EQ(CodecCommands().size(), 56u);
}

} // namespace

}  // namespace StatusCacheTestsCases
}  // namespace
