#pragma once
// The host's debug console on the caller's terminal: the 80 x 25 console
// with the debug menu, keys routed to it, a redraw every 40 ms, and the
// lines that tell a new user what runs and how to drive it.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Opens the console on the terminal of standard input and turns the debug
// display on; the quit signals are then taken over from the console (it
// keeps the fatal ones). False, with one line in `error`, when it cannot.
bool OpenDebugConsole(std::string& error);

// Runs until Ctrl-C, a quit signal or the terminal's hang-up (its input
// ended): keys to the debug menu, each drawn at once, `background` once per
// pass, a redraw every 40 ms (in the pass nearest its time). Between passes `wait` is called with
// a time one field from now, and returns then or as soon as something brings
// work (null: a plain sleep). `help` is shown under the
// menu's level list (at most 8 lines of up to 79 characters). The quit's cause.
std::string RunDebugConsole(const std::function<void()>& background, const std::vector<std::string>& help,
                            const std::function<void(std::chrono::steady_clock::time_point)>& wait);

// True while keys wait for the console (typed, or brought by a remote
// console in the pass): they are routed and drawn before the next pass.
bool DebugConsoleKeysWaiting();

// Turns the debug display off and gives the terminal back.
void CloseDebugConsole();

// The keys of the console, as --help and the help rows name them.
extern const char* const DebugConsoleKeys[];
