// Mode, board and feature queries: read-only answers computed afresh on
// every call from the parameters, the hardware description and the feature
// switches.
//
// Counts and indexes come from the store unchecked (a line file or the
// shared configuration may hold anything), so every table index formed here
// is bounded: an out-of-range count answers as if nothing were there.

#include <cstring>

#include "ParameterStore/ConfigControl.h"
#include "Qrv/Tavrolix/Data/Channels/Guid.h"
#include "Qrv/Tavrolix/Data/Servers/ProxyStreamingInfo.h"

using Qrv::Tavrolix::Hardware::GV4;
using Qrv::Tavrolix::Hardware::VideoBoard;

namespace {

// Turns stored codes and detected hardware into the yes-or-no answers, counts and sizes that other
// code asks for. Most of the hardware and codec answers rest on a few basic queries: GetCodecType
// picks the codec module out of a raw block, GetMultiviewer settles the multiviewer kind, and
// GetNbAudioMono gives the track count used for bit rates and Dolby states. The queries need no
// particular call order. Larger results go into variables or lists supplied by the caller, as with
// the Dolby states and the proxy stream addresses.
constexpr unsigned MaxRecorders = 12;
constexpr unsigned MaxPlayers = 6;
// Upper bound for the track loops. Parameter ids of neighbouring channels are 100 apart, so 32
// tracks stay inside a channel's own block.
constexpr unsigned TracksPerChannel = 32;
constexpr unsigned CodecChannels = 12;

// Multiviewer kinds as GetMultiviewer gives them.
constexpr unsigned MultiviewerNone = 0;
constexpr unsigned MultiviewerQuadSplit = 1;
constexpr unsigned MultiviewerVp4 = 2;
constexpr unsigned MultiviewerVp4z = 3;
// Boards of kind 2 below this version count as iso-functional, those from it upwards run in VP4
// mode.
constexpr std::int32_t FirstVp4ModeVersion = 1280;

// Inclusive: chassis 10 still belongs to the older group, 11 is the first beyond it.
constexpr std::int32_t LastChassisUpTo4K = 10;

bool IsOneOf(unsigned value, std::initializer_list<unsigned> values)
{
    for (unsigned const v : values)
        if (v == value)
            return true;
    return false;
}

// Lets ids be computed as a first id plus an offset, which yields a plain number. The cast checks
// nothing, so callers bound the offset first.
CONFIGPARAM Id(std::uint32_t value)
{
    return static_cast<CONFIGPARAM>(value);
}

} // namespace

// ---- Video mode -------------------------------------------------------------

bool CConfigControl::IsCurrentModeSd() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 0);
}

bool CConfigControl::IsCurrentModeHd() const
{
    // Everything except SD, so modes 4 and 5 (4K and 8K) answer true here as well. Use the
    // narrower queries below to tell them apart.
    return !IsEqual(CFG_PARAM_VIDEO_MODE, 0);
}

bool CConfigControl::IsHdMode720P() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 1);
}

bool CConfigControl::IsHdMode1080() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 2) || IsEqual(CFG_PARAM_VIDEO_MODE, 3);
}

bool CConfigControl::IsHdMode1080I() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 2);
}

bool CConfigControl::IsHdMode1080P() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 3);
}

bool CConfigControl::IsUHdTv4K() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 4);
}

bool CConfigControl::IsShv8K() const
{
    return IsEqual(CFG_PARAM_VIDEO_MODE, 5);
}

bool CConfigControl::IsUHdTv4KOn4Stream() const
{
    // The same video mode is carried differently by codec type: type 1 means four streams for 4K,
    // while type 2 needs four streams only for 8K.
    return IsUHdTv4K() && GetCodecType() == 1;
}

bool CConfigControl::IsUHdTv4K2SI() const
{
    return IsUHdTv4K() && GetCodecType() == 2 && IsEqual(CFG_PARAM_UHD_FORMAT, 0);
}

