#pragma once
// The main board as the PC sees it: a 32 KB shared RAM block laid out as
// _MMAP_COMRAM, and the microcode's side of the log area. The log writer
// appends big-endian records to the 2,020-byte pipe and moves the write
// position; the log-command responder takes a command from the mailbox,
// records it and frees the slot. Script hooks let a test stall the
// microcode, write garbage or a write position outside the pipe.
//
// The board is also the kernel as the driver front ends see it: a set of
// device operations (nodes, ioctls, mappings, ports, scheduling) and a
// command runner (modprobe and rmmod of its own modules); it writes the
// drivers' interrupt threads into a fake process table. Its microcode
// responder answers the command zones, its genlock timer gives the field
// interrupts, and its DSP serial ports and the codec board's management
// buses have a controller side for tests.
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <HwOsBase/ComramProxy.h>
#include <wzd_ioctl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Sim {

// A register model on the simulated port bus.
class PortModel {
public:
    virtual ~PortModel() = default;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

// One polled UART of the codec board's management buses, as its far end
// (power supply, switch) sees it.
struct UartModel {
    std::vector<std::uint8_t> sent;     // what the server transmitted
    std::deque<std::uint8_t> received;  // waiting for the server to read
    bool overflow = false;
    bool txStuck = false;               // transmit FIFO never empties
    std::vector<std::uint8_t> control;  // writes to the FIFO control register
    std::vector<std::uint8_t> configuration; // writes to registers 0 and 1
    unsigned txControlWrites = 0;
};

// A management bus: index and data port, registers, one UART at a base.
struct ManagementBus {
    ManagementBus(std::uint16_t index, std::uint16_t data, unsigned base) : indexPort(index), dataPort(data), uartBase(base) {}
    std::uint16_t indexPort;
    std::uint16_t dataPort;
    unsigned uartBase;
    std::uint8_t index = 0;
    std::uint8_t registers[256] = {};
    UartModel uart;
    // A device behind the bus: called after every write (the UART's
    // included), with the board's lock held; it may change the registers.
    std::function<void(ManagementBus&, std::uint8_t index, std::uint8_t value)> onWrite;
};

class Board : public Qrv::Device::IDeviceOps, public QrvPlatform::ICommandRunner {
public:
    enum class Generation { Older, Pcie };
    static constexpr std::size_t IoWindowSize = 0x1000;     // the PCIe board's I/O window
    static constexpr std::size_t SerialRingCapacity = 511;  // a DSP serial transmit ring

    struct Command {
        std::vector<std::string> argv;
        int uid; // real user id while it ran
    };
    struct IoctlCall {
        std::string node;
        unsigned long request;
    };
    struct IopermCall {
        unsigned long from, count;
        int on;
    };
    struct Scheduling {
        int policy;
        int priority;
    };
    struct Reply {
        std::uint8_t status = 0;
        std::vector<std::uint8_t> data; // written at `offset` of the zone
        unsigned offset = 4;
        unsigned delayMs = 0;
        // Taken but never answered: the status stays 0x80 (no 0xFF either).
        // The post is not taken again until the status or the command
        // number changes, or EndSilence ends the microcode's silence on it.
        bool silent = false;
    };

    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    _MMAP_COMRAM* Comram() { return m_comram; }
    // A proxy over the block, as the shared-RAM front end hands it out.
    std::shared_ptr<ComramProxy> Proxy() { return m_proxy; }

    // Microcode log writer.
    void SetPipeActive(bool active);
    bool ReaderAttached() const;
    std::uint32_t WritePosition() const;
    std::uint32_t ReadPosition() const;
    // Places both positions (a test starting a record near the ring's end).
    void SetPositions(std::uint32_t read, std::uint32_t write);
    // Writes any value, a position outside the pipe included.
    void SetWritePosition(std::uint32_t position);
    // Bytes free before the writer would reach the reader.
    std::uint32_t PipeRoom() const;
    // Appends one record of 20 + text bytes (at most 220); false when it does
    // not fit or is too long. Nothing moves while the writer is stalled.
    // Without `waitForReader`, also false while the PC's reader holds the
    // pipe (the genlock's real-time thread never waits for it).
    bool WriteLogRecord(std::uint32_t channel, std::uint32_t criticity, std::uint32_t fieldStamp,
                        std::uint32_t sequence, std::string_view text, bool waitForReader = true);
    // Appends raw bytes as the microcode would, wrapping at the ring's end.
    bool WriteRaw(const std::uint8_t* bytes, std::size_t length, bool waitForReader = true);
    void StallWriter(bool stalled) { m_writerStalled = stalled; }

