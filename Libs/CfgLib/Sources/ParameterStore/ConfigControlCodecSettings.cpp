// Codec choices, video bit rates and monitoring formats: parameters that
// follow from the operator's choices rather than being chosen freely.

#include <cstdint>

#include "ParameterStore/ConfigControl.h"

namespace {

// Bit rate, codec type and codec subtype each have one parameter per channel, and the loops below
// write all twelve of them.
constexpr unsigned int CodecChannels = 12;

CONFIGPARAM Channel(CONFIGPARAM first, unsigned int channel)
{
    // Plain arithmetic on the identifiers, so the per-channel parameters must be numbered
    // consecutively. Channel 0 is the one whose name ends in _1, and channel 11 is the twelfth.
    return static_cast<CONFIGPARAM>(first + channel);
}

struct CodecPair
{
    unsigned int type, subType;
};

// The codec type and subtype of a choice; false when the choice writes nothing.
bool CodecOfChoice(unsigned int choice, bool progressive, CodecPair& pair)
{
    // Picks the type by scan, with subtype 0. Choice 6 gives type 2 when progressive and type 3
    // otherwise.
    auto by = [progressive](unsigned int p, unsigned int i) { return CodecPair{progressive ? p : i, 0}; };
    switch (choice) {
    case 1: pair = {0, 0}; return true;
    case 2: pair = {3, 0}; return true;
    case 3: pair = {8, 0}; return true;
    case 4: pair = {0, 0}; return true;
    case 5: pair = {1, 0}; return true;
    case 6: pair = by(2, 3); return true;
    case 7: pair = {4, 0}; return true;
    case 8: pair = {4, 1}; return true;
    case 9: pair = {4, 2}; return true;
    case 10: pair = {5, 3}; return true;
    case 11: pair = {5, 0}; return true;
    case 12: pair = {5, 1}; return true;
    case 13: pair = {5, 2}; return true;
    case 14: pair = by(6, 7); return true;
    case 15: pair = by(11, 12); return true;
    case 16: pair = by(9, 10); return true;
    case 17: pair = by(13, 14); return true;
    case 18: pair = {17, 0}; return true;
    case 19: pair = {22, 0}; return true;
    case 20: pair = {23, 0}; return true;
    case 21: pair = by(18, 19); return true;
    case 22: pair = by(20, 21); return true;
    case 23: pair = {24, 0}; return true;
    case 24: pair = {24, 1}; return true;
    case 25: pair = {24, 2}; return true;
    case 26: pair = {25, 0}; return true;
    case 27: pair = {25, 1}; return true;
    case 28: pair = {25, 2}; return true;
    // The pair is left untouched here, and the false result makes SetCodec return before it writes
    // anything.
    default: return false;
    }
}

// The facts the monitoring rules decide on.
struct Monitoring
{
    unsigned int generation, mode, dual;
    bool threeDOrTwin, dualRecording, dualPlay, spyvOn3G;
    unsigned int j4Format;  // 1 or 2 when J4 is that, else 0

    // All facts are read once, at construction, so one decision works on one set of values. A
    // parameter written afterwards is not noticed, which is why each rule method builds its own
    // object instead of sharing one.
    explicit Monitoring(const CConfigControl& s)
        : generation(s.GetCodecType()), mode(s.GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE)),
          dual(s.GetIntegerParameterValue(CFG_PARAM_VIDEO_3G_DUAL_MODE)),
          threeDOrTwin(s.IsEqual(CFG_PARAM_VIDEO_3D_ENABLED, 1) || s.IsEqual(CFG_PARAM_VIDEO_TWINREC_ENABLED, 1)),
          dualRecording(s.IsCodecCfgDualRec(0xFFFFFFFFu)), dualPlay(s.IsCodecCfgDualPlay(0xFFFFFFFFu)),
          spyvOn3G(s.IsSPYV_On3G())
    {
        unsigned int const j4 = s.GetIntegerParameterValue(CFG_PARAM_MONITORING_J4);
        // Any other J4 value, such as 0 or 7, counts as 0, so the format methods never pass on an
        // unexpected number.
        j4Format = (j4 == 1 || j4 == 2) ? j4 : 0;
    }

    bool D(std::initializer_list<unsigned int> values) const
    {
        for (unsigned int v : values)
            if (dual == v)
                return true;
        return false;
    }
    bool Hd() const { return mode == 1 || mode == 2; }
    // The newer generation's modes that have a J3 character output and format.
    bool NewerWithJ3() const { return Hd() || (mode == 3 && D({4, 5})) || (mode == 4 && dual == 5); }
};

// Character output flags: (1 allowed, 0 allowed).
void Allow(bool& one, bool& zero, bool allowOne, bool allowZero)
{
    one = allowOne;
    zero = allowZero;
}

} // namespace