bool CConfigControl::IsSHV8KOn4Stream() const
{
    return IsShv8K() && GetCodecType() == 2;
}

// ---- 3G and dual modes ------------------------------------------------------

bool CConfigControl::Is3GDualMode3G() const
{
    return Is3GDualMode3G(GetIntegerParameterValue(CFG_PARAM_VIDEO_3G_DUAL_MODE));
}

bool CConfigControl::Is3GDualMode3G(unsigned int value) const
{
    // Exactly the union of level A (5) and level B (1 and 4). A new 3G value has to be added to
    // one of those queries too.
    return IsOneOf(value, {1, 4, 5});
}

bool CConfigControl::Is3GDualMode3GLevelA() const
{
    return IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 5);
}

bool CConfigControl::Is3GDualMode3GLevelB() const
{
    return IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 4) || IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 1);
}

bool CConfigControl::Is3GDualModeDual() const
{
    return IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 2) || IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 3);
}

bool CConfigControl::Is3GDualModeDual(unsigned int value) const
{
    return value == 2 || value == 3;
}

bool CConfigControl::IsCodecCfgDualFile() const
{
    // Cuts across the other two groups: 1 is a 3G mode and 2 a dual mode, while 3, 4 and 5 are
    // neither here.
    return IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 1) || IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 2);
}

// ---- Codec modules, boards and detected hardware ----------------------------

unsigned int CConfigControl::GetCodecType() const
{
    // Zeroed first, so a read that fills nothing gives codec type 0, which is neither Gv3 nor Gv4.
    std::uint8_t infos[212] = {};
    Get(CFG_PARAM_VIDEO_CODEC_INFOS, static_cast<void*>(infos), sizeof infos);
    // The type is a little-endian 32-bit value at byte 4 of the block, assembled independently of
    // the host's byte order and alignment.
    return Qrv::Tavrolix::Configuration::Data::LoadLe32(infos + 4);
}

bool CConfigControl::IsGv3() const
{
    return GetCodecType() == 1;
}

bool CConfigControl::IsGv4() const
{
    return GetCodecType() == 2;
}

unsigned int CConfigControl::GetPhysicalCodecCount() const
{
    return GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
}

bool CConfigControl::IsBrzx() const
{
    return IsEqual(CFG_PARAM_KJX_REVISION, 0);
}

bool CConfigControl::IsKj3() const
{
    return IsEqual(CFG_PARAM_KJX_REVISION, 1);
}

bool CConfigControl::IsKj3p() const
{
    return IsEqual(CFG_PARAM_KJX_REVISION, 2);
}

bool CConfigControl::IsKj4() const
{
    return IsEqual(CFG_PARAM_KJX_REVISION, 3);
}

bool CConfigControl::IsNf3() const
{
    return IsEqual(CFG_PARAM_ACODEC_BOARD_FEATURES, 4) || IsEqual(CFG_PARAM_ACODEC_BOARD_FEATURES, 5);
}

bool CConfigControl::IsHardwareXDCamCapable() const
{
    // Compares how many modules are present with how many codecs there are, not which positions
    // they take: three bits set match three codecs. With no codec and no bit set the two zeros
    // match as well.
    return static_cast<unsigned>(__builtin_popcount(GetIntegerParameterValue(CFG_PARAM_XDCAM_MODULE_PRESENT))) ==
           GetPhysicalCodecCount();
}

bool CConfigControl::IsHardwareDualPowerCapable() const
{
    return static_cast<unsigned>(__builtin_popcount(GetIntegerParameterValue(CFG_PARAM_DUALPOWER_MODULES))) ==
           GetPhysicalCodecCount();
}

bool CConfigControl::HasXIPInterface() const
{
    const VideoBoard& board = hardware.GetVideoBoard();
    // The type test must stay in front. The cast to GV4 is unchecked and valid only for a board of
    // that type.
    return board.GetType() == VideoBoard::GV4_BOARD && static_cast<const GV4&>(board).HasXiPInterface();
}

