#include "Core/System/Os/Console.h"

#include "Core/System/Os/KeyInfo.h"
#include "Core/System/Os/RootedPath.h"
#include "Core/System/Os/Thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Jvx::Os {

namespace {

constexpr int NoByte = 255;
// Bytes taken for one key press at most; the rest waits for the next read.
constexpr int MaxKeyBytes = 64;

// Standard input as the console reads it: the settings found at first use,
// the raw settings applied then, and one byte read ahead.
class Keyboard
{
public:
    Keyboard() : pending(NoByte), raw_(false)
    {
        EnsureRaw();
        instance.store(this);
    }
    ~Keyboard()
    {
        Restore();
        instance.store(nullptr);
    }
    Keyboard(Keyboard const&) = delete;
    Keyboard& operator=(Keyboard const&) = delete;

    // Switches a terminal on standard input to raw mode once. Input that is
    // not a terminal is left alone, and looked at again by the next read:
    // standard input may become a terminal later (after a fork, say).
    void EnsureRaw()
    {
        if (raw_ || triedTerminal_ || !isatty(STDIN_FILENO))
            return;
        triedTerminal_ = true;
        if (tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }

    void Restore()
    {
        if (raw_.exchange(false))
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }

    // One byte, waiting for it; -1 at the end of input or on a read error.
    int Take()
    {
        if (pending != NoByte) {
            int byte = pending;
            pending = NoByte;
            return byte;
        }
        for (;;) {
            unsigned char byte = 0;
            ssize_t got = read(STDIN_FILENO, &byte, 1);
            if (got == 1)
                return byte;
            if (got < 0 && errno == EINTR)
                continue;
            return -1;
        }
    }

    // One byte only if it is there already; -1 otherwise.
    int TakeIfThere()
    {
        if (pending != NoByte)
            return Take();
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLIN) == 0)
            return -1;
        unsigned char byte = 0;
        return read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
    }

    int pending;
    static std::atomic<Keyboard*> instance;

private:
    termios saved_{};
    std::atomic<bool> raw_;
    bool triedTerminal_ = false;
};

std::atomic<Keyboard*> Keyboard::instance{nullptr};

// The one keyboard, made (and the terminal switched to raw mode) on first use.
Keyboard& keybord()
{
    static Keyboard keyboard;
    return keyboard;
}

// The keyboard, for reading: raw from here on when standard input is a terminal.
Keyboard& input()
{
    Keyboard& keyboard = keybord();
    keyboard.EnsureRaw();
    return keyboard;
}

int foreColor = 16;
int backColor = 16;
bool cursorVisible = true;

char const* const ForeColors[16] = {
    "\033[30m", "\033[34m", "\033[32m", "\033[36m", "\033[31m", "\033[35m", "\033[33m", "\033[37m",
    "\033[90m", "\033[94m", "\033[92m", "\033[96m", "\033[91m", "\033[95m", "\033[93m", "\033[97m"};
char const* const BackColors[16] = {
    "\033[40m",  "\033[44m",  "\033[42m",  "\033[46m",  "\033[41m",  "\033[45m",
    "\033[43m",  "\033[47m",  "\033[101m", "\033[104m", "\033[102m", "\033[106m",
    "\033[101m", "\033[105m", "\033[103m", "\033[107m"};

void Write(char const* text)
{
    std::fputs(text, stdout);
}

// Reads a decimal number from the answer up to `delimiter`; keeps at most
// 255 characters of it. False when the input ends first.
bool TakeNumber(Keyboard& keyboard, char delimiter, int* value)
{
    std::string digits;
    for (;;) {
        int byte = keyboard.Take();
        if (byte < 0)
            return false;
        if (byte == delimiter)
            break;
        if (digits.size() < 255)
            digits += static_cast<char>(byte);
    }
    *value = static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
    return true;
}

} // namespace

void Console::Clrscr()
{
    keybord();
    Write("\033[H\033[2J");
}

void Console::Gotoxy(int x, int y)
{
    keybord();
    std::printf("\033[%d;%df", y, x);
}

