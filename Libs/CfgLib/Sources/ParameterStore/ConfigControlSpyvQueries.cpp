// Super-slow-motion and codec configuration queries. The channel-layout
// queries build a fresh snapshot of the parameters for every call and ask
// the layout functions.

#include <algorithm>

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/ApplicableSettings.h"

namespace Assignment = Qrv::Tavrolix::Channels::Assignment;
using Qrv::Tavrolix::Configuration::Configurations;
using Qrv::Tavrolix::Configuration::SPYVConfigurations;
using Qrv::Tavrolix::Configuration::Detail::SpyvCameraCount;

namespace {

// Speed factors of the speed values; the 2x speed has none here.
unsigned int SpeedFactor(unsigned int speed)
{
    // The index is the stored speed value, not the factor: value 2 gives 4 and value 6 gives 16. A
    // 0 therefore means either the 2x speed or a value of 7 and above.
    static constexpr unsigned int factors[] = {0, 3, 4, 6, 8, 10, 16};
    return speed < std::size(factors) ? factors[speed] : 0;
}

// The 4-bit group of a codec module in a channel bitmap of the newer codec.
unsigned int ModuleGroup(unsigned int bitmap, unsigned int module)
{
    // Shifting a 32-bit value by 32 or more is undefined, so modules from 8 on give an empty
    // group. For bitmap 0x300, module 2 gives (0x300 >> 8) & 0xF = 3.
    return module < 8 ? (bitmap >> (4 * module)) & 0xFu : 0u;
}

// Players whose outputs fit a channel bitmap (two outputs per player).
constexpr unsigned int MaxPlayerLookups = 16;

} // namespace

// ---- Speed predicates -------------------------------------------------------

namespace {

// The primary recorder runs at `speed` on the given side of 3G-SDI, and no
// secondary recorder runs on the other side.
bool PrimarySpeedIs(const CConfigControl& s, unsigned int speed, bool on3G)
{
    // Speed value 0 stands for 2x, so the speed alone cannot tell a 2x recorder from no recorder;
    // the camera count has to be tested as well.
    if (SpyvCameraCount(s, false) == 0 || !s.IsEqual(CFG_PARAM_SPYV_REC_SPEED, speed))
        return false;
    if (!s.IsEqual(CFG_PARAM_SPYV_REC_ON_3G_SDI, on3G ? 1 : 0))
        return false;
    // The secondary recorder's side matters only while it has cameras; with a count of 0 its
    // 3G-SDI parameter is ignored.
    return !(SpyvCameraCount(s, true) != 0 && s.IsEqual(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, on3G ? 0 : 1));
}

} // namespace

// The number passed is the stored speed value: 0 is 2x, 2 is 4x, 3 is 6x, 4 is 8x, 5 is 10x and 6
// is 16x. Confusing value and factor here would compile and silently test another speed.
bool CConfigControl::IsSPYV_2X_NotOn3G() const { return PrimarySpeedIs(*this, 0, false); }
bool CConfigControl::IsSPYV_4X_NotOn3G() const { return PrimarySpeedIs(*this, 2, false); }
bool CConfigControl::IsSPYV_6X_NotOn3G() const { return PrimarySpeedIs(*this, 3, false); }
bool CConfigControl::IsSPYV_8X_NotOn3G() const { return PrimarySpeedIs(*this, 4, false); }
bool CConfigControl::IsSPYV_10X_NotOn3G() const { return PrimarySpeedIs(*this, 5, false); }
bool CConfigControl::IsSPYV_16X_NotOn3G() const { return PrimarySpeedIs(*this, 6, false); }
bool CConfigControl::IsSPYV_2X_On3G() const { return PrimarySpeedIs(*this, 0, true); }
bool CConfigControl::IsSPYV_4X_On3G() const { return PrimarySpeedIs(*this, 2, true); }
bool CConfigControl::IsSPYV_6X_On3G() const { return PrimarySpeedIs(*this, 3, true); }
bool CConfigControl::IsSPYV_8X_On3G() const { return PrimarySpeedIs(*this, 4, true); }
bool CConfigControl::IsSPYV_16X_On3G() const { return PrimarySpeedIs(*this, 6, true); }

