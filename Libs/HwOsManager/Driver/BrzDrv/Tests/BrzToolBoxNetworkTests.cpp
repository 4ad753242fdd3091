// Network downloads to the board's file server and the server file commands,
// against the simulated file server on its loopback board address.
#include "ToolboxFixture.h"

#include <QRV/Communication/FileXfer.h>
#include <Sim/PeerBoards/FileServerBoard.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxNetworkTestsCases {

namespace {

using namespace MicrocodeTest;





// Reads four bytes, highest first: 01 02 03 04 gives 0x01020304. The caller must make sure that at
// + 3 lies inside the buffer, since the index is not checked. The cast on the first byte keeps a
// value of 0x80 or more from being shifted into the sign bit of an int.
std::uint32_t Be32(const Bytes& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// The file server of the board on a loopback network of this process's own,
// with the real port.
class NetworkTest : public MicrocodeTest::ToolboxFixture {
protected:
    void SetUp() override
    {
        ToolboxFixture::SetUp();
        const unsigned pid = static_cast<unsigned>(getpid());
        // Octets 200 to 249 and 1 to 250, derived from the process id: 12345 gives 127.245.247.
        net = "127." + std::to_string(200 + pid % 50) + "." + std::to_string(1 + (pid / 50) % 250);
        ::setenv("QRV_BOARD_NET", net.c_str(), 1);
        server = std::make_unique<Sim::PeerBoards::FileServerBoard>("tcp://169.254.0.6:60000");
        // A fatal failure here ends the set-up, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(server->Port(), 60000);
        sim->AttachFileServer(server.get());
        board.Start();
    }
    void TearDown() override
    {
        // The simulation holds a plain pointer to the file server, so it is detached before the
        // server is destroyed.
        sim->AttachFileServer(nullptr);
        server.reset();
        ::unsetenv("QRV_BOARD_NET");
        ToolboxFixture::TearDown();
    }
    // Returns the whole debug log written so far, or an empty string if there is none yet.
    std::string DebugLogText()
    {
        std::ifstream in(root + "/mnt/APPS/data/log/brzdrv.log");
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string net;
    std::unique_ptr<Sim::PeerBoards::FileServerBoard> server;
};

// 600000 bytes are two writes of 262144 and a rest of 75712. Progress reports the running sum
// after each write, against the full size.
TEST_F(NetworkTest, LargeFileGoesInQuarterMegabyteWrites)
{
    const Bytes payload = Pattern(600000);
    WriteFile(root + "/dsp.bin", payload);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // The record of progress calls is global, so entries from earlier calls are cleared first.
    g_progress.clear();
    EXPECT_EQ(toolbox.ADspDownloadCode((root + "/dsp.bin").c_str(), &Record), 0);
    EXPECT_EQ(server->Get(18), payload);
    EXPECT_EQ(server->Closed(18), 1u);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> series = {
        {262144, 600000}, {524288, 600000}, {600000, 600000}};
    EXPECT_EQ(g_progress, series);
}

// The file is a 128-byte header starting with the tag, followed by 1000 bytes of payload. Only the
// payload may reach the server, and the sizes in the context must count 1000, not 1128.
TEST_F(NetworkTest, ContextRecordIsBigEndianWithoutTheHeader)
{
    Bytes file(128, 0);
    std::memcpy(file.data(), "QRV TAG ", 8);
    const Bytes payload = Pattern(1000, 5);
    file.insert(file.end(), payload.begin(), payload.end());
    WriteFile(root + "/gv4.bin", file);
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // Starts at 99 so that the zero checked below must have been written by the call.
    std::uint32_t status = 99;
    EXPECT_EQ(toolbox.VCodecDownloadGV4Fpga((root + "/gv4.bin").c_str(), 0x01020304, "gv4_top.rbf", nullptr, &status),
              0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(server->Get(9), payload);
    const Bytes context = server->LastContext();
    // The fixed offsets below rely on this length, so a wrong one ends the test.
    ASSERT_EQ(context.size(), 165u);
    EXPECT_EQ(Be32(context, 0), 9u);
    EXPECT_EQ(Be32(context, 4), 0u);
    EXPECT_EQ(Be32(context, 8), 1000u);
    EXPECT_EQ(Be32(context, 12), 1u);
    EXPECT_TRUE(std::all_of(context.begin() + 16, context.begin() + 28, [](std::uint8_t b) { return b == 0; }));
    // Building the string from a pointer stops at the first zero byte, so this also needs the name
    // to be terminated inside its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(context.data() + 28)), "gv4_top.rbf");
    // The second argument of the download travels here, and the total size follows it.
    EXPECT_EQ(Be32(context, 156), 0x01020304u);
    EXPECT_EQ(Be32(context, 160), 1000u);
    EXPECT_EQ(context[164], 0);

    // The middle variant of the older codec's FPGA: file id 7, a fixed total.
    WriteFile(root + "/gv3.rbf", Pattern(300));
    EXPECT_EQ(toolbox.VCodecDownloadGV3FpgaM((root + "/gv3.rbf").c_str(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(Be32(server->LastContext(), 0), 7u);
    // The total is a constant of this variant and does not follow the 300 bytes actually sent.
    EXPECT_EQ(Be32(server->LastContext(), 160), 1975737u);
    // This file has no tag, so nothing is cut from its start.
    EXPECT_EQ(server->Get(7), Pattern(300));
}

TEST_F(NetworkTest, RefusedOpenAndMissingFiles)
{
    // File id 12 is made to fail when opened; the log shows it as 0xc. The call returns 9 and
    // hands out the first byte of the last command status, 0x21.
    server->FailWith(12, 1);
    WriteFile(root + "/ucode.bin", Pattern(100));
    sim->SetLastCommandStatus({0x21, 0, 0, 0, 0, 0, 0, 0});
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    std::uint32_t status = 0;
    EXPECT_EQ(toolbox.VCodecDownloadUCode((root + "/ucode.bin").c_str(), 0, nullptr, &status), 9);
    EXPECT_EQ(status, 0x21u);
    EXPECT_NE(DebugLogText().find("GenericIpFileDownload: failed to open file id 0xc"), std::string::npos);
    // The return code tells the cases apart: 9 for a refused open and 8 for a local file that is
    // missing.
    EXPECT_EQ(toolbox.VCodecDownloadUCode((root + "/none.bin").c_str(), 0, nullptr, &status), 8);
    EXPECT_EQ(toolbox.ADspDownloadSweepTables((root + "/none.bin").c_str(), nullptr), 1);
    // Without a file the download already fails at the tag, before a transfer can start.
    EXPECT_EQ(toolbox.GenericIpFileDownload(nullptr, 19, 0, 0, nullptr, nullptr, 10000), 2);
    EXPECT_NE(DebugLogText().find("failed to skip qrv tag"), std::string::npos);
}

TEST_F(NetworkTest, ServerFilesAreSentOnce)
{
    WriteFile(root + "/clip.mxf", Pattern(5000, 3));
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    sim->AddServerFile("already.mxf");
    g_progress.clear();
    EXPECT_EQ(toolbox.ServerFileUpload((root + "/clip.mxf").c_str(), "already.mxf", &Record), 0);
    // Nothing was sent for a name the server already has, yet the call succeeds and progress still
    // runs to 100.
    EXPECT_EQ(server->Closed(22), 0u);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> bracket = {{0, 100}, {0, 100}, {100, 100}};
    EXPECT_EQ(g_progress, bracket); // the path form reports its own start too

    EXPECT_EQ(toolbox.ServerFileUpload((root + "/clip.mxf").c_str(), "clip.mxf", nullptr), 0);
    EXPECT_EQ(server->Closed(22), 1u);
    EXPECT_EQ(server->Get(22), Pattern(5000, 3));
    // The total in the context is the fixed 0x800000, not the 5000 bytes of the clip.
    EXPECT_EQ(Be32(server->LastContext(), 160), 0x800000u);
    // Now the server holds it.
    int present = 0;
    EXPECT_EQ(toolbox.ServerFileCheckPresence("clip.mxf", &present), 0);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(toolbox.ServerFileUpload((root + "/clip.mxf").c_str(), "clip.mxf", nullptr), 0);
    // The count stays at 1, so the second upload of the same name was answered by the presence
    // check alone.
    EXPECT_EQ(server->Closed(22), 1u);
    EXPECT_EQ(toolbox.ServerFileCheckPresence(nullptr, &present), 1);
}

TEST_F(NetworkTest, ServerFilesGroup)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    char a[] = "a.mxf", b[] = "b.wav";
    char* names[] = {a, b, a, b};
    // Taken before the refused calls, to prove that a count of 0, a count of 4 and a missing list
    // are turned down without posting a command.
    const std::size_t posted = board.PostedCommands().size();
    EXPECT_EQ(toolbox.ServerFilesGroup(names, 0, "group"), 1);
    EXPECT_EQ(toolbox.ServerFilesGroup(names, 4, "group"), 1);
    EXPECT_EQ(toolbox.ServerFilesGroup(nullptr, 2, "group"), 1);
    EXPECT_EQ(board.PostedCommands().size(), posted);
    EXPECT_EQ(toolbox.ServerFilesGroup(names, 2, "group"), 0);
    ASSERT_EQ(sim->Groups().size(), 1u);
    EXPECT_EQ(sim->Groups()[0].first, (std::vector<std::string>{"a.mxf", "b.wav"}));
    EXPECT_EQ(sim->Groups()[0].second, "group");
}

TEST_F(NetworkTest, RequestsFromTheBoardAreRefused)
{
    auto& logServer = CSysLogServer::GetInstance();
    const unsigned char threshold = logServer.GetThreshold(65);
    logServer.SetThreshold(65, 3);
    // Empties the log first, so that the count of lines below covers only the two requests.
    MicrocodeTest::DrainLog();
    QRV::Communication::FileXfer::FileInfo info;
    info.fileId = 28;
    info.fileSize = 1234;
    EXPECT_EQ(CBrzToolBox::S_IpServerListener(info), 13u);
    info.fileId = 29;
    // Id 29 gets the same refusal, but the single line expected below belongs to id 28.
    EXPECT_EQ(CBrzToolBox::S_IpServerListener(info), 13u);
    const auto lines = MicrocodeTest::DrainLog();
    // The log server is shared by the whole process, so its threshold is put back before the fatal
    // check, which could otherwise leave the test with the changed value.
    logServer.SetThreshold(65, threshold);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, 65u);
    EXPECT_NE(lines[0].second.find("File Id 28 Additional infos 1234"), std::string::npos);
}

} // namespace

}  // namespace BrzToolBoxNetworkTestsCases
}  // namespace
