#pragma once
// The legacy parameter store seen by the dependency engine: resets and
// validations by identifier or by URI. A per-call object over a controller
// it does not own.

#include <string>

#include "Dependencies/ConfigurationDependencies.h"

class CConfigControl;

namespace Qrv::Tavrolix::Configuration {

class OldConfigAdapter : public IConfiguration
{
public:
    explicit OldConfigAdapter(CConfigControl* store) : store_(store) {}

    // A URI without a description throws UnkownParameterException.
    CONFIGRETURNCODE ResetValue(const std::string& uri) override;
    CONFIGRETURNCODE ResetValue(int id) override;
    Validation::Result Validate(const std::string& uri) const override;
    Validation::Result Validate(int id) const override;

private:
    CConfigControl* store_;
};

} // namespace Qrv::Tavrolix::Configuration
