// Whether the program has a terminal to draw its screens on.
#pragma once

#include <string>

namespace Qrv::Tavrolix::InstallerWizard {

// Why the screens cannot be shown here, as the one line the program ends
// with: standard input or output is not a terminal, or the terminal type
// (TERM) is unset or unknown. Empty when they can.
std::string TerminalProblem();

} // namespace Qrv::Tavrolix::InstallerWizard
