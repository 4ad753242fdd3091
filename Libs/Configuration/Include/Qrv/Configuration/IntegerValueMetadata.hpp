#pragma once

namespace Qrv::Configuration {

// The value metadata of an integer parameter. The step is offered to
// editors and never checked.
struct IntegerValueMetadata {
    int defaultValue = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
};

} // namespace Qrv::Configuration
