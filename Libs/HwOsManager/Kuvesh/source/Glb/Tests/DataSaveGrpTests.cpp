// The data save groups: the save cycle pass by pass, a whole save against the
// simulated board (command 66, the board fetching files 27 and 28), the
// watchdog on an injected clock, the external file through the 2 MiB window,
// loading at start, shutdown, and the "DataSaveGrp" page.
#include "SimMicrocodeFixture.h"

#include <DataSaveGrp.h>
#include <MorbHooks.h>
#include "ManualTicks.h"
#include <NqzTimer.h>
#include <Screen.h>
#include <Sim/PeerBoards/FileServerBoard.h>
#include <Sim/SaveFetch.h>

#include <Core/System/Os/RootedPath.h>
#include <QrvTest/IpcPrefix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DataSaveGrpTestsCases {

using QRV::Communication::FileXfer::FileInfo;
using QRV::Communication::FileXfer::RemoteFileHandler;
using QRV::Tavrolix::DataBackup::DataHandler;
using Sim::PeerBoards::FileServerBoard;
namespace FileXfer = QRV::Communication::FileXfer;
using Bytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

namespace {

Bytes Pattern(std::size_t n, unsigned seed = 1)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed * 13 + i * 7 + (i >> 9));
    return b;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Endpoint(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

using HubTest::ManualTicks;

// What the instances did, in order.
std::vector<std::string> Calls;

// A module with a table: it writes it under its key when asked.
class Module : public CDataSaveGrp {
public:
    Module(unsigned key, Bytes table, bool registerInstance = true)
        : CDataSaveGrp(registerInstance), m_key(key), m_table(std::move(table))
    {
    }
    void v_save() override
    {
        Calls.push_back("save " + std::to_string(m_key));
        if (!m_table.empty()) {
            CreateKey(m_key, static_cast<unsigned>(m_table.size()));
            WriteData(m_table.data(), static_cast<unsigned>(m_table.size()));
        }
    }
    void v_SaveTableCompleted() override { Calls.push_back("completed " + std::to_string(m_key)); }

private:
    unsigned m_key;
    Bytes m_table;
};

// A group that keeps the base's do-nothing operations.
class Plain : public CDataSaveGrp {
};

class DataSaveGrpTest : public MicrocodeTest::SimMicrocodeFixture {
protected:
    void SetUp() override
    {
        SimMicrocodeFixture::SetUp();
        m_prefix = QrvTest::UseIpcPrefix("qrvdsg");
        RemoteFileHandler& files = RemoteFileHandler::Instance();
        // The PC's side: 4 MiB chunks, so a board may ask more than the window.
        if (files.GetPort() == 0) {
            ASSERT_TRUE(files.Init("tcp://127.0.0.1:0", RemoteFileHandler::MaximumBufferSize, 2000, 0));
        }
        ASSERT_GT(files.GetPort(), 0);
        Sim::SaveFetcher::Settings fetch;
        fetch.pcEndpoint = Endpoint(files.GetPort());
        fetcher = std::make_unique<Sim::SaveFetcher>(global, fetch);
        fileServer = std::make_unique<FileServerBoard>();
        fileServer->ServeFromFile(27, fetcher->PathOf(27), 0x500000);
        DataSaveGrpSettings settings;
        settings.serverAddress = Endpoint(fileServer->Port());
        settings.loadRetryPauseMs = 20;
        CDataSaveGrp::SetSettings(settings);
        CDataSaveGrp::SetExternalDataFileName("");
        Calls.clear();
        Drain();
    }
    void TearDown() override
    {
        fileServer.reset();
        fetcher.reset();
        CDataSaveGrp::SetSettings(DataSaveGrpSettings{});
        CDataSaveGrp::SetExternalDataFileName("");
        QrvTest::RemoveIpcObjects();
        while (CScreen::getInstance().popKey() != 0) {
        }
        SimMicrocodeFixture::TearDown();
    }

    // Lines of the save machinery logged so far.
    const std::vector<std::string>& Drain()
    {
        for (auto& [channel, text] : SysLogCapture::DrainLog())
            if (channel == CDataSaveGrp::LogChannel)
                m_lines.push_back(text);
        return m_lines;
    }
    bool Logged(const std::string& text)
    {
        for (const std::string& line : Drain())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool WaitLogged(const std::string& text)
    {
        return WaitFor([&] { return Logged(text); }, 10s);
    }
    // Background passes until the state is reached (bounded).
    bool PassUntil(int state)
    {
        return WaitFor(
            [&] {
                CDataSaveGrp::BgTask();
                return CDataSaveGrp::GetStatus() == state;
            },
            20s);
    }
    std::size_t SaveCommands() { return microcode.RecordsOf(66).size(); }
    std::string Row(int row, int column, int count)
    {
        std::string text;
        for (int c = column; c < column + count; ++c)
            text.push_back(static_cast<char>(CScreen::getInstance().cell(row, c).character));
        return text;
    }

    std::unique_ptr<Sim::SaveFetcher> fetcher;
    std::unique_ptr<FileServerBoard> fileServer;
    std::string m_prefix;
    std::vector<std::string> m_lines;
};

} // namespace

TEST_F(DataSaveGrpTest, CycleByPasses)
{
    CDataSaveGrp hub(true);
    Module a(0xA, Pattern(10)), b(0xB, Pattern(20));
    Plain plain;
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    EXPECT_TRUE(Logged("Load data not required"));
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
    fetcher->SetNever(true);

    // Nobody flagged: start, gathering finds nothing, notifying, then the save command.
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_GATHERING);
    EXPECT_TRUE(Logged("Start Save"));
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_NOTIFYING);
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_SAVING_TABLES);
    EXPECT_EQ(CDataSaveGrp::S_mNbSaves_U32.load(), 1u);
    EXPECT_EQ(Calls, (std::vector<std::string>{"completed 10", "completed 11"}));
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAITING_4_END_OF_SAVE_TABLES);
    EXPECT_TRUE(WaitFor([&] { return SaveCommands() == 1; }));
    EXPECT_TRUE(Logged("Save Tables"));

    // The board closing file 28 completes it; the next save is 1,000 fields later.
    FileInfo close{};
    close.fileId = 28;
    close.operation = FileXfer::OpClose;
    CDataSaveGrp::IpServerListener(close);
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_SAVE_COMPLETE);
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
    EXPECT_TRUE(Logged("Save Complete (1)"));
    EXPECT_EQ(CDataSaveGrp::S_mExternalFileSaveStatus_E.load(), DSG_EXTERNAL_FILE_SAVE_STATUS_BACKUP_DONE);
    for (int field = 0; field < 999; ++field)
        CDataSaveGrp::ProcessRTSendCmd();
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
    CDataSaveGrp::ProcessRTSendCmd();
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_GATHERING);

    // Flagged instances are gathered one per pass, in slot order; a group
    // without v_save only has its flag cleared; then every instance is notified.
    Calls.clear();
    b.m_ChangedData_B = true;
    plain.m_ChangedData_B = true;
    a.m_ChangedData_B = true;
    CDataSaveGrp::BgTask();
    EXPECT_EQ(Calls, (std::vector<std::string>{"save 10"}));
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_GATHERING);
    CDataSaveGrp::BgTask();
    CDataSaveGrp::BgTask();
    EXPECT_FALSE(plain.m_ChangedData_B);
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_GATHERING);
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_NOTIFYING);
    CDataSaveGrp::BgTask();
    EXPECT_EQ(Calls, (std::vector<std::string>{"save 10", "save 11", "completed 10", "completed 11"}));
    EXPECT_FALSE(a.m_ChangedData_B);
    EXPECT_FALSE(b.m_ChangedData_B);
    Bytes back(20);
    EXPECT_EQ(CDataSaveGrp::RetrieveData(0xB, back.data(), 20), 1);
    EXPECT_EQ(back, Pattern(20));
}

