/*
 * Searches and combines lists of differences by URI. Subtraction and intersection scan the other
 * list through Find for each entry, and keep the order of the left side.
 */
#include "Qrv/Configuration/Differences.hpp"

#include <algorithm>

namespace Qrv::Configuration {

Differences::const_iterator Differences::Find(const URI& uri) const
{
    return std::find_if(differences_.begin(), differences_.end(),
                        [&uri](const Difference& difference) { return difference.GetURI() == uri; });
}

// Asks the URI of each difference whether `uri` is a root of it, and stops at the first that says
// yes.
bool Differences::HasDifferenceInSubTree(const URI& uri) const
{
    return std::any_of(differences_.begin(), differences_.end(),
                       [&uri](const Difference& difference) { return difference.GetURI().IsRoot(uri); });
}

// Only URIs are compared, so an entry is dropped even if the two sides differ in content.
Differences Differences::operator-(const Differences& other) const
{
    std::vector<Difference> kept;
    for (const Difference& difference : differences_)
        if (other.Find(difference.GetURI()) == other.end())
            kept.push_back(difference);
    return Differences(std::move(kept));
}

// The entries kept are copies from this side, not from `other`.
Differences Differences::Intersection(const Differences& other) const
{
    std::vector<Difference> kept;
    for (const Difference& difference : differences_)
        if (other.Find(difference.GetURI()) != other.end())
            kept.push_back(difference);
    return Differences(std::move(kept));
}

} // namespace Qrv::Configuration
