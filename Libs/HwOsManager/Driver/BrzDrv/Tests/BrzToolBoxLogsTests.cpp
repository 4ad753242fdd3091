// Log extraction from a simulated server: maintenance boards on their
// loopback board addresses and the simulated microcode.
#include "ToolboxFixture.h"

#include <BrzToolBoxLogs.h>
#include <Dependencies/ServerHardware.h>
#include <Dependencies/VideoBoard.h>
#include <Sim/PeerBoards/MaintenanceBoard.h>
#include <ZgnCmdGetCapabilities.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BrzToolBoxLogsTestsCases {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Progress = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Maintenance = Sim::PeerBoards::MaintenanceBoard;
namespace Hw = Qrv::Tavrolix::Hardware;

// The expected values fit a progress that is first cut to a whole percentage and then mapped onto
// 20 to 60. For 3 of 7 that is 42 percent, 42 * 40 / 100 = 16, so 36; scaling the raw counts
// directly would give 37. A total of zero must yield the start of the range instead of dividing by
// zero.
TEST(ScaleFunc, MapsAStepOntoItsRange)
{
    Progress seen;
    ExtractionProgress sink = [&](std::uint32_t d, std::uint32_t t) { seen.emplace_back(d, t); };
    struct Row {
        std::uint32_t done, total, expected;
    } rows[] = {{50, 100, 40}, {0, 0, 20}, {100, 100, 60}, {3, 7, 36}, {1, 3, 33}};
    auto scaled = ScaleFunc<20u, 60u>(sink);
    for (const Row& row : rows) {
        seen.clear();
        scaled(row.done, row.total);
        // One call in must give exactly one call out; the fatal form also guards the index on the
        // next line.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], std::make_pair(row.expected, 100u)) << row.done << "/" << row.total;
    }
    // Large counts no longer overflow the percentage.
    seen.clear();
    // 50000000 * 100 is 5000000000, above the 32-bit limit of 4294967295, so the percentage needs
    // a wider intermediate value to come out as 50.
    ScaleFunc<0u, 100u>(sink)(50000000u, 100000000u);
    EXPECT_EQ(seen[0].first, 50u);
    // An empty callback must give an empty result, so code that tests the scaled function before
    // calling it still works.
    EXPECT_FALSE((ScaleFunc<0u, 10u>(ExtractionProgress{})));
}