TEST_F(DataSaveGrpTest, TheThousandAndFirstInstanceNeverSaves)
{
    CDataSaveGrp hub(true);
    std::vector<std::unique_ptr<Module>> modules;
    for (unsigned i = 1; i < CDataSaveGrp::MaxInstances; ++i)
        modules.push_back(std::make_unique<Module>(i, Bytes{}));
    Module extra(5000, Pattern(4));
    Module unregistered(6000, Pattern(4), false);
    EXPECT_EQ(CDataSaveGrp::S_mNbInstance_U32, CDataSaveGrp::MaxInstances + 2);
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    extra.m_ChangedData_B = true;
    unregistered.m_ChangedData_B = true;
    modules.back()->m_ChangedData_B = true;
    CDataSaveGrp::BgTask();
    ASSERT_TRUE(PassUntil(DSG_STS_NOTIFYING));
    EXPECT_EQ(Calls, (std::vector<std::string>{"save 999"}));
    EXPECT_TRUE(extra.m_ChangedData_B);
    EXPECT_TRUE(unregistered.m_ChangedData_B);
    // A freed slot is taken by the next instance.
    modules.pop_back();
    Module late(7000, Pattern(4));
    EXPECT_EQ(CDataSaveGrp::S_mpTabInst_O[CDataSaveGrp::MaxInstances - 1], &late);
}