// ---- Codec and bit rates ----------------------------------------------------

unsigned int CConfigControl::GetBoundedVideoBitRate(unsigned int requested, unsigned int codecChoice) const
{
    // The result is cut down to a whole number, not rounded: for choice 1 a request of 55 gives
    // 49.5 and so 49.
    double const r = requested;
    if (codecChoice == 1)
        return static_cast<unsigned int>(r * 0.9);
    // The two branches meet at 80, where 80 percent and minus 16 both give 64. Below that the cut
    // is proportional, so 50 gives 40; above it the cut is fixed, so 100 gives 84. The limit at 80
    // also keeps the unsigned subtraction from wrapping.
    if (codecChoice >= 4 && codecChoice <= 6)
        return requested < 80 ? static_cast<unsigned int>(r * 0.8) : requested - 16;
    return requested;
}

void CConfigControl::SetVideoBitRate(unsigned int requested)
{
    // The choice of the first channel sets the rate for all twelve, so the bounded rate is worked
    // out once, before the loop.
    unsigned int const rate = GetBoundedVideoBitRate(requested, GetIntegerParameterValue(CFG_PARAM_VIDEO_CODEC_CHOICE_1));
    for (unsigned int c = 0; c < CodecChannels; ++c)
        Set(Channel(CFG_PARAM_VIDEO_BITRATE_1, c), rate);
}

void CConfigControl::SetCodec(unsigned int codecChoice, unsigned int videoMode, bool firstChipActive)
{
    // The zero pair is what gets written when the first chip is not active: every channel then
    // receives type 0 and subtype 0, whatever the choice. With an active chip an unknown choice
    // returns early and the stored values stay. Modes 1 and 3 count as progressive, so choice 14
    // gives type 6 in mode 3 and type 7 in mode 2.
    CodecPair pair{0, 0};
    if (firstChipActive && !CodecOfChoice(codecChoice, videoMode == 1 || videoMode == 3, pair))
        return;
    // Choice 6 depends on the scan and goes through the validating write.
    bool const validating = firstChipActive && codecChoice == 6;
    for (unsigned int c = 0; c < CodecChannels; ++c) {
        if (validating) {
            SetParamValue(Channel(CFG_PARAM_VIDEO_CODEC_TYPE_1, c), pair.type);
            SetParamValue(Channel(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, c), pair.subType);
        } else {
            Set(Channel(CFG_PARAM_VIDEO_CODEC_TYPE_1, c), pair.type);
            Set(Channel(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, c), pair.subType);
        }
    }
}

// Applies the stored choice again using the stored video mode. This matters after a mode change,
// since choices 6, 14 to 17, 21 and 22 translate to a different type when the scan changes.
void CConfigControl::RefreshCodec(bool firstChipActive)
{
    SetCodec(GetIntegerParameterValue(CFG_PARAM_VIDEO_CODEC_CHOICE_1), GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE),
             firstChipActive);
}

// ---- Monitoring formats -----------------------------------------------------

void CConfigControl::GetJ4ValidValues(bool& value0, bool& value1, bool& value2) const
{
    // All flags start cleared, and the rules below only ever set them. A combination without a
    // rule falls through to the last test, which allows 0, so the caller always finds at least one
    // valid value.
    value0 = value1 = value2 = false;
    Monitoring const m(*this);
    if (m.generation == 1) {
        switch (m.mode) {
        case 0:
            value0 = true;
            break;
        case 1:
        case 2:
            // With 3D or twin recording on, a dual mode other than 1 or 2 sets nothing here and
            // ends with 0 as the only valid value.
            if (!m.threeDOrTwin || m.D({1, 2}))
                value0 = value1 = true;
            break;
        case 3:
            // Dual mode 5 is the odd one: it allows 0 and 2 but not 1, so the valid values need
            // not form a continuous range.
            if (m.D({1, 4}))
                value0 = value1 = value2 = true;
            else if (m.D({2, 3}))
                value0 = value1 = true;
            else if (m.dual == 5)
                value0 = value2 = true;
            break;
        case 4:
            value2 = m.D({4, 5});
            break;
        default:
            break;
        }
    } else if (m.generation == 2) {
        // The newer generation gets a single value, 1 or 2, and reaches 0 only through the
        // fallback.
        if (m.Hd())
            value1 = true;
        else if ((m.mode == 3 && m.D({4, 5})) || (m.mode == 4 && m.dual == 5))
            value2 = true;
    }
    if (!value0 && !value1 && !value2)
        value0 = true;
}

