// The toolbox's system, switch, storage, monitor and gigabit board services
// against the simulated microcode.
#include "ToolboxFixture.h"

#include <ZgnCmdDownloadFtp.h>
#include <ZgnCmdReboot.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxSystemTestsCases {

namespace {

using namespace MicrocodeTest;

using SystemTest = MicrocodeTest::ToolboxFixture;


// The text has to supply all seven numbers. With two or six of them the outputs are all zero, not
// partly filled, and the call still returns 0.
TEST_F(SystemTest, SystemVersionTextParsesIntoSevenNumbers)
{
    struct Row {
        const char* text;
        std::uint32_t values[7];
    } rows[] = {
        {"2.1.0.15 12/3/2020", {2, 1, 0, 15, 12, 3, 2020}},
        {"2.1", {0, 0, 0, 0, 0, 0, 0}},
        {"4.5.6.7 1/2", {0, 0, 0, 0, 0, 0, 0}},
    };
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    toolbox.SetUCodeInterface(2, 0); // the 162 family always goes to zone 0
    for (const Row& row : rows) {
        sim->SetQuerySystemVersionText(row.text);
        std::uint32_t v[7];
        // The 99 makes sure that the zeros in the incomplete rows were really written.
        std::fill(std::begin(v), std::end(v), 99u);
        EXPECT_EQ(toolbox.UCodeQuerySystemVersion(v[0], v[1], v[2], v[3], v[4], v[5], v[6]), 0) << row.text;
        EXPECT_TRUE(std::equal(std::begin(v), std::end(v), std::begin(row.values))) << row.text;
        // The command goes out at offset 0 even though interface 2 was selected above.
        EXPECT_EQ(board.PostedCommands().back().first, 0u);
    }
}

TEST_F(SystemTest, VersionsRamSizeAndInitStatus)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    std::uint32_t total = 0;
    EXPECT_EQ(toolbox.GetBrzRamSize(&total), 0);
    EXPECT_EQ(total, 128u);
    // A missing output pointer is accepted and still counts as success.
    EXPECT_EQ(toolbox.GetBrzRamSize(nullptr), 0);

    // The values are laid out lowest byte first as 01 02 03 04 05 06, so f0 is 1 and f5, the high
    // byte of 0x0605, is 6.
    sim->SetUcodeVersion(0x04030201, 0x0605);
    SYSTEM_GET_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(toolbox.GetUCodeVersion(&version), 0);
    EXPECT_EQ(version.f0, 1);
    EXPECT_EQ(version.f5, 6);

    std::uint32_t blocks = 7;
    EXPECT_EQ(toolbox.GetMaxBlocksManaged(blocks), 0);
    EXPECT_EQ(blocks, 0x1000u);

    // The running microcode answers 160 from byte 4.
    std::vector<std::uint8_t> record(168);
    // The bytes run from 2 to 169 without repeating, so a record read from a shifted position
    // cannot pass the comparison.
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i + 2);
    board.SetSystemVersion(record);
    SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS system{};
    EXPECT_EQ(toolbox.GetUCodeSystemVersion(&system), 0);
    EXPECT_EQ(std::memcmp(&system, record.data(), 168), 0);

    // The status is the byte at 0x100, and the detail is the four bytes from 0x104 with the
    // highest first, unlike the version bytes above.
    Window()[0x100] = 3;
    Window()[0x104] = 0x12;
    Window()[0x105] = 0x34;
    Window()[0x106] = 0x56;
    Window()[0x107] = 0x78;
    INIT_STATUS status{};
    std::uint32_t detail = 0;
    toolbox.RetrieveUCodeInitStatus(&status, &detail);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(detail, 0x12345678u);
    // Both outputs are optional; the call only has to return without writing.
    toolbox.RetrieveUCodeInitStatus(nullptr, nullptr);

    EXPECT_EQ(toolbox.UCodeExecuteCustomCommand("tar czf /tmp/logs.tar.gz /var/log", nullptr), 0);
    const std::string longCommand(400, 'c');
    EXPECT_EQ(toolbox.UCodeExecuteCustomCommand(longCommand.c_str(), nullptr), 0);
    const auto commands = sim->CustomCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], "tar czf /tmp/logs.tar.gz /var/log");
    // Of the 400 characters 249 arrive. The command is cut without an error, so a caller cannot
    // tell from the result.
    EXPECT_EQ(commands[1], std::string(249, 'c'));
}