bool CConfigControl::Has12GSDIInterface() const
{
    const VideoBoard& board = hardware.GetVideoBoard();
    return board.GetType() == VideoBoard::GV4_BOARD && static_cast<const GV4&>(board).Has12GSDIInterface();
}

bool CConfigControl::IsWZ4KOrOlder() const
{
    return hardware.GetChassis() <= LastChassisUpTo4K;
}

bool CConfigControl::UseCustomGLKSyncDetector() const
{
    std::uint8_t infos[16] = {};
    Get(CFG_PARAM_VIDEO_BOARD_INFOS, static_cast<void*>(infos), sizeof infos);
    return infos[2] == 0xF2;
}

bool CConfigControl::IsGbeBoardDetected() const
{
    // All bits set marks a revision that was not detected. Both boards must be there; one alone
    // answers false.
    return !IsEqual(CFG_PARAM_GBE1_REVISION, 0xFFFFFFFFu) && !IsEqual(CFG_PARAM_GBE2_REVISION, 0xFFFFFFFFu);
}

bool CConfigControl::IsKj3GbeDetected() const
{
    return IsEqual(CFG_PARAM_IS_KJ3_GBE_DETECTED, 1);
}

bool CConfigControl::IsLankorDetected() const
{
    return IsEqual(CFG_PARAM_IS_LANKOR_DETECTED, 1);
}

bool CConfigControl::IsZgnDetected() const
{
    return IsEqual(CFG_PARAM_IS_ZGN_BOARD_DETECTED, 1);
}

bool CConfigControl::IsZgnCapabilitySupported(unsigned int bit) const
{
    // The modulo keeps the shift below 32, since a wider one is undefined for a 32-bit value; bit
    // 33 therefore reads bit 1. Without a detected board the capability word is ignored.
    return IsZgnDetected() && (GetIntegerParameterValue(CFG_PARAM_ZGN_CAPABILITIES) >> (bit % 32) & 1u) != 0;
}

bool CConfigControl::IsZgn1GbeCapable() const
{
    return IsZgnCapabilitySupported(0);
}

bool CConfigControl::IsZgn10GbeCapable() const
{
    return IsZgnCapabilitySupported(1);
}

// ---- Codec chips of channel 1 and codec settings ----------------------------

unsigned int CConfigControl::GetBitmapCodec() const
{
    // One bit per chip: first and third active give 1 + 4 = 5. A chip counts only when its
    // parameter is exactly 1.
    return (IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1) ? 1u : 0u) |
           (IsEqual(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1) ? 2u : 0u) |
           (IsEqual(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 1) ? 4u : 0u);
}

bool CConfigControl::IsPlayoutLongGop() const
{
    // Both conditions are needed: the second chip active while the first also runs is not long-GOP
    // playout.
    return IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0) && IsEqual(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1);
}

bool CConfigControl::IsLongGopOnly() const
{
    return IsPlayoutLongGop() && IsEqual(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 0);
}

bool CConfigControl::IsLowResAvailable() const
{
    unsigned const type = GetCodecType();
    // Codec types 1 and 2 with a non-zero revision have low resolution whatever the parameters
    // say. Everything else depends on whether the third chip's setting differs from its default.
    if ((type == 1 || type == 2) && !IsEqual(CFG_PARAM_KJX_REVISION, 0))
        return true;
    return !IsEqualToDefaultValue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1);
}

bool CConfigControl::IsLongOpAvailable() const
{
    return CheckParamValue(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1) != 0;
}

bool CConfigControl::IsIntraOnly() const
{
    // The reverse of IsLongOpAvailable, with low resolution ruled out as well.
    return CheckParamValue(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1) == 0 && !IsLowResAvailable();
}

bool CConfigControl::IsAnHDCodec(CFG_VALUE_VIDEO_CODEC_CHOICE choice)
{
    return choice > 3;
}

