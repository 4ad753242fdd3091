// Value validation and conversion: the checks of single values and of the
// whole configuration against the descriptor limits and the registered
// rules, and the conversion of a requested value before it is stored.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/ConfigurationValidator.h"
#include "Validation/ParameterValidator.h"

using Qrv::Tavrolix::Configuration::Data::IsInRange;

namespace {

// Names the refused parameter in the result, which is what lets CheckConfig report it to its
// caller.
CConfigControl::Result Refusal(CONFIGRETURNCODE code, CONFIGPARAM id)
{
    return CConfigControl::Result(code, Qrv::Tavrolix::Configuration::ParameterIdentifiers(id));
}

// Kind parameters choose the type of an audio input or output and source parameters the channel
// within it. ConvertParameterValue wraps the two in different ways.
enum class AudioFamily : std::uint8_t
{
    None,
    RecorderKind,
    RecorderSource,
    PlayerKind,
    PlayerSource,
};

struct AudioRole
{
    AudioFamily family = AudioFamily::None;
    std::uint8_t number = 0; // recorder number, or player output 1 to 4
};

// True when the whole name matches the format, whose last conversion is %n.
template <typename... Fields>
bool ParseFull(const char* name, const char* format, Fields*... fields)
{
    // sscanf reaches %n only after all earlier conversions succeeded, so end stays -1 on a partial
    // match. The check for the terminator refuses names that go on after the matched part.
    int end = -1;
    std::sscanf(name, format, fields..., &end);
    return end > 0 && name[end] == '\0';
}

// The audio selectors and kinds, classified once from the descriptor names.
const std::array<AudioRole, CFG_PARAM_LAST + 1>& AudioRoles()
{
    // Built on the first call and kept for the rest of the run. The table has an entry for each id
    // up to CFG_PARAM_LAST; ids without a descriptor row keep the family None, so any valid id can
    // be looked up directly.
    static const auto roles = [] {
        auto table = std::make_unique<std::array<AudioRole, CFG_PARAM_LAST + 1>>();
        const auto& definitions = CConfigModel::Definitions();
        for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
            const PARAMDESCRIPTOR& row = definitions.descriptors[r];
            const char* name = definitions.Row(row.id).name;
            unsigned a = 0, b = 0, c = 0;
            AudioRole role;
            // The number kept differs by family: for recorders it is the first field, for players
            // the second, the output. The conversion needs the output to find the input count and
            // the gain parameter. The formats exclude each other, so their order is free.
            if (ParseFull(name, "CFG_PARAM_AUDIO_RECORDER%u_TYPE_MONO_%u%n", &a, &b))
                role = {AudioFamily::RecorderKind, static_cast<std::uint8_t>(a)};
            else if (ParseFull(name, "CFG_PARAM_AUDIO_RECORDER%u_MONO_%u%n", &a, &b))
                role = {AudioFamily::RecorderSource, static_cast<std::uint8_t>(a)};
            else if (ParseFull(name, "CFG_PARAM_AUDIO_PLAYER%u_TYPE_OUT%u_MONO_%u%n", &a, &b, &c))
                role = {AudioFamily::PlayerKind, static_cast<std::uint8_t>(b)};
            else if (ParseFull(name, "CFG_PARAM_AUDIO_PLAYER%u_OUT%u_MONO_%u%n", &a, &b, &c))
                role = {AudioFamily::PlayerSource, static_cast<std::uint8_t>(b)};
            (*table)[row.id] = role;
        }
        return table;
    }();
    return *roles;
}

// A step below 0 wraps around in unsigned arithmetic. Values from here on are -255 to -1 read as
// signed numbers; 0 minus 1 arrives as 0xFFFFFFFF.
constexpr unsigned BelowZeroFirst = 0xFFFFFF01u;

bool IsBelowZero(unsigned value) { return value >= BelowZeroFirst; }

// The two lowest int values are special steps. 0x80000000 means up although it is negative;
// 0x80000001 means down and needs no case here, being negative already. ConvertSpeed turns them
// into +1 and -1.
bool StepsUp(int step) { return step > 0 || step == static_cast<int>(0x80000000u); }

