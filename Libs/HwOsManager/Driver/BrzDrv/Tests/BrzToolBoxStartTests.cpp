// A whole board start on the simulated board, and the version record that
// the toolbox and the driver front end both read.
#include "ToolboxFixture.h"

#include <BrzDriverApi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxStartTestsCases {

namespace {

using namespace MicrocodeTest;

using StartTest = MicrocodeTest::ToolboxFixture;



TEST_F(StartTest, WholeBoardStart)
{
    // At power-on the board runs its bootstrap.
    sim->SetPersonality(Sim::MicrocodeToolbox::Personality::Bootstrap);
    sim->SetBoardIdentity(0xC8, 0x2A, 0x05);
    sim->SetBootDelayMs(20);
    board.Start();
    std::filesystem::create_directories(root + "/tmp");
    const Bytes fpga = Pattern(2000, 1), microcode = Pattern(3000, 2);
    WriteFile(root + "/main.rbf", fpga);
    WriteFile(root + "/ucode.bin", microcode);

    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    ASSERT_EQ(toolbox.BoardWakeUp(3), 0);
    EXPECT_EQ(toolbox.GetBoardType(), SYS_CTL_BOARD_TYPE_3);
    SYSTEM_GET_VERSION_COMMAND_PARAMS bootloader{};
    EXPECT_EQ(toolbox.GetUCodeBootloaderVersion(&bootloader), 0);
    EXPECT_EQ(toolbox.DownloadKJ3FPGA((root + "/main.rbf").c_str(), nullptr), 0);
    EXPECT_EQ(toolbox.DownloadUCode((root + "/ucode.bin").c_str(), nullptr), 0);
    UCODE_BOOT_PARAMS params{};
    params.words[0] = 7;
    EXPECT_EQ(toolbox.BootParametersWrite(&params), 0);
    EXPECT_EQ(sim->GetPersonality(), Sim::MicrocodeToolbox::Personality::Bootstrap);
    EXPECT_EQ(toolbox.ExecuteBrzUCode(1), 0);
    EXPECT_EQ(sim->GetPersonality(), Sim::MicrocodeToolbox::Personality::Running);

    Bytes expectedFpga = fpga;
    expectedFpga.insert(expectedFpga.end(), 512, 0);
    EXPECT_EQ(sim->FpgaImage(0), expectedFpga);
    EXPECT_EQ(sim->MicrocodeImage(), microcode);
    EXPECT_EQ(sim->StartMode(), 0);

    // The running microcode answers from byte 4.
    sim->SetUcodeVersion(0x0A0B0C0D, 0x0E0F);
    SYSTEM_GET_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(toolbox.GetUCodeVersion(&version), 0);
    EXPECT_EQ(version.f0, 0x0D);
    EXPECT_EQ(version.f5, 0x0E);
    SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS system{};
    EXPECT_EQ(toolbox.GetUCodeSystemVersion(&system), 0);
    EXPECT_EQ(system.f0, 1u);
}

TEST_F(StartTest, VersionRecordAgreesWithTheDriverFrontEnd)
{
    Qrv::Device::InstallClock(nullptr);
    board.Start();
    std::vector<std::uint8_t> record(168);
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 5 + 3);
    board.SetSystemVersion(record);
    Window()[3] = 0x5A; // what a record read from byte 2 would start with

    SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS fromToolbox{}, fromDriver{};
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    ASSERT_EQ(toolbox.GetUCodeSystemVersion(&fromToolbox), 0);
    BrzDriverApi* brz = BrzDriverApi::S_GetInstance();
    ASSERT_NE(brz, nullptr);
    ASSERT_EQ(brz->GetuCodeVersion(&fromDriver), 0);
    EXPECT_EQ(std::memcmp(&fromToolbox, record.data(), 168), 0);
    EXPECT_EQ(std::memcmp(&fromDriver, &fromToolbox, 168), 0);
    board.Stop();
    BrzDriverApi::S_ReleaseInstance(false);
}

} // namespace

}  // namespace BrzToolBoxStartTestsCases
}  // namespace