bool CConfigControl::Is10BitEncoding(unsigned int channel) const
{
    // The channel is zero-based and is added to the id of channel 1, so 12 or more would reach
    // unrelated parameters.
    if (channel >= CodecChannels)
        return false;
    unsigned const type = GetIntegerParameterValue(Id(CFG_PARAM_VIDEO_CODEC_TYPE_1 + channel));
    if (type == 5 || (type >= 9 && type <= 17) || type == 22 || type == 23 || type == 25)
        return true;
    // These two types exist in several depths, and only subtype 2 counts as 10 bit. The types
    // above need no subtype.
    if (type == 4 || type == 24)
        return IsEqual(Id(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1 + channel), 2);
    return false;
}

bool CConfigControl::IsGV41080pAndBitrateAbove250Mbps() const
{
    // Strictly above: 250 answers false, 251 true.
    return GetCodecType() == 2 && IsHdMode1080P() && GetIntegerParameterValue(CFG_PARAM_REQUESTED_VIDEO_BITRATE_1) > 250;
}

bool CConfigControl::UsingVideoPlayerResolutionAvailable() const
{
    return IsHdMode1080P() && hardware.GetChassis() > LastChassisUpTo4K;
}

bool CConfigControl::IsUpscalingPlayerUHD4KOn1080PConfig() const
{
    // The stored 0 alone says nothing, because the setting has a meaning only in 1080p on a
    // chassis above 10.
    return IsEqual(CFG_PARAM_VIDEO_PLAYER_RESOLUTION, 0) && UsingVideoPlayerResolutionAvailable();
}

// ---- Multiviewer ------------------------------------------------------------

unsigned int CConfigControl::GetMultiviewer() const
{
    // This board takes precedence over the general mapping except in 8K, where the conversion from
    // the board type decides. All multiviewer queries below go through here and inherit that
    // exception.
    if (hardware.HasMultiviewerVP4Z() && !IsShv8K())
        return MultiviewerVp4z;
    return Qrv::Tavrolix::Configuration::Helpers::ConvertMultiviewerBoardToMutliviewerType(hardware);
}

bool CConfigControl::HasMultiviewerHardware() const
{
    return GetMultiviewer() != MultiviewerNone;
}

bool CConfigControl::IsVP4Multiviewer() const
{
    unsigned const type = GetMultiviewer();
    return type == MultiviewerVp4 || type == MultiviewerVp4z;
}

bool CConfigControl::IsMultiviewerVp4Mode() const
{
    unsigned const type = GetMultiviewer();
    // Together with IsMultiviewerIsoFunctionalVp4Mode this splits kind 2 at version 1280, so one
    // of the two is true for such a board. Kind 3 is in VP4 mode at any version.
    return (type == MultiviewerVp4 && hardware.GetMultiviewerBoard().version >= FirstVp4ModeVersion) ||
           type == MultiviewerVp4z;
}

bool CConfigControl::IsMultiviewerIsoFunctionalVp4Mode() const
{
    return GetMultiviewer() == MultiviewerVp4 && hardware.GetMultiviewerBoard().version < FirstVp4ModeVersion;
}

unsigned int CConfigControl::GetMultiviewerCount() const
{
    switch (GetMultiviewer()) {
    case MultiviewerVp4: {
        // The cast makes the comparison unsigned, so a negative version would count as a large one
        // and go on to the chassis lists.
        auto const version = static_cast<std::uint32_t>(hardware.GetMultiviewerBoard().version);
        if (version < static_cast<std::uint32_t>(FirstVp4ModeVersion))
            return 2;
        unsigned const chassis = GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
        // From here on the chassis sets the number: 2 for this list, 3 for 7 and 13, and 4 for any
        // other value, including unknown ones.
        if (IsOneOf(chassis, {3, 5, 9, 10, 11}))
            return 2;
        if (IsOneOf(chassis, {7, 13}))
            return 3;
        return 4;
    }
    case MultiviewerVp4z:
        return 4;
    case MultiviewerQuadSplit:
        return 2;
    default:
        return 0;
    }
}

