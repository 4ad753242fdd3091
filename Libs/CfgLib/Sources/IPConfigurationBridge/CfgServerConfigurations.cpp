/*
 * Hands out watchers, mergers and commits on the IP configuration by forwarding to
 * ServerConfigurations with this server's features added. Features are derived from the chassis on
 * each call, while the validation rules come from one process-wide object that mergers and commits
 * share; watchers take the features alone. A separate helper turns one parameter of a
 * configuration tree into text, going through a null check that raises an error instead of
 * following an empty proxy.
 */
#include "IPConfigurationBridge/CfgServerConfigurations.h"

#include <mutex>
#include <stdexcept>

#include "Dependencies/ServerHardware.h"
#include "IPConfiguration/ServerConfigurations.h"
#include "IPConfigurationBridge/ExternalCfgValidation.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/SharedConfiguration.h"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/ConfigurationWatcher.hpp"
#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/StringValueMetadata.hpp"
#include "Qrv/Configuration/UnionValueMetadata.hpp"
#include "Qrv/Configuration/ParameterProxy.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace {

// Turns a proxy without a parameter into a std::runtime_error carrying the proxy's own error text,
// so GetStringValue can chain GetValue() without testing for null in every case.
template <class Proxy>
const auto& Checked(const Proxy& proxy)
{
    if (proxy.GetParameter() == nullptr)
        throw std::runtime_error("Parameter is null (" + proxy.GetError() + ")");
    return *proxy.GetParameter();
}

} // namespace

LiveIPFeatures CfgServerConfigurations::Features()
{
    const auto chassis = System::Configuration().GetConfiguration().Hardware().GetChassis();
    return LiveIPFeatures{Helpers::IpConverter::ConvertChassisHardwareToIp(chassis)};
}

std::unique_ptr<CfgServerConfigurations::Watcher> CfgServerConfigurations::CreateConfigurationWatcher(int line)
{
    return ServerConfigurations::CreateConfigurationWatcher(line, Features());
}

std::unique_ptr<CfgServerConfigurations::Watcher> CfgServerConfigurations::CreateRunningConfigurationWatcher()
{
    return ServerConfigurations::CreateRunningConfigurationWatcher(Features());
}

std::shared_ptr<ExternalCfgValidation> CfgServerConfigurations::GetExternalCfgValidation()
{
    // Deliberately never destroyed: the rules of trees built with it keep a
    // plain pointer to it until the process ends.
    static const auto validation = new std::shared_ptr<ExternalCfgValidation>(std::make_shared<ExternalCfgValidation>());
    // The caller gets a further owner; the static one is never released, so the count cannot fall
    // to zero whatever callers do with theirs.
    return *validation;
}

std::unique_ptr<CfgServerConfigurations::Merger> CfgServerConfigurations::CreateConfigurationMerger(
    const std::string& name, int line)
{
    return ServerConfigurations::CreateConfigurationMerger(name, line, GetExternalCfgValidation(), Features());
}

std::unique_ptr<CfgServerConfigurations::Merger> CfgServerConfigurations::CreateRunningConfigurationMerger(
    const std::string& name)
{
    return ServerConfigurations::CreateRunningConfigurationMerger(name, GetExternalCfgValidation(), Features());
}

// The pointer is borrowed: the static unique_ptr owns the merger, so callers must not delete it.
// If creation throws, the static stays uninitialised and the next call tries again.
CfgServerConfigurations::Merger* CfgServerConfigurations::GetUniqueRunningConfiguration()
{
    static const std::unique_ptr<Merger> merger = CreateRunningConfigurationMerger("tavrolix");
    return merger.get();
}

int CfgServerConfigurations::CommitToRunningConfiguration(const std::string& name, int line)
{
    return ServerConfigurations::CommitToRunningConfiguration(name, line, GetExternalCfgValidation(), Features());
}

std::string CfgServerConfigurations::GetStringValue(const ::Qrv::Configuration::Configuration& configuration,
                                                    const ::Qrv::Configuration::URI& uri)
{
    using Tree = ::Qrv::Configuration::Configuration;
    // The type picks the matching getter, since the tree has one per kind of value.
    switch (configuration.GetParameterType(uri)) {
    case Tree::Integer:
        return std::to_string(Checked(configuration.GetIntegerParameter(uri)).GetValue());
    case Tree::Boolean:
        return Checked(configuration.GetBooleanParameter(uri)).GetValue() ? "Enabled" : "Disabled";
    case Tree::String:
        return Checked(configuration.GetStringParameter(uri)).GetValue();
    case Tree::List:
        return std::to_string(Checked(configuration.GetListParameter(uri)).GetValue());
    case Tree::Enumeration: {
        const auto& parameter = Checked(configuration.GetEnumerationParameter(uri));
        // The text comes from the parameter's metadata, so it can differ from the stored value.
        return parameter.GetMetadata().GetValueMetadata().DisplayText(parameter.GetValue());
    }
    case Tree::Union: {
        // Every element brings its own blank in front, so a union holding "quad" gives " quad" and
        // one without elements gives an empty string.
        std::string text;
        for (const std::string& element : Checked(configuration.GetUnionParameter(uri)).GetValue())
            text += " " + element;
        return text;
    }
    // Types without a case above end here as text, not as an exception.
    default:
        return "NoData";
    }
}

} // namespace Qrv::Tavrolix::Configuration
