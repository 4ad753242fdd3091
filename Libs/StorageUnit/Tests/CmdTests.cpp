// The storage unit's command channel against the stand-in management service.
#include "KlvBytes.h"

#include <QRV/STRV/Api/Cmd.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <stdexcept>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CmdTestsCases {

namespace {

using namespace QRV::STRV;
using Api::Management::Cmd;
using Sim::PeerBoards::StorageUnitBoard;
using StorageTest::Klv;
using namespace std::chrono_literals;

// Gives each case its own running board and a client connected to it, so that faults, delays and
// recorded calls do not carry over from one case to the next.
class CommandChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The board must be running before its endpoint is handed to the client. A failed
        // assertion here also keeps the test body from running.
        ASSERT_GT(board.Start(), 0);
        cmd = std::make_unique<Cmd>(board.Endpoint());
        cmd->SetDefaultTimeout(2000);
    }

    // Declared before the client, so the client is destroyed while the board still exists.
    StorageUnitBoard board;
    std::unique_ptr<Cmd> cmd;
};

TEST(CommandChannelEndpoint, ThirtyTwoCharactersFitThirtyThreeThrow)
{
    // The zeros pad the text to the limit: 6 characters of scheme, 15 of address, a colon and 10
    // of port make 32.
    const std::string fits = "tcp://127.000.000.001:0000000001";
    ASSERT_EQ(fits.size(), 32u);
    EXPECT_NO_THROW(Cmd{fits});
    // Caught by hand, because the message is compared as well as the exception type.
    try {
        Cmd tooLong(fits + "0");
        FAIL() << "a 33-character endpoint was taken";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "stack_string<N> : size is greater than array");
    }
    Api::Common::Connection::ApiSender sender(fits, 1024);
    // The same limit holds when an existing sender is given a new endpoint, not just in the
    // constructor.
    EXPECT_THROW(sender.Connect(fits + "0"), std::length_error);
}

TEST(ScalarArguments, NumberRule)
{
    // The starting values 5 and true differ from the cleared values 0 and false, so a row can tell
    // a value that was kept from one that was reset.
    struct Case {
        const char* text;
        bool u32Ok;
        unsigned u32Value; // starting from 5
        bool boolOk;
        bool boolValue; // starting from true
    };
    const Case cases[] = {
        {"0", true, 0, true, false},
        {"7", true, 7, true, true},
        {"4294967295", true, 4294967295u, true, true},
        {"4294967296", false, 5, true, true},               // above 32 bits: kept as it was
        {"18446744073709551616", false, 0, false, false},   // above 64 bits: cleared
        {"", false, 0, false, false},
        {"abc", false, 0, false, false},
        {" 12abc", true, 12, true, true},                   // blanks before, text after the digits
        {"+3", true, 3, true, true},
        {"-1", false, 5, true, true},                       // strtoull wraps a sign to 2^64-1
    };
    // One text is read both as a number and as a flag, and the two can disagree: 4294967296 is too
    // large for the 32-bit number, yet it is a valid non-zero flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Helpers::SerializedStream stream{std::string(c.text)};
        Api::OneArgument<unsigned int> u(5);
        EXPECT_EQ(u.Deserialize(stream), c.u32Ok);
        EXPECT_EQ(u.Get(), c.u32Value);
        Api::OneArgument<bool> b(true);
        EXPECT_EQ(b.Deserialize(stream), c.boolOk);
        EXPECT_EQ(b.Get(), c.boolValue);
    }
}

TEST(ScalarArguments, SerializedForms)
{
    EXPECT_EQ(Api::OneArgument<unsigned int>(4294967295u).Serialize().ToString(), "4294967295");
    EXPECT_EQ(Api::OneArgument<bool>(true).Serialize().ToString(), "1");
    EXPECT_EQ(Api::OneArgument<bool>(false).Serialize().ToString(), "0");
    EXPECT_EQ(Api::OneArgument<std::string>("SN 1").Serialize().ToString(), "SN 1");

    Api::OneArgument<std::string> text("old");
    // The length is given explicitly, since building the string from the literal alone would stop
    // at the zero byte.
    EXPECT_TRUE(text.Deserialize(Helpers::SerializedStream(std::string("a\0b", 3))));
    EXPECT_EQ(text.Get(), std::string("a\0b", 3));

    Api::NoArgument none;
    EXPECT_EQ(none.Serialize().size(), 0u);
    // A command without an argument accepts any bytes, so unexpected content is not an error.
    EXPECT_TRUE(none.Deserialize(Helpers::SerializedStream(std::string("anything"))));
}

