// The host's debug console: opens the text screen on the caller's terminal,
// routes keys to the debug menu and its screens, redraws periodically, and
// gives the terminal back.
#include "DebugConsoleHost.h"

#include "HostSignals.h"

#include <Debug.h>
#include <DebugConsole.h>
#include <LinuxConsole.h>
#include <Screen.h>
#include <SysLogServer.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Ctrl-C arrives as a key: the terminal is in raw mode.
constexpr unsigned short KeyCtrlC = 0x2043;
// Redraw period of the menu and the current screen.
constexpr auto DrawPeriod = std::chrono::milliseconds(40);
// The longest wait between two background passes when nothing brings work:
// one field (at 50 Hz; at 59.94 Hz the field's own wake-up comes first).
// The wait ends at once on what brings work (keys, the remote-access
// server's sockets, the field); what it does not see (events queued by other
// threads) is taken in the field's pass.
constexpr auto WorkBound = std::chrono::milliseconds(20);
// Channel of the console's notes in the log.
constexpr unsigned ConsoleLogChannel = 65;
// Where the help rows go under the level list of the menu.
constexpr int FirstHelpRow = 14;
constexpr std::size_t MaxHelpRows = 9;

void LogConsoleNote(const char* text)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(ConsoleLogChannel, 2, 0, 0, 0, "%s", text);
}

void DrawHelp(const std::vector<std::string>& help)
{
    CScreen& screen = CScreen::getInstance();
    for (std::size_t i = 0; i < help.size() && i < MaxHelpRows; ++i) {
        std::string row = help[i].substr(0, CScreen::Columns - 1);
        screen.say(static_cast<short>(FirstHelpRow + i), 1, row.c_str(), CScreen::color(7, 0));
    }
}

} // namespace

const char* const DebugConsoleKeys[] = {
    "Ctrl+C quits; Ctrl+Alt+M (or Backspace) opens the menu, Escape leaves it",
    "Arrows: next/previous screen (right/left) and level (up/down); Shift+F1: keys",
    "Ctrl+L locks the keys to the screen (the log menu's own keys); again frees them",
    nullptr,
};

bool OpenDebugConsole(std::string& error)
{
    CSysLogServer::GetInstance();
    SetConsoleLogHook(&LogConsoleNote);
    const char* terminal = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
    if (terminal == nullptr) {
        error = "appcore: the debug console needs a terminal on standard input";
        return false;
    }
    CScreen& screen = CScreen::getInstance();
    if (!screen.openScreen(terminal, false)) {
        error = std::string("appcore: cannot open the console on ") + terminal;
        return false;
    }
    // The console took the quit signals to give the terminal back; the host
    // takes them back for its orderly quit (the fatal ones stay the console's).
    InstallQuitSignals();
    CDebug::m_DebugOn = true;
    return true;
}

std::string RunDebugConsole(const std::function<void()>& background, const std::vector<std::string>& help,
                            const std::function<void(std::chrono::steady_clock::time_point)>& wait)
{
    using Clock = std::chrono::steady_clock;
    CScreen& screen = CScreen::getInstance();
    std::string cause;
    Clock::time_point nextDraw = Clock::now();
    auto draw = [&] {
        screen.virtualScreenOn();
        DrawDebugConsole();
        // The level list of the menu leaves room for what the run is.
        if (CDebug::m_bModeMenu && !CDebug::m_bTypeChosen) {
            DrawHelp(help);
        }
        screen.virtualScreenOff();
    };
    while (cause.empty()) {
        bool routed = false;
        while (unsigned short key = screen.getch(false)) {
            if (key == KeyCtrlC) {
                cause = "Ctrl+C";
                break;
            }
            RouteDebugKey(key);
            routed = true;
        }
        if (const int signal = QuitSignal(); cause.empty() && signal != 0) {
            cause = std::string("signal ") + sigabbrev_np(signal);
        }
        // The terminal went away (no SIGHUP need come): as a hang-up.
        if (cause.empty() && screen.terminalHungUp()) {
            cause = "the terminal hung up";
        }
        // Keys are drawn as soon as they are routed, before the pass: the
        // next command of a remote console that sent them, answered in the
        // pass, gets the screen after its keys.
        if (routed && cause.empty()) {
            draw();
            nextDraw = Clock::now() + DrawPeriod;
        }
        if (background) {
            background();
        }
        // The background runs as often as there is work; the drawing keeps
        // its period. A pass within half a field of the redraw's time draws:
        // the redraws fall on the fields' passes, with no wake-up of their own.
        if (Clock::now() + WorkBound / 2 >= nextDraw) {
            draw();
            const Clock::time_point now = Clock::now();
            nextDraw += DrawPeriod;
            if (nextDraw <= now) {
                nextDraw = now + DrawPeriod;
            }
        }
        if (!cause.empty()) {
            break;
        }
        // Keys a remote console brought in the pass are routed at once.
        if (DebugConsoleKeysWaiting()) {
            continue;
        }
        const Clock::time_point until = Clock::now() + WorkBound;
        if (wait) {
            wait(until);
        } else {
            std::this_thread::sleep_until(until);
        }
    }
    return cause;
}

bool DebugConsoleKeysWaiting() { return CScreen::getInstance().kbHit(); }

void CloseDebugConsole()
{
    CDebug::m_DebugOn = false;
    CScreen& screen = CScreen::getInstance();
    // The cursor of the given-back terminal starts at the top left.
    screen.gotoYX(1, 1);
    screen.closeScreen();
}
