#pragma once
// Two-way table between the enumerators of an enumeration and their texts,
// with a default enumerator for texts that are not in the table.

#include <map>
#include <string>
#include <utility>

namespace Qrv::Tavrolix::Configuration::Utils {

template <class E>
class EnumStringAssociation
{
public:
    // The reverse table is built in ascending enumerator order; when a text
    // repeats, the first enumerator keeps it.
    EnumStringAssociation(std::map<E, std::string>&& texts, E defaultValue)
        : toText_(std::move(texts)), defaultValue_(defaultValue)
    {
        for (const auto& [value, text] : toText_)
            toValue_.emplace(text, value);
    }

    // The enumerator's text, or the empty text when it has none.
    std::string ToString(E value) const
    {
        auto const it = toText_.find(value);
        return it == toText_.end() ? std::string() : it->second;
    }

    // The enumerator of exactly this text (case-sensitive), or the default.
    E FromString(const std::string& text) const
    {
        auto const it = toValue_.find(text);
        return it == toValue_.end() ? defaultValue_ : it->second;
    }

    E Default() const { return defaultValue_; }

private:
    std::map<E, std::string> toText_;
    std::map<std::string, E> toValue_;
    E defaultValue_;
};

} // namespace Qrv::Tavrolix::Configuration::Utils