    // Microcode log-command responder: takes the command in the mailbox (if
    // any), records it and frees the slot (0xFF). Returns whether it took one.
    bool RespondToLogCommand();
    void StallResponder(bool stalled) { m_responderStalled = stalled; }
    const std::vector<SYSLOG_CMD_CONTROL>& LogCommands() const { return m_commands; }
    void ClearLogCommands() { m_commands.clear(); }

    // ---- Generation, modules, nodes, process table ----------------------
    void SetGeneration(Generation generation);
    Generation GetGeneration() const { return m_generation; }
    // Writes the fake process table under this folder (pid_max and one
    // stat file per process), for the process explorer under the file root.
    void AttachProcessTable(const std::string& procDir);
    bool ModuleLoaded(const std::string& module) const;
    void LoadModule(const std::string& module);
    bool NodePresent(const std::string& node) const;
    std::vector<Command> Commands() const;
    void ClearCommands();
    std::vector<IoctlCall> Ioctls() const;
    std::vector<IopermCall> IopermCalls() const;
    std::map<int, Scheduling> SchedulingCalls() const;
    int PidOf(const std::string& name) const;

    // Scripted faults.
    void FailModuleLoad(const std::string& module, bool fail = true);
    void OmitThread(const std::string& module, bool omit = true);
    void FailOpen(const std::string& node, bool fail = true);
    void SetAccessErrno(const std::string& node, int error); // 0: as the node is
    void FailIoctl(unsigned long request, int error);         // 0: works again
    void RefuseIoperm(bool refuse) { m_refuseIoperm = refuse; }
    void RefuseScheduling(bool refuse) { m_refuseScheduling = refuse; }
    void FailMmap(bool fail) { m_failMmap = fail; }
    // The shared RAM driver's zones: memory (offset, length), I/O (start, length).
    void SetMemoryZone(std::uint32_t offset, std::uint32_t length);
    void SetIoZone(std::uint32_t start, std::uint32_t length);
    std::uint8_t* IoWindow() { return m_ioWindow.get(); }

    // ---- Device operations ----------------------------------------------
    int Access(const char* path, int mode) override;
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, std::size_t length) override;
    ssize_t Write(int fd, const void* data, std::size_t length) override;
    off_t Lseek(int fd, off_t offset, int whence) override;
    int Ioctl(int fd, unsigned long request, void* record) override;
    void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int Munmap(void* address, std::size_t length) override;
    int Ioperm(unsigned long from, unsigned long count, int turnOn) override;
    std::uint8_t InB(std::uint16_t port) override;
    void OutB(std::uint16_t port, std::uint8_t value) override;
    int SchedSetScheduler(pid_t pid, int policy, const sched_param* param) override;
    int SchedGetScheduler(pid_t pid) override;
    int SchedGetParam(pid_t pid, sched_param* param) override;
    // modprobe -s <module> and rmmod <module> for the board's own modules.
    int Run(const std::vector<std::string>& argv) override;
    // Open descriptors of the board's nodes.
    std::size_t OpenCount() const;

    // ---- Start and stop -------------------------------------------------
    // Starts the microcode responder; with realTimeGenlock the genlock timer
    // also runs on real time (else tests step it by hand). On real time the
    // board is hardware to the PC's threads: its genlock and its responder
    // run at SCHED_FIFO one step above the hub's real-time thread where the
    // process may, at normal priority otherwise (SchedulingReport says which).
    void Start(bool realTimeGenlock = false);
    void Stop();
    // Priority of the board's real-time threads: one above the hub's
    // real-time thread (CProcessRT, 90).
    static constexpr int RealTimePriority = 91;
    // One line for the run's log: how the genlock and the responder run
    // ("genlock and microcode responder at SCHED_FIFO priority 91", ...).
    std::string SchedulingReport() const;
    // Scripted fault: the real-time policy is refused, as it is to a
    // process without the right.
    void RefuseRealTime(bool refuse) { m_refuseRealTime.store(refuse); }