void Console::Wherexy(int* x, int* y)
{
    Keyboard& keyboard = input();
    Write("\033[6n");
    std::fflush(stdout);
    // The answer is ESC [ row ; column R.
    if (keyboard.Take() < 0 || keyboard.Take() < 0)
        return;
    int row = 0, column = 0;
    if (!TakeNumber(keyboard, ';', &row) || !TakeNumber(keyboard, 'R', &column))
        return;
    if (y != nullptr)
        *y = row;
    if (x != nullptr)
        *x = column;
}

void Console::SetCursorVisible(bool visible)
{
    keybord();
    cursorVisible = visible;
    Write(visible ? "\033[?25h" : "\033[?25l");
}

bool Console::GetCursorVisible()
{
    return cursorVisible;
}

char const* Console::ColorToEscapeForeColorStr(int color)
{
    return color >= 0 && color < 16 ? ForeColors[color] : "\033[39m";
}

char const* Console::ColorToEscapeBackColorStr(int color)
{
    return color >= 0 && color < 16 ? BackColors[color] : "\033[49m";
}

void Console::SetForegroundColor(int color)
{
    keybord();
    foreColor = color;
    Write(ColorToEscapeForeColorStr(foreColor));
    Write(ColorToEscapeBackColorStr(backColor));
}

void Console::SetBackgroundColor(int color)
{
    keybord();
    backColor = color;
    Write(ColorToEscapeForeColorStr(foreColor));
    Write(ColorToEscapeBackColorStr(backColor));
}

int Console::GetForegroundColor()
{
    return foreColor;
}

int Console::GetBackgroundColor()
{
    return backColor;
}

int Console::GetCursorSize()
{
    return 100;
}

void Console::SetCursorSize(int)
{
}

void Console::GetBufferSize(int* width, int* height)
{
    if (width != nullptr)
        *width = 80;
    if (height != nullptr)
        *height = 25;
}

int Console::GetInputCodePage()
{
    return 65001;
}

int Console::GetOutputCodePage()
{
    return 65001;
}

bool Console::SetInputCodePage(int)
{
    return true;
}

bool Console::SetOutputCodePage(int)
{
    return true;
}

int Console::GetWindowsInstance()
{
    return 0;
}

void Console::Beep(int frequency, int duration)
{
    if (frequency <= 0) {
        Thread::Sleep(duration);
        return;
    }
    std::string device = RootedPath("/dev/console");
    int fd = open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ioctl(fd, KIOCSOUND, 1193180 / frequency);
    Thread::Sleep(duration);
    ioctl(fd, KIOCSOUND, 0);
    if (fd >= 0)
        close(fd);
}

bool Console::KeyAvailable()
{
    Keyboard& keyboard = input();
    if (keyboard.pending != NoByte)
        return true;
    int byte = keyboard.TakeIfThere();
    if (byte >= 0)
        keyboard.pending = byte;
    return keyboard.pending != NoByte;
}

void Console::ReadKey(int* keyChar, int* key, bool* alt, bool* shift, bool* control)
{
    Keyboard& keyboard = input();
    KeyInfo::InitKeys();
    unsigned char bytes[MaxKeyBytes];
    int count = 0;
    int byte = keyboard.Take();
    if (byte >= 0) {
        bytes[count++] = static_cast<unsigned char>(byte);
        while (count < MaxKeyBytes && (byte = keyboard.TakeIfThere()) >= 0)
            bytes[count++] = static_cast<unsigned char>(byte);
    }
    int c = 0, k = 0;
    bool a = false, s = false, ctl = false;
    if (!KeyInfo::Decode(bytes, count, &c, &k, &a, &s, &ctl)) {
        std::printf("InputList=\"%s\"\n", KeyInfo::SequenceText(bytes, count).c_str());
        std::fflush(stdout);
    }
    if (keyChar != nullptr)
        *keyChar = c;
    if (key != nullptr)
        *key = k;
    if (alt != nullptr)
        *alt = a;
    if (shift != nullptr)
        *shift = s;
    if (control != nullptr)
        *control = ctl;
}

void Console::RestoreTerminal()
{
    Keyboard* keyboard = Keyboard::instance.load();
    if (keyboard != nullptr)
        keyboard->Restore();
}

} // namespace Jvx::Os
