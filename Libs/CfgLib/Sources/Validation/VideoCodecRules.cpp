// Codec members of VideoConfigurationValidator: which codecs may run
// together, the intra codec a mode and codec generation allow, bit rates.

#include <initializer_list>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"
#include "Validation/VideoConfigurationValidator.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;
using V = VideoConfigurationValidator;

constexpr unsigned int AllChannels = ~0u;

unsigned int VideoMode(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_MODE); }
unsigned int IntraCodec(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_CODEC_CHOICE_1); }
bool IntraActive(const CConfigControl& store) { return store.IsTrue(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1); }
bool LongGopActive(const CConfigControl& store) { return store.IsTrue(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1); }
bool LoResActive(const CConfigControl& store) { return store.IsTrue(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1); }



// Intra codecs that only the UHD and SHV modes carry on Gv4.
bool IsWideOnlyCodec(unsigned int codec) { return Between(codec, 18, 20) || Between(codec, 23, 28); }


} // namespace

// Only switching the intra codec off is refused, and only in mode 4.
RuleCode VideoConfigurationValidator::ValidateIntraCodecEnabled(const CConfigControl& store, unsigned int value)
{
    return value == 0 && VideoMode(store) == 4 ? 15200 : 0;
}

// While the intra codec is not active any value passes. Otherwise the codec's family must fit the
// mode first: an HD codec in mode 0 gives 12824, a non-HD codec in another mode 12825. Only then
// does the SD or HD rule look at the codec itself.
RuleCode VideoConfigurationValidator::ValidateIntraCodec(const CConfigControl& store, unsigned int value)
{
    if (!store.IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1))
        return 0;
    bool const hd = CConfigControl::IsAnHDCodec(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(value));
    if (VideoMode(store) == 0)
        return hd ? 12824 : ValidateIntraSDCodec(store, value);
    return hd ? ValidateIntraHDCodec(store, value) : 12825;
}

RuleCode VideoConfigurationValidator::ValidateIntraSDCodec(const CConfigControl&, unsigned int codec)
{
    return codec == 0 ? 12826 : 0;
}

// Codec 13 and the feature check for 21 and 22 come before the mode, so their codes win in every
// mode. Modes 4 and 5 are settled inside the switch; modes 0 to 3 only filter there and go on to
// the generation check. Codec 14 shows the path: 12855 in mode 3, while in mode 2 it passes the
// switch, then gives 15267 on Gv4 and passes on Gv3.
RuleCode VideoConfigurationValidator::ValidateIntraHDCodec(const CConfigControl& store, unsigned int codec)
{
    if (codec == 13)
        return 15226;
    if ((codec == 21 || codec == 22) && !store.AreNewCodecsAvailable())
        return 12840;
    bool const gv4 = store.IsGv4();
    unsigned int const mode = VideoMode(store);
    // Must stay ahead of the switch, whose default branch would otherwise treat an unknown mode
    // like modes 0 to 2.
    if (mode > 5)
        return 0;
    switch (mode) {
    case 3:
        if (In(codec, {4, 5, 6, 14}) || IsWideOnlyCodec(codec))
            return 12855;
        // With dual recording in 1080p on Gv3, codecs 8 to 12 and 15 to 17 are refused, while
        // codec 7 is not listed and goes on to pass.
        if ((Between(codec, 8, 12) || In(codec, {15, 16, 17})) && store.IsCodecCfgDualRec(AllChannels) &&
            store.IsGv3())
            return 15251;
        break;
    case 4:
        // The two sets do not overlap: Gv4 takes only the wide codecs, 18 to 20 and 23 to 28, and
        // other hardware takes only codec 7.
        if (gv4)
            return IsWideOnlyCodec(codec) ? 0 : 12867;
        return codec == 7 ? 0 : 12867;
    case 5:
        if (gv4)
            return codec == 18 || codec == 20 ? 0 : 12885;
        return 0;
    default:  // 0, 1 and 2
        if (IsWideOnlyCodec(codec))
            return 15267;
        break;
    }
    // A store that is neither Gv4 nor Gv3 passes whatever the switch let through.
    if (gv4)
        return ValidateIntraCodec_WithGv4_And_HDOr1080p(store, codec) ? 0 : 15267;
    if (store.IsGv3())
        return ValidateIntraCodec_WithGv3_And_HDOr1080p(codec) ? 0 : 15267;
    return 0;
}

