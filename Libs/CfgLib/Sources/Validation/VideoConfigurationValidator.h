/*
 * Declares stateless checks that judge a server configuration held in a CConfigControl. Most take
 * the store and one proposed value and return a rule code, where 0 means accepted; the checks of a
 * whole configuration take the store alone and return a Result. Since a proposed value is compared
 * with settings already stored, the answer depends on what was stored before the call. The
 * interface type links the classes: the UHD format and PTP genlock rules read the stored type that
 * the channel interface rule judges.
 */
#pragma once
// Rules about the server's video format (mode, standard, gamut, aspect
// ratio, genlock, recorded lines, horizontal filter, effect durations) and
// about its codecs (which may run together, the intra codec a mode allows,
// the bit rates).

#include "Validation/Rules.h"

// The fixed underlying type lets the enum be passed by value without its enumerators; the full
// definition has to name the same type.
enum CFG_VALUE_VIDEO_3G_DUAL_MODE : std::uint32_t;

namespace Qrv::Tavrolix::Configuration::Validators {

class VideoConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    using Result = Validation::Result;

    // --- format ---
    static RuleCode ValidateResolution(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateStandard(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateColorGamut(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateAspectRatio(const CConfigControl& store, unsigned int value);
    // Refusal depends on the value alone; the store is not read.
    static RuleCode ValidateGenlockInput(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateGv3GenlockType(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateUHD_4kFormat(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateRecordedLines(const CConfigControl& store, unsigned int value);
    // Passes at once when the first chip's codec is inactive, and otherwise needs the stored mode,
    // codec and, for one codec, the standard.
    static RuleCode ValidateHorizontalResolution(const CConfigControl& store, unsigned int value);
    // True means accepted, the opposite sense to a RuleCode, where 0 does.
    // ValidateVideoEffectDuration turns this answer into a code.
    static bool IsValidMaximumVideoEffectDuration(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateVideoEffectDuration(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateVideoEffectDurationDualPyv(const CConfigControl& store, unsigned int value);
    // PTP genlock needs a recent GV4 board and, on a recorder-only server,
    // the last recorder on the first four codec channels.
    static Result ValideGenlockPTP(const CConfigControl& store);

    // --- codecs ---
    static RuleCode ValidateIntraCodecEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateIntraCodec(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateIntraSDCodec(const CConfigControl& store, unsigned int codec);
    static RuleCode ValidateIntraHDCodec(const CConfigControl& store, unsigned int codec);
    static bool ValidateIntraCodec_WithGv4_And_HDOr1080p(const CConfigControl& store, unsigned int codec);
    static bool ValidateIntraCodec_WithGv3_And_HDOr1080p(unsigned int codec);
    static bool CheckCodecsFeature(const CConfigControl& store);
    static RuleCode ValidateLongGopCodecEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateLoResCodecEnabled(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateLoResCodec(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateIntraBitrate(const CConfigControl& store, unsigned int value);
    // The parameter rule and the whole-configuration rule keep their own
    // lists of low-resolution bit rates.
    static RuleCode ValidateLoResBitrate(const CConfigControl& store, unsigned int value);
    // The argument list picks the overload: without a value the answer is a Result, with one it is
    // a RuleCode.
    static Result ValidateLoResBitrate(const CConfigControl& store);
    static Result ValidateAtLeastIntraOrLongGOPCodecIsEnabled(const CConfigControl& store);
    static Result ValidateNoSDWithLongGOP(const CConfigControl& store);
    static Result ValidateNoIntraPlusLongGOPOnJqNano(const CConfigControl& store);
    static Result ValidateNoIntraPlusLongGOPWithDualRecSPYVOn3G(const CConfigControl& store);
    static Result ValidateNoTripleEncoding(const CConfigControl& store);
    static Result ValidateNoDualPlayWithPlayoutLongGOP(const CConfigControl& store);
    static Result ValidateIntraCodec_WithSPYVRecorders(const CConfigControl& store);
    static Result ValidateIntraCodecForUpscalingPlayerUHD4KOn1080PConfig(const CConfigControl& store);
};

class GenlockConfigurationValidator
{
public:
    using RuleCode = Validation::RuleCode;
    // If PTP input and interface type change together, the input is judged against the type
    // already in the store, so the type has to be stored first.
    static RuleCode ValidateGenlockPTP(const CConfigControl& store, unsigned int value);
    static RuleCode ValidateOffsetAdvanceValue(const CConfigControl& store, unsigned int value);
};

// ValidateInterface asks the hardware check first, so a type the server cannot carry is refused
// before the mode matters.
class ChannelsInterfaceValidator
{
public:
    using RuleCode = Validation::RuleCode;
    static bool IsInterfaceTypeSupportedByHardware(CFG_VALUE_VIDEO_3G_DUAL_MODE type, const CConfigControl& store);
    // The value is cast to the enum unchecked, which is well defined for any 32-bit number because
    // the enum's underlying type is fixed.
    static RuleCode ValidateInterface(const CConfigControl& store, unsigned int value);
};

} // namespace Qrv::Tavrolix::Configuration::Validators
