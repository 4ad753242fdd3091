#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/Permission.hpp"

namespace Qrv::Configuration {

// Which user groups may edit the parameters sharing one Permission.
class PermissionDefinition {
public:
    enum Type : int32_t { Allow = 0, Deny = 1 };

    PermissionDefinition(Type type, std::vector<std::string>&& groups);

    std::shared_ptr<const Permission> GetPermission() const { return permission_; }
    Type GetType() const { return type_; }
    const std::vector<std::string>& GetGroups() const { return groups_; }

    // Grants or refuses the permission for the given group. Any type other
    // than Allow behaves as Deny.
    void Compute(const std::string& group);

private:
    Type type_;
    std::vector<std::string> groups_;
    std::shared_ptr<Permission> permission_;
};

} // namespace Qrv::Configuration