    // ---- Microcode responder --------------------------------------------
    // Answers whatever command is posted in the three zones; the responder
    // thread calls it, tests may call it by hand.
    void RespondOnce();
    // The microcode's silence on a command ends (it answers that command
    // again): a post of it left at 0x80 is no longer told from a new one,
    // so the next pass takes what stands in the zone, however often the PC
    // posted it meanwhile. A PC that gave up on the silent post and posts the
    // same command again writes the same two bytes, which no pass can tell
    // apart; the owner of the silence says when it ends.
    void EndSilence(std::uint8_t command);
    void ScriptReply(std::uint8_t command, const Reply& reply);
    // Test seam, to place the microcode's answer at a chosen moment. Held,
    // the next post taken in the zone (0 the mailbox, 1 and 2 the command
    // zones) reads 0xFF while its answer waits, and the zone takes no other
    // post meanwhile: the microcode is busy with that one. Each release lets
    // the next pass write the next part of the answer, whatever the zone
    // holds by then: its data (ReleaseAnswerData), then its status
    // (ReleaseAnswer, which also writes the data when they are still due).
    void HoldNextAnswer(std::size_t zone);
    void ReleaseAnswerData(std::size_t zone);
    void ReleaseAnswer(std::size_t zone);
    // A command answered from what was posted: the handler gets the zone
    // (0 mailbox, 1 and 2 the command zones) and a copy of its bytes as
    // posted, and returns the reply. It runs on the responder pass with the
    // board's lock held: it may keep state of its own and reach the window
    // through Comram(), but must not call other Board members. A handler
    // wins over a scripted reply for the same command; an empty handler
    // removes it.
    using CommandHandler = std::function<Reply(std::size_t zone, const std::vector<std::uint8_t>& posted)>;
    void SetCommandHandler(std::uint8_t command, CommandHandler handler);
    // Runs `read` under the lock the handlers run under and returns what it
    // returns: what a test's handler recorded on the responder thread is read
    // there, ordered after the handler (the PC side's volatile reads of the
    // status byte order nothing for the thread checker).
    template <typename Read> auto UnderHandlerLock(Read&& read) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return read();
    }
    // Answers a command that has neither a handler nor a scripted reply
    // (the simulated microcode's unknown-command error); empty: the
    // default reply answers it.
    void SetFallbackHandler(CommandHandler handler);
    // Called with a zone's index (0 the mailbox) and its bytes as they stand
    // when an answer is delivered, before the answer's data and status are
    // written; empty: none.
    using DeliveryHook = std::function<void(std::size_t zone, const std::vector<std::uint8_t>& bytes)>;
    void SetDeliveryHook(DeliveryHook hook);
    void SetDefaultReply(const Reply& reply);
    void SetSystemVersion(const std::vector<std::uint8_t>& record168);
    std::vector<std::pair<std::size_t, std::uint8_t>> PostedCommands() const;
    unsigned Doorbells() const { return m_doorbells.load(); }
    // Pulses of the reset line (0x7FFD): the processor held in reset
    // answers nothing, and drops whatever it had taken; the shared RAM keeps
    // what it holds, a status of 0x80 left there being taken again after.
    unsigned ResetPulses() const { return m_resetPulses.load(); }
    // Work run on the responder's passes (rings, debug mailbox of later
    // parts): on every RespondOnce, on the thread's passes once a
    // millisecond at most (every pass while it spins).
    void AddPollHook(std::function<void(Board&)> hook);
    // Spinning: the responder passes without sleeping (benchmarks, on a core
    // of its own); polite (the default): a pass every 50 us for 500 us after
    // a post, every 200 us while a delayed answer is due, else once a
    // millisecond.
    void SetResponderSpinning(bool spinning) { m_spinning.store(spinning); }

    // ---- Genlock timer --------------------------------------------------
    // The field clock counts lines: 312 a field of 20 ms at 50 Hz, 262 a
    // field of 1001/60000 s at 59.94 Hz. A change of rate keeps the field
    // and the line (cut to the new field's last one).
    //
    // On real time the lines follow the monotonic clock: each line is due
    // at a time computed from the field rate, and the genlock sleeps to the
    // next interrupt line (clock_nanosleep on an absolute time) and fires
    // it. The interrupt lines are the field's first line, where the
    // microcode's per-field work runs (the field hooks, the supervision
    // block's field word), and the lines the driver was asked for: the
    // hub's 6 and 85 from the start, any other from its first wait on (a
    // line first asked for while the genlock already sleeps past it comes
    // with the genlock's next interrupt). Between interrupts the counter
    // the front end reports moves with the clock, but never past the field
    // whose first line the genlock fired last; a waiter is passed only once
    // the work of every field up to its line has run, so the field word it
    // reads is the one of the line it was woken for.
    void SetFieldRate(bool is50Hz);
    unsigned LinesPerField() const { return m_is50Hz ? 312u : 262u; }
    // Moves the field clock on by `lines`; runs the per-field hooks at every
    // new field, then passes the waiters. Nothing moves while the genlock
    // is stopped. On real time the clock goes on from the new line.
    void AdvanceLines(unsigned lines);
    // A board without genlock: the field clock stands still (stepped or on
    // real time), so nobody waiting for a line is ever passed. Started
    // again, the real-time clock goes on from the line it stood at.
    void StopGenlock(bool stopped);
    bool GenlockStopped() const { return m_genlockStopped.load(); }
    // A work that ends late: the next time a wait for line `waitedLine`
    // returns, the clock jumps to line `lineAfter` (of the same field when
    // it is after the waited line, else of the next one, the field hooks
    // run), as if the work started at that interrupt had lasted until
    // then. Scripts are taken once each, in order.
    void ScriptLineAfterWait(unsigned waitedLine, unsigned lineAfter);
    unsigned CurrentLine() const;
    std::uint64_t FieldCount() const;
    // The counter as the front end reports it: fields x lines per field + line.
    std::uint64_t AbsoluteLine() const;
    // The monotonic time (ns, CLOCK_MONOTONIC) at which an absolute line is
    // due on the real-time clock; valid while the genlock runs on real time.
    std::int64_t LineDueNs(std::uint64_t absoluteLine) const;
    void SetGenlockRegisters(std::uint8_t reg2, std::uint8_t reg3, std::uint8_t reg6);
    const GENLOCK_SETVIDEOSTANDARD_IOCTL& VideoStandard() const { return m_videoStandard; }
    // Runs on the genlock's side at every new field, before any waiter of
    // that field is passed; it must not add hooks.
    void AddFieldHook(std::function<void(Board&)> hook);

    // ---- What the simulated microcode tells of itself ---------------------
    struct Activity {
        std::uint64_t uptimeMs = 0;     // since Start (0 while not running)
        std::uint64_t fields = 0;       // the field counter
        std::uint64_t lines = 0;        // the line counter
        std::uint64_t fieldsWorked = 0; // fields whose first-line work ran
        // Between two field starts of the genlock on real time (the field's
        // own length while it was never measured), in microseconds.
        std::uint32_t periodMinUs = 0, periodMaxUs = 0;
        // Of the genlock's field starts past their due time, in microseconds:
        // lateness within the field is a figure, not a miss.
        std::uint32_t latenessMinUs = 0, latenessMaxUs = 0;
        // Fields missed: the field's work had not run when the next field
        // started (stepped: the step that crossed its start already reached
        // the next one; on real time: the genlock fired it a field late).
        std::uint64_t missedFields = 0;
        std::uint64_t responderPasses = 0, busyPasses = 0; // all, and those that took a post
    };
    Activity GetActivity() const;

    // ---- DSP serial ports, controller side --------------------------------
    void PushSerial(unsigned port, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> TakeSerial(unsigned port);
    std::vector<std::string> PrintkLines() const;
    // The kernel log's lines since the last call, which are then forgotten
    // (a long run keeps none).
    std::vector<std::string> TakePrintkLines();
    const DSPUART_SETUPDEVICE_IOCTL& SerialSetup(unsigned port) const { return m_serial[port].setup; }

    // ---- Port bus ---------------------------------------------------------
    void AttachPortModel(std::uint16_t first, std::uint16_t last, PortModel* model);
    ManagementBus& KJ4Bus() { return m_kj4Bus; }
    ManagementBus& SwitchBus() { return m_switchBus; }
    std::vector<std::pair<std::uint16_t, std::uint8_t>> PortWrites() const;
    void ClearPortWrites();

    // The recording logs (the board's and its responders') keep their recent
    // entries only: a simulated run waits on the genlock, writes ports and
    // asks the debug mailbox every field, for as long as it runs.
    // Each takes its whole room at the start (written once, so resident):
    // a run's memory does not creep up by the logs' size while they fill.
    static constexpr std::size_t RecordingLogMax = 8192;
    template <typename T>
    static void Trim(std::vector<T>& log, std::size_t max = RecordingLogMax)
    {
        if (log.size() >= max)
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(max / 2));
    }
    // Keeps what the log holds.
    template <typename T>
    static void TakeRoom(std::vector<T>& log, std::size_t max = RecordingLogMax)
    {
        const std::size_t kept = log.size();
        log.resize(max);
        log.resize(kept);
    }

