/*
 * Keeps a URI as a list of names in which some are placeholders, {x} for a generic one and [x] for
 * an expendable one, and replaces them with real names until a plain URI can be taken out.
 * Construction checks the syntax and derives two values from the names: how many placeholders
 * there are and where the first one is. Lookups start from that position, and binding must keep
 * both values in step with the names. With no placeholder left, the first position equals the
 * number of names, which is also what a failed lookup returns.
 */
#include "Qrv/Configuration/TemplatedURI.hpp"

#include <algorithm>
#include <stdexcept>

#include "PathNames.hpp"

namespace Qrv::Configuration {

TemplatedURI::TemplatedURI(const std::string& text) : names_(Detail::SplitNames(text))
{
    Classify();
}

TemplatedURI::TemplatedURI(const URI& uri) : TemplatedURI(uri.ToString()) {}

TemplatedURI::TemplatedURI(const std::vector<URI::NodeID>& names) : names_(names)
{
    Classify();
}

TemplatedURI::TemplatedURI(std::vector<URI::NodeID>&& names) : names_(std::move(names))
{
    Classify();
}

// Derives both values from scratch, so a/{x}/[y] gives a count of 2 and a first position of 1. It
// throws on a malformed name, so no constructor completes with one.
void TemplatedURI::Classify()
{
    static const char* const syntax = "Invalid templated node syntax";
    placeholders_ = 0;
    first_ = names_.size();
    for (const URI::NodeID& name : names_) {
        const std::string& text = name.ToString();
        if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
            const char close = text.front() == '{' ? '}' : ']';
            // At least one character must stand between the brackets: {} has size 2 and is
            // refused, {x} has size 3 and passes.
            if (text.size() < 3 || text.back() != close)
                throw std::runtime_error(syntax);
            // The names are contiguous, so the address difference is the index.
            if (placeholders_++ == 0)
                first_ = static_cast<std::size_t>(&name - names_.data());
        } else if (text.find_first_of("{}[]/") != std::string::npos) {
            throw std::runtime_error(syntax);
        }
    }
}

namespace {

// Whether the placeholder's text ({x} or [x], checked when it was made)
// names `name`.
bool IsNamed(const std::string& placeholder, const std::string& name)
{
    // The size test makes the comparison cover the whole inner text: {ab} has size 4, so only a
    // two-character name can match. The kind of bracket is not considered.
    return placeholder.size() == name.size() + 2 && placeholder.compare(1, name.size(), name) == 0;
}

TemplatedURI::TemplatedNodeType TypeOf(const std::string& placeholder)
{
    return placeholder.front() == '{' ? TemplatedURI::Generic : TemplatedURI::Expendable;
}

} // namespace

// A null name asks for the first placeholder of either kind; a result equal to the number of names
// means none was found.
std::size_t TemplatedURI::FindPlaceholder(const std::string* name) const
{
    if (name == nullptr || placeholders_ == 0)
        return first_;
    // No placeholder comes before the first.
    for (std::size_t i = first_; i < names_.size(); ++i)
        if (IsPlaceholder(names_[i]) && IsNamed(names_[i].ToString(), *name))
            return i;
    return names_.size();
}

// Call this after the placeholder at `position` has been overwritten by an ordinary name. In
// a/{x}/b/[y], binding position 1 leaves a count of 1 and moves the first position to 3; binding
// position 3 instead leaves the first position at 1.
void TemplatedURI::Bound(std::size_t position)
{
    --placeholders_;
    if (position != first_)
        return;
    first_ = placeholders_ == 0 ? names_.size()
                                : static_cast<std::size_t>(
                                      std::find_if(names_.begin() + static_cast<std::ptrdiff_t>(position) + 1,
                                                   names_.end(), IsPlaceholder) -
                                      names_.begin());
}

bool TemplatedURI::HasTemplatedNode(const std::string& name) const
{
    return FindPlaceholder(&name) != names_.size();
}

bool TemplatedURI::HasGenericTemplatedNode() const
{
    // The first position alone cannot answer this, since an expendable placeholder may precede the
    // generic one.
    return std::any_of(names_.begin(), names_.end(), [](const URI::NodeID& node) {
        return IsPlaceholder(node) && TypeOf(node.ToString()) == Generic;
    });
}

bool TemplatedURI::HasGenericTemplatedNode(const std::string& name) const
{
    if (placeholders_ == 0)
        return false;
    return std::any_of(names_.begin(), names_.end(), [&](const URI::NodeID& node) {
        return IsPlaceholder(node) && TypeOf(node.ToString()) == Generic && IsNamed(node.ToString(), name);
    });
}

bool TemplatedURI::HasExpendableTemplatedNode() const
{
    return std::any_of(names_.begin(), names_.end(), [](const URI::NodeID& node) {
        return IsPlaceholder(node) && TypeOf(node.ToString()) == Expendable;
    });
}