unsigned int CConfigControl::GetJ4HighestValidValue() const
{
    bool v0 = false, v1 = false, v2 = false;
    GetJ4ValidValues(v0, v1, v2);
    // GetJ4ValidValues leaves at least one flag set, so 0 is returned only when 0 is the one valid
    // value.
    return v2 ? 2 : v1 ? 1 : 0;
}

// The flag for 1 comes first in the argument list, the reverse of GetJ4ValidValues. Both are bool
// references, so swapped arguments would compile without complaint.
void CConfigControl::GetJ3PlayerCharOUTValidValues(bool& value1, bool& value0) const
{
    value1 = value0 = false;
    Monitoring const m(*this);
    // Value 1 is ruled out only when recording and playing are both dual; one of them alone still
    // allows both values.
    auto plain = [&] {
        if (m.dualRecording && m.dualPlay)
            Allow(value1, value0, false, true);
        else
            Allow(value1, value0, true, true);
    };
    if (m.generation == 1) {
        switch (m.mode) {
        case 0:
            plain();
            break;
        case 1:
        case 2:
            if (m.threeDOrTwin) {
                if (m.dual == 1)
                    Allow(value1, value0, true, true);
                else if (m.dual == 2)
                    Allow(value1, value0, false, true);
            } else if (m.spyvOn3G) {
                Allow(value1, value0, !m.dualPlay, true);
            } else {
                plain();
            }
            break;
        case 3:
            // Dual mode 4 always allows 0 and adds 1 only without dual play. Dual mode 5 allows
            // exactly one value: 0 with dual play, 1 without it.
            if (m.dual == 1)
                Allow(value1, value0, true, true);
            else if (m.D({2, 3}))
                Allow(value1, value0, false, true);
            else if (m.dual == 4)
                Allow(value1, value0, !m.dualPlay, true);
            else if (m.dual == 5)
                Allow(value1, value0, !m.dualPlay, m.dualPlay);
            break;
        case 4:
            if (m.D({4, 5}))
                Allow(value1, value0, !m.dualPlay, m.dualPlay);
            break;
        default:
            break;
        }
    } else if (m.generation == 2 && m.NewerWithJ3()) {
        Allow(value1, value0, true, false);
    }
    // Combinations without a rule end here, so SetJ3J4 never meets a case where neither value is
    // allowed.
    if (!value1 && !value0)
        value0 = true;
}

void CConfigControl::GetJ3RecorderCharOUTValidValues(bool& value1, bool& value0) const
{
    value1 = value0 = false;
    Monitoring const m(*this);
    // Unlike the player rule, 1 is always allowed and dual recording alone is enough to rule out
    // 0; dual play has no say.
    auto plain = [&] { Allow(value1, value0, true, !m.dualRecording); };
    if (m.generation == 1) {
        switch (m.mode) {
        case 0:
            plain();
            break;
        case 1:
        case 2:
            if (m.threeDOrTwin) {
                if (m.dual == 1)
                    Allow(value1, value0, true, true);
                else if (m.dual == 2)
                    Allow(value1, value0, false, true);
            } else if (m.spyvOn3G) {
                Allow(value1, value0, true, true);
            } else {
                plain();
            }
            break;
        case 3:
            // Dual mode 4 goes with 1 here, whereas the player rule treats it separately because
            // dual play matters there.
            if (m.D({1, 4}))
                plain();
            else if (m.D({2, 3}))
                Allow(value1, value0, false, true);
            else if (m.dual == 5)
                Allow(value1, value0, true, false);
            break;
        case 4:
            if (m.D({4, 5}))
                Allow(value1, value0, true, false);
            break;
        default:
            break;
        }
    } else if (m.generation == 2 && m.NewerWithJ3()) {
        Allow(value1, value0, true, false);
    }
    if (!value1 && !value0)
        value0 = true;
}

// Reads the stored J3 character output and J4 as they are now, without checking that they are
// valid. SetJ3J4 therefore has to settle both before it asks for the format.
unsigned int CConfigControl::GetJ3PlayerFormatValidValue() const
{
    Monitoring const m(*this);
    bool const c = IsEqual(CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT, 1);
    // Follows J4 while the character output is on and is 0 while it is off. With J4 at 2 that
    // gives 2 or 0.
    unsigned int const byC = c ? m.j4Format : 0;
    if (m.generation == 1) {
        switch (m.mode) {
        case 0:
            return byC;
        case 1:
        case 2:
            if (m.threeDOrTwin) {
                if (m.dual == 1)
                    return c ? m.j4Format : 1;
                if (m.dual == 2)
                    return c ? 0 : 1;
                return 0;
            }
            return c ? m.j4Format : (m.dualPlay ? 1 : 0);
        case 3:
            if (m.dual == 1)
                return c ? m.j4Format : 1;
            if (m.D({2, 3}))
                return c ? 0 : 1;
            // Dual play fixes the format at 2 whatever the character output says. Without it the
            // format follows J4, or is 1 when the character output is off.
            if (m.dual == 4)
                return m.dualPlay ? 2 : (c ? m.j4Format : 1);
            if (m.dual == 5)
                return m.dualPlay ? 2 : byC;
            return 0;
        case 4:
            // In dual modes 4 and 5 with dual play, the character output rule allows only 0, and
            // that is the case that yields 2 here.
            if (m.dualPlay)
                return (m.D({4, 5}) && !c) ? 2 : 0;
            return m.D({4, 5}) ? byC : 0;
        default:
            return 0;
        }
    }
    if (m.generation == 2)
        return m.NewerWithJ3() ? byC : 0;
    return 0;
}

