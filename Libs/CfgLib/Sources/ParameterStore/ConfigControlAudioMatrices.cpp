// Audio input and output matrices derived from the track settings.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

CConfigControl::Result CConfigControl::ExportToSim()
{
    NotBuiltYet("ExportToSim");
}

CConfigControl::Result CConfigControl::ExportToSom()
{
    NotBuiltYet("ExportToSom");
}
