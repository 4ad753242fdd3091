#pragma once
// Runs the controller's derived queries over whatever the store holds, for
// the random-blob property test and the StoreQueriesFuzz target: a query may
// answer anything, but must not read or write outside its tables and
// buffers. Operations that are not built yet are passed over.

#include <cstring>
#include <stdexcept>

#include "ParameterStore/ConfigControl.h"
#include "Qrv/Tavrolix/Data/Servers/ProxyStreamingInfo.h"

namespace Qrv::Tavrolix::Configuration::Testing {

// Calls `query`; a "not built yet" refusal counts as an answer.
template <class Query>
void Ask(Query&& query)
{
    try {
        query();
    } catch (const std::logic_error& e) {
        if (std::strstr(e.what(), "not built yet") == nullptr)
            throw;
    }
}

// Folds every answer into one value so that nothing is optimised away.
inline unsigned RunStoreQueries(CConfigControl& s)
{
    unsigned sum = 0;
    auto add = [&sum](unsigned v) { sum = sum * 31u + v; };

    // Mode, board and feature queries.
    add(s.IsCurrentModeSd());
    add(s.IsCurrentModeHd());
    add(s.IsHdMode720P());
    add(s.IsHdMode1080());
    add(s.IsHdMode1080I());
    add(s.IsHdMode1080P());
    add(s.IsUHdTv4K());
    add(s.IsShv8K());
    add(s.IsUHdTv4KOn4Stream());
    add(s.IsUHdTv4K2SI());
    add(s.IsSHV8KOn4Stream());
    add(s.Is3GDualMode3G());
    add(s.Is3GDualMode3G(sum));
    add(s.Is3GDualMode3GLevelA());
    add(s.Is3GDualMode3GLevelB());
    add(s.Is3GDualModeDual());
    add(s.Is3GDualModeDual(sum));
    add(s.IsCodecCfgDualFile());
    add(s.GetCodecType());
    add(s.IsGv3());
    add(s.IsGv4());
    add(s.GetPhysicalCodecCount());
    add(s.IsBrzx());
    add(s.IsKj3());
    add(s.IsKj3p());
    add(s.IsKj4());
    add(s.IsNf3());
    add(s.IsHardwareXDCamCapable());
    add(s.IsHardwareDualPowerCapable());
    add(s.HasXIPInterface());
    add(s.Has12GSDIInterface());
    add(s.IsWZ4KOrOlder());
    add(s.UseCustomGLKSyncDetector());
    add(s.IsGbeBoardDetected());
    add(s.IsKj3GbeDetected());
    add(s.IsLankorDetected());
    add(s.IsZgnDetected());
    add(s.IsZgnCapabilitySupported(sum));
    add(s.IsZgn1GbeCapable());
    add(s.IsZgn10GbeCapable());
    add(s.GetBitmapCodec());
    add(s.IsPlayoutLongGop());
    add(s.IsLongGopOnly());
    Ask([&] { add(s.IsLowResAvailable()); });
    Ask([&] { add(s.IsLongOpAvailable()); });
    Ask([&] { add(s.IsIntraOnly()); });
    add(CConfigControl::IsAnHDCodec(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(sum)));
    for (unsigned channel = 0; channel < 14; ++channel)
        add(s.Is10BitEncoding(channel));
    add(s.Is10BitEncoding(0xFFFFFFFFu));
    add(s.IsGV41080pAndBitrateAbove250Mbps());
    add(s.UsingVideoPlayerResolutionAvailable());
    add(s.IsUpscalingPlayerUHD4KOn1080PConfig());
    add(s.GetMultiviewer());
    add(s.HasMultiviewerHardware());
    add(s.IsVP4Multiviewer());
    add(s.IsMultiviewerVp4Mode());
    add(s.IsMultiviewerIsoFunctionalVp4Mode());
    add(s.GetMultiviewerCount());
    add(s.GetMultiviewerExternalInputCount());
    add(s.MultiviewerSDRConversionAvailable());
    add(s.IsModePyv());
    add(s.IsBaseConfigTrundel());
    add(CConfigControl::IsBaseConfigTrundel(sum));
    add(CConfigControl::IsAutomakeClipsAvailable(static_cast<CFG_VALUE_BASE_CONFIG>(sum)));
    add(s.IsBitrateConfigurationExtended());
    add(s.AreNewCodecsAvailable());
    add(s.HasLiveToTape());
    add(s.IsInternalOffsideLineEnabled());
    add(s.IsDoramLiveModeEnabled());
    add(s.IsDoramZoomModeEnabled());
    add(s.IsDoramProtocolModeEnabled());
    add(s.IsAnDoramModeEnabled());
    add(s.HasTevoVisibility());
    add(s.IsEligibleServer());
    add(s.IsEligibleServerAtStartUp());
    add(s.HasCustomOffset());
    add(static_cast<unsigned>(s.GetCurrentOffsetToSecond()));
    add(s.GetNbAudioMono());
    add(s.GetNbXferPerChannel());
    AudioInputsConfiguration const inputs = s.GetAudioInputsConfiguration();
    add(inputs.madi + inputs.digital + inputs.analog);
    add(CConfigControl::GetSameJ3FormatValueAsJ4(static_cast<CFG_VALUE_MONITORING_J4>(sum)));
    unsigned pairs = 0, converters = 0;
    add(s.GetDolbyRecStatus(pairs, converters));
    add(pairs + converters);
    for (unsigned size : {0u, 1u, 3u, 4u, 12u, 13u, 32u}) {
        // Exactly `size` bytes, so that a write beyond them is caught.
        auto* bits = new unsigned char[size ? size : 1];
        s.GetDolbyPlayStatus(reinterpret_cast<unsigned int*>(bits), size);
        for (unsigned i = 0; i < size; ++i)
            add(bits[i]);
        delete[] bits;
    }
    s.GetDolbyPlayStatus(nullptr, 12);
    add(s.GetHorizontalFilter());
    add(CConfigControl::BitrateToBytes(sum, static_cast<int>(sum & 1)));
    add(CConfigControl::BitrateToBytes(0xFFFFFFFFu, 1));
    Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels recorders, players;
    s.FeedProxyStreamingData(recorders, players);
    add(static_cast<unsigned>(recorders.Size() + players.Size()));
    add(s.GetSPYVRecDefaultValue());
    return sum;
}

} // namespace Qrv::Tavrolix::Configuration::Testing
