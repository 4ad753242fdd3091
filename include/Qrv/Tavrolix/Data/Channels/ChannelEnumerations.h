/*
 * Declares scoped enumerations with 32-bit values, each paired with a conversion to text and one
 * back. ToString is overloaded on the enumeration; overloads cannot differ by return type alone,
 * so the reverse functions carry the type's name.
 */
#pragma once
// How a player channel plays: transitions, auxiliary track, loop, post-roll,
// image and split-screen modes, with their texts. Every table falls back to 0.
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Channels {

enum class AudioEffectType : std::int32_t { None = 0, Cut = 1, Mix = 2 };
const std::string& ToString(AudioEffectType value);
AudioEffectType ToAudioEffectType(const std::string& text);

// None, Cut and Mix have the same numbers as in AudioEffectType; the wipes exist only here.
enum class VideoEffectType : std::int32_t {
    None = 0,
    Cut = 1,
    Mix = 2,
    WipeLeftRight = 3,
    WipeRightLeft = 4,
    WipeUpDown = 5,
    WipeDownUp = 6,
};
const std::string& ToString(VideoEffectType value);
VideoEffectType ToVideoEffectType(const std::string& text);

enum class PlayingAuxTrackMode : std::int32_t { None = 0, OnPgm = 1, OnPreview = 2, OnPreview781516 = 3 };
const std::string& ToString(PlayingAuxTrackMode value);
PlayingAuxTrackMode ToPlayingAuxTrackMode(const std::string& text);

// Zero is Unknown and None is 1, so the fallback stays distinct from a real None.
enum class PlayingLoopMode : std::int32_t { Unknown = 0, None = 1, Loop = 2, Bounce = 3 };
const std::string& ToString(PlayingLoopMode value);
PlayingLoopMode ToPlayingLoopMode(const std::string& text);

enum class PlayingPostRollMode : std::int32_t { None = 0, OnLast = 1, OnStillModeAndLast = 2 };
const std::string& ToString(PlayingPostRollMode value);
PlayingPostRollMode ToPlayingPostRollMode(const std::string& text);

// Zero is Field, an ordinary mode, so the fallback looks the same as a real Field.
enum class PlayingImageMode : std::int32_t { Field = 0, Movie = 1 };
const std::string& ToString(PlayingImageMode value);
PlayingImageMode ToPlayingImageMode(const std::string& text);

// Mix is 3 here but 2 in the effect types, so numbers must not be carried across.
enum class SplitScreenMode : std::int32_t { None = 0, Horizontal = 1, Vertical = 2, Mix = 3 };
const std::string& ToString(SplitScreenMode value);
SplitScreenMode ToSplitScreenMode(const std::string& text);

} // namespace Qrv::Tavrolix::Data::Channels