// A whole save: the save command, the board fetching both files on its own
// thread, state 7 then 2; at the next start the board serves file 27 back.
TEST_F(DataSaveGrpTest, FullSaveAgainstTheBoardAndLoadAtTheNextStart)
{
    const Bytes table = Pattern(3000, 5);
    const Bytes external = Pattern(70000, 6);
    WriteFile(Jvx::Os::RootedPath("/tmp/ext.bin"), external);
    fetcher->SetDelayMs(100); // a board that fetches a little late
    {
        CDataSaveGrp hub(true);
        Module module(0x1234, table);
        // A fresh board serves zeros: no valid data, the runtime starts empty.
        EXPECT_EQ(CDataSaveGrp::LoadTable(true), 0);
        EXPECT_TRUE(Logged("Open success 5242880 bytes"));
        EXPECT_TRUE(Logged("Signature not found"));
        EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
        CDataSaveGrp::SetExternalDataFileName("/tmp/ext.bin");
        module.m_ChangedData_B = true;
        ASSERT_TRUE(PassUntil(DSG_STS_WAITING_4_END_OF_SAVE_TABLES));
        ASSERT_TRUE(fetcher->WaitCompleted(1, 20000));
        // Only the background pass leaves state 7.
        EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_SAVE_COMPLETE);
        CDataSaveGrp::BgTask();
        EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
        EXPECT_TRUE(Logged("Save Complete (1)"));
        EXPECT_TRUE(Logged("Opening data save group (5242880 bytes)"));
        EXPECT_TRUE(Logged("Opening external data file /tmp/ext.bin (70000 bytes)"));
        EXPECT_TRUE(Logged("Closing external data file - DataSaveGrp finished"));
        EXPECT_EQ(SaveCommands(), 1u);
        const Bytes kept = Sim::SaveFetcher::ReadKept(fetcher->PathOf(27));
        ASSERT_EQ(kept.size(), 0x500000u);
        EXPECT_TRUE(kept == Bytes(CDataSaveGrp::Buffer(), CDataSaveGrp::Buffer() + 0x500000));
        EXPECT_TRUE(Sim::SaveFetcher::ReadKept(fetcher->PathOf(28)) == external);
    }
    // The next start reads the board's copy back.
    m_lines.clear();
    CDataSaveGrp hub(true);
    EXPECT_EQ(CDataSaveGrp::LoadTable(true), 0);
    EXPECT_TRUE(Logged("Open success 5242880 bytes"));
    EXPECT_TRUE(Logged("Magic Number 20180321 Nb elems 1 Size 3036 Free 5239844"));
    Bytes back(3000);
    EXPECT_EQ(CDataSaveGrp::RetrieveData(0x1234, back.data(), 3000), 1);
    EXPECT_EQ(back, table);
}

TEST_F(DataSaveGrpTest, WatchdogOnTheInjectedClock)
{
    ManualTicks ticks;
    fetcher->SetNever(true);
    CDataSaveGrp hub(true);
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    ASSERT_TRUE(PassUntil(DSG_STS_WAITING_4_END_OF_SAVE_TABLES));
    ASSERT_TRUE(WaitFor([&] { return fetcher->Requests() == 1; }));
    ticks.AdvanceSeconds(179);
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAITING_4_END_OF_SAVE_TABLES);
    ticks.AdvanceSeconds(2);
    CDataSaveGrp::BgTask();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
    EXPECT_TRUE(Logged("Watchdog triggered (180 sec)"));
    EXPECT_FALSE(Logged("Save Complete"));
    // Only a completed save marks the external file saved.
    EXPECT_EQ(CDataSaveGrp::S_mExternalFileSaveStatus_E.load(), DSG_EXTERNAL_FILE_SAVE_STATUS_IDLE);
    // The longest cycle counts the watchdog's wait.
    EXPECT_GE(GL_NqzTimer_O.TickToTime(CDataSaveGrp::S_mMaxDuration_U64.load(), 1), 181u);
}

