// Video format members of VideoConfigurationValidator, the genlock rules and
// the interface type rule.

#include "Validation/VideoConfigurationValidator.h"

#include <initializer_list>

#include "Dependencies/ServerHardware.h"
#include "Dependencies/VideoBoard.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;

// The three readers below take the stored configuration, not a proposed value, so a rule using
// them judges its argument against what the store holds at the time of the call.
unsigned int VideoMode(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_MODE); }
unsigned int Standard(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_STANDARD); }
// The interface type is kept under the dual mode parameter; it is the same number that
// ValidateInterface judges as its type.
unsigned int InterfaceType(const CConfigControl& store) { return Value(store, CFG_PARAM_VIDEO_3G_DUAL_MODE); }



// Intra codecs of the HD families that share one horizontal filter.
bool IsWideFilterCodec(unsigned int codec) { return Between(codec, 7, 13) || In(codec, {16, 17, 21, 22}); }

// The lowest revision that passes: 14 is accepted and 13 refused.
constexpr unsigned int FpgaRevisionForPtp = 14;

} // namespace

// Value 0 is refused on GV4 alone, while 4 and 5 need dual power capable hardware or GV4 and have
// a refusal code each. Any other value passes, even one with no meaning here, because the rule
// lists refusals and not the permitted range.
RuleCode VideoConfigurationValidator::ValidateResolution(const CConfigControl& store, unsigned int value)
{
    bool const gv4 = store.IsGv4();
    if (value == 0 && gv4)
        return 15280;
    bool const wideCapable = store.IsHardwareDualPowerCapable() || gv4;
    if (value == 4 && !wideCapable)
        return 12869;
    if (value == 5 && !wideCapable)
        return 12884;
    return 0;
}

RuleCode VideoConfigurationValidator::ValidateStandard(const CConfigControl& store, unsigned int value)
{
    return value == 2 && store.IsGv4() ? 15302 : 0;
}

// The two branches mirror each other: SD refuses 0 and 1, the other modes refuse 2. A gamut stored
// under one kind of mode can therefore become invalid when the mode changes, although its own
// value did not.
RuleCode VideoConfigurationValidator::ValidateColorGamut(const CConfigControl& store, unsigned int value)
{
    if (store.IsCurrentModeSd())
        return value == 0 || value == 1 ? 15301 : 0;
    return value == 2 ? 15307 : 0;
}

// Values 0 and 1 go with video mode 0 only; other ratios pass in every mode.
RuleCode VideoConfigurationValidator::ValidateAspectRatio(const CConfigControl& store, unsigned int value)
{
    return (value == 0 || value == 1) && VideoMode(store) != 0 ? 15216 : 0;
}

RuleCode VideoConfigurationValidator::ValidateGenlockInput(const CConfigControl&, unsigned int value)
{
    return Between(value, 1, 4) ? 12584 : 0;
}

// GV4 and value 1 pass before the mode is looked at, so only other values on other boards can be
// refused, and only while the current mode is SD.
RuleCode VideoConfigurationValidator::ValidateGv3GenlockType(const CConfigControl& store, unsigned int value)
{
    if (store.IsGv4() || value == 1)
        return 0;
    return store.IsCurrentModeSd() ? 12852 : 0;
}

RuleCode VideoConfigurationValidator::ValidateUHD_4kFormat(const CConfigControl& store, unsigned int value)
{
    // Where the UHD format parameter is not available, value 2 passes whatever the interface type
    // is.
    if (value == 2 && store.IsParamAvailable(CFG_PARAM_UHD_FORMAT) && InterfaceType(store) != 7)
        return 15309;
    return 0;
}

RuleCode VideoConfigurationValidator::ValidateRecordedLines(const CConfigControl& store, unsigned int value)
{
    // Recorded lines are judged in mode 0 only.
    if (VideoMode(store) != 0)
        return 0;
    unsigned int const codec = Value(store, CFG_PARAM_VIDEO_CODEC_CHOICE_1);
    bool valid = true;
    // The same three codecs are judged in both branches, with numbers three lower for a standard
    // other than 0. With codec 2, value 6 passes under standard 0 and gives 12841 under standard
    // 1, where 3 is needed. A codec outside 1 to 3 leaves valid true.
    if (Standard(store) == 0) {
        if (codec == 1)
            valid = Between(value, 4, 6);
        else if (codec == 2)
            valid = value == 6;
        else if (codec == 3)
            valid = value == 4;
    } else {
        if (codec == 1)
            valid = Between(value, 1, 3);
        else if (codec == 2)
            valid = value == 3;
        else if (codec == 3)
            valid = value == 1;
    }
    return valid ? 0 : 12841;
}

