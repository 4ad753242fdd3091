#pragma once
// One simulated board for the whole fuzz run, reached through the real
// shared RAM front end as the toolbox finds it: built at the first input,
// never torn down.
#include <CommandRunner.h>
#include <ComramDriverApi.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace ToolboxFuzz {

inline Sim::Board& FuzzBoard()
{
    static Sim::Board* board = [] {
        char pattern[] = "/tmp/qrv-toolbox-fuzz-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (root == nullptr)
            std::abort();
        setenv("QRV_ROOT", root, 1);
        CTscTimer::SetFrequency(1000000000ull);
        auto* b = new Sim::Board();
        static Sim::SetUidIdentity identity;
        b->AttachProcessTable(std::string(root) + "/proc");
        Qrv::Device::InstallDeviceOps(b);
        QrvPlatform::InstallCommandRunner(b);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
        if (comram == nullptr)
            std::abort();
        GL_FeskoInterface_X.pComramDriverApi_O = comram;
        return b;
    }();
    return *board;
}

inline std::string FuzzRoot()
{
    FuzzBoard();
    return std::getenv("QRV_ROOT");
}

} // namespace ToolboxFuzz