// ---- Super-slow-motion recorders -------------------------------------------

bool CConfigControl::IsSPYV_UltraMotion() const
{
    return IsSPYV_6X_NotOn3G() || IsSPYV_10X_NotOn3G();
}

bool CConfigControl::IsSPYV_On3G() const
{
    // A secondary recorder running off 3G-SDI makes the answer false even when the primary one is
    // on it. Video mode 0 gives false whatever the 3G-SDI parameters hold.
    if (SpyvCameraCount(*this, true) != 0 && IsEqual(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, 0))
        return false;
    return !IsEqual(CFG_PARAM_VIDEO_MODE, 0) && SpyvCameraCount(*this, false) != 0 &&
           IsEqual(CFG_PARAM_SPYV_REC_ON_3G_SDI, 1);
}

bool CConfigControl::IsSecondarySPYV_On3G() const
{
    // Unlike IsSPYV_On3G, this does not look at the other recorder, so it can be true while the
    // primary one runs off 3G-SDI.
    return !IsEqual(CFG_PARAM_VIDEO_MODE, 0) && SpyvCameraCount(*this, true) != 0 &&
           IsEqual(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, 1);
}

bool CConfigControl::IsSPYV_SD(unsigned int value)
{
    return value >= 1 && value <= 4;
}

bool CConfigControl::IsSPYV_HD(unsigned int value) const
{
    // The listed enumerators are decided by value alone. For the rest the answer comes from the
    // stored configuration, so the same value can give different results on two stores.
    switch (value) {
    case 5: case 6: case 7: case 8: case 9: case 11: case 13: case 19: case 20:
    case 22: case 23: case 27: case 28: case 34:
        return true;
    default:
        return IsSPYV_On3G();
    }
}

bool CConfigControl::IsSPYVDisabled() const
{
    // The sum is made in 64 bits so that two large stored counts cannot wrap round to 0 and read
    // as disabled.
    return std::uint64_t{SpyvCameraCount(*this, false)} + SpyvCameraCount(*this, true) == 0;
}

bool CConfigControl::IsSPYVRecorder(unsigned int recorder) const
{
    // Super-slow-motion recorders hold the lowest indices. With 2 primary and 1 secondary cameras,
    // recorders 0 to 2 qualify and recorder 3 does not.
    return recorder < std::uint64_t{SpyvCameraCount(*this, false)} + SpyvCameraCount(*this, true);
}

namespace {

// Cameras of the primary recorder as its private enumerator gives them.
unsigned int PrivateCameraCount(const CConfigControl& s)
{
    // The count is decoded from the private enumerator, not read from the camera count parameter,
    // so the two must agree for the recorder queries to match. The resolution flag likewise comes
    // from the enumerator itself instead of the video mode.
    unsigned int const value = s.GetIntegerParameterValue(CFG_PARAM_SPYV_REC_PRIVATE);
    std::uint32_t cameras = 0, speed = 0, parity = 0;
    bool on3G = false;
    Configurations::GetSPYVConfigurations()->PrivateEnumToSPYVConfiguration(
        SPYVConfigurations::PrivateEnumIsResolutionSD(value), value, cameras, speed, parity, on3G);
    return cameras;
}

} // namespace

bool CConfigControl::IsPrimarySPYVRecorder(unsigned int recorder) const
{
    unsigned int const n = PrivateCameraCount(*this);
    return n != 0 && recorder < n;
}

bool CConfigControl::IsSecondarySPYVRecorder(unsigned int recorder) const
{
    // This tests only the upper bound, so with secondary cameras present it is also true for the
    // primary recorder's indices. With 2 primary and 1 secondary cameras, recorder 0 passes too;
    // callers that need to tell them apart must ask IsPrimarySPYVRecorder first.
    unsigned int const secondary = GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT);
    return secondary != 0 && recorder < std::uint64_t{PrivateCameraCount(*this)} + secondary;
}