// The external data file is served through the 2 MiB window: each read is
// answered in place (operation 8), never more than the window.
TEST_F(DataSaveGrpTest, ExternalFileThroughTheWindow)
{
    const Bytes external = Pattern(5 * 1024 * 1024, 9);
    WriteFile(Jvx::Os::RootedPath("/tmp/big.bin"), external);
    CDataSaveGrp hub(true);
    CDataSaveGrp::SetExternalDataFileName("/tmp/big.bin");
    FileInfo info{};
    info.fileId = 28;
    info.operation = FileXfer::OpOpenRead;
    ASSERT_EQ(CDataSaveGrp::IpServerListener(info), 0u);
    ASSERT_EQ(info.fileSize, external.size());
    unsigned char* const window = info.data;
    ASSERT_NE(window, nullptr);
    struct Read {
        unsigned asked;
        unsigned served;
    };
    // 1 MiB, then more than the window (served at most the window, never
    // written past it), then the rest in two reads.
    const Read reads[] = {{0x100000, 0x100000}, {0x300000, 0x200000}, {0x100000, 0x100000}, {0x100000, 0x100000}};
    std::size_t position = 0;
    for (const Read& r : reads) {
        SCOPED_TRACE(r.asked);
        FileInfo read{};
        read.fileId = 28;
        read.operation = FileXfer::OpReadRequest;
        read.data = window;
        read.size = r.asked;
        ASSERT_EQ(CDataSaveGrp::IpServerListener(read), 0u);
        EXPECT_EQ(read.operation, FileXfer::OpReadInPlace);
        ASSERT_EQ(read.size, r.served);
        EXPECT_TRUE(std::equal(window, window + r.served, external.begin() + static_cast<long>(position)));
        position += r.served;
    }
    EXPECT_EQ(position, external.size());
    EXPECT_EQ(CDataSaveGrp::S_mDebugCurrentPosInFileToSave_U32.load(), external.size());
    // Past the end: zeros, never the bytes of an earlier read.
    FileInfo past{};
    past.fileId = 28;
    past.operation = FileXfer::OpReadRequest;
    past.size = 16;
    CDataSaveGrp::IpServerListener(past);
    EXPECT_TRUE(Logged("Request to read 16 bytes of external data file returned 0 bytes"));
    EXPECT_EQ(Bytes(window, window + 16), Bytes(16, 0));
    FileInfo close{};
    close.fileId = 28;
    close.operation = FileXfer::OpClose;
    CDataSaveGrp::IpServerListener(close);
    EXPECT_TRUE(Logged("Closing external data file"));
}

// Through the file exchange: a board asking 4 MiB at a time gets at most the
// window per read and still keeps the whole 5 MiB file.
TEST_F(DataSaveGrpTest, BoardAskingMoreThanTheWindow)
{
    const Bytes external = Pattern(5 * 1024 * 1024, 11);
    WriteFile(Jvx::Os::RootedPath("/tmp/big.bin"), external);
    fetcher.reset();
    Sim::SaveFetcher::Settings fetch;
    fetch.pcEndpoint = Endpoint(RemoteFileHandler::Instance().GetPort());
    fetch.bufferSize = RemoteFileHandler::MaximumBufferSize;
    fetcher = std::make_unique<Sim::SaveFetcher>(global, fetch);
    CDataSaveGrp hub(true);
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    CDataSaveGrp::SetExternalDataFileName("/tmp/big.bin");
    ASSERT_TRUE(PassUntil(DSG_STS_WAITING_4_END_OF_SAVE_TABLES));
    ASSERT_TRUE(fetcher->WaitCompleted(1, 30000));
    ASSERT_TRUE(PassUntil(DSG_STS_WAIT_SAVE));
    EXPECT_TRUE(Logged("Save Complete (1)"));
    EXPECT_TRUE(Sim::SaveFetcher::ReadKept(fetcher->PathOf(28)) == external);
}