unsigned int CConfigControl::GetMultiviewerExternalInputCount() const
{
    unsigned const type = GetMultiviewer();
    if (type == MultiviewerVp4z)
        return 2;
    // In 4K over four streams this kind has no external inputs on any chassis. Otherwise an
    // unlisted chassis also gives 0, unlike in GetMultiviewerCount, where it gives the full 4.
    if (type == MultiviewerVp4 && !IsUHdTv4KOn4Stream()) {
        unsigned const chassis = GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
        if (IsOneOf(chassis, {8, 12, 14, 15, 16, 17, 18}))
            return 2;
        if (IsOneOf(chassis, {5, 7, 13}))
            return 1;
    }
    return 0;
}

bool CConfigControl::MultiviewerSDRConversionAvailable() const
{
    if (hardware.GetChassis() <= LastChassisUpTo4K)
        return false;
    if (IsEqual(CFG_PARAM_COLOR_GAMUT, 3))
        return false;
    // Only the combination rules conversion out. Gamut 0 with another HDR profile, or profile 0
    // with gamut 1 or 2, still allows it.
    if (IsEqual(CFG_PARAM_COLOR_GAMUT, 0) && IsEqual(CFG_PARAM_HDR_PROFILE, 0))
        return false;
    return true;
}

// ---- Base configuration -----------------------------------------------------

bool CConfigControl::IsModePyv() const
{
    unsigned const base = GetIntegerParameterValue(CFG_PARAM_BASE_CONFIG);
    // Covers 0 to 3 and 5, while IsBaseConfigTrundel covers 4 and 6. No value belongs to both, and
    // 7 or more belongs to neither.
    return base < 4 || base == 5;
}

bool CConfigControl::IsBaseConfigTrundel() const
{
    return IsBaseConfigTrundel(GetIntegerParameterValue(CFG_PARAM_BASE_CONFIG));
}

bool CConfigControl::IsBaseConfigTrundel(unsigned int value)
{
    return value == 4 || value == 6;
}

bool CConfigControl::IsAutomakeClipsAvailable(CFG_VALUE_BASE_CONFIG value)
{
    // Narrower than IsModePyv: value 3 is accepted there but not here.
    return value <= 2 || value == 5;
}

// ---- Feature switches -------------------------------------------------------

bool CConfigControl::IsBitrateConfigurationExtended() const
{
    return features.IsBitrateConfigurationExtended();
}

bool CConfigControl::AreNewCodecsAvailable() const
{
    return features.AreNew4KCodecsAvailable();
}

bool CConfigControl::HasLiveToTape() const
{
    return features.AreLiveToTapeAvailable();
}

// ---- Graphics, server network and time offset -------------------------------

bool CConfigControl::IsInternalOffsideLineEnabled() const
{
    return IsTrue(CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED);
}

bool CConfigControl::IsDoramLiveModeEnabled() const
{
    return IsEqual(CFG_PARAM_DORAM_MODE, 1);
}

bool CConfigControl::IsDoramZoomModeEnabled() const
{
    return IsEqual(CFG_PARAM_DORAM_MODE, 2);
}

bool CConfigControl::IsDoramProtocolModeEnabled() const
{
    return IsEqual(CFG_PARAM_DORAM_MODE, 3);
}

bool CConfigControl::IsAnDoramModeEnabled() const
{
    // Any value other than 0 counts, including ones that none of the three mode queries above
    // recognises.
    return !IsEqual(CFG_PARAM_DORAM_MODE, 0);
}

bool CConfigControl::HasTevoVisibility() const
{
    // The stored value is inverted: 0 means visible.
    return IsEqual(CFG_PARAM_TEVO_VISIBILITY, 0);
}

