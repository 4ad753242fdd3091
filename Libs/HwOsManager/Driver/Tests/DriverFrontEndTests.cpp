// The driver front ends: construction against every state of the board, the
// singletons, the ioctl, read and write wrappers, and the DSP serial reads
// and writes with a time budget.
#include "DeviceFixture.h"

#include <BrzDriverApi.h>
#include <ComramDriverApi.h>
#include <DspUartDriverApi.h>
#include <GenlockDriverApi.h>
#include <TimecodeDriverApi.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DriverFrontEndTestsCases {

namespace {

using Gen = Sim::Board::Generation;
using Argv = std::vector<std::string>;

// Describes one driver front end as data, so that a single table loop can drive classes that share
// no base. The two functions hide each class's static S_GetInstance and S_ReleaseInstance behind
// plain calls.
struct FrontEnd {
    const char* name;
    std::function<bool()> get; // true when S_GetInstance gave an instance
    // The flag goes straight to S_ReleaseInstance: true also unloads a module that the front end
    // loaded itself, false leaves it loaded.
    std::function<void(bool)> release;
    const char* module;
    const char* node;
    const char* thread; // older board interrupt thread, or null
    // Expected real-time priority of that thread on the older board. On the PCIe board the loop
    // compares with 97 instead, whatever stands here.
    unsigned priority;
    unsigned long initialize;
    unsigned long shutdown;
};

const FrontEnd Genlock{"genlock", [] { return GenlockDriverApi::S_GetInstance() != nullptr; },
                       [](bool s) { GenlockDriverApi::S_ReleaseInstance(s); }, "kmd_genlock", "genlock0",
                       "(irq/11-genlock)", 97, IOCTL_GENLOCK_INITIALIZE, IOCTL_GENLOCK_SHUTDOWN};
// The null thread makes the construction test skip its scheduling check, so the priority 0 is
// never compared.
const FrontEnd Timecode{"timecode", [] { return TimecodeDriverApi::S_GetInstance() != nullptr; },
                        [](bool s) { TimecodeDriverApi::S_ReleaseInstance(s); }, "kmd_timecode", "timecode0",
                        nullptr, 0, IOCTL_TIMECODE_INITIALIZE, IOCTL_TIMECODE_SHUTDOWN};
const FrontEnd DspUart{"dspuart", [] { return DspUartDriverApi::S_GetInstance() != nullptr; },
                       [](bool s) { DspUartDriverApi::S_ReleaseInstance(s); }, "kmd_dspuart", "dspuart0",
                       "(irq/7-dspuart)", 95, IOCTL_DSPUART_INITIALIZE, IOCTL_DSPUART_SHUTDOWN};
const FrontEnd Brz{"brz", [] { return BrzDriverApi::S_GetInstance() != nullptr; },
                   [](bool s) { BrzDriverApi::S_ReleaseInstance(s); }, "kmd_brz", "brz0", nullptr, 0,
                   IOCTL_BRZ_INITIALIZE, IOCTL_BRZ_SHUTDOWN};

// Missing is fed to OmitThread and Refused to RefuseScheduling. The table expects different
// outcomes: a missing thread fails the construction, a refused priority does not.
enum class Thread { Found, Missing, Refused };

// One starting state of the board with the outcome expected from a single S_GetInstance call on
// it.
struct Row {
    const char* what;
    const FrontEnd* api;
    Gen generation;
    bool preloaded;        // the module (older board) is loaded before
    int accessErrno;       // forced result of the node test, 0 for the real one
    bool loadFails;
    Thread thread;
    const char* failOpen;  // node that does not open
    bool initFails;
    // Zero means that an instance is expected, anything else a null pointer. The loop compares
    // just zero against non-zero, because the getter hands out no status.
    int status;
    // Commands expected in exactly this order, gathered before the release, so an unload made by
    // the release is not part of them.
    std::vector<Argv> commands;
    // Whether the shutdown request was issued by the time S_GetInstance returned. It is true where
    // construction fails after some initialization has been tried, and false for a success, which
    // is not yet released.
    bool shutdownIoctl;
    // Compared on the older board only; for a PCIe row the value has no effect.
    bool loadedAfter;
};

// Looks through the whole ioctl log of the board, so a request issued at any time since the board
// was made counts.
bool Issued(const Sim::Board& board, unsigned long request)
{
    for (const auto& call : board.Ioctls())
        if (call.request == request)
            return true;
    return false;
}

class FrontEndTest : public DeviceTest::BoardFixture {};

// Each row sets up its own board, asks for the instance once, checks commands, ioctls, module and
// thread priority, then releases. Whatever the outcome, no node may stay open at the end of a row.
TEST_F(FrontEndTest, ConstructionOnEveryStateOfTheBoard)
{
    const Argv loadG{"modprobe", "-s", "kmd_genlock"}, unloadG{"rmmod", "kmd_genlock"};
    const Argv loadT{"modprobe", "-s", "kmd_timecode"};
    const Argv loadD{"modprobe", "-s", "kmd_dspuart"}, unloadD{"rmmod", "kmd_dspuart"};
    const Argv loadB{"modprobe", "-s", "kmd_brz"};
    // A failed construction undoes just its own load: "loaded, thread missing" expects modprobe
    // then rmmod, while "present, open fails" expects no command and the module still there. With
    // EACCES on the node, genlock gives up without modprobe but timecode opens anyway. For genlock
    // on the PCIe board a missing node is a failure with no load tried, whereas brz is loaded
    // there too.
    const Row rows[] = {
        {"present", &Genlock, Gen::Older, true, 0, false, Thread::Found, nullptr, false, 0, {}, false, true},
        {"loaded on demand", &Genlock, Gen::Older, false, 0, false, Thread::Found, nullptr, false, 0, {loadG}, false, true},
        {"loaded, thread missing", &Genlock, Gen::Older, false, 0, false, Thread::Missing, nullptr, false, -1,
         {loadG, unloadG}, false, false},
        {"loaded, priority refused", &Genlock, Gen::Older, false, 0, false, Thread::Refused, nullptr, false, 0,
         {loadG}, false, true},
        {"load fails", &Genlock, Gen::Older, false, 0, true, Thread::Found, nullptr, false, -1, {loadG}, false, false},
        {"missing, other errno", &Genlock, Gen::Older, false, EACCES, false, Thread::Found, nullptr, false, 13, {},
         false, false},
        {"present, open fails", &Genlock, Gen::Older, true, 0, false, Thread::Found, "genlock0", false, 24, {}, false,
         true},
        {"loaded, INITIALIZE fails", &Genlock, Gen::Older, false, 0, false, Thread::Found, nullptr, true, -1,
         {loadG, unloadG}, true, false},
        {"pcie present", &Genlock, Gen::Pcie, true, 0, false, Thread::Found, nullptr, false, 0, {}, false, false},
        {"pcie node missing", &Genlock, Gen::Pcie, true, ENOENT, false, Thread::Found, nullptr, false, 13, {}, false,
         false},
        {"pcie thread refused", &Genlock, Gen::Pcie, true, 0, false, Thread::Refused, nullptr, false, 0, {}, false,
         false},
        {"timecode loaded", &Timecode, Gen::Older, false, 0, false, Thread::Found, nullptr, false, 0, {loadT}, false,
         true},
        {"timecode other errno opens anyway", &Timecode, Gen::Older, true, EACCES, false, Thread::Found, nullptr,
         false, 0, {}, false, true},
        {"timecode missing on pcie", &Timecode, Gen::Pcie, true, ENOENT, false, Thread::Found, "timecode0", false, 24,
         {}, false, false},
        {"dspuart loaded", &DspUart, Gen::Older, false, 0, false, Thread::Found, nullptr, false, 0, {loadD}, false,
         true},
        {"dspuart port 3 fails", &DspUart, Gen::Older, true, 0, false, Thread::Found, "dspuart3", false, 24, {}, true,
         true},
        {"dspuart port 0 fails", &DspUart, Gen::Older, true, 0, false, Thread::Found, "dspuart0", false, 24, {}, false,
         true},
        {"brz loads on pcie", &Brz, Gen::Pcie, false, 0, false, Thread::Found, nullptr, false, 0, {loadB}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh board per row keeps the command and ioctl logs, the loaded modules and the
        // forced failures of one row out of the next.
        Sim::Board sim;
        sim.AttachProcessTable(root + "/proc");
        sim.SetGeneration(row.generation);
        Use(&sim);
        // The preload flag acts on the older board for any front end, and on the PCIe board for
        // brz alone. The genlock and timecode rows on PCIe set it without a module being loaded.
        if (row.generation == Gen::Older && row.preloaded)
            sim.LoadModule(row.api->module);
        if (row.api == &Brz && row.generation == Gen::Pcie && row.preloaded)
            sim.LoadModule("kmd_brz");
        // This is set after any preload, so a row can have its module loaded and still see the
        // node test fail, as "pcie node missing" does with ENOENT.
        if (row.accessErrno != 0)
            sim.SetAccessErrno(row.api->node, row.accessErrno);
        sim.FailModuleLoad(row.api->module, row.loadFails);
        // On the older board a thread is found by the module's name; on the PCIe board the
        // wm4pciedrv thread stands in for it.
        sim.OmitThread(row.generation == Gen::Older ? row.api->module : "wm4pciedrv", row.thread == Thread::Missing);
        sim.RefuseScheduling(row.thread == Thread::Refused);
        if (row.failOpen != nullptr)
            sim.FailOpen(row.failOpen);
        if (row.initFails)
            sim.FailIoctl(row.api->initialize, EIO);

        // The call under test. All failures must be armed before it, since the load, the thread
        // lookup, the opens and INITIALIZE happen inside it.
        const bool got = row.api->get();
        EXPECT_EQ(got, row.status == 0);
        std::vector<Argv> ran;
        for (const auto& command : sim.Commands()) {
            ran.push_back(command.argv);
            // Loading and unloading modules needs root, so the simulated board records the user id
            // that each command ran with.
            EXPECT_EQ(command.uid, 0) << "ran without root";
        }
        EXPECT_EQ(ran, row.commands);
        EXPECT_EQ(Issued(sim, row.api->shutdown), row.shutdownIoctl);
        if (row.generation == Gen::Older) {
            EXPECT_EQ(sim.ModuleLoaded(row.api->module), row.loadedAfter);
        }
        // The priority is checked only where a thread exists and its scheduling was not refused. A
        // genlock row on the older board expects 97 on its own thread, a dspuart row 95, and a
        // PCIe row 97 on the wm4pciedrv thread.
        if (row.status == 0 && row.thread == Thread::Found && row.api->thread != nullptr) {
            const int pid = row.generation == Gen::Older ? sim.PidOf(row.api->thread) : sim.PidOf("(irq/16-wm4pciedrv)");
            const auto calls = sim.SchedulingCalls();
            // The entry has to exist before at() reads it, because at() throws on a missing key.
            ASSERT_EQ(calls.count(pid), 1u);
            EXPECT_EQ(calls.at(pid).priority, row.generation == Gen::Older ? static_cast<int>(row.api->priority) : 97);
        }
        // A refused priority is reported in the log, yet these rows still expect an instance.
        if (row.thread == Thread::Refused) {
            EXPECT_TRUE(log.Contains("EPERM"));
        }
        if (got) {
            // Two gets are followed by one release, and the open count below must still be zero:
            // the singleton does not count its users.
            EXPECT_TRUE(row.api->get()); // the same singleton
            row.api->release(false);
        }
        // This holds for failed rows as well. In "dspuart port 3 fails" the ports opened before
        // the failing one must have been closed again.
        EXPECT_EQ(sim.OpenCount(), 0u);
        // The row's board is destroyed at the end of this pass, so it must not stay in use beyond
        // it.
        Use(nullptr);
    }
}

// Builds the class directly instead of through the singleton, which makes the construction status
// readable even when it is not zero.
TEST_F(FrontEndTest, ParameterStatusAndAFailedStatusGiveNull)
{
    GENLOCKDRIVERAPIPARAM param{0};
    board.LoadModule("kmd_genlock");
    {
        // The status is reported twice, in the caller's parameter record and by the accessor. The
        // inner scope ends this object before the next one is built.
        GenlockDriverApi api(&param);
        EXPECT_EQ(param.Status_S32, 0);
        EXPECT_EQ(api.ConstructionStatus(), 0);
    }
    // With no parameter record the constructor must not write through the null pointer; the object
    // exists but its status stays at 9.
    GenlockDriverApi unset(nullptr);
    EXPECT_EQ(unset.ConstructionStatus(), 9);
    EXPECT_TRUE(log.Contains("Enter In GenlockDriverApi()"));
    EXPECT_TRUE(log.Contains("Exit From GenlockDriverApi()"));
}

// The module is not there at first, so the first get loads it. The release with true takes it
// away, and the second get must notice that and load it again rather than rely on what it did
// before.
TEST_F(FrontEndTest, ReleaseAndAgainLoadsAgain)
{
    ASSERT_NE(GenlockDriverApi::S_GetInstance(), nullptr);
    GenlockDriverApi::S_ReleaseInstance(true);
    EXPECT_FALSE(board.ModuleLoaded("kmd_genlock"));
    ASSERT_NE(GenlockDriverApi::S_GetInstance(), nullptr);
    EXPECT_TRUE(board.ModuleLoaded("kmd_genlock"));
    // Each comparison adds 0 or 1, so the sum is the number of modprobe runs: one per get, 2 in
    // all.
    int loads = 0;
    for (const auto& c : board.Commands())
        loads += c.argv[0] == "modprobe";
    EXPECT_EQ(loads, 2);
    GenlockDriverApi::S_ReleaseInstance(false);
}

// Covers the return conventions of the wrappers. Calls that carry a record, and Printk, return a
// positive code for a refused argument; ReadData and WriteData return it negated, because their
// positive results are byte counts.
TEST_F(FrontEndTest, WrappersCheckTheirArgumentsWithoutTouchingTheRecord)
{
    board.LoadModule("kmd_genlock");
    board.LoadModule("kmd_dspuart");
    GenlockDriverApi* genlock = GenlockDriverApi::S_GetInstance();
    DspUartDriverApi* dsp = DspUartDriverApi::S_GetInstance();
    ASSERT_NE(genlock, nullptr);
    ASSERT_NE(dsp, nullptr);

    GENLOCK_GETSTATUS_IOCTL status;
    // The fill pattern makes any stray write visible. The copy taken here is compared after the
    // three refused GetStatus calls below: bad index, null record, and device closed.
    std::memset(&status, 0xA5, sizeof status);
    const GENLOCK_GETSTATUS_IOCTL untouched = status;
    EXPECT_EQ(genlock->GetStatus(1, &status), 22);
    EXPECT_EQ(genlock->GetStatus(0, nullptr), 22);
    GENLOCK_CLOSEDEVICE close{0};
    // Closing and opening are not idempotent: the second close gives 24, and so does a second
    // open. Between them GetStatus gives 9.
    EXPECT_EQ(genlock->CloseDevice(0, &close), 0);
    EXPECT_EQ(genlock->CloseDevice(0, &close), 24);
    EXPECT_EQ(genlock->GetStatus(0, &status), 9);
    EXPECT_EQ(std::memcmp(&status, &untouched, sizeof status), 0);
    GENLOCK_OPENDEVICE open{0};
    EXPECT_EQ(genlock->OpenDevice(0, &open), 0);
    EXPECT_EQ(genlock->OpenDevice(0, &open), 24);
    EXPECT_EQ(genlock->OpenDevice(0, nullptr), 22);

    // Records pass through byte for byte.
    GENLOCK_SETVIDEOSTANDARD_IOCTL standard{};
    standard.Is50Hz_U8 = 1;
    standard.GenlockMode_S32 = 3;
    standard.CodecVideoMode_S32 = 7;
    standard.PhaseHd_S32 = -42;
    standard.PtpMaster_U8 = 1;
    EXPECT_EQ(genlock->SetVideoStandard(0, &standard), 0);
    // The comparison runs after the call has written back into the caller's record, so the board's
    // copy must contain the line count checked next as well.
    EXPECT_EQ(std::memcmp(&board.VideoStandard(), &standard, sizeof standard), 0);
    EXPECT_EQ(standard.pValue_U32[0], board.LinesPerField()); // written back

    // The three values come back as Reg2, Reg3 and Reg6 in that order, and the 17 lines advanced
    // appear as the line number.
    board.SetGenlockRegisters(0x20, 0x06, 0xC0);
    board.AdvanceLines(17);
    ASSERT_EQ(genlock->GetStatus(0, &status), 0);
    EXPECT_EQ(status.Line_U16, 17);
    EXPECT_EQ(status.Reg2_U8, 0x20);
    EXPECT_EQ(status.Reg3_U8, 0x06);
    EXPECT_EQ(status.Reg6_U8, 0xC0);

    // Unknown numbers: the driver's EINVAL comes back as -1.
    GENLOCK_ACCESSQUADIOREGISTER_IOCTL quad{};
    // An operation number that the driver does not know passes the wrapper's own checks, so this
    // result comes from the ioctl. Clearing errno first proves that the EINVAL was set by this
    // call.
    quad.Operation_U32 = 9;
    errno = 0;
    EXPECT_EQ(genlock->AccessQuadIoRegister(0, &quad), -1);
    EXPECT_EQ(errno, EINVAL);

    // Read and write wrappers.
    unsigned char buffer[8];
    // The arguments are port, time-out, size and buffer. Ports run from 0 to 5, so 6 is out of
    // range; a zero size and a null buffer are refused in the same way.
    EXPECT_EQ(dsp->ReadData(6, 0, 8, buffer), -22);
    EXPECT_EQ(dsp->ReadData(0, 0, 0, buffer), -22);
    EXPECT_EQ(dsp->ReadData(0, 0, 8, nullptr), -22);
    DSPUART_CLOSEDEVICE closePort{0};
    // Closes one port of the six and leaves the others usable, as the Printk calls on port 0 show.
    EXPECT_EQ(dsp->CloseDevice(5, &closePort), 0);
    EXPECT_EQ(dsp->ReadData(5, 0, 8, buffer), -9);
    EXPECT_EQ(dsp->WriteData(5, 0, 8, buffer), -9);
    EXPECT_EQ(dsp->Printk(5, "x"), 9);
    EXPECT_EQ(dsp->Printk(6, "x"), 22);
    EXPECT_EQ(dsp->Printk(0, nullptr), 22);
    // Conversion characters inside an argument must come out as plain text. Were the formatted
    // line used as a format again, %s and %n would read arguments that were not passed.
    const std::string outside = "%s%n with text from outside";
    EXPECT_EQ(dsp->Printk(0, "port %d: %s", 0, outside.c_str()), 0);
    ASSERT_EQ(board.PrintkLines().size(), 1u);
    EXPECT_EQ(board.PrintkLines()[0], "port 0: " + outside);
    // Taken once: the next take has only what came since.
    EXPECT_EQ(board.TakePrintkLines(), std::vector<std::string>{"port 0: " + outside});
    EXPECT_EQ(dsp->Printk(0, "again"), 0);
    EXPECT_EQ(board.TakePrintkLines(), std::vector<std::string>{"again"});
    EXPECT_TRUE(board.TakePrintkLines().empty());

    GenlockDriverApi::S_ReleaseInstance(false);
    DspUartDriverApi::S_ReleaseInstance(false);
}

// Bytes may keep arriving during a read with a time-out, so the read must cap its running total
// and not just each single transfer.
TEST_F(FrontEndTest, DspSerialReadsNeverExceedTheAskedSize)
{
    board.LoadModule("kmd_dspuart");
    DspUartDriverApi* dsp = DspUartDriverApi::S_GetInstance();
    ASSERT_NE(dsp, nullptr);
    // Ten bytes are asked for into sixteen; the last six hold 0xEE and serve as a guard area.
    unsigned char buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Timeout 0 on an empty port: 0 at once.
    EXPECT_EQ(dsp->ReadData(2, 0, 10, buffer), 0);

    // A trickle: bytes keep coming while the reader waits.
    std::atomic<bool> stop{false};
    // Sends two bytes about every 2 ms, at most 80 in total. Five rounds already cover the ten
    // asked for, well inside the 200 ms budget, so there is more to read than there is room for.
    std::thread trickle([&] {
        for (int i = 0; i < 40 && !stop; ++i) {
            board.PushSerial(2, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const int got = dsp->ReadData(2, 200, 10, buffer);
    stop = true;
    // The thread uses locals of this test by reference and must be joined before they go. It is
    // joined ahead of the checks, so no byte arrives while they run.
    trickle.join();
    // An upper bound instead of equality, because thread timing decides how many bytes are there
    // when the read returns.
    EXPECT_LE(got, 10);
    EXPECT_GT(got, 0);
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(buffer[i], 0xEE) << "byte " << i << " written past the asked size";

    // With a time-out and nothing coming: what arrived, after the budget.
    board.TakeSerial(2);
    // Room for more than the 80 bytes that the trickle can send. What the first read left behind
    // has to go, or the timed read below would return it instead of 0.
    unsigned char drain[256];
    dsp->ReadData(2, 0, sizeof drain, drain);
    EXPECT_EQ(dsp->ReadData(2, 20, 10, buffer), 0);
    DspUartDriverApi::S_ReleaseInstance(false);
}

// The transmit ring takes 511 bytes and nothing empties it until the test calls TakeSerial, so the
// test decides exactly when it is full.
TEST_F(FrontEndTest, DspSerialWritesIntoTheTransmitRing)
{
    board.LoadModule("kmd_dspuart");
    DspUartDriverApi* dsp = DspUartDriverApi::S_GetInstance();
    ASSERT_NE(dsp, nullptr);
    std::vector<unsigned char> data(511, 0x55);
    EXPECT_EQ(dsp->WriteData(1, 0, 511, data.data()), 511);
    EXPECT_EQ(dsp->WriteData(1, 0, 1, data.data()), -1); // ring full
    {
        // With a time-out, a full ring is waited out asleep, not spinning.
        timespec cpuStart{}, cpuEnd{};
        // Processor time of this thread is set against elapsed time to tell sleeping from polling:
        // over a wait of 0.1 s less than 0.02 s may be used.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        const auto start = std::chrono::steady_clock::now();
        // A full ring gives 0 bytes written once the time-out has passed, unlike the -1 above for
        // a call without a time-out.
        EXPECT_EQ(dsp->WriteData(1, 100, 1, data.data()), 0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        // The nanosecond difference may be negative and the sum still holds: from 1.9 s to 2.1 s
        // gives 1 - 0.8 = 0.2.
        const double cpu = static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) +
                           static_cast<double>(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
        EXPECT_GE(wall, 0.099); // the time-out is counted on a millisecond clock
        EXPECT_LT(cpu, 0.2 * wall) << "cpu " << cpu << " s in " << wall << " s";
    }
    // Exactly the first 511 bytes are there, so neither refused write left anything in the ring.
    // Taking them makes room for the next write.
    EXPECT_EQ(board.TakeSerial(1).size(), 511u);
    EXPECT_EQ(dsp->WriteData(1, 50, 3, data.data()), 3);
    DSPUART_GETPORTBUFFERSTATUS_IOCTL status[DSPUART_NB_PORT] = {};
    // Bits 1 and 5 select ports 1 and 5. Their records are packed from the start of the array, so
    // port 5 is found at index 1, not 5.
    status[0].PortMask_U32 = 0x22;
    ASSERT_EQ(dsp->GetPortBufferStatus(0, status), 0);
    EXPECT_EQ(status[0].NbRecord_U32, 2u);
    EXPECT_EQ(status[0].Port_U32, 1u);
    // The three bytes just written are still waiting: 511 - 3 = 508.
    EXPECT_EQ(status[0].TxRingFree_U32, 508u);
    EXPECT_EQ(status[1].Port_U32, 5u);
    EXPECT_EQ(status[1].TxRingSize_U32, 511u);
    DspUartDriverApi::S_ReleaseInstance(true);
    // Every open port was closed with CLOSEPORT before the node.
    int closes = 0;
    for (const auto& call : board.Ioctls())
        closes += call.request == IOCTL_DSPUART_CLOSEPORT;
    // One request for each of ports 0 to 5; the test itself closed none of them.
    EXPECT_EQ(closes, 6);
    EXPECT_TRUE(board.ModuleLoaded("kmd_dspuart")) << "loaded before this run: left loaded";
}

// A forced unload removes only what this run loaded: a module whose node was
// there at start stays, one this run loaded goes, once.
TEST_F(FrontEndTest, ForcedUnloadRemovesOnlyWhatThisRunLoaded)
{
    // The unload functions are static and need no instance, so they can be called through plain
    // pointers before any front end exists.
    const struct {
        const char* module;
        int (*unload)();
    } present[] = {
        {"kmd_genlock", &GenlockDriverApi::S_ForceUnload},
        {"kmd_dspuart", &DspUartDriverApi::S_ForceUnload},
        {"kmd_comram", &ComramDriverApi::S_ForceUnload},
    };
    // Gives the modules removed so far in the whole test, in order, since the board's command log
    // is not cleared between the steps.
    auto unloads = [&] {
        std::vector<std::string> ran;
        for (const auto& c : board.Commands())
            if (c.argv[0] == "rmmod")
                ran.push_back(c.argv[1]);
        return ran;
    };
    // Nodes there at start, nothing loaded by this run.
    for (const auto& api : present) {
        SCOPED_TRACE(api.module);
        board.LoadModule(api.module);
        // Leaving the module alone counts as success, so the result is 0 although nothing was
        // unloaded.
        EXPECT_EQ(api.unload(), 0);
        EXPECT_TRUE(unloads().empty());
        EXPECT_TRUE(board.ModuleLoaded(api.module));
    }
    EXPECT_TRUE(log.Contains("module kmd_genlock not loaded by this run, left loaded"));
    // The same once their front ends have come and gone.
    ASSERT_NE(GenlockDriverApi::S_GetInstance(), nullptr);
    // Even with the unload flag set, the module stays, because this front end found it already
    // present.
    GenlockDriverApi::S_ReleaseInstance(true);
    EXPECT_TRUE(unloads().empty());
    EXPECT_TRUE(board.ModuleLoaded("kmd_genlock"));

    // The time code module, loaded by this run through its front end.
    ASSERT_NE(TimecodeDriverApi::S_GetInstance(), nullptr);
    // Released without unloading, so that the module is still there for the forced unload, which
    // must remember who loaded it after the instance has gone.
    TimecodeDriverApi::S_ReleaseInstance(false);
    EXPECT_TRUE(board.ModuleLoaded("kmd_timecode"));
    EXPECT_EQ(TimecodeDriverApi::S_ForceUnload(), 0);
    EXPECT_EQ(unloads(), (std::vector<std::string>{"kmd_timecode"}));
    EXPECT_FALSE(board.ModuleLoaded("kmd_timecode"));
    // The second call reports a failure and runs no further rmmod, which the unchanged count below
    // confirms.
    EXPECT_NE(TimecodeDriverApi::S_ForceUnload(), 0) << "the node is gone";
    EXPECT_EQ(unloads().size(), 1u);
}

// A record written through the driver must read back byte for byte, with both calls returning the
// full record size. Index 1 is refused with -22.
TEST_F(FrontEndTest, TimecodeRecordsRoundTrip)
{
    board.LoadModule("kmd_timecode");
    TimecodeDriverApi* tc = TimecodeDriverApi::S_GetInstance();
    ASSERT_NE(tc, nullptr);
    const unsigned char record[TIMECODE_RECORD_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(tc->WriteData(0, 0, sizeof record, record), static_cast<int>(sizeof record));
    unsigned char back[TIMECODE_RECORD_SIZE] = {};
    EXPECT_EQ(tc->ReadData(0, 0, sizeof back, back), static_cast<int>(sizeof back));
    EXPECT_EQ(std::memcmp(record, back, sizeof back), 0);
    EXPECT_EQ(tc->ReadData(1, 0, sizeof back, back), -22);
    TimecodeDriverApi::S_ReleaseInstance(false);
}

} // namespace

}  // namespace DriverFrontEndTestsCases
}  // namespace