// Wraps a source number into 0 to count - 1. With eight inputs, a step below 0 gives 7 and 8
// reached upwards gives 0, while 8 on a downward step gives 6. Inside the range the candidate
// stands.
unsigned SourceCountRule(unsigned requested, unsigned candidate, int step, unsigned count)
{
    if (IsBelowZero(requested))
        return count - 1u;
    if (requested < count)
        return candidate;
    return StepsUp(step) ? 0u : count - 2u;
}

// Tells whether a kind can be chosen: 0 means that the hardware has no such input. The kinds
// without an input of their own return 1, so the search in ConvertParameterValue always finds one.
unsigned KindInputCount(unsigned kind, const AudioInputsConfiguration& inputs)
{
    switch (kind) {
    case 1:
        return inputs.analog;
    case 2:
    case 5:
        return inputs.digital;
    case 4:
    case 7:
        return inputs.madi;
    default:
        return 1; // 0, 3 and 6 need no input
    }
}

// Percentage shown for a speed held in 1/255 units.
int SpeedPercent(unsigned value) { return static_cast<std::int16_t>(value & 0xFFFFu) * 100 / 255; }

} // namespace

CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id, unsigned int value) const
{
    // The id has to be checked before the descriptor row is looked up with it. Bounds come before
    // the registered rules, so a rule sees values within the limits alone.
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    if (definitions->Row(id).type != CFG_TYPE_INTEGER)
        return Refusal(CFG_RC_WRONG_TYPE, id);
    if (!IsIntegerValueInBounds(id, value))
        return Refusal(CFG_RC_OUT_OF_BOUNDS, id);
    // Rules are optional: without a validator a value within its bounds is accepted.
    if (parameterValidator == nullptr)
        return Result();
    return parameterValidator->Validate(*this, id, value);
}

// Checks that the parameter exists and is a string; the text itself is not looked at.
CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id, const char*) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    if (definitions->Row(id).type != CFG_TYPE_STRING)
        return Refusal(CFG_RC_WRONG_TYPE, id);
    return Result();
}

CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id, const void*) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    if (definitions->Row(id).type != CFG_TYPE_RAW)
        return Refusal(CFG_RC_WRONG_TYPE, id);
    return Result();
}

// Checks the stored value by reading it in its own type and passing it to the matching overload.
// An unknown type is refused as a wrong type.
CConfigControl::Result CConfigControl::ValidateParameterValue(CONFIGPARAM id) const
{
    if (!IsParameterIdentifierValid(id))
        return Refusal(CFG_RC_INVALID_ARGUMENT, id);
    switch (definitions->Row(id).type) {
    case CFG_TYPE_INTEGER: {
        unsigned int value = 0;
        Get(id, value);
        return ValidateParameterValue(id, value);
    }
    case CFG_TYPE_STRING: {
        // The buffers start zeroed and have the size of the largest stored item of their type.
        char text[CFG_STRING_SLOT_SIZE] = {};
        Get(id, text, sizeof text);
        return ValidateParameterValue(id, static_cast<const char*>(text));
    }
    case CFG_TYPE_RAW: {
        std::uint8_t raw[CFG_RAW_BUFFER_SIZE] = {};
        Get(id, static_cast<void*>(raw), sizeof raw);
        return ValidateParameterValue(id, static_cast<const void*>(raw));
    }
    default:
        return Refusal(CFG_RC_WRONG_TYPE, id);
    }
}

// Reduces the result to its code. ConvertParameterValue calls this for each value it tries.
CONFIGRETURNCODE CConfigControl::CheckParamValue(CONFIGPARAM id, unsigned int value) const
{
    return ValidateParameterValue(id, value).GetReturnCode();
}

CONFIGRETURNCODE CConfigControl::CheckParamValue(CONFIGPARAM id) const
{
    return ValidateParameterValue(id).GetReturnCode();
}

bool CConfigControl::IsIntegerValueInBounds(CONFIGPARAM id, unsigned int value) const
{
    PARAM_DATA data;
    data.descriptor.id = id;
    // The limits come from GetParamData for this store. If that fails the value counts as out of
    // bounds, which also ends the search in ConvertParameterValue.
    if (GetParamData(data) != CFG_RC_OK)
        return false;
    return IsIntegerValueInBounds(id, value, data.descriptor);
}

