// Terminal side of the text screen: opening and raw mode, the keyboard
// thread and key queue, the console takeover and the signal handler.
#include "Screen.h"

#include "LinuxConsole.h"

#include <Core/System/Os/RootedPath.h>
#include <Wyx/WyxTime.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Console memory of an 80 x 25 console: a 4-byte header and 2,000 cells.
constexpr size_t ConsoleMemorySize = 4 + 2000 * 2;
// The list is a fixed array because the signal handler cannot use a std::vector. Processes stopped
// beyond the first 256 are continued by closeScreen, but not by the handler.
constexpr int MaxSavedPids = 256;

// By default each of these ends the process, which would leave the terminal in the screen's own
// mode. SIGWINCH is not among them, as openScreen gives it a separate handler that returns
// normally.
const int handledSignals[] = {SIGTERM, SIGQUIT, SIGABRT, SIGINT, SIGHUP, SIGSEGV, SIGBUS, SIGFPE};

// What the signal handler needs to give the terminal back, kept where an
// async-signal-safe handler can read it.
struct SignalState {
    // -1 means that there is no terminal to give back; the handler then goes straight to the
    // stopped processes.
    volatile sig_atomic_t fd = -1;
    termios saved{};
    volatile sig_atomic_t raw = 0;
    int keyboardMode = 0;
    int pids[MaxSavedPids] = {};
    volatile sig_atomic_t pidCount = 0;
};
SignalState signalState;

// signalhandlermap: the action installed before the screen took each signal.
struct sigaction previousActions[NSIG];
// False for a signal makes exithandler fall back to the default action, since previousActions
// holds nothing for it.
bool haveAction[NSIG];

// Resets the attributes, selects bright white on black, clears, moves the cursor home and makes it
// visible.
const char resetSequence[] = "\x1b[0m\x1b[40m\x1b[37;1m\x1b[2J\x1b[1;1f\x1b[?25h";

// Retries interrupted reads and returns true only when all `size` bytes arrived. End of file
// before that counts as failure, so callers never use a partly filled buffer.
bool ReadFully(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Continues after short or interrupted writes and stops silently at the first real error, so the
// caller cannot tell whether everything was written.
void WriteFully(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Drawing is not possible in a signal handler, so the resize is only noted here and handled by a
// later refresh.
void ResizeHandler(int) { CScreen::noteTerminalResized(); }

// Binds the console interface to one descriptor, so that the key decoder can set lock flags and
// look up keymap entries without knowing the terminal. It keeps a reference, so the console object
// must outlive it.
class RawConsole final : public RawKeyDecoder::Console {
public:
    RawConsole(ILinuxConsole& c, int f) : console(c), fd(f) {}
    void SetLockFlags(unsigned char flags) override { console.SetLockFlags(fd, flags); }
    bool KeymapEntry(int table, int key, unsigned short& value) override
    {
        return console.GetKeymapEntry(fd, table, key, value);
    }

private:
    ILinuxConsole& console;
    int fd;
};

} // namespace

// The signal stays blocked while its handler runs, so the raise at the end is held pending and
// delivered on return. By then the previous or default action is in place, and the process ends or
// reacts as it would have without the screen.
void CScreen::exithandler(int signal)
{
    const int saved = errno;
    const int fd = signalState.fd;
    if (fd != -1) {
        tcsetattr(fd, TCSAFLUSH, &signalState.saved);
        if (signalState.raw != 0) {
            ::ioctl(fd, KDSKBMODE, static_cast<unsigned long>(signalState.keyboardMode));
        }
        // The size is reduced by one to leave out the string's terminating zero.
        const ssize_t n = ::write(fd, resetSequence, sizeof resetSequence - 1);
        (void)n;
    }
    for (int i = 0; i < signalState.pidCount; ++i) {
        ::kill(signalState.pids[i], SIGCONT);
    }
    if (signal > 0 && signal < NSIG && haveAction[signal]) {
        sigaction(signal, &previousActions[signal], nullptr);
    } else {
        ::signal(signal, SIG_DFL);
    }
    errno = saved;
    raise(signal);
}

// Copies what exithandler needs out of the object. The descriptor is set to -1 first and to its
// real value last, so a handler that finds -1 midway leaves the terminal alone. It must be called
// again whenever the saved modes or the stopped processes change.
void CScreen::publishSignalState()
{
    signalState.fd = -1;
    signalState.saved = m_SavedTermios;
    signalState.raw = m_RawKeyboard ? 1 : 0;
    signalState.keyboardMode = m_SavedKeyboardMode;
    int n = 0;
    for (int pid : m_SuspendedPids) {
        if (n < MaxSavedPids) {
            signalState.pids[n++] = pid;
        }
    }
    signalState.pidCount = n;
    signalState.fd = m_Fd.load();
}

// Treats three device names as the same local console. The match is exact: /dev/tty2 is not local.
bool CScreen::isLocalTerminal(const char* path)
{
    return path != nullptr && (std::strcmp(path, "/dev/console") == 0 || std::strcmp(path, "/dev/tty0") == 0 ||
                               std::strcmp(path, "/dev/tty1") == 0);
}

// Takes the target of the process's standard input as its terminal. That can also be a pipe or a
// plain file, and it is empty when the link cannot be read.
std::string CScreen::getTerminalByPid(int pid) const
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/0", pid);
    char target[4097];
    const ssize_t n = ::readlink(Jvx::Os::RootedPath(link).c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return std::string();
    }
    // readlink adds no terminating zero, so the string is built from the returned length.
    return std::string(target, static_cast<size_t>(n));
}

