#pragma once

#include <string>

namespace Qrv::Configuration {

class Configuration;
class ConfigurationBuilder;

// Describes one concrete configuration: composes its tree, dependencies and
// validation rules into a builder. The name is the user under which every
// configuration of this factory is built.
class ConfigurationFactory {
public:
    explicit ConfigurationFactory(const std::string& name) : name_(name) {}
    virtual ~ConfigurationFactory() = default;

    virtual void ComposeConfigurationTree(ConfigurationBuilder& builder) const = 0;
    virtual void ComposeParameterDependencies(ConfigurationBuilder& builder) const;
    virtual void ComposeParameterValidationRules(ConfigurationBuilder& builder) const;

    // Tree, dependencies and validation rules.
    Configuration Create() const;
    // Tree and dependencies.
    Configuration CreateReadOnlyConfiguration() const;
    // The tree alone.
    Configuration CreateDataOnlyConfiguration() const;

    const std::string& GetName() const { return name_; }

private:
    Configuration Make(bool dependencies, bool rules) const;

    std::string name_;
};

} // namespace Qrv::Configuration