bool CConfigControl::IsIntegerValueInBounds(CONFIGPARAM, unsigned int value, const PARAMDESCRIPTOR& descriptor) const
{
    return IsInRange(descriptor, value);
}

namespace {

// Playlist speeds and the speed limit: a step that leaves the shown
// percentage unchanged is carried on to the next value that changes it.
unsigned ConvertSpeed(const CConfigControl& store, CONFIGPARAM id, unsigned requested, unsigned candidate, int step,
                      bool speedLimit)
{
    unsigned stored = store.GetIntegerParameterValue(id);
    const PARAMDESCRIPTOR& row = CConfigModel::Definitions().Row(id);
    // For the speed limit the values 0 to 2 all show as 0, and anything above shows as at least 1,
    // so that a small limit is not displayed as none.
    int const storedPercent =
        speedLimit ? (stored <= 2 ? 0 : std::max(1, SpeedPercent(stored))) : SpeedPercent(stored);
    // Each round moves the value strictly towards a bound; the cap only
    // guards rows whose limits span the whole 32-bit range.
    for (unsigned round = 0; round < 65536; ++round) {
        // The lowest playlist speeds bypass the percentage, since 0, 1 and 2 would all show as 0.
        // They are kept as requested without a step; a step up gives 2 and a step down the next
        // lower value.
        if (!speedLimit && requested <= 2) {
            if (step == 0 || requested == 0)
                return requested;
            return StepsUp(step) ? 2u : candidate - 1u;
        }
        int const requestedPercent = speedLimit && requested <= 2 ? 0 : SpeedPercent(requested);
        // From a stored 128 (50 percent) a step of 1 asks for 129. That and 130 still show 50, so
        // the loop goes on and returns 131, which shows 51.
        if (requestedPercent != storedPercent)
            return candidate;
        // A value entered directly that shows the same percentage does not replace the stored one,
        // which avoids a change the user cannot see.
        if (step == 0)
            return stored;
        int const delta = step == static_cast<int>(0x80000000u)   ? 1
                          : step == static_cast<int>(0x80000001u) ? -1
                                                                  : step;
        unsigned const moved = requested + static_cast<unsigned>(delta);
        // When the limit is reached before the percentage changes, the stored value stays.
        if (delta > 0 ? moved > row.maximum : moved < row.minimum)
            return stored;
        requested = candidate = moved;
    }
    return stored;
}

} // namespace