TEST(ScalarArguments, LogLinesGoToTheSinkOnlyWhenOneIsSet)
{
    struct Sink : Api::Common::Connection::ILogger {
        std::vector<std::string> lines;
        void Log(const std::string& text) override { lines.push_back(text); }
    };
    Api::Common::SockApiLogger<Api::Common::Connection::ILogger> logger;
    EXPECT_EQ(logger.GetLevel(), QRV::SockApi::ILogger::error);
    // No sink is set yet, so this line must vanish without harm and must not turn up once a sink
    // is attached.
    logger.Log(QRV::SockApi::ILogger::error, "dropped %d", 1);
    auto sink = std::make_shared<Sink>();
    logger.SetSink(sink);
    // The level is still error, yet this debug line is expected in the sink: the logger does not
    // filter by level on its own.
    logger.Log(QRV::SockApi::ILogger::debug, "kept %d", 2);
    EXPECT_EQ(sink->lines, std::vector<std::string>{"kept 2"});
}

TEST_F(CommandChannel, StatusReplies)
{
    // The reply is read as a number and only zero means success. "00" therefore passes and "
    // 12abc" fails as 12, while 4294967296 must fail and not wrap round to zero.
    const std::pair<const char*, bool> cases[] = {
        {"0", true}, {"7", false}, {"", false}, {"4294967296", false}, {" 12abc", false}, {"00", true},
    };
    for (const auto& [text, ok] : cases) {
        SCOPED_TRACE(text);
        board.SetStatusText(Cmd::IdResetStats, text);
        EXPECT_EQ(cmd->DEBUG_ResetStats(), ok);
    }
}

TEST_F(CommandChannel, HandlerFailureAndLateReplyGiveFalse)
{
    board.SetFailure(Cmd::IdResetStats);
    EXPECT_FALSE(cmd->DEBUG_ResetStats());
    // The same command succeeds once the fault is gone, which shows that a failure does not leave
    // the channel unusable.
    board.ClearFaults();
    EXPECT_TRUE(cmd->DEBUG_ResetStats());

    cmd->SetDefaultTimeout(100);
    EXPECT_EQ(cmd->GetDefaultTimeout(), 100u);
    // The reply comes after 400 ms while the client waits 100, so the call ends before its answer
    // exists.
    board.SetDelay(Cmd::IdResetStats, 400ms);
    EXPECT_FALSE(cmd->DEBUG_ResetStats());
    board.ClearFaults();
    cmd->SetDefaultTimeout(2000);
    EXPECT_TRUE(cmd->DEBUG_ResetStats()); // the late "0" is not taken for this one
}

TEST_F(CommandChannel, FirmwareUpdateWaitsLongerThanTheDefault)
{
    // The delay is four times the default wait, so success is possible only if this command uses a
    // longer one of its own.
    cmd->SetDefaultTimeout(100);
    board.SetDelay(Cmd::IdUpdateFirmware, 400ms);
    EXPECT_TRUE(cmd->UpdateFirmware(Data::FirmwareUpdate("/fw/unit.img")));
    EXPECT_EQ(board.LastFirmwarePath(), "/fw/unit.img");
    EXPECT_FALSE(cmd->UpdateFirmware(Data::FirmwareUpdate(""))); // the unit refuses an empty path
}

TEST_F(CommandChannel, SetLogChannelSendsOneChannelAsCommandEleven)
{
    // The channel to change is the second of two, so a change applied to the wrong entry would be
    // noticed below.
    board.SetLogChannels({Data::LogChannel("raid", 2), Data::LogChannel("scsi", 3)});
    ASSERT_TRUE(cmd->DEBUG_SetLogChannel(Data::LogChannel("scsi", 5)));
    const auto calls = board.DebugCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 11u);
    // The request as bytes, built by hand: a list "Items" of one record.
    const Klv element = Klv().Text("Name", "scsi").U32("Level", 5);
    // A list is written as a count followed by numbered entries, and the numbering starts at 1.
    // Comparing with hand-made bytes checks the format itself, not just that both ends agree.
    const Klv expected = Klv().U32("Items_Count", 1).Nested("Items_1", element);
    EXPECT_EQ(calls[0].argument, std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_EQ(board.LogChannels()[1].Level, 5u);
    // The board refuses a name it does not have, and the call passes that on as false.
    EXPECT_FALSE(cmd->DEBUG_SetLogChannel(Data::LogChannel("nosuch", 1)));
}

