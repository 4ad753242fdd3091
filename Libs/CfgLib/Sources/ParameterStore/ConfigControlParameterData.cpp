// Parameter data and availability: the limits and default that apply to a
// parameter in the current configuration.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

CONFIGRETURNCODE CConfigControl::GetParamData(PARAM_DATA& data) const
{
    CONFIGRETURNCODE const code = Get(data);
    if (code != CFG_RC_OK)
        return code;
    // A row without dynamic limits is answered exactly by its descriptor and
    // value; the limits computed from the configuration are not built yet.
    if (data.descriptor.dynamicLimits != 0)
        NotBuiltYet("GetParamData (dynamic limits)");
    return CFG_RC_OK;
}

bool CConfigControl::IsParamAvailable(CONFIGPARAM) const
{
    NotBuiltYet("IsParamAvailable");
}

CONFIGRETURNCODE CConfigControl::GetParamValueAvailability(CONFIGPARAM, unsigned int) const
{
    NotBuiltYet("GetParamValueAvailability");
}

CONFIGRETURNCODE CConfigControl::GetSecondLeverRangeValueAvailabilityForQuorra(unsigned int&) const
{
    NotBuiltYet("GetSecondLeverRangeValueAvailabilityForQuorra");
}

void CConfigControl::GetGbePhysicalInterfaceParamData(PARAM_DATA&) const
{
    NotBuiltYet("GetGbePhysicalInterfaceParamData");
}

void CConfigControl::GetHorizontalFilterParamData(PARAM_DATA&, unsigned int) const
{
    NotBuiltYet("GetHorizontalFilterParamData");
}

void CConfigControl::GetQuadGridLayoutParamData(PARAMDESCRIPTOR&) const
{
    NotBuiltYet("GetQuadGridLayoutParamData");
}

void CConfigControl::GetQuadGridCellParamData(CONFIGPARAM, PARAMDESCRIPTOR&) const
{
    NotBuiltYet("GetQuadGridCellParamData");
}

void CConfigControl::GetQuadGridCellParamData(CONFIGPARAM, PARAMDESCRIPTOR&, unsigned int, unsigned int, unsigned int,
                                              unsigned int, unsigned int) const
{
    NotBuiltYet("GetQuadGridCellParamData");
}

bool CConfigControl::IsMultiviewerGridCellAvailable(unsigned int, CFG_VALUE_QS_GRIDLAYOUT) const
{
    NotBuiltYet("IsMultiviewerGridCellAvailable");
}

bool CConfigControl::IsMultiviewerParameterAvailable(CONFIGPARAM) const
{
    NotBuiltYet("IsMultiviewerParameterAvailable");
}

bool CConfigControl::IsPaintTargetOSDMonitoringAvailable() const
{
    NotBuiltYet("IsPaintTargetOSDMonitoringAvailable");
}

bool CConfigControl::Is3GDualCablingAvailable() const
{
    NotBuiltYet("Is3GDualCablingAvailable");
}