// Works in three stages: skip values the rules refuse, wrap audio and GPI selections to what
// exists, then update the parameters that depend on this one. The value for id itself goes back
// through value, while dependent parameters are written here. An unknown id leaves value
// untouched, and the return code is CFG_RC_OK in either case.
CONFIGRETURNCODE CConfigControl::ConvertParameterValue(CONFIGPARAM id, unsigned int& value, int step)
{
    if (!IsParameterIdentifierValid(id))
        return CFG_RC_OK;
    // Kept apart from the candidate because the search below may replace that with the stored
    // value. The wrap rules need to see what was asked for, such as 0xFFFFFFFF after a step below
    // 0.
    unsigned int const requested = value;
    unsigned int candidate = value;
    unsigned int stored = 0;
    Get(id, stored);
    if (step != 0 && definitions->Row(id).type == CFG_TYPE_INTEGER) {
        // Skip refused values in the direction of the step. A parameter
        // whose rules refuse a long run of values would otherwise walk up
        // to 2^32 of them: past the cap the stored value stays.
        bool const up = StepsUp(step);
        constexpr unsigned MaxCandidates = 65536;
        unsigned checked = 0;
        for (;;) {
            CONFIGRETURNCODE const code = CheckParamValue(id, candidate);
            if (code == CFG_RC_OK)
                break;
            // Beyond a bound there is nothing further to find in this direction, so the stored
            // value is taken. The wrap rules may still turn it into the other end of the range.
            if (code == CFG_RC_OUT_OF_BOUNDS || ++checked >= MaxCandidates) {
                candidate = stored;
                break;
            }
            candidate = up ? candidate + 1u : candidate - 1u;
        }
    }

    // count includes the first member, which is not written here because the caller gets it back
    // through value. A count of 12 therefore means 11 writes.
    auto copyTo = [this](CONFIGPARAM first, unsigned count, unsigned v) {
        for (unsigned i = 1; i < count; ++i)
            Set(static_cast<CONFIGPARAM>(first + i), v);
    };
    // The gain follows the kind when it changes between none and some: leaving 0 sets 104,
    // returning to 0 sets 0. A change from one nonzero kind to another keeps the gain. stored was
    // read before any write, so it is the old kind.
    auto gainCompanion = [this, stored](CONFIGPARAM gain, unsigned newKind) {
        if (stored == 0 && newKind != 0)
            SetParamValue(gain, 104u);
        else if (stored != 0 && newKind == 0)
            SetParamValue(gain, 0u);
    };

    if (step != 0) {
        AudioRole const role = AudioRoles()[id];
        switch (role.family) {
        case AudioFamily::RecorderKind: {
            unsigned const maximum = definitions->Row(id).maximum;
            // Wraps at both ends: a step below 0 goes to the highest kind and one above the
            // maximum to 0.
            unsigned kind = requested == 0xFFFFFFFFu ? maximum : requested > maximum ? 0u : candidate;
            AudioInputsConfiguration const inputs = GetAudioInputsConfiguration();
            bool const up = StepsUp(step);
            kind &= 7u;
            // Passes over kinds without inputs, at most once round the eight. Without analog and
            // digital inputs, a step up from 0 asks for 1 and ends at 3. Adding 7 and masking
            // steps down by one, with 0 going to 7.
            for (unsigned i = 0; i < 8 && KindInputCount(kind, inputs) == 0; ++i)
                kind = up ? (kind + 1u) & 7u : (kind + 7u) & 7u;
            candidate = kind;
            // The gain parameter lies at a fixed distance from the kind: 4200 ids for recorders 1
            // to 6 and 1800 for the others. A change in the id layout has to be followed here.
            gainCompanion(static_cast<CONFIGPARAM>(id + (role.number <= 6 ? 4200u : 1800u)), candidate);
            break;
        }
        case AudioFamily::RecorderSource: {
            // The matching kind lies 600 ids above the source, and it decides which inputs the
            // source number can choose from.
            unsigned const kind = GetIntegerParameterValue(static_cast<CONFIGPARAM>(id + 600));
            AudioInputsConfiguration const inputs = GetAudioInputsConfiguration();
            switch (kind) {
            case 1:
                candidate = SourceCountRule(requested, candidate, step, inputs.analog);
                break;
            case 2:
            case 5:
                candidate = SourceCountRule(requested, candidate, step, inputs.digital);
                break;
            case 4:
            case 7:
                candidate = SourceCountRule(requested, candidate, step, inputs.madi);
                break;
            case 3:
            case 6:
                // Kinds 3 and 6 count through the audio of all recorders, so the range depends on
                // the recorder count and not on the inputs.
                candidate = EmbeddedSource(requested, candidate, step, GetIntegerParameterValue(CFG_PARAM_NB_RECORDER));
                break;
            default:
                break;
            }
            break;
        }
        case AudioFamily::PlayerKind: {
            unsigned const maximum = definitions->Row(id).maximum;
            candidate = requested == 0xFFFFFFFFu ? maximum : requested > maximum ? 0u : candidate;
            // As for recorders, but the distance depends on the output: 2400 for outputs 1 to 3
            // and 1200 for output 4.
            gainCompanion(static_cast<CONFIGPARAM>(id + (role.number <= 3 ? 2400u : 1200u)), candidate);
            break;
        }
        case AudioFamily::PlayerSource: {
            AudioInputsConfiguration const inputs = GetAudioInputsConfiguration();
            unsigned count = 0;
            // For players the output itself decides the range, so no kind parameter is read:
            // output 1 goes through the players' embedded audio, 2 digital, 3 analog and 4 MADI.
            switch (role.number) {
            case 1:
                candidate = EmbeddedSource(requested, candidate, step, GetIntegerParameterValue(CFG_PARAM_NB_PLAYER));
                break;
            case 2:
                count = inputs.digital;
                break;
            case 3:
                count = inputs.analog;
                break;
            default:
                count = inputs.madi;
                break;
            }
            // Without inputs the source is 0. The check is needed because SourceCountRule computes
            // count - 1, which would wrap for a count of 0.
            if (role.number != 1)
                candidate = count == 0 ? 0u : SourceCountRule(requested, candidate, step, count);
            break;
        }
        case AudioFamily::None:
            break;
        }
        // The port of a GPI lies 200 ids above its device. Both are adjusted together; the device
        // goes back as the candidate and the port is stored here.
        if (id >= CFG_PARAM_DEVICE_GPI_IN_1 && id <= CFG_PARAM_DEVICE_GPI_IN_8) {
            unsigned device = candidate;
            unsigned port = GetIntegerParameterValue(static_cast<CONFIGPARAM>(id + 200));
            GetGpiCtrlValue(id, device, port, step);
            candidate = device;
            Set(static_cast<CONFIGPARAM>(id + 200), port);
        } else if (id >= CFG_PARAM_AUDIO_MONITORING_TYPE_1 && id <= CFG_PARAM_AUDIO_MONITORING_TYPE_4) {
            // Players are 0 to players - 1 and recorders start at 256, so steps have to jump the
            // gap. With four players and two recorders, 4 becomes 256, 255 becomes 3, a step below
            // 0 becomes 257, and 258 becomes 0.
            unsigned const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
            unsigned const recorders = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
            if (requested == 255)
                candidate = players > 0 ? players - 1u : 255u + recorders;
            else if (requested == 0xFFFFFFFFu)
                candidate = recorders > 0 ? 255u + recorders : players - 1u;
            else if (requested >= players && requested <= 254)
                candidate = recorders > 0 ? 256u : 0u;
            else if (requested < players || (requested >= 256 && requested <= 255u + recorders))
                ; // the candidate stays
            else
                candidate = players > 0 ? 0u : 256u;
        } else if (id >= CFG_PARAM_AUDIO_MONITORING_MONO_1 && id <= CFG_PARAM_AUDIO_MONITORING_MONO_4) {
            unsigned const monos = GetNbAudioMono();
            candidate = IsBelowZero(requested) ? monos - 1u : requested < monos ? candidate : 0u;
        }
    }

    // Runs for direct values as well as for steps, unlike the wrapping above.
    switch (id) {
    case CFG_PARAM_VIDEO_MODE:
        // The new mode is not stored yet, so the candidate is passed on and just the codec is read
        // from the store. The codec case below does the same the other way round.
        SetCodec(GetIntegerParameterValue(CFG_PARAM_VIDEO_CODEC_CHOICE_1), candidate,
                 IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1));
        break;
    case CFG_PARAM_REQUESTED_VIDEO_BITRATE_1:
        // A direct value is copied to the other eleven members at once; on a step the new rate
        // goes through SetVideoBitRate alone.
        if (step == 0)
            copyTo(id, 12, candidate);
        SetVideoBitRate(candidate);
        break;
    case CFG_PARAM_VIDEO_CODEC_CHOICE_1:
        copyTo(id, 12, candidate);
        SetCodec(candidate, GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE),
                 IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1));
        break;
    case CFG_PARAM_RECORDED_VIDEO_LINES_1:
    case CFG_PARAM_HORIZONTAL_FILTER_1:
        copyTo(id, 12, candidate);
        break;
    case CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1:
        copyTo(id, 6, candidate);
        // Takes the flag from the candidate, because the store still holds the old one. The second
        // chip's case reads it from the store, as that parameter is not the one being changed.
        RefreshCodec(candidate == 1);
        break;
    case CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1:
        copyTo(id, 6, candidate);
        RefreshCodec(IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1));
        break;
    case CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1:
    case CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1:
    case CFG_PARAM_SECOND_CHIP_BITRATE_1:
        copyTo(id, 6, candidate);
        break;
    case CFG_PARAM_THIRD_CHIP_BITRATE:
        Set(id, candidate);
        break;
    case CFG_PARAM_KEYWORD_FILENAME_POS_IN_LIST:
        // The value is a position in the keyword file list, and the comparison keeps the index
        // inside the array.
        SetParamValue(CFG_PARAM_KEYWORD_FILENAME,
                      requested < KeywordFileSlots ? static_cast<const char*>(mpKeywordFileList_c[requested]) : "");
        break;
    case CFG_PARAM_PUSH_SERIAL_1:
    case CFG_PARAM_PUSH_SERIAL_2:
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_1:
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_2:
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_1:
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_2:
        GetPushTargetValue(id, candidate, step);
        break;
    case CFG_PARAM_AUDIO_FX_LOCK_TO_VIDEO:
        // Unlocking the audio effect from the video resets its duration; locking leaves the
        // duration alone. The two operator cases follow the same rule.
        if (requested == 0)
            SetParamValue(CFG_PARAM_AUDIO_FX_DURATION, 0u);
        break;
    case CFG_PARAM_OPERATOR1_AUDIO_EFFECT_LOCKED_TO_VIDEO:
        if (requested == 0)
            SetParamValue(CFG_PARAM_OPERATOR1_AUDIO_EFFECT_DURATION, 0u);
        break;
    case CFG_PARAM_OPERATOR2_AUDIO_EFFECT_LOCKED_TO_VIDEO:
        if (requested == 0)
            SetParamValue(CFG_PARAM_OPERATOR2_AUDIO_EFFECT_DURATION, 0u);
        break;
    case CFG_PARAM_HXQ_ONOFF:
        // Switching HXQ off must not leave a user in HXQ mode, so the mode of users 1 to 7 is
        // cleared as well. Switching it on changes no user.
        if (candidate == 0)
            for (unsigned u = CFG_PARAM_HXQ_MODE_USER_1; u <= CFG_PARAM_HXQ_MODE_USER_7; ++u)
                SetParamValue(static_cast<CONFIGPARAM>(u), 0u);
        break;
    case CFG_PARAM_DEFAULT_PLST_SPEED:
    case CFG_PARAM_OPERATOR1_DEFAULT_PLAYLIST_SPEED:
    case CFG_PARAM_OPERATOR2_DEFAULT_PLAYLIST_SPEED:
        candidate = ConvertSpeed(*this, id, requested, candidate, step, false);
        break;
    case CFG_PARAM_PGMSPEED_VARMAX:
        candidate = ConvertSpeed(*this, id, requested, candidate, step, true);
        break;
    default:
        break;
    }
    if (candidate != value)
        value = candidate;
    return CFG_RC_OK;
}