unsigned int CConfigControl::GetRecType(unsigned int recorder) const
{
    unsigned int value = 0;
    // The primary test has to come first because IsSecondarySPYVRecorder accepts primary indices
    // as well.
    if (IsPrimarySPYVRecorder(recorder)) {
        value = GetIntegerParameterValue(CFG_PARAM_SPYV_REC_PRIVATE);
    } else if (IsSecondarySPYVRecorder(recorder)) {
        // The secondary recorder's enumerator is encoded here from its split parameters, with
        // parity fixed at 0. A rejected combination becomes enumerator 0, which the type table
        // maps to type 0.
        if (!Configurations::GetSPYVConfigurations()->SPYVConfigurationToPrivateEnum(
                IsEqual(CFG_PARAM_VIDEO_MODE, 0), GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT),
                GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_SPEED), 0,
                IsEqual(CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, 1), value))
            value = 0;
    } else {
        return 0;
    }
    return GetRecType(value, recorder);
}

unsigned int CConfigControl::GetRecType(unsigned int value, unsigned int recorder) const
{
    // Recorder type of each private enumerator, following its speed.
    static constexpr unsigned char types[41] = {
        0, 2, 1, 2, 1, 3, 4, 4, 3, 3,    // 0-9
        0, 6, 0, 8, 3, 3, 3, 0, 0, 4,    // 10-19
        3, 3, 9, 9, 6, 6, 0, 6, 10, 9,   // 20-29
        9, 10, 10, 11, 4, 3, 3, 10, 11, 9, // 30-39
        9,                               // 40
    };
    // Enumerators past the end of the table and recorders outside the super-slow-motion range both
    // give type 0. Within range, enumerator 13 gives type 8.
    if (value >= std::size(types) || !IsSPYVRecorder(recorder))
        return 0;
    return types[value];
}

unsigned int CConfigControl::ConvertSpeedToInteger(unsigned int parameter) const
{
    // The argument is the identifier of a speed parameter, not a speed. A parameter holding 3
    // gives 6, while one holding 0, the 2x speed, gives 0.
    return SpeedFactor(GetIntegerParameterValue(static_cast<CONFIGPARAM>(parameter)));
}

unsigned int CConfigControl::GetRecorderCount() const
{
    return GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
}

bool CConfigControl::IsTwinChannelEnabled() const
{
    return IsTrue(CFG_PARAM_VIDEO_3D_ENABLED) || IsTrue(CFG_PARAM_VIDEO_TWINREC_ENABLED);
}

// ---- Channel layout ---------------------------------------------------------

bool CConfigControl::IsCodecCfgDualChannel(bool* is1080p) const
{
    return Assignment::IsCodecCfgDualChannel(is1080p, CreateChannelsConfiguration());
}

unsigned int CConfigControl::GetRecInfos(unsigned int recorderCount, unsigned int& spyvCount, unsigned int* streams,
                                         unsigned int& extraCables, bool& isHd, unsigned char& factor3G) const
{
    return Assignment::GetRecInfos(recorderCount, CreateChannelsConfiguration(), spyvCount, streams, extraCables,
                                   isHd, factor3G);
}

void CConfigControl::GetNbVideoStreamInUse(unsigned int* recorderStreams, unsigned int* spyv3GStreams,
                                           unsigned int* playerStreams, unsigned int* recorderLoad,
                                           unsigned int* playerLoad) const
{
    Assignment::GetNbVideoStreamInUse(recorderStreams, spyv3GStreams, playerStreams, recorderLoad, playerLoad,
                                      CreateChannelsConfiguration());
}

bool CConfigControl::GetCodecCfgDualRecOrPlay(unsigned int channel, bool* dualRecorders, bool* dualSpyv3G,
                                              bool* dualPlayers, unsigned int* firstRecorderCodec,
                                              unsigned int* firstSpyv3GCodec, unsigned int* lastPlayerCodec) const
{
    return Assignment::GetCodecCfgDualRecOrPlay(channel, dualRecorders, dualSpyv3G, dualPlayers, firstRecorderCodec,
                                                firstSpyv3GCodec, lastPlayerCodec, CreateChannelsConfiguration());
}

unsigned int CConfigControl::GetCodecChnlForRecorder(unsigned int recorder, unsigned int* bitmaps,
                                                     bool* dualRecorders, bool* dualSpyv3G, bool* dualPlayers,
                                                     unsigned char* factor) const
{
    return Assignment::GetCodecChnlForRecorder(recorder, bitmaps, dualRecorders, dualSpyv3G, dualPlayers, factor,
                                               CreateChannelsConfiguration());
}

