#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Qrv::Configuration {

// The group of every user. A user listed by several groups belongs to the
// last one listed.
class UserGroups {
public:
    UserGroups() = default;
    UserGroups(std::vector<std::pair<std::string, std::vector<std::string>>>&& groups);

    // The user's group, or "unknown".
    std::string GetGroup(const std::string& user) const;

private:
    std::map<std::string, std::string> groups_;
};

} // namespace Qrv::Configuration
