#pragma once

#include "ParameterStore/ConfigParam.h"

namespace Qrv::Tavrolix::Configuration {

// Told, on the writing thread, the identifier of a parameter whose value was
// written.
class IConfigurationObserver
{
public:
    virtual ~IConfigurationObserver() = default;
    virtual void OnParameterValueChanged(CONFIGPARAM id) = 0;
};

} // namespace Qrv::Tavrolix::Configuration
