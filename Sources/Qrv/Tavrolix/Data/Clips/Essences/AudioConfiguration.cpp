/*
 * Converts AudioConfiguration to and from text through a name table, and to and from a channel
 * count through a second table indexed by the enumerator's number.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

#include <iterator>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<AudioConfiguration> converter(
    {
        {AudioConfiguration::NoAudio, "NoAudio"},
        {AudioConfiguration::Mono, "Mono"},
        {AudioConfiguration::Stereo, "Stereo"},
        {AudioConfiguration::DualStereo, "DualStereo"},
        {AudioConfiguration::EightMonos, "EightMonos"},
        {AudioConfiguration::SixteenMonos, "SixteenMonos"},
        {AudioConfiguration::TwentyFourMonos, "TwentyFourMonos"},
        {AudioConfiguration::ThirtyTwoMonos, "ThirtyTwoMonos"},
    },
    AudioConfiguration::NoAudio);

} // namespace

const std::string& ToString(AudioConfiguration value)
{
    return converter.ToString(value);
}

AudioConfiguration ToAudioConfiguration(const std::string& text)
{
    return converter.ToType(text);
}

namespace {
// The position is the enumerator's numeric value, so this order must follow the enumeration.
constexpr std::uint32_t channelsOf[] = {0, 1, 2, 4, 8, 16, 24, 32};
} // namespace

// Needs an exact count: 8 matches at index 4, while 6 matches nothing, sets NoAudio and returns
// false. Zero channels also gives NoAudio, but with true.
bool ChannelsToAudioConfiguration(std::uint32_t channels, AudioConfiguration& configuration)
{
    for (std::uint32_t i = 0; i < std::size(channelsOf); ++i) {
        if (channelsOf[i] == channels) {
            configuration = static_cast<AudioConfiguration>(i);
            return true;
        }
    }
    configuration = AudioConfiguration::NoAudio;
    return false;
}

// Drops the success flag, so 0 and an unsupported count such as 6 look the same to the caller.
AudioConfiguration ChannelsToAudioConfiguration(std::uint32_t channels)
{
    AudioConfiguration configuration = AudioConfiguration::NoAudio;
    ChannelsToAudioConfiguration(channels, configuration);
    return configuration;
}

void AudioConfigurationToChannels(AudioConfiguration configuration, std::uint32_t& channels)
{
    // As an unsigned number a negative value becomes huge and fails the bound check, giving 0
    // channels.
    const auto index = static_cast<std::uint32_t>(configuration);
    channels = index < std::size(channelsOf) ? channelsOf[index] : 0;
}

std::uint32_t AudioConfigurationToChannels(AudioConfiguration configuration)
{
    std::uint32_t channels = 0;
    AudioConfigurationToChannels(configuration, channels);
    return channels;
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
