#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "Qrv/Configuration/ConfigurationObserver.hpp"
#include "Qrv/Configuration/ObservationContract.hpp"
#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

// The handle through which one parameter (or, for P = Node, one node) of a
// configuration is reached. It observes the configuration and forgets its
// parameter when a subtree holding it is removed; access then throws. A
// failed proxy carries the getter's reason instead of a parameter.
template <class P>
class ParameterProxy {
public:
    class ConfigurationObserver : public ::Qrv::Configuration::ConfigurationObserver {
    public:
        explicit ConfigurationObserver(ParameterProxy* proxy) : proxy_(proxy) {}
        // Forgets the parameter when the removed subtree holds it; a removed
        // root equal to the proxy's own node counts as well.
        void OnSubTreeRemoved(const URI& uri) override
        {
            if (proxy_->error_.empty() && proxy_->uri_.IsRoot(uri))
                proxy_->parameter_ = nullptr;
        }
        void OnSubTreeAdded(const URI&) override {}

    private:
        friend class ParameterProxy;
        ParameterProxy* proxy_;
    };

    // A failed proxy.
    explicit ParameterProxy(std::string error) : error_(std::move(error)) {}
    // A valid proxy, registered with the configuration.
    ParameterProxy(const Configuration* configuration, URI uri, P* parameter)
        : configuration_(configuration), uri_(std::move(uri)), parameter_(parameter),
          observer_(std::make_unique<ConfigurationObserver>(this)),
          contract_(ObservationContract::Register(*configuration, observer_.get()))
    {
    }
    ParameterProxy(const ParameterProxy&) = delete;
    ParameterProxy& operator=(const ParameterProxy&) = delete;
    // The observer follows the proxy to its new place.
    ParameterProxy(ParameterProxy&& other) noexcept
        : error_(std::move(other.error_)), configuration_(other.configuration_), uri_(std::move(other.uri_)),
          parameter_(other.parameter_), observer_(std::move(other.observer_)), contract_(std::move(other.contract_))
    {
        if (observer_)
            observer_->proxy_ = this;
        other.parameter_ = nullptr;
        other.configuration_ = nullptr;
    }
    ParameterProxy& operator=(ParameterProxy&&) = delete;
    ~ParameterProxy() = default; // the contract ends first, then the observer goes

    // Throws "Parameter is null (<error>)" for a failed or invalidated proxy.
    P* operator->() const
    {
        if (parameter_ == nullptr)
            throw std::runtime_error("Parameter is null (" + error_ + ")");
        return parameter_;
    }
    P& operator*() const { return *operator->(); }

    const std::string& GetError() const { return error_; }
    P* GetParameter() const { return parameter_; }
    const URI& GetURI() const { return uri_; }
    const Configuration* GetConfiguration() const { return configuration_; }

private:
    std::string error_;
    const Configuration* configuration_ = nullptr;
    URI uri_;
    P* parameter_ = nullptr;
    std::unique_ptr<ConfigurationObserver> observer_;
    ObservationContract contract_;
};

template <class P>
using ConstParameterProxy = ParameterProxy<const P>;

} // namespace Qrv::Configuration
