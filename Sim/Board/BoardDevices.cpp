// The board as the kernel presents it to the driver front ends: modules and
// their nodes, the drivers' ioctls, the shared RAM mappings, the interrupt
// threads in a fake process table and their scheduling.
#include "Sim/Board.h"
#include "Sim/SharedRam.h"

#include <Permissions.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Sim {

namespace {

// Answers the driver front ends' system calls from memory, each method returning what the kernel
// call would and setting errno through Fail. Open admits a node only while a loaded module lists
// it, then keeps an entry in m_fds that Read, Write, Lseek, Ioctl and Mmap look up by descriptor;
// Ioctl passes the request on by node name prefix. m_lock guards this state and is not recursive,
// so methods that change modules release it before WriteProcessTable takes it again. The genlock's
// clock has its own lock, m_clock, taken after m_lock where both are held. Setters such as
// FailOpen and FailIoctl plant the errors that later calls report.
constexpr const char* DevPrefix = "/dev/";

// Turns "/dev/dspuart3" into "dspuart3". A null path or one outside /dev/ gives an empty name,
// which no module lists, so Open ends in ENOENT.
std::string NodeOf(const char* path)
{
    if (path == nullptr)
        return {};
    std::string_view text(path);
    if (text.rfind(DevPrefix, 0) != 0)
        return {};
    return std::string(text.substr(std::strlen(DevPrefix)));
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test:
// "dspuart3" starts with "dspuart", so one handler serves all ports.
bool Starts(const std::string& node, const char* name)
{
    return node.rfind(name, 0) == 0;
}

// Reads the number after the prefix, so "dspuart3" gives 3. The caller must have checked the
// prefix with Starts first, because the pointer is moved by the prefix's length without looking at
// the text.
int IndexOf(const std::string& node, const char* name)
{
    return std::atoi(node.c_str() + std::strlen(name));
}

} // namespace

int Board::Fail(int error)
{
    errno = error;
    return -1;
}

// Built afresh from m_generation at each call and takes no lock itself, so callers hold m_lock. An
// empty thread name means the module has no interrupt thread, and its pid of 0 is then a filler.
std::map<std::string, Board::ModuleInfo> Board::Modules() const
{
    std::vector<std::string> dsp;
    for (int i = 0; i < DSPUART_NB_PORT; ++i)
        dsp.push_back("dspuart" + std::to_string(i));
    if (m_generation == Generation::Older) {
        return {
            {"kmd_genlock", {{"genlock0"}, "(irq/11-genlock)", 41}},
            {"kmd_timecode", {{"timecode0"}, "", 0}},
            {"kmd_dspuart", {dsp, "(irq/7-dspuart)", 42}},
            {"kmd_comram", {{"comram0"}, "", 0}},
            {"kmd_brz", {{"brz0"}, "", 0}},
        };
    }
    // Here one module owns all nodes but brz0, so unloading wm4pciedrv removes them together,
    // along with the single interrupt thread they share.
    std::vector<std::string> nodes{"wm4_0", "genlock0", "timecode0", "comram0"};
    nodes.insert(nodes.end(), dsp.begin(), dsp.end());
    return {
        {"wm4pciedrv", {nodes, "(irq/16-wm4pciedrv)", 43}},
        {"kmd_brz", {{"brz0"}, "", 0}},
    };
}

// Starts the machine over for a generation: the older one begins with no module loaded, the other
// with wm4pciedrv already in. Zones set earlier through SetMemoryZone or SetIoZone are
// overwritten, so those calls belong after this one.
void Board::SetGeneration(Generation generation)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_generation = generation;
        m_loaded.clear();
        m_comramConfig = {};
        m_comramConfig.SysIntr_S32 = -1;
        if (generation == Generation::Older) {
            // Zone 0 is the shared RAM and zone 1 the I/O range; Mmap and the two zone setters
            // rely on this order. The I/O zone here covers 100 to 1023 (100 + 924 = 1024).
            m_comramConfig.pZone_X[0] = {0xD8000, 0x8000, 0, {}};
            m_comramConfig.pZone_X[1] = {100, 924, 1, {}};
        } else {
            m_loaded.insert("wm4pciedrv");
            // The two bases double as mmap offsets. They must differ, since Mmap tells the RAM
            // from the I/O window by offset alone and tries the RAM first.
            m_comramConfig.pZone_X[0] = {0, 0x8000, 0, {}};
            m_comramConfig.pZone_X[1] = {0x10000, static_cast<std::uint32_t>(IoWindowSize), 1, {}};
        }
    }
    // Called after the block above has released m_lock, which WriteProcessTable takes itself;
    // calling it inside would deadlock.
    WriteProcessTable();
}