// A board that fetches the backup while the hub starts its first group: an
// open reaches the group's handler the moment it is registered, on the file
// exchange's thread. It finds the data buffer whole (its size) or is refused
// while no group exists; never a buffer half made (the thread checker sees
// the handler published after what it serves).
TEST_F(DataSaveGrpTest, BoardFetchingAsTheGroupStartsFindsTheBufferWhole)
{
    fetcher.reset();
    const std::string endpoint = Endpoint(RemoteFileHandler::Instance().GetPort());
    std::atomic<bool> stop{false};
    std::atomic<unsigned> opened{0};
    std::atomic<unsigned> wrongSize{0};
    std::thread board([&] {
        FileXfer::FileExchange exchange(200);
        exchange.SetRetryTimeouts(50, 50);
        for (int i = 0; i < 3000 && !stop.load(); ++i) {
            if (exchange.Open(endpoint, Sim::SaveFetcher::DataFileId, FileXfer::ReadAccess, FileXfer::Synchronous,
                              50) != FileXfer::Success)
                continue;
            opened.fetch_add(1);
            if (exchange.GetFileSize() != CDataSaveGrp::DataBufferSize)
                wrongSize.fetch_add(1);
            exchange.Close();
        }
    });
    for (int round = 0; round < 10; ++round) {
        CDataSaveGrp group(true);
        const unsigned before = opened.load();
        for (int wait = 0; wait < 2000 && opened.load() == before; ++wait)
            std::this_thread::sleep_for(1ms);
    }
    stop = true;
    board.join();
    EXPECT_GT(opened.load(), 0u);
    EXPECT_EQ(wrongSize.load(), 0u);
}

// Loading at start, as a table: what the board's file server has, how many
// opens it refuses, what LoadTable returns and logs.
TEST_F(DataSaveGrpTest, LoadTableCases)
{
    // A buffer with one record under key 0x55.
    DataHandler valid(0x500000);
    valid.AddData(0x55, Pattern(64).data(), 64, true);
    const Bytes validBytes(valid.Buffer(), valid.Buffer() + 0x500000);
    Bytes corrupted = validBytes;
    corrupted[0x500000 - 24 + 8] = 4; // the record's offset no longer 0
    struct Case {
        const char* name;
        Bytes kept; // empty: none yet (zeros are served)
        unsigned refusedOpens;
        int result;
        const char* line;
        bool hasRecord;
    };
    const std::vector<Case> cases = {
        {"a valid buffer", validBytes, 0, 0, "Magic Number 20180321 Nb elems 1 Size 100 Free 5242780", true},
        {"a zero buffer", {}, 0, 0, "Signature not found", false},
        {"a corrupted buffer", corrupted, 0, 0, "Invalid data found (Records not contiguous)", false},
        {"two refused opens, then the file", validBytes, 2, 0, "Open failed (0x1)", true},
        {"three refused opens", validBytes, 3, 1, "Open failed (0x1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_lines.clear();
        std::filesystem::remove(fetcher->PathOf(27));
        if (!c.kept.empty())
            WriteFile(fetcher->PathOf(27), c.kept);
        fileServer->FailOpens(27, c.refusedOpens, FileXfer::OpenRefused);
        // The key that the failed load waits for.
        CScreen::getInstance().pushKey('x');
        {
            CDataSaveGrp hub(true);
            EXPECT_EQ(CDataSaveGrp::LoadTable(true), c.result);
            EXPECT_TRUE(Logged(c.line));
            EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
            Bytes back(64);
            EXPECT_EQ(CDataSaveGrp::RetrieveData(0x55, back.data(), 64), c.hasRecord ? 1 : 0);
            EXPECT_EQ(CDataSaveGrp::S_mCommunicationProblem_B, c.result != 0);
            // The key was taken only by the failed load.
            EXPECT_EQ(CScreen::getInstance().popKey(), c.result != 0 ? 0 : 'x');
            if (c.result != 0) {
                EXPECT_EQ(CDataSaveGrp::S_mError_S16, -1);
                // After a failed load no save ever starts, and a shutdown ends at once.
                for (int i = 0; i < 5; ++i)
                    CDataSaveGrp::BgTask();
                EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_WAIT_SAVE);
                EXPECT_FALSE(Logged("Start Save"));
                CDataSaveGrp::ShutDown();
                EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_SHUT_DOWN);
                EXPECT_TRUE(Logged("Shutdown done"));
            }
        }
        fileServer->FailOpens(27, 0, 0);
    }
}

