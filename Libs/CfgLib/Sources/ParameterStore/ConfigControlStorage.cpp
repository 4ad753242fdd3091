// Recorder storage distribution and block sizes.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

unsigned int CConfigControl::ComputeTrainBlockSize(ESSENCEID, unsigned int, bool&) const
{
    NotBuiltYet("ComputeTrainBlockSize");
}