// Changes what the comram driver reports and the offset Mmap accepts for the RAM. The length is
// only reported: Mmap checks requests against the size of _MMAP_COMRAM instead.
void Board::SetMemoryZone(std::uint32_t offset, std::uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_comramConfig.pZone_X[0].Base_U32 = offset;
    m_comramConfig.pZone_X[0].Length_U32 = length;
}

void Board::SetIoZone(std::uint32_t start, std::uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_comramConfig.pZone_X[1].Base_U32 = start;
    m_comramConfig.pZone_X[1].Length_U32 = length;
}

void Board::AttachProcessTable(const std::string& procDir)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_procDir = procDir;
    }
    WriteProcessTable();
}

// Rebuilds the fake table from the current state, and does nothing until AttachProcessTable has
// given a directory. Directory errors land in `ec` and are ignored. It must run after each change
// to the loaded modules or omitted threads, or the files disagree with PidOf.
void Board::WriteProcessTable()
{
    namespace fs = std::filesystem;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_procDir.empty())
        return;
    std::error_code ec;
    fs::create_directories(fs::path(m_procDir) / "sys" / "kernel", ec);
    // Readers that scan up to pid_max stay within 63, the same range the loop below clears; a
    // thread pid added to Modules must stay below 64 too. The temporary stream closes at the end
    // of the statement, so the file is complete at once.
    std::ofstream(fs::path(m_procDir) / "sys" / "kernel" / "pid_max") << 64 << '\n';
    // All entries go first, so that the thread of a module unloaded since the last call does not
    // linger.
    for (int pid = 1; pid < 64; ++pid)
        fs::remove_all(fs::path(m_procDir) / std::to_string(pid), ec);
    // Writes one line in the layout of Linux's stat file, such as "42 (irq/7-dspuart) S 2 0 0
    // ...": pid, name in parentheses, state, parent pid 2 (kthreadd), then 40 zeros to fill the
    // later fields, 44 in all.
    auto write = [&](int pid, const std::string& name) {
        fs::create_directories(fs::path(m_procDir) / std::to_string(pid), ec);
        std::ofstream stat(fs::path(m_procDir) / std::to_string(pid) / "stat");
        stat << pid << ' ' << name << " S 2";
        for (int field = 0; field < 40; ++field)
            stat << " 0";
        stat << '\n';
    };
    write(1, "(init)");
    write(2, "(kthreadd)");
    for (const auto& [module, info] : Modules()) {
        // A thread exists when its module names one, is loaded and is not marked by OmitThread.
        // PidOf and SchedSetScheduler apply the same loaded and omitted tests and must change with
        // this one.
        if (!info.thread.empty() && m_loaded.count(module) != 0 && m_omitThread.count(module) == 0)
            write(info.pid, info.thread);
    }
}

// The name includes its parentheses, as in the table: "(irq/7-dspuart)" gives 42 on the older
// generation while kmd_dspuart is loaded, and -1 once it is unloaded or its thread omitted.
int Board::PidOf(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [module, info] : Modules()) {
        if (info.thread == name && m_loaded.count(module) != 0 && m_omitThread.count(module) == 0)
            return info.pid;
    }
    return -1;
}

bool Board::ModuleLoaded(const std::string& module) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loaded.count(module) != 0;
}

// Loads without consulting Modules or FailModuleLoad; those checks sit in Run. A name the current
// generation doesn't know is recorded but brings no nodes and no thread.
void Board::LoadModule(const std::string& module)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_loaded.insert(module);
    }
    WriteProcessTable();
}

// Removes the module's nodes and thread from view. Descriptors already open stay in m_fds, and
// Read, Write and Ioctl go on serving them, since they don't look at the modules again.
void Board::Unload(const std::string& module)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_loaded.erase(module);
    }
    WriteProcessTable();
}

// Takes m_lock, so Access and Open call it while not holding the lock themselves.
bool Board::NodePresent(const std::string& node) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [module, info] : Modules()) {
        if (m_loaded.count(module) != 0 && std::find(info.nodes.begin(), info.nodes.end(), node) != info.nodes.end())
            return true;
    }
    return false;
}

std::vector<Board::Command> Board::Commands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commandLog;
}

// Empties the command, ioctl and ioperm logs together. The recorded scheduling stays, because
// SchedGetScheduler and SchedGetParam answer from it.
void Board::ClearCommands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_commandLog.clear();
    m_ioctlLog.clear();
    m_iopermLog.clear();
}

