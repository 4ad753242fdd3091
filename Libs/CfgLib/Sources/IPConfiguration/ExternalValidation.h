#pragma once

namespace Qrv::Configuration {
class ConfigurationBuilder;
}

namespace Qrv::Tavrolix::Configuration {

// Rules and dependencies of the IP configuration that come from outside the
// tree (the legacy store, the hardware). The factory registers them before
// its own: rules first of all rules, dependencies first of all dependencies.
class ExternalValidation {
public:
    virtual void CreateExternalValidation(::Qrv::Configuration::ConfigurationBuilder& builder) const = 0;
    virtual void CreateExternalDependencies(::Qrv::Configuration::ConfigurationBuilder& builder) const = 0;
    virtual ~ExternalValidation() = default;
};

} // namespace Qrv::Tavrolix::Configuration
