#pragma once
// The host's debug console: the 80 x 25 console on the caller's terminal
// with the debug menu, until Ctrl-C.
int RunDebugConsole();