std::vector<Board::IoctlCall> Board::Ioctls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ioctlLog;
}

std::vector<Board::IopermCall> Board::IopermCalls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_iopermLog;
}

// Holds the last accepted setting of each pid, not a history; refused requests leave no trace
// here.
std::map<int, Board::Scheduling> Board::SchedulingCalls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_scheduling;
}

void Board::FailModuleLoad(const std::string& module, bool fail)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (fail)
        m_failLoad.insert(module);
    else
        m_failLoad.erase(module);
}

// Simulates a loaded module whose thread cannot be found: its nodes still open, but the table
// lacks the thread, PidOf gives -1 and SchedSetScheduler fails with ESRCH.
void Board::OmitThread(const std::string& module, bool omit)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (omit)
            m_omitThread.insert(module);
        else
            m_omitThread.erase(module);
    }
    WriteProcessTable();
}

// Takes the bare node name, such as "brz0". The planted EBUSY shows only while the node is
// present, as Open reports ENOENT first.
void Board::FailOpen(const std::string& node, bool fail)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (fail)
        m_failOpen.insert(node);
    else
        m_failOpen.erase(node);
}

// Affects Access alone, not Open, and applies even to a node that is absent. An error of 0
// restores the normal answer.
void Board::SetAccessErrno(const std::string& node, int error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_accessErrno[node] = error;
}

// Keyed by request number alone, so the error applies on whichever node the request is sent to,
// until it is called again with 0.
void Board::FailIoctl(unsigned long request, int error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (error == 0)
        m_failIoctl.erase(request);
    else
        m_failIoctl[request] = error;
}

// Plays the two programs the board knows, "modprobe -s <module>" and "rmmod <module>". It returns
// 0 on success, 1 when the program would fail and -1 for anything else. The command is logged
// before it is judged, so failed ones appear too, with the user id in force at the call.
int Board::Run(const std::vector<std::string>& argv)
{
    const int uid = static_cast<int>(Qrv::ZoltLinuxTools::Identity().GetUid());
    std::string load;
    std::string unload;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commandLog.push_back({argv, uid});
        const auto modules = Modules();
        if (argv.size() == 3 && argv[0] == "modprobe" && argv[1] == "-s") {
            // Modules lists the current generation's modules only, so loading kmd_genlock on the
            // PCIe generation fails with 1. Loading a module that is already in succeeds.
            if (modules.count(argv[2]) == 0 || m_failLoad.count(argv[2]) != 0)
                return 1;
            load = argv[2];
        } else if (argv.size() == 2 && argv[0] == "rmmod") {
            if (m_loaded.count(argv[1]) == 0)
                return 1;
            unload = argv[1];
        } else {
            return -1; // no such program on the simulated machine
        }
    }
    // Exactly one of the two names is set by now. The change waits until here because LoadModule
    // and Unload take m_lock themselves.
    if (!load.empty())
        LoadModule(load);
    else
        Unload(unload);
    return 0;
}

std::size_t Board::OpenCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fds.size();
}

// The requested mode is ignored. An error planted by SetAccessErrno wins over the node's real
// state; the inner block ends before NodePresent takes the lock again.
int Board::Access(const char* path, int)
{
    const std::string node = NodeOf(path);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto forced = m_accessErrno.find(node);
        if (forced != m_accessErrno.end() && forced->second != 0)
            return Fail(forced->second);
    }
    return NodePresent(node) ? 0 : Fail(ENOENT);
}

int Board::Open(const char* path, int)
{
    const std::string node = NodeOf(path);
    if (!NodePresent(node))
        return Fail(ENOENT);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_failOpen.count(node) != 0)
        return Fail(EBUSY);
    // Numbers count up instead of being reused, so a descriptor kept after Close gives EBADF and
    // does not reach a node opened later.
    const int fd = m_nextFd++;
    Node entry;
    entry.name = node;
    // The index picks the port in m_serial that Read, Write and the serial ioctls use.
    if (Starts(node, "dspuart"))
        entry.index = IndexOf(node, "dspuart");
    else
        entry.index = 0;
    m_fds[fd] = entry;
    return fd;
}

int Board::Close(int fd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fds.erase(fd) != 0 ? 0 : Fail(EBADF);
}

