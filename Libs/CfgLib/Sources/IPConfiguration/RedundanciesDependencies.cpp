/*
 * Makes redundant stream copies, and audio monitoring streams, take their defaults from the stream
 * they follow. The usual registration pairs a copy's path with a primary's path: a Mirror functor
 * derives the copy's metadata from the primary's current value, and a reset dependency ties the
 * copy to changes of the primary and of /liveip/redundancies. The helpers register both halves
 * under one alias, which must be the name that the functor looks up. A source can be a copy
 * itself, so a value may pass through several steps.
 */
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "IPConfiguration/Families.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Families {

namespace Cfg = ::Qrv::Configuration;

namespace {

constexpr auto Always = Cfg::ResetDependency::Always;

// The copy's default is the primary's value (an integer only while it lies
// within the primary's bounds).
struct MirrorInteger {
    Cfg::IntegerValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        const Cfg::IntegerParameter& primary = involved.GetDependorParameter("integer").AsInteger();
        Cfg::IntegerValueMetadata metadata = primary.GetMetadata().GetValueMetadata();
        const int value = primary.GetValue();
        // With bounds 1 to 4 and a primary value of 3 the default becomes 3; a value of 6 leaves
        // the primary's own default in place, once the checks below pass.
        if (value >= metadata.minimum && value <= metadata.maximum) {
            metadata.defaultValue = value;
            return metadata;
        }
        // A range with its maximum below its minimum holds no value, so it always fails the test
        // above and ends up here.
        if (metadata.maximum < metadata.minimum)
            throw std::runtime_error("At least one value shall be valid");
        // Only the fallback needs this check, since a default taken from the primary's value has
        // just been tested against the bounds.
        if (metadata.defaultValue < metadata.minimum || metadata.defaultValue > metadata.maximum)
            throw std::runtime_error("Default value not in bounds");
        return metadata;
    }
};

struct MirrorBoolean {
    Cfg::BooleanValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        return Cfg::BooleanValueMetadata{involved.GetDependorParameter("enabled").AsBoolean().GetValue()};
    }
};

// The primary's length limit, without its format check.
struct MirrorString {
    Cfg::StringValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        const Cfg::StringParameter& primary = involved.GetDependorParameter("string").AsString();
        const unsigned maximum = primary.GetMetadata().GetValueMetadata().maximumLength;
        // A limit of 0 would leave room for no text but the empty one, so it is refused before any
        // metadata is built.
        if (maximum == 0)
            throw std::runtime_error("Invalid maximum length");
        return Cfg::StringValueMetadata(primary.GetValue(), maximum);
    }
};

// The copy offers the same values with the same display texts as the primary, and takes the
// primary's current value as its default.
struct MirrorEnumeration {
    Cfg::EnumerationValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        const Cfg::EnumerationParameter& primary = involved.GetDependorParameter("enum").AsEnumeration();
        // Kept in a local so that the reference taken from it stays valid for the rest of the
        // call.
        const auto metadata = primary.GetMetadata();
        const Cfg::EnumerationValueMetadata& values = metadata.GetValueMetadata();
        std::vector<std::string> offered = values.GetValues();
        std::map<std::string, std::string> texts;
        for (const std::string& value : offered)
            texts[value] = values.DisplayText(value);
        std::string current = primary.GetValue();
        return Cfg::EnumerationValueMetadata(std::move(offered), std::move(current), std::move(texts));
    }
};

// Ties the copy's reset to two triggers, a change of its primary and a change of the replication
// setting, so it does not keep a value that belonged to the earlier state.
void Reset(Builder& builder, const char* copy, const char* primary, const char* alias)
{
    builder.AddResetDependency(copy, {{primary, alias}, {"/liveip/redundancies", "redundancies"}}, Always);
}

// Pass reset as false when the copy's reset is registered elsewhere, as for the channel counts,
// whose two directions share one.
void Integer(Builder& builder, const char* copy, const char* primary, bool reset = true)
{
    builder.AddIntegerValueMetadataDependency(copy, {{primary, "integer"}}, MirrorInteger());
    if (reset)
        Reset(builder, copy, primary, "integer");
}

void Boolean(Builder& builder, const char* copy, const char* primary)
{
    builder.AddBooleanValueMetadataDependency(copy, {{primary, "enabled"}}, MirrorBoolean());
    Reset(builder, copy, primary, "enabled");
}

// The default always comes from primary; resetPrimary changes only which parameter triggers the
// reset, and null means that primary serves for both.
void String(Builder& builder, const char* copy, const char* primary, const char* resetPrimary = nullptr)
{
    builder.AddStringValueMetadataDependency(copy, {{primary, "string"}}, MirrorString());
    Reset(builder, copy, resetPrimary != nullptr ? resetPrimary : primary, "string");
}