bool CConfigControl::IsEligibleServer() const
{
    // Only 2 excludes the server. Value 0 is therefore eligible, but not at start-up, which
    // requires exactly 1.
    return !IsEqual(CFG_PARAM_TEVO_SERVER, 2);
}

bool CConfigControl::IsEligibleServerAtStartUp() const
{
    return IsEqual(CFG_PARAM_TEVO_SERVER, 1);
}

bool CConfigControl::HasCustomOffset() const
{
    return IsEqual(CFG_PARAM_UTC_OFFSET_ENABLED, 1);
}

int CConfigControl::GetCurrentOffsetToSecond() const
{
    // Seconds of each selectable time zone; the order is fixed by the stored
    // values (entries 4 and 11 are out of ascending order).
    static constexpr std::int32_t zones[38] = {
        -43200, -39600, -36000, -32400, -34200, -28800, -25200, -21600, -18000, -14400, -10800, -12600, -7200,
        -3600,  0,      3600,   7200,   10800,  12600,  14400,  16200,  18000,  19800,  20700,  21600,  23400,
        25200,  28800,  31500,  32400,  34200,  36000,  37800,  39600,  43200,  45900,  46800,  50400,
    };
    unsigned const zone = GetIntegerParameterValue(CFG_PARAM_UTC_OFFSET_TIME);
    unsigned const leap = GetIntegerParameterValue(CFG_PARAM_UTC_OFFSET_LEAP_SECOND);
    // The index comes unchecked from the store; anything from 38 upwards is treated as no offset.
    std::int32_t const seconds = zone < 38 ? zones[zone] : 0;
    // Two's complement difference, as the 32-bit value it is stored in.
    return static_cast<int>(static_cast<std::uint32_t>(seconds) - leap);
}

// ---- Audio ------------------------------------------------------------------

unsigned int CConfigControl::GetNbAudioMono() const
{
    switch (GetIntegerParameterValue(CFG_PARAM_AUDIO_MONO_COUNT)) {
    case 3:
        return 8;
    case 4:
        return 16;
    case 5:
        return 24;
    case 6:
        return 32;
    default:
        // Every code outside 3 to 6 means four tracks, so callers can rely on a count between 4
        // and 32.
        return 4;
    }
}

unsigned int CConfigControl::GetNbXferPerChannel() const
{
    // Four tracks share one transfer, rounded up: 4 tracks need 1, 24 need 6 and 32 need 8.
    return (GetNbAudioMono() + 3) / 4;
}

AudioInputsConfiguration CConfigControl::GetAudioInputsConfiguration() const
{
    AudioInputsConfiguration inputs;
    // The parameters hold selection codes, not numbers of inputs. Code 1 stands for 128 inputs
    // here, but for 8 digital or 4 analog ones below, and an unlisted code means none.
    inputs.madi = IsEqual(CFG_PARAM_AUDIO_MADI_INPUT_COUNT, 1) ? 128 : 0;
    inputs.digital = IsEqual(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 1)   ? 8
                     : IsEqual(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 2) ? 16
                                                                       : 0;
    inputs.analog = IsEqual(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 1)   ? 4
                    : IsEqual(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 2) ? 8
                                                                     : 0;
    return inputs;
}

unsigned int CConfigControl::GetSameJ3FormatValueAsJ4(CFG_VALUE_MONITORING_J4 value)
{
    // Only 1 and 2 carry over unchanged; any other J4 value falls back to 0.
    return value == 1 ? 1u : value == 2 ? 2u : 0u;
}

