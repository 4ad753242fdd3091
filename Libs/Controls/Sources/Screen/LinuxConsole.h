#pragma once
// The operations that only a Linux console offers: keyboard mode, lock flags,
// keymap entries, the console memory and the processes that share the
// console. The screen reaches them through this one interface; the real one
// calls the kernel, tests install their own. On a terminal that is not a
// Linux console the screen skips them (with one log line).
#include <string>

class ILinuxConsole {
public:
    virtual ~ILinuxConsole() = default;

    // KDGKBMODE / KDSKBMODE.
    virtual bool GetKeyboardMode(int fd, int& mode) = 0;
    virtual bool SetKeyboardMode(int fd, int mode) = 0;
    // KDGKBLED / KDSKBLED: bit 0 Scroll Lock, bit 1 Num Lock, bit 2 Caps Lock.
    virtual bool GetLockFlags(int fd, unsigned char& flags) = 0;
    virtual bool SetLockFlags(int fd, unsigned char flags) = 0;
    // KDGKBENT: table 0 plain, 1 shifted.
    virtual bool GetKeymapEntry(int fd, int table, int key, unsigned short& value) = 0;
    // Whether the terminal's contents are in "/dev/vcsa1" (the local console).
    virtual bool HasConsoleMemory(const char* path) = 0;
    // "/dev/vcsa1" for reading and writing; -1 when it cannot be opened.
    virtual int OpenConsoleMemory() = 0;
    // SIGSTOP / SIGCONT to a process of the console.
    virtual void StopProcess(int pid) = 0;
    virtual void ContinueProcess(int pid) = 0;
};

// The kernel's console. The medium-raw keyboard mode value of the kernel.
ILinuxConsole& RealLinuxConsole();
constexpr int ConsoleMediumRawMode = 2;

// Where the screen writes its notes about the console (the host routes them
// to the log); null writes nothing.
using ConsoleLogHook = void (*)(const char* text);
void SetConsoleLogHook(ConsoleLogHook hook);
void ConsoleLog(const char* text);
