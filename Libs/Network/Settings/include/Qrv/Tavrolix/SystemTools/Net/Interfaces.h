#pragma once
// The two PC LAN interfaces, "pc_lan_1" and "pc_lan_2".

#include <memory>

#include "Qrv/Tavrolix/SystemTools/Net/Interface.h"

namespace Qrv::Tavrolix::SystemTools::Net {

class Interfaces
{
public:
    Interfaces();
    ~Interfaces();
    Interfaces(const Interfaces&) = delete;
    Interfaces& operator=(const Interfaces&) = delete;

    Interface PcLan1{"pc_lan_1"};
    Interface PcLan2{"pc_lan_2"};

    // Asks the daemon to restart the network.
    bool RestartNetwork();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