bool CConfigControl::GetDolbyRecStatus(unsigned int& pairs, unsigned int& converters) const
{
    // Pair bit of sources 0-15 taken two by two: the first four pairs on the
    // even bits, the next four on the odd bits.
    static constexpr unsigned pairBit[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    unsigned const tracks = GetNbAudioMono();
    unsigned const recorders = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // Both outputs are set before the early return, so callers get defined values even when the
    // recorder count is unusable.
    pairs = 0;
    // Starts with all eight pairs converted, or none. The loop then takes away each pair that
    // carries Dolby.
    converters = IsTrue(CFG_PARAM_SAMPLE_RATE_CONVERTER) ? 255u : 0u;
    if (recorders == 0 || recorders > MaxRecorders)
        return false;
    bool dolby = false;
    for (unsigned r = 1; r <= recorders; ++r) {
        // Recorders 1 to 6 and 7 to 12 lie in two separate id blocks, each with a step of 100 per
        // recorder. Recorder 8 thus starts 100 after the first id of the second block.
        unsigned const kinds = r <= 6 ? CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1 + 100 * (r - 1)
                                      : CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1 + 100 * (r - 7);
        unsigned const sources = r <= 6 ? CFG_PARAM_AUDIO_RECORDER1_MONO_1 + 100 * (r - 1)
                                        : CFG_PARAM_AUDIO_RECORDER7_MONO_1 + 100 * (r - 7);
        for (unsigned m = 0; m < tracks && m < TracksPerChannel; ++m) {
            unsigned const kind = GetIntegerParameterValue(Id(kinds + m));
            // Only kind 5 is tied to an input pair. Kinds 6 and 7 make the result true but leave
            // pairs and converters alone.
            if (kind == 5) {
                dolby = true;
                unsigned const source = GetIntegerParameterValue(Id(sources + m));
                if (source <= 15) {
                    // Source 5 belongs to pair 2, which has bit 4: pairs gains 16 and converters
                    // drops from 255 to 239. Source 9 belongs to pair 4 and has bit 1.
                    unsigned const bit = 1u << pairBit[source / 2];
                    pairs |= bit;
                    converters &= ~bit;
                }
            } else if (kind == 6 || kind == 7) {
                dolby = true;
            }
        }
    }
    return dolby;
}

void CConfigControl::GetDolbyPlayStatus(unsigned int* bits, unsigned int size) const
{
    if (bits == nullptr || size == 0)
        return;
    // Clearing comes before the count check, so an unusable player count reports no Dolby instead
    // of old contents.
    std::memset(bits, 0, size);
    unsigned const tracks = GetNbAudioMono();
    unsigned const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    if (players == 0 || players > MaxPlayers)
        return;
    // size is in bytes, while the bits are stored in 32-bit words; a rest of fewer than four bytes
    // stays 0.
    unsigned const words = size / 4;
    for (unsigned p = 1; p <= players; ++p) {
        for (unsigned m = 0; m < tracks && m < TracksPerChannel; ++m) {
            unsigned const offset = 100 * (p - 1) + m;
            // One output set to 2 is enough to mark the track, whichever of the three it is.
            bool const dolby = IsEqual(Id(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT1_MONO_1 + offset), 2) ||
                               IsEqual(Id(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1 + offset), 2) ||
                               IsEqual(Id(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT4_MONO_1 + offset), 2);
            // Tracks are packed without gaps, so a bit's position depends on the track count. With
            // 16 tracks, the third track of player 3 is bit 2 * 16 + 2 = 34, that is bit 2 of word
            // 1. Two results compare bit by bit only when both have the same track count.
            unsigned const g = (p - 1) * tracks + m;
            // A track whose word lies beyond the caller's buffer is dropped, not written.
            if (dolby && g / 32 < words)
                bits[g / 32] |= 1u << (g % 32);
        }
    }
}

// ---- Video and bit rates ----------------------------------------------------

unsigned int CConfigControl::GetHorizontalFilter() const
{
    // The same code is valid only in certain modes: 3 gives 960 in modes 1, 2 and 3, but 1 gives
    // 640 in mode 1 only. A code that does not suit the mode gives 0, as do SD and unknown modes,
    // so callers must expect 0.
    unsigned const f = GetIntegerParameterValue(CFG_PARAM_HORIZONTAL_FILTER_1);
    switch (GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE)) {
    case 1:
        switch (f) {
        case 1:
            return 640;
        case 2:
            return 768;
        case 3:
            return 960;
        case 4:
            return 1024;
        case 6:
            return 1280;
        default:
            return 0;
        }
    case 2:
    case 3:
        switch (f) {
        case 3:
            return 960;
        case 5:
            return 1152;
        case 6:
            return 1280;
        case 7:
            return 1372;
        case 8:
            return 1440;
        case 9:
            return 1536;
        case 10:
            return 1600;
        case 11:
            return 1920;
        default:
            return 0;
        }
    case 4:
        return f == 12 ? 3840 : 0;
    case 5:
        return f == 13 ? 7680 : 0;
    default:
        return 0;
    }
}

