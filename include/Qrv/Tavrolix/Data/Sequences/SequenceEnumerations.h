/*
 * Gives each setting fixed 32-bit numbers and a pair of conversions, from value to text and from
 * text to value. The member numbered 0 is both a real choice and the fallback, so a caller cannot
 * tell unknown text from that member's own text by the result. The regeneration fields of Sequence
 * also start at their 0 members.
 */
#pragma once
// Timecode regeneration settings of a sequence, and the transitions,
// boundaries and stills of its elements, with their texts. Every table falls
// back to 0.
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Sequences {

enum class TimeCodeRegenBase : std::int32_t { Irq = 0, Field = 1 };
const std::string& ToString(TimeCodeRegenBase value);
TimeCodeRegenBase ToTimeCodeRegenBase(const std::string& text);

// All and AllOutputs share the text "All", which reads back as All.
enum class TimeCodeRegenOutput : std::int32_t { None = 0, HangVitc = 1, HangLtc = 2, All = 3, AllOutputs = 0xFFFF };
const std::string& ToString(TimeCodeRegenOutput value);
// AllOutputs does not survive a trip through text: 0xFFFF is written as "All" and comes back as 3,
// so the value read no longer compares equal to the one written.
TimeCodeRegenOutput ToTimeCodeRegenOutput(const std::string& text);

enum class TimeCodeRegenSource : std::int32_t {
    PlaylistRefTimecode = 0,
    ElementTodTimecode = 1,
    ElementUserTimecode = 2,
    UserBitsAndTimecodeOfFirstAudioTrack = 3,
};
const std::string& ToString(TimeCodeRegenSource value);
TimeCodeRegenSource ToTimeCodeRegenSource(const std::string& text);

enum class TimeCodeRegenType : std::int32_t { FullPlaylist = 0, ByElement = 1 };
const std::string& ToString(TimeCodeRegenType value);
TimeCodeRegenType ToTimeCodeRegenType(const std::string& text);

namespace Elements {

// Numbered apart from VideoEffectType: Mix is 3 here and 2 there, so a value must not be cast from
// one enumeration to the other.
enum class AudioEffectType : std::int32_t {
    None = 0,
    Cut = 1,
    HardCut = 2,
    Mix = 3,
    MicroMix = 4,
    MixAfterOutBound = 5,
    FadeToMute = 6,
    FadeFromMute = 7,
    FadeToFromMute = 8,
};
const std::string& ToString(AudioEffectType value);
AudioEffectType ToAudioEffectType(const std::string& text);

// There is no None here, so the fallback is Absolute, a real kind of boundary.
enum class BoundaryType : std::int32_t {
    Absolute = 0,
    RelativeClipCorresponding = 1,
    RelativeClipOpposite = 2,
    RelativeSelfOpposite = 3,
};
const std::string& ToString(BoundaryType value);
BoundaryType ToBoundaryType(const std::string& text);

enum class EffectPosition : std::int32_t { None = 0, Before = 1, After = 2, Center = 3 };
const std::string& ToString(EffectPosition value);
EffectPosition ToEffectPosition(const std::string& text);

enum class StillMode : std::int32_t {
    None = 0,
    StopOnLastFrameOfPrevious = 1,
    StopOnFirstFrame = 2,
    StopWithTransitionTimer = 3,
    PauseWithTransitionTimer = 4,
};
const std::string& ToString(StillMode value);
StillMode ToStillMode(const std::string& text);

// The still forms 7 to 11 repeat Mix and the four wipes in the same order, 5 higher: WipeUpDown is
// 5, WipeUpDownStill 10. Cut has no still form.
enum class VideoEffectType : std::int32_t {
    None = 0,
    Cut = 1,
    Mix = 2,
    WipeLeftRight = 3,
    WipeRightLeft = 4,
    WipeUpDown = 5,
    WipeDownUp = 6,
    MixStill = 7,
    WipeLeftRightStill = 8,
    WipeRightLeftStill = 9,
    WipeUpDownStill = 10,
    WipeDownUpStill = 11,
    FadeToBlack = 12,
    FadeFromBlack = 13,
    FadeToFromBlack = 14,
    FadeToWhite = 15,
    FadeFromWhite = 16,
    FadeToFromWhite = 17,
    FadeToColor = 18,
    FadeFromColor = 19,
    FadeToFromColor = 20,
};
const std::string& ToString(VideoEffectType value);
VideoEffectType ToVideoEffectType(const std::string& text);

} // namespace Elements
} // namespace Qrv::Tavrolix::Data::Sequences
