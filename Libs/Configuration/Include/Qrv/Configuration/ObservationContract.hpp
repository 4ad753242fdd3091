#pragma once

#include <map>
#include <memory>
#include <utility>

namespace Qrv::Configuration {

class Configuration;
class ConfigurationObserver;

namespace Detail {

// The observers of one configuration by id. It moves with the observers
// when the configuration is moved and dies with it, so that a contract
// always ends its registration where the observer is, or nowhere.
struct ObserverRegistry {
    std::map<int, ConfigurationObserver*> observers;
    int nextId = 0;
};

} // namespace Detail

// The registration of one observer with a configuration; ending the
// contract unregisters the observer. Move-only.
class ObservationContract {
public:
    ObservationContract() = default;
    ObservationContract(const Configuration* configuration, int id);
    ObservationContract(const ObservationContract&) = delete;
    ObservationContract& operator=(const ObservationContract&) = delete;
    ObservationContract(ObservationContract&& other) noexcept
        : configuration_(other.configuration_), id_(other.id_), registry_(std::move(other.registry_))
    {
        other.configuration_ = nullptr;
        other.id_ = 0;
    }
    ObservationContract& operator=(ObservationContract&& other) noexcept
    {
        std::swap(configuration_, other.configuration_);
        std::swap(id_, other.id_);
        std::swap(registry_, other.registry_);
        return *this;
    }
    ~ObservationContract();

    static ObservationContract Register(const Configuration& configuration, ConfigurationObserver* observer);

    const Configuration* GetConfiguration() const { return configuration_; }
    int GetId() const { return id_; }

private:
    const Configuration* configuration_ = nullptr;
    int id_ = 0;
    std::weak_ptr<Detail::ObserverRegistry> registry_;
};

} // namespace Qrv::Configuration
