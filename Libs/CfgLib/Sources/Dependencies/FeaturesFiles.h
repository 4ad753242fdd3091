#pragma once
// Feature switches read from the marker files of the installed system: each
// marker present in "/mnt/APPS/const/cfglib/" switches one feature off. The
// paths go through the file-root seam.

#include "Dependencies/Features.h"

namespace Qrv::Tavrolix::Configuration::System {

class FeaturesFiles
{
public:
    static constexpr const char* nolumdex = "/mnt/APPS/const/cfglib/nolumdex";
    static constexpr const char* nobitrateconfigurationextension =
        "/mnt/APPS/const/cfglib/nobitrateconfigurationextension";
    static constexpr const char* nonew4kcodecs = "/mnt/APPS/const/cfglib/nonew4kcodecs";
    static constexpr const char* noB2PortsIPConfig = "/mnt/APPS/const/cfglib/nob2portsipconfig";
    static constexpr const char* noA1PortsIPConfig = "/mnt/APPS/const/cfglib/noa1portsipconfig";
    static constexpr const char* noLiveToTape = "/mnt/APPS/const/cfglib/nolivetotape";

    // Reads the markers anew at each call.
    static Features GetFeatures();
};

// True when the file (under the file root) can be opened for reading.
bool FileExists(const char* path);

} // namespace Qrv::Tavrolix::Configuration::System
