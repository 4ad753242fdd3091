// The toolbox's codec module services against the simulated microcode.
#include "ToolboxFixture.h"

#include <MMapSerializer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxCodecTestsCases {

namespace {

using CodecTest = MicrocodeTest::ToolboxFixture;

template <typename Record>
Record Patterned(std::uint8_t seed)
{
    Record record;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return record;
}

template <typename Record>
std::vector<std::uint8_t> Image(const Record& record)
{
    std::vector<std::uint8_t> image(sizeof record);
    MMapSerializer::ToByte(record, 0, image.data(), static_cast<unsigned>(image.size()));
    return image;
}

// A request record reaches the microcode as its big-endian image, in zone 2.
template <typename Record>
void ExpectRequest(Sim::MicrocodeToolbox& sim, Sim::Board& board, std::uint8_t command,
                   int (CBrzToolBox::*op)(const Record*))
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    const Record record = Patterned<Record>(command);
    EXPECT_EQ((toolbox.*op)(&record), 0) << int(command);
    EXPECT_EQ(sim.LastRequest(command), Image(record)) << int(command);
    EXPECT_EQ(board.PostedCommands().back(), std::make_pair(std::size_t{0x3024}, command)) << int(command);
}

// A status record comes back unpacked from what the codec answered.
template <typename Record>
void ExpectStatus(Sim::MicrocodeToolbox& sim, std::uint8_t command, int (CBrzToolBox::*op)(Record*))
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    const Record answer = Patterned<Record>(static_cast<std::uint8_t>(command + 1));
    sim.SetStatusImage(command, Image(answer));
    Record record = Patterned<Record>(command);
    EXPECT_EQ((toolbox.*op)(&record), 0) << int(command);
    EXPECT_EQ(std::memcmp(&record, &answer, sizeof record), 0) << int(command);
    EXPECT_EQ(sim.LastRequest(command), Image(Patterned<Record>(command))) << int(command);
}

TEST_F(CodecTest, EveryZoneTwoRecordTravelsAsItsImage)
{
    board.Start();
    ExpectRequest(*sim, board, 209, &CBrzToolBox::ConfigureGV4VideoIPInputStream);
    ExpectRequest(*sim, board, 210, &CBrzToolBox::ConfigureGV4VideoIPOutputStream);
    ExpectRequest(*sim, board, 211, &CBrzToolBox::ConfigureGV4AudioIPInputStream);
    ExpectRequest(*sim, board, 212, &CBrzToolBox::ConfigureGV4AudioIPOutputStream);
    ExpectRequest(*sim, board, 213, &CBrzToolBox::ConfigureGV4MetadatasIPInputStream);
    ExpectRequest(*sim, board, 214, &CBrzToolBox::ConfigureGV4MetadatasIPOutputStream);
    ExpectRequest(*sim, board, 215, &CBrzToolBox::RefreshGV4IPStatus);
    ExpectRequest(*sim, board, 223, &CBrzToolBox::RefreshGV4PTPSyncMetadatas);
    ExpectRequest(*sim, board, 228, &CBrzToolBox::RunIpStreamingBatchConfiguration);
    ExpectStatus(*sim, 216, &CBrzToolBox::ReadGV4IPInterfacesStatus);
    ExpectStatus(*sim, 217, &CBrzToolBox::ReadGV4IPInterfacesDHCPStatus);
    ExpectStatus(*sim, 218, &CBrzToolBox::ReadGV4VideoIPInputsStatus);
    ExpectStatus(*sim, 219, &CBrzToolBox::ReadGV4AudioIPInputsStatus);
    ExpectStatus(*sim, 220, &CBrzToolBox::ReadGV4MetadatasIPInputsStatus);
    ExpectStatus(*sim, 221, &CBrzToolBox::ReadGV4PTPStatus);
    ExpectStatus(*sim, 222, &CBrzToolBox::ReadVCodecSDIInputsStatus);
    EXPECT_EQ(board.Doorbells(), 0u);

    UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS ptp = Patterned<UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS>(3);
    sim->SetPtpSyncMetadatas(ptp);
    UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS read{};
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    EXPECT_EQ(toolbox.ReadGV4PTPSyncMetadatas(&read), 0);
    EXPECT_EQ(std::memcmp(&read, &ptp, sizeof read), 0);
}

