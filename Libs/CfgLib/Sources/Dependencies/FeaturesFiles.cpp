/*
 * Builds a Features value by probing one marker path per switch and inverting each answer, so a
 * missing marker leaves its feature on.
 */
#include "Dependencies/FeaturesFiles.h"

#include <fstream>

#include "Core/System/Os/RootedPath.h"

namespace Qrv::Tavrolix::Configuration::System {

bool FileExists(const char* path)
{
    // A marker that exists but cannot be opened counts as missing.
    std::ifstream file(Jvx::Os::RootedPath(path));
    return file.is_open();
}

Features FeaturesFiles::GetFeatures()
{
    bool const liveToTape = !FileExists(noLiveToTape);
    bool const a1Ports = !FileExists(noA1PortsIPConfig);
    bool const b2Ports = !FileExists(noB2PortsIPConfig);
    bool const new4K = !FileExists(nonew4kcodecs);
    bool const extendedBitrate = !FileExists(nobitrateconfigurationextension);
    bool const lumDex = !FileExists(nolumdex);
    return Features(lumDex, extendedBitrate, new4K, b2Ports, a1Ports, liveToTape);
}

} // namespace Qrv::Tavrolix::Configuration::System
