#pragma once
// Real mode: the board's device nodes must be there and usable before any
// driver front end is built (a front end would otherwise try to load kernel
// modules and wait for a genlock that never comes).
#include <string>

// Empty when every node opens; else one line for the user naming the node,
// what is wrong with it, and --simulate.
std::string CheckDeviceNodes();
