// The log server: settings files, thresholds, passes and fairness, the
// microcode's commands and pipe through the board simulator.
#include "SysLogServer.h"
#include "TestRoot.h"

#include <HwOsBase/GlobalReference.h>
#include <Sim/Board.h>

#include <gtest/gtest.h>

#include <QrvTest/LeftBeside.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SysLogServerTestsCases {

namespace {

// Each test calls Make() itself, because the settings files are read when the server is built and
// must be on disk by then. The root is declared before the server, and TearDown() destroys the
// server first, since shutting down still writes to the log files under that root.
class SysLogServerTest : public ::testing::Test {
protected:
    // Passing false builds the server without its own task, so nothing is handled until a test
    // calls ProcessMessages(). This makes the figures of each pass exact.
    void Make() { server = std::make_unique<CSysLogServer>(false); }
    void TearDown() override
    {
        server.reset();
        // The field count is shared by the whole process; a value left here would give the next
        // test's server a jump it does not expect.
        GlobalReference.store(0);
    }
    std::string LogText(const char* name) { return TestRoot::Read(root.Log(name)); }
    unsigned Count(const std::string& text, const std::string& what)
    {
        unsigned n = 0;
        // The search restarts one character after each hit, so overlapping matches count too.
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    TestRoot root;
    std::unique_ptr<CSysLogServer> server;
};

// A source with a fixed load that counts how often it was served.
class FixedSource : public CSysLogSource {
public:
    // The load stays the same however often the source is served, which keeps the share of turns
    // between two sources predictable.
    explicit FixedSource(unsigned char load) : m_load(load) {}
    void LogMessage(unsigned, unsigned char, short, short, unsigned char, const char*, ...) override {}
    void ReadMessage(CSysLogMessage* message) override
    {
        // The message is handed back blank, so a turn spent on this source is counted without a
        // real log line behind it.
        message->Init();
        ++served;
    }
    unsigned char GiveLoad() override { return m_load; }
    unsigned served = 0;

private:
    unsigned char m_load;
};

} // namespace

TEST_F(SysLogServerTest, DefaultsWithoutSettingsFiles)
{
    Make();
    EXPECT_EQ(server->GetSelectedChannel(), 65u);
    for (unsigned channel : {64u, 65u, 185u, 277u}) {
        EXPECT_EQ(server->GetThreshold(channel), 1u) << channel;
        EXPECT_EQ(server->GetMaxFileSize(channel), 5242880u) << channel;
    }
    EXPECT_EQ(server->GetThreshold(20), 0u); // microcode not attached
    // A channel beyond the table reads as threshold 0, the same as a silenced one, instead of
    // failing.
    EXPECT_EQ(server->GetThreshold(350), 0u);
    EXPECT_TRUE(server->CanIDisplayLogMessage(65, 1));
    // A message passes when its criticity lies between 1 and the threshold. With threshold 1 that
    // leaves criticity 1 alone: 2 is above it, and 0 is refused although it is lower.
    EXPECT_FALSE(server->CanIDisplayLogMessage(65, 2));
    EXPECT_FALSE(server->CanIDisplayLogMessage(65, 0));
    server->DisableLogs();
    EXPECT_FALSE(server->CanIDisplayLogMessage(65, 1));
    EXPECT_EQ(server->mTavrolixSource.GiveLoad(), 0u);
    EXPECT_TRUE(server->IsFileOpened(227));
    EXPECT_FALSE(server->IsFileOpened(65));
}

TEST_F(SysLogServerTest, SettingsFilesAreRead)
{
    // A record is three channel digits, a mark and a threshold digit, and '*' marks the selected
    // channel. Records with an unknown channel, a digit out of range or no number are passed over,
    // and the lines after them still count.
    TestRoot::Write(root.Qrv("logcfg.cfg"), "065*3\r\n300-2\r\n070-7\r\n071-2\r\nabc-1\r\n072#0\r\n");
    // Of the channels checked below, only 66 gets its new size. A size of 1000, a channel given as
    // text and a size of 2000000000 each leave the default of 5242880 in place.
    TestRoot::Write(root.Qrv("logcfgparam.json"),
                    "{\"Channel\": 65, \"FileSize\": 1000}\n"
                    "{\"Channel\": 66, \"FileSize\": 10485760}\n"
                    "{\"Channel\": 60, \"FileSize\": 10485760}\n"
                    "{\"Channel\": \"67\", \"FileSize\": 10485760}\n"
                    "not json\n"
                    "{\"Channel\": 68, \"FileSize\": 2000000000}\n"
                    "{\"FileSize\": 10485760}\n");
    Make();
    EXPECT_EQ(server->GetSelectedChannel(), 65u);
    EXPECT_EQ(server->GetThreshold(65), 3u);
    EXPECT_EQ(server->GetThreshold(70), 1u); // digit 7 sets nothing
    EXPECT_EQ(server->GetThreshold(71), 2u);
    EXPECT_EQ(server->GetThreshold(72), 0u); // any separator but '*' counts as '-'
    EXPECT_EQ(server->GetMaxFileSize(65), 5242880u);
    EXPECT_EQ(server->GetMaxFileSize(66), 10485760u);
    EXPECT_EQ(server->GetMaxFileSize(67), 5242880u);
    EXPECT_EQ(server->GetMaxFileSize(68), 5242880u);

    // Saved whole: 270 records, the selected channel marked.
    server->SetThreshold(66, 2);
    ASSERT_TRUE(server->SaveThresholdConfig());
    const std::string saved = TestRoot::Read(root.Qrv("logcfg.cfg"));
    // Each record takes 7 bytes: three digits, the mark, the threshold digit, CR and LF. The whole
    // table is written, so channels missing from the file that was read now appear in it.
    EXPECT_EQ(saved.size(), 270u * 7u);
    EXPECT_EQ(saved.substr(0, 7), "000-0\r\n");
    EXPECT_NE(saved.find("065*3\r\n"), std::string::npos);
    EXPECT_NE(saved.find("066-2\r\n"), std::string::npos);
    EXPECT_EQ(QrvTest::LeftBeside(root.Qrv("logcfg.cfg")), std::vector<std::string>{});
}

TEST_F(SysLogServerTest, SetThresholdAndMicrocodeCommands)
{
    Make();
    Sim::Board board;
    // Attaching queues commands but sends none yet; each goes out in a later pass, once the board
    // can take it.
    server->EnableUCodeLog(board.Proxy());
    EXPECT_TRUE(board.ReaderAttached());
    EXPECT_EQ(server->GetThreshold(20), 1u);
    // 56 threshold commands, then 4 and 16.
    EXPECT_EQ(server->PendingCommands(), 58u);

    // A threshold above 3 is held to 3. Channel 70 does not belong to the microcode and channel
    // 400 does not exist, so of these three calls only the one for channel 20 queues a command: 58
    // + 1 = 59.
    server->SetThreshold(70, 9);
    EXPECT_EQ(server->GetThreshold(70), 3u);
    server->SetThreshold(20, 0);
    EXPECT_EQ(server->GetThreshold(20), 0u);
    server->SetThreshold(400, 1);
    EXPECT_EQ(server->PendingCommands(), 59u);

    std::vector<SYSLOG_CMD_CONTROL> taken;
    // One command goes out per pass and the board must answer before the next, so 59 commands need
    // at least 59 rounds; 80 leaves some margin.
    for (int pass = 0; pass < 80; ++pass) {
        server->ProcessMessages();
        board.RespondToLogCommand();
    }
    const auto& commands = board.LogCommands();
    ASSERT_EQ(commands.size(), 59u);
    // A threshold command carries the channel in value1 and the threshold in commandParameter. The
    // order of queueing is kept, so the change to channel 20 arrives last, after the whole set
    // sent on attaching.
    EXPECT_EQ(+commands[0].command, 1);
    EXPECT_EQ(+commands[0].value1, 0u);
    EXPECT_EQ(+commands[0].commandParameter, 1);
    EXPECT_EQ(+commands[56].command, 4);
    EXPECT_EQ(+commands[57].command, 16);
    EXPECT_EQ(+commands[58].command, 1);
    EXPECT_EQ(+commands[58].value1, 20u);
    EXPECT_EQ(+commands[58].commandParameter, 0);

    // The field stamp follows the hub's count; a jump above 5 is sent.
    board.ClearLogCommands();
    // The count goes from 0 to 100, well past the step of 5, so the new value is sent to the board
    // in value2.
    GlobalReference.store(100);
    server->ProcessMessages();
    board.RespondToLogCommand();
    server->ProcessMessages();
    ASSERT_EQ(board.LogCommands().size(), 1u);
    EXPECT_EQ(+board.LogCommands()[0].command, 8);
    EXPECT_EQ(+board.LogCommands()[0].value2, 100u);
    EXPECT_EQ(server->GetFieldStamp(), 100u);
}

TEST_F(SysLogServerTest, FullCommandQueueRefusesAndCounts)
{
    Make();
    Sim::Board board;
    board.StallResponder(true);
    server->EnableUCodeLog(board.Proxy()); // 58 queued
    // The queue holds 300 commands: 58 + 243 = 301, so exactly the last one is refused. The index
    // modulo 56 stays within the microcode channels, and setting a channel to the threshold it
    // already has queues a command all the same.
    for (unsigned i = 0; i < 243; ++i) {
        server->SetThreshold(i % 56, 2);
    }
    EXPECT_EQ(server->PendingCommands(), 300u);
    EXPECT_EQ(server->GetStatistics().commandsRefused, 1u);
    // Nothing undelivered was overwritten: the first command is still the oldest.
    board.StallResponder(false);
    server->ProcessMessages();
    board.RespondToLogCommand();
    ASSERT_EQ(board.LogCommands().size(), 1u);
    EXPECT_EQ(+board.LogCommands()[0].command, 1);
    EXPECT_EQ(+board.LogCommands()[0].value1, 0u);
}

TEST_F(SysLogServerTest, FortyMessagesOverThreePasses)
{
    Make();
    for (int i = 0; i < 40; ++i) {
        server->mTavrolixSource.LogMessage(66, 1, 0, static_cast<short>(i), 0, "message %d", i);
    }
    server->mTavrolixSource.LogMessage(66, 2, 0, 0, 0, "above threshold");
    server->mTavrolixSource.LogMessage(350, 1, 0, 0, 0, "no channel");
    // The caller's path never touches a file.
    EXPECT_FALSE(std::filesystem::exists(root.Log("tvq_database.log")));
    // The threshold and the channel number are checked in LogMessage() itself, so the last two
    // messages never take room in the ring.
    EXPECT_EQ(server->mTavrolixSource.NbElems(), 40u);

    // A pass handles at most 20 messages. The 40 take two full passes, and the third finds
    // nothing, which ends the run: overflowCalls goes 1, 2, 0 while its maximum stays at 2.
    server->ProcessMessages();
    EXPECT_EQ(server->GetStatistics().logsPerCall, 20u);
    EXPECT_EQ(server->GetStatistics().overflowCalls, 1u);
    server->ProcessMessages();
    EXPECT_EQ(server->GetStatistics().overflowCalls, 2u);
    server->ProcessMessages();
    EXPECT_EQ(server->GetStatistics().logsPerCall, 0u);
    EXPECT_EQ(server->GetStatistics().overflowCalls, 0u);
    EXPECT_EQ(server->GetStatistics().overflowCallsMax, 2u);
    const std::string log = LogText("tvq_database.log");
    EXPECT_EQ(Count(log, "|message "), 40u);
    EXPECT_EQ(Count(log, "lost"), 0u);
    EXPECT_EQ(Count(log, "above threshold"), 0u);

    SYSLOG_STAT stats[5];
    // The array has room for 5 entries, so a call that filled 20 would write past its end. A count
    // of 20 or of 0 gives no entries at all.
    EXPECT_EQ(server->GetMaxStatisticArray(20, stats), 0u);
    EXPECT_EQ(server->GetMaxStatisticArray(0, stats), 0u);
    server->mTavrolixSource.LogMessage(67, 1, 0, 0, 0, "one");
    server->mTavrolixSource.LogMessage(68, 1, 0, 0, 0, "one");
    server->mTavrolixSource.LogMessage(68, 1, 0, 0, 0, "two");
    server->ProcessMessages();
    // The busiest channel comes first: 66 with 40 messages, 68 with two, 67 with one. Channels
    // without messages are left out, so 3 entries come back although 5 were asked for.
    ASSERT_EQ(server->GetMaxStatisticArray(5, stats), 3u);
    EXPECT_EQ(+stats[0].Channel_U32, 66u);
    EXPECT_EQ(+stats[1].Channel_U32, 68u);
    EXPECT_EQ(+stats[2].Channel_U32, 67u);
}

// The debug page's reset is asked of the task, which clears every figure at
// the start of its next pass, in the middle of a run of full passes too: the
// run then starts again at that pass, from the field count of that pass.
TEST_F(SysLogServerTest, AResetIsTakenByTheNextPassWholly)
{
    Make();
    // 60 messages fill exactly three passes of 20, so the pass that takes the reset is itself a
    // full one and has a new run to start.
    for (int i = 0; i < 60; ++i) {
        server->mTavrolixSource.LogMessage(66, 1, 0, static_cast<short>(i), 0, "message %d", i);
    }
    GlobalReference.store(500);
    server->ProcessMessages();
    GlobalReference.store(510);
    server->ProcessMessages();
    server->RequestStatisticsReset();
    CSysLogServer::Statistics s = server->GetStatistics();
    EXPECT_TRUE(s.inOverflow);
    EXPECT_EQ(s.overflowCalls, 2u);
    EXPECT_EQ(s.overflowDuration, 10u) << "nothing cleared before the task's pass";

    GlobalReference.store(1000);
    server->ProcessMessages();
    s = server->GetStatistics();
    EXPECT_EQ(s.logsPerCall, 20u);
    EXPECT_EQ(s.logsPerCallMax, 20u);
    EXPECT_EQ(s.overflowCalls, 1u);
    EXPECT_EQ(s.overflowCallsMax, 1u);
    EXPECT_TRUE(s.inOverflow);
    EXPECT_EQ(s.overflowStart, 1000u);
    EXPECT_EQ(s.overflowDuration, 0u);
    EXPECT_EQ(s.overflowDurationMax, 0u);
    // Only one pass has measured the ring since the reset, so its load is also the maximum.
    EXPECT_EQ(s.ringLoadMax, s.ringLoad);
}

// The task's figures read and reset from another thread while the task
// writes them every 20 ms: each copy is one pass's figures (a current value
// never above its maximum, a pass never beyond its budget), and the thread
// checker sees no access outside the mutex.
TEST_F(SysLogServerTest, FiguresCopiedAndResetWhileTheTaskRuns)
{
    server = std::make_unique<CSysLogServer>(true);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 100000 && !stop.load(); ++i) {
            // Up to 16 messages a millisecond are far more than the 20 that a pass takes every 20
            // ms, so the passes stay full while the figures are read.
            server->mTavrolixSource.LogMessage(66, 1, 0, static_cast<short>(i), 0, "message %d", i);
            if (i % 16 == 15)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    unsigned torn = 0, passesSeen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (passesSeen < 20 && std::chrono::steady_clock::now() < until) {
        const CSysLogServer::Statistics s = server->GetStatistics();
        if (s.logsPerCall > s.logsPerCallMax || s.logsPerCallMax > CSysLogServer::loopsPerBgTask ||
            s.overflowCalls > s.overflowCallsMax || s.ringLoad > s.ringLoadMax ||
            s.overflowDuration > s.overflowDurationMax)
            ++torn;
        // This counts copies that show a pass with messages. Copies are taken about every 7 ms and
        // passes run every 20 ms, so one pass can be counted more than once.
        passesSeen += s.logsPerCall != 0 ? 1 : 0;
        server->RequestStatisticsReset();
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    stop = true;
    // The thread logs through the server, so it has to end before TearDown() destroys it.
    writer.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_GE(passesSeen, 20u) << "the task wrote messages meanwhile";
}

TEST_F(SysLogServerTest, LightSourceIsServedAfterElevenTurns)
{
    Make();
    FixedSource light(10);
    FixedSource heavy(90);
    // The server has two places for sources. Its own has to leave so that both test sources fit,
    // and the third is then refused.
    server->RemoveSource(&server->mTavrolixSource);
    ASSERT_TRUE(server->AddSource(&light));
    ASSERT_TRUE(server->AddSource(&heavy));
    FixedSource third(50);
    EXPECT_FALSE(server->AddSource(&third));
    EXPECT_EQ(server->GetSourceId(&heavy), 1u);
    // A source that is not registered gets 2, one past the last valid index.
    EXPECT_EQ(server->GetSourceId(&third), 2u);
    server->ProcessMessages();
    // (100 - 10) / 10 + 1 = 10: served when its waiting count exceeds 10,
    // i.e. on the 12th turn; then again 12 turns later.
    EXPECT_EQ(light.served, 1u);
    // A pass has 20 turns. The light source takes the 12th and would be due again on the 24th, so
    // the other 19 go to the heavy one.
    EXPECT_EQ(heavy.served, 19u);
    // The server holds the addresses of these local objects and outlives them, so they must be
    // taken out before the test returns.
    server->RemoveSource(&light);
    server->RemoveSource(&heavy);
}

TEST_F(SysLogServerTest, MicrocodePipeReachesChannelFiles)
{
    Make();
    Sim::Board board;
    server->EnableUCodeLog(board.Proxy());
    ASSERT_TRUE(board.WriteLogRecord(24, 1, 0x10, 0, "avfs up"));
    // No such channel exists, so the record has no file of its own; a line naming the channel goes
    // to the microcode's general log instead.
    ASSERT_TRUE(board.WriteLogRecord(400, 1, 0x11, 1, "bad channel"));
    ASSERT_TRUE(board.WriteLogRecord(24, 3, 0x12, 1, "debug dropped by nobody"));
    for (int pass = 0; pass < 3; ++pass) {
        server->ProcessMessages();
    }
    const std::string log = LogText("mc_avfs.log");
    EXPECT_NE(log.find("|00000010|C|     0| 0|avfs up\r\n"), std::string::npos);
    EXPECT_NE(log.find("uCode"), std::string::npos);
    EXPECT_NE(LogText("mc_general.log").find("SYSLOG DEBUG - Channel == 400"), std::string::npos);

    // Detached: the pipe is no longer read.
    server->DisableUCodeLog();
    // The board still accepts the record, so its absence from the file comes from the server no
    // longer reading the pipe.
    ASSERT_TRUE(board.WriteLogRecord(24, 1, 0x13, 2, "after detach"));
    server->ProcessMessages();
    EXPECT_EQ(LogText("mc_avfs.log").find("after detach"), std::string::npos);
}

TEST_F(SysLogServerTest, OperatorActionsAndHeader)
{
    Make();
    server->mTavrolixSource.LogMessage(65, 1, 0, 0, 0, "first");
    server->ProcessMessages();
    EXPECT_TRUE(server->IsFileOpened(65));
    // The file of channel 65 is already open with the earlier header. The new text shows up in
    // that channel's log only when a file is started afresh, which the deletion below brings
    // about.
    server->SetLogFileHeader(123, "01.02.03.04567", "2.1");
    EXPECT_NE(std::string(server->GetLogFileHeader()).find("Machine 123    --- Tavrolix version 01.02.03.04567"),
              std::string::npos);
    server->ExtractFiles(65);
    EXPECT_NE(LogText("_tvq_general.log").find("first"), std::string::npos);
    server->DeleteFiles(65);
    TestRoot::Write(root.Qrv("logcfg.cfg"), "065-2\r\n");
    server->ReloadThresholds();
    EXPECT_EQ(server->GetThreshold(65), 2u);
    // Criticity 2 passes only because the reload raised the threshold of channel 65 from 1 to 2.
    server->mTavrolixSource.LogMessage(65, 2, 0, 0, 0, "after reload");
    for (int pass = 0; pass < 3; ++pass) {
        server->ProcessMessages();
    }
    const std::string log = LogText("tvq_general.log");
    EXPECT_NE(log.find("after reload"), std::string::npos);
    EXPECT_NE(log.find("QRV BROADCAST --- Machine 123"), std::string::npos);
}

// Shutting the server down writes its last notice into every open file.
TEST_F(SysLogServerTest, ShutdownNoticeReachesTheOpenFiles)
{
    Make();
    server->mTavrolixSource.LogMessage(65, 1, 0, 0, 0, "before the end");
    server->mTavrolixSource.LogMessage(66, 1, 0, 0, 0, "before the end");
    server->ProcessMessages();
    // TearDown() resets the pointer again, which does nothing once it is empty.
    server.reset(); // shuts down
    for (const char* name : {"tvq_general.log", "tvq_database.log"}) {
        SCOPED_TRACE(name);
        const std::string log = LogText(name);
        const std::size_t last = log.find("before the end");
        ASSERT_NE(last, std::string::npos);
        // Searching from the message onwards proves that the notice was written after it and not
        // when the server started.
        EXPECT_NE(log.find("Exiting System Logging", last), std::string::npos);
    }
}

// A threshold change is noted in the channel's own file, also a change to
// "No Log", which silences the channel only after the notice.
TEST_F(SysLogServerTest, ThresholdChangeNotices)
{
    Make();
    server->mTavrolixSource.LogMessage(66, 1, 0, 0, 0, "opens the file");
    server->ProcessMessages();
    // The two calls take the threshold from 1 to 2 and from 2 to 0, so each notice names the value
    // left by the call before. Notices have criticity 1 and code 1, which is why they also reach
    // the error file.
    server->SetThreshold(66, 2);
    server->SetThreshold(66, 0);
    server->mTavrolixSource.LogMessage(66, 1, 0, 0, 0, "silenced");
    server->ProcessMessages();
    const std::string log = LogText("tvq_database.log");
    EXPECT_NE(log.find("|C|     0| 0|--- Criticity Threshold changed from Critical to Normal ---"), std::string::npos);
    EXPECT_NE(log.find("--- Criticity Threshold changed from Normal to No Log ---"), std::string::npos);
    EXPECT_EQ(log.find("silenced"), std::string::npos);
    EXPECT_NE(LogText("tvq_database.err").find("|0001|--- Criticity Threshold changed"), std::string::npos);
}

// Logging threads against the task and an operator reload.
TEST_F(SysLogServerTest, ConcurrentLoggingTaskAndReload)
{
    server = std::make_unique<CSysLogServer>(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop changes its own copy while the
        // threads run.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 500; ++i) {
                server->mTavrolixSource.LogMessage(static_cast<unsigned>(70 + t), 1, 0, 0, 0, "thread %d msg %d", t, i);
            }
        });
    }
    // The threads log at criticity 1, which the default threshold lets through. If a reload left a
    // channel at 0 even for a moment, messages would be refused and the total would fall short.
    // Channel 75 is used by none of the threads, so its changes add nothing to the files counted.
    for (int r = 0; r < 5; ++r) {
        server->ReloadThresholds();
        server->SetThreshold(75, 2);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The threads have ended, so no new message can arrive behind the flush. The server is then
    // destroyed before the files are read.
    server->FlushPendingMessages();
    server.reset();
    unsigned total = 0;
    for (int t = 0; t < 4; ++t) {
        total += Count(LogText(("tvq_remote_" + std::to_string(t + 1) + ".log").c_str()), " msg ");
    }
    // Four threads of 500 messages each: one message dropped or written twice would change the
    // sum.
    EXPECT_EQ(total, 2000u);
}

}  // namespace SysLogServerTestsCases
}  // namespace
