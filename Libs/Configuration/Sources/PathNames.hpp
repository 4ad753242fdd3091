#pragma once

// The names of a slash-separated path, empty ones (doubled, leading or
// trailing slashes) left out: shared by URI and TemplatedURI.

#include <cstddef>
#include <string>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration::Detail {

inline std::vector<URI::NodeID> SplitNames(const std::string& text)
{
    std::vector<URI::NodeID> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t slash = text.find('/', start);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > start)
            names.emplace_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

} // namespace Qrv::Configuration::Detail
