// Configuration upgrades: bringing a line written by an older version up to date.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

void CConfigControl::Upgrade(unsigned long long)
{
    NotBuiltYet("Upgrade");
}

CConfigControl::Version CConfigControl::GetVersion() const
{
    NotBuiltYet("GetVersion");
}

bool CConfigControl::IsVersionGreaterThanCurrent(const Version&) const
{
    NotBuiltYet("IsVersionGreaterThanCurrent");
}

void CConfigControl::UpgradeNewParameters(unsigned long long)
{
    NotBuiltYet("UpgradeNewParameters");
}

void CConfigControl::UpgradePrivateParameters()
{
    NotBuiltYet("UpgradePrivateParameters");
}

void CConfigControl::UpgradeFromSpecificVersions(const Version&)
{
    NotBuiltYet("UpgradeFromSpecificVersions");
}

void CConfigControl::UpgradeToSpecificVersions(const Version&)
{
    NotBuiltYet("UpgradeToSpecificVersions");
}