// A server's boards on a loopback network of this process's own.
class LogsTest : public MicrocodeTest::ToolboxFixture {
protected:
    // The network prefix has to be in the environment before the simulated board starts and before
    // a test makes its first maintenance board.
    void SetUp() override
    {
        ToolboxFixture::SetUp();
        const unsigned pid = static_cast<unsigned>(getpid());
        // The second octet is 150 to 199 and the third 1 to 250, so two processes share a network
        // only if their ids differ by a multiple of 12500. Process 12345 gives 45 and 246, hence
        // 127.195.247. The network tests use the same formula from 200 upward, which keeps the two
        // ranges apart.
        net = "127." + std::to_string(150 + pid % 50) + "." + std::to_string(1 + (pid / 50) % 250);
        ::setenv("QRV_BOARD_NET", net.c_str(), 1);
        board.Start();
    }
    void TearDown() override
    {
        // The maintenance boards are destroyed first, while the network setting and the base
        // fixture they were created under still exist.
        boards.clear();
        ::unsetenv("QRV_BOARD_NET");
        ToolboxFixture::TearDown();
    }
    // Makes the board at the given last octet on first use and hands back the same one afterwards.
    // The reference is valid until that entry is erased or the map is cleared.
    Maintenance& Board(unsigned host)
    {
        auto& slot = boards[host];
        if (!slot) {
            const std::string address = net + "." + std::to_string(host);
            slot = std::make_unique<Maintenance>(1979, address.c_str());
            // The port is fixed, so a board that ended up on another one is reported here and not
            // as a puzzling failed extraction later.
            EXPECT_EQ(slot->Port(), 1979);
        }
        return *slot;
    }
    // A board with its own Linux holding all four logs.
    Maintenance& LinuxBoard(unsigned host, const std::string& logsRemote = "/data/Logs/")
    {
        Maintenance& b = Board(host);
        // The contents are two bytes, a letter for the kind of log and the host number, so a
        // comparison shows both a mixed-up log and a mixed-up board.
        b.SetFile("/var/log/messages", Bytes{'m', static_cast<std::uint8_t>(host)});
        b.SetFile("/var/log/messages.0", Bytes{'o', static_cast<std::uint8_t>(host)});
        // The key is the complete remote path text of the request, which may name two places in
        // one string, as the yondip row below does.
        b.SetFile(logsRemote, Bytes{'l', static_cast<std::uint8_t>(host)});
        b.SetFile("/data/crash/", Bytes{'c', static_cast<std::uint8_t>(host)});
        b.SetDmesg("dmesg of " + std::to_string(host));
        return b;
    }
    // Reads a file from the local log directory. A file that cannot be opened gives an empty
    // result, so a missing file and an empty one look the same to the caller.
    Bytes Local(const std::string& relative)
    {
        std::ifstream in(root + "/mnt/APPS/data/log/" + relative, std::ios::binary);
        return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Text(const std::string& relative)
    {
        const Bytes bytes = Local(relative);
        return std::string(bytes.begin(), bytes.end());
    }
    // Only the number of modules matters to these tests; the entries keep their default contents.
    void Modules(unsigned count)
    {
        std::vector<Sim::MicrocodeToolbox::CodecModule> modules(count);
        sim->SetModules(modules);
    }

    std::string net;
    // Keyed by the last octet of the address; the map owns the boards.
    std::map<unsigned, std::unique_ptr<Maintenance>> boards;
};

// The four extractions share one flow and differ in host, local directory and the remote path of
// the Logs archive, so a table drives them.
TEST_F(LogsTest, LinuxBoardsGiveTheirFourLogs)
{
    struct Row {
        bool (*extract)(CBrzToolBox::ExtractProgress);
        unsigned host;
        const char* dir;
        const char* logsRemote;
    } rows[] = {
        {&CBrzToolBox::ExtractLogFromYQ4, 3, "yq4/", "/data/Logs/"},
        {&CBrzToolBox::ExtractLogFromKJ4, 6, "kj4/", "/data/Logs/"},
        {&CBrzToolBox::ExtractLogFromVP4Z, 4, "vp4z/", "/data/Logs/"},
        {&CBrzToolBox::ExtractLogFromYondIP, 5, "yondip/", "/data/Logs/ /var/log/*.log"},
    };
    for (const Row& row : rows) {
        // Boards stay up from row to row, so the host byte in the contents proves that an
        // extraction went to its own board.
        LinuxBoard(row.host, row.logsRemote);
        Progress seen;
        EXPECT_TRUE(row.extract([&](std::uint32_t d, std::uint32_t t) { seen.emplace_back(d, t); })) << row.dir;
        const std::string dir = row.dir;
        const auto host = static_cast<std::uint8_t>(row.host);
        EXPECT_EQ(Local(dir + "messages"), (Bytes{'m', host})) << row.dir;
        EXPECT_EQ(Local(dir + "Logs.tar.gz"), (Bytes{'l', host})) << row.dir;
        EXPECT_EQ(Local(dir + "Dumps.tar.gz"), (Bytes{'c', host})) << row.dir;
        // Only part of the text is looked for, so whatever else the local dmesg file holds does
        // not matter.
        EXPECT_NE(Text(dir + "dmesg").find("dmesg of"), std::string::npos) << row.dir;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), std::make_pair(100u, 100u));
    }
    // A board without its crash dumps: the other logs come, the result is false.
    Maintenance& partial = Board(6);
    partial.SetFile("/data/crash/", {});
    // Erasing destroys the board together with its files, and the next line builds a new one at
    // the same address that has only its messages. The earlier reference must not be used after
    // this.
    boards.erase(6);
    Board(6).SetFile("/var/log/messages", Bytes{'x'});
    EXPECT_FALSE(CBrzToolBox::ExtractLogFromKJ4({}));
    // The loop above left {'m', 6} in this file, so finding 'x' proves that the failing run still
    // fetched and replaced it.
    EXPECT_EQ(Local("kj4/messages"), Bytes{'x'});
}

// Module n is reached at host 40 + n, and n also goes into the local file names. A module that
// does not answer is noted in the account and skipped, without making the result false.
TEST_F(LogsTest, CodecModulesAreWalkedWithTheirAccount)
{
    Modules(3);
    LinuxBoard(40);
    // Nothing answers at .41: both pings fail.
    LinuxBoard(42);
    EXPECT_TRUE(CBrzToolBox::ExtractLogFromGV4({}));
    EXPECT_EQ(Local("gv4/messages.0"), (Bytes{'m', 40}));
    EXPECT_EQ(Local("gv4/messages0.0"), (Bytes{'o', 40}));
    EXPECT_EQ(Local("gv4/Dumps0.tar.gz"), (Bytes{'c', 40}));
    EXPECT_EQ(Local("gv4/messages.2"), (Bytes{'m', 42}));
    EXPECT_TRUE(Local("gv4/messages.1").empty());
    const std::string account = Text("gv4/retrieve.log");
    // The abort line is followed directly by the next module, which shows that no retrieval was
    // tried on the silent one.
    EXPECT_NE(account.find("Accessing Module 1\nPing failed - Retrieve aborted\nAccessing Module 2\n"),
              std::string::npos);
    EXPECT_NE(account.find("Retrieving crashes: successful\n"), std::string::npos);
}

