#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

// A path whose names may be placeholders: {x} stands for one instance at a
// time (generic), [x] for every instance at once (expendable).
class TemplatedURI {
public:
    enum TemplatedNodeType { Generic = 0, Expendable = 1 };

    // Whether the name is a placeholder, {x} or [x].
    static bool IsPlaceholder(const URI::NodeID& name)
    {
        const std::string& text = name.ToString();
        return !text.empty() && (text.front() == '{' || text.front() == '[');
    }

    TemplatedURI() = default;
    TemplatedURI(const std::string& text);
    TemplatedURI(const char* text) : TemplatedURI(std::string(text)) {}
    TemplatedURI(const URI& uri);
    TemplatedURI(const std::vector<URI::NodeID>& names);
    TemplatedURI(std::vector<URI::NodeID>&& names);
    TemplatedURI(const TemplatedURI&) = default;
    TemplatedURI& operator=(const TemplatedURI&) = default;
    // A URI moved from is left empty, with no placeholder.
    TemplatedURI(TemplatedURI&& other) noexcept
        : names_(std::move(other.names_)), placeholders_(std::exchange(other.placeholders_, 0)),
          first_(std::exchange(other.first_, 0))
    {
        other.names_.clear();
    }
    TemplatedURI& operator=(TemplatedURI&& other) noexcept
    {
        if (this != &other) {
            names_ = std::move(other.names_);
            other.names_.clear();
            placeholders_ = std::exchange(other.placeholders_, 0);
            first_ = std::exchange(other.first_, 0);
        }
        return *this;
    }

    bool HasTemplatedNode() const { return placeholders_ != 0; }
    // The position in Names() of the first placeholder; the count of the
    // names when there is none.
    std::size_t FirstPlaceholder() const { return first_; }
    bool HasTemplatedNode(const std::string& name) const;
    bool HasGenericTemplatedNode() const;
    bool HasGenericTemplatedNode(const std::string& name) const;
    bool HasExpendableTemplatedNode() const;
    bool HasExpendableTemplatedNode(const std::string& name) const;
    TemplatedNodeType GetTemplatedNodeType(const std::string& name) const;
    std::string GetFirstTemplatedNode() const;
    URI GetFirstTemplatedNodeURI() const;
    bool IsRoot(const URI& uri) const;
    bool IsInstantiatedURI(const URI& uri) const;

    URI Instantiate() const;
    // As above, the names moved out: the URI is left empty.
    URI TakeInstantiated();
    TemplatedURI Instantiate(const std::string& name, const std::string& value) const;
    // Instantiate(name, value) with the value's name already made.
    TemplatedURI InstantiateAs(const std::string& name, const URI::NodeID& value) const;
    // InstantiateAs(name, value) made on this URI itself.
    void Bind(const std::string& name, const URI::NodeID& value);
    // Bind(name, value) when HasGenericTemplatedNode(name), in one look at
    // the names; false, nothing bound, when it has no such placeholder.
    bool BindGeneric(const std::string& name, const URI::NodeID& value);
    TemplatedURI Instantiate(const std::string& value) const;

    TemplatedURI CommonPrefix(const TemplatedURI& other) const;
    TemplatedURI RelativeURIFrom(const URI& base) const;

    std::string ToString() const { return URI(names_).ToString(); }
    const std::vector<URI::NodeID>& Names() const { return names_; }

    bool operator==(const TemplatedURI& other) const { return names_ == other.names_; }
    bool operator!=(const TemplatedURI& other) const { return names_ != other.names_; }
    bool operator<(const TemplatedURI& other) const;
    bool operator>(const TemplatedURI& other) const { return other < *this; }
    bool operator<=(const TemplatedURI& other) const { return !(other < *this); }
    bool operator>=(const TemplatedURI& other) const { return !(*this < other); }

private:
    void Classify();
    // The position in names_ of the first placeholder named `name`, or of
    // the first placeholder when `name` is null; names_.size() when none.
    std::size_t FindPlaceholder(const std::string* name) const;
    // The name at `position` was bound to a value that is no placeholder.
    void Bound(std::size_t position);

    // The placeholders are the names that are one ({x} or [x]); their count
    // and the place of the first are kept: a copy of a URI is one vector.
    std::vector<URI::NodeID> names_;
    std::size_t placeholders_ = 0;
    std::size_t first_ = 0;
};

} // namespace Qrv::Configuration
