#pragma once
// The daemon interface one operation of the network settings uses: taken
// from the factory for that operation alone and given back at its end.

#include "NetCfg/Interface.h"
#include "NetCfg/Production.h"
#include "Qrv/Tavrolix/SystemTools/Factory.h"

namespace Qrv::Tavrolix::SystemTools::Net::Detail {

using DaemonFactory = Factory<NetCfg::Interface, NetCfg::Production>;

// Answer buffer of every daemon query of the settings.
constexpr unsigned long AnswerLength = 256;

// The factory's lease, named after its caller.
class DaemonLease : public DaemonFactory::Lease
{
public:
    explicit DaemonLease(const char* name)
    {
        if (*this)
            (*this)->SetName(name);
    }
};

} // namespace Qrv::Tavrolix::SystemTools::Net::Detail
