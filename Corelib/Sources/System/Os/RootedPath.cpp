/*
 * Prefixes absolute paths with the root directory taken from the environment; other paths pass
 * unchanged.
 */
#include "Core/System/Os/RootedPath.h"

#include <cstdlib>

namespace Jvx::Os {

std::string RootedPath(char const* path)
{
    if (path == nullptr)
        return std::string();
    char const* root = std::getenv(RootVariable);
    if (path[0] != '/' || root == nullptr || root[0] == '\0')
        return std::string(path);
    std::string result(root);
    // Root "/srv/" and path "/etc" give "/srv/etc", without a doubled slash.
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    result += path;
    return result;
}

} // namespace Jvx::Os