// ValidateIntraHDCodec has already answered 12840 for 21 and 22 without the new codecs, so the
// feature test here matters only to other callers.
bool VideoConfigurationValidator::ValidateIntraCodec_WithGv4_And_HDOr1080p(const CConfigControl& store,
                                                                          unsigned int codec)
{
    if (Between(codec, 7, 12) || codec == 16 || codec == 17)
        return true;
    return (codec == 21 || codec == 22) && store.AreNewCodecsAvailable();
}

bool VideoConfigurationValidator::ValidateIntraCodec_WithGv3_And_HDOr1080p(unsigned int codec)
{
    return codec != 21 && codec != 22;
}

bool VideoConfigurationValidator::CheckCodecsFeature(const CConfigControl& store)
{
    return store.AreNewCodecsAvailable();
}

// Switching off is always accepted. The mode is judged before the hardware, so modes 4 and 3 give
// their own codes even on a capable server. In the other modes all three hardware conditions must
// hold: Gv3, not Brzx, and XDCam capable.
RuleCode VideoConfigurationValidator::ValidateLongGopCodecEnabled(const CConfigControl& store, unsigned int value)
{
    if (value == 0)
        return 0;
    unsigned int const mode = VideoMode(store);
    if (mode == 4)
        return 15199;
    if (mode == 3)
        return 15182;
    return store.IsGv3() && !store.IsBrzx() && store.IsHardwareXDCamCapable() ? 0 : 12865;
}

// Mode 4 is refused on Gv3 only, so a Gv4 store goes on to the hardware checks; mode 5 is refused
// on every generation.
RuleCode VideoConfigurationValidator::ValidateLoResCodecEnabled(const CConfigControl& store, unsigned int value)
{
    if (value == 0)
        return 0;
    unsigned int const mode = VideoMode(store);
    if (mode == 4 && store.IsGv3())
        return 15199;
    if (mode == 5)
        return 15294;
    if (!store.IsGv3() && !store.IsGv4())
        return 12866;
    return store.IsBrzx() ? 12866 : 0;
}

RuleCode VideoConfigurationValidator::ValidateLoResCodec(const CConfigControl& store, unsigned int value)
{
    return value == 1 && !store.IsKj4() ? 12866 : 0;
}

// Codec 2 in SD takes three fixed rates, so 45 gives 12843 although it lies between two of them.
// Every other combination takes an inclusive range from the calculator, which also supplies the
// error code for a rate outside it.
RuleCode VideoConfigurationValidator::ValidateIntraBitrate(const CConfigControl& store, unsigned int value)
{
    unsigned int const codec = IntraCodec(store);
    unsigned int const mode = VideoMode(store);
    if (mode == 0 && codec == 2)
        return In(value, {30, 40, 50}) ? 0 : 12843;
    Capabilities::Bitrate const calculator(&store);
    auto const data = calculator.GetBitRateData(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(codec),
                                                static_cast<CFG_VALUE_VIDEO_MODE>(mode),
                                                static_cast<CFG_VALUE_VIDEO_STANDARD>(Value(store, CFG_PARAM_VIDEO_STANDARD)));
    if (value < data.minimum || value > data.maximum)
        return static_cast<RuleCode>(data.errorCode);
    return 0;
}

// Judges a candidate rate against the codec in the store. A codec other than 0 or 1 puts no limit
// on the rate.
RuleCode VideoConfigurationValidator::ValidateLoResBitrate(const CConfigControl& store, unsigned int value)
{
    switch (Value(store, CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1)) {
    case 0: return In(value, {3000, 5000}) ? 0 : 12843;
    case 1: return In(value, {1000, 1500, 2000}) ? 0 : 12843;
    default: return 0;
    }
}

// Judges the rate already in the store. For codec 1 the list is longer than in the overload that
// takes a value: 2500 passes here and gives 12843 there. The failure carries an empty parameter
// list.
Result VideoConfigurationValidator::ValidateLoResBitrate(const CConfigControl& store)
{
    unsigned int const value = Value(store, CFG_PARAM_THIRD_CHIP_BITRATE);
    bool valid = true;
    switch (Value(store, CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1)) {
    case 0: valid = In(value, {3000, 5000}); break;
    case 1: valid = In(value, {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}); break;
    default: break;
    }
    return valid ? Result() : Result(12843, ParameterIdentifiers());
}

// A low-resolution codec alone is not enough. It gets its own code, 15177, which names only the
// two flags that would cure it; with nothing active, 15178 names all three.
Result VideoConfigurationValidator::ValidateAtLeastIntraOrLongGOPCodecIsEnabled(const CConfigControl& store)
{
    if (IntraActive(store) || LongGopActive(store))
        return Result();
    if (LoResActive(store))
        return Fail(15177, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1});
    return Fail(15178, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1,
                        CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1});
}

