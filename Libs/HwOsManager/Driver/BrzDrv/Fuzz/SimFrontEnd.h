#pragma once
// The simulated board behind the shared RAM front end, opened as the hub
// would have it, for programs that drive whole modules outside the test
// fixtures (fuzz targets, benchmarks). One module is kept alive so later
// modules skip the start-up version read. Lives for the whole process.
#include <BrzBase.h>
#include <ComramDriverApi.h>
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <cstdlib>
#include <string>

namespace MicrocodeSim {

inline Sim::Board& Board()
{
    static Sim::Board* board = [] {
        static char root[] = "/tmp/qrv-microcode-XXXXXX";
        if (mkdtemp(root) == nullptr)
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
        b->Start();
        static cBrzBase keeper;
        return b;
    }();
    return *board;
}

} // namespace MicrocodeSim
