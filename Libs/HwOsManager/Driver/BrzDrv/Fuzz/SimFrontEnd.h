#pragma once
// The simulated board behind the shared RAM front end, opened as the hub
// would have it, for programs that drive whole modules outside the test
// fixtures (fuzz targets, benchmarks). Lives for the whole process.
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

// The board and its front end under a file root of the process's own, its
// microcode not started: a program that scripts the microcode starts it.
inline Sim::Board& OpenedBoard()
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
        return b;
    }();
    return *board;
}

// The file root the board was opened under.
inline std::string Root()
{
    OpenedBoard();
    return std::getenv("QRV_ROOT");
}

// The board with its microcode started, and one module kept alive so later
// modules skip the start-up version read.
inline Sim::Board& Board()
{
    static Sim::Board* board = [] {
        Sim::Board* b = &OpenedBoard();
        b->Start();
        static cBrzBase keeper;
        return b;
    }();
    return *board;
}

} // namespace MicrocodeSim
