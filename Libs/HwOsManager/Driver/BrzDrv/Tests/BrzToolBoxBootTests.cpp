// Boot downloads through the mailbox against the simulated bootstrap.
#include "ToolboxFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxBootTestsCases {

namespace {

using namespace MicrocodeTest;

using BootTest = MicrocodeTest::ToolboxFixture;



// Puts a 128-byte header before the payload: eight bytes of tag text, the rest zero. The downloads
// strip such a header, while a file without the tag is sent from its first byte.
Bytes Tagged(const Bytes& payload)
{
    Bytes file(128, 0);
    std::memcpy(file.data(), "QRV TAG ", 8);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}


// Sets the simulated board to its bootstrap before starting it, so that downloads are answered
// from the first command on.
class BootFixture : public BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        sim->SetPersonality(Sim::MicrocodeToolbox::Personality::Bootstrap);
        board.Start();
    }
};

TEST_F(BootFixture, FpgaImagesArriveWithTheClosingPacket)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // A file that is only a header: no data packet, the closing one alone.
    WriteFile(root + "/head.rbf", Tagged({}));
    // Cleared before each recorded download, since the list is compared whole.
    g_progress.clear();
    EXPECT_EQ(toolbox.DownloadBrzxFPGA((root + "/head.rbf").c_str(), &Record), 0);
    // Nothing but the closing packet of 512 zero bytes arrives, and the progress total is 0.
    EXPECT_EQ(sim->FpgaImage(0), Bytes(512, 0));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> headOnly = {{0, 100}, {0, 0}};
    EXPECT_EQ(g_progress, headOnly);

    const Bytes image = Pattern(1300);
    WriteFile(root + "/main.rbf", image);
    g_progress.clear();
    EXPECT_EQ(toolbox.DownloadKJ3FPGA((root + "/main.rbf").c_str(), &Record), 0);
    // 1300 bytes travel as 512, 512 and 276. The short packet is not padded; the zeros expected
    // behind it are the closing packet.
    Bytes expected = image;
    expected.insert(expected.end(), 512, 0);
    EXPECT_EQ(sim->FpgaImage(0), expected);
    EXPECT_EQ(sim->FpgaImageSizes().back(), 1300u);
    // The total is 1300 / 512 rounded down to 2, so the third packet is reported as 3 of 2. A
    // callback must cope with a count above the total.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> series = {{0, 100}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};
    EXPECT_EQ(g_progress, series);

    // This image goes to the second FPGA, index 1, and a null callback is accepted.
    EXPECT_EQ(toolbox.DownloadKJ3CDLFPGA((root + "/main.rbf").c_str(), nullptr), 0);
    EXPECT_EQ(sim->FpgaImage(1), expected);
}

TEST_F(BootFixture, FilesThatCannotBeOpenedFail)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const std::string missing = root + "/missing.rbf";
    EXPECT_EQ(toolbox.DownloadBrzxFPGA(missing.c_str(), nullptr), -1);
    EXPECT_EQ(toolbox.DownloadKJ3FPGA(missing.c_str(), nullptr), -1);
    EXPECT_EQ(toolbox.DownloadKJ3CDLFPGA(missing.c_str(), nullptr), -1);
    EXPECT_EQ(toolbox.DownloadUCode(missing.c_str(), nullptr), -1);
    EXPECT_EQ(toolbox.DownloadKJ4CDLFPGA(missing.c_str(), nullptr), -1);
    // The update package reports a file it cannot open as -2, where the other downloads give -1.
    EXPECT_EQ(toolbox.UCodeDownloadUpdatePackage(missing.c_str(), nullptr), -2);
    // The file is opened before anything is posted, so a missing one leaves the board untouched.
    EXPECT_TRUE(board.PostedCommands().empty());
}

TEST_F(BootFixture, MicrocodeImageAndItsStart)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_2);
    const Bytes payload = Pattern(1100, 3);
    WriteFile(root + "/ucode.bin", Tagged(payload));
    g_progress.clear();
    EXPECT_EQ(toolbox.DownloadUCode((root + "/ucode.bin").c_str(), &Record), 0);
    EXPECT_EQ(sim->MicrocodeImage(), payload);
    // The total counts the header's bytes: 1228 / 512.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> series = {{0, 100}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};
    EXPECT_EQ(g_progress, series);
    // Downloading does not start the image; that takes the separate call below.
    EXPECT_EQ(sim->GetPersonality(), Sim::MicrocodeToolbox::Personality::Bootstrap);

    struct Row {
        int useDownloaded;
        int mode;
    } rows[] = {{0, 0x81}, {1, 0}};
    for (const Row& row : rows) {
        // A start switches the simulator to Running, so it is put back to the bootstrap before
        // each one.
        sim->SetPersonality(Sim::MicrocodeToolbox::Personality::Bootstrap);
        EXPECT_EQ(toolbox.StartOnBoardUCode(row.useDownloaded), 0);
        EXPECT_EQ(sim->StartMode(), row.mode);
        EXPECT_EQ(sim->GetPersonality(), Sim::MicrocodeToolbox::Personality::Running);
    }
    sim->SetPersonality(Sim::MicrocodeToolbox::Personality::Bootstrap);
    EXPECT_EQ(toolbox.ExecuteBrzUCode(0), 0);
    EXPECT_EQ(sim->StartMode(), 0x81);
    // The same argument gives another start mode on another board type: 0x81 on type 2 and 0 on
    // type 1.
    CBrzToolBox older(SYS_CTL_BOARD_TYPE_1);
    sim->SetPersonality(Sim::MicrocodeToolbox::Personality::Bootstrap);
    EXPECT_EQ(older.ExecuteBrzUCode(0), 0);
    EXPECT_EQ(sim->StartMode(), 0);
}

