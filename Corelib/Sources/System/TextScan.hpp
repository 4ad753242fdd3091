#pragma once
// Small helpers of the text scans shared by ustring and String.
#include <vector>

#include "Core/System/ustring.hpp"

namespace Jvx::System::Detail {

// startIndex + count compared without overflow.
inline long long End(int startIndex, int count)
{
    return static_cast<long long>(startIndex) + count;
}

inline bool InSet(std::vector<unsigned> const& set, unsigned cp)
{
    for (unsigned member : set) {
        if (member == cp) {
            return true;
        }
    }
    return false;
}

// True when the code points of what follow from it on.
inline bool MatchesAt(std::ustring::const_iterator it, std::ustring::const_iterator end, std::ustring const& what)
{
    for (unsigned cp : what) {
        if (it == end || *it != cp) {
            return false;
        }
        ++it;
    }
    return true;
}

} // namespace Jvx::System::Detail