TEST_F(CommandChannel, DebugCommandsCarryTheirArgument)
{
    // The drive and partition named in the table must exist, since the board refuses a serial
    // number it does not know, as the check after the loop shows.
    Data::DiskImpl::BaseInfo info;
    info.SetWorldWideNumber(0x5000);
    info.SetSerialNumber("SN42");
    info.SetState(Data::DiskImpl::Ok);
    board.SetDrives({Data::DiskImpl::Disk(info, Data::DiskImpl::Stats())});
    Data::Partition partition;
    partition.SetId(3);
    board.SetPartitions({partition});

    // Each row pairs a call with the command number and the argument text the board should record:
    // flags travel as 1 or 0, numbers as decimal text.
    struct Case {
        std::function<bool()> call;
        unsigned id;
        std::string argument;
    };
    const Case cases[] = {
        {[&] { return cmd->DEBUG_Disconnect("SN42"); }, 7, "SN42"},
        {[&] { return cmd->DEBUG_Reconnect("SN42"); }, 8, "SN42"},
        {[&] { return cmd->DEBUG_MarkBdsOfPartitionAsWritten(3); }, 9, "3"},
        {[&] { return cmd->DEBUG_EnableAutoRebuild(true); }, 12, "1"},
        {[&] { return cmd->DEBUG_SetTimeout(10000); }, 15, "10000"},
        {[&] { return cmd->DEBUG_ResetStats(); }, 17, ""},
        {[&] { return cmd->DEBUG_AllowUDSProcessing(false); }, 18, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(c.call());
        const auto calls = board.DebugCalls();
        ASSERT_FALSE(calls.empty());
        // The board keeps a growing list of calls, so only the newest entry belongs to this row.
        EXPECT_EQ(calls.back().id, c.id);
        EXPECT_EQ(calls.back().argument, c.argument);
    }
    EXPECT_FALSE(cmd->DEBUG_Disconnect("unknown"));
    // The time-out set by command 15 in the table is read back here, which shows that the board
    // applied it and did not merely record it.
    Data::OrchestratorImpl::Orchestrator orchestrator;
    ASSERT_TRUE(cmd->GetOrchestratorInfo(orchestrator));
    EXPECT_EQ(orchestrator.Timeout, 10000u);
}

TEST_F(CommandChannel, FeaturesAndConfigurationReachTheUnit)
{
    Data::Features features;
    features.SetTestVersion(true);
    ASSERT_TRUE(cmd->SetFeatures(features));
    // Checked on the board first and then through GetFeatures, so an error in one direction cannot
    // be hidden by the same error in the other.
    EXPECT_TRUE(board.IsTestVersion());
    Data::Features back;
    ASSERT_TRUE(cmd->GetFeatures(back));
    EXPECT_TRUE(back.IsTestVersion());

    Data::Collection<Data::PartitionConfig> config({Data::PartitionConfig(1, 4, 1, 8u << 20, 2)});
    ASSERT_TRUE(cmd->SetConfiguration(config));
    ASSERT_EQ(board.Configuration().size(), 1u);
    // The 4 passed as second constructor argument must come back from this getter, which would
    // expose fields swapped on the way.
    EXPECT_EQ(board.Configuration()[0].GetRaidMaxSize(), 4u);
}

TEST_F(CommandChannel, FetchWithoutReplyLeavesTheRecordCleared)
{
    // Every record starts with content that differs from its cleared state, or the test could not
    // tell a reset from a record left alone.
    Data::Version version(1, 2, 3, "r");
    Data::Features features;
    features.SetTestVersion(true);
    Data::DiskImpl::BaseInfo info;
    info.SetWorldWideNumber(1);
    Data::Collection<Data::DiskImpl::Disk> disks({Data::DiskImpl::Disk(info, Data::DiskImpl::Stats())});
    Data::Collection<Data::Partition> partitions({Data::Partition()});
    Data::Collection<Data::LogChannel> logs({Data::LogChannel("a", 1)});
    Data::SystemReady ready(true, true);
    Data::OrchestratorImpl::Orchestrator orchestrator;
    orchestrator.NbInQueue = 9;

    // The functions refer to the records above by reference, so cleared sees what fetch has just
    // done to the same object.
    struct Case {
        unsigned id;
        std::function<bool()> fetch;
        std::function<bool()> cleared;
    };
    const Case cases[] = {
        {0, [&] { return cmd->GetVersion(version); }, [&] { return version.GetMajor() == 0 && version.GetRevision().empty(); }},
        {1, [&] { return cmd->GetFeatures(features); }, [&] { return !features.IsTestVersion(); }},
        {4, [&] { return cmd->GetDisksInfo(disks); }, [&] { return disks.GetItems().empty(); }},
        {5, [&] { return cmd->GetPartitionsInfo(partitions); }, [&] { return partitions.GetItems().empty(); }},
        {10, [&] { return cmd->DEBUG_GetLogChannels(logs); }, [&] { return logs.GetItems().empty(); }},
        {13, [&] { return cmd->GetSystemReady(ready); }, [&] { return !ready.IsReady() && !ready.IsMultipleViableSystem(); }},
        {14, [&] { return cmd->GetOrchestratorInfo(orchestrator); }, [&] { return orchestrator.NbInQueue == 0; }},
    };
    cmd->SetDefaultTimeout(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // 300 ms against a wait of 100 makes the fetch run out of time. The delay is removed after
        // each row so that it touches one command only.
        board.SetDelay(c.id, 300ms);
        EXPECT_FALSE(c.fetch());
        EXPECT_TRUE(c.cleared());
        board.ClearFaults();
    }
}

TEST_F(CommandChannel, RepliesReadFromHandBuiltBytes)
{
    // These bytes do not come from the serializer used by the client, so a mistake shared by its
    // writing and reading sides would show up here.
    board.SetRawReply(Cmd::IdGetVersion,
                      Klv().U32("Major", 3).U32("Minor", 1).U32("Patch", 4).Text("Revision", "b15").bytes);
    Data::Version version;
    ASSERT_TRUE(cmd->GetVersion(version));
    EXPECT_EQ(version.GetMajor(), 3u);
    EXPECT_EQ(version.GetMinor(), 1u);
    EXPECT_EQ(version.GetPatch(), 4u);
    EXPECT_EQ(version.GetRevision(), "b15");

    const Klv channel = Klv().Text("Name", "raid").U32("Level", 4);
    struct Case {
        const char* what;
        Helpers::Bytes reply;
    };
    // A reply must hold every expected item under its exact name; one missing or misspelt item
    // makes the whole record fail.
    const Case broken[] = {
        {"missing item", Klv().U32("Major", 3).U32("Minor", 1).Text("Revision", "b15").bytes},
        {"misspelt item", Klv().U32("Majr", 3).U32("Minor", 1).U32("Patch", 4).Text("Revision", "b15").bytes},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.what);
        board.SetRawReply(Cmd::IdGetVersion, c.reply);
        // Filled again before each reply, so the zero checked below comes from this failed read
        // and not from the one before.
        version = Data::Version(9, 9, 9, "x");
        EXPECT_FALSE(cmd->GetVersion(version));
        EXPECT_EQ(version.GetMajor(), 0u);
    }

    // The count says two but only one entry follows. The whole reply is rejected, so the readable
    // first entry must not remain in the list either.
    board.SetRawReply(Cmd::IdGetLogChannels, Klv().U32("Items_Count", 2).Nested("Items_1", channel).bytes);
    Data::Collection<Data::LogChannel> logs({Data::LogChannel("old", 1)});
    EXPECT_FALSE(cmd->DEBUG_GetLogChannels(logs)); // the second element is missing
    EXPECT_TRUE(logs.GetItems().empty());
    // The same entry with a matching count is accepted, which shows that the count alone caused
    // the rejection.
    board.SetRawReply(Cmd::IdGetLogChannels, Klv().U32("Items_Count", 1).Nested("Items_1", channel).bytes);
    ASSERT_TRUE(cmd->DEBUG_GetLogChannels(logs));
    ASSERT_EQ(logs.GetItems().size(), 1u);
    EXPECT_EQ(logs.GetItems()[0].Name, "raid");
    EXPECT_EQ(logs.GetItems()[0].Level, 4u);
}

