// Mode, board and feature queries.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

bool CConfigControl::IsCurrentModeSd() const
{
    NotBuiltYet("IsCurrentModeSd");
}

bool CConfigControl::IsCurrentModeHd() const
{
    NotBuiltYet("IsCurrentModeHd");
}

bool CConfigControl::IsHdMode720P() const
{
    NotBuiltYet("IsHdMode720P");
}

bool CConfigControl::IsHdMode1080() const
{
    NotBuiltYet("IsHdMode1080");
}

bool CConfigControl::IsHdMode1080I() const
{
    NotBuiltYet("IsHdMode1080I");
}

bool CConfigControl::IsHdMode1080P() const
{
    NotBuiltYet("IsHdMode1080P");
}

bool CConfigControl::IsUHdTv4K() const
{
    NotBuiltYet("IsUHdTv4K");
}

bool CConfigControl::IsShv8K() const
{
    NotBuiltYet("IsShv8K");
}

bool CConfigControl::IsUHdTv4KOn4Stream() const
{
    NotBuiltYet("IsUHdTv4KOn4Stream");
}

bool CConfigControl::IsUHdTv4K2SI() const
{
    NotBuiltYet("IsUHdTv4K2SI");
}

bool CConfigControl::IsSHV8KOn4Stream() const
{
    NotBuiltYet("IsSHV8KOn4Stream");
}

bool CConfigControl::Is3GDualMode3G() const
{
    NotBuiltYet("Is3GDualMode3G");
}

bool CConfigControl::Is3GDualMode3G(unsigned int) const
{
    NotBuiltYet("Is3GDualMode3G");
}

bool CConfigControl::Is3GDualMode3GLevelA() const
{
    NotBuiltYet("Is3GDualMode3GLevelA");
}

bool CConfigControl::Is3GDualMode3GLevelB() const
{
    NotBuiltYet("Is3GDualMode3GLevelB");
}

bool CConfigControl::Is3GDualModeDual() const
{
    NotBuiltYet("Is3GDualModeDual");
}

bool CConfigControl::Is3GDualModeDual(unsigned int) const
{
    NotBuiltYet("Is3GDualModeDual");
}

bool CConfigControl::IsCodecCfgDualFile() const
{
    NotBuiltYet("IsCodecCfgDualFile");
}

unsigned int CConfigControl::GetCodecType() const
{
    NotBuiltYet("GetCodecType");
}

bool CConfigControl::IsGv3() const
{
    NotBuiltYet("IsGv3");
}

bool CConfigControl::IsGv4() const
{
    NotBuiltYet("IsGv4");
}

unsigned int CConfigControl::GetPhysicalCodecCount() const
{
    NotBuiltYet("GetPhysicalCodecCount");
}

bool CConfigControl::IsBrzx() const
{
    NotBuiltYet("IsBrzx");
}

bool CConfigControl::IsKj3() const
{
    NotBuiltYet("IsKj3");
}

bool CConfigControl::IsKj3p() const
{
    NotBuiltYet("IsKj3p");
}

bool CConfigControl::IsKj4() const
{
    NotBuiltYet("IsKj4");
}

bool CConfigControl::IsNf3() const
{
    NotBuiltYet("IsNf3");
}

bool CConfigControl::IsHardwareXDCamCapable() const
{
    NotBuiltYet("IsHardwareXDCamCapable");
}

bool CConfigControl::IsHardwareDualPowerCapable() const
{
    NotBuiltYet("IsHardwareDualPowerCapable");
}

bool CConfigControl::HasXIPInterface() const
{
    NotBuiltYet("HasXIPInterface");
}

bool CConfigControl::Has12GSDIInterface() const
{
    NotBuiltYet("Has12GSDIInterface");
}

bool CConfigControl::IsWZ4KOrOlder() const
{
    NotBuiltYet("IsWZ4KOrOlder");
}

bool CConfigControl::UseCustomGLKSyncDetector() const
{
    NotBuiltYet("UseCustomGLKSyncDetector");
}

bool CConfigControl::IsGbeBoardDetected() const
{
    NotBuiltYet("IsGbeBoardDetected");
}

bool CConfigControl::IsKj3GbeDetected() const
{
    NotBuiltYet("IsKj3GbeDetected");
}

bool CConfigControl::IsLankorDetected() const
{
    NotBuiltYet("IsLankorDetected");
}

bool CConfigControl::IsZgnDetected() const
{
    NotBuiltYet("IsZgnDetected");
}

bool CConfigControl::IsZgnCapabilitySupported(unsigned int) const
{
    NotBuiltYet("IsZgnCapabilitySupported");
}

bool CConfigControl::IsZgn1GbeCapable() const
{
    NotBuiltYet("IsZgn1GbeCapable");
}

bool CConfigControl::IsZgn10GbeCapable() const
{
    NotBuiltYet("IsZgn10GbeCapable");
}

unsigned int CConfigControl::GetBitmapCodec() const
{
    NotBuiltYet("GetBitmapCodec");
}

bool CConfigControl::IsPlayoutLongGop() const
{
    NotBuiltYet("IsPlayoutLongGop");
}

bool CConfigControl::IsLongGopOnly() const
{
    NotBuiltYet("IsLongGopOnly");
}

bool CConfigControl::IsLowResAvailable() const
{
    NotBuiltYet("IsLowResAvailable");
}

bool CConfigControl::IsLongOpAvailable() const
{
    NotBuiltYet("IsLongOpAvailable");
}

bool CConfigControl::IsIntraOnly() const
{
    NotBuiltYet("IsIntraOnly");
}

