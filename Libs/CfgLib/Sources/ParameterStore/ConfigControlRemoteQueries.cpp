// Remote controller and operator queries.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

unsigned int CConfigControl::GetRemoteCount(unsigned int&) const
{
    NotBuiltYet("GetRemoteCount");
}

unsigned int CConfigControl::GetRemoteCount() const
{
    NotBuiltYet("GetRemoteCount");
}

unsigned int CConfigControl::GetRemoteCountInPorts() const
{
    NotBuiltYet("GetRemoteCountInPorts");
}

unsigned int CConfigControl::GetPortOfRemote(unsigned int) const
{
    NotBuiltYet("GetPortOfRemote");
}

unsigned int CConfigControl::GetActiveRemoteCountBoundedByPlayerCount() const
{
    NotBuiltYet("GetActiveRemoteCountBoundedByPlayerCount");
}

unsigned int CConfigControl::GetHxqRemoteCount() const
{
    NotBuiltYet("GetHxqRemoteCount");
}

bool CConfigControl::IsArkuvaneOnly() const
{
    NotBuiltYet("IsArkuvaneOnly");
}

unsigned int CConfigControl::ConvertResToCtrl(unsigned int)
{
    NotBuiltYet("ConvertResToCtrl");
}

bool CConfigControl::IsControllerDefinedOnRs422Port(CFG_VALUE_CTRL, unsigned int) const
{
    NotBuiltYet("IsControllerDefinedOnRs422Port");
}

bool CConfigControl::IsControllerDefinedOnAnyRs422Port(CFG_VALUE_CTRL) const
{
    NotBuiltYet("IsControllerDefinedOnAnyRs422Port");
}

void CConfigControl::GetControllerPortAssociations(unsigned int, unsigned int, unsigned char (*)[13], unsigned char (*)[13], unsigned char (*)[13], unsigned char (*)[13], unsigned int, unsigned int&, unsigned int&, unsigned int&) const
{
    NotBuiltYet("GetControllerPortAssociations");
}

bool CConfigControl::IsPYVZUBCtrlEnabled() const
{
    NotBuiltYet("IsPYVZUBCtrlEnabled");
}

bool CConfigControl::IsWXNZUBCtrlEnabled() const
{
    NotBuiltYet("IsWXNZUBCtrlEnabled");
}

bool CConfigControl::IsDualPyvEnabled() const
{
    NotBuiltYet("IsDualPyvEnabled");
}

bool CConfigControl::IsMainDualOpRemote(short) const
{
    NotBuiltYet("IsMainDualOpRemote");
}

bool CConfigControl::IsActiveDualOpRemote(short) const
{
    NotBuiltYet("IsActiveDualOpRemote");
}

bool CConfigControl::IsStandbyDualOpRemote(short) const
{
    NotBuiltYet("IsStandbyDualOpRemote");
}

unsigned int CConfigControl::GetOperatorConfigType(short) const
{
    NotBuiltYet("GetOperatorConfigType");
}

unsigned int CConfigControl::GetDualOpRecorderCount(short) const
{
    NotBuiltYet("GetDualOpRecorderCount");
}

unsigned int CConfigControl::GetDualOpFirstShortcut(short) const
{
    NotBuiltYet("GetDualOpFirstShortcut");
}

unsigned int CConfigControl::GetTimelineFirstUser() const
{
    NotBuiltYet("GetTimelineFirstUser");
}

bool CConfigControl::IsTimelineAvailable() const
{
    NotBuiltYet("IsTimelineAvailable");
}

void CConfigControl::GetTimelineMonoPerTrackMetadata(unsigned int, unsigned int&, unsigned int&, unsigned int&) const
{
    NotBuiltYet("GetTimelineMonoPerTrackMetadata");
}

unsigned int CConfigControl::GetPostrollDuration(short) const
{
    NotBuiltYet("GetPostrollDuration");
}

unsigned int CConfigControl::GetRecorderNumberFromQuadChannel(unsigned int)
{
    NotBuiltYet("GetRecorderNumberFromQuadChannel");
}

bool CConfigControl::IsRecorderGridValue(unsigned int)
{
    NotBuiltYet("IsRecorderGridValue");
}

bool CConfigControl::IsRecorderGpiInValue(unsigned int)
{
    NotBuiltYet("IsRecorderGpiInValue");
}

unsigned int CConfigControl::GetRecorderNumberFromGpiControlValue(unsigned int)
{
    NotBuiltYet("GetRecorderNumberFromGpiControlValue");
}