bool CScreen::isProccessAttachedToTerminal(const char* path) const
{
    const std::string own = getTerminalByPid(getpid());
    if (path == nullptr) {
        return false;
    }
    // The local console names are interchangeable here: with standard input on /dev/tty1, asking
    // for /dev/console gives true.
    return own == path || (isLocalTerminal(path) && isLocalTerminal(own.c_str()));
}

std::vector<int> CScreen::getProcessesOnTerminal(const char* path) const
{
    std::vector<int> pids;
    if (path == nullptr) {
        return pids;
    }
    DIR* dir = ::opendir(Jvx::Os::RootedPath("/proc").c_str());
    if (dir == nullptr) {
        return pids;
    }
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Only the numeric entries of /proc are processes. At most nine digits are accepted, so
        // the largest value, 999999999, still fits the int that atoi returns.
        if (*name == '\0' || std::strspn(name, "0123456789") != std::strlen(name) || std::strlen(name) > 9) {
            continue;
        }
        std::string link = std::string("/proc/") + name + "/fd/0";
        char target[4097];
        const ssize_t n = ::readlink(Jvx::Os::RootedPath(link.c_str()).c_str(), target, 4096);
        // The target has no terminating zero, so the lengths are compared before the bytes; a path
        // that merely starts with the wanted one does not match.
        if (n > 0 && static_cast<size_t>(n) == std::strlen(path) && std::memcmp(target, path, static_cast<size_t>(n)) == 0) {
            pids.push_back(std::atoi(name));
        }
    }
    ::closedir(dir);
    return pids;
}

// The process id keeps two programs from sharing a backup, and lets suspend and resume arrive at
// the same name without storing it.
std::string CScreen::backupScreenPath() const
{
    return Jvx::Os::RootedPath("/tmp/backupScreen") + "." + std::to_string(getpid());
}

// Stops the other processes before copying the console memory, so that they do not draw while it
// is read. The process itself is skipped, or it would stop before it could resume anyone.
void CScreen::suspendProcessesOnTerminal(const char* path)
{
    const char* terminal = isLocalTerminal(path) ? "/dev/console" : path;
    m_SuspendedPids.clear();
    for (int pid : getProcessesOnTerminal(terminal)) {
        if (pid != getpid()) {
            m_Console->StopProcess(pid);
            m_SuspendedPids.push_back(pid);
        }
    }
    // The descriptor stays open between saving and restoring, so each use has to go back to the
    // start first.
    if (m_ConsoleMemoryFd >= 0 && ::lseek(m_ConsoleMemoryFd, 0, SEEK_SET) == 0) {
        unsigned char data[ConsoleMemorySize];
        if (ReadFully(m_ConsoleMemoryFd, data, sizeof data)) {
            // A private file: never follows a link, never reuses a file left by someone else.
            const std::string backup = backupScreenPath();
            ::unlink(backup.c_str());
            const int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                WriteFully(fd, data, sizeof data);
                ::close(fd);
            }
        }
    }
}