TEST_F(LogsTest, MessagesFailingThreeTimesMakeTheWalkFail)
{
    Modules(1);
    Maintenance& module = LinuxBoard(40);
    module.SetFile("/var/log/messages", {});
    // Drops the filled board so that its successor at the same address lacks the messages file.
    // The reference named module is dead from here on.
    boards.erase(40);
    Maintenance& fresh = Board(40);
    fresh.SetFile("/var/log/messages.0", Bytes{'o'});
    fresh.SetFile("/data/crash/", Bytes{'c'});
    EXPECT_FALSE(CBrzToolBox::ExtractLogFromGV4({}));
    const std::string account = Text("gv4/retrieve.log");
    // The failure of one log must not end the work on the module: messages.0 and dmesg are still
    // retrieved after the three tries, although the overall result is false.
    EXPECT_NE(account.find("(tries: 3)\n"), std::string::npos);
    EXPECT_NE(account.find("Retrieving messages.0: successful\n"), std::string::npos);
    EXPECT_NE(account.find("Retrieving dmesg: successful\n"), std::string::npos);
    // Three tries, each but the last followed by a pause.
    unsigned pauses = 0;
    // The fixture's clock records the sleeps asked for; those of other lengths are not counted.
    for (unsigned ms : clock.sleeps)
        pauses += ms == 250 ? 1 : 0;
    EXPECT_EQ(pauses, 2u);
}

TEST_F(LogsTest, CodecWalkWithoutModuleInformationFails)
{
    // Command 95 is answered with a bare error status, and the account must show that code in
    // decimal and in hexadecimal.
    board.SetCommandHandler(95, [](std::size_t, const std::vector<std::uint8_t>&) {
        Sim::Board::Reply reply;
        reply.status = 6;
        return reply;
    });
    EXPECT_FALSE(CBrzToolBox::ExtractLogFromGV4({}));
    EXPECT_NE(Text("gv4/retrieve.log").find("returned code was 6 (0x6)"), std::string::npos);
}

TEST_F(LogsTest, MoreModulesThanAddressesAreNoted)
{
    Modules(30);
    // No module answers (two 200 ms pings each): only the account matters here.
    EXPECT_TRUE(CBrzToolBox::ExtractLogFromGV4({}));
    const std::string account = Text("gv4/retrieve.log");
    // Module numbers start at 0, so 23 addresses cover modules 0 to 22 and the account must not
    // mention 23. The surplus is only noted; the result stays true.
    EXPECT_NE(account.find("30 modules reported, only 23 addresses"), std::string::npos);
    EXPECT_NE(account.find("Accessing Module 22\n"), std::string::npos);
    EXPECT_EQ(account.find("Accessing Module 23\n"), std::string::npos);
}

TEST_F(LogsTest, MicrocodeSideExtractions)
{
    const Bytes scsi(3000, 0x5C);
    sim->PutBoardFile(3, "", scsi);
    Progress seen;
    EXPECT_TRUE(CBrzToolBox::ExtractLogFromSTRV([&](std::uint32_t d, std::uint32_t t) { seen.emplace_back(d, t); }));
    EXPECT_EQ(Local("scsi.log"), scsi);
    EXPECT_FALSE(seen.empty());
    // The callback stays installed.
    ASSERT_TRUE(static_cast<bool>(GL_ProgressFunc));
    // Calling the global function by hand reaches the lambda given to the extraction above, so
    // what that lambda captures must outlive the extraction itself.
    ProgressFunction(1, 2);
    EXPECT_EQ(seen.back(), std::make_pair(1u, 2u));
    // The zone-1 mailbox carried the upload.
    EXPECT_EQ(board.PostedCommands().back().first, 0x2F24u);

    EXPECT_TRUE(CBrzToolBox::ExtractLogFromKJ3P({}));
    const Bytes archive = Local("kj3plogs.tar.gz");
    ASSERT_GE(archive.size(), 4u);
    // 0x1F is the first byte of a gzip stream, so an archive arrived and not an error text.
    EXPECT_EQ(archive[0], 0x1F);
    EXPECT_EQ(sim->CustomCommands().back(), "tar -zcf /tmp/logs.tar.gz /ext_data/logs /data/Logs");

    sim->PutBoardFile(24, "", Bytes{'z', 'g', 'n'});
    // The board file is already there, so the interface type alone decides here: 2 is refused and
    // 1 goes through.
    sim->SetGigabitInterfaceType(2);
    EXPECT_FALSE(CBrzToolBox::ExtractLogFromZgn({}));
    sim->SetGigabitInterfaceType(1);
    EXPECT_TRUE(CBrzToolBox::ExtractLogFromZgn({}));
    EXPECT_EQ(Local("Zgn_Log.zip"), (Bytes{'z', 'g', 'n'}));
    CZgnCmdGetCapabilities capabilities;
    capabilities.SetBoardType(2);
    unsigned char image[256] = {};
    const unsigned n = capabilities.ToByte(0, image, sizeof image);
    // The simulated answer is the serialized command without its first two bytes. Once board type
    // 2 is reported, the same board file is stored as Zgn_Log.tar.gz instead of Zgn_Log.zip.
    sim->SetCoprocessorAnswer(10, Bytes(image + 2, image + n));
    EXPECT_TRUE(CBrzToolBox::ExtractLogFromZgn({}));
    EXPECT_EQ(Local("Zgn_Log.tar.gz"), (Bytes{'z', 'g', 'n'}));

    // A microcode that does not answer its version: nothing is tried.
    sim->SetBootstrapSilent(true); // command 1 never answers
    UseCountingCounter();
    EXPECT_FALSE(CBrzToolBox::ExtractLogFromSTRV({}));
}