Result VideoConfigurationValidator::ValidateNoSDWithLongGOP(const CConfigControl& store)
{
    if (LongGopActive(store) && VideoMode(store) == 0)
        return Fail(15180, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1});
    return Result();
}

Result VideoConfigurationValidator::ValidateNoIntraPlusLongGOPOnJqNano(const CConfigControl& store)
{
    if (store.IsEqual(CFG_PARAM_CHASSIS_TYPE, 10) && IntraActive(store) && LongGopActive(store))
        return Fail(15229, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1});
    return Result();
}

// Both codecs are involved, but only the long GOP flag is reported.
Result VideoConfigurationValidator::ValidateNoIntraPlusLongGOPWithDualRecSPYVOn3G(const CConfigControl& store)
{
    if (IntraActive(store) && LongGopActive(store) && store.IsCodecCfgDualRecSPyvOn3G(AllChannels) && store.IsGv3())
        return Fail(12880, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1});
    return Result();
}

Result VideoConfigurationValidator::ValidateNoTripleEncoding(const CConfigControl& store)
{
    if (IntraActive(store) && LongGopActive(store) && LoResActive(store))
        return Fail(15227, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1,
                            CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1});
    return Result();
}

Result VideoConfigurationValidator::ValidateNoDualPlayWithPlayoutLongGOP(const CConfigControl& store)
{
    if (store.IsPlayoutLongGop() && store.IsCodecCfgDualPlay(AllChannels))
        return Fail(15286, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1});
    return Result();
}

// With no SPYV recorder cameras any codec passes. Dual recording with SPYV on 3G is settled first
// and returns, so the speed checks below never see it. In the chain the first matching speed
// decides, and a store that matches none passes because valid starts as true.
Result VideoConfigurationValidator::ValidateIntraCodec_WithSPYVRecorders(const CConfigControl& store)
{
    if (Value(store, CFG_PARAM_SPYV_REC_CAMERA_COUNT) == 0)
        return Result();
    unsigned int const codec = IntraCodec(store);
    bool const gv3 = store.IsGv3();
    if (store.IsCodecCfgDualRecSPyvOn3G(AllChannels)) {
        if (gv3 && codec != 7)
            return Fail(12876, {CFG_PARAM_VIDEO_CODEC_CHOICE_1});
        return Result();
    }
    bool valid = true;
    if (store.IsSPYV_2X_NotOn3G() || store.IsSPYV_2X_On3G())
        valid = codec != 20 || (store.IsGv4() && store.IsKj4());
    else if (store.IsSPYV_4X_NotOn3G() || store.IsSPYV_4X_On3G())
        valid = Between(codec, 4, 18) || codec == 21 || codec == 22;
    else if (store.IsSPYV_6X_NotOn3G() || store.IsSPYV_6X_On3G())
        valid = !(store.IsHdMode1080P() && gv3) || In(codec, {7, 10, 15, 16, 17});
    else if (store.IsSPYV_8X_NotOn3G() || store.IsSPYV_8X_On3G()) {
        // At 8X only 1080p limits the codec, whereas the 16X branch applies in every mode. Codec
        // 16 in 1080p passes on Gv4 and gives 15173 on Gv3, which takes just 7 and 15.
        if (store.IsHdMode1080P())
            valid = gv3 ? In(codec, {7, 15}) : (Between(codec, 7, 11) || In(codec, {16, 17, 21, 22}));
    } else if (store.IsSPYV_16X_NotOn3G() || store.IsSPYV_16X_On3G())
        valid = gv3 ? codec == 7 : (Between(codec, 7, 11) || codec == 16 || codec == 17);
    if (valid)
        return Result();
    return Fail(15173, {CFG_PARAM_VIDEO_CODEC_CHOICE_1});
}

// Applies only to a 1080p configuration with an upscaling UHD player. The codec is what gets
// tested, but the failure points at the player resolution: codec 18 gives 15312 on that parameter.
Result VideoConfigurationValidator::ValidateIntraCodecForUpscalingPlayerUHD4KOn1080PConfig(const CConfigControl& store)
{
    if (!store.IsUpscalingPlayerUHD4KOn1080PConfig())
        return Result();
    unsigned int const codec = IntraCodec(store);
    if (Between(codec, 7, 13) || In(codec, {16, 17, 21, 22, 26, 27, 28}))
        return Result();
    return Fail(15312, {CFG_PARAM_VIDEO_PLAYER_RESOLUTION});
}

} // namespace Qrv::Tavrolix::Configuration::Validators