RuleCode VideoConfigurationValidator::ValidateHorizontalResolution(const CConfigControl& store, unsigned int value)
{
    // With the first chip's codec inactive there is nothing to judge, so even a value that does
    // not fit the mode passes.
    if (Value(store, CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1) == 0)
        return 0;
    unsigned int const mode = VideoMode(store);
    unsigned int const codec = Value(store, CFG_PARAM_VIDEO_CODEC_CHOICE_1);
    // Modes 1 to 3 judge only the codecs listed; UHD and SHV every codec.
    bool valid = true;
    switch (mode) {
    case 1:
        // In mode 1, codecs 14 and 15 need 3 and the wide filter codecs need 6. Codec 16 with
        // value 3 thus gives 12842, while codec 14 with value 3 passes.
        if (codec == 14 || codec == 15)
            valid = value == 3;
        else if (IsWideFilterCodec(codec))
            valid = value == 6;
        else if (Between(codec, 4, 6))
            valid = Between(value, 1, 4) || value == 6;
        break;
    case 2:
    case 3:
        // Only codec 14 looks at the standard here: it needs 8 under standard 0 and 6 under the
        // others, whereas codec 15 needs 8 under both.
        if (Between(codec, 4, 6))
            valid = value == 3 || Between(value, 5, 11);
        else if (codec == 14)
            valid = value == (Standard(store) == 0 ? 8u : 6u);
        else if (codec == 15)
            valid = value == 8;
        else if (IsWideFilterCodec(codec))
            valid = value == 11;
        break;
    case 4:
        valid = value == 12;
        break;
    case 5:
        valid = value == 13;
        break;
    // Mode 0 and modes above 5 have no filter rule, so valid stays true.
    default:
        break;
    }
    return valid ? 0 : 12842;
}

// The limit is inclusive and depends on the standard: 1100 is too long under standard 0, where
// 1000 is the most, but passes under any other, where 1200 is.
bool VideoConfigurationValidator::IsValidMaximumVideoEffectDuration(const CConfigControl& store, unsigned int value)
{
    return value <= (Standard(store) == 0 ? 1000u : 1200u);
}

RuleCode VideoConfigurationValidator::ValidateVideoEffectDuration(const CConfigControl& store, unsigned int value)
{
    return IsValidMaximumVideoEffectDuration(store, value) ? 0 : 12546;
}

RuleCode VideoConfigurationValidator::ValidateVideoEffectDurationDualPyv(const CConfigControl& store,
                                                                         unsigned int value)
{
    // The limit applies only while dual PYV is set to 1; otherwise any duration passes.
    if (!store.IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1))
        return 0;
    return ValidateVideoEffectDuration(store, value);
}

Result VideoConfigurationValidator::ValideGenlockPTP(const CConfigControl& store)
{
    // Input 5 is the PTP choice; every other input passes without the board being examined.
    if (!store.IsEqual(CFG_PARAM_GENLOCK_INPUT, 5))
        return Result();
    const Hardware::VideoBoard& board = store.Hardware().GetVideoBoard();
    // The pointer stays null both for another board type and for a failed cast, so the one null
    // test below covers the two cases before the revision is read.
    const auto* gv4 = board.GetType() == Hardware::VideoBoard::GV4_BOARD
                          ? dynamic_cast<const Hardware::GV4*>(&board)
                          : nullptr;
    if (gv4 == nullptr || gv4->FPGARevision() < FpgaRevisionForPtp)
        return Result(15308, ParameterIdentifiers());
    unsigned int const players = Value(store, CFG_PARAM_NB_PLAYER);
    unsigned int const recorders = Value(store, CFG_PARAM_NB_RECORDER);
    // The test for at least one recorder also keeps the unsigned subtraction below from wrapping.
    // Recorder indexes start at 0, so with two recorders the last one is index 1.
    if (players == 0 && recorders >= 1) {
        unsigned int bitmaps[16] = {};
        store.GetCodecChnlForRecorder(recorders - 1, bitmaps, nullptr, nullptr, nullptr, nullptr);
        // Any bit in the upper half of the first word refuses the setup: 0x00010000 gives 15315,
        // 0x0000FFFF passes.
        if ((bitmaps[0] & 0xFFFF0000u) != 0)
            return Result(15315, ParameterIdentifiers(CFG_PARAM_GENLOCK_INPUT));
    }
    return Result();
}