int CConfigControl::GetCodecChnlForPlayerModuleOut(unsigned int output, unsigned int* bitmap, bool* quad) const
{
    return Assignment::GetCodecChnlForPlayerModuleOut(output, bitmap, quad, CreateChannelsConfiguration());
}

bool CConfigControl::IsCodecCfgDualRecStd(unsigned int channel) const
{
    // The flag counts only if the layout query itself succeeds. Outputs of no interest are passed
    // as null, here and in the sibling queries below.
    bool dual = false;
    return GetCodecCfgDualRecOrPlay(channel, &dual, nullptr, nullptr, nullptr, nullptr, nullptr) && dual;
}

bool CConfigControl::IsCodecCfgDualRecSPyvOn3G(unsigned int channel) const
{
    bool dual = false;
    return GetCodecCfgDualRecOrPlay(channel, nullptr, &dual, nullptr, nullptr, nullptr, nullptr) && dual;
}

bool CConfigControl::IsCodecCfgDualRec(unsigned int channel) const
{
    // Both kinds of dual recording are fetched by one query, so the layout snapshot is built once
    // instead of once per kind.
    bool recorders = false, spyv3G = false;
    return GetCodecCfgDualRecOrPlay(channel, &recorders, &spyv3G, nullptr, nullptr, nullptr, nullptr) &&
           (recorders || spyv3G);
}

bool CConfigControl::IsCodecCfgDualPlay(unsigned int channel) const
{
    bool dual = false;
    return GetCodecCfgDualRecOrPlay(channel, nullptr, nullptr, &dual, nullptr, nullptr, nullptr) && dual;
}

unsigned int CConfigControl::GetExtraCableCount(unsigned int recorderCount) const
{
    // Apart from the extra cable count, these are scratch outputs that GetRecInfos requires; the
    // stream array needs one entry per possible recorder.
    unsigned int spyv = 0, streams[Assignment::MaxRecorders] = {}, extra = 0;
    bool hd = false;
    unsigned char factor = 0;
    GetRecInfos(recorderCount, spyv, streams, extra, hd, factor);
    return extra;
}

// ---- Recorder and module queries --------------------------------------------

bool CConfigControl::RecRequiresMonitoringOnThirdChannel(unsigned int recorder, unsigned int& module)
{
    // Only the recorder's first stream is examined. The lowest module with a channel in that
    // bitmap decides, and later modules are not considered.
    unsigned int bitmaps[Assignment::MaxStreams] = {};
    if (GetCodecChnlForRecorder(recorder, bitmaps, nullptr, nullptr, nullptr, nullptr) == 0)
        return false;
    for (unsigned int group = 0; group < 8; ++group) {
        unsigned int const bits = ModuleGroup(bitmaps[0], group);
        if (bits != 0) {
            module = group;
            // True when the recorder leaves the two low channels of the module free: group 0xC
            // gives true, 0x3 or 0x6 gives false. The module output is set in either case, but
            // stays untouched when the recorder has no channel.
            return (bits & 0x3u) == 0;
        }
    }
    return false;
}

bool CConfigControl::IsAllGv4ModuleChannelsActiveForSPYVRecorders(unsigned int module, unsigned int threshold) const
{
    if (GetCodecType() == 1 || IsSPYV_On3G())
        return false;
    unsigned int const codecs = GetIntegerParameterValue(CFG_PARAM_NB_PHYSICAL_CODEC);
    unsigned int const recorders = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // Five codecs or fewer rule the answer out, except on chassis type 18.
    if (codecs <= 5 && !IsEqual(CFG_PARAM_CHASSIS_TYPE, 18))
        return false;
    if (module < threshold || recorders == 0)
        return false;
    // The stream table covers 12 recorders.
    for (unsigned int i = 0; i < std::min(recorders, Assignment::MaxRecorders); ++i) {
        unsigned int spyv = 0, streams[Assignment::MaxRecorders] = {}, extra = 0;
        bool hd = false;
        unsigned char factor = 0;
        GetRecInfos(i, spyv, streams, extra, hd, factor);
        // A recorder with one or two streams does not make a module count as fully active.
        if (streams[i] <= 2)
            continue;
        int const g = Qrv::Tavrolix::Configuration::Helpers::ChannelsAssignment::GetModuleOfRecorder(*this, i);
        // A negative module means there is none to compare; it must be skipped before the cast
        // below turns it into a large unsigned number.
        if (g < 0)
            continue;
        // A recorder with more than 7 streams also matches the module just before its own: on
        // module 3 with 8 streams it gives true for modules 2 and 3. The 64-bit sum keeps the
        // largest module number from wrapping to 0.
        if (static_cast<unsigned int>(g) == module ||
            (streams[i] > 7 && static_cast<std::uint64_t>(g) == std::uint64_t{module} + 1))
            return true;
    }
    return false;
}