// Never waits for data. A serial read removes what it returns, a timecode read gives the same
// buffer from its start each time, and a comram read moves the descriptor's position.
ssize_t Board::Read(int fd, void* buffer, std::size_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_fds.find(fd);
    if (it == m_fds.end())
        return Fail(EBADF);
    Node& node = it->second;
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (Starts(node.name, "dspuart")) {
        auto& rx = m_serial[node.index].rx;
        // Takes what is there: asked for 5 bytes with 3 waiting, it returns 3, and with none
        // waiting it returns 0, not an error.
        const std::size_t n = std::min(length, rx.size());
        std::copy_n(rx.begin(), n, out);
        rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<ssize_t>(n);
    }
    if (Starts(node.name, "timecode")) {
        const std::size_t n = std::min(length, sizeof m_timecode);
        std::memcpy(out, m_timecode, n);
        return static_cast<ssize_t>(n);
    }
    if (Starts(node.name, "comram")) {
        const off_t end = sizeof(_MMAP_COMRAM);
        // Lseek may leave the position past the end. It is compared first because a negative
        // difference would turn into a huge unsigned length; such a read returns 0.
        const std::size_t n = node.position >= end ? 0 : std::min<std::size_t>(length, end - node.position);
        auto* bytes = reinterpret_cast<std::uint8_t*>(m_comram);
        // Goes byte by byte through SharedRam::Load because Mmap hands out this same memory, and
        // its users touch it without holding m_lock.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = SharedRam::Load(bytes + node.position + i);
        node.position += static_cast<off_t>(n);
        return static_cast<ssize_t>(n);
    }
    return Fail(EINVAL);
}

ssize_t Board::Write(int fd, const void* data, std::size_t length)
{
    bool serial = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_fds.find(fd);
        if (it == m_fds.end())
            return Fail(EBADF);
        Node& node = it->second;
        const auto* in = static_cast<const std::uint8_t*>(data);
        if (Starts(node.name, "dspuart")) {
            auto& tx = m_serial[node.index].tx;
            // All or nothing: with 10 bytes free, a write of 11 is refused and queues none.
            // Subtracting from the capacity avoids overflow for a huge length, and holds as long
            // as the queue never exceeds the capacity.
            if (length > SerialRingCapacity - tx.size())
                return Fail(ENOSPC);
            tx.insert(tx.end(), in, in + length);
            serial = true;
        } else if (Starts(node.name, "timecode")) {
            std::memcpy(m_timecode, in, std::min(length, sizeof m_timecode));
        } else if (Starts(node.name, "comram")) {
            const off_t end = sizeof(_MMAP_COMRAM);
            // The same clamp as in Read: a write crossing the end is cut short, and one starting
            // at or past it stores nothing and returns 0.
            const std::size_t n = node.position >= end ? 0 : std::min<std::size_t>(length, end - node.position);
            auto* bytes = reinterpret_cast<std::uint8_t*>(m_comram);
            for (std::size_t i = 0; i < n; ++i)
                SharedRam::Store(bytes + node.position + i, in[i]);
            node.position += static_cast<off_t>(n);
            return static_cast<ssize_t>(n);
        } else {
            return Fail(EINVAL);
        }
    }
    // Wakes those waiting on m_changed once the lock is free, so that they can take it straight
    // away.
    if (serial)
        m_changed.notify_all();
    return static_cast<ssize_t>(length);
}

// Only comram reads and writes use the position, and SEEK_END counts from the size of the shared
// RAM whichever node is open. Moving past the end is allowed; a result below 0 is refused and
// leaves the position as it was.
off_t Board::Lseek(int fd, off_t offset, int whence)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_fds.find(fd);
    if (it == m_fds.end())
        return Fail(EBADF);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = it->second.position;
    else if (whence == SEEK_END)
        base = sizeof(_MMAP_COMRAM);
    else if (whence != SEEK_SET)
        return Fail(EINVAL);
    if (base + offset < 0)
        return Fail(EINVAL);
    it->second.position = base + offset;
    return it->second.position;
}

// Holds the lock as a unique_lock because the genlock and serial handlers must let go of it while
// they wait; the other handlers run wholly under it.
int Board::Ioctl(int fd, unsigned long request, void* record)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto it = m_fds.find(fd);
    if (it == m_fds.end())
        return Fail(EBADF);
    // A copy, since Close can erase the entry while a waiting handler has released the lock.
    const Node node = it->second;
    Trim(m_ioctlLog);
    // Logged before any failure is applied, so refused requests show in the log as well.
    m_ioctlLog.push_back({node.name, request});
    auto failure = m_failIoctl.find(request);
    if (failure != m_failIoctl.end())
        return Fail(failure->second);
    // Checked once here for all handlers, which use the record without testing it. Even requests
    // that ignore their record, such as the initialize ones, need a non-null pointer.
    if (record == nullptr)
        return Fail(EFAULT);
    if (Starts(node.name, "genlock"))
        return GenlockIoctl(request, record, lock);
    if (Starts(node.name, "timecode"))
        return TimecodeIoctl(request, record);
    if (Starts(node.name, "dspuart"))
        return DspUartIoctl(node.index, request, record, lock);
    if (Starts(node.name, "comram"))
        return ComramIoctl(request, record);
    if (Starts(node.name, "brz"))
        return BrzIoctl(request, record);
    return Fail(EINVAL);
}

