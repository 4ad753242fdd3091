#include "Core/System/Os/IpcName.h"

#include <cstdlib>

namespace Jvx { namespace Os {

std::string IpcName(char const* name)
{
    if (name == nullptr)
        return std::string();
    char const* prefix = std::getenv(IpcPrefixVariable);
    if (prefix == nullptr || prefix[0] == '\0')
        return std::string(name);
    return std::string(prefix) + name;
}

}} // namespace Jvx::Os