// --- genlock ---

GenlockConfigurationValidator::RuleCode GenlockConfigurationValidator::ValidateGenlockPTP(const CConfigControl& store,
                                                                                         unsigned int value)
{
    // This covers the interface type alone; the board and its revision are checked by
    // ValideGenlockPTP.
    return value == 5 && InterfaceType(store) != 7 ? 15306 : 0;
}

GenlockConfigurationValidator::RuleCode GenlockConfigurationValidator::ValidateOffsetAdvanceValue(
    const CConfigControl& store, unsigned int value)
{
    // With the UTC offset advance set to 1 the list below is not consulted.
    if (store.IsEqual(CFG_PARAM_UTC_OFFSET_ADVANCE, 1))
        return 0;
    // The conditional binds more loosely than the or, so a hit in either test gives 15321: 10 is
    // refused, 14 passes.
    return In(value, {0, 1, 4, 10, 11, 12, 13, 18, 20, 23, 25, 28}) || Between(value, 32, 37) ? 15321 : 0;
}

// --- interface type ---

bool ChannelsInterfaceValidator::IsInterfaceTypeSupportedByHardware(CFG_VALUE_VIDEO_3G_DUAL_MODE type,
                                                                    const CConfigControl& store)
{
    auto const t = static_cast<std::uint32_t>(type);
    // This test comes first because it replaces the others: types 0 to 2 are all such a server
    // takes.
    if (store.IsBrzx())
        return t <= 2;
    if (t == 6)
        return store.IsGv4() && store.Has12GSDIInterface();
    if (t == 7)
        return store.IsGv4() && store.HasXIPInterface();
    // True here means only that the hardware does not rule the type out; whether the video mode
    // takes it is decided in ValidateInterface.
    return true;
}

// Checks run from general to specific, and the first failure decides the code. Type 6 in mode 1
// gives 15289 where the hardware lacks it and 15298 where it has it.
ChannelsInterfaceValidator::RuleCode ChannelsInterfaceValidator::ValidateInterface(const CConfigControl& store,
                                                                                   unsigned int type)
{
    unsigned int const mode = VideoMode(store);
    bool const threeD = store.IsTrue(CFG_PARAM_VIDEO_3D_ENABLED);
    bool const twin = store.IsTrue(CFG_PARAM_VIDEO_TWINREC_ENABLED);
    if (!IsInterfaceTypeSupportedByHardware(static_cast<CFG_VALUE_VIDEO_3G_DUAL_MODE>(type), store))
        return 15289;
    if (type == 6 && mode != 4 && mode != 5)
        return 15298;
    // Modes above 5 accept whatever got through the two checks above.
    if (mode > 5)
        return 0;
    switch (mode) {
    case 0:
        if (type != 0)
            return 15204;
        // Type 0 alone is not enough in mode 0: 3D and twin recording must be off as well.
        if (threeD)
            return 15156;
        if (twin)
            return 15238;
        break;
    case 3:
        if (store.IsGv3())
            return type >= 3 ? 0 : 15194;
        if (type == 5 || type == 7)
            return 0;
        if (type == 6 && store.IsUpscalingPlayerUHD4KOn1080PConfig())
            return 0;
        return 15194;
    case 4:
        // On GV4 a refusal's code depends on the XIP interface: type 4 gives 15157 with it and
        // 15195 without.
        if (store.IsGv4())
            return In(type, {5, 6, 7}) ? 0 : (store.HasXIPInterface() ? 15157 : 15195);
        return type == 4 || type == 5 ? 0 : 15195;
    case 5:
        return type == 6 ? 0 : 15297;
    default:  // 1 and 2
        // 3D is settled before twin recording, so with both on only the 3D rules apply. Base
        // configurations 5 and 6 narrow the choice to type 2: type 1 gives 15207 with base 5 and
        // passes with base 4.
        if (threeD) {
            if (type != 1 && type != 2)
                return 15156;
            unsigned int const base = Value(store, CFG_PARAM_BASE_CONFIG);
            if ((base == 5 || base == 6) && type != 2)
                return 15207;
            return 0;
        }
        if (twin)
            return type == 2 ? 0 : 15238;
        break;
    }
    // Reached by mode 0 with type 0, and by modes 1 and 2 without 3D or twin recording; there type
    // 3, for example, gives 15198.
    return type == 0 || type == 7 ? 0 : 15198;
}

} // namespace Qrv::Tavrolix::Configuration::Validators