// Clearing the list makes a second call signal nobody. The backup is removed once it has been
// opened, even if it turns out too short to use.
void CScreen::resumeProcessesOnTerminal(const char*)
{
    for (int pid : m_SuspendedPids) {
        m_Console->ContinueProcess(pid);
    }
    m_SuspendedPids.clear();
    const std::string backup = backupScreenPath();
    if (m_ConsoleMemoryFd >= 0 && ::lseek(m_ConsoleMemoryFd, 0, SEEK_SET) == 0) {
        const int fd = ::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            unsigned char data[ConsoleMemorySize];
            // Only a complete backup is copied back; a short one would leave the console half
            // restored.
            if (ReadFully(fd, data, sizeof data)) {
                WriteFully(m_ConsoleMemoryFd, data, sizeof data);
            }
            ::close(fd);
            ::unlink(backup.c_str());
        }
    }
}

// Opens the terminal on the process's own standard input. If that link cannot be read, the path is
// empty and the result is false.
bool CScreen::openScreen(bool suspend)
{
    const std::string terminal = getTerminalByPid(getpid());
    return openScreen(terminal.c_str(), suspend);
}

// An open screen is first saved and closed, then reopened with its contents restored. Every false
// result therefore leaves the screen closed, even if it was open before the call. The lock is
// recursive because closeScreen takes it again on the same thread.
bool CScreen::openScreen(const char* path, bool suspend)
{
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    bool reopening = false;
    if (isScreenOpened()) {
        takeScreenSnapshot();
        closeScreen();
        reopening = true;
    }
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // O_NOCTTY keeps this terminal from becoming the controlling one, and O_CLOEXEC keeps it from
    // programs the process starts.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Done only once per object: later opens reuse these settings. The signal handlers stay
    // installed after closeScreen, when the cleared state makes exithandler just pass the signal
    // on.
    if (!m_HaveSavedTermios) {
        if (tcgetattr(fd, &m_SavedTermios) != 0) {
            ::close(fd);
            return false;
        }
        m_HaveSavedTermios = true;
        for (int sig : handledSignals) {
            struct sigaction action {};
            action.sa_handler = &CScreen::exithandler;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            struct sigaction previous {};
            // A second CScreen object finds exithandler already installed. Saving it as the
            // previous action would make the handler restore itself and raise the signal again
            // without end.
            if (sigaction(sig, &action, &previous) == 0 && previous.sa_handler != &CScreen::exithandler) {
                previousActions[sig] = previous;
                haveAction[sig] = true;
            }
        }
        // A resized terminal is drawn again by the next refresh.
        struct sigaction resize {};
        resize.sa_handler = &ResizeHandler;
        sigemptyset(&resize.sa_mask);
        resize.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &resize, nullptr);
    }
    // Keyboard mode, console memory and the processes of the console belong
    // to a Linux console only.
    int mode = 0;
    // Success of this query is the test for a Linux console; any other terminal takes the else
    // branch below.
    m_IsConsole = m_Console->GetKeyboardMode(fd, mode);
    m_RawKeyboard = false;
    if (m_IsConsole) {
        m_SavedKeyboardMode = mode;
        if (m_Console->HasConsoleMemory(path)) {
            m_ConsoleMemoryFd = m_Console->OpenConsoleMemory();
        }
        if (suspend) {
            suspendProcessesOnTerminal(path);
            m_ProcessesSuspended = true;
        }
        // If the switch fails, the flag stays false and the keyboard is read as VT100 input, as on
        // any other terminal.
        m_RawKeyboard = m_Console->SetKeyboardMode(fd, ConsoleMediumRawMode);
    } else {
        char note[256];
        std::snprintf(note, sizeof note,
                      "Screen: %.100s is not a Linux console; keyboard mode, console memory and process stop skipped",
                      path);
        ConsoleLog(note);
    }
    termios settings = m_SavedTermios;
    // Without these flags keys are not echoed, arrive without waiting for Enter, and Ctrl+C comes
    // as a byte instead of SIGINT.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG);
    // With VMIN 0 and VTIME 5, a read returns after half a second without input. This lets the
    // keyboard thread notice that the screen was closed.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 5;
    if (m_RawKeyboard) {
        // Medium raw input consists of key codes, not characters, so any translation of input
        // bytes would corrupt it.
        settings.c_iflag = 0;
    } else {
        settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        settings.c_cflag |= CS8;
    }
    // On failure everything set up above is undone in turn: keyboard mode, stopped processes,
    // console memory, descriptor. A new step added before this point needs its undoing here.
    if (tcsetattr(fd, TCSAFLUSH, &settings) != 0) {
        if (m_RawKeyboard) {
            m_Console->SetKeyboardMode(fd, m_SavedKeyboardMode);
            m_RawKeyboard = false;
        }
        if (m_ProcessesSuspended) {
            resumeProcessesOnTerminal(path);
            m_ProcessesSuspended = false;
        }
        if (m_ConsoleMemoryFd >= 0) {
            ::close(m_ConsoleMemoryFd);
            m_ConsoleMemoryFd = -1;
        }
        ::close(fd);
        return false;
    }
    m_HungUp.store(false);
    // The descriptor must be stored before the thread starts, because KeyboardLoop reads it once
    // at the beginning and ends at once on -1.
    m_Fd.store(fd);
    publishSignalState();
    if (m_RawKeyboard) {
        m_KeyboardThread = std::thread(&CScreen::processKeyboardEvent, this);
    } else {
        m_KeyboardThread = std::thread(&CScreen::processVt100Keyboard, this);
    }
    writeToTerminal("\x1b[2J", 4);
    m_CursorVisible = true;
    setCursor(false);
    writeToTerminal("\x1b[40m\x1b[37;1m", 12);
    // The sequence just sent selected bright white on black, which is attribute 0x0F, so the
    // record and the terminal agree.
    m_TerminalAttribute = 0x0F;
    fillBuffer(m_Shown, 1, 1, Columns, Rows, {' ', m_Attribute});
    // The first refresh reads the terminal's size and sends every cell.
    m_FullRedraw = true;
    if (reopening) {
        restoreScreenSnapshot();
    } else {
        refresh();
    }
    return true;
}

