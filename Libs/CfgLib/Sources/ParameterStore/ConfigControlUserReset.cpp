// User configuration reset: the user and remote layout.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

void CConfigControl::ResetUserConfiguration(CConfigControl&)
{
    NotBuiltYet("ResetUserConfiguration");
}

void CConfigControl::UpdateEditRecRS422Ports()
{
    NotBuiltYet("UpdateEditRecRS422Ports");
}

void CConfigControl::IncrementIpIOValue()
{
    NotBuiltYet("IncrementIpIOValue");
}