// Entered with m_lock held. Clock readings take m_clock on top of it, in that order.
int Board::GenlockIoctl(unsigned long request, void* record, std::unique_lock<std::mutex>& lock)
{
    switch (request) {
    case IOCTL_GENLOCK_GETVERSION: {
        auto* r = static_cast<GENLOCK_GETVERSION_IOCTL*>(record);
        *r = {};
        r->Version_X = {1, 0, 1};
        return 0;
    }
    case IOCTL_GENLOCK_GETDEVICECONFIG: {
        auto* r = static_cast<GENLOCK_GETDEVICECONFIG_IOCTL*>(record);
        *r = {};
        // The interrupt numbers match the thread names in Modules, "(irq/11-genlock)" and
        // "(irq/16-wm4pciedrv)".
        r->SysIntr_S32 = m_generation == Generation::Older ? 11 : 16;
        return 0;
    }
    case IOCTL_GENLOCK_GETDRIVERLIVEINFORMATION: {
        auto* r = static_cast<GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL*>(record);
        // Saved before the record is cleared, so the caller gets its own flag back.
        const std::uint8_t reset = r->Reset_U8;
        *r = {};
        r->Reset_U8 = reset;
        std::lock_guard<std::mutex> clock(m_clock);
        const std::uint64_t line = ReportedLine(MonotonicNs());
        r->LastLine_U32 = static_cast<std::uint32_t>(line % LinesPerField());
        r->NbTotalInterrupt_U32 = static_cast<std::uint32_t>(line / LinesPerField());
        return 0;
    }
    case IOCTL_GENLOCK_INITIALIZE:
    case IOCTL_GENLOCK_SHUTDOWN:
        return 0;
    case IOCTL_GENLOCK_WAITFORINTERRUPT: {
        auto* r = static_cast<GENLOCK_WAITFORINTERRUPT_IOCTL*>(record);
        if (r->Line_U32 > 511)
            return Fail(EINVAL);
        std::uint64_t target = 0;
        {
            // The target is taken before the board's lock goes: whoever
            // saw this call logged moves the clock after it.
            std::lock_guard<std::mutex> clock(m_clock);
            const std::uint64_t lpf = LinesPerField();
            // A line up to 511 is a valid request, but one the current field doesn't reach, such
            // as 400 of 312, can never come. It times out at once instead of sleeping, as does a
            // timeout of 0.
            if (r->TimeOut_U32 == 0 || r->Line_U32 >= lpf)
                return Fail(ETIMEDOUT);
            // The line is asked of the genlock: it interrupts there from now on.
            m_interruptLines.insert(r->Line_U32);
            const std::uint64_t now = ReportedLine(MonotonicNs());
            target = now - now % lpf + r->Line_U32;
            if (target <= now)
                target += lpf;
        }
        // The wait holds no lock: the genlock passes it without taking one.
        lock.unlock();
        if (!WaitForLine(target, r->TimeOut_U32))
            return Fail(ETIMEDOUT);
        bool jump = false;
        unsigned after = 0;
        {
            std::lock_guard<std::mutex> clock(m_clock);
            // Only the front script is considered and it is used once; if its line is not the one
            // waited for, it stays and holds back those behind it.
            if (!m_lineScripts.empty() && m_lineScripts.front().first == r->Line_U32) {
                after = m_lineScripts.front().second;
                m_lineScripts.pop_front();
                jump = true;
            }
        }
        // JumpToLine takes m_clock itself and may run the field hooks, so neither board lock is
        // held here.
        if (jump)
            JumpToLine(after);
        return 0;
    }
    case IOCTL_GENLOCK_SETVIDEOSTANDARD: {
        auto* r = static_cast<GENLOCK_SETVIDEOSTANDARD_IOCTL*>(record);
        {
            std::lock_guard<std::mutex> clock(m_clock);
            ChangeRate(r->Is50Hz_U8 != 0);
        }
        // Filled in after the rate change, so the reply gives the new field length, and the copy
        // kept in m_videoStandard includes it.
        r->pValue_U32[0] = static_cast<std::uint32_t>(LinesPerField());
        m_videoStandard = *r;
        return 0;
    }
    case IOCTL_GENLOCK_GETHOTSWAPPSUSTATUS: {
        auto* r = static_cast<GENLOCK_GETHOTSWAPPSUSTATUS_IOCTL*>(record);
        r->Status0_U8 = 0x03;
        r->Status1_U8 = 0x03;
        return 0;
    }
    case IOCTL_GENLOCK_ACCESSQUADIOREGISTER: {
        auto* r = static_cast<GENLOCK_ACCESSQUADIOREGISTER_IOCTL*>(record);
        if (r->Operation_U32 > 4)
            return Fail(EINVAL);
        r->RegisterValue_U32 = 0;
        return 0;
    }
    case IOCTL_GENLOCK_GETSTATUS: {
        auto* r = static_cast<GENLOCK_GETSTATUS_IOCTL*>(record);
        *r = {};
        std::uint64_t line = 0;
        {
            std::lock_guard<std::mutex> clock(m_clock);
            // One reading serves both line and field, so they cannot disagree across a field
            // boundary. The field is the parity of the count: 700 / 312 = 2 gives field 0.
            line = ReportedLine(MonotonicNs());
        }
        r->Line_U16 = static_cast<std::uint16_t>(line % LinesPerField());
        r->Field_U8 = static_cast<std::uint8_t>((line / LinesPerField()) & 1);
        r->Reg2_U8 = m_reg2;
        r->Reg3_U8 = m_reg3;
        r->Reg6_U8 = m_reg6;
        return 0;
    }
    default:
        return Fail(EINVAL);
    }
}

