#pragma once
#include <string>

// The host's debug console: the 80 x 25 console on the caller's terminal
// with the debug menu, until Ctrl-C. `background`, when given, runs once per
// pass of the loop, as the host's background task.
int RunDebugConsole(void (*background)(void*) = nullptr, void* context = nullptr);

// The simulated run keeps its files under a folder of its own unless the
// caller chose a file root (QRV_ROOT); sets QRV_ROOT and returns the folder
// (empty when none could be made).
std::string UseSimulatedFileRoot();
