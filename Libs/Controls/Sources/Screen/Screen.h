#pragma once
// The 80 by 25 text screen of the process: a cell buffer of code page 437
// characters and attributes, sent to the terminal as VT100 sequences (only
// the cells that changed, as UTF-8), with the terminal set-up, a keyboard
// thread and the key queue. Rows and columns count from 1; operations take
// (row, column).
#include "KeyDecoders.h"

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ILinuxConsole;

class CScreen {
public:
    using u8 = std::uint8_t;
    using u16 = std::uint16_t;

    static constexpr int Rows = 25;
    static constexpr int Columns = 80;
    // Keys beyond this many waiting are dropped and counted.
    static constexpr std::size_t KeyQueueLimit = 256;

    struct ScreenChar {
        u8 character;
        u8 attribute;
    };
    static_assert(sizeof(ScreenChar) == 2);

    // The process's screen. Tests build their own instances.
    static CScreen& getInstance();
    CScreen();
    ~CScreen();
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    // Linux-console operations go through this interface (the kernel's by default).
    void setConsole(ILinuxConsole* console);

    bool isScreenOpened() const { return m_Fd.load() != -1; }
    // True once a read of the open terminal ended its input (end of file, or
    // EIO: the terminal went away, as when its window was closed, whether or
    // not a SIGHUP came). No key comes any more; the program should quit.
    bool terminalHungUp() const { return m_HungUp.load(); }

    // Colours and attributes.
    static u8 color(u8 foreground, u8 background) { return static_cast<u8>(background * 16 + foreground); }
    void setColor(u8 foreground, u8 background) { m_Attribute = color(foreground, background); }
    void setForegroundColor(u8 c) { m_Attribute = static_cast<u8>((m_Attribute & 0xF0) + c); }
    void setBackgroundColor(u8 c) { m_Attribute = static_cast<u8>(c * 16 + (m_Attribute & 0x0F)); }
    void setBlinking(bool on) { m_Attribute = static_cast<u8>(on ? (m_Attribute | 0x80) : (m_Attribute & 0x7F)); }
    u8 getColor() const { return m_Attribute; }
    u8 getForegroundColor() const { return m_Attribute & 0x0F; }
    u8 getBackgroundColor() const { return static_cast<u8>(m_Attribute >> 4); }
    bool isBlinking() const { return (m_Attribute & 0x80) != 0; }
    static u8 foregroundColor(u8 a) { return a & 0x0F; }
    static u8 backgroundColor(u8 a) { return static_cast<u8>(a >> 4); }
    static u8 blinking(u8 a) { return static_cast<u8>(a >> 7); }
    static const char* attrToEscapeForeColorStr(u8 colour);
    static const char* attrToEscapeBackColorStr(u8 colour);
    // UTF-8 text of one code page 437 byte (empty for 0).
    static std::string cp437toUtf8(u8 byte);

    bool writeToTerminal(const char* data, int length);

    // The terminal's size as the screen last read it (0 x 0: not known, as
    // on a line that reports none; the cells are then drawn as they are).
    int terminalRows() const { return m_TerminalRows; }
    int terminalColumns() const { return m_TerminalColumns; }
    // True while the terminal is smaller than 80 x 25: the cells are kept
    // but not drawn, and the terminal shows one line asking for 80 x 25.
    bool terminalTooSmall() const { return m_TooSmall; }
    // Reads the size of the terminal open on `fd` (0 x 0 when it reports
    // none); true when it is known and smaller than 80 x 25.
    static bool smallerThanScreen(int fd, int& rows, int& columns);
    // Reads the terminal's size again and draws every cell at the next
    // refresh (a resize, or the terminal's contents lost).
    void redrawAll();
    // What a resize (SIGWINCH) of the process's terminal sets; the next
    // refresh of an open screen reads the size and redraws everything.
    static void noteTerminalResized();

    void refresh(short top, short left, short bottom, short right);
    void refresh() { refresh(1, 1, Rows, Columns); }
    void internalRefresh(short top, short left, short bottom, short right) { refresh(top, left, bottom, right); }
    void virtualScreenOn() { m_VirtualScreen = true; }
    void virtualScreenOff();

    void setCursor(bool visible);
    void gotoYX(u8 row, u8 column);
    int cursorRow() const { return m_CursorRow; }
    int cursorColumn() const { return m_CursorColumn; }

    void takeScreenSnapshot();
    void restoreScreenSnapshot();

    void directOutput(short row, short column, char c);
    void directOutput(short row, short column, char c, u8 attribute);
    void directOutput(short row, short column, const char* text, int length);

    void clear();
    void clear(short top, short left, short bottom, short right);
    void clear(short top, short left, short bottom, short right, u8 attribute);
    void clearEndOfLine(short row, short column);
    void clearEndOfLine() { clearEndOfLine(m_CursorRow, m_CursorColumn); }
    void clearEndOfScreen(short row, short column);

