#pragma once

namespace Qrv::Configuration {

// The value metadata of a boolean parameter.
struct BooleanValueMetadata {
    bool defaultValue = false;
};

} // namespace Qrv::Configuration
