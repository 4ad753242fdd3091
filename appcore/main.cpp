// appcore: host of the board runtime.
//
// With --simulate it runs against the board simulator and the stand-in
// services instead of the kernel drivers and the peer boards.

#include "HostMain.h"

int main(int argc, char** argv) { return HostMain(argc, argv); }
