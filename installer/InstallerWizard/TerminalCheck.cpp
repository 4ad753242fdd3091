/*
 * Tests standard input, standard output and TERM in that order and words the first failure as the
 * message, so a later one goes unmentioned.
 */
#include "InstallerWizard/TerminalCheck.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace Qrv::Tavrolix::InstallerWizard {

std::string TerminalProblem()
{
    std::string why;
    const char* type = std::getenv("TERM");
    if (::isatty(STDIN_FILENO) == 0) {
        why = "standard input is not a terminal";
    } else if (::isatty(STDOUT_FILENO) == 0) {
        why = "standard output is not a terminal";
    } else if (type == nullptr || *type == '\0') {
        why = "TERM is not set";
    } else {
        // Asked as curses will ask it, without its ending the program.
        int found = 0;
        // A type that is not in the terminal database and a database that cannot be found end in
        // the same message.
        if (setupterm(nullptr, STDOUT_FILENO, &found) != OK || found != 1) {
            why = std::string("the terminal type \"") + type + "\" is unknown";
        } else {
            // Frees what setupterm allocated; the lookup was made for its answer alone.
            del_curterm(cur_term);
        }
    }
    if (why.empty()) {
        return {};
    }
    return "setupwizard: no terminal to show its screens on (" + why +
           "); start it on the server's console or in a terminal";
}

} // namespace Qrv::Tavrolix::InstallerWizard