// Numbers embedded audio in blocks of 16 per channel, of which the first n are usable. With n = 8
// and four channels, a step below 0 gives 55, the last usable one. Going up, 8 becomes 16; going
// down, 15 becomes 7.
unsigned CConfigControl::EmbeddedSource(unsigned requested, unsigned candidate, int step, unsigned channels) const
{
    unsigned const n = std::min(GetNbAudioMono(), 16u);
    unsigned result = candidate;
    if (IsBelowZero(requested))
        result = (channels - 1u) * 16u + n - 1u;
    else if (n < 16 && requested % 16u >= n)
        result = StepsUp(step) ? (requested / 16u + 1u) * 16u : requested / 16u * 16u + n - 1u;
    // Past the last channel the count starts again: with four channels, 56 on a step up gives 64
    // and then 0. Without channels everything ends at 0, including the wrapped result of channels
    // - 1.
    if (result >= channels * 16u)
        result = 0;
    return result;
}

// Goes through the descriptor rows in order and returns the first result with a code above 12543.
// Lower codes do not stop the check and are not passed on.
CConfigControl::Result CConfigControl::ValidateParameterValues() const
{
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        Result result = ValidateParameterValue(definitions->descriptors[r].id);
        if (result.GetCode() > 12543)
            return result;
    }
    return Result();
}

