/*
 * Puts the folder named by QRV_ROOT in front of absolute paths; relative ones pass unchanged.
 */
#include "FileRoot.h"

#include <cstdlib>

std::string rootedPath(const std::string& path)
{
    const char* root = std::getenv("QRV_ROOT");
    if (root == nullptr || *root == '\0' || path.empty() || path[0] != '/')
        return path;
    // With "/tmp/r//", "/sys" becomes "/tmp/r/sys"; a root of "/" strips to nothing.
    std::string prefix(root);
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    return prefix + path;
}