bool TemplatedURI::HasExpendableTemplatedNode(const std::string& name) const
{
    if (placeholders_ == 0)
        return false;
    return std::any_of(names_.begin(), names_.end(), [&](const URI::NodeID& node) {
        return IsPlaceholder(node) && TypeOf(node.ToString()) == Expendable && IsNamed(node.ToString(), name);
    });
}

TemplatedURI::TemplatedNodeType TemplatedURI::GetTemplatedNodeType(const std::string& name) const
{
    const std::size_t found = FindPlaceholder(&name);
    // An absent name also gives Generic, so callers that need the difference must ask
    // HasTemplatedNode first.
    return found != names_.size() ? TypeOf(names_[found].ToString()) : Generic;
}

std::string TemplatedURI::GetFirstTemplatedNode() const
{
    if (placeholders_ == 0)
        throw std::runtime_error("Not a templated URI");
    const std::string& text = names_[FindPlaceholder(nullptr)].ToString();
    return text.substr(1, text.size() - 2);
}

URI TemplatedURI::GetFirstTemplatedNodeURI() const
{
    if (placeholders_ == 0)
        throw std::runtime_error("Not a templated URI");
    const auto first = names_.begin() + static_cast<std::ptrdiff_t>(FindPlaceholder(nullptr));
    return URI(std::vector<URI::NodeID>(names_.begin(), first));
}

bool TemplatedURI::IsRoot(const URI& uri) const
{
    return URI(names_).IsRoot(uri);
}

bool TemplatedURI::IsInstantiatedURI(const URI& uri) const
{
    // Each placeholder stands for exactly one name: a/{x} matches a/b but not a/b/c.
    if (uri.Size() != names_.size())
        return false;
    auto concrete = uri.cbegin();
    for (const URI::NodeID& name : names_) {
        if (!IsPlaceholder(name) && name != *concrete)
            return false;
        ++concrete;
    }
    return true;
}

URI TemplatedURI::Instantiate() const
{
    if (placeholders_ != 0)
        throw std::runtime_error("Invalid operation");
    return URI(names_);
}

URI TemplatedURI::TakeInstantiated()
{
    if (placeholders_ != 0)
        throw std::runtime_error("Invalid operation");
    URI uri(std::move(names_));
    // A moved-from vector has unspecified contents; clearing it makes the first position of 0
    // agree with the size again.
    names_.clear();
    first_ = 0;
    return uri;
}

TemplatedURI TemplatedURI::Instantiate(const std::string& name, const std::string& value) const
{
    return InstantiateAs(name, URI::NodeID(value));
}

TemplatedURI TemplatedURI::InstantiateAs(const std::string& name, const URI::NodeID& value) const
{
    TemplatedURI result(*this);
    result.Bind(name, value);
    return result;
}

// Replaces only the first placeholder of that name, of either kind, and does nothing when there is
// none.
void TemplatedURI::Bind(const std::string& name, const URI::NodeID& value)
{
    const std::size_t found = FindPlaceholder(&name);
    if (found == names_.size())
        return;
    names_[found] = value;
    // The value is a node's name: a placeholder only if the value is one.
    if (!IsPlaceholder(value))
        Bound(found);
}

// Binds only if a generic placeholder of that name exists. With value v, [x]/{x} becomes v/{x} and
// returns true, while [x] alone stays unchanged and returns false.
bool TemplatedURI::BindGeneric(const std::string& name, const URI::NodeID& value)
{
    if (placeholders_ == 0)
        return false;
    // Bind takes the first placeholder of that name, which may be an
    // expandable one before the generic one.
    std::size_t named = names_.size();
    for (std::size_t i = first_; i < names_.size(); ++i) {
        const std::string& text = names_[i].ToString();
        if (!IsPlaceholder(names_[i]) || !IsNamed(text, name))
            continue;
        if (named == names_.size())
            named = i;
        if (TypeOf(text) == Generic) {
            names_[named] = value;
            if (!IsPlaceholder(value))
                Bound(named);
            return true;
        }
    }
    return false;
}

TemplatedURI TemplatedURI::Instantiate(const std::string& value) const
{
    // Throws when there is no placeholder, because the name lookup does.
    return Instantiate(GetFirstTemplatedNode(), value);
}

TemplatedURI TemplatedURI::CommonPrefix(const TemplatedURI& other) const
{
    std::vector<URI::NodeID> prefix;
    for (std::size_t i = 0; i < names_.size() && i < other.names_.size(); ++i) {
        // Equal placeholders end the prefix too, so a/{x}/b and a/{x}/c share only a.
        if (names_[i] != other.names_[i] || IsPlaceholder(names_[i]))
            break;
        prefix.push_back(names_[i]);
    }
    return TemplatedURI(std::move(prefix));
}

TemplatedURI TemplatedURI::RelativeURIFrom(const URI& base) const
{
    return TemplatedURI(URI(names_).RelativeURIFrom(base).Names());
}

bool TemplatedURI::operator<(const TemplatedURI& other) const
{
    return URI::NamesBefore(names_, other.names_);
}

} // namespace Qrv::Configuration