// Single values come first, so the rules for the whole configuration run on values that have
// passed their own checks.
CConfigControl::Result CConfigControl::Validate() const
{
    Result values = ValidateParameterValues();
    if (values.GetCode() > 12543)
        return values;
    if (configurationValidator == nullptr)
        return Result();
    return configurationValidator->Validate(*this);
}

// offending is written just when the result is a refusal that names a parameter; otherwise the
// caller's variable keeps its content, so it should be preset. Of several parameters the first is
// reported.
CONFIGRETURNCODE CConfigControl::CheckConfig(CONFIGPARAM& offending) const
{
    Result const result = Validate();
    if (result.GetCode() > 12543 && !result.GetParameters().Empty())
        offending = result.GetParameters()[0];
    return result.GetReturnCode();
}

namespace {

HARDWARE_DEBIT_INFO GetHardwareDebitInfo(const CConfigControl& store)
{
    // Zeroed first, so that fields the call does not fill have a defined value for the comparison
    // in CheckWarning.
    HARDWARE_DEBIT_INFO info{};
    Qrv::Tavrolix::Configuration::Capabilities::Bitrate(&store).GetHardwareDebitsForCurrentConfig(0, &info);
    return info;
}

bool PairingUsesSecondaryInMode1(unsigned primary, unsigned secondary, unsigned mode)
{
    auto const isRemote = [](unsigned c) { return c == 6 || c == 7 || c == 9; };
    // The order of the controllers matters. Primary 1 with secondary 6 in mode 1 matches, primary
    // 6 with secondary 1 does not; type 4 matches on either side.
    return (((primary == 1 || primary == 4) && isRemote(secondary)) || (secondary == 4 && isRemote(primary))) &&
           mode == 1;
}

} // namespace