TEST_F(DataSaveGrpTest, ShutDownFromIdle)
{
    CDataSaveGrp hub(true);
    Module module(0x77, Pattern(8));
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    CDataSaveGrp::S_mTimer_U32 = 500; // no save due
    module.m_ChangedData_B = true;
    CDataSaveGrp::ShutDown();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_SHUT_DOWN);
    EXPECT_TRUE(Logged("Start Shutdown"));
    EXPECT_TRUE(Logged("Shutdown done"));
    EXPECT_FALSE(Logged("Notifying"));
    EXPECT_EQ(Calls, (std::vector<std::string>{"save 119"}));
    EXPECT_EQ(CDataSaveGrp::S_mShutdownRunning_U8, 1);
    EXPECT_EQ(SaveCommands(), 0u);
    CDataSaveGrp::BgTask();
    EXPECT_TRUE(Logged("Shutdown Complete (0)"));
}

TEST_F(DataSaveGrpTest, ShutDownDuringASave)
{
    CDataSaveGrp hub(true);
    Module module(0x78, Pattern(8));
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    fetcher->SetDelayMs(300);
    ASSERT_TRUE(PassUntil(DSG_STS_WAITING_4_END_OF_SAVE_TABLES));
    module.m_ChangedData_B = true;
    // The running save ends (the board fetches late), then the shutdown cycle gathers.
    CDataSaveGrp::ShutDown();
    EXPECT_EQ(CDataSaveGrp::GetStatus(), DSG_STS_SHUT_DOWN);
    EXPECT_TRUE(fetcher->WaitCompleted(1, 10000));
    EXPECT_TRUE(Logged("Save Complete (1)"));
    EXPECT_TRUE(Logged("Start Shutdown"));
    EXPECT_TRUE(Logged("Shutdown done"));
    EXPECT_EQ(Calls.back(), "save 120");
    EXPECT_EQ(SaveCommands(), 1u);
}

TEST_F(DataSaveGrpTest, ShutDownThatDoesNotEndInTime)
{
    DataSaveGrpSettings settings = CDataSaveGrp::Settings();
    settings.shutdownLimitMs = 300;
    CDataSaveGrp::SetSettings(settings);
    fetcher->SetNever(true);
    CDataSaveGrp hub(true);
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    ASSERT_TRUE(PassUntil(DSG_STS_WAITING_4_END_OF_SAVE_TABLES));
    CScreen::getInstance().pushKey('x');
    CDataSaveGrp::ShutDown();
    EXPECT_TRUE(Logged("Shutdown failed (state = 0x6)!!"));
    EXPECT_EQ(CScreen::getInstance().popKey(), 0);
}

TEST_F(DataSaveGrpTest, DebugPageAndKeys)
{
    CDataSaveGrp hub(true);
    ASSERT_EQ(CDataSaveGrp::LoadTable(false), 0);
    EXPECT_EQ(CDebug::Screen(1, 15, 7), static_cast<CDebug*>(&hub));
    CDataSaveGrp::S_mTimer_U32 = 321;
    CDataSaveGrp::DebugScreen(true);
    EXPECT_EQ(Row(3, 30, 12), "Max duration");
    EXPECT_EQ(Row(6, 1, 11), "dtsvgrp.bin");
    EXPECT_EQ(Row(7, 1, 11), "extdata.bin");
    EXPECT_EQ(Row(3, 1, 12), "Timer    321");
    EXPECT_EQ(Row(4, 13, 19), "2 DSG_STS_WAIT_SAVE");
    EXPECT_EQ(Row(9, 13, 34), "DSG_EXTERNAL_FILE_SAVE_STATUS_IDLE");
    EXPECT_EQ(Row(13, 24, 36), "seconds since last successful backup");

    // Row 8: the external data file's name beside its label.
    EXPECT_EQ(Row(8, 1, 9), "File name");
    EXPECT_EQ(Row(8, 13, 30), "none (no external data file)  ");
    CDataSaveGrp::Key(24660);
    CDataSaveGrp::DebugScreen(false);
    EXPECT_EQ(Row(8, 13, 30), "/tmp/Write.txt                ");
    CDataSaveGrp::Key(24658);
    CDataSaveGrp::DebugScreen(false);
    EXPECT_EQ(Row(8, 13, 30), "none (no external data file)  ");

    // While the board fetches the collected data.
    CDataSaveGrp::S_mState_E = DSG_STS_WAITING_4_END_OF_SAVE_TABLES;
    CDataSaveGrp::S_mDebugSaveStatus_U32 = 1;
    CDataSaveGrp::S_mDebugCurrentPosInFileToSave_U32 = 1000;
    CDataSaveGrp::S_mDebugCurrentSizeOfFileToSave_U32 = 0x500000;
    CDataSaveGrp::S_mTimerBackupStarted_U64 = GL_NqzTimer_O.GetCurrentTick();
    CDataSaveGrp::S_mMaxDuration_U64 = GL_NqzTimer_O.TimeToTick(42, 1);
    CDataSaveGrp::DebugScreen(false);
    EXPECT_EQ(Row(3, 1, 8), "Duration");
    EXPECT_EQ(Row(3, 43, 2), "42");
    EXPECT_EQ(Row(4, 13, 38), "6 DSG_STS_WAITING_4_END_OF_SAVE_TABLES");
    EXPECT_EQ(Row(6, 13, 39), "Saving Collected Data     1000/5242880 ");
    CDataSaveGrp::Key('r');
    CDataSaveGrp::DebugScreen(false);
    EXPECT_EQ(Row(3, 43, 2), "0 ");
    CDataSaveGrp::S_mState_E = DSG_STS_WAIT_SAVE;
}