TEST_F(BootFixture, RefusedPacketStopsTheDownload)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    WriteFile(root + "/ucode.bin", Pattern(2000));
    // Packets count from 1: refusing the second with status 5 leaves the first 512 bytes stored,
    // and the download returns that status.
    sim->RefusePacket(2, 5);
    EXPECT_EQ(toolbox.DownloadUCode((root + "/ucode.bin").c_str(), nullptr), 5);
    EXPECT_EQ(sim->MicrocodeImage().size(), 512u);
    sim->RefusePacket(1, 7);
    EXPECT_EQ(toolbox.DownloadKJ3FPGA((root + "/ucode.bin").c_str(), nullptr), 7);
    sim->RefusePacket(0, 0);
}

TEST_F(BootFixture, UpdatePackageInChunksOf128)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    toolbox.SetUCodeInterface(1, 0); // always zone 0
    const Bytes payload = Pattern(300, 9);
    WriteFile(root + "/update.pkg", Tagged(payload));
    g_progress.clear();
    EXPECT_EQ(toolbox.UCodeDownloadUpdatePackage((root + "/update.pkg").c_str(), &Record), 0);
    EXPECT_EQ(sim->UpdatePackage(), payload);
    // Progress is in payload bytes here, not packets, and the header is not counted: 128, 256,
    // then the last 44 bytes make 300.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> series = {{128, 300}, {256, 300}, {300, 300}};
    EXPECT_EQ(g_progress, series);
    for (auto& [zone, command] : board.PostedCommands())
        EXPECT_EQ(zone, 0u);

    // A refusal of command 162 comes back as -3; unlike in the other downloads, the board's status
    // 2 is not passed on.
    board.SetCommandHandler(162, [](std::size_t, const std::vector<std::uint8_t>&) {
        Sim::Board::Reply reply;
        reply.status = 2;
        return reply;
    });
    EXPECT_EQ(toolbox.UCodeDownloadUpdatePackage((root + "/update.pkg").c_str(), nullptr), -3);
}

TEST_F(BootFixture, BootParameters)
{
    UCODE_BOOT_PARAMS params{};
    // Alternating signs, 1000, -2000, 3000 and so on, show that negative words survive both as
    // text and as raw bytes.
    for (int i = 0; i < 12; ++i)
        params.words[i] = (i % 2 == 0 ? 1 : -1) * (i + 1) * 1000;
    // The parameters are first written to a local file in this folder, so it must exist; the file
    // is gone again after the transfer.
    std::filesystem::create_directories(root + "/tmp");
    sim->SetPersonality(Sim::MicrocodeToolbox::Personality::Running);
    CBrzToolBox codecBoard(SYS_CTL_BOARD_TYPE_3);
    EXPECT_EQ(codecBoard.BootParametersWrite(&params), 0);
    Sim::MicrocodeToolbox::StoredFile stored;
    ASSERT_TRUE(sim->BoardFile(25, "/tmp/ucode_boot_params.txt", stored));
    EXPECT_EQ(std::string(stored.bytes.begin(), stored.bytes.end()),
              "1000 -2000 3000 -4000 5000 -6000 7000 -8000 9000 -10000 11000 -12000");
    EXPECT_TRUE(std::filesystem::is_empty(root + "/tmp"));

    // Older boards take the words on the local bus.
    CBrzToolBox older(SYS_CTL_BOARD_TYPE_0);
    // On this board type null parameters are accepted and reported as 0.
    EXPECT_EQ(older.BootParametersWrite(nullptr), 0);
    EXPECT_EQ(older.BootParametersWrite(&params), 0);
    // Bits 8-15 of the address arrive as the zone-0 flag byte (see the frame's tests).
    EXPECT_EQ(sim->PeekMemory(0x80200100 + 4, 4), (Bytes{0x30, 0xF8, 0xFF, 0xFF}));

    CBrzToolBox unknown(SYS_CTL_BOARD_TYPE_UNKNOWN);
    // An unknown board type also returns 0 but posts nothing, so a 0 does not prove that the
    // parameters were sent.
    const std::size_t posted = board.PostedCommands().size();
    EXPECT_EQ(unknown.BootParametersWrite(&params), 0);
    EXPECT_EQ(board.PostedCommands().size(), posted);

    // No temporary folder: nothing can be written, and the failure says so.
    std::filesystem::remove_all(root + "/tmp");
    EXPECT_EQ(codecBoard.BootParametersWrite(&params), 1);
}

TEST_F(BootFixture, ControllerBoardCdlFpga)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_KJ4);
    const Bytes payload = Pattern(700, 4);
    WriteFile(root + "/cdl.rbf", Tagged(payload));
    sim->SetCdlImageSize(700);
    g_progress.clear();
    EXPECT_EQ(toolbox.DownloadKJ4CDLFPGA((root + "/cdl.rbf").c_str(), &Record), 0);
    EXPECT_EQ(sim->CdlBytes(), payload);
    // One report per byte and one more: 701 entries for 700 bytes.
    ASSERT_EQ(g_progress.size(), 701u);
    EXPECT_EQ(g_progress.back(), std::make_pair(700u, 700u));

    // The bytes sent are the same; the simulated FPGA now expects 100 more, and the download fails
    // with -1.
    sim->SetCdlImageSize(800); // the FPGA wants more than it got
    EXPECT_EQ(toolbox.DownloadKJ4CDLFPGA((root + "/cdl.rbf").c_str(), nullptr), -1);
}

} // namespace

}  // namespace BrzToolBoxBootTestsCases
}  // namespace