    void say(short row, short column, const char* text, u8 attribute);
    void say(short row, short column, const char* text) { say(row, column, text, m_Attribute); }
    void say(const char* text) { say(m_CursorRow, m_CursorColumn, text, m_Attribute); }
    void say(const char* text, u16 attribute) { say(m_CursorRow, m_CursorColumn, text, static_cast<u8>(attribute)); }
    void sayVar(short row, short column, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void sayVar(short row, short column, u8 attribute, const char* format, ...) __attribute__((format(printf, 5, 6)));
    void center(short row, const char* text) { center(row, text, m_Attribute); }
    void center(short row, const char* text, u8 attribute);
    void changeColor(short row, short column, short count, u8 attribute);
    void line(short row1, short column1, short row2, short column2, u8 attribute, bool doubleLine, bool);
    void line(short row1, short column1, short row2, short column2, bool doubleLine, bool unused)
    {
        line(row1, column1, row2, column2, m_Attribute, doubleLine, unused);
    }
    void box(short top, short left, short bottom, short right, u8 attribute, bool doubleLine, bool);
    void box(short top, short left, short bottom, short right, bool doubleLine, bool unused)
    {
        box(top, left, bottom, right, m_Attribute, doubleLine, unused);
    }
    void printScreen();
    bool GetTextAt(unsigned column, unsigned row, unsigned count, char* buffer, unsigned size) const;
    static void fillBuffer(ScreenChar (*buffer)[Columns], int left, int top, int right, int bottom, ScreenChar value);

    // The cell as drawn, and as the terminal is known to show it.
    ScreenChar cell(int row, int column) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
        return m_Buffer[row - 1][column - 1];
    }
    ScreenChar shownCell(int row, int column) const { return m_Shown[row - 1][column - 1]; }
    // The displayed-cell copy: 4,000 bytes, row by row, a character then an
    // attribute per cell; its address is stable for the screen's life.
    const u8* shownCells() const { return &m_Shown[0][0].character; }
    // The same 4,000 bytes, copied while no refresh changes them.
    void copyShownCells(u8* out);

    // Terminal and keyboard.
    bool openScreen(const char* path, bool suspend);
    bool openScreen(bool suspend);
    void closeScreen();
    void pushKey(u16 key);
    u16 popKey();
    bool kbHit();
    u16 getch(bool wait);
    u16 getch() { return getch(true); }
    unsigned droppedKeys() const { return m_DroppedKeys.load(); }
    bool rawKeyboard() const { return m_RawKeyboard; }

    static bool isLocalTerminal(const char* path);
    std::string getTerminalByPid(int pid) const;
    bool isProccessAttachedToTerminal(const char* path) const;
    std::vector<int> getProcessesOnTerminal(const char* path) const;
    void suspendProcessesOnTerminal(const char* path);
    void resumeProcessesOnTerminal(const char* path);
    // Private file of the console contents while the console is taken over.
    std::string backupScreenPath() const;

    // Signal handler: gives the terminal back with async-signal-safe calls
    // only, then restores the previous action and raises the signal again.
    static void exithandler(int signal);

private:
    void processVt100Keyboard();
    void processKeyboardEvent();
    void appendUtf8(std::string& out, u8 character) const;
    void publishSignalState();
    // Reads the size; false while the terminal is too small (the request
    // line is then shown). Called with the screen lock held.
    bool checkTerminalSize();

    std::atomic<int> m_Fd{-1};
    std::atomic<bool> m_HungUp{false};
    int m_ConsoleMemoryFd = -1;
    ScreenChar m_Shown[Rows][Columns];
    ScreenChar m_Buffer[Rows][Columns];
    ScreenChar m_Snapshot[Rows][Columns];
    u8 m_Attribute = 0x0F;
    u8 m_TerminalAttribute = 0x0F;
    u16 m_CursorColumn = 1;
    u16 m_CursorRow = 1;
    int m_TerminalRows = 0;
    int m_TerminalColumns = 0;
    bool m_TooSmall = false;
    bool m_FullRedraw = false;
    volatile bool m_VirtualScreen = false;
    bool m_ProcessesSuspended = false;
    bool m_CursorVisible = false;
    // Held by refresh and by directOutput, which another thread (the debug
    // characters' display) calls while the screen's own thread draws.
    mutable std::recursive_mutex m_ScreenMutex;
    std::mutex m_KeyMutex;
    termios m_SavedTermios{};
    bool m_HaveSavedTermios = false;
    int m_SavedKeyboardMode = 0;
    std::thread m_KeyboardThread;
    bool m_RawKeyboard = false;
    bool m_IsConsole = false;
    std::deque<u16> m_Keys;
    std::atomic<unsigned> m_DroppedKeys{0};
    std::vector<int> m_SuspendedPids;
    ILinuxConsole* m_Console;
};