// The order matters: the thread is told to end and joined before the terminal settings are
// restored, and the descriptor is closed only after its last use. Closing a closed screen does
// nothing.
void CScreen::closeScreen()
{
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    const int fd = m_Fd.load();
    if (fd == -1) {
        return;
    }
    // The name can only be obtained while the descriptor is open, but it is used after the close.
    char name[256] = {};
    if (ttyname_r(fd, name, sizeof name) != 0) {
        name[0] = '\0';
    }
    writeToTerminal("\x1b[40m\x1b[37;1m\x1b[2J", 16);
    setCursor(true);
    signalState.fd = -1;
    // This is the keyboard thread's signal to stop. It sees it when its current read returns,
    // normally within half a second.
    m_Fd.store(-1);
    if (m_KeyboardThread.joinable()) {
        // A thread cannot join itself, so when the keyboard thread is the caller it is detached
        // and ends on its own.
        if (m_KeyboardThread.get_id() == std::this_thread::get_id()) {
            m_KeyboardThread.detach();
        } else {
            m_KeyboardThread.join();
        }
    }
    tcsetattr(fd, TCSAFLUSH, &m_SavedTermios);
    // Discards keys typed but not read, so that they do not reach the next program on the
    // terminal.
    tcflush(fd, TCIOFLUSH);
    if (m_RawKeyboard) {
        m_Console->SetKeyboardMode(fd, m_SavedKeyboardMode);
        m_RawKeyboard = false;
    }
    ::close(fd);
    if (m_ProcessesSuspended) {
        resumeProcessesOnTerminal(name);
        m_ProcessesSuspended = false;
    }
    // The processes have been continued; a later signal must not send SIGCONT to ids that may
    // since belong to others.
    signalState.pidCount = 0;
    if (m_ConsoleMemoryFd >= 0) {
        ::close(m_ConsoleMemoryFd);
        m_ConsoleMemoryFd = -1;
    }
}

// When the queue is full the new key is lost and the older ones stay: with 256 waiting, the 257th
// is only counted.
void CScreen::pushKey(u16 key)
{
    std::lock_guard<std::mutex> lock(m_KeyMutex);
    if (m_Keys.size() >= KeyQueueLimit) {
        m_DroppedKeys.fetch_add(1);
        return;
    }
    m_Keys.push_back(key);
}

// Returns 0 for an empty queue, so 0 cannot serve as a key value.
CScreen::u16 CScreen::popKey()
{
    std::lock_guard<std::mutex> lock(m_KeyMutex);
    if (m_Keys.empty()) {
        return 0;
    }
    const u16 key = m_Keys.front();
    m_Keys.pop_front();
    return key;
}