// Closing is not final: the next command opens the connection again by itself, without any call to
// reconnect.
TEST(CommandChannelReconnect, CloseThenNextCommandReconnects)
{
    StorageUnitBoard board;
    ASSERT_GT(board.Start(), 0);
    Cmd cmd(board.Endpoint());
    cmd.SetDefaultTimeout(2000);
    EXPECT_TRUE(cmd.DEBUG_ResetStats());
    cmd.Close();
    EXPECT_TRUE(cmd.DEBUG_ResetStats());
}

} // namespace

namespace {

TEST(CommandChannelBoardNet, TheUnitIsReachedAtItsBoardAddress)
{
    ::setenv("QRV_BOARD_NET", "127.0.0", 1);
    {
        // The inner scope ends the client and the board while the variable is still set, so both
        // work under the same address mapping from start to finish.
        StorageUnitBoard board;
        // The variable replaces the first three numbers of the address and the last one is kept,
        // so a board address can be tested on the local machine.
        ASSERT_GT(board.Start("tcp://169.254.0.3:0"), 0); // listens on 127.0.0.3
        // The endpoint still shows the board address, so the client has to apply the same mapping
        // itself to reach it.
        EXPECT_EQ(board.Endpoint().rfind("tcp://169.254.0.3:", 0), 0u);
        Cmd cmd(board.Endpoint());
        cmd.SetDefaultTimeout(2000);
        EXPECT_TRUE(cmd.DEBUG_ResetStats());
    }
    ::unsetenv("QRV_BOARD_NET");
}

} // namespace

}  // namespace CmdTestsCases
}  // namespace
