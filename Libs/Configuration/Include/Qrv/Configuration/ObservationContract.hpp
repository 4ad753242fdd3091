#pragma once

#include <utility>

namespace Qrv::Configuration {

class Configuration;
class ConfigurationObserver;

// The registration of one observer with a configuration; ending the
// contract unregisters the observer. Move-only.
class ObservationContract {
public:
    ObservationContract() = default;
    ObservationContract(const Configuration* configuration, int id) : configuration_(configuration), id_(id) {}
    ObservationContract(const ObservationContract&) = delete;
    ObservationContract& operator=(const ObservationContract&) = delete;
    ObservationContract(ObservationContract&& other) noexcept : configuration_(other.configuration_), id_(other.id_)
    {
        other.configuration_ = nullptr;
        other.id_ = 0;
    }
    ObservationContract& operator=(ObservationContract&& other) noexcept
    {
        std::swap(configuration_, other.configuration_);
        std::swap(id_, other.id_);
        return *this;
    }
    ~ObservationContract();

    static ObservationContract Register(const Configuration& configuration, ConfigurationObserver* observer);

    const Configuration* GetConfiguration() const { return configuration_; }
    int GetId() const { return id_; }

private:
    const Configuration* configuration_ = nullptr;
    int id_ = 0;
};

} // namespace Qrv::Configuration
