// Gigabit prioritization of the network connections.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

bool CConfigControl::ComputeGigabitPrioritizationParameters(bool)
{
    NotBuiltYet("ComputeGigabitPrioritizationParameters");
}