bool CConfigControl::IsAnHDCodec(CFG_VALUE_VIDEO_CODEC_CHOICE)
{
    NotBuiltYet("IsAnHDCodec");
}

bool CConfigControl::Is10BitEncoding(unsigned int) const
{
    NotBuiltYet("Is10BitEncoding");
}

bool CConfigControl::IsGV41080pAndBitrateAbove250Mbps() const
{
    NotBuiltYet("IsGV41080pAndBitrateAbove250Mbps");
}

bool CConfigControl::UsingVideoPlayerResolutionAvailable() const
{
    NotBuiltYet("UsingVideoPlayerResolutionAvailable");
}

bool CConfigControl::IsUpscalingPlayerUHD4KOn1080PConfig() const
{
    NotBuiltYet("IsUpscalingPlayerUHD4KOn1080PConfig");
}

unsigned int CConfigControl::GetMultiviewer() const
{
    NotBuiltYet("GetMultiviewer");
}

bool CConfigControl::HasMultiviewerHardware() const
{
    NotBuiltYet("HasMultiviewerHardware");
}

bool CConfigControl::IsVP4Multiviewer() const
{
    NotBuiltYet("IsVP4Multiviewer");
}

bool CConfigControl::IsMultiviewerVp4Mode() const
{
    NotBuiltYet("IsMultiviewerVp4Mode");
}

bool CConfigControl::IsMultiviewerIsoFunctionalVp4Mode() const
{
    NotBuiltYet("IsMultiviewerIsoFunctionalVp4Mode");
}

unsigned int CConfigControl::GetMultiviewerCount() const
{
    NotBuiltYet("GetMultiviewerCount");
}

unsigned int CConfigControl::GetMultiviewerExternalInputCount() const
{
    NotBuiltYet("GetMultiviewerExternalInputCount");
}

bool CConfigControl::MultiviewerSDRConversionAvailable() const
{
    NotBuiltYet("MultiviewerSDRConversionAvailable");
}

bool CConfigControl::IsModePyv() const
{
    NotBuiltYet("IsModePyv");
}

bool CConfigControl::IsBaseConfigTrundel() const
{
    NotBuiltYet("IsBaseConfigTrundel");
}

bool CConfigControl::IsBaseConfigTrundel(unsigned int)
{
    NotBuiltYet("IsBaseConfigTrundel");
}

bool CConfigControl::IsAutomakeClipsAvailable(CFG_VALUE_BASE_CONFIG)
{
    NotBuiltYet("IsAutomakeClipsAvailable");
}

bool CConfigControl::IsBitrateConfigurationExtended() const
{
    NotBuiltYet("IsBitrateConfigurationExtended");
}

bool CConfigControl::AreNewCodecsAvailable() const
{
    NotBuiltYet("AreNewCodecsAvailable");
}

bool CConfigControl::HasLiveToTape() const
{
    NotBuiltYet("HasLiveToTape");
}

bool CConfigControl::IsInternalOffsideLineEnabled() const
{
    NotBuiltYet("IsInternalOffsideLineEnabled");
}

bool CConfigControl::IsDoramLiveModeEnabled() const
{
    NotBuiltYet("IsDoramLiveModeEnabled");
}

bool CConfigControl::IsDoramZoomModeEnabled() const
{
    NotBuiltYet("IsDoramZoomModeEnabled");
}

bool CConfigControl::IsDoramProtocolModeEnabled() const
{
    NotBuiltYet("IsDoramProtocolModeEnabled");
}

bool CConfigControl::IsAnDoramModeEnabled() const
{
    NotBuiltYet("IsAnDoramModeEnabled");
}

bool CConfigControl::HasTevoVisibility() const
{
    NotBuiltYet("HasTevoVisibility");
}

bool CConfigControl::IsEligibleServer() const
{
    NotBuiltYet("IsEligibleServer");
}

bool CConfigControl::IsEligibleServerAtStartUp() const
{
    NotBuiltYet("IsEligibleServerAtStartUp");
}

bool CConfigControl::HasCustomOffset() const
{
    NotBuiltYet("HasCustomOffset");
}

int CConfigControl::GetCurrentOffsetToSecond() const
{
    NotBuiltYet("GetCurrentOffsetToSecond");
}

unsigned int CConfigControl::GetNbAudioMono() const
{
    NotBuiltYet("GetNbAudioMono");
}

unsigned int CConfigControl::GetNbXferPerChannel() const
{
    NotBuiltYet("GetNbXferPerChannel");
}

AudioInputsConfiguration CConfigControl::GetAudioInputsConfiguration() const
{
    NotBuiltYet("GetAudioInputsConfiguration");
}

unsigned int CConfigControl::GetSameJ3FormatValueAsJ4(CFG_VALUE_MONITORING_J4)
{
    NotBuiltYet("GetSameJ3FormatValueAsJ4");
}

bool CConfigControl::GetDolbyRecStatus(unsigned int&, unsigned int&) const
{
    NotBuiltYet("GetDolbyRecStatus");
}

void CConfigControl::GetDolbyPlayStatus(unsigned int*, unsigned int) const
{
    NotBuiltYet("GetDolbyPlayStatus");
}

unsigned int CConfigControl::GetHorizontalFilter() const
{
    NotBuiltYet("GetHorizontalFilter");
}

unsigned int CConfigControl::BitrateToBytes(unsigned int, int)
{
    NotBuiltYet("BitrateToBytes");
}

void CConfigControl::FeedProxyStreamingData(Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels&, Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels&) const
{
    NotBuiltYet("FeedProxyStreamingData");
}
