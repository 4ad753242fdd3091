/*
 * Represents a path as a sequence of interned names and offers operations to join, cut and compare
 * such paths. Each distinct name is stored once in a process-wide cache and a NodeID holds the
 * address of that copy, so equal texts share one address. Apart from +=, the operations leave
 * their object unchanged and return a new one.
 */
#include "Qrv/Configuration/URI.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "PathNames.hpp"

namespace Qrv::Configuration {

namespace {

// NodeIDs point into names, so entries must not be erased. An unordered_set keeps its elements in
// place when it rehashes, which is why the pointers survive growth.
struct NameCache {
    std::mutex mutex;
    std::unordered_set<std::string> names;
    NameCache() : names(10) { names.max_load_factor(1.0f); }
};

NameCache& Cache()
{
    // Never destroyed: names stay valid until the process ends, also for
    // objects destroyed late during exit.
    static NameCache* cache = new NameCache;
    return *cache;
}

} // namespace

// Inserting a name already present yields the existing element, so a second NodeID for "a" gets
// the address of the first. The lock covers search and insertion together.
const std::string& URI::NodeID::GetCachedId(const std::string& name)
{
    NameCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return *cache.names.insert(name).first;
}

URI::NodeID::NodeID(const std::string& name) : name_(&GetCachedId(name)) {}

URI::NodeID::NodeID(const char* name) : name_(&GetCachedId(std::string(name))) {}

URI::URI(const std::string& text)
{
    if (text.find('{') != std::string::npos || text.find('}') != std::string::npos)
        throw std::runtime_error("Braces forbidden in URI");
    names_ = Detail::SplitNames(text);
}

URI::URI(const char* text) : URI(std::string(text)) {}

// An empty name gives a URI with no names, not one holding an empty name, which ToString would
// print as a lone slash.
URI::URI(const NodeID& name)
{
    if (!name.ToString().empty())
        names_.push_back(name);
}

URI::URI(std::vector<NodeID> names) : names_(std::move(names)) {}

std::string URI::ToString() const
{
    std::string text;
    for (const NodeID& name : names_) {
        text += '/';
        text += name.ToString();
    }
    return text;
}

URI URI::Append(const NodeID& name) const
{
    URI result(*this);
    result.names_.push_back(name);
    return result;
}

URI URI::Append(const URI& other) const
{
    URI result(*this);
    result += other;
    return result;
}

URI URI::Append(URI&& other) const
{
    URI result(*this);
    result.names_.insert(result.names_.end(), other.names_.begin(), other.names_.end());
    return result;
}

URI& URI::operator+=(const URI& other)
{
    names_.insert(names_.end(), other.names_.begin(), other.names_.end());
    return *this;
}

URI URI::Parent() const
{
    if (names_.empty())
        throw std::runtime_error("URI does not have a parent");
    return URI(std::vector<NodeID>(names_.begin(), names_.end() - 1));
}

// For /a/b/c and /a/b/d the mismatch is at the third name, so the result is /a/b. Passing both
// ends stops the comparison at the shorter path.
URI URI::CommonPrefix(const URI& other) const
{
    auto mismatch = std::mismatch(names_.begin(), names_.end(), other.names_.begin(), other.names_.end());
    return URI(std::vector<NodeID>(names_.begin(), mismatch.first));
}

bool URI::IsRoot(const NodeID& name) const
{
    return !names_.empty() && names_.front() == name;
}

// std::equal reads as many names as the prefix has, so a longer prefix must be turned down first.
// An empty prefix matches any URI.
bool URI::IsRoot(const URI& prefix) const
{
    if (prefix.names_.size() > names_.size())
        return false;
    return std::equal(prefix.names_.begin(), prefix.names_.end(), names_.begin());
}

URI URI::WithoutPrefix() const
{
    return WithoutPrefix(1);
}

URI URI::WithoutPrefix(unsigned count) const
{
    if (count >= names_.size())
        return URI();
    return URI(std::vector<NodeID>(names_.begin() + count, names_.end()));
}

// /a/b/c relative to /a is /b/c. The result is empty both when base is not a prefix and when it
// equals this URI.
URI URI::RelativeURIFrom(const URI& base) const
{
    if (!IsRoot(base))
        return URI();
    return WithoutPrefix(static_cast<unsigned>(base.names_.size()));
}

bool URI::NamesBefore(const std::vector<NodeID>& names, const std::vector<NodeID>& other)
{
    // Interned names: the first pair of different addresses settles it, by
    // their texts (two texts of different addresses differ).
    const std::size_t common = std::min(names.size(), other.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::string& a = names[i].ToString();
        const std::string& b = other[i].ToString();
        if (&a != &b)
            return a.compare(b) < 0;
    }
    // One path is a prefix of the other here, and the shorter sorts first: /a before /a/b.
    return names.size() < other.size();
}

bool URI::operator<(const URI& other) const
{
    return NamesBefore(names_, other.names_);
}

const URI::NodeID& SubURI::Root() const
{
    if (Empty())
        throw std::runtime_error("SubURI is empty");
    return *begin_;
}

// Only the start moves and no names are copied, so the sequence it points into must outlive the
// SubURI.
SubURI SubURI::WithoutPrefix() const
{
    if (Empty())
        throw std::runtime_error("SubURI is empty");
    return SubURI(begin_ + 1, end_);
}

} // namespace Qrv::Configuration
