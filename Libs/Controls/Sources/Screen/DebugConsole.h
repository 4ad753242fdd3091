#pragma once
// The host's side of the debug display: which key goes where, and the
// periodic draw. The host owns the loop; these keep its rules in one place.
#include <cstdint>

// Ctrl-Alt-M enters the menu; other keys go to the menu while it is active
// and to the current screen's navigation otherwise.
void RouteDebugKey(std::uint16_t key);
// The menu while it is active, the current screen otherwise.
void DrawDebugConsole();
