// The host's debug console: opens the text screen on the caller's terminal,
// routes keys to the debug menu and its screens, redraws periodically, and
// gives the terminal back on Ctrl-C.
#include "DebugConsoleHost.h"

#include <Conio.h>
#include <Debug.h>
#include <DebugConsole.h>
#include <LinuxConsole.h>
#include <Screen.h>
#include <SysLogServer.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Ctrl-C arrives as a key: the terminal is in raw mode.
constexpr unsigned short KeyCtrlC = 0x2043;
// Redraw period of the menu and the current screen.
constexpr auto DrawPeriod = std::chrono::milliseconds(40);
// Channel of the console's notes in the log.
constexpr unsigned ConsoleLogChannel = 65;

const char notRunning[] =
    "appcore: simulated board, debug console, log server and supervision; the board runtime (hub, real-time threads, "
    "peer boards) does not run yet, so its real-time figures stay 0.";

void LogConsoleNote(const char* text)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(ConsoleLogChannel, 2, 0, 0, 0, "%s", text);
}

} // namespace

std::string UseSimulatedFileRoot()
{
    const char* root = std::getenv("QRV_ROOT");
    if (root != nullptr && *root != '\0') {
        return root;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qrv-sim-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    std::string path = pattern;
    for (const char* part : {"/mnt", "/mnt/APPS", "/mnt/APPS/data", "/mnt/APPS/data/log", "/mnt/APPS/data/qrv"}) {
        path = pattern + part;
        ::mkdir(path.c_str(), 0755);
    }
    ::setenv("QRV_ROOT", pattern.c_str(), 1);
    return pattern;
}

int RunDebugConsole(void (*background)(void*), void* context)
{
    const char* rootVariable = std::getenv("QRV_ROOT");
    const std::string root = rootVariable != nullptr ? rootVariable : "";
    CSysLogServer::GetInstance();
    SetConsoleLogHook(&LogConsoleNote);
    const char* terminal = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
    if (terminal == nullptr) {
        std::fprintf(stderr, "appcore: the debug console needs a terminal on standard input\n");
        return 1;
    }
    std::printf("%s Files under %s.\n", notRunning, root.empty() ? "/" : root.c_str());
    std::fflush(stdout);
    LogConsoleNote(notRunning);

    CScreen& screen = CScreen::getInstance();
    if (!screen.openScreen(terminal, false)) {
        std::fprintf(stderr, "appcore: cannot open the console on %s\n", terminal);
        return 1;
    }
    CDebug::m_DebugOn = true;
    bool quit = false;
    while (!quit) {
        while (unsigned short key = screen.getch(false)) {
            if (key == KeyCtrlC) {
                quit = true;
                break;
            }
            RouteDebugKey(key);
        }
        if (background != nullptr) {
            background(context);
        }
        screen.virtualScreenOn();
        DrawDebugConsole();
        screen.virtualScreenOff();
        std::this_thread::sleep_for(DrawPeriod);
    }
    CDebug::m_DebugOn = false;
    // The cursor of the given-back terminal starts at the top left.
    screen.gotoYX(1, 1);
    screen.closeScreen();
    std::printf("appcore: debug console closed.\n");
    return 0;
}