// The time is that of the fixture's clock. A format that never finishes must be given up with 1,
// but not before 60000 ms have passed on it.
TEST_F(SystemTest, FormatPollsTheProgressByteForSixtySeconds)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    sim->SetFormatDuration(-1); // never done
    const std::uint32_t before = clock.now;
    EXPECT_EQ(toolbox.FormatStorage(1, 2, 3, 1), 1);
    // The unsigned difference stays right even if the counter wraps between the two readings.
    EXPECT_GE(clock.now - before, 60000u);

    sim->SetFormatDuration(0);
    EXPECT_EQ(toolbox.FormatStorage(1, 2, 3, 0), 0);
}

TEST_F(SystemTest, StorageLogComesInBlocksWithProgress)
{
    // 1636 bytes are three full blocks of 512 and a last one of 100, which also covers the short
    // block at the end.
    std::vector<std::uint8_t> log(1636);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<std::uint8_t>(i * 3);
    sim->SetStorageLog(log);
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const std::string path = root + "/scsilog.bin";
    g_progress.clear();
    EXPECT_EQ(toolbox.GetStorageLog(path.c_str(), &Record), 0);
    // The total reported is the fixed 0x200000 and not the length of the log, so the progress of a
    // short log ends far below its total.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {512, 0x200000}, {1024, 0x200000}, {1536, 0x200000}, {1636, 0x200000}};
    EXPECT_EQ(g_progress, expected);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(got, log);
    // The cast gives the null pointer the type of the path form of this call. A missing path and a
    // path that cannot be opened both return 1.
    EXPECT_EQ(toolbox.GetStorageLog(static_cast<const char*>(nullptr), nullptr), 1);
    EXPECT_EQ(toolbox.GetStorageLog((root + "/missing/dir/x").c_str(), nullptr), 1);
}

TEST_F(SystemTest, StorageLogLengthBeyondTheWindowEndsTheDownload)
{
    std::vector<std::uint8_t> log(2048, 0x5A);
    sim->SetStorageLog(log);
    board.Start();
    // A block holds at most 512 bytes, so 513 is the smallest length that must be refused; 0xFFFF
    // is the largest 16-bit one.
    for (std::uint32_t bad : {513u, 0xFFFFu}) {
        sim->ScriptStorageLogLengths({512, bad});
        CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
        const std::string path = root + "/scsilog.bin";
        EXPECT_EQ(toolbox.GetStorageLog(path.c_str(), nullptr), 2) << bad;
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        // Opened at its end, the file gives its size as the position: the good first block is kept
        // and nothing of the bad one is written.
        EXPECT_EQ(in.tellg(), 512) << bad;
    }
    std::ifstream debug(root + "/mnt/APPS/data/log/brzdrv.log");
    std::string line;
    std::getline(debug, line);
    // Only the first line of the log is read, and it comes from the first pass of the loop, the
    // one with 513.
    EXPECT_NE(line.find("513"), std::string::npos);
}

