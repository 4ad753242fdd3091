/*
 * Flattens groups and their users into one map from user to group; a user listed twice keeps the
 * last group, an unlisted one gets "unknown".
 */
#include "Qrv/Configuration/UserGroups.hpp"

namespace Qrv::Configuration {

UserGroups::UserGroups(std::vector<std::pair<std::string, std::vector<std::string>>>&& groups)
{
    for (const auto& group : groups)
        for (const std::string& user : group.second)
            groups_[user] = group.first;
}

std::string UserGroups::GetGroup(const std::string& user) const
{
    auto it = groups_.find(user);
    return it != groups_.end() ? it->second : std::string("unknown");
}

} // namespace Qrv::Configuration
