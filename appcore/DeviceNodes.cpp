#include "DeviceNodes.h"

#include <Core/System/Os/RootedPath.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The nodes the host's drivers open first: shared RAM, genlock, timecode,
// the first DSP serial port and the microcode's driver.
const char* const Nodes[] = {"/dev/comram0", "/dev/genlock0", "/dev/timecode0", "/dev/dspuart0", "/dev/brz0"};

} // namespace

std::string CheckDeviceNodes()
{
    for (const char* node : Nodes) {
        const std::string path = Jvx::Os::RootedPath(node);
        if (::access(path.c_str(), F_OK) != 0) {
            return "appcore: " + path +
                   " does not exist (no board, or its driver is not loaded); run appcore --simulate for the "
                   "simulated server";
        }
        // Permission only: opening a node of a real driver is the front end's.
        if (::access(path.c_str(), R_OK | W_OK) != 0) {
            const int error = errno;
            return "appcore: cannot use " + path + ": " + std::strerror(error) +
                   (error == EACCES || error == EPERM ? " (run it as the server's user)" : "") +
                   "; run appcore --simulate for the simulated server";
        }
    }
    return std::string();
}
