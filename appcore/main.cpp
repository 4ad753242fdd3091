// appcore: host of the board runtime.
//
// With --simulate it runs against the board simulator and the stand-in
// services instead of the kernel drivers and the peer boards.

#include "DebugConsoleHost.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool simulate = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulate") == 0) {
            simulate = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: appcore [--simulate]\n");
            return 0;
        } else {
            std::fprintf(stderr, "appcore: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    if (simulate) {
        return RunDebugConsole();
    }
    std::printf("appcore: the board runtime is not built yet; nothing to run.\n");
    return 0;
}
