// appcore: host of the board runtime.
//
// With --simulate it runs against the board simulator and the stand-in
// services instead of the kernel drivers and the peer boards.

#include "DebugConsoleHost.h"
#include "SupervisionHost.h"

#include <CommandRunner.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>
#include <SysLogServer.h>

#include <IPConfigurationBridge/IPConfigurationBridge.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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
    // Every save and load of a configuration line carries the line over to
    // its IP configuration; the bridge is in place before any store loads.
    Qrv::Tavrolix::Configuration::IPConfigurationBridge::Install();

    // Simulated: the board stands in for the kernel drivers, the modules and
    // the programs they load, and the process gets the identity of its
    // set-user-id install, before the first driver front end is built.
    std::unique_ptr<Sim::Board> board;
    Sim::SetUidIdentity identity;
    if (simulate) {
        UseSimulatedFileRoot();
        CSysLogServer::GetInstance();
        board = std::make_unique<Sim::Board>();
        // The drivers' interrupt threads appear in a process table under the
        // file root; never in the machine's own /proc.
        if (const char* root = std::getenv("QRV_ROOT"); root != nullptr && *root != '\0')
            board->AttachProcessTable(std::string(root) + "/proc");
        board->Start(true);
        Qrv::Device::InstallDeviceOps(board.get());
        QrvPlatform::InstallCommandRunner(board.get());
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
    }
    int status = 0;
    if (simulate) {
        SupervisionHost supervision(*board);
        status = RunDebugConsole([](void* host) { static_cast<SupervisionHost*>(host)->BackgroundPass(); },
                                 &supervision);
    } else {
        std::printf("appcore: the board runtime is not built yet; nothing to run.\n");
    }
    if (board) {
        Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
        QrvPlatform::InstallCommandRunner(nullptr);
        Qrv::Device::InstallDeviceOps(nullptr);
        board->Stop();
    }
    return status;
}