int Board::TimecodeIoctl(unsigned long request, void* record)
{
    switch (request) {
    case IOCTL_TIMECODE_GETVERSION: {
        auto* r = static_cast<TIMECODE_GETVERSION_IOCTL*>(record);
        *r = {};
        r->Version_X = {1, 0, 1};
        return 0;
    }
    case IOCTL_TIMECODE_GETDEVICECONFIG: {
        auto* r = static_cast<TIMECODE_GETDEVICECONFIG_IOCTL*>(record);
        *r = {};
        r->SysIntr_S32 = -1;
        return 0;
    }
    case IOCTL_TIMECODE_GETDRIVERLIVEINFORMATION: {
        auto* r = static_cast<TIMECODE_GETDRIVERLIVEINFORMATION_IOCTL*>(record);
        const std::uint8_t reset = r->Reset_U8;
        *r = {};
        r->Reset_U8 = reset;
        return 0;
    }
    case IOCTL_TIMECODE_SETUPDEVICE:
        m_timecodeSetup = *static_cast<TIMECODE_SETUPDEVICE_IOCTL*>(record);
        return 0;
    case IOCTL_TIMECODE_INITIALIZE:
    case IOCTL_TIMECODE_SHUTDOWN:
        return 0;
    default:
        return Fail(EINVAL);
    }
}

