#include "Qrv/Configuration/TemplatedURI.hpp"

#include <algorithm>
#include <stdexcept>

#include "PathNames.hpp"

namespace Qrv::Configuration {

bool TemplatedURI::IsPlaceholder(const URI::NodeID& name)
{
    const std::string& text = name.ToString();
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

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

void TemplatedURI::Classify()
{
    static const char* const syntax = "Invalid templated node syntax";
    templatedNodes_.clear();
    for (const URI::NodeID& name : names_) {
        const std::string& text = name.ToString();
        if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
            const char close = text.front() == '{' ? '}' : ']';
            if (text.size() < 3 || text.back() != close)
                throw std::runtime_error(syntax);
            templatedNodes_.emplace_back(URI::NodeID(text.substr(1, text.size() - 2)),
                                         text.front() == '{' ? Generic : Expendable);
        } else if (text.find_first_of("{}[]/") != std::string::npos) {
            throw std::runtime_error(syntax);
        }
    }
}

bool TemplatedURI::HasTemplatedNode(const std::string& name) const
{
    return std::any_of(templatedNodes_.begin(), templatedNodes_.end(),
                       [&](const auto& node) { return node.first.ToString() == name; });
}

bool TemplatedURI::HasGenericTemplatedNode() const
{
    return std::any_of(templatedNodes_.begin(), templatedNodes_.end(),
                       [](const auto& node) { return node.second == Generic; });
}

bool TemplatedURI::HasGenericTemplatedNode(const std::string& name) const
{
    return std::any_of(templatedNodes_.begin(), templatedNodes_.end(), [&](const auto& node) {
        return node.second == Generic && node.first.ToString() == name;
    });
}

bool TemplatedURI::HasExpendableTemplatedNode() const
{
    return std::any_of(templatedNodes_.begin(), templatedNodes_.end(),
                       [](const auto& node) { return node.second == Expendable; });
}

bool TemplatedURI::HasExpendableTemplatedNode(const std::string& name) const
{
    return std::any_of(templatedNodes_.begin(), templatedNodes_.end(), [&](const auto& node) {
        return node.second == Expendable && node.first.ToString() == name;
    });
}

TemplatedURI::TemplatedNodeType TemplatedURI::GetTemplatedNodeType(const std::string& name) const
{
    for (const auto& node : templatedNodes_)
        if (node.first.ToString() == name)
            return node.second;
    return Generic;
}

std::string TemplatedURI::GetFirstTemplatedNode() const
{
    if (templatedNodes_.empty())
        throw std::runtime_error("Not a templated URI");
    return templatedNodes_.front().first.ToString();
}

URI TemplatedURI::GetFirstTemplatedNodeURI() const
{
    if (templatedNodes_.empty())
        throw std::runtime_error("Not a templated URI");
    auto first = std::find_if(names_.begin(), names_.end(), IsPlaceholder);
    return URI(std::vector<URI::NodeID>(names_.begin(), first));
}

bool TemplatedURI::IsRoot(const URI& uri) const
{
    return URI(names_).IsRoot(uri);
}

bool TemplatedURI::IsInstantiatedURI(const URI& uri) const
{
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
    if (!templatedNodes_.empty())
        throw std::runtime_error("Invalid operation");
    return URI(names_);
}

TemplatedURI TemplatedURI::Instantiate(const std::string& name, const std::string& value) const
{
    return InstantiateAs(name, URI::NodeID(value));
}

TemplatedURI TemplatedURI::InstantiateAs(const std::string& name, const URI::NodeID& value) const
{
    std::size_t placeholder = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (!IsPlaceholder(names_[i]))
            continue;
        if (templatedNodes_[placeholder].first.ToString() == name) {
            TemplatedURI result(*this);
            result.names_[i] = value;
            result.templatedNodes_.erase(result.templatedNodes_.begin() + static_cast<std::ptrdiff_t>(placeholder));
            return result;
        }
        ++placeholder;
    }
    return *this;
}

TemplatedURI TemplatedURI::Instantiate(const std::string& value) const
{
    return Instantiate(GetFirstTemplatedNode(), value);
}

TemplatedURI TemplatedURI::CommonPrefix(const TemplatedURI& other) const
{
    std::vector<URI::NodeID> prefix;
    for (std::size_t i = 0; i < names_.size() && i < other.names_.size(); ++i) {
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
    return std::lexicographical_compare(names_.begin(), names_.end(), other.names_.begin(), other.names_.end());
}

} // namespace Qrv::Configuration