// The shared memory "snmp" is mapped while an instance lives, and the pointer
// the remote-access server reads is cleared before it is unmapped.
TEST_F(DataSaveGrpTest, SnmpMappedWhileAnInstanceLives)
{
    {
        CDataSaveGrp hub(true);
        {
            CDataSaveGrp second(false);
            ASSERT_NE(GL_pSnmpVarLayout_X.load(), nullptr);
            EXPECT_EQ(CDataSaveGrp::SnmpMappedSize(), CDataSaveGrp::SnmpSize);
        }
        EXPECT_NE(GL_pSnmpVarLayout_X.load(), nullptr);
        EXPECT_NE(CDataSaveGrp::Buffer(), nullptr);
    }
    EXPECT_EQ(GL_pSnmpVarLayout_X.load(), nullptr);
    EXPECT_EQ(CDataSaveGrp::SnmpMappedSize(), 0u);
    EXPECT_EQ(CDataSaveGrp::Buffer(), nullptr);
    EXPECT_EQ(CDataSaveGrp::S_mNbInstance_U32, 0u);
}

// The application reads the external data file back from the board's file server.
TEST_F(DataSaveGrpTest, ReadingTheExternalFileBack)
{
    const Bytes external = Pattern(300000, 4);
    fileServer->Put(28, external);
    CDataSaveGrp hub(true);
    unsigned char chunk[70000];
    EXPECT_EQ(CDataSaveGrp::ReadExternalFile(chunk, sizeof chunk), 0u); // nothing open
    EXPECT_EQ(CDataSaveGrp::GetExternalFileSize(), 0u);
    ASSERT_TRUE(CDataSaveGrp::OpenExternalFile());
    EXPECT_TRUE(Logged("Open external data success 300000 bytes"));
    EXPECT_EQ(CDataSaveGrp::GetExternalFileSize(), external.size());
    Bytes back;
    for (int i = 0; i < 10; ++i) {
        const unsigned n = CDataSaveGrp::ReadExternalFile(chunk, sizeof chunk);
        if (n == 0)
            break;
        back.insert(back.end(), chunk, chunk + n);
    }
    EXPECT_TRUE(back == external);
    EXPECT_EQ(CDataSaveGrp::ReadExternalFile(chunk, sizeof chunk), 0u); // at the end
    EXPECT_EQ(CDataSaveGrp::ReadExternalFile(nullptr, 10), 0u);
    CDataSaveGrp::CloseExternalFile();
    EXPECT_EQ(CDataSaveGrp::GetExternalFileSize(), 0u);

    fileServer->FailOpens(28, 1, FileXfer::OpenRefused);
    EXPECT_FALSE(CDataSaveGrp::OpenExternalFile());
    EXPECT_TRUE(Logged("Could not open external data files (0x1)"));
}

}  // namespace DataSaveGrpTestsCases
}  // namespace