TEST_F(SystemTest, SwitchConfigurationSetAndReadBack)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    // One value is set in each of four parts of the structure, some deep inside arrays, so a part
    // that is dropped or shifted shows up when the configuration is read back.
    KJ3P_SWITCH_CONFIG config{};
    config.f0.portCount = 6;
    config.f0.f4[2].maxFrame = 9216;
    config.f52.vlanCount = 2;
    config.f138.aggrMode = 3;
    config.f155.f5[4].igmpQuerier = 1;
    EXPECT_EQ(toolbox.SetSwitchConfiguration(&config), 0);
    // The pair is the window offset the command was posted at and its code. No doorbell goes with
    // a command at 0x2F24.
    EXPECT_EQ(board.PostedCommands().back(), std::make_pair(std::size_t{0x2F24}, std::uint8_t{15}));
    EXPECT_EQ(board.Doorbells(), 0u);
    EXPECT_EQ(sim->SwitchConfig().f0.f4[2].maxFrame, 9216u);

    KJ3P_SWITCH_CONFIG back{};
    // Selector 1 reads at the same offset that the set command used.
    EXPECT_EQ(toolbox.GetSwitchConfiguration(&back, KJ3P_SWITCH_INFO{1}), 0);
    EXPECT_EQ(std::memcmp(&back, &config, sizeof back), 0);
    EXPECT_EQ(board.PostedCommands().back().first, 0x2F24u);

    // Selector 0 reads in zone 0 and rings the doorbell.
    back = {};
    EXPECT_EQ(toolbox.GetSwitchConfiguration(&back, KJ3P_SWITCH_INFO{0}), 0);
    EXPECT_EQ(board.PostedCommands().back().first, 0u);
    // The first doorbell of this test, so the earlier set and read did not ring it.
    EXPECT_EQ(board.Doorbells(), 1u);
    EXPECT_EQ(back.f155.f5[4].igmpQuerier, 1);

    EXPECT_EQ(toolbox.RestoreSwitchDefaultConfiguration(), 0);
    EXPECT_EQ(sim->SwitchConfig().f0.portCount, 0u);

    // Marks the first and the last byte of the 31-byte record, to show that the odd byte behind
    // the words is copied too.
    std::vector<std::uint8_t> versionBytes(31);
    versionBytes[0] = 0x44;
    versionBytes[30] = 0x99;
    sim->SetSwitchVersion(versionBytes);
    SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(toolbox.GetSwitchVersion(&version), 0);
    EXPECT_EQ(version.words[0], 0x44u);
    EXPECT_EQ(version.f30, 0x99);
}

TEST_F(SystemTest, MonitorsInZoneTwo)
{
    // A few scattered fields are marked, and the comparison of the whole structure then proves
    // that the others stayed zero.
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS temperatures{};
    temperatures.kjxBoardTemp = 41;
    temperatures.qb10xModuleTemp[7] = 55;
    temperatures.storageTemp = 30;
    sim->SetTemperatures(temperatures);
    HARDWARE_MAC_ADDRESS_COMMAND_PARAMS macs{};
    macs.f24[5] = 0xAB;
    sim->SetMacAddresses(macs);
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS read{};
    EXPECT_EQ(toolbox.ReadTemperatures(&read), 0);
    EXPECT_EQ(std::memcmp(&read, &temperatures, sizeof read), 0);
    HARDWARE_MAC_ADDRESS_COMMAND_PARAMS readMacs{};
    EXPECT_EQ(toolbox.GetMacAddresses(&readMacs), 0);
    EXPECT_EQ(readMacs.f24[5], 0xAB);
    // Both reads belong to the monitor commands, which are posted at their own offset, 0x3024.
    EXPECT_EQ(board.PostedCommands().back().first, 0x3024u);
}

TEST_F(SystemTest, GigabitBoardPresenceAndMemory)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_TRUE(toolbox.GbeBoardIsPresent());
    const std::uint8_t data[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(toolbox.GbeWrite(0x1234, data, 5, 0), 0);
    // Looks straight into the simulated memory, so a write and a read that are wrong in the same
    // way cannot hide each other.
    EXPECT_EQ(sim->GigabitMemory(0, 0x1234, 5), std::vector<std::uint8_t>(data, data + 5));
    std::uint8_t back[5] = {};
    EXPECT_EQ(toolbox.GbeRead(0x1234, back, 5, 0), 0);
    EXPECT_EQ(std::memcmp(back, data, 5), 0);
    EXPECT_EQ(toolbox.GbeGetPciWidth(1), 4u);
    EXPECT_EQ(toolbox.GbeTestPciIrq(1), 1);
    EXPECT_EQ(toolbox.GbeGetInterfaceType(), 2);
    // This length must be refused before any copying, because the buffer holds only five bytes.
    EXPECT_EQ(toolbox.GbeRead(0, back, 1537, 0), -2);

    // With the board gone the answers differ by call: the width becomes 0, while the interface
    // type becomes -1.
    sim->SetGigabitPresent(false);
    EXPECT_FALSE(toolbox.GbeBoardIsPresent());
    EXPECT_EQ(toolbox.GbeGetPciWidth(1), 0u);
    EXPECT_EQ(toolbox.GbeGetInterfaceType(), -1);
}