TEST_F(LogsTest, WholeServerReportsWithinItsSteps)
{
    // These two hosts stand for the YQ4 and KJ4 boards named in the hardware description below.
    LinuxBoard(3);
    LinuxBoard(6);
    const Hw::ServerHardware hardware(
        Hw::ServerHardware::EMBEDDED_POOLS6_AUDIOS_PER_POOL8, Hw::ServerHardware::KJ4, Hw::ServerHardware::JQ_ZUB,
        Hw::ServerHardware::NOT_REDUNDANT, Hw::MultiviewerBoard{}, false, false, false, Hw::ServerHardware::GBE_NONE,
        std::make_shared<Hw::GV3>(), Hw::ServerHardware::WM4, Hw::ServerHardware::PS2, 1, false,
        Hw::ServerHardware::ZGN_1GB, Hw::ServerHardware::YQ4, Hw::ServerHardware::RAM_2GB, 1u, false);
    Progress seen;
    EXPECT_TRUE(CBrzToolBox::ExtractLogFromHardware([&](std::uint32_t d, std::uint32_t t) { seen.emplace_back(d, t); },
                                                    hardware));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), std::make_pair(100u, 100u));
    // Leaves out the final report, which alone may go beyond 40. The size check above ensures that
    // at least one earlier report is examined.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_LE(seen[i].first, 40u) << i;
        EXPECT_EQ(seen[i].second, 100u) << i;
    }
    EXPECT_EQ(Local("yq4/messages"), (Bytes{'m', 3}));
    EXPECT_EQ(Local("kj4/messages"), (Bytes{'m', 6}));
}

TEST_F(LogsTest, PeerBoardServices)
{
    // Boards without any files are enough here, since the link check only needs them to answer.
    Board(6);
    Board(3);
    EXPECT_TRUE(CBrzToolBox::CheckIpLink(Hw::BOARD_ID_CONTROLLER));
    EXPECT_TRUE(CBrzToolBox::CheckIpLink(Hw::BOARD_ID_STORAGE));
    // The value 7 is cast in to stand for a board without a link to check, and the answer must be
    // false.
    EXPECT_FALSE(CBrzToolBox::CheckIpLink(static_cast<Hw::BoardId>(7)));

    Board(63);
    Board(31);
    CBrzToolBox::SetCurrentDateTimeOnBoards();
    // Sent without an answer: wait (bounded) for the boards to take it.
    for (int i = 0; i < 200 && (Board(63).DatesAndTimes().empty() || Board(31).DatesAndTimes().empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Fatal checks, because the lines below index the first entry; they also show that the time
    // was sent once to both boards.
    ASSERT_EQ(Board(63).DatesAndTimes().size(), 1u);
    ASSERT_EQ(Board(31).DatesAndTimes().size(), 1u);
    EXPECT_EQ(Board(63).DatesAndTimes()[0].size(), 19u); // "%Y-%m-%d %H:%M:%S"

    // Scripts the next reply: a zero status byte followed by the four version bytes, which must
    // land in version[0] to version[3] without the status.
    Board(6).PushFault(Maintenance::Fault::Reply({0x00, 4, 3, 2, 1}));
    std::uint8_t version[8] = {};
    EXPECT_EQ(CBrzToolBox::GetKJ4_4S_BoardVersion(version), 0);
    EXPECT_EQ(version[0], 4);
    EXPECT_EQ(version[3], 1);
    const Bytes request = Board(6).Requests().back();
    EXPECT_EQ(request, (Bytes{0x80, 0x01, 0x00, 0x00, 0x01}));
    // A reply that ends after its status byte carries no version, so the call must return 1 even
    // though the status is zero.
    Board(6).PushFault(Maintenance::Fault::Reply({0x00}));
    EXPECT_EQ(CBrzToolBox::GetKJ4_4S_BoardVersion(version), 1);
}

} // namespace

}  // namespace BrzToolBoxLogsTestsCases
}  // namespace
