/*
 * Picks the highest-priority validation message, or an empty text for valid results.
 */
#include "Qrv/Configuration/SetValueResult.hpp"

namespace Qrv::Configuration {

const std::string& SetValueResult::ErrorMessage() const
{
    // Static because a reference to it is returned.
    static const std::string empty;
    return results_.IsValid() ? empty : results_.HighestPriorityValidationResult().GetMessage();
}

} // namespace Qrv::Configuration