unsigned int CConfigControl::GetJ3RecorderFormatValidValue() const
{
    Monitoring const m(*this);
    bool const c = IsEqual(CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT, 1);
    unsigned int const byC = c ? m.j4Format : 0;
    if (m.generation == 1) {
        switch (m.mode) {
        case 0:
            return byC;
        case 1:
        case 2:
            if (m.threeDOrTwin) {
                if (m.dual == 1)
                    return c ? m.j4Format : 1;
                if (m.dual == 2)
                    return c ? 0 : 1;
                return 0;
            }
            // Dual recording without SPYV on 3G ignores J4: the format is 1 with the character
            // output on and 0 with it off.
            if (!m.spyvOn3G && m.dualRecording)
                return c ? 1 : 0;
            return byC;
        case 3:
            if (m.D({1, 4})) {
                if (!c)
                    return 1;
                // A J4 of 1 or 2 decides directly. Only when J4 gives no format does dual
                // recording count, choosing 1 rather than 0.
                if (m.j4Format != 0)
                    return m.j4Format;
                return m.dualRecording ? 1 : 0;
            }
            if (m.D({2, 3}))
                return c ? 0 : 1;
            if (m.dual == 5)
                return !c ? 0 : (m.dualRecording ? 2 : m.j4Format);
            return 0;
        case 4:
            return m.D({4, 5}) ? byC : 0;
        default:
            return 0;
        }
    }
    if (m.generation == 2)
        return m.NewerWithJ3() ? byC : 0;
    return 0;
}

// Brings the monitoring parameters back in line with the current configuration, in order of
// dependence: J4 first, then the two character outputs, then the two formats, which are computed
// from the values stored just before. Running the steps in another order would derive formats from
// settings about to change.
void CConfigControl::SetJ3J4()
{
    bool v0 = false, v1 = false, v2 = false;
    GetJ4ValidValues(v0, v1, v2);
    unsigned int const j4 = GetIntegerParameterValue(CFG_PARAM_MONITORING_J4);
    bool const allowed = (j4 == 0 && v0) || (j4 == 1 && v1) || (j4 == 2 && v2);
    if (!allowed) {
        // A J4 that is no longer allowed moves to the highest valid value, the same order as in
        // GetJ4HighestValidValue.
        unsigned int const next = v2 ? 2 : v1 ? 1 : 0;
        if (next != j4)
            Set(CFG_PARAM_MONITORING_J4, next);
    }

    // Moves a value only when it is 0 or 1 and that value is ruled out, and then to the other one.
    // Anything else stored is left as it stands. An unchanged value is not written again.
    auto keepCharOut = [this](CONFIGPARAM id, bool one, bool zero) {
        unsigned int const value = GetIntegerParameterValue(id);
        unsigned int next = value;
        if (!zero && value == 0)
            next = 1;
        else if (!one && value == 1)
            next = 0;
        if (next != value)
            Set(id, next);
    };
    bool one = false, zero = false;
    GetJ3PlayerCharOUTValidValues(one, zero);
    keepCharOut(CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT, one, zero);
    GetJ3RecorderCharOUTValidValues(one, zero);
    keepCharOut(CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT, one, zero);

    // Both formats are asked for only now, because the calls read J4 and the character outputs
    // back from the store.
    unsigned int const player = GetJ3PlayerFormatValidValue();
    if (player != GetIntegerParameterValue(CFG_PARAM_MONITORING_J3_PLAYER_FORMAT))
        Set(CFG_PARAM_MONITORING_J3_PLAYER_FORMAT, player);
    unsigned int const recorder = GetJ3RecorderFormatValidValue();
    if (recorder != GetIntegerParameterValue(CFG_PARAM_MONITORING_J3_RECORDER_FORMAT))
        Set(CFG_PARAM_MONITORING_J3_RECORDER_FORMAT, recorder);
}
