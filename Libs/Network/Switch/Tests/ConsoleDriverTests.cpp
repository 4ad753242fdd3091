// The VSC console driver against the switch console stand-in on the
// simulated switch bus: detection, the bootloader entry, answers, the text
// helpers, the byte channel's register use and the switch log file.
#include "DeviceFixture.h"

#include <Sim/SwitchConsole.h>
#include <Switch/SwitchLog.h>
#include <Switch/VscSwitch.h>
#include <Switch/VscSwitchConfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConsoleDriverTestsCases {

namespace {

using namespace Qrv::HwOsManager;
using QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4SwitchComChannel;
using Image = Sim::SwitchConsole::Image;

// Attaches the simulated console to the fixture's board. GoogleTest builds a new object for each
// test, so faults, images and recorded commands do not carry over.
class ConsoleTest : public DeviceTest::BoardFixture {
protected:
    Sim::SwitchConsole console{board};
};

TEST_F(ConsoleTest, DetectionFindsWhatRunsOnTheSwitch)
{
    // One row per state of the switch: what the console is set to, then what the driver must
    // report and how often it may reset the switch.
    struct Case {
        const char* name;
        Image image;
        bool silent;
        Sim::SwitchConsole::BootloaderKind kind;
        bool detected, managed, bootloader, own;
        std::vector<std::uint32_t> version; // major minor patch fourth day month year
        unsigned resets;
    };
    using Kind = Sim::SwitchConsole::BootloaderKind;
    // A running application is recognised without a reset, and a switch in its bootloader costs
    // one. A silent switch costs three, and the driver still reports it as managed.
    const Case cases[] = {
        {"managed", Image::Managed, false, Kind::Vendor, true, true, false, false, {4, 2, 7, 0, 15, 11, 2019}, 0},
        {"unmanaged", Image::Unmanaged, false, Kind::Vendor, true, false, false, false, {1, 0, 3, 0, 2, 3, 2018}, 0},
        {"vendor bootloader", Image::Bootloader, false, Kind::Vendor, true, true, true, false, {3, 8, 0, 0, 16, 12, 2014}, 1},
        {"own bootloader", Image::Bootloader, false, Kind::Own, true, true, true, true, {2, 1, 0, 0, 0, 0, 0}, 1},
        {"absent", Image::Managed, true, Kind::Vendor, false, true, false, false, {0, 0, 0, 0, 0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        // The console is shared by the rows, so image, bootloader kind and faults are set anew
        // each time; otherwise the silence of one row would leak into the next.
        console.SetImage(c.image);
        console.SetBootloaderKind(c.kind);
        Sim::SwitchConsole::Faults faults;
        faults.silent = c.silent;
        console.SetFaults(faults);
        // The console counts resets over its whole life, so each row compares the difference.
        const unsigned resetsBefore = console.Resets();
        // A new driver per row keeps an earlier detection result from answering for this one.
        CKJ4SwitchDrv driver;
        EXPECT_EQ(driver.Detect(), c.detected) << c.name;
        EXPECT_EQ(driver.IsDetected(), c.detected) << c.name;
        EXPECT_EQ(driver.IsManaged(), c.managed) << c.name;
        EXPECT_EQ(driver.IsBootloader(), c.bootloader) << c.name;
        EXPECT_EQ(driver.IsQrvBootloader(), c.own) << c.name;
        EXPECT_EQ(console.Resets() - resetsBefore, c.resets) << c.name;
        VSC_SWITCH_VERSION v{};
        // The version can be fetched even when no switch was found; it then holds zeros, as the
        // last row expects.
        ASSERT_TRUE(driver.GetVersion(&v));
        EXPECT_EQ(v.words[0], 0u);
        // Word 0 stays 0 and the seven fields follow it: for the managed row 4, 2, 7 are in words
        // 1 to 3 and the year 2019 is in word 7.
        EXPECT_EQ(std::vector<std::uint32_t>(v.words + 1, v.words + 8), c.version) << c.name;
    }
    EXPECT_FALSE(CKJ4SwitchDrv().GetVersion(nullptr));
}

TEST_F(ConsoleTest, AnAbsentSwitchCostsSomeSixteenSecondsOfTheDeviceClock)
{
    Sim::SwitchConsole::Faults faults;
    faults.silent = true;
    console.SetFaults(faults);
    CKJ4SwitchDrv driver;
    // Time is measured on the fixture's clock, which the driver's waits move forward. The unsigned
    // difference stays right even if the counter wraps.
    const std::uint32_t before = clock.now;
    driver.Detect();
    const std::uint32_t spent = clock.now - before;
    EXPECT_GE(spent, 15000u);
    EXPECT_LE(spent, 20000u);
}

TEST_F(ConsoleTest, BootloaderEntryLeavesAnUnmanagedSwitchAlone)
{
    console.SetImage(Image::Unmanaged);
    CKJ4SwitchDrv driver;
    ASSERT_TRUE(driver.Detect());
    ASSERT_FALSE(driver.IsManaged());
    // The refusal must come before the switch is touched, which the unchanged reset count and
    // running image confirm.
    EXPECT_FALSE(driver.SetInBootloaderMode());
    EXPECT_EQ(console.Resets(), 0u);
    EXPECT_EQ(console.Running(), Image::Unmanaged);

    // A managed switch is reset and stopped in its bootloader.
    console.SetImage(Image::Managed);
    // The driver has to detect again after the image change, since what it knows still describes
    // the unmanaged switch.
    ASSERT_TRUE(driver.Detect());
    EXPECT_TRUE(driver.SetInBootloaderMode());
    EXPECT_EQ(console.Resets(), 1u);
    EXPECT_EQ(console.Running(), Image::Bootloader);
    EXPECT_TRUE(driver.IsBootloader());
}

TEST_F(ConsoleTest, CommandsAreEchoedAndAnswered)
{
    CKJ4SwitchDrv driver;
    // No detection runs here, so the channel is opened by hand at the speed the console listens
    // to.
    driver.Channel().Open(115200);
    console.ClearCommands();
    char answer[4096];
    ASSERT_TRUE(driver.SendCommand("bogus", answer, sizeof answer, 200));
    EXPECT_NE(std::string(answer).find("Invalid command"), std::string::npos);
    EXPECT_EQ(std::string(answer).find("bogus"), std::string::npos); // the echo was read away
    EXPECT_EQ(console.Commands(), (std::vector<std::string>{"bogus"}));
    EXPECT_FALSE(driver.SendCommand(nullptr, answer, sizeof answer, 200));
    // At the wrong speed the switch stays quiet.
    driver.Channel().Open(9600);
    // SendCommand succeeds although nothing comes back: its result does not tell whether the
    // switch answered, so callers have to look at the text.
    ASSERT_TRUE(driver.SendCommand("bogus", answer, sizeof answer, 200));
    EXPECT_STREQ(answer, "");
}

TEST_F(ConsoleTest, ReadResponseKeepsItsBoundsAndStopsAtTheCharacter)
{
    CKJ4SwitchDrv driver;
    Sim::UartModel& uart = board.SwitchBus().uart;
    const std::string text = "abc|def";
    uart.received.assign(text.begin(), text.end());
    // The 'x' shows that the terminator is really written: a buffer of one byte has room for
    // nothing else.
    char one[1] = {'x'};
    driver.ReadResponse(one, 1, 50, false, 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_TRUE(uart.received.empty()); // what did not fit was read away

    // Only "abc|" is queued this time, so the read can end early only by noticing the stop
    // character.
    uart.received.assign(text.begin(), text.begin() + 4);
    char buffer[16];
    const std::uint32_t before = clock.now;
    // The allowed wait is 10000, yet less than 100 may pass, because '|' ends the read. The stop
    // character itself is kept in the buffer.
    driver.ReadResponse(buffer, sizeof buffer, 10000, true, '|');
    EXPECT_STREQ(buffer, "abc|");
    EXPECT_LT(clock.now - before, 100u);

    uart.received.assign(text.begin(), text.end());
    // Four bytes hold three characters and the terminator, so "abc|def" is cut to "abc".
    char small[4];
    driver.ReadResponse(small, sizeof small, 0, false, 0);
    EXPECT_STREQ(small, "abc");
}

TEST(ConsoleText, MonthsAndTokens)
{
    // The first three letters decide, with their case: "October" gives 10, while "oct" and the too
    // short "Ja" give 0.
    const std::pair<const char*, unsigned> months[] = {
        {"Jan", 1}, {"Feb 3", 2}, {"Mar", 3}, {"Apr", 4}, {"May", 5}, {"Jun", 6}, {"Jul", 7},
        {"Aug", 8}, {"Sep", 9},   {"October", 10}, {"Nov", 11}, {"Dec", 12}, {"oct", 0}, {"Ja", 0}, {"", 0},
    };
    for (auto& [text, month] : months)
        EXPECT_EQ(VscSwitchBase::ConvertMonthToInt(text), month) << text;
    EXPECT_EQ(VscSwitchBase::ConvertMonthToInt(nullptr), 0u);

    // The whole token must begin the text: an empty or cut field is no
    // longer a match.
    const std::tuple<const char*, const char*, bool> tokens[] = {
        {"Enabled", "enabled", true},  {"enabled  auto", "enabled", true}, {"Disabled", "enabled", false},
        {"", "enabled", false},        {"enab", "enabled", false},         {"FORWARDING", "Forwarding", true},
        {"100fdx", "10hdx", false},    {"1000fdx", "100fdx", false},       {"auto", "", true},
    };
    // Case is ignored and text may follow the token. "1000fdx" does not match "100fdx" because the
    // fourth characters, '0' and 'f', differ. An empty token matches any text shown here.
    for (auto& [text, token, match] : tokens)
        EXPECT_EQ(VscSwitchConfig::IsString(text, token), match) << '"' << text << "\" / " << token;
    EXPECT_FALSE(VscSwitchConfig::IsString(nullptr, "a"));
}

TEST_F(ConsoleTest, ChannelRegisterUse)
{
    Sim::UartModel& uart = board.SwitchBus().uart;
    KJ4SwitchComChannel channel;
    ASSERT_TRUE(channel.Open(115200)); // divisor 1085 = 0x043D
    // The divisor is written low byte first: 0x3D, then 0x04.
    EXPECT_EQ(uart.configuration, (std::vector<std::uint8_t>{0x3D, 0x04}));
    EXPECT_EQ(uart.control, (std::vector<std::uint8_t>{64, 129}));
    EXPECT_EQ(uart.txControlWrites, 1u);
    ASSERT_TRUE(channel.Open(9600)); // 13020 = 0x32DC
    // The model keeps appending, so the bytes of the second opening follow those of the first.
    EXPECT_EQ(uart.configuration, (std::vector<std::uint8_t>{0x3D, 0x04, 0xDC, 0x32}));
    // Cleared so that the next check sees only what FlushData writes.
    uart.control.clear();
    EXPECT_TRUE(channel.FlushData());
    EXPECT_EQ(uart.control, (std::vector<std::uint8_t>{64}));
    EXPECT_TRUE(channel.Close());

    // Reads: what came, and whether it was all that was asked.
    console.SetFaults(Sim::SwitchConsole::Faults{true});
    uart.received = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(channel.GetNbBytesAvailable(), 6u);
    unsigned char data[10] = {};
    // The length works both ways: it goes in as the number of bytes wanted and comes back as the
    // number read.
    unsigned length = 10;
    // False means fewer bytes than asked for, not that nothing was read: the six that came are in
    // data.
    EXPECT_FALSE(channel.ReadData(data, &length));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(data[5], 6);
    uart.received = {9, 8, 7};
    length = 3;
    EXPECT_TRUE(channel.ReadData(data, &length));
    EXPECT_EQ(data[0], 9);
    EXPECT_FALSE(channel.ReadData(data, nullptr));

    uart.sent.clear();
    const unsigned char bytes[3] = {'a', 'b', 'c'};
    EXPECT_TRUE(channel.WriteData(bytes, 3));
    EXPECT_EQ(uart.sent, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // With a transmitter that never gets ready the write has to give up and report failure instead
    // of waiting forever.
    uart.txStuck = true;
    EXPECT_FALSE(channel.WriteData(bytes, 3));
}

// Run by the test below in a process of its own: the log opens at the
// first use and closes when the process ends.
TEST(SwitchLogFile, ChildProcess)
{
    // In an ordinary run the variable is not set and the case is skipped; only the process started
    // by the next test gets past this.
    if (std::getenv("QRV_SWITCH_LOG_CHILD") == nullptr)
        GTEST_SKIP() << "run by OneSessionPerProcess";
    CKJ4SwitchLogger logger;
    logger.Log(false, IVscSwitchLogger::Critical, "first %d\r\n", 1);
    // This line must not reach the file; the parent process searches the log for it.
    logger.Log(true, IVscSwitchLogger::Debug, "never\r\n");
    ASSERT_NE(SwitchLogFile(), nullptr);
}

TEST(SwitchLogFile, OneSessionPerProcess)
{
    const QrvTest::TempFolder folder("qrv-switchlog-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string& root = folder.Path();
    // A separate process is needed because the end mark is written only when a process ends, and
    // this one has to live on to read the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only, and before the new program starts, so that its log is created
        // below the temporary folder and the parent's environment stays as it was.
        setenv("QRV_ROOT", root.c_str(), 1);
        setenv("QRV_SWITCH_LOG_CHILD", "1", 1);
        // Starts the same test program again, limited to the one case. The call returns only if it
        // fails.
        execl("/proc/self/exe", "SwitchTests", "--gtest_filter=SwitchLogFile.ChildProcess", nullptr);
        // Leaves at once, without running the exit handlers copied from the parent. The status 127
        // then fails the check for 0 below.
        _exit(127);
    }
    int status = 0;
    // The file may be read only after the child has ended, or the end mark could still be absent.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(root + "/mnt/APPS/data/log/KJX_Switch.log");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const auto start = log.find("-------------- New Session --------------");
    const auto line = log.find("first 1");
    const auto end = log.find("-------------- End Session --------------");
    // The three texts must be found before their positions are compared: npos is the largest
    // value, so a missing line would pass as coming after the start.
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(line, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(start, line);
    EXPECT_LT(line, end);
    EXPECT_EQ(log.find("never"), std::string::npos);
}

} // namespace

}  // namespace ConsoleDriverTestsCases
}  // namespace