bool CScreen::kbHit()
{
    std::lock_guard<std::mutex> lock(m_KeyMutex);
    return !m_Keys.empty();
}

// Polls the queue every 50 ms. With `wait` true it returns only once a nonzero key is queued;
// otherwise it returns 0 at once when there is none.
CScreen::u16 CScreen::getch(bool wait)
{
    u16 key = popKey();
    while (wait && key == 0) {
        Wyx_Sleep(50);
        key = popKey();
    }
    return key;
}

namespace {

// A read of no bytes is the read time-out (VTIME) of a live terminal, or the
// end of the input of one that went away, which poll then reports as a
// hang-up.
bool EndOfInput(int fd)
{
    // The zero time-out makes this a check without waiting. Hang-up and error are reported by poll
    // even though only POLLIN is requested.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// Ctrl+C, the one key taken from a terminal too small to show the console.
constexpr CScreen::u16 KeyCtrlC = KeyCode::Ctrl | 'C';

// Reads the terminal until the screen closes or a read fails (EINTR and the
// read time-out read again) and queues what decode makes of each read; a
// time-out is passed on as a read of no bytes. The end of the input (end of
// file or EIO) is the terminal's hang-up: noted, said once, and no more reads.
// Keys typed while the terminal is smaller than the console are dropped (it
// shows only the line asking for 80 x 25, so nothing a key did would be
// seen), all but Ctrl+C, which quits.
template <class Decode>
void KeyboardLoop(CScreen& screen, const std::atomic<int>& descriptor, std::atomic<bool>& hungUp, Decode decode)
{
    // Reads use this copy, while the loop condition watches the shared descriptor for the -1 that
    // closeScreen stores.
    const int fd = descriptor.load();
    std::vector<CScreen::u16> keys;
    unsigned char data[18];
    while (descriptor.load() != -1) {
        const ssize_t n = ::read(fd, data, sizeof data);
        const bool endOfFile = n == 0 && EndOfInput(fd);
        if (endOfFile || (n < 0 && errno == EIO)) {
            // A failing read while the screen is closing is not a hang-up. The exchange returns
            // the old value, so the message is logged only the first time.
            if (descriptor.load() != -1 && !hungUp.exchange(true)) {
                ConsoleLog(endOfFile ? "Screen: the terminal hung up (end of its input)"
                                     : "Screen: the terminal hung up (EIO on its input)");
            }
            break;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            break;
        }
        decode(data, static_cast<size_t>(n), keys);
        int rows = 0;
        int columns = 0;
        // The size is asked for only when there are keys, which spares a query on every read
        // time-out.
        const bool unseen = !keys.empty() && CScreen::smallerThanScreen(fd, rows, columns);
        for (CScreen::u16 key : keys) {
            if (!unseen || key == KeyCtrlC) {
                screen.pushKey(key);
            }
        }
        keys.clear();
    }
}

} // namespace

void CScreen::processVt100Keyboard()
{
    Vt100KeyDecoder decoder;
    KeyboardLoop(*this, m_Fd, m_HungUp, [&](const unsigned char* data, size_t n, std::vector<u16>& keys) {
        // A read of no bytes means half a second of silence, so the decoder is flushed rather than
        // left waiting for the rest of a sequence.
        if (n == 0) {
            decoder.Flush(keys);
        } else {
            decoder.Feed(data, n, keys);
        }
    });
}

// The decoder starts with the console's current lock flags, or with none set if they cannot be
// read. Console and decoder live on this thread's stack for as long as the loop runs.
void CScreen::processKeyboardEvent()
{
    const int fd = m_Fd.load();
    unsigned char flags = 0;
    if (!m_Console->GetLockFlags(fd, flags)) {
        flags = 0;
    }
    RawConsole console(*m_Console, fd);
    RawKeyDecoder decoder(&console, flags);
    KeyboardLoop(*this, m_Fd, m_HungUp, [&](const unsigned char* data, size_t n, std::vector<u16>& keys) {
        decoder.Feed(data, n, keys);
        for (u16 key : keys) {
            // Ctrl+PrintScreen prints here, on the keyboard thread, before the keys are queued.
            // The key is still passed on, and printing happens even when the terminal is too small
            // and the key is dropped.
            if (key == (KeyCode::Ctrl | KeyCode::PrintScreen)) {
                printScreen();
            }
        }
    });
}