private:
    struct Node {
        std::string name;
        int index;
        off_t position = 0;
    };
    struct SerialPort {
        std::deque<std::uint8_t> rx;
        std::vector<std::uint8_t> tx;
        DSPUART_SETUPDEVICE_IOCTL setup{};
        bool closed = false;
    };
    struct ModuleInfo {
        std::vector<std::string> nodes;
        std::string thread;
        int pid;
    };

    std::map<std::string, ModuleInfo> Modules() const;
    void Unload(const std::string& module);
    void WriteProcessTable();
    int Fail(int error);
    int GenlockIoctl(unsigned long request, void* record, std::unique_lock<std::mutex>& lock);
    int TimecodeIoctl(unsigned long request, void* record);
    int DspUartIoctl(int port, unsigned long request, void* record, std::unique_lock<std::mutex>& lock);
    int ComramIoctl(unsigned long request, void* record);
    int BrzIoctl(unsigned long request, void* record);
    std::uint8_t BusIn(ManagementBus& bus, std::uint16_t port);
    void BusOut(ManagementBus& bus, std::uint16_t port, std::uint8_t value);
    void UartOut(ManagementBus& bus, unsigned reg, std::uint8_t value);
    std::uint8_t UartIn(ManagementBus& bus, unsigned reg);
    // With m_publish held: the per-field hooks, `fields` times.
    void RunFieldHooks(std::uint64_t fields);
    // With m_clock held: the timing of the genlock's field start at `line`.
    void TimeFieldStart(std::uint64_t line, std::int64_t now);
    // With m_clock held: the fields missed by a move of the counter from
    // `from` to `to` whose work runs with the clock at line `reached`: those
    // whose start it crossed and whose next field had started by then.
    void CountMissedFields(std::uint64_t from, std::uint64_t to, std::uint64_t reached);
    // The genlock's state, with m_clock held: the counter reported at `now`,
    // the clock's line at `now`, an absolute line's due time, the next
    // interrupt line after the one published, a new origin of the clock.
    std::uint64_t ReportedLine(std::int64_t now) const;
    std::uint64_t ClockLine(std::int64_t now) const;
    std::int64_t DueNs(std::uint64_t line) const;
    std::uint64_t NextInterruptLine() const;
    void Anchor(std::uint64_t line, std::int64_t now);
    void ChangeRate(bool is50Hz);
    // Moves the published counter to `line` (forward only): the field hooks
    // of every field crossed, then the waiters up to it. `reanchor`: the
    // real-time clock goes on from that line (a step or a jump). With
    // `dueOnly`, only when the line is due and the counter is on the clock
    // (the genlock's own interrupt).
    void Publish(std::uint64_t line, bool reanchor, bool dueOnly);
    // The script's jump after a wait for `waitedLine` (see ScriptLineAfterWait).
    void JumpToLine(unsigned line);
    // Waits until the line is passed or the time-out (ms) is over.
    bool WaitForLine(std::uint64_t line, unsigned timeoutMs);
    // A waiter's own pass of `line` at its due time, when it lies in the
    // field the genlock last started (see the definition).
    void PassWithinField(std::uint64_t line);
    void WakeLineWaiters();
    // The monotonic clock (ns); the board's real-time policy for a thread
    // (0, or the error that refused it); normal priority for a thread.
    static std::int64_t MonotonicNs();
    static int AskRealTime(pthread_t thread, bool refuse);
    static void UseNormalPriority(pthread_t thread);
    // What a pass saw: a post taken, an answer still due (a delayed reply).
    struct PassWork {
        bool tookPost = false;
        bool answerDue = false;
    };
    // One pass of the responder over the zones, the poll hooks after it
    // when asked.
    PassWork RespondPass(bool withHooks);
    // On real time, the due times (CLOCK_MONOTONIC, ns) of the first
    // interrupt line of the field under way and of the next field; 0 and 0
    // off the clock or with no line asked.
    std::pair<std::int64_t, std::int64_t> FirstInterruptDueNs() const;
    void ResponderLoop();
    void GenlockLoop();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Generation m_generation = Generation::Older;
    std::string m_procDir;
    std::set<std::string> m_loaded;
    std::set<std::string> m_failLoad, m_omitThread, m_failOpen;
    std::map<std::string, int> m_accessErrno;
    std::map<unsigned long, int> m_failIoctl;
    bool m_refuseIoperm = false;
    bool m_refuseScheduling = false;
    bool m_failMmap = false;
    std::vector<Command> m_commandLog;
    std::vector<IoctlCall> m_ioctlLog;
    std::vector<IopermCall> m_iopermLog;
    std::map<int, Scheduling> m_scheduling;
    std::map<int, Node> m_fds;
    int m_nextFd = 1000;
    COMRAM_GETDEVICECONFIG_IOCTL m_comramConfig{};
    std::unique_ptr<std::uint8_t[]> m_ioWindow;
    std::uint8_t m_timecode[TIMECODE_RECORD_SIZE] = {};
    TIMECODE_SETUPDEVICE_IOCTL m_timecodeSetup{};
    SerialPort m_serial[DSPUART_NB_PORT];
    std::vector<std::string> m_printk;

    // genlock. The clock's state is under m_clock (priority-inheriting, as
    // m_lock is; taken after m_lock when both are held, never before); the
    // publisher and the field hooks under m_publish (taken before m_clock;
    // the hooks may take m_lock).
    mutable std::mutex m_clock;
    std::mutex m_publish;
    std::atomic<bool> m_is50Hz{true};
    std::uint64_t m_absoluteLine = 0;             // published
    std::atomic<std::uint64_t> m_passedLine{0};   // waiters up to it may go
    std::uint32_t m_lineWord = 0;                 // moves at every pass (futex word)
    bool m_onClock = false;                       // the counter follows the clock
    bool m_clockRunning = false;                  // the real-time loop runs
    std::int64_t m_anchorNs = 0;                  // when m_anchorLine was due
    std::uint64_t m_anchorLine = 0;
    std::set<unsigned> m_interruptLines;
    std::uint8_t m_reg2 = 0x20, m_reg3 = 0x05, m_reg6 = 0;
    GENLOCK_SETVIDEOSTANDARD_IOCTL m_videoStandard{};
    std::vector<std::function<void(Board&)>> m_fieldHooks; // under m_publish
    std::atomic<bool> m_genlockStopped{false};
    std::deque<std::pair<unsigned, unsigned>> m_lineScripts; // (waited, after), under m_clock
    std::atomic<bool> m_refuseRealTime{false};
    std::string m_schedulingReport = "not running"; // under m_clock
    std::atomic<bool> m_responderRealTime{false};
    // The microcode's own figures: under m_clock but the atomics.
    std::int64_t m_startNs = 0;
    std::int64_t m_lastFieldNs = 0;
    std::uint32_t m_periodMinUs = 0, m_periodMaxUs = 0, m_latenessMinUs = 0, m_latenessMaxUs = 0;
    std::uint64_t m_fieldTimings = 0, m_missedFields = 0;
    std::atomic<std::uint64_t> m_fieldsWorked{0};
    std::atomic<std::uint64_t> m_responderPasses{0}, m_busyPasses{0};

    // responder
    std::map<std::uint8_t, Reply> m_replies;
    std::map<std::uint8_t, CommandHandler> m_handlers;
    CommandHandler m_fallback;
    DeliveryHook m_delivered;
    Reply m_defaultReply{};
    std::vector<std::pair<std::size_t, std::uint8_t>> m_posted;
    // Replaced whole when a hook is added, so a pass takes it without a copy.
    std::shared_ptr<const std::vector<std::function<void(Board&)>>> m_pollHooks =
        std::make_shared<const std::vector<std::function<void(Board&)>>>();
    struct Pending {
        bool active = false;
        bool silent = false;        // a silent post left at 0x80
        std::uint8_t silentCommand = 0;
        std::uint32_t dueMs = 0;
        Reply reply;
        // The test's hold (see HoldNextAnswer): the next post's answer is
        // held; the one in work is; its data are written; what is released.
        bool holdNext = false;
        bool held = false;
        bool dataWritten = false;
        enum class Release { None, Data, Whole } release = Release::None;
    } m_pending[3];
    std::atomic<unsigned> m_doorbells{0};
    std::atomic<unsigned> m_resetPulses{0};
    bool m_inReset = false;

    // ports
    ManagementBus m_kj4Bus{0x351, 0x350, 32};
    ManagementBus m_switchBus{0x353, 0x352, 0};
    std::vector<std::pair<std::pair<std::uint16_t, std::uint16_t>, PortModel*>> m_portModels;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> m_portWrites;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_spinning{false};
    std::thread m_responder;
    std::thread m_genlock;

    _MMAP_COMRAM* m_comram;
    std::shared_ptr<ComramProxy> m_proxy;
    bool m_writerStalled = false;
    bool m_responderStalled = false;
    std::vector<SYSLOG_CMD_CONTROL> m_commands;
};

} // namespace Sim