int Board::DspUartIoctl(int port, unsigned long request, void* record, std::unique_lock<std::mutex>& lock)
{
    SerialPort& serial = m_serial[port];
    // Fills in one port's levels and leaves the record count, mask and reset flag to the caller,
    // which knows them only once all ports are done.
    auto fill = [&](int which, DSPUART_GETPORTBUFFERSTATUS_IOCTL& out) {
        out.Port_U32 = static_cast<std::uint32_t>(which);
        out.RxFifoLevel_U32 = static_cast<std::uint32_t>(m_serial[which].rx.size());
        out.RxFifoSize_U32 = 1024;
        out.TxRingFree_U32 = static_cast<std::uint32_t>(SerialRingCapacity - m_serial[which].tx.size());
        out.TxRingSize_U32 = static_cast<std::uint32_t>(SerialRingCapacity);
    };
    switch (request) {
    case IOCTL_DSPUART_GETVERSION: {
        auto* r = static_cast<DSPUART_GETVERSION_IOCTL*>(record);
        *r = {};
        r->Version_X = {1, 0, 1};
        return 0;
    }
    case IOCTL_DSPUART_GETDEVICECONFIG: {
        auto* r = static_cast<DSPUART_GETDEVICECONFIG_IOCTL*>(record);
        *r = {};
        r->SysIntr_S32 = m_generation == Generation::Older ? 7 : 16;
        // Matches the receive FIFO size that `fill` reports in the buffer status.
        r->RxFifoSize_S32 = 1024;
        return 0;
    }
    case IOCTL_DSPUART_GETDRIVERLIVEINFORMATION: {
        auto* r = static_cast<DSPUART_GETDRIVERLIVEINFORMATION_IOCTL*>(record);
        const std::uint32_t reset = r->ResetMask_U32;
        *r = {};
        r->ResetMask_U32 = reset;
        for (int i = 0; i < DSPUART_NB_PORT; ++i) {
            r->Level_X[i].RxFifoLevel_U32 = static_cast<std::uint32_t>(m_serial[i].rx.size());
            r->Level_X[i].TxRingLevel_U32 = static_cast<std::uint32_t>(m_serial[i].tx.size());
        }
        return 0;
    }
    case IOCTL_DSPUART_INITIALIZE:
    case IOCTL_DSPUART_SHUTDOWN:
    case IOCTL_DSPUART_CLOSEPORT:
    case IOCTL_DSPUART_SETTESTDEBUGPARAM:
        return 0;
    case IOCTL_DSPUART_SETUPDEVICE:
        serial.setup = *static_cast<DSPUART_SETUPDEVICE_IOCTL*>(record);
        return 0;
    case IOCTL_DSPUART_PRINTK: {
        const char* text = static_cast<const char*>(record);
        // The length limit stops the scan at DSPUART_PRINTK_SIZE when the text has no terminator
        // within it.
        m_printk.emplace_back(text, strnlen(text, DSPUART_PRINTK_SIZE));
        return 0;
    }
    case IOCTL_DSPUART_WAITFORINTERRUPT: {
        auto* r = static_cast<DSPUART_WAITFORINTERRUPT_IOCTL*>(record);
        // Releases m_lock while it sleeps, so other calls can go on. A Write to any port wakes it
        // too, but the predicate sends it back to sleep until this port has received bytes. Bytes
        // already waiting return at once, a timeout of 0 only polls, and the data is left for
        // Read.
        const bool data = m_changed.wait_for(lock, std::chrono::milliseconds(r->TimeOut_U32),
                                             [&] { return !serial.rx.empty(); });
        return data ? 0 : Fail(ETIMEDOUT);
    }
    case IOCTL_DSPUART_GETPORTBUFFERSTATUS: {
        auto* r = static_cast<DSPUART_GETPORTBUFFERSTATUS_IOCTL*>(record);
        // r[0] holds the request and also becomes the first reply, so its mask and flag are read
        // before the records are written.
        const std::uint32_t mask = r[0].PortMask_U32;
        const std::uint32_t reset = r[0].Reset_U32 != 0 ? 1 : 0;
        std::uint32_t count = 0, returned = 0;
        if (mask == 0) {
            fill(port, r[0]);
            count = 1;
            returned = 1;
        } else {
            for (int k = 0; k < DSPUART_NB_PORT; ++k) {
                if ((mask & (1u << k)) == 0)
                    continue;
                // Records are packed in port order, not placed at the port's number: mask 5 puts
                // port 0 in r[0] and port 2 in r[1], with a count of 2. The caller's array needs a
                // record for each port asked for.
                fill(k, r[count]);
                returned |= 1u << k;
                ++count;
            }
        }
        // A second pass, because every record carries the final count and mask.
        for (std::uint32_t i = 0; i < count; ++i) {
            r[i].NbRecord_U32 = count;
            r[i].PortMask_U32 = returned;
            r[i].Reset_U32 = reset;
        }
        return 0;
    }
    default:
        return Fail(EINVAL);
    }
}

int Board::ComramIoctl(unsigned long request, void* record)
{
    switch (request) {
    case IOCTL_COMRAM_GETVERSION: {
        auto* r = static_cast<COMRAM_GETVERSION_IOCTL*>(record);
        *r = {};
        r->Version_X = {1, 0, 1};
        return 0;
    }
    // Hands out the zones that Mmap later checks offsets against, so a front end can map what it
    // reads here.
    case IOCTL_COMRAM_GETDEVICECONFIG:
        *static_cast<COMRAM_GETDEVICECONFIG_IOCTL*>(record) = m_comramConfig;
        return 0;
    // Writes the record's first byte only and leaves the rest as the caller had it.
    case IOCTL_COMRAM_GETDRIVERLIVEINFORMATION:
        *static_cast<std::uint8_t*>(record) = 0;
        return 0;
    case IOCTL_COMRAM_INITIALIZE:
    case IOCTL_COMRAM_SHUTDOWN:
    case IOCTL_COMRAM_SETTESTDEBUGPARAM:
        return 0;
    default:
        return Fail(EINVAL);
    }
}