void Enumeration(Builder& builder, const char* copy, const char* primary)
{
    builder.AddEnumerationValueMetadataDependency(copy, {{primary, "enum"}}, MirrorEnumeration());
    Reset(builder, copy, primary, "enum");
}

} // namespace

// {m} stands for either direction, ins or outs, while paths that spell out ins register inputs
// alone. A placeholder found in both paths ties the copy to the stream with the same index; where
// {k} stands only in the copy's path, every redundancy of a stream follows that one primary.
void RedundanciesDependencies(Builder& builder)
{
    Integer(builder, "/channels/{m}/{i}/video/regular/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/video/regular/streams/{j}/module");
    Integer(builder, "/channels/{m}/{i}/video/regularspyv/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/video/regularspyv/streams/{j}/module");
    Integer(builder, "/channels/{m}/{i}/video/quad/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/video/quad/streams/{j}/module");
    Integer(builder, "/channels/{m}/{i}/video/quadspyv/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/video/quadspyv/streams/{j}/module");
    // The source filter flags are registered for ins only, here and for audio, ancillary and
    // multiviewers.
    Boolean(builder, "/channels/ins/{i}/video/regular/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/channels/ins/{i}/video/regular/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/regularspyv/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/channels/ins/{i}/video/regularspyv/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/quad/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/channels/ins/{i}/video/quad/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/channels/ins/{i}/video/quadspyv/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/regular/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/channels/ins/{i}/video/regular/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/regularspyv/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/channels/ins/{i}/video/regularspyv/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/quad/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/channels/ins/{i}/video/quad/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/channels/ins/{i}/video/quadspyv/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/channels/{m}/{i}/video/regular/streams/{j}/redundancies/{k}/enabled",
            "/channels/{m}/{i}/video/regular/streams/{j}/enabled");
    // The spyv types take their enabled flag under ins alone, whereas regular and quad cover both
    // directions.
    Boolean(builder, "/channels/ins/{i}/video/regularspyv/streams/{j}/redundancies/{k}/enabled",
            "/channels/ins/{i}/video/regularspyv/streams/{j}/enabled");
    Boolean(builder, "/channels/{m}/{i}/video/quad/streams/{j}/redundancies/{k}/enabled",
            "/channels/{m}/{i}/video/quad/streams/{j}/enabled");
    Boolean(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/redundancies/{k}/enabled",
            "/channels/ins/{i}/video/quadspyv/streams/{j}/enabled");
    Integer(builder, "/channels/{m}/{i}/audio/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/audio/streams/{j}/module");
    // A monitoring stream takes its default module from the audio stream with the same index.
    Integer(builder, "/channels/{m}/{i}/audiomonitoring/streams/{j}/module",
            "/channels/{m}/{i}/audio/streams/{j}/module");
    // This makes a chain: the audio primary gives the audio copy its default, and the audio copy
    // gives the monitoring copy its own. With all bounds 1 to 4, an audio primary on module 2
    // leads to 2 in both; setting the audio copy to 3 moves only the monitoring copy's default.
    Integer(builder, "/channels/{m}/{i}/audiomonitoring/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/audio/streams/{j}/redundancies/{k}/module");
    Boolean(builder, "/channels/ins/{i}/audio/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/channels/ins/{i}/audio/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/channels/ins/{i}/audio/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/channels/ins/{i}/audio/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/channels/{m}/{i}/audio/streams/{j}/redundancies/{k}/enabled",
            "/channels/{m}/{i}/audio/streams/{j}/enabled");
    Boolean(builder, "/channels/{m}/{i}/audiomonitoring/streams/{j}/redundancies/{k}/status",
            "/channels/{m}/{i}/audiomonitoring/streams/{j}/status");
    // The input path also fits the pattern of the call before, but its source here is the audio
    // stream's enabled flag, the same one that the next call uses for the monitoring status.
    Boolean(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{k}/status",
            "/channels/ins/{i}/audio/streams/{j}/enabled");
    Boolean(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/status", "/channels/ins/{i}/audio/streams/{j}/enabled");
    // The input and output channel counts share one reset, after the second.
    Integer(builder, "/channels/ins/{i}/audio/streams/{j}/redundancies/{k}/channelcount",
            "/channels/ins/{i}/audio/streams/{j}/channelcount", false);
    // Metadata only, like the input call above, because the reset that follows covers both
    // directions through {m}.
    builder.AddIntegerValueMetadataDependency("/channels/outs/{i}/audio/streams/{j}/redundancies/{k}/channelcount",
                                              {{"/channels/outs/{i}/audio/streams/{j}/channelcount", "integer"}},
                                              MirrorInteger());
    // One {m} pattern takes in ins and outs, so a reset left on in the calls above would be
    // registered a second time here.
    builder.AddResetDependency("/channels/{m}/{i}/audio/streams/{j}/redundancies/{k}/channelcount",
                               {{"/channels/{m}/{i}/audio/streams/{j}/channelcount", "integer"},
                                {"/liveip/redundancies", "redundancies"}},
                               Always);
    String(builder, "/channels/{m}/{i}/audio/streams/{j}/redundancies/{k}/channelgroups",
           "/channels/{m}/{i}/audio/streams/{j}/channelgroups");
    String(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/channelgroups",
           "/channels/ins/{i}/audio/streams/{j}/channelgroups");
    // Kept as the stored behaviour: this copy follows the monitoring stream's
    // channel groups but is reset when the audio stream's groups change.
    String(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{k}/channelgroups",
           "/channels/ins/{i}/audiomonitoring/streams/{j}/channelgroups",
           "/channels/ins/{i}/audio/streams/{j}/channelgroups");
    // The offered values and texts are carried over along with the default, so the copy has the
    // same choices as the audio stream.
    Enumeration(builder, "/channels/{m}/{i}/audio/streams/{j}/redundancies/{k}/audiotype",
                "/channels/{m}/{i}/audio/streams/{j}/audiotype");
    Enumeration(builder, "/channels/{m}/{i}/audiomonitoring/streams/{j}/audiotype",
                "/channels/{m}/{i}/audio/streams/{j}/audiotype");
    // Reads the audio stream directly rather than the monitoring stream or the audio copy, so an
    // audio type set on either of those does not reach this copy.
    Enumeration(builder, "/channels/{m}/{i}/audiomonitoring/streams/{j}/redundancies/{k}/audiotype",
                "/channels/{m}/{i}/audio/streams/{j}/audiotype");
    Integer(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/channelcount",
            "/channels/ins/{i}/audio/streams/{j}/channelcount");
    // Also taken straight from the audio stream, so a count set on the audio copy has no effect
    // here.
    Integer(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{k}/channelcount",
            "/channels/ins/{i}/audio/streams/{j}/channelcount");
    Integer(builder, "/channels/{m}/{i}/ancillary/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/ancillary/streams/{j}/module");
    Boolean(builder, "/channels/ins/{i}/ancillary/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/channels/ins/{i}/ancillary/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/channels/ins/{i}/ancillary/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/channels/ins/{i}/ancillary/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/channels/{m}/{i}/ancillary/streams/{j}/redundancies/{k}/enabled",
            "/channels/{m}/{i}/ancillary/streams/{j}/enabled");
    Enumeration(builder, "/channels/{m}/{i}/ancillary/streams/{j}/redundancies/{k}/content",
                "/channels/{m}/{i}/ancillary/streams/{j}/content");
    Integer(builder, "/channels/{m}/{i}/monitoring/regular/streams/{j}/redundancies/{k}/module",
            "/channels/{m}/{i}/monitoring/regular/streams/{j}/module");
    Integer(builder, "/multiviewers/{m}/{i}/video/regular/streams/{j}/redundancies/{k}/module",
            "/multiviewers/{m}/{i}/video/regular/streams/{j}/module");
    Boolean(builder, "/multiviewers/ins/{i}/video/quad/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/multiviewers/ins/{i}/video/quad/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/multiviewers/ins/{i}/video/regular/streams/{j}/redundancies/{k}/sourceportfilterenabled",
            "/multiviewers/ins/{i}/video/regular/streams/{j}/sourceportfilterenabled");
    Boolean(builder, "/multiviewers/ins/{i}/video/quad/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/multiviewers/ins/{i}/video/quad/streams/{j}/sourceaddressfilterenabled");
    Boolean(builder, "/multiviewers/ins/{i}/video/regular/streams/{j}/redundancies/{k}/sourceaddressfilterenabled",
            "/multiviewers/ins/{i}/video/regular/streams/{j}/sourceaddressfilterenabled");
    // {l} takes in the video types in general, regular among them, so the regular module path
    // above fits both patterns. Both lead to the same primary; a change to one source has to be
    // made in the other.
    Integer(builder, "/multiviewers/{m}/{i}/video/{l}/streams/{j}/redundancies/{k}/module",
            "/multiviewers/{m}/{i}/video/{l}/streams/{j}/module");
}

} // namespace Qrv::Tavrolix::Configuration::Families
