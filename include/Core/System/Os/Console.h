#pragma once
// The process's own terminal: standard output spoken to with ANSI/VT100
// escape sequences, standard input read as single key presses in raw mode.
// Standard input is switched to raw mode (no echo, no line editing, signal
// keys delivered as bytes) when the console is first used and only when it
// is a terminal; the saved settings are restored at exit.

namespace Jvx::Os {

class Console
{
public:
    static void Clrscr();
    // Column x and row y, both counted from 1.
    static void Gotoxy(int x, int y);
    // Asks the terminal for the cursor position; waits for its answer.
    static void Wherexy(int* x, int* y);
    static void SetCursorVisible(bool visible);
    static bool GetCursorVisible();
    // Colours 0 to 15; any other number (16 at start) is the terminal's default.
    static void SetForegroundColor(int color);
    static void SetBackgroundColor(int color);
    static int GetForegroundColor();
    static int GetBackgroundColor();
    static int GetCursorSize();
    static void SetCursorSize(int);
    static void GetBufferSize(int* width, int* height);
    static int GetInputCodePage();
    static int GetOutputCodePage();
    static bool SetInputCodePage(int);
    static bool SetOutputCodePage(int);
    static int GetWindowsInstance();
    // Sounds the console speaker through the console device ("/dev/console"
    // under the file root). A frequency of 0 or less is a silent pause.
    static void Beep(int frequency, int duration);
    // True when a key byte is waiting; never blocks.
    static bool KeyAvailable();
    // Waits for one key press and decodes it.
    static void ReadKey(int* keyChar, int* key, bool* alt, bool* shift, bool* control);

    static char const* ColorToEscapeForeColorStr(int color);
    static char const* ColorToEscapeBackColorStr(int color);

    // Puts the saved terminal settings back (done at exit as well).
    static void RestoreTerminal();
};

} // namespace Jvx::Os
