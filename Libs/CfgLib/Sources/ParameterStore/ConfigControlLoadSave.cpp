// Loading, saving and applying whole configurations.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

CONFIGRETURNCODE CConfigControl::Load(const char*, LoadFilter)
{
    NotBuiltYet("Load");
}

CONFIGRETURNCODE CConfigControl::Load(const char*, unsigned long long)
{
    NotBuiltYet("Load");
}

CONFIGRETURNCODE CConfigControl::LoadWorkflowConfiguration(const char*, unsigned long long)
{
    NotBuiltYet("LoadWorkflowConfiguration");
}

CONFIGRETURNCODE CConfigControl::LoadAllParameters(const char*)
{
    NotBuiltYet("LoadAllParameters");
}

CONFIGRETURNCODE CConfigControl::Save(const char*, bool)
{
    NotBuiltYet("Save");
}

void CConfigControl::SetVersionParameter()
{
    NotBuiltYet("SetVersionParameter");
}

CConfigControl::Result CConfigControl::SetConfig(CConfigControl&, unsigned long long, SECURITY_LEVEL, bool, const ParameterIdentifiers*)
{
    NotBuiltYet("SetConfig");
}

CConfigControl::Result CConfigControl::SetSimSom(CConfigControl&)
{
    NotBuiltYet("SetSimSom");
}

CONFIGRETURNCODE CConfigControl::ResetConfig(unsigned long long, bool)
{
    NotBuiltYet("ResetConfig");
}

CConfigControl::Result CConfigControl::CheckGbeIPAddressesAreNotSwitched(const CConfigControl*) const
{
    NotBuiltYet("CheckGbeIPAddressesAreNotSwitched");
}
