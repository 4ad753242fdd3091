/*
 * Decides whether an input video stream may switch make-before-break, and registers the
 * dependencies of the configuration. The functor is bound to the chassis class and reads its
 * dependors by alias, so the aliases in its code must match those in the metadata list. It first
 * rules a stream out by its settings, then counts the enabled streams per port and compares the
 * count of its own port with a limit set by the resolution. A separate reset dependency on the
 * same parameter names the changes that reset it.
 */
#include <string>
#include <vector>

#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/Families.h"
#include "IPConfiguration/Helpers.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace Cfg = ::Qrv::Configuration;

namespace {

// Whether an input video stream can switch make-before-break: a capable
// chassis, an enabled ST 2110 stream below UHD, not a fast phased
// recorder, and a port that it does not share.
struct MakeBeforeBreak {
    uint32_t chassis;

    Cfg::BooleanValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        auto boolean = [&](const char* alias) { return involved.GetDependorParameter(alias).AsBoolean().GetValue(); };
        auto text = [&](const char* alias) { return involved.GetDependorParameter(alias).AsEnumeration().GetValue(); };
        // Classes 0 to 2 are ruled out whatever the other settings, so class 3 is the lowest that
        // goes on.
        if (boolean("forceDisabled") || chassis <= 2)
            return {false};
        if (!boolean("yourselfEnabled"))
            return {false};
        if (text("transport") != "2110-20")
            return {false};
        const std::string resolution = text("resolution");
        if (resolution == "UHD-4K")
            return {false};
        const std::vector<std::string>& selected = involved.GetDependorParameter("type").AsUnion().GetValue();
        // An empty selection gives an empty type, so front() is not called on an empty vector and
        // the regularspyv limits below do not apply.
        const std::string type = selected.empty() ? std::string() : selected.front();
        const int speed = involved.GetDependorParameter("speed").AsInteger().GetValue();
        // For regularspyv, 1080i at speed 2 goes on to the port count while speed 3 stops here;
        // 1080p stops at any speed.
        if (type == "regularspyv" &&
            (resolution == "1080p" || ((resolution == "1080i" || resolution == "720p") && speed > 2)))
            return {false};

        Helpers::PortCounts counts;
        Helpers::CountSFPModuleEnabledDependorForValidations("physicalports", "enabled", involved, counts);
        // Redundant copies take up ports as well, but count only while replication is on. Both
        // walks add to the same map, so a port used by one primary and one copy gets 2.
        if (boolean("redundancies"))
            Helpers::CountSFPModuleEnabledDependorForValidations("redundancyPhysicalports", "redundancyenabled",
                                                                 involved, counts);
        // A parameter takes one alias per instance: the stream's own port and
        // flag are bound to "yourself" and "yourselfEnabled" and left out of
        // the aggregated lists, so the stream (enabled, see above) is counted
        // here when the walk did not meet it.
        const Cfg::Parameter& yourself = involved.GetDependorParameter("yourself");
        bool counted = false;
        const auto end = involved.GetAggregatedDependorParameterCEnd("physicalports");
        // Compares addresses, not values: another stream on the same port has an equal value but
        // is a different parameter.
        for (auto it = involved.GetAggregatedDependorParameterCBegin("physicalports"); it != end && !counted; ++it)
            counted = &*it == &yourself;
        const std::string key = Helpers::PortKey(yourself);
        if (!counted)
            ++counts[key];
        // Missing only when the walk met the stream's own port but counted no enabled entry under
        // its key.
        const auto found = counts.find(key);
        if (found == counts.end())
            return {true};
        const int sharing = found->second;
        if (resolution == "1080p")
            return {boolean("yondzub") ? sharing <= 1 : sharing <= 0};
        // The count includes the stream itself, so 1 means that no other stream uses the port; one
        // more enabled stream makes it 2 and the result false.
        if (resolution == "1080i" || resolution == "720p")
            return {sharing <= 1};
        return {false};
    }
};

} // namespace

namespace Families {

// {a}, {b} and {c} tie a dependor to the same stream as the dependent, while [l], [k] and [n]
// gather the parameters of all input video streams into the aggregated lists.
void MBBDependencies(Builder& builder, uint32_t chassis)
{
    const char* dependent = "/channels/ins/{a}/video/{b}/streams/{c}/mbbenabled";
    builder.AddBooleanValueMetadataDependency(
        dependent,
        {{"/liveip/redundancies", "redundancies"},
         {"/liveip/transport", "transport"},
         {"/video/resolution", "resolution"},
         {"/channels/ins/{a}/video", "type"},
         {"/video/spyv/1/speed", "speed"},
         {"/liveip/mbb/forceDisabled", "forceDisabled"},
         {"/channels/ins/{a}/video/{b}/streams/{c}/physicalports", "yourself"},
         {"/channels/ins/{a}/video/{b}/streams/{c}/enabled", "yourselfEnabled"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/physicalports", "physicalports"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/redundancies/[o]/physicalports", "redundancyPhysicalports"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/enabled", "enabled"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/redundancies/[o]/enabled", "redundancyenabled"},
         {"/hardware/yondzub/enabled", "yondzub"}},
        MakeBeforeBreak{chassis});
    builder.AddResetDependency(
        dependent,
        {{"/liveip/redundancies", "redundancies"},
         {"/liveip/transport", "transport"},
         {"/liveip/mbb/forceDisabled", "forceDisabled"},
         {"/video/resolution", "resolution"},
         {"/channels/ins/{a}/video", "type"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/physicalports", "physicalports"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/redundancies/[o]/physicalports", "redundancyPhysicalports"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/enabled", "enabled"},
         {"/channels/ins/[l]/video/[k]/streams/[n]/redundancies/[o]/enabled", "redundancyenabled"},
         {"/hardware/yondzub/enabled", "yondzub"}},
        Cfg::ResetDependency::Always);
}

} // namespace Families

void ConfigurationFactory::CreateDependencies(Builder& builder) const
{
    // External validation is optional; without it only the families below are registered.
    if (externalValidation_)
        externalValidation_->CreateExternalDependencies(builder);
    Families::AudioTrackDependencies(builder);
    Families::DefaultSFPDependencies(builder);
    Families::StreamNamingDependencies(builder);
    Families::LiveToTapeDependencies(builder);
    Families::RedundanciesDependencies(builder);
    Families::MBBDependencies(builder, features_.chassis);
}

} // namespace Qrv::Tavrolix::Configuration
