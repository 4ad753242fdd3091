// Default values computed from the configuration and the installation.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

void CConfigControl::SetDefaultParameterValues()
{
    NotBuiltYet("SetDefaultParameterValues");
}

void CConfigControl::InitKeywordFileList()
{
    NotBuiltYet("InitKeywordFileList");
}

CONFIGRETURNCODE CConfigControl::CheckPushTargetValue(CONFIGPARAM, unsigned int) const
{
    NotBuiltYet("CheckPushTargetValue");
}

void CConfigControl::GetPushTargetValue(CONFIGPARAM, unsigned int&, int) const
{
    NotBuiltYet("GetPushTargetValue");
}

bool CConfigControl::GetDabrimInfo(unsigned int, DABRIM_DESCR&) const
{
    NotBuiltYet("GetDabrimInfo");
}

bool CConfigControl::GetDabrimPos(unsigned int, unsigned int&) const
{
    NotBuiltYet("GetDabrimPos");
}

bool CConfigControl::GetDabrimSerialByPos(unsigned int&, unsigned int) const
{
    NotBuiltYet("GetDabrimSerialByPos");
}

void CConfigControl::GetDefaulDabrimValue(CONFIGPARAM, unsigned int&, int) const
{
    NotBuiltYet("GetDefaulDabrimValue");
}

void CConfigControl::GetGpiCtrlValue(CONFIGPARAM, unsigned int&, unsigned int&, int) const
{
    NotBuiltYet("GetGpiCtrlValue");
}

CONFIGRETURNCODE CConfigControl::GetDefaultValueForEditRecCtl(CONFIGPARAM, CONFIGPARAM, CONFIGPARAM, unsigned int&) const
{
    NotBuiltYet("GetDefaultValueForEditRecCtl");
}

bool CConfigControl::IsControllerMatchingRs422Resource(CFG_VALUE_CTRL, CFG_VALUE_RES_422) const
{
    NotBuiltYet("IsControllerMatchingRs422Resource");
}

unsigned int CConfigControl::GetParameterIndex(CONFIGPARAM, CONFIGPARAM) const
{
    NotBuiltYet("GetParameterIndex");
}

bool CConfigControl::IsControllerPortAvailable(CONFIGPARAM, CONFIGPARAM, CONFIGPARAM) const
{
    NotBuiltYet("IsControllerPortAvailable");
}

unsigned int CConfigControl::GetFirstPortForController(CFG_VALUE_CTRL) const
{
    NotBuiltYet("GetFirstPortForController");
}

unsigned int CConfigControl::GetDefaultControllerPortValue(CONFIGPARAM, CONFIGPARAM, CONFIGPARAM) const
{
    NotBuiltYet("GetDefaultControllerPortValue");
}

unsigned int CConfigControl::GetDefaultOutputControllerPortValue(CONFIGPARAM) const
{
    NotBuiltYet("GetDefaultOutputControllerPortValue");
}

unsigned int CConfigControl::GetDefaultInputControllerPortValue(CONFIGPARAM) const
{
    NotBuiltYet("GetDefaultInputControllerPortValue");
}

unsigned int CConfigControl::GetControllerPortDefaultValue(CONFIGPARAM) const
{
    NotBuiltYet("GetControllerPortDefaultValue");
}

void CConfigControl::ResetGbePhysicalInterfaceParameterIfInvalid()
{
    NotBuiltYet("ResetGbePhysicalInterfaceParameterIfInvalid");
}
