#pragma once

#include <string>
#include <vector>

namespace Qrv::Configuration {

// A path of node names, written /a/b/c. The root URI has no name.
class URI {
public:
    // One node name, interned once per process: equal texts share one
    // cached string, so equality is a pointer comparison.
    class NodeID {
    public:
        NodeID(const std::string& name);
        NodeID(const char* name);

        const std::string& ToString() const { return *name_; }

        bool operator==(const NodeID& other) const { return name_ == other.name_; }
        bool operator!=(const NodeID& other) const { return name_ != other.name_; }
        bool operator<(const NodeID& other) const { return name_ != other.name_ && name_->compare(*other.name_) < 0; }
        bool operator>(const NodeID& other) const { return other < *this; }
        bool operator<=(const NodeID& other) const { return !(other < *this); }
        bool operator>=(const NodeID& other) const { return !(*this < other); }

        // The cached string of that text, inserted when absent.
        static const std::string& GetCachedId(const std::string& name);

    private:
        const std::string* name_;
    };

    using const_iterator = std::vector<NodeID>::const_iterator;

    URI() = default;
    URI(const std::string& text);
    URI(const char* text);
    URI(const NodeID& name);
    explicit URI(std::vector<NodeID> names);

    std::string ToString() const;

    URI Append(const NodeID& name) const;
    URI Append(const URI& other) const;
    URI Append(URI&& other) const;
    URI& operator+=(const URI& other);

    URI Parent() const;
    URI CommonPrefix(const URI& other) const;
    bool IsRoot(const NodeID& name) const;
    bool IsRoot(const URI& prefix) const;
    URI WithoutPrefix() const;
    URI WithoutPrefix(unsigned count) const;
    URI RelativeURIFrom(const URI& base) const;

    const_iterator cbegin() const { return names_.cbegin(); }
    const_iterator cend() const { return names_.cend(); }
    std::size_t Size() const { return names_.size(); }
    bool Empty() const { return names_.empty(); }
    const std::vector<NodeID>& Names() const { return names_; }

    bool operator==(const URI& other) const { return names_ == other.names_; }
    bool operator!=(const URI& other) const { return names_ != other.names_; }
    bool operator<(const URI& other) const;
    // Whether the names come before the other names: lexicographically, by
    // the names' order.
    static bool NamesBefore(const std::vector<NodeID>& names, const std::vector<NodeID>& other);
    bool operator>(const URI& other) const { return other < *this; }
    bool operator<=(const URI& other) const { return !(other < *this); }
    bool operator>=(const URI& other) const { return !(*this < other); }

private:
    std::vector<NodeID> names_;
};

// A non-owning view of a run of a URI's names; the URI must outlive it.
class SubURI {
public:
    SubURI(const URI& uri) : begin_(uri.cbegin()), end_(uri.cend()) {}
    SubURI(URI::const_iterator begin, URI::const_iterator end) : begin_(begin), end_(end) {}
    // The names of an absolute URI below its first (the root's name); none
    // for an empty URI.
    static SubURI BelowRoot(const URI& uri)
    {
        auto below = uri.cbegin();
        if (below != uri.cend())
            ++below;
        return SubURI(below, uri.cend());
    }

    const URI::NodeID& Root() const;
    SubURI WithoutPrefix() const;
    bool Empty() const { return begin_ == end_; }
    URI::const_iterator begin() const { return begin_; }
    URI::const_iterator end() const { return end_; }

private:
    URI::const_iterator begin_;
    URI::const_iterator end_;
};

} // namespace Qrv::Configuration
