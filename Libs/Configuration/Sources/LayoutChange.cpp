#include "Qrv/Configuration/LayoutChange.hpp"

#include <algorithm>

namespace Qrv::Configuration {

namespace {

bool IsPlaceholder(const URI::NodeID& name)
{
    const std::string& text = name.ToString();
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

} // namespace

void LayoutChange::Settle()
{
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
}

bool LayoutChange::IsCrossedBy(const std::vector<URI::NodeID>& names) const
{
    if (names.size() <= path.size())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (names[i] != path[i] && !IsPlaceholder(names[i]))
            return false;
    const URI::NodeID& next = names[path.size()];
    return anyChild || IsPlaceholder(next) || std::binary_search(children.begin(), children.end(), next);
}

} // namespace Qrv::Configuration