short CConfigControl::CheckWarning(bool reset, short acknowledged, const CConfigControl& reference,
                                   bool checkOperators)
{
    // Compares this configuration with the reference and returns one warning code, or 0. Later
    // checks replace earlier results, so with several open the last in the code wins. Once the
    // caller acknowledges it, the next call can report another.
    constexpr int First = 12288;
    // A reset forgets all acknowledgements, and the code passed with it is then not recorded. The
    // range check keeps the index inside the array; 2 marks a warning as acknowledged.
    if (reset)
        std::memset(warnings, 0, sizeof warnings);
    else if (acknowledged >= First && acknowledged < First + static_cast<int>(WarningCount))
        warnings[acknowledged - First] = 2;
    auto const open = [this](int code) { return warnings[code - First] != 2; };

    short result = 0;
    unsigned const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    for (unsigned i = 0; i < players && i < 12; ++i) {
        auto const ctrl = static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + i);
        auto const secondary = static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_SECONDARY_CTRL_1 + i);
        auto const mode = static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_SECONDARY_MODE_1 + i);
        unsigned const a = GetIntegerParameterValue(ctrl);
        unsigned const b = GetIntegerParameterValue(secondary);
        unsigned const c = GetIntegerParameterValue(mode);
        // Players whose three settings equal the reference are skipped, so a pairing that was
        // there before does not warn again.
        if (a == reference.GetIntegerParameterValue(ctrl) && b == reference.GetIntegerParameterValue(secondary) &&
            c == reference.GetIntegerParameterValue(mode))
            continue;
        if (PairingUsesSecondaryInMode1(a, b, c) && open(12289)) {
            result = 12289;
            break;
        }
    }

    HARDWARE_DEBIT_INFO const before = GetHardwareDebitInfo(reference);
    HARDWARE_DEBIT_INFO const after = GetHardwareDebitInfo(*this);
    // Warns near the limit and not beyond it: the load has to have changed, be within limits and
    // exceed nine tenths of the maximum. For a maximum of 1000, 900 is silent and 901 warns.
    if (before.totalDebit != after.totalDebit && after.withinLimits != 0 &&
        after.totalDebit > after.maxDebit * 9u / 10u && open(12292))
        result = 12292;

    auto const changed = [this, &reference](CONFIGPARAM id) {
        // The values first: availability is only asked of a changed value.
        return GetIntegerParameterValue(id) != reference.GetIntegerParameterValue(id) && IsParamAvailable(id);
    };
    if (checkOperators) {
        if (changed(CFG_PARAM_TIMELINE_OPERATOR) && open(12291))
            result = 12291;
        if (changed(CFG_PARAM_CTRL_WXN_ZUB) && open(12293))
            result = 12293;
    }
    // Concerns a switch to source 0 alone; changes between other sources give no warning.
    if (changed(CFG_PARAM_TIMECODE_SOURCE) && GetIntegerParameterValue(CFG_PARAM_TIMECODE_SOURCE) == 0 &&
        open(12294))
        result = 12294;
    return result;
}

// Without the operator checks, so the codes 12291 and 12293 cannot be returned here.
short CConfigControl::CheckWarning(bool reset, short acknowledged, const CConfigControl& reference)
{
    return CheckWarning(reset, acknowledged, reference, false);
}
