// Super-slow-motion and codec configuration queries.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

bool CConfigControl::IsSPYV_2X_NotOn3G() const
{
    NotBuiltYet("IsSPYV_2X_NotOn3G");
}

bool CConfigControl::IsSPYV_4X_NotOn3G() const
{
    NotBuiltYet("IsSPYV_4X_NotOn3G");
}

bool CConfigControl::IsSPYV_6X_NotOn3G() const
{
    NotBuiltYet("IsSPYV_6X_NotOn3G");
}

bool CConfigControl::IsSPYV_8X_NotOn3G() const
{
    NotBuiltYet("IsSPYV_8X_NotOn3G");
}

bool CConfigControl::IsSPYV_10X_NotOn3G() const
{
    NotBuiltYet("IsSPYV_10X_NotOn3G");
}

bool CConfigControl::IsSPYV_16X_NotOn3G() const
{
    NotBuiltYet("IsSPYV_16X_NotOn3G");
}

bool CConfigControl::IsSPYV_2X_On3G() const
{
    NotBuiltYet("IsSPYV_2X_On3G");
}

bool CConfigControl::IsSPYV_4X_On3G() const
{
    NotBuiltYet("IsSPYV_4X_On3G");
}

bool CConfigControl::IsSPYV_6X_On3G() const
{
    NotBuiltYet("IsSPYV_6X_On3G");
}

bool CConfigControl::IsSPYV_8X_On3G() const
{
    NotBuiltYet("IsSPYV_8X_On3G");
}

bool CConfigControl::IsSPYV_16X_On3G() const
{
    NotBuiltYet("IsSPYV_16X_On3G");
}

bool CConfigControl::IsSPYV_UltraMotion() const
{
    NotBuiltYet("IsSPYV_UltraMotion");
}

bool CConfigControl::IsSPYV_On3G() const
{
    NotBuiltYet("IsSPYV_On3G");
}

bool CConfigControl::IsSecondarySPYV_On3G() const
{
    NotBuiltYet("IsSecondarySPYV_On3G");
}

bool CConfigControl::IsSPYV_SD(unsigned int)
{
    NotBuiltYet("IsSPYV_SD");
}

bool CConfigControl::IsSPYV_HD(unsigned int) const
{
    NotBuiltYet("IsSPYV_HD");
}

bool CConfigControl::IsSPYVDisabled() const
{
    NotBuiltYet("IsSPYVDisabled");
}

bool CConfigControl::IsSPYVRecorder(unsigned int) const
{
    NotBuiltYet("IsSPYVRecorder");
}

bool CConfigControl::IsPrimarySPYVRecorder(unsigned int) const
{
    NotBuiltYet("IsPrimarySPYVRecorder");
}

bool CConfigControl::IsSecondarySPYVRecorder(unsigned int) const
{
    NotBuiltYet("IsSecondarySPYVRecorder");
}

unsigned int CConfigControl::GetRecType(unsigned int) const
{
    NotBuiltYet("GetRecType");
}

unsigned int CConfigControl::GetRecType(unsigned int, unsigned int) const
{
    NotBuiltYet("GetRecType");
}

unsigned int CConfigControl::ConvertSpeedToInteger(unsigned int) const
{
    NotBuiltYet("ConvertSpeedToInteger");
}

unsigned int CConfigControl::GetRecorderCount() const
{
    NotBuiltYet("GetRecorderCount");
}

bool CConfigControl::IsTwinChannelEnabled() const
{
    NotBuiltYet("IsTwinChannelEnabled");
}

bool CConfigControl::IsCodecCfgDualChannel(bool*) const
{
    NotBuiltYet("IsCodecCfgDualChannel");
}

unsigned int CConfigControl::GetRecInfos(unsigned int, unsigned int&, unsigned int*, unsigned int&, bool&, unsigned char&) const
{
    NotBuiltYet("GetRecInfos");
}

void CConfigControl::GetNbVideoStreamInUse(unsigned int*, unsigned int*, unsigned int*, unsigned int*, unsigned int*) const
{
    NotBuiltYet("GetNbVideoStreamInUse");
}

bool CConfigControl::GetCodecCfgDualRecOrPlay(unsigned int, bool*, bool*, bool*, unsigned int*, unsigned int*, unsigned int*) const
{
    NotBuiltYet("GetCodecCfgDualRecOrPlay");
}

unsigned int CConfigControl::GetCodecChnlForRecorder(unsigned int, unsigned int*, bool*, bool*, bool*, unsigned char*) const
{
    NotBuiltYet("GetCodecChnlForRecorder");
}

int CConfigControl::GetCodecChnlForPlayerModuleOut(unsigned int, unsigned int*, bool*) const
{
    NotBuiltYet("GetCodecChnlForPlayerModuleOut");
}

bool CConfigControl::IsCodecCfgDualRecStd(unsigned int) const
{
    NotBuiltYet("IsCodecCfgDualRecStd");
}

bool CConfigControl::IsCodecCfgDualRecSPyvOn3G(unsigned int) const
{
    NotBuiltYet("IsCodecCfgDualRecSPyvOn3G");
}

bool CConfigControl::IsCodecCfgDualRec(unsigned int) const
{
    NotBuiltYet("IsCodecCfgDualRec");
}

bool CConfigControl::IsCodecCfgDualPlay(unsigned int) const
{
    NotBuiltYet("IsCodecCfgDualPlay");
}

unsigned int CConfigControl::GetExtraCableCount(unsigned int) const
{
    NotBuiltYet("GetExtraCableCount");
}