TEST_F(CodecTest, FailedStatusReadLeavesTheRecord)
{
    board.Start();
    UseSlowCounter();
    sim->SetCodecStatus(221, 4);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_READ_GV4_PTP_STATUS record = Patterned<UCODE_API_VCODEC_READ_GV4_PTP_STATUS>(9);
    const UCODE_API_VCODEC_READ_GV4_PTP_STATUS before = record;
    EXPECT_EQ(toolbox.ReadGV4PTPStatus(&record), 4);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// The microcode takes a read and stays silent, the PC gives up on it and
// posts nothing over it while it stands; once the microcode answers again,
// it answers the read left standing, and then the PC's next post.
TEST_F(CodecTest, AReadLeftPendingIsAnsweredOnceTheMicrocodeAnswersAgain)
{
    const auto answer = Patterned<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(7);
    sim->SetStatusImage(216, Image(answer));
    sim->SetCodecPending(216, true);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    auto record = Patterned<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(1);
    UseCountingCounter();
    EXPECT_NE(toolbox.ReadGV4IPInterfacesStatus(&record), 0);
    board.RespondOnce();
    board.RespondOnce();
    EXPECT_EQ(board.PostedCommands().size(), 1u) << "taken once, then left at 0x80";
    auto other = Patterned<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(2);
    EXPECT_EQ(toolbox.ReadGV4IPInterfacesStatus(&other), -1) << "not posted while the first stands";
    EXPECT_EQ(sim->LastRequest(216), Image(record));
    board.RespondOnce();
    EXPECT_EQ(board.PostedCommands().size(), 1u);

    sim->SetCodecPending(216, false);
    board.Start();
    UseSlowCounter();
    EXPECT_EQ(toolbox.ReadGV4IPInterfacesStatus(&other), 0);
    EXPECT_EQ(std::memcmp(&other, &answer, sizeof other), 0);
    EXPECT_EQ(board.PostedCommands().size(), 3u) << "the standing read, then the new one";
    EXPECT_EQ(sim->LastRequest(216), Image(Patterned<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(2)));
}

// A read given up in zone 2 is answered late, while or after the next post
// waits for the zone: the late answer is never taken for the next one's, nor
// mixed with its request, and the next post is the microcode's to answer.
TEST_F(CodecTest, ALateAnswerOfAGivenUpReadIsNotTakenForTheNextPost)
{
    using Interfaces = UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS;
    using VideoInputs = UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS;
    using VideoOutput = UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM;
    const auto late = Patterned<Interfaces>(7);
    const auto inputs = Patterned<VideoInputs>(5);
    sim->SetStatusImage(216, Image(late));
    sim->SetStatusImage(218, Image(inputs));
    struct Row {
        const char* name;
        bool dataFirst; // the late answer's data are in the zone before the next call, its status not yet
        std::uint8_t next;
        std::function<int(CBrzToolBox&)> post;
        std::function<void()> check;
    };
    Interfaces again = Patterned<Interfaces>(3);
    VideoInputs read = Patterned<VideoInputs>(4);
    const VideoOutput stream = Patterned<VideoOutput>(6);
    const Row rows[] = {
        {"another read while the late one is in work", false, 218,
         [&](CBrzToolBox& t) { return t.ReadGV4VideoIPInputsStatus(&read); },
         [&] {
             EXPECT_EQ(std::memcmp(&read, &inputs, sizeof read), 0);
             EXPECT_EQ(sim->LastRequest(218), Image(Patterned<VideoInputs>(4)));
         }},
        {"a stream configuration while the late read is in work", false, 210,
         [&](CBrzToolBox& t) { return t.ConfigureGV4VideoIPOutputStream(&stream); },
         [&] { EXPECT_EQ(sim->LastRequest(210), Image(stream)); }},
        {"the same read between the late answer's data and its status", true, 216,
         [&](CBrzToolBox& t) { return t.ReadGV4IPInterfacesStatus(&again); },
         [&] {
             EXPECT_EQ(std::memcmp(&again, &late, sizeof again), 0);
             EXPECT_EQ(sim->LastRequest(216), Image(Patterned<Interfaces>(3)));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
        // The read is taken once the PC has given up on it, and its answer held.
        board.HoldNextAnswer(2);
        UseCountingCounter();
        auto given = Patterned<Interfaces>(1);
        EXPECT_EQ(toolbox.ReadGV4IPInterfacesStatus(&given), -1);
        board.RespondOnce();
        if (row.dataFirst) {
            board.ReleaseAnswerData(2);
            board.RespondOnce();
        }
        const std::size_t taken = board.PostedCommands().size();
        // From the next call's third reading of the counter on, the microcode
        // makes a pass at each reading, the first delivering what is left of
        // the late answer.
        bool released = false;
        UsePassesAtReadings(3, [&] {
            if (!released)
                board.ReleaseAnswer(2);
            released = true;
            board.RespondOnce();
        });
        EXPECT_EQ(row.post(toolbox), 0);
        CTscTimer::SetCounter(nullptr);
        EXPECT_TRUE(released);
        const auto posted = board.PostedCommands();
        ASSERT_EQ(posted.size(), taken + 1) << "the next post, taken once";
        EXPECT_EQ(posted.back(), std::make_pair(std::size_t{0x3024}, row.next));
        row.check();
    }
}

TEST_F(CodecTest, WithoutWindowZoneServicesDoNothing)
{
    GL_FeskoInterface_X.pComramDriverApi_O = nullptr;
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_READ_GV4_PTP_STATUS status{};
    UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE lease{};
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS temperatures{};
    EXPECT_EQ(toolbox.ReadGV4PTPStatus(&status), 0);
    EXPECT_EQ(toolbox.WaitGV4DHCPLease(&lease), 0);
    EXPECT_EQ(toolbox.ReadTemperatures(&temperatures), 0);
    EXPECT_EQ(toolbox.ExecuteUCodeCommand(1), CBrzToolBox::TimedOut);
    EXPECT_TRUE(board.PostedCommands().empty());
}

TEST_F(CodecTest, DhcpWaitAllowsTheRecordsWaitPlusFiveSeconds)
{
    // The codec never answers: the wait runs out on the counter.
    board.SetCommandHandler(226, [](std::size_t, const std::vector<std::uint8_t>&) {
        Sim::Board::Reply reply;
        reply.delayMs = 3600 * 1000;
        return reply;
    });
    board.Start();
    UseCountingCounter();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    toolbox.SetUCodeInterface(2, 0); // 226 goes to zone 0 whatever the current zone
    UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE lease{};
    lease.waitSeconds = 20;
    EXPECT_EQ(toolbox.WaitGV4DHCPLease(&lease), -1);
    // 20 s of the record plus 5; every reading of the counter in the process
    // moves it on, and the log server's own task reads it too, so a few
    // readings more than the wait's own may come on a loaded machine.
    EXPECT_GE(Readings(), 25000u);
    EXPECT_LE(Readings(), 25100u);
    // The counter runs out in far less real time than the board's polling
    // may take on a loaded machine: the command stays posted, so wait
    // (bounded) until the board has seen it.
    for (int i = 0; i < 1000 && (board.PostedCommands().empty() || board.Doorbells() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto posted = board.PostedCommands();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), std::make_pair(std::size_t{0}, std::uint8_t{226}));
    EXPECT_EQ(board.Doorbells(), 1u);
}

TEST_F(CodecTest, DhcpLeaseRecordComesBack)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE lease{7, 1, 9};
    EXPECT_EQ(toolbox.WaitGV4DHCPLease(&lease), 0);
    EXPECT_EQ(sim->LastRequest(226), Image(lease));
    EXPECT_EQ(lease.f0, 7u);
    EXPECT_EQ(lease.f8, 9u);
}

TEST_F(CodecTest, TextRepliesAreCutToTheCallersBuffer)
{
    Sim::MicrocodeToolbox::CodecModule module;
    module.imageType = std::string(150, 'i');
    module.systemVersion = "3.2.1";
    std::vector<Sim::MicrocodeToolbox::CodecModule> modules(8, module);
    sim->SetModules(modules);
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    char text[200];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(toolbox.VCodecQueryGV4ImageType(1, text, 1), 0);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], '#');
    EXPECT_EQ(toolbox.VCodecQueryGV4ImageType(1, text, 200), 0);
    EXPECT_EQ(std::string(text), std::string(127, 'i'));
    EXPECT_EQ(toolbox.VP4ZQuerySystemVersion(text, 200), 0);
    EXPECT_STREQ(text, "3.2.1");
    EXPECT_EQ(sim->LastRequest(189), (std::vector<std::uint8_t>{7}));
}