TEST_F(SystemTest, CoprocessorExchanges)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    EXPECT_FALSE(toolbox.ZgnSendCommand(nullptr, nullptr, 100));

    CZgnCmdReboot reboot;
    EXPECT_TRUE(toolbox.ZgnSendCommand(&reboot, nullptr, 100));
    // A finished exchange updates the command object itself, so its state is checked besides the
    // return value.
    EXPECT_TRUE(reboot.IsDone());
    EXPECT_EQ(reboot.GetStatus(), 0u);

    // A silent co-processor: the exchange ends at the time-out.
    sim->SetCoprocessorSilent(true);
    CZgnCmdReboot silent;
    const std::uint32_t before = clock.now;
    EXPECT_FALSE(toolbox.ZgnSendCommand(&silent, nullptr, 50));
    // The wait must not be cut short: at least the 50 ms asked for have to pass on the fixture's
    // clock.
    EXPECT_GE(clock.now - before, 50u);
    sim->SetCoprocessorSilent(false);

    // An FTP download that moves on at every look outlives a short time-out
    // while its progress is followed, and finishes.
    sim->SetFtpSteps(150);
    CZgnCmdDownloadFtp ftp;
    g_progress.clear();
    EXPECT_TRUE(toolbox.ZgnSendCommand(&ftp, &Record, 20));
    EXPECT_GE(g_progress.size(), 100u);
    EXPECT_EQ(g_progress.back(), std::make_pair(100u, 100u));

    // Without a callback the time is not restarted.
    CZgnCmdDownloadFtp unwatched;
    // The same 150 steps now run against a single span of 20 ms, so the exchange has to fail.
    EXPECT_FALSE(toolbox.ZgnSendCommand(&unwatched, nullptr, 20));
}

TEST_F(SystemTest, StorageCommands)
{
    board.Start();
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    RAID_FORMAT_COMMAND_PARAMS format{};
    EXPECT_EQ(toolbox.ReadConfigFile(format), 0);
    EXPECT_EQ(format.f0, 1u);
    RAID_GET_VERSION_COMMAND_PARAMS version{};
    EXPECT_EQ(toolbox.GetStorageVersion(&version), 0);
    EXPECT_EQ(version.f8, 3);
    EXPECT_EQ(version.f12, 0x34);
    EXPECT_EQ(version.f14, 0x56);
    EXPECT_EQ(toolbox.GetStorageVersion(nullptr), 1);
    EXPECT_EQ(toolbox.ResetStorage(), 0);
    // The reset ends with a pause of two seconds, recorded by the fixture's clock and not really
    // waited for.
    EXPECT_EQ(clock.sleeps.back(), 2000u);
    EXPECT_EQ(toolbox.FlashStrvFirmware(0x0102030405060708ull, 1), 0);
    // The command's arguments are read back from the window: the flag at byte 6 and the 64-bit
    // value from byte 8, lowest byte first, hence 0x08.
    EXPECT_EQ(Window()[6], 1);
    EXPECT_EQ(Window()[8], 0x08);
    // The result is a pointer into the mapped window and not a copy, so it is usable only as long
    // as the window is.
    EXPECT_EQ(toolbox.GetStorageInfoPtr(), toolbox.Window() + 0x2D24);
}

} // namespace

}  // namespace BrzToolBoxSystemTestsCases
}  // namespace
