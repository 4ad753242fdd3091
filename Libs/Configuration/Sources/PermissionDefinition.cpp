/*
 * Grants a group by its presence in the list for Allow, and by its absence otherwise, updating one
 * Permission object in place so that its holders see the result.
 */
#include "Qrv/Configuration/PermissionDefinition.hpp"

#include <algorithm>

namespace Qrv::Configuration {

PermissionDefinition::PermissionDefinition(Type type, std::vector<std::string>&& groups)
    : type_(type), groups_(std::move(groups)), permission_(std::make_shared<Permission>())
{
}

void PermissionDefinition::Compute(const std::string& group)
{
    const bool listed = std::find(groups_.begin(), groups_.end(), group) != groups_.end();
    permission_->SetGranted(type_ == Allow ? listed : !listed);
}

} // namespace Qrv::Configuration