TEST_F(CodecTest, LastCommandStatusAndFailedCommit)
{
    sim->SetLastCommandStatus({0x42, 1, 2, 3, 4, 5, 6, 7});
    sim->SetCodecStatus(188, 7);
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    std::uint32_t values[10];
    std::fill(std::begin(values), std::end(values), 99u);
    EXPECT_EQ(toolbox.VCodecGetLastCommandStatus(values, 10), 0);
    const std::uint32_t expected[10] = {0x42, 1, 2, 3, 4, 5, 6, 7, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(values), std::end(values), std::begin(expected)));
    EXPECT_EQ(toolbox.VCodecGetLastCommandStatus(nullptr, 3), 1);

    std::uint32_t status = 0;
    EXPECT_EQ(toolbox.VCodecCommitGV4Config("video.format", 0x01020304, &status), 7);
    EXPECT_EQ(status, 0x42u);
    ASSERT_FALSE(sim->Commits().empty());
    EXPECT_EQ(sim->Commits().back(), std::make_pair(std::string("video.format"), 0x01020304u));

    sim->SetConfigAnswer(0xAABBCCDD, 17);
    std::uint32_t first = 0, second = 0;
    status = 5;
    EXPECT_EQ(toolbox.VCodecQueryGV4Config("video.format", 3, &first, &second, &status), 0);
    EXPECT_EQ(first, 0xAABBCCDDu);
    EXPECT_EQ(second, 17u);
    EXPECT_EQ(status, 0u);
}

