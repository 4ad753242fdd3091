/*
 * Carries out the Linux console operations behind ILinuxConsole, mostly as single ioctl calls on a
 * descriptor the caller passes in. Getters write their output argument only when the kernel call
 * succeeds, so on false the caller's variable keeps its old value. The one KernelConsole holds no
 * state and is created at the first call of RealLinuxConsole. The log hook is separate,
 * process-wide state: ConsoleLog drops its text until a hook is stored.
 */
#include "LinuxConsole.h"

#include "Screen.h"

#include <Core/System/Os/RootedPath.h>

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace {

class KernelConsole final : public ILinuxConsole {
public:
    bool GetKeyboardMode(int fd, int& mode) override
    {
        long value = 0;
        if (ioctl(fd, KDGKBMODE, &value) != 0) {
            return false;
        }
        mode = static_cast<int>(value);
        return true;
    }
    bool SetKeyboardMode(int fd, int mode) override
    {
        return ioctl(fd, KDSKBMODE, static_cast<unsigned long>(mode)) == 0;
    }
    bool GetLockFlags(int fd, unsigned char& flags) override
    {
        char value = 0;
        if (ioctl(fd, KDGKBLED, &value) != 0) {
            return false;
        }
        flags = static_cast<unsigned char>(value);
        return true;
    }
    bool SetLockFlags(int fd, unsigned char flags) override
    {
        return ioctl(fd, KDSKBLED, static_cast<unsigned long>(flags)) == 0;
    }
    bool GetKeymapEntry(int fd, int table, int key, unsigned short& value) override
    {
        kbentry entry{};
        // Both numbers are cut to one byte, so only 0 to 255 reach the kernel unchanged; a key of
        // 256 would read entry 0.
        entry.kb_table = static_cast<unsigned char>(table);
        entry.kb_index = static_cast<unsigned char>(key);
        if (ioctl(fd, KDGKBENT, &entry) != 0) {
            return false;
        }
        value = entry.kb_value;
        return true;
    }
    bool HasConsoleMemory(const char* path) override { return CScreen::isLocalTerminal(path); }
    int OpenConsoleMemory() override
    {
        return open(Jvx::Os::RootedPath("/dev/vcsa1").c_str(), O_RDWR | O_CLOEXEC);
    }
    void StopProcess(int pid) override { kill(pid, SIGSTOP); }
    void ContinueProcess(int pid) override { kill(pid, SIGCONT); }
};

std::atomic<ConsoleLogHook> logHook{nullptr};

} // namespace

ILinuxConsole& RealLinuxConsole()
{
    static KernelConsole console;
    return console;
}

void SetConsoleLogHook(ConsoleLogHook hook) { logHook.store(hook); }

void ConsoleLog(const char* text)
{
    // The hook is loaded once into a local, so a change to null between the test and the call
    // cannot lead to a call through null.
    if (ConsoleLogHook hook = logHook.load()) {
        hook(text);
    }
}
