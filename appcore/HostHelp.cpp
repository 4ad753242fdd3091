/*
 * Prints the command-line help to standard output as two fixed blocks of text, with the console's
 * key lines between them taken from the table that the console's own source defines.
 */
#include "HostHelp.h"

#include "DebugConsoleHost.h"

#include <cstdio>

void PrintHelp()
{
    // Both blocks are printf formats without arguments, so a percent sign added to the text must
    // be doubled.
    std::printf(
        "usage: appcore [--simulate] [--help]\n"
        "\n"
        "The host of the board runtime, with its 80x25 debug console on this terminal.\n"
        "  --simulate  run against the simulated boards and stand-in services (loopback\n"
        "              only); without it the board's drivers must be there (/dev/comram0...)\n"
        "  --help      this text\n"
        "\n"
        "Screens to open first (type the three characters on the menu):\n"
        "  1 F 1  system log messages (C/c change the channel; the view follows the\n"
        "         end of the log, L stops following and L again follows)\n"
        "  2 F 7  data save groups (the board's saved tables, \"Timer\" counts fields)\n"
        "  5 1 0  time measure (O starts measuring, F writes log/time.log)\n"
        "Keys:\n");
    // The header declares the table without a size, so the null entry at its end is what stops the
    // loop; a table without it would be read past its end.
    for (const char* const* line = DebugConsoleKeys; *line != nullptr; ++line) {
        std::printf("  %s\n", *line);
    }
    // The paths, the address and the exit codes here are plain text: when one changes in the
    // program, it has to be changed here by hand.
    std::printf(
        "\n"
        "Files: under QRV_ROOT when set (./dev.sh run uses build/sim-root, so the\n"
        "configuration, the saved tables and the logs stay between runs), else under a\n"
        "private folder removed at exit. Logs: <root>/mnt/APPS/data/log/. One run per\n"
        "root. A simulated run puts the boards on QRV_BOARD_NET (default 127.0.0): the\n"
        "remote-access server answers on <net>.1:50000, e.g.\n"
        "  build/release/Sim/MorbClient/morb-client --host 127.0.0.1 serverparam\n"
        "Exit codes: 0 quit (Ctrl+C, SIGINT, SIGTERM, SIGHUP, the terminal gone), 1 could\n"
        "not start, 2 no terminal or a wrong option.\n");
}