int Board::BrzIoctl(unsigned long request, void* record)
{
    switch (request) {
    case IOCTL_BRZ_GETVERSION: {
        auto* r = static_cast<BRZ_GETVERSION_IOCTL*>(record);
        *r = {};
        r->Version_X = {1, 0, 1};
        return 0;
    }
    case IOCTL_BRZ_GETDEVICECONFIG: {
        auto* r = static_cast<BRZ_GETDEVICECONFIG_IOCTL*>(record);
        *r = {};
        r->SysIntr_S32 = 5;
        return 0;
    }
    case IOCTL_BRZ_GETDRIVERLIVEINFORMATION:
        *static_cast<std::uint8_t*>(record) = 0;
        return 0;
    case IOCTL_BRZ_INITIALIZE:
    case IOCTL_BRZ_SHUTDOWN:
    case IOCTL_BRZ_SETTESTDEBUGPARAM:
        return 0;
    default:
        return Fail(EINVAL);
    }
}

// Hands out the board's own memory instead of a new mapping, so all callers share the same bytes,
// with each other and with comram reads and writes. The address hint, protection and flags are
// ignored.
void* Board::Mmap(std::size_t length, int, int, int fd, off_t offset)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_fds.find(fd);
    if (it == m_fds.end()) {
        errno = EBADF;
        return MAP_FAILED;
    }
    if (!Starts(it->second.name, "comram")) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (m_failMmap) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    const DriverZone& memory = m_comramConfig.pZone_X[0];
    const DriverZone& io = m_comramConfig.pZone_X[1];
    // The offset must equal the zone's base exactly; a shorter length is fine, but a start inside
    // the zone is refused.
    if (offset == static_cast<off_t>(memory.Base_U32) && length <= sizeof(_MMAP_COMRAM))
        return m_comram;
    // Only the PCIe generation maps its I/O zone. On the older one the same offset fails with
    // EINVAL.
    if (m_generation == Generation::Pcie && offset == static_cast<off_t>(io.Base_U32) && length <= IoWindowSize)
        return m_ioWindow.get();
    errno = EINVAL;
    return MAP_FAILED;
}

// Releases nothing, as the memory belongs to the board, and stays usable by other holders. Only
// the start addresses Mmap returned are accepted.
int Board::Munmap(void* address, std::size_t)
{
    if (address == m_comram || address == m_ioWindow.get())
        return 0;
    return Fail(EINVAL);
}

int Board::Ioperm(unsigned long from, unsigned long count, int turnOn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Recorded before the checks, so refused requests are logged too.
    m_iopermLog.push_back({from, count, turnOn});
    if (m_refuseIoperm)
        return Fail(EPERM);
    // The range may end at 0x10000 but not beyond: 100 + 924 = 1024 passes, and so does 0 with
    // 0x10000.
    if (from + count > 0x10000)
        return Fail(EINVAL);
    return 0;
}

// Checks permission, then the priority, then the pid, and records nothing unless all pass. The
// priority must be 1 to 99 whatever the policy.
int Board::SchedSetScheduler(pid_t pid, int policy, const sched_param* param)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_refuseScheduling)
        return Fail(EPERM);
    if (param == nullptr || param->sched_priority < 1 || param->sched_priority > 99)
        return Fail(EINVAL);
    // Pids 1 and 2 are in the process table whatever is loaded, so they are accepted without a
    // module.
    bool known = pid == 1 || pid == 2;
    for (const auto& [module, info] : Modules())
        known = known || (info.pid == pid && m_loaded.count(module) != 0 && m_omitThread.count(module) == 0);
    if (!known)
        return Fail(ESRCH);
    m_scheduling[pid] = {policy, param->sched_priority};
    return 0;
}

// A pid with no recorded setting gets SCHED_OTHER, and priority 0 from SchedGetParam, without a
// check that it exists.
int Board::SchedGetScheduler(pid_t pid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_scheduling.find(pid);
    return it == m_scheduling.end() ? SCHED_OTHER : it->second.policy;
}

int Board::SchedGetParam(pid_t pid, sched_param* param)
{
    if (param == nullptr)
        return Fail(EINVAL);
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_scheduling.find(pid);
    param->sched_priority = it == m_scheduling.end() ? 0 : it->second.priority;
    return 0;
}

} // namespace Sim