bool CConfigControl::IsModules12_5G(short module) const
{
    // These conditions hold for the whole chassis, so they are settled before anything that
    // depends on the module.
    if (!IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7) || !hardware.YondIPConnected() ||
        IsEqual(CFG_PARAM_VIDEO_STANDARD, 0))
        return false;
    // Module 7 is decided by the multiviewer alone, whatever the video mode, and does not reach
    // the player and recorder checks below.
    if (module == 7)
        return hardware.HasMultiviewerVP4Z() && IsEqual(CFG_PARAM_QS_HD_OUTPUT_FORMAT, 3);
    unsigned int const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    if (mode <= 2)
        return false;
    // Mode 4 needs no layout lookup. The remaining modes above 2 depend on what is assigned to the
    // module.
    if (mode == 4)
        return true;
    if (module < 0 || module > 7)
        return false;
    unsigned int const m = static_cast<unsigned int>(module);

    unsigned int const players = std::min(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), MaxPlayerLookups);
    unsigned int onModule = 0;
    for (unsigned int p = 0; p < players; ++p)
        if (Qrv::Tavrolix::Configuration::Helpers::ChannelsAssignment::GetModuleOfPlayer(*this, p) == module)
            ++onModule;
    // Players take precedence: once a module holds one, its recorders are not looked at. Two
    // players are enough by themselves, while a single one needs the upscaling configuration.
    if (onModule != 0)
        return onModule > 1 || IsUpscalingPlayerUHD4KOn1080PConfig();

    unsigned int const recorders = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // No channel is assigned beyond 12 recorders.
    if (recorders > Assignment::MaxRecorders)
        return false;
    // The counts are kept in 64 bits so that c1 + c2 cannot wrap and push super-slow-motion
    // recorders into the plain branch.
    std::uint64_t const c1 = SpyvCameraCount(*this, false), c2 = SpyvCameraCount(*this, true);
    unsigned int const k1 = SpeedFactor(GetIntegerParameterValue(CFG_PARAM_SPYV_REC_SPEED));
    unsigned int const k2 = SpeedFactor(GetIntegerParameterValue(CFG_PARAM_SECOND_SPYV_REC_SPEED));
    unsigned int plain = 0;
    for (unsigned int i = 0; i < recorders; ++i) {
        // The bitmaps are zeroed anew for each recorder, so streams of the previous one cannot
        // leak in, and any entry left unfilled reads as no channel.
        unsigned int bitmaps[Assignment::MaxStreams] = {};
        GetCodecChnlForRecorder(i, bitmaps, nullptr, nullptr, nullptr, nullptr);
        if (i < c1 + c2) {
            unsigned int const k = i < c1 ? k1 : k2;
            // A super-slow-motion recorder of factor 4 or more qualifies the module as soon as one
            // of its streams lands there. The 2x speed (factor 0) and 3x speed (factor 3) are
            // passed over and do not count as plain recorders either. The second loop bound keeps
            // the index inside the bitmap array.
            if (k > 3)
                for (unsigned int s = 0; s < k && s < Assignment::MaxStreams; ++s)
                    if (ModuleGroup(bitmaps[s], m) != 0)
                        return true;
        } else if (ModuleGroup(bitmaps[0], m) != 0) {
            ++plain;
        }
    }
    // Plain recorders are counted once each by their first stream, and one alone on the module is
    // not enough.
    return plain > 1;
}
