#pragma once

namespace Qrv::Configuration {

class URI;

// Told by a configuration when subtrees of its tree disappear or appear.
class ConfigurationObserver {
public:
    virtual ~ConfigurationObserver() = default;
    virtual void OnSubTreeRemoved(const URI& uri) = 0;
    virtual void OnSubTreeAdded(const URI& uri) = 0;
};

} // namespace Qrv::Configuration