TEST_F(CodecTest, Gv4SetupSwapsItsBigEndianWords)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS params;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&params);
    for (std::size_t i = 0; i < sizeof params; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(toolbox.SetupGV4Codec(&params), 0);

    // Golden image: the words the codec reads big-endian, byte-reversed;
    // everything else as the PC holds it.
    std::vector<std::uint8_t> golden(199);
    for (std::size_t i = 0; i < 199; ++i)
        golden[i] = static_cast<std::uint8_t>(i);
    std::set<std::size_t> swapped = {0, 4, 8, 12, 16, 20, 24, 28, 106, 110, 114, 119, 123, 191, 195};
    for (std::size_t at = 35; at < 83; at += 4)
        swapped.insert(at);
    for (std::size_t at : swapped)
        std::reverse(golden.begin() + static_cast<std::ptrdiff_t>(at), golden.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    EXPECT_EQ(sim->SetupImage(91), golden);
    // Spot checks against the table: byte 32 stays, the words from 127 stay.
    EXPECT_EQ(golden[32], 32);
    EXPECT_EQ(golden[127], 127);
    EXPECT_EQ(golden[35], 38);

    UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS gv3{};
    std::uint32_t first = 0x11223344;
    std::memcpy(&gv3, &first, 4);
    EXPECT_EQ(toolbox.SetupGV3Codec(&gv3), 0);
    const auto gv3Image = sim->SetupImage(90);
    ASSERT_EQ(gv3Image.size(), 112u);
    EXPECT_EQ(gv3Image[0], 0x11);
    EXPECT_EQ(gv3Image[3], 0x44);
}

TEST_F(CodecTest, ModuleInformation)
{
    std::vector<Sim::MicrocodeToolbox::CodecModule> modules(3);
    modules[2].version[0] = 9;
    sim->SetModules(modules);
    std::vector<std::uint8_t> nand(132);
    for (std::size_t i = 0; i < nand.size(); ++i)
        nand[i] = static_cast<std::uint8_t>(i + 1);
    sim->SetNandData(nand);
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);

    UCODE_API_VCODEC_GET_MODULES_INFOS_COMMAND_PARAMS infos{};
    EXPECT_EQ(toolbox.GetVideoCodecModulesInfos(&infos), 0);
    EXPECT_EQ(infos.moduleCount, 3u);

    SYSTEM_GET_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(toolbox.GetVideoCodecuCodeVersion(2, &version), 0);
    EXPECT_EQ(version.f0, 9);
    EXPECT_EQ(version.f4, 5);
    EXPECT_EQ(version.f5, 0);

    // The microcode says it holds 132 bytes: a read copies what the record
    // has room for, no more.
    UCODE_API_VCODEC_NAND_OPERATION_COMMAND_PARAMS op{};
    op.operation = 1;
    EXPECT_EQ(toolbox.VideoCodecNANDOperations(&op), 0);
    EXPECT_EQ(op.data[0], 1);
    EXPECT_EQ(op.data[127], 128);
    op = {};
    op.operation = 2;
    EXPECT_EQ(toolbox.VideoCodecNANDOperations(&op), 0);
    EXPECT_EQ(op.readCount, 0x04030201u);
    EXPECT_EQ(op.data[127], 132);

    UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS vp4z{};
    EXPECT_EQ(toolbox.VP4ZRetrieveHardwareInfos(vp4z), 0);
    UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS calibration{};
    std::memset(&calibration, 0, sizeof calibration);
    reinterpret_cast<std::uint8_t*>(&calibration)[0] = 5;
    EXPECT_EQ(toolbox.GV4GetCalibrationInfos(calibration), 0);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&calibration)[1], 6);
    EXPECT_EQ(toolbox.LocateVideoModules(), 0);
    EXPECT_EQ(toolbox.StartGV4Codecs(), 0);
}

} // namespace

}  // namespace BrzToolBoxCodecTestsCases
}  // namespace
