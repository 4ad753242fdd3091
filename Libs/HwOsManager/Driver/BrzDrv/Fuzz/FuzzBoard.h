#pragma once
// The simulated board behind the shared RAM front end, as the hub would have
// it opened, for fuzz targets that drive whole modules. One module is kept
// alive so each input's modules skip the start-up version read.
#include <BrzBase.h>
#include <ComramDriverApi.h>
#include <DeviceOps.h>
#include <Sim/Board.h>
#include <WzDriverApi.h>

#include <cstdlib>
#include <memory>

namespace MicrocodeFuzz {

inline Sim::Board& Board()
{
    static Sim::Board* board = [] {
        auto* b = new Sim::Board();
        Qrv::Device::InstallDeviceOps(b);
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

} // namespace MicrocodeFuzz