// Gives the bytes that fall into one period at 50 or 59.94 per second, with the fraction cut off.
// 100 megabits are 12500000 bytes per second, hence 250000 at 50 and 208541 at 59.94.
unsigned int CConfigControl::BitrateToBytes(unsigned int megabits, int rate5994)
{
    double const divisor = rate5994 != 0 ? 59.94 : 50.0;
    double const x = static_cast<double>(megabits) * 1000000.0;
    double const y = x * 0.125;
    double const z = y / divisor;
    return static_cast<unsigned int>(static_cast<std::int64_t>(z));
}

// ---- Proxy streaming --------------------------------------------------------

void CConfigControl::FeedProxyStreamingData(Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels& recorders,
                                            Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels& players) const
{
    using Qrv::Tavrolix::Data::Channels::Guid;
    using Qrv::Tavrolix::Data::Servers::IpAddress;
    using Qrv::Tavrolix::Data::Servers::ProxyStreamingInfo;
    using Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannel;
    constexpr std::uint32_t Port = 12700;

    // With any other codec choice both lists are left exactly as the caller passed them.
    if (!IsEqual(CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 1))
        return;
    unsigned const recorderCount = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    unsigned const playerCount = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const serial = GetIntegerParameterValue(CFG_PARAM_SERIAL_NUMBER) * 10u;
    // The top byte of the stored address becomes the second byte of every stream address, so
    // servers that differ in it use separate groups.
    unsigned const group = GetIntegerParameterValue(DEPRECATED_CFG_PARAM_EDIT_ZOLT_IP_ADDRESS) >> 24;

    auto feed = [&](Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels& list, Guid::Type type, unsigned count,
                    unsigned video) {
        for (unsigned i = 0; i < count; ++i) {
            ProxyStreamingInfoChannel channel(Guid(type, static_cast<int>(i), serial));
            // The leading 239 makes these IPv4 multicast addresses. The third byte separates the
            // streams: 25, 35 and 45 for a recorder's video, audio and ancillary data, 26, 36 and
            // 46 for a player's. All can share one port because the addresses differ.
            channel.VideoProxyStreamingInfo(ProxyStreamingInfo(Port, IpAddress(239, group, video, i + 1), Port));
            channel.AudioProxyStreamingInfo(ProxyStreamingInfo(Port, IpAddress(239, group, video + 10, i + 1), Port));
            channel.AncDataProxyStreamingInfo(ProxyStreamingInfo(Port, IpAddress(239, group, video + 20, i + 1), Port));
            // Channels are added to what the list already holds; nothing is cleared here, so a
            // second call on the same lists adds them again.
            list.Add(channel);
        }
    };
    // A count beyond the channels the server has describes no channel.
    feed(recorders, Guid::Type::Recorder, recorderCount <= MaxRecorders ? recorderCount : 0, 25);
    // The base of 26 must stay clear of the recorders' 25, 35 and 45, and the offsets of 10 and 20
    // keep it so.
    feed(players, Guid::Type::Player, playerCount <= MaxPlayers ? playerCount : 0, 26);
}
